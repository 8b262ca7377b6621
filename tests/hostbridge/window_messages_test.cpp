// The numbered messages whose handling reaches the windows: posted to the
// recipient and delivered, they refresh the real main window, and with no
// window they do nothing.
#include <QApplication>
#include <QDialog>
#include <QDomDocument>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include "hostbridge_fixture.h"
#include "khookprocs.h"
#include "kprofileslistwidget.h"
#include "krecipienteventqt.h"
#include "kshortcutswidget.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"

namespace {

using namespace ValdruneQt;
using hostbridge_test::Deliver;

// Posts one numbered message and has its handler run before returning, so callers can check the
// result on the next line. Parameters left out travel as the integer -1, not as invalid variants.
// The recipient has to exist before anything is posted to it.
void Post(int code, const QVariant& v1 = QVariant(-1), const QVariant& v2 = QVariant(-1),
          const QVariant& v3 = QVariant(-1), const QVariant& v4 = QVariant(-1))
{
    // A failed assertion in this helper leaves only the helper. The calling test is marked as
    // failed but runs on.
    ASSERT_TRUE(EnsureRecipient());
    RecipientEventQt::postEventWMWithParameters(code, v1, v2, v3, v4);
    Deliver();
}

// Counts the rows the open window shows, not the entries in the store, so a test can tell a stale
// view from a refreshed one. Dereferences mainWindow, so the window must be open.
int ShortcutRows()
{
    return mainWindow->GetShortCutsWidget()->GetTable()->rowCount();
}

// The same for the profile table; mainWindow must be set here too.
int ProfileRows()
{
    return mainWindow->GetProfilesListWidget()->GetTable()->rowCount();
}

// Answers the next modal dialog that opens (the rename dialog) by accepting
// or rejecting it; counts the dialogs answered.
class ModalAnswer : public QObject {
public:
    // A modal dialog holds up the test in its own event loop, so the answer has to come from
    // inside that loop. The timer fires there, and as a child of this object it stops when the
    // object goes out of scope.
    explicit ModalAnswer(bool accept) : m_Accept(accept)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            // With no modal widget, or one that is not a QDialog, the cast gives null and this
            // tick does nothing.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // A dialog still open at the next tick would be counted again, so a count of 1
                // also shows that the first answer closed it.
                ++answered;
                if (!m_Accept) {
                    dialog->reject();
                    return;
                }
                // Ok takes the proposed name.
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    // Button texts can carry the mnemonic mark, so "&Ok" has to match as "Ok". The
                    // comparison is case-sensitive.
                    if (button->text().remove(QLatin1Char('&')) == QLatin1String("Ok")) {
                        button->click();
                        return;
                    }
                }
                // With no Ok button found, the dialog is still closed; otherwise its loop would
                // keep the test waiting.
                dialog->reject();
            }
        });
        timer->start(20);
    }
    int answered = 0;

private:
    bool m_Accept;
};

class WindowMessagesTest : public hostbridge_test::StoreTest {};

