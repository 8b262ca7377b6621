// The on-screen keyboard and its keys against the main window's store:
// the grids, labels and states, drops, the key menu and double clicks.
#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>

#include "../mainwindow/mainwindow_test_util.h"
#include "kaddnewfunctiondlg.h"
#include "kassignmenttab.h"
#include "kfunctionviewertabwidget.h"
#include "kassignmenttabcardwidget.h"
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include "kfunctions.h"
#include "kelidedlabelqt.h"
#include "kfunctionmimedata.h"
#include "kkeyboardlayoutqt.h"
#include "kprofiletab.h"
#include "kvaldrunepushbuttonqt.h"

namespace views_test {
namespace {

using namespace ValdruneQt;
using mainwindow_test::FlushDeletes;
using mainwindow_test::kAlphaTime;
using mainwindow_test::kEtaId;
using mainwindow_test::kThetaId;
using mainwindow_test::kZetaId;

// Drives the on-screen keys by drops, menu commands and double clicks, and checks that the
// selected profile, the key labels and states, and the assignment pages agree afterwards. The
// helpers look up the keyboard, key or profile anew on every call through the open main window, so
// a test must call Open before it uses them. Drop and Run hand an event or action straight to the
// key, without a real drag or an open menu. Some tests also build a keyboard or page of their own
// to look at it apart from the window.
class KeyboardTest : public mainwindow_test::MainWindowTest {
protected:
    static KeyboardLayoutQt* Keyboard() { return mainWindow->GetProfileTab()->GetKeyboard(); }
    static ValdrunePushButtonQt* Key(int id) { return Keyboard()->GetKeyButton(id); }

    // Returns whether the key accepted the drop. The event goes through QObject because event() is
    // public there and protected in QWidget.
    static bool Drop(ValdrunePushButtonQt* key, const QByteArray& payload, const QString& text)
    {
        QMimeData mime;
        mime.setData(FunctionMimeData::Format(), payload);
        mime.setText(text);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // With the flag cleared first, a true result can only come from the key's own handling.
        drop.setAccepted(false);
        // Straight to the key: outside a real drag Qt routes drops to the drag's target.
        static_cast<QObject*>(key)->event(&drop);
        return drop.isAccepted();
    }

    // The action carries the command code as its data and lives only for this call.
    static void Run(ValdrunePushButtonQt* key, int code)
    {
        QAction action;
        action.setData(code);
        key->DropMenuActionClicked(&action);
    }

    // Refills the menu first, so the codes match the profile's present state. An entry without
    // data would show up as 0.
    static QList<int> MenuCodes(ValdrunePushButtonQt* key)
    {
        key->FillContextMenu();
        QList<int> codes;
        for (QAction* action : key->GetMenu()->actions())
            codes << action->data().toInt();
        return codes;
    }

