// The small shared widgets, the rename dialog and the About window.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "kaboutqt.h"
#include "kelidedlabelqt.h"
#include "kfunctions.h"
#include "klineedit.h"
#include "kpicturemulti.h"
#include "krenamedlgqt.h"
#include "kscripteditorqt.h"
#include "mainwindow_test_util.h"
#include "pwin.h"

namespace mainwindow_test {
namespace {

Interface* Core()
{
    return GetCOREInterface();
}

HWND Host()
{
    return Core()->GetMAXHWnd();
}

// Runs the dialog and answers it with the button once it shows.
int RunAndClick(RenameDlgQt& dialog, QPushButton* button)
{
    // The zero timer fires only once exec() runs its event loop, so the click reaches an open
    // dialog. With the button as context, the call is dropped if the button is gone by then.
    QTimer::singleShot(0, button, [button] { button->click(); });
    return dialog.exec();
}

using SharedWidgets = MainWindowTest;

TEST_F(SharedWidgets, ElidedLabelReportsElisionOncePerChange)
{
    ElidedLabelQt label("one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(label.objectName(), "standard");
    QSignalSpy spy(&label, &ElidedLabelQt::elisionChanged);
    label.resize(2000, 200);
    // grab() paints at once, and the label works out its elision while painting, so no event loop
    // is needed.
    label.grab();
    EXPECT_FALSE(label.elided);
    EXPECT_EQ(spy.count(), 0);
    label.resize(60, label.fontMetrics().lineSpacing() + 2);
    label.grab();
    // The second paint finds the same state and must not signal again; the count below stays at 1.
    label.grab();
    EXPECT_TRUE(label.elided);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    label.resize(2000, 200);
    label.grab();
    EXPECT_FALSE(label.elided);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

TEST_F(SharedWidgets, LineEditRemembersTheTextAtFocusIn)
{
    QWidget window;
    LineEdit edit(&window);
    window.show();
    edit.setText("first");
    // Whether setFocus() delivers a focus event depends on the window being active, so one is also
    // sent directly.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    edit.setFocus();
    QCoreApplication::sendEvent(&edit, &in);
    EXPECT_EQ(edit.m_focus_in_text, "first");
}

TEST_F(SharedWidgets, PictureMultiKeepsAStateOutsideItsPicturesInRange)
{
    PictureMulti picture;
    picture.SetState(3); // nothing loaded: nothing shown
    EXPECT_EQ(picture.state, 0);
    // No such files exist, yet both entries are made and state 0 is kept, so a missing picture
    // does not shift the numbering of the others.
    EXPECT_EQ(picture.LoadIcons(":/Icons/24x24/UI/Icons/ValdrunePin_", {"On", "Off"}, "png.missing"), 0);
    EXPECT_EQ(picture.icons.size(), 2);
    EXPECT_EQ(picture.LoadIcons(":/Icons/32x32/UI/Icons/ValdruneSync", {"On_32x32", "Off_32x32"}, "png"), 0);
    picture.SetState(7);
    // State 7 is cut back to the last index. That this is 1 also shows that the second load
    // replaced the two earlier entries; four entries would have given 3.
    EXPECT_EQ(picture.state, 1);
    ASSERT_FALSE(picture.pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(picture.pixmap(Qt::ReturnByValue).width(), 32);
    picture.SetState(-1); // a negative state shows the first picture
    EXPECT_EQ(picture.state, 0);
    ASSERT_FALSE(picture.pixmap(Qt::ReturnByValue).isNull());
}

struct ProposalCase {
    // Becomes part of the test's name through the generator below, so it may hold only letters,
    // digits and underscores.
    const char* name;
    int mode;
    QString document; // profile or shortcut name
    QString suffix;
    QString expected;
};

class RenameProposal : public MainWindowTest, public ::testing::WithParamInterface<ProposalCase> {};

// The proposal is made in the constructor, so the text can be checked without running the dialog.
TEST_P(RenameProposal, ProposesTheFirstFreeName)
{
    const ProposalCase& c = GetParam();
    if (c.mode == eRenameProfile) {
        // Occupies the first choice: "Alpha" with "copy" gives "Alpha copy", which is taken, so
        // the numbered "Alpha copy 1" has to follow.
        XmlProfileQt* copy = Valdrune::AddNewProfile();
        copy->SetName("Alpha copy");
    }
    // The two branches have different pointer types, so one is cast to the common base and the
    // other then converts by itself.
    XmlDocumentQt* document = c.mode == eRenameProfile ? static_cast<XmlDocumentQt*>(ProfileNamed(c.document))
                                                       : FunctionNamed(c.document);
    RenameDlgQt dialog("title", c.mode, document, nullptr, nullptr, c.suffix);
    EXPECT_EQ(dialog.GetLineEdit()->text(), c.expected);
}

// Without a suffix the document's own name is the first candidate and counts as taken, hence "Beta
// 1" and "Eta 1". "Zeta copy" is free and needs no number.
INSTANTIATE_TEST_SUITE_P(Cases, RenameProposal,
                         ::testing::Values(ProposalCase{"ProfileCopyTaken", eRenameProfile, "Alpha", "copy", "Alpha copy 1"},
                                           ProposalCase{"ProfileNoSuffix", eRenameProfile, "Beta", "", "Beta 1"},
                                           ProposalCase{"FunctionFree", eRenameFunction, "Zeta", "copy", "Zeta copy"},
                                           ProposalCase{"FunctionTaken", eRenameFunction, "Eta", "", "Eta 1"}),
                         [](const ::testing::TestParamInfo<ProposalCase>& info) { return std::string(info.param.name); });

using RenameDialog = MainWindowTest;

TEST_F(RenameDialog, OkWritesTheNameAndTheHostIsRestoredAsFound)
{
    XmlProfileQt* beta = ProfileNamed("Beta");
    ASSERT_TRUE(Core()->AcceleratorsEnabled());
    // Created on the heap so that the host can be checked after close() but before the destructor;
    // closing alone has to restore it.
    auto* dialog = new RenameDlgQt("Rename", eRenameProfile, beta, nullptr, nullptr, "copy");
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(Core()->AcceleratorsEnabled());
    EXPECT_FALSE(IsWindowEnabled(Host()));
    // In profile mode an empty name is accepted and written, unlike the default text in script
    // mode below.
    dialog->GetLineEdit()->setText("");
    EXPECT_EQ(RunAndClick(*dialog, dialog->GetOkButton()), QDialog::Accepted);
    EXPECT_EQ(beta->GetName(), "");
    dialog->close();
    EXPECT_TRUE(IsWindowEnabled(Host()));
    EXPECT_TRUE(Core()->AcceleratorsEnabled());
    delete dialog;

    // Accelerators that were off before stay off.
    Core()->DisableAccelerators();
    {
        // With a parent the dialog blocks only that window's hierarchy; without one, as above, it
        // blocks the whole application. Here close() is not called, and the host is checked once
        // the block has destroyed the dialog.
        QWidget parent;
        RenameDlgQt second("Rename", eRenameFunction, FunctionNamed("Zeta"), &parent, nullptr, "");
        EXPECT_EQ(second.windowModality(), Qt::WindowModal);
        EXPECT_EQ(RunAndClick(second, second.GetCancelButton()), QDialog::Rejected);
        EXPECT_EQ(FunctionNamed("Zeta")->GetName(), "Zeta");
    }
    EXPECT_TRUE(IsWindowEnabled(Host()));
    EXPECT_FALSE(Core()->AcceleratorsEnabled());
    // The test switched the accelerators off itself, so it switches them on again for the tests
    // that follow.
    Core()->EnableAccelerators();
}

TEST_F(RenameDialog, ScriptModeKeepsTheDefaultTextOpenAndWritesTheEditor)
{
    // The editor of a new script that no tree row opened.
    ScriptEditorQt editor(QModelIndex(), nullptr, QString(), true);
    // The suffix is joined without a space in script mode, so "Loop" and "_2" give "Loop_2".
    QVariant initial("Loop");
    RenameDlgQt dialog("Name", eRenameScript, nullptr, &editor, &initial, "_2");
    EXPECT_EQ(dialog.GetLineEdit()->text(), "Loop_2");
    EXPECT_EQ(dialog.GetCancelButton(), nullptr);
    dialog.GetLineEdit()->setText(GetQString(49));
    // Both attempts run in one callback: the first click must leave the dialog open, and only the
    // second one ends exec().
    QTimer::singleShot(0, &dialog, [&] {
        dialog.GetOkButton()->click();
        EXPECT_TRUE(dialog.isVisible()); // the default text is refused
        dialog.GetLineEdit()->setText("My Script");
        dialog.GetOkButton()->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(editor.scriptName, "My Script");

    // With no initial value the default text is proposed. There is no cancel button in this mode,
    // but Escape still rejects.
    RenameDlgQt escaped("Name", eRenameScript, nullptr, &editor, nullptr, "");
    EXPECT_EQ(escaped.GetLineEdit()->text(), GetQString(49));
    QTimer::singleShot(0, &escaped, [&] { QTest::keyClick(&escaped, Qt::Key_Escape); });
    EXPECT_EQ(escaped.exec(), QDialog::Rejected);
}

TEST_F(RenameDialog, ScriptModeWithoutCustomScriptsIsRefusedAtOnce)
{
    Valdrune::ResetForTests(); // no custom-scripts document
    QString shown;
    // The message box opens inside the dialog's constructor and blocks there, so the timer that
    // answers it must already be running.
    QTimer* answer = new QTimer;
    answer->setInterval(5);
    QObject::connect(answer, &QTimer::timeout, [answer, &shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->windowTitle() + "|" + box->text();
            // The timer is stopped before the box closes so that it answers only once, and it is
            // deleted later because its own signal is still being handled.
            answer->stop();
            answer->deleteLater();
            box->accept();
        }
    });
    answer->start();
    RenameDlgQt dialog("Name", eRenameScript, nullptr, nullptr, nullptr, "");
    EXPECT_EQ(shown, GetQString(50) + "|Error reading file");
    bool shownAfterExec = false;
    // The refused dialog must stay hidden even while exec() runs. Nobody could close it, so this
    // callback rejects it, or exec() would not return.
    QTimer::singleShot(50, &dialog, [&] {
        shownAfterExec = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(shownAfterExec);
}

using AboutWindow = MainWindowTest;

TEST_F(AboutWindow, ShowsTheVersionAndRestoresTheHostWhenClosed)
{
    // The window deletes itself after closing, so it is watched through a QPointer.
    QPointer<kAboutQt> about = new kAboutQt;
    EXPECT_EQ(about->objectName(), "kAboutQt");
    EXPECT_EQ(about->size(), QSize(251, 470));
    EXPECT_EQ(about->findChild<QLabel*>("version_Lbl")->text(), "version: 2.0.00");
    EXPECT_EQ(about->findChild<QLabel*>("label")->geometry(), QRect(53, 10, 151, 251));
    EXPECT_FALSE(about->findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(about->findChild<QLabel*>("url_Lbl")->openExternalLinks());
    EXPECT_FALSE(Core()->AcceleratorsEnabled());
    EXPECT_FALSE(IsWindowEnabled(Host()));
    about->show();
    about->findChild<QPushButton*>("close_Btn")->click();
    // The host must be usable again as soon as the window closes, before its deferred deletion has
    // run.
    EXPECT_TRUE(Core()->AcceleratorsEnabled());
    EXPECT_TRUE(IsWindowEnabled(Host()));
    EXPECT_FALSE(about->isVisible());
    // The deletion waits for the event loop; the loop stops as soon as the window is gone and
    // gives up after five rounds.
    for (int i = 0; i < 5 && about; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(about.isNull());

    // The accelerators are off before the window opens, so closing it must leave them off rather
    // than simply switch them on.
    Core()->DisableAccelerators();
    QPointer<kAboutQt> second = new kAboutQt;
    second->show();
    second->close();
    EXPECT_FALSE(Core()->AcceleratorsEnabled());
    Core()->EnableAccelerators();
    FlushDeletes();
    // If the flush has already deleted the window, the pointer is null and this delete does
    // nothing.
    delete second.data();
}

} // namespace
} // namespace mainwindow_test