TEST_F(WindowMessagesTest, WithoutTheMainWindowNothingHappensAndNoWindowIsMade)
{
    XmlFunctionQt* shortcut = Valdrune::AddNewFunction(1102);
    ASSERT_NE(shortcut, nullptr);
    const QString id = shortcut->GetProperty(QStringLiteral("id"));
    QDomDocument doc;
    const QDomElement element = doc.createElement(QStringLiteral("actions"));
    // Each row is a message code with its four parameters, and -1 stands where Post would use its
    // default. The rows run in order within one test, so a window made by an early row would still
    // be there for the later ones.
    const struct {
        int code;
        QVariant v1, v2, v3, v4;
    } cases[] = {
        {WM_FUNCTION_ACTION_EDITED, 3, QStringLiteral("Custom Code"), -1, -1},
        {WM_FUNCTION_CHANGED, -1, QVariant::fromValue(QDomNode(element)), -1, -1},
        {WM_INPUT_REMOVED, -1, -1, -1, -1},
        {WM_MACROS_FIXED, -1, -1, -1, -1},
        {WM_SHOW_VISUAL_INTERFACE, 1, 70, 0, 1},
        {WM_TIMER_HIDE_VISUAL_INTERFACE_DLG, -1, -1, -1, -1},
        {WM_TIMER_DESTROY_VISUAL_INTERFACE, -1, -1, -1, -1},
        {WM_SELECT_FUNCTION_INPUT, QStringLiteral("No modifier"), QStringLiteral("global"), 0, 0},
        {WM_REINIT_VIEWS, -1, -1, -1, -1},
        {WM_PROFILE_CHANGED, false, -1, QString(), -1},
        {WM_FUNCTION_NAME_CHANGED, id, QStringLiteral("New"), -1, -1},
        {WM_PROFILE_IMPORTED, -1, -1, -1, -1},
        {WM_WHEEL_EVENTS_CHANGED, -1, -1, -1, -1},
        {WM_REINIT_SELECTED_FUNCTION_TABS, -1, -1, -1, -1},
        {WM_FUNCTION_LIST_CHANGED, true, -1, -1, -1},
        {WM_FUNCTION_LIST_CHANGED, false, id, -1, -1},
        {WM_FUNCTION_RENAMED, false, id, QStringLiteral("Old"), -1},
        {WM_FUNCTION_TREE_UPDATE, -1, -1, -1, -1},
        {WM_PROFILE_LIST_CHANGED, true, -1, -1, -1},
        {WM_PROFILE_LIST_CHANGED, false, QStringLiteral("no such profile"), -1, -1},
        {WM_ACTION_DROPPED, -1, -1, -1, -1},
        {WM_DELETE_OBJECT, -1, -1, -1, -1},
        {4000, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        // The check follows each delivery at once, so the printed code names the first message
        // that created the window.
        Post(c.code, c.v1, c.v2, c.v3, c.v4);
        EXPECT_EQ(mainWindow, nullptr) << c.code;
    }
    // Hidden top-level widgets may exist; what counts is that none of them is on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_EQ(viFormDlg, nullptr);
}

TEST_F(WindowMessagesTest, ListMessagesRefreshTheManagerLists)
{
    OpenMainWindow();
    ASSERT_NE(mainWindow, nullptr);
    // Both counts are taken after the window opens and every later expectation is an offset from
    // them, so the test does not depend on how many rows a fresh store gives.
    const int shortcuts = ShortcutRows();
    const int profiles = ProfileRows();
    ASSERT_NE(Valdrune::AddNewFunction(1102), nullptr);
    ASSERT_NE(Valdrune::AddNewProfile(), nullptr);
    EXPECT_EQ(ShortcutRows(), shortcuts); // nothing refreshed on its own

    Post(WM_REINIT_VIEWS);
    EXPECT_EQ(ShortcutRows(), shortcuts + 1);
    EXPECT_EQ(ProfileRows(), profiles); // mode "functions" leaves the profiles

    ASSERT_NE(Valdrune::AddNewFunction(1102), nullptr);
    Post(WM_FUNCTION_LIST_CHANGED, true);
    EXPECT_EQ(ShortcutRows(), shortcuts + 2);
    ASSERT_NE(Valdrune::AddNewFunction(1102), nullptr);
    Post(WM_INPUT_REMOVED);
    EXPECT_EQ(ShortcutRows(), shortcuts + 3);

    // The profile was added before the first message, but its row appears only now: neither
    // WM_REINIT_VIEWS, the function list message nor WM_INPUT_REMOVED is expected to touch this
    // table.
    Post(WM_PROFILE_LIST_CHANGED, true);
    EXPECT_EQ(ProfileRows(), profiles + 1);
    ASSERT_NE(Valdrune::AddNewProfile(), nullptr);
    ASSERT_NE(Valdrune::AddNewFunction(1102), nullptr);
    // One message must refresh both tables. It brings in the second added profile and the fourth
    // added shortcut, hence the offsets 2 and 4.
    Post(WM_MACROS_FIXED);
    EXPECT_EQ(ProfileRows(), profiles + 2);
    EXPECT_EQ(ShortcutRows(), shortcuts + 4);
}

TEST_F(WindowMessagesTest, ProfileMessagesRebuildTheAssignmentPages)
{
    // With the shipped keyboard layouts, so that the profile view has one.
    ASSERT_GT(InstallKeyboardLayouts(), 0);
    // The reset and the new Init come after the layouts are installed, so that loading finds them.
    // The profile is created and selected only after that, in the freshly loaded store.
    Valdrune::ResetForTests();
    Valdrune::Init();
    ASSERT_NE(Valdrune::GetCurrentLayout(), nullptr);
    XmlProfileQt* profile = Valdrune::AddNewProfile();
    ASSERT_NE(profile, nullptr);
    Valdrune::SetSelectedProfile(profile);
    ASSERT_EQ(Valdrune::GetSelectedProfile(), profile);
    OpenMainWindow();
    ASSERT_NE(mainWindow, nullptr);
    // The new profile has no keys yet, so the window starts without pages and the later counts
    // come from the assignments below alone.
    ASSERT_TRUE(mainWindow->AssignmentPages().isEmpty());

    // Keys opened behind the window's back show once the profile is reported
    // imported...
    ASSERT_TRUE(profile->SetAssignment(30, 0x46, QString(), 1));
    // Two keys are opened before a single message, so that message has to build both pages.
    ASSERT_TRUE(profile->SetAssignment(31, 0x47, QString(), 1));
    Post(WM_PROFILE_IMPORTED);
    EXPECT_EQ(mainWindow->AssignmentPages().size(), 2);

    // ... or changed (without a profile: the whole profile view).
    ASSERT_TRUE(profile->SetAssignment(32, 0x48, QString(), 1));
    Post(WM_PROFILE_CHANGED, false, -1, QString());
    EXPECT_EQ(mainWindow->AssignmentPages().size(), 3);
}

TEST_F(WindowMessagesTest, DeleteObjectDeletesOnlyWhatStillExists)
{
    // A QPointer turns null when its object dies, so the deletion can be checked without touching
    // freed memory.
    QPointer<QObject> kept = new QObject;
    ASSERT_TRUE(RecipientEventQt::postDeleteObject(kept));
    Deliver();
    EXPECT_TRUE(kept.isNull());

    // Gone before the message arrives (a window that closed and went on its
    // own): nothing is deleted twice.
    auto* early = new QObject;
    // The object is destroyed between posting and delivery, so the handler must notice that it is
    // gone; a second delete would be undefined behaviour.
    ASSERT_TRUE(RecipientEventQt::postDeleteObject(early));
    delete early;
    Deliver();

    // The plain pointer form still deletes.
    QPointer<QObject> plain = new QObject;
    // Here the variant carries a bare QObject pointer, which cannot tell whether its object is
    // still alive, so the object is left alone until delivery.
    Post(WM_DELETE_OBJECT, QVariant::fromValue(static_cast<QObject*>(plain.data())));
    EXPECT_TRUE(plain.isNull());
    // A null object is refused when posting, and the caller learns it from the return value.
    EXPECT_FALSE(RecipientEventQt::postDeleteObject(nullptr));
}

TEST_F(WindowMessagesTest, RenamedShortcutThatClashesAsksAndARefusalPutsTheOldNameBack)
{
    XmlFunctionQt* first = Valdrune::AddNewFunction(1102);
    XmlFunctionQt* second = Valdrune::AddNewFunction(1102);
    ASSERT_TRUE(first && second);
    first->SetProperty(QStringLiteral("name"), QStringLiteral("Alpha"));
    second->SetProperty(QStringLiteral("name"), QStringLiteral("Beta"));
    OpenMainWindow();
    ASSERT_NE(mainWindow, nullptr);

    // Beta renamed to Alpha; the user refuses to choose another name.
    second->SetProperty(QStringLiteral("name"), QStringLiteral("Alpha"));
    {
        // The braces end this helper, and its timer, before the next one starts. Two alive at once
        // could both answer the same dialog.
        ModalAnswer refuse(false);
        // The message carries the shortcut's id and its old name; the new name is already in the
        // store. "Alpha" clashes with the first shortcut, the dialog is rejected, and "Beta" comes
        // back from the last parameter.
        Post(WM_FUNCTION_RENAMED, false, second->GetProperty(QStringLiteral("id")), QStringLiteral("Beta"));
        EXPECT_EQ(refuse.answered, 1);
    }
    EXPECT_EQ(second->GetName(), QStringLiteral("Beta"));

    // Renamed again; this time the proposal is taken.
    second->SetProperty(QStringLiteral("name"), QStringLiteral("Alpha"));
    {
        ModalAnswer take(true);
        // The check message takes the same parameters and asks in the same way. Accepting keeps
        // the proposed free name, "Alpha copy", and the first shortcut stays as it was.
        Post(WM_FUNCTION_RENAME_CHECK, false, second->GetProperty(QStringLiteral("id")), QStringLiteral("Beta"));
        EXPECT_EQ(take.answered, 1);
    }
    EXPECT_EQ(second->GetName(), QStringLiteral("Alpha copy"));
    EXPECT_EQ(first->GetName(), QStringLiteral("Alpha"));

    // An unchanged name asks nothing.
    {
        // Should a dialog open after all, this closes it, so the test fails on the count instead
        // of hanging.
        ModalAnswer none(true);
        Post(WM_FUNCTION_RENAMED, false, second->GetProperty(QStringLiteral("id")), QStringLiteral("Alpha copy"));
        EXPECT_EQ(none.answered, 0);
    }
}

} // namespace