    // Whatever profile is selected is returned. It is Alpha until a test selects another.
    static XmlProfileQt* Alpha() { return Valdrune::GetSelectedProfile(); }
};

TEST_F(KeyboardTest, EachLayoutTypeBuildsItsGridWithTheProfilesLabels)
{
    // Type 0 has 104 keys and lacks key 104, the "#" key. Types 1 and 2 have it and so count 105,
    // and the unknown type -1 gets the same larger grid.
    const struct {
        int type;
        int keys;
        bool hash;
    } grids[] = {{0, 104, false}, {1, 105, true}, {2, 105, true}, {-1, 105, true}};
    for (const auto& g : grids) {
        KeyboardLayoutQt keyboard(g.type, KeyTextTable);
        EXPECT_EQ(keyboard.GetKeyButtons().size(), g.keys) << g.type;
        EXPECT_EQ(keyboard.GetKeyButton(104) != nullptr, g.hash) << g.type;
    }
    MainWindowQt* window = Open();
    ASSERT_TRUE(window);
    EXPECT_EQ(Keyboard()->GetKeyLabel(31), "Zeta");
    EXPECT_EQ(Keyboard()->GetKeyLabel(45), "Eta");
    // Eta sits on two keys, 45 and 50, so one shortcut may serve several keys.
    EXPECT_EQ(Keyboard()->GetKeyLabel(50), "Eta");
    EXPECT_EQ(Keyboard()->GetKeyLabel(46), "");
    EXPECT_TRUE(Key(31)->IsAssigned());
    EXPECT_FALSE(Key(46)->IsAssigned());
    EXPECT_EQ(Key(31)->text(), Valdrune::GetCurrentLayout()->GetKeyText(31));
    EXPECT_EQ(Key(31)->objectName(), "pushButton_Q");
    EXPECT_EQ(Key(76)->styleSheet(), "border:1px solid #ff0000; border-radius: 4px;");
    Keyboard()->resize(1000, 300);
    // Sent by hand so that the handler runs now: for a hidden widget resize() alone puts the event
    // off until it is shown.
    QResizeEvent resize(QSize(1000, 300), QSize());
    QApplication::sendEvent(Keyboard(), &resize);
    // The asked height of 300 does not hold; the keyboard sets its own.
    EXPECT_EQ(Keyboard()->height(), 328);
}

TEST_F(KeyboardTest, ShippedGridsKeepTheirQuirksAndFillers)
{
    // An empty key text table makes the keys fall back on the texts built into the grid.
    KeyboardLayoutQt uk(1, QMap<int, QString>());
    EXPECT_EQ(uk.GetKeyButton(104)->GetVirt(), 163) << "the UK '#' key carries the right Ctrl's code";
    EXPECT_EQ(uk.GetKeyButton(57)->GetVirt(), 160);
    EXPECT_EQ(uk.GetKeyButton(31)->text(), "Q") << "the grid text without a key text";
    // Runs pending deletions, so that children already given up are not counted as fillers below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int wide = 0;
    int narrow = 0;
    for (QWidget* child : uk.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<ValdrunePushButtonQt*>(child))
            continue;
        // What is not a key is a filler. Those with a minimum width of 18 count as wide and the
        // rest as narrow, so the two totals cover every filler.
        child->minimumWidth() == 18 ? ++wide : ++narrow;
    }
    EXPECT_EQ(wide, 2);
    EXPECT_EQ(narrow, 0);
}

// A payload is the source key's id, a space and the shortcut's id, as in "31 " followed by Zeta's
// id. A source of -1 stands for a drag that began at no key.
TEST_F(KeyboardTest, DropsAssignBetweenKeysAndMalformedPayloadsAreIgnored)
{
    Open();
    // From the Shortcut Manager onto an unassigned key: open 0.
    EXPECT_TRUE(Drop(Key(46), FunctionMimeData::Encode(-1, kThetaId), "Theta"));
    EXPECT_EQ(Alpha()->GetFunctionOfKey(46), kThetaId);
    EXPECT_EQ(Keyboard()->GetKeyLabel(46), "Theta");
    EXPECT_FALSE(Alpha()->GetOpenKeys().contains(46));
    // Key Q onto key W: W gets Zeta, Q keeps it.
    EXPECT_TRUE(Drop(Key(32), QByteArray("31 ") + kZetaId.toLocal8Bit(), "Zeta"));
    EXPECT_EQ(Alpha()->GetFunctionOfKey(32), kZetaId);
    // A drop between keys copies the assignment and does not move it, though the event offers both
    // actions.
    EXPECT_EQ(Alpha()->GetFunctionOfKey(31), kZetaId);
    // Onto an assigned key with a page open: open 1, the page follows.
    EXPECT_TRUE(Drop(Key(31), FunctionMimeData::Encode(-1, kEtaId), "Eta"));
    EXPECT_EQ(Alpha()->GetFunctionOfKey(31), kEtaId);
    EXPECT_TRUE(Alpha()->GetOpenKeys().contains(31));
    // Malformed payloads from elsewhere change nothing.
    for (const QByteArray& bad : {QByteArray("garbage"), QByteArray("1 2 3"), QByteArray("x ") + kThetaId.toLocal8Bit(),
                                  QByteArray()}) {
        // The bad payloads are a lone word, three numbers, a valid shortcut id behind a key that
        // is no number, and nothing at all. Each must leave key 47 without assignment and label.
        EXPECT_FALSE(Drop(Key(47), bad, "Bad")) << bad.constData();
        EXPECT_FALSE(Alpha()->HasAssignment(47));
        EXPECT_EQ(Keyboard()->GetKeyLabel(47), "");
    }
    // A modifier key refuses drops.
    EXPECT_FALSE(Drop(Key(76), FunctionMimeData::Encode(-1, kThetaId), "Theta"));
    EXPECT_FALSE(Alpha()->HasAssignment(76));
}

TEST_F(KeyboardTest, KeyMenuCommandsEditTheProfile)
{
    Open();
    const int pagesBefore = mainWindow->AssignmentPages().size();
    // The lists are compared in order, so these checks fix the menu's sequence as well as its
    // entries.
    EXPECT_EQ(MenuCodes(Key(31)), (QList<int>{IDS_DELETE_ASSIGNMENT, IDS_EDIT_FUNCTION, IDS_SET_VISUAL_ASSIGNMENT}));
    EXPECT_EQ(MenuCodes(Key(46)), (QList<int>{IDS_CREATE_FUNCTION, IDS_SET_VISUAL_ASSIGNMENT}));
    Run(Key(31), IDS_DELETE_ASSIGNMENT);
    // Closed pages may be deleted later, so pending deletions run before the pages are counted.
    FlushDeletes();
    EXPECT_FALSE(Alpha()->HasAssignment(31));
    EXPECT_EQ(Keyboard()->GetKeyLabel(31), "");
    // Key 31 had an open page, and deleting its assignment closes that page too.
    EXPECT_EQ(mainWindow->AssignmentPages().size(), pagesBefore - 1);
    EXPECT_FALSE(MenuCodes(Key(31)).contains(IDS_DELETE_ASSIGNMENT));
    // The visual-interface key moves; exactly one remains.
    Run(Key(46), IDS_SET_VISUAL_ASSIGNMENT);
    EXPECT_TRUE(Alpha()->HasVisualAssignment(46));
    EXPECT_EQ(Key(46)->GetState(), 2);
    EXPECT_EQ(Valdrune::GetVisualKeyButton(), Key(46));
    Run(Key(45), IDS_SET_VISUAL_ASSIGNMENT);
    FlushDeletes();
    EXPECT_FALSE(Alpha()->HasVisualAssignment(46));
    // The key that lost the role returns to state 0 with an empty label, not to some earlier
    // assignment.
    EXPECT_EQ(Key(46)->GetState(), 0);
    EXPECT_EQ(Keyboard()->GetKeyLabel(46), "");
    EXPECT_TRUE(Alpha()->HasVisualAssignment(45));
    EXPECT_FALSE(Alpha()->HasAssignment(45)) << "its own assignment went";
    // The menu of the visual key offers the removal in place of the setting, and creation again
    // because Eta is gone from this key.
    EXPECT_EQ(MenuCodes(Key(45)), (QList<int>{IDS_CREATE_FUNCTION, IDS_REMOVE_VISUAL_ASSIGNMENT}));
    Run(Key(45), IDS_REMOVE_VISUAL_ASSIGNMENT);
    EXPECT_FALSE(Alpha()->HasVisualAssignment(45));
    EXPECT_EQ(Valdrune::GetVisualKeyButton(), nullptr);
    EXPECT_EQ(Key(45)->GetState(), 0);
}

// A shortcut created on the visual-interface key makes it an ordinary key in
// the profile and the store, as the key then shows.
TEST_F(KeyboardTest, CreatingAShortcutOnTheVisualKeyClearsTheVisualAssignment)
{
    Open();
    Run(Key(46), IDS_SET_VISUAL_ASSIGNMENT);
    ASSERT_TRUE(Alpha()->HasVisualAssignment(46));
    QTimer::singleShot(50, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<AddNewFunctionDlg*>(w))
                dialog->GetSingleTapButton()->click();
        }
    });
    ValdrunePushButtonQt* key = Key(46);
    // The call waits in the new shortcut dialog until the timer set above clicks the single-tap
    // button, so the timer must be started first.
    Run(key, IDS_CREATE_FUNCTION);
    EXPECT_FALSE(Alpha()->HasVisualAssignment(46));
    EXPECT_TRUE(Alpha()->HasAssignment(46));
    EXPECT_FALSE(Alpha()->GetFunctionOfKey(46).isEmpty());
    // The store's visual button is a second record of the role beside the profile, and both must
    // be cleared.
    EXPECT_NE(Valdrune::GetVisualKeyButton(), key);
}

TEST_F(KeyboardTest, ADoubleClickOnAnUnassignedKeyOpensAPageButStoresNoEmptyAssignment)
{
    Open();
    QTabWidget* middle = mainWindow->GetMainTabWidget();
    const int tabs = middle->count();
    QWidget* current = middle->currentWidget();
    QTest::mouseDClick(Key(46), Qt::LeftButton);
    EXPECT_FALSE(Alpha()->HasAssignment(46)) << "a key with an empty shortcut id would be swallowed";
    ASSERT_EQ(middle->count(), tabs + 1);
    EXPECT_EQ(middle->currentWidget(), current) << "the new page is not made current";
    // The new tab is appended, so the old count is its index.
    EXPECT_EQ(middle->tabText(tabs), "[ " + Valdrune::GetCurrentLayout()->GetKeyText(46) + " ] - " + GetQString(116));
    // An assigned key with an open page switches to it.
    QTest::mouseDClick(Key(31), Qt::LeftButton);
    // The count stays the same: the existing page was brought to the front and no second one made.
    EXPECT_EQ(middle->count(), tabs + 1);
    EXPECT_EQ(static_cast<AssignmentTab*>(middle->currentWidget())->GetKeyId(), 31);
}

TEST_F(KeyboardTest, AProtectedProfileRefusesEdits)
{
    Open();
    // From here on the selected profile is the protected one, so the menu, the drop and the double
    // click all act on it.
    Valdrune::SetSelectedProfile(ProfileNamed("Host Default"));
    ValdrunePushButtonQt* key = Key(46);
    EXPECT_TRUE(MenuCodes(key).isEmpty());
    EXPECT_FALSE(Drop(key, FunctionMimeData::Encode(-1, kThetaId), "Theta"));
    QTest::mouseDClick(key, Qt::LeftButton);
    EXPECT_FALSE(ProfileNamed("Host Default")->HasAssignment(46));
}

// Key ids come from profile files: one outside the table opens nothing.
TEST_F(KeyboardTest, AssignmentPagesCheckTheKeyIdAndWriteTheKeyCode)
{
    Open();
    AssignmentTab bad;
    // An id above the table and a negative one below both give key code 0 and no shortcut.
    bad.SetKeyId(200);
    EXPECT_EQ(bad.GetKeyCode(), 0);
    EXPECT_EQ(bad.GetCurrentFunction(), nullptr);
    AssignmentTab negative;
    negative.SetKeyId(-3);
    EXPECT_EQ(negative.GetKeyCode(), 0);
    // Digit "1" (key 17) on a shown page: picking writes virt 49, open 1.
    AssignmentTab page;
    page.SetProfileTime(kAlphaTime);
    page.SetKeyId(17);
    EXPECT_EQ(page.GetKeyCode(), 49);
    // The page must be shown before the selection below, because only a shown list assigns what it
    // selects.
    page.show();
    XmlFunctionQt* theta = Valdrune::GetFunctionById(kThetaId);
    // Gives Theta one empty action, so that the page has at least one input to build a viewer tab
    // for.
    ASSERT_TRUE(theta->NewEmptyAction(INPUT_TYPE_NO_MODIFIER, MODE_NAME_GLOBAL, 0, 1, 3));
    QComboBox* combo = page.GetFunctionsCombobox();
    combo->setCurrentIndex(combo->findText("Theta"));
    EXPECT_EQ(Alpha()->GetFunctionOfKey(17), kThetaId);
    EXPECT_TRUE(Alpha()->GetOpenKeys().contains(17));
    // The page shows the chosen shortcut's inputs in read-only viewers.
    ASSERT_GT(page.GetViewerTabs()->count(), 0);
    for (int tab = 0; tab < page.GetViewerTabs()->count(); ++tab) {
        auto* viewer = qobject_cast<FunctionViewerTabWidget*>(page.GetViewerTabs()->widget(tab));
        ASSERT_NE(viewer, nullptr) << tab;
        // Every viewer points to the store's own shortcut object, not to a copy of it.
        EXPECT_EQ(viewer->GetShortcut(), theta) << tab;
    }
    AssignmentTab reserved;
    reserved.SetProfileTime("100000000000000002");
    // A disabled card keeps the page from editing a reserved profile.
    EXPECT_FALSE(reserved.GetCard()->isEnabled());
}

} // namespace
} // namespace views_test
