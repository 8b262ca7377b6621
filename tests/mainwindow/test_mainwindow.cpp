// The main window on the offscreen platform: its construction, opening and
// closing, tab sync, pane switching and every refresh operation.
#include <QAbstractButton>
#include <QAction>
#include <QMenuBar>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>

#include "kassignmenttab.h"
#include "kddtabwidget.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kfunctionstabcardwidget.h"
#include "kkeyboardlayoutqt.h"
#include "kprofileslistwidget.h"
#include "kprofiletab.h"
#include "kshortcutswidget.h"
#include "kwheeleventstab.h"
#include "mainwindow_test_util.h"

namespace mainwindow_test {
namespace {

// Reads the labels by index, so the list follows tab order and one comparison checks labels, order
// and count together. A pane without tabs gives an empty list.
QStringList TabTexts(QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Looks on both sides because the widget style decides where the close button sits. isHidden() is
// used rather than isVisible(), so the answer does not depend on whether the window itself is on
// screen.
bool CloseButtonShown(QTabBar* bar, int index)
{
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        QWidget* button = bar->tabButton(index, side);
        if (button && !button->isHidden())
            return true;
    }
    return false;
}

// The cast is unchecked, so this relies on AssignmentPages() returning nothing but AssignmentTab
// widgets. Keys come out in the order of that list, which lets callers compare order as well as
// content.
QList<int> PageKeys(MainWindowQt* window)
{
    QList<int> keys;
    for (QWidget* page : window->AssignmentPages())
        keys << static_cast<AssignmentTab*>(page)->GetKeyId();
    return keys;
}

// Hidden top-level widgets are in Qt's list too, so a closed window counts until its deferred
// deletion has run. Call FlushDeletes() before expecting 0.
int TopLevelMainWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindowQt*>(widget))
            ++count;
    return count;
}

using MainWindowConstruction = MainWindowTest;

TEST_F(MainWindowConstruction, BuildsThePanesPagesAndMapsInOrder)
{
    MainWindowQt* window = Open();
    // A fatal assertion, since the rest of the test dereferences the window.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Valdrune");
    EXPECT_EQ(window->GetMenuBar()->objectName(), "menubar");
    EXPECT_EQ(window->GetLeftTabWidget()->objectName(), "leftMainTabWidget");
    EXPECT_EQ(window->GetRightTabWidget()->objectName(), "rightPanelTabWidget");
    EXPECT_EQ(window->GetStaysOnTopButton()->objectName(), "m_StaysOnTop");
    EXPECT_EQ(window->GetSincTabsButton()->objectName(), "m_SincTabs");
    EXPECT_EQ(window->GetLeftTabWidget()->cornerWidget(Qt::TopRightCorner), window->GetSincTabsButton());
    for (const char* name : {"tabWidgetShortCutsManagerTab", "tabWidgetShortCuts", "tabWidgetShortCutsTab",
                             "tabWidgetProfilesManagerTab", "tabWidgetProfiles", "tabWidgetProfilesTab",
                             "tabWidgetActionAssignerManagerTab", "tabWidgetActionAssigner",
                             "tabWidgetActionAssignerTab"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(TabTexts(window->findChild<QTabWidget*>("tabWidgetShortCuts")), QStringList{"Shortcuts"});
    EXPECT_EQ(TabTexts(window->findChild<QTabWidget*>("tabWidgetProfiles")), QStringList{"Profiles"});
    EXPECT_EQ(TabTexts(window->findChild<QTabWidget*>("tabWidgetActionAssigner")), QStringList{"ActionAssigners"});

    EXPECT_EQ(TabTexts(window->GetLeftTabWidget()),
              (QStringList{"Shortcut Manager", "Profile Manager", "Action Assigner"}));
    EXPECT_EQ(window->GetRightTabWidget()->count(), 0);
    QTabWidget* middle = window->GetMainTabWidget();
    // The caption comes from the string table, so the expected labels follow the table's text and
    // not a literal written here.
    const QString assignment = GetQString(116);
    EXPECT_EQ(TabTexts(middle), (QStringList{" Profile", " Shortcut Editor", " WheelCtrl",
                                             " [ Q ] - " + assignment, " [ A ] - " + assignment}));
    EXPECT_EQ(middle->widget(0), window->GetProfileTab());
    EXPECT_EQ(middle->widget(1), window->GetFunctionsTab());
    EXPECT_EQ(middle->widget(2), window->GetWheelEventsTab());
    // Keys 31 and 45 are the open keys of Alpha, in the same order as the "[ Q ]" and "[ A ]" tabs
    // above. Later tests rely on this: page 0 is key 31 and page 1 is key 45.
    EXPECT_EQ(PageKeys(window), (QList<int>{31, 45}));
    for (QWidget* page : window->AssignmentPages()) {
        EXPECT_EQ(static_cast<AssignmentTab*>(page)->GetProfileTime(), kAlphaTime);
        // Pages built together with the window carry this attribute. The RebuildAssignmentTabs
        // test checks the opposite for pages created by that operation.
        EXPECT_TRUE(page->testAttribute(Qt::WA_TranslucentBackground));
    }
    EXPECT_EQ(static_cast<AssignmentTab*>(window->AssignmentPages().at(0))->GetCurrentFunction(), FunctionNamed("Zeta"));

    // Tabs 0 to 2 are the fixed pages and must offer no close button; index 3 is the first
    // assignment page and must show one.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(CloseButtonShown(middle->tabBar(), i)) << i;
    EXPECT_TRUE(CloseButtonShown(middle->tabBar(), 3));

    // The page map holds the two movable pages only; the pane map both panes.
    EXPECT_EQ(window->GetPageMap().keys(), (QStringList{"Action Assigner", "Shortcut Manager"}));
    EXPECT_EQ(window->GetPageMap().value("Shortcut Manager"), window->GetShortcutManagerPage());
    EXPECT_EQ(window->GetPageMap().value("Action Assigner"), window->GetActionAssignerPage());
    // Two entries and two different ids belong together: with equal ids one pane would overwrite
    // the other in the map, and the lookups below would return the wrong pane.
    ASSERT_EQ(window->GetTabWidgetMap().size(), 2);
    EXPECT_NE(window->GetLeftTabWidget()->GetId(), window->GetRightTabWidget()->GetId());
    EXPECT_EQ(window->GetTabWidgetMap().value(window->GetLeftTabWidget()->GetId()), window->GetLeftTabWidget());
    EXPECT_EQ(window->GetTabWidgetMap().value(window->GetRightTabWidget()->GetId()), window->GetRightTabWidget());

    // The splitter's order is left pane, middle pane, right pane. The middle one must not
    // collapse, and because Qt keeps that flag by index, SwitchPanels has to move it along with
    // the pane.
    QSplitter* splitter = window->GetSplitter();
    ASSERT_EQ(splitter->count(), 3);
    EXPECT_EQ(splitter->widget(0), window->GetLeftTabWidget());
    EXPECT_EQ(splitter->widget(1), middle);
    EXPECT_EQ(splitter->widget(2), window->GetRightTabWidget());
    EXPECT_FALSE(splitter->isCollapsible(1));

    // The views start filled from the store.
    EXPECT_EQ(window->GetShortCutsWidget()->GetTable()->rowCount(), 3);
    EXPECT_EQ(window->GetProfilesListWidget()->GetTable()->rowCount(), 4);
    // The layout menu: one checked action per layout, the profile's checked.
    ASSERT_EQ(window->GetLayoutActions().size(), 2);
    EXPECT_EQ(window->GetLayoutActions().at(0)->text(), "QWERTY UK");
    // Action 1 is the checked one because Alpha's layout is "QWERTY US", while action 0 is "QWERTY
    // UK".
    EXPECT_TRUE(window->GetLayoutActions().at(1)->isChecked());
}

// Each pane is destroyed at the end of its loop pass, so the next may get the same address. An id
// derived from the address alone could therefore repeat. The set drops duplicates, so a size of
// 200 after 200 passes means that no id came twice.
TEST_F(MainWindowConstruction, ManyPanesNeverShareAnId)
{
    QSet<QString> ids;
    for (int i = 0; i < 200; ++i) {
        DDTabWidget pane;
        ids.insert(pane.GetId());
    }
    EXPECT_EQ(ids.size(), 200);
}

TEST_F(MainWindowConstruction, WithoutASelectedProfileThereAreNoAssignmentPages)
{
    // The selection is cleared before the window opens, because the assignment pages are built
    // during opening. The assertion below confirms that "0" really leaves no selected profile.
    Valdrune::GetMainSettings()->SetSelectedProfile("0");
    ASSERT_EQ(Valdrune::GetSelectedProfile(), nullptr);
    MainWindowQt* window = Open();
    // Just the three fixed pages are left; with Alpha selected there would be 3 + 2 = 5.
    EXPECT_EQ(window->GetMainTabWidget()->count(), 3);
}

TEST_F(MainWindowConstruction, OpeningTwiceRaisesTheOneWindow)
{
    MainWindowQt* first = Open();
    // A QPointer turns null when its widget is deleted, so the later comparison fails if the
    // second opening replaced the page.
    QPointer<QWidget> page = first->GetShortcutManagerPage();
    OpenMainWindow();
    EXPECT_EQ(mainWindow, first);
    EXPECT_EQ(TopLevelMainWindows(), 1);
    EXPECT_EQ(first->GetShortcutManagerPage(), page.data());
    EXPECT_TRUE(first->isVisible());
}

TEST_F(MainWindowConstruction, CloseDeletesTheWindowAndTheNextOpeningBuildsFreshPages)
{
    // The window and page must be watched through QPointer, since both are expected to be deleted
    // during the test and a raw pointer would dangle.
    QPointer<MainWindowQt> first = Open();
    QPointer<QWidget> page = first->GetProfileTab();
    first->close();
    // The global pointer is already cleared when close() returns, before the deferred deletion has
    // run. Code that runs in between sees no window and not a dying one.
    EXPECT_EQ(mainWindow, nullptr);
    FlushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(TopLevelMainWindows(), 0);
    // The documents stay.
    EXPECT_EQ(Valdrune::GetProfilesList()->size(), 4);

    MainWindowQt* second = Open();
    ASSERT_NE(second, nullptr);
    // Three fixed pages plus the two for Alpha's open keys: closing the window did not clear the
    // profile's open flags.
    EXPECT_EQ(second->GetMainTabWidget()->count(), 5);
    EXPECT_EQ(TopLevelMainWindows(), 1);
}

TEST_F(MainWindowConstruction, RefreshOperationsDoNothingWithoutAWindow)
{
    ASSERT_EQ(mainWindow, nullptr);
    // A real shortcut is passed below, so the calls cannot be returning early merely because of a
    // null argument.
    XmlFunctionQt* zeta = FunctionNamed("Zeta");
    MainWindowQt::ReInitViews("QWERTY US", eReInitAll);
    MainWindowQt::ReInitLists();
    MainWindowQt::RebuildAssignmentTabs();
    MainWindowQt::ClearFunctionFromAssignmentTabs(zeta);
    MainWindowQt::ReInitSelectedFunctionTabs();
    MainWindowQt::RemoveFunctionFromEditorCombobox(zeta);
    MainWindowQt::RenameFunctionInViews(kZetaId, "Other");
    MainWindowQt::CheckLayoutAction("QWERTY UK");
    MainWindowQt::ApplySettingsAndShow();
    EXPECT_EQ(mainWindow, nullptr);
    // "QWERTY UK" was passed to CheckLayoutAction above, yet the profile keeps its layout.
    EXPECT_EQ(ProfileNamed("Alpha")->GetProperty("layout"), "QWERTY US");
}

TEST_F(MainWindowConstruction, SettingsAreAppliedAndMissingSwitchesCreatedOn)
{
    XmlValdruneQt* settings = Valdrune::GetMainSettings();
    ASSERT_NE(settings, nullptr);
    // item(0) on an empty node list gives a null node, hence the check before removal. With the
    // element gone, opening the window has to supply the value itself.
    QDomElement topmost = settings->GetDocument().elementsByTagName("main_topmost").item(0).toElement();
    if (!topmost.isNull())
        topmost.parentNode().removeChild(topmost);
    // The sync switch is present but off, in contrast to the missing topmost switch. The window
    // must respect a stored "off" and turn on just the switch that has no entry.
    settings->SetMainTabsSync(false);
    MainWindowQt* window = Open();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->GetStaysOnTopButton()->isChecked());
    EXPECT_FALSE(window->GetSincTabsButton()->isChecked());
    // The missing entry must also be written back to the settings document, with "1" for on, and
    // not merely assumed by the window.
    EXPECT_EQ(settings->GetDocument().elementsByTagName("main_topmost").item(0).toElement().attribute("selected"),
              "1");

    window->GetStaysOnTopButton()->click();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget when its window flags change, so the window has to be shown again after
    // the toggle. Without that step the click would make it vanish.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(settings->GetMainTopmost());
    window->GetSincTabsButton()->click();
    EXPECT_TRUE(settings->GetMainTabsSync());
}

// ---- tab sync ------------------------------------------------------------------

struct SyncCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold just letters,
    // digits or underscores.
    const char* name;
    // State of the sync button at the moment the tab is chosen.
    bool sync;
    bool fromMiddle;    // choose a middle tab (else a left tab)
    int chosen;         // index chosen in that pane
    int startOther;     // the other pane's current index before
    int expectedOther;  // and after
};

class TabSync : public MainWindowTest, public ::testing::WithParamInterface<SyncCase> {};

// Puts both panes in a known position with sync off, sets the button as the case asks, then
// chooses a tab. For EditorBringsAssigner the middle starts at 2 and the left at 0; choosing
// middle tab 1 must move the left pane to 2.
TEST_P(TabSync, FollowsTheTable)
{
    const SyncCase& c = GetParam();
    MainWindowQt* window = Open();
    // Sync has to be off while the start positions are set, or placing one pane would already move
    // the other.
    window->GetSincTabsButton()->setChecked(false);
    QTabWidget* middle = window->GetMainTabWidget();
    QTabWidget* left = window->GetLeftTabWidget();
    QTabWidget* chosenPane = c.fromMiddle ? middle : static_cast<QTabWidget*>(left);
    QTabWidget* otherPane = c.fromMiddle ? static_cast<QTabWidget*>(left) : middle;
    // Start away from the chosen tab so that choosing it changes the pane.
    chosenPane->setCurrentIndex(c.chosen == 2 ? 0 : 2);
    // In the cases that move something this differs from expectedOther, so a sync that does
    // nothing fails. In the others it equals expectedOther, so an unwanted move fails.
    otherPane->setCurrentIndex(c.startOther);
    window->GetSincTabsButton()->setChecked(c.sync);
    chosenPane->setCurrentIndex(c.chosen);
    EXPECT_EQ(otherPane->currentIndex(), c.expectedOther);
}

// The pairs are not symmetric. Middle 1 and left 2 bring each other up, and middle 0 brings left
// 0, but left 0 and left 1 both lead back to middle 0. Middle 2 has no partner and leaves the left
// pane alone. The two unchecked cases repeat choices that would move the other pane if sync were
// on.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabSync,
    ::testing::Values(SyncCase{"EditorBringsAssigner", true, true, 1, 0, 2},
                      SyncCase{"ProfileBringsShortcutManager", true, true, 0, 2, 0},
                      SyncCase{"WheelCtrlMovesNothing", true, true, 2, 1, 1},
                      SyncCase{"AssignerBringsEditor", true, false, 2, 0, 1},
                      SyncCase{"ProfileManagerBringsProfile", true, false, 1, 1, 0},
                      SyncCase{"ShortcutManagerBringsProfile", true, false, 0, 2, 0},
                      SyncCase{"UncheckedEditorNothing", false, true, 1, 0, 0},
                      SyncCase{"UncheckedAssignerNothing", false, false, 2, 0, 0}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TabSyncIgnoresAPageMovedToTheRightPane)
{
    MainWindowQt* window = Open();
    window->GetSincTabsButton()->setChecked(true);
    QTabWidget* left = window->GetLeftTabWidget();
    left->setCurrentIndex(1); // Profile Manager
    // Profile is the partner of Profile Manager, so this keeps both panes in step. It also makes
    // the later choice of tab 1 a real change, without which no signal would be sent.
    window->GetMainTabWidget()->setCurrentIndex(0);
    // removeTab() takes the page out without deleting it, so the same widget can be added to the
    // right pane.
    left->removeTab(left->indexOf(window->GetActionAssignerPage()));
    window->GetRightTabWidget()->addTab(window->GetActionAssignerPage(), "Action Assigner");
    // This would normally bring up Action Assigner in the left pane. As the page is no longer
    // there, the left pane must stay on Profile Manager and not jump to whatever tab now has that
    // index.
    window->GetMainTabWidget()->setCurrentIndex(1);
    EXPECT_EQ(left->currentWidget(), window->GetProfileManagerPage());
    EXPECT_EQ(window->GetRightTabWidget()->currentWidget(), window->GetActionAssignerPage());
}

TEST_F(MainWindowTest, SwitchPanelsTwiceRestoresOrderAndCollapsibleFlags)
{
    MainWindowQt* window = Open();
    QSplitter* splitter = window->GetSplitter();
    const QList<QWidget*> before = {splitter->widget(0), splitter->widget(1), splitter->widget(2)};
    // The first two places swap: left, middle, right becomes middle, left, right.
    window->SwitchPanels();
    EXPECT_EQ(splitter->widget(0), before[1]);
    EXPECT_EQ(splitter->widget(1), before[0]);
    // The non-collapsible flag has to follow the middle pane from index 1 to index 0, and the left
    // pane must become collapsible in its new place. The second switch has to undo both.
    EXPECT_FALSE(splitter->isCollapsible(0));
    EXPECT_TRUE(splitter->isCollapsible(1));
    window->SwitchPanels();
    EXPECT_EQ((QList<QWidget*>{splitter->widget(0), splitter->widget(1), splitter->widget(2)}), before);
    EXPECT_TRUE(splitter->isCollapsible(0));
    EXPECT_FALSE(splitter->isCollapsible(1));
}

TEST_F(MainWindowTest, ClosingAnAssignmentTabClearsItsOpenFlag)
{
    MainWindowQt* window = Open();
    QTabWidget* middle = window->GetMainTabWidget();
    QPointer<QWidget> page = middle->widget(3);
    // Emitting the signal directly stands in for a click on the close button. Tab 3 is the page of
    // key 31, so key 45 alone remains open in the profile.
    emit middle->tabCloseRequested(3);
    EXPECT_EQ(middle->count(), 4);
    EXPECT_EQ(ProfileNamed("Alpha")->GetOpenKeys(), (QVector<int>{45}));
    // The page leaves the tab widget at once, but its deletion is deferred, so the pointer is
    // checked after the flush.
    FlushDeletes();
    EXPECT_TRUE(page.isNull());
    // The fixed pages stay.
    emit middle->tabCloseRequested(0);
    // The handler must ignore a request for a fixed page even when the signal arrives, as hiding
    // the button does not stop the signal itself.
    EXPECT_EQ(middle->count(), 4);
    EXPECT_EQ(middle->widget(0), window->GetProfileTab());
}

// ---- refresh operations --------------------------------------------------------

TEST_F(MainWindowTest, LayoutModeChangesTheProfileTheKeyboardTheStoreAndThePages)
{
    MainWindowQt* window = Open();
    // The old page and keyboard are held through QPointer to show at the end that they were really
    // deleted and not just replaced.
    QPointer<QWidget> oldPage = window->AssignmentPages().at(0);
    QPointer<KeyboardLayoutQt> oldKeyboard = window->GetProfileTab()->GetKeyboard();
    MainWindowQt::ReInitViews("QWERTY UK", eReInitLayout);
    XmlProfileQt* alpha = ProfileNamed("Alpha");
    EXPECT_EQ(alpha->GetProperty("layout"), "QWERTY UK");
    // The layout is a property of the profile, so changing it leaves the profile with unsaved
    // changes.
    EXPECT_FALSE(alpha->IsClean());
    ASSERT_NE(Valdrune::GetCurrentLayout(), nullptr);
    EXPECT_EQ(Valdrune::GetCurrentLayout()->GetName(), "QWERTY UK");
    EXPECT_EQ(window->GetProfileTab()->GetKeyboard()->GetLayoutType(), 1);
    EXPECT_TRUE(window->GetLayoutActions().at(0)->isChecked());
    // The keys are the same but the page object is another one: the page was rebuilt, not updated
    // in place.
    EXPECT_EQ(PageKeys(window), (QList<int>{31, 45}));
    EXPECT_NE(window->AssignmentPages().at(0), oldPage.data());
    FlushDeletes();
    EXPECT_TRUE(oldPage.isNull());
    EXPECT_TRUE(oldKeyboard.isNull());
}

TEST_F(MainWindowTest, ChoosingALayoutInTheMenuMakesItCurrent)
{
    MainWindowQt* window = Open();
    // Action 0 is the layout that is not current at the start, so triggering it has to cause a
    // change. trigger() takes the same path as a click in the menu.
    QAction* uk = window->GetLayoutActions().at(0);
    uk->trigger();
    EXPECT_EQ(Valdrune::GetCurrentLayout()->GetName(), "QWERTY UK");
    EXPECT_EQ(ProfileNamed("Alpha")->GetProperty("layout"), "QWERTY UK");
}

TEST_F(MainWindowTest, FunctionsModeRefillsTheEditorAndTheAssignmentPages)
{
    MainWindowQt* window = Open();
    QComboBox* editor = window->GetFunctionsTab()->GetCard()->GetFunctionsCombobox();
    // The three entries are Eta, Theta and Zeta. The tests below use the step from 3 to 4 as the
    // sign that a view has been refilled.
    ASSERT_EQ(editor->count(), 3);
    // Adding a shortcut to the store does not refresh the views, so each count shows which mode
    // refilled which view.
    XmlFunctionQt* added = Valdrune::AddNewFunction(FUNCTION_KIND_GLOBAL);
    ASSERT_NE(added, nullptr);
    MainWindowQt::ReInitViews("QWERTY US", eReInitWheelEvents);
    // The wheel events mode leaves the editor's list alone but still refills the shortcut table,
    // which therefore shows 4 rows while the editor stays at 3.
    EXPECT_EQ(editor->count(), 3);
    EXPECT_EQ(window->GetShortCutsWidget()->GetTable()->rowCount(), 4);
    MainWindowQt::ReInitViews("QWERTY US", eReInitFunctions);
    EXPECT_EQ(editor->count(), 4);
    for (QWidget* page : window->AssignmentPages())
        EXPECT_EQ(static_cast<AssignmentTab*>(page)->GetFunctionsCombobox()->count(), 4);
}

TEST_F(MainWindowTest, WheelEventsModeRefillsTheWheelEventsPage)
{
    MainWindowQt* window = Open();
    QComboBox* sets = window->GetWheelEventsTab()->GetWheelEventsCombobox();
    // Measured and not written as a number, so the test does not depend on how many sets the
    // fixture holds.
    const int before = sets->count();
    ASSERT_NE(Valdrune::AddNewWheelEvents(), nullptr);
    // The functions mode must not touch the wheel events list; the new set appears with the mode
    // that follows.
    MainWindowQt::ReInitViews("QWERTY US", eReInitFunctions);
    EXPECT_EQ(sets->count(), before);
    MainWindowQt::ReInitViews("QWERTY US", eReInitWheelEvents);
    EXPECT_EQ(sets->count(), before + 1);
}

TEST_F(MainWindowTest, AnUnknownLayoutRefreshesNothingExceptAFullRefresh)
{
    MainWindowQt* window = Open();
    // The new shortcut is a marker: a shortcut table that was refreshed shows 4 rows, one that was
    // left alone shows 3.
    ASSERT_NE(Valdrune::AddNewFunction(FUNCTION_KIND_GLOBAL), nullptr);
    QTableWidget* shortcuts = window->GetShortCutsWidget()->GetTable();
    QPointer<QWidget> page = window->AssignmentPages().at(0);
    MainWindowQt::ReInitViews("No Such Layout", eReInitProfile);
    MainWindowQt::ReInitViews("No Such Layout", eReInitLayout);
    EXPECT_EQ(shortcuts->rowCount(), 3);
    EXPECT_EQ(ProfileNamed("Alpha")->GetProperty("layout"), "QWERTY US");
    // A full refresh after a deletion still brings the lists up to date.
    MainWindowQt::ReInitViews("No Such Layout", eReInitAll);
    EXPECT_EQ(shortcuts->rowCount(), 4);
    EXPECT_EQ(window->GetFunctionsTab()->GetCard()->GetFunctionsCombobox()->count(), 4);
    // Even the full refresh keeps the same page object when the layout is unknown. Lists are
    // refilled in place, and the profile keeps its own layout name. With a known layout the full
    // refresh replaces the pages.
    EXPECT_EQ(window->AssignmentPages().at(0), page.data());
    EXPECT_EQ(ProfileNamed("Alpha")->GetProperty("layout"), "QWERTY US");
}

TEST_F(MainWindowTest, ProfileModeWithoutAProfileRebuildsKeyboardAndProfileListOnly)
{
    MainWindowQt* window = Open();
    // Two markers are added, a shortcut and a profile, so the row counts at the end tell apart
    // which lists were refreshed: profiles go from 4 to 5, shortcuts stay at 3.
    ASSERT_NE(Valdrune::AddNewFunction(FUNCTION_KIND_GLOBAL), nullptr);
    ASSERT_NE(Valdrune::AddNewProfile(), nullptr);
    Valdrune::GetMainSettings()->SetSelectedProfile("0");
    ASSERT_EQ(Valdrune::GetSelectedProfile(), nullptr);
    KeyboardLayoutQt* oldKeyboard = window->GetProfileTab()->GetKeyboard();
    MainWindowQt::ReInitViews("QWERTY UK", eReInitProfile);
    EXPECT_NE(window->GetProfileTab()->GetKeyboard(), oldKeyboard);
    EXPECT_EQ(window->GetProfileTab()->GetKeyboard()->GetLayoutType(), 1);
    EXPECT_EQ(window->GetProfilesListWidget()->GetTable()->rowCount(), 5);
    EXPECT_EQ(window->GetShortCutsWidget()->GetTable()->rowCount(), 3);
    // The two old pages remain although no profile is selected any more; this mode does not clear
    // them.
    EXPECT_EQ(window->AssignmentPages().size(), 2);
}

TEST_F(MainWindowTest, AReInitStartedInsideAReInitReturnsAtOnce)
{
    MainWindowQt* window = Open();
    QTableWidget* shortcuts = window->GetShortCutsWidget()->GetTable();
    QComboBox* editor = window->GetFunctionsTab()->GetCard()->GetFunctionsCombobox();
    int nested = 0;
    // Row insertion happens in the middle of the refresh, so the lambda issues its call while the
    // outer one is still running. The signal comes from the table's model, so blocking the
    // window's signals does not stop it.
    QObject::connect(shortcuts->model(), &QAbstractItemModel::rowsInserted, window, [&] {
        ++nested;
        MainWindowQt::ReInitViews("QWERTY US", eReInitFunctions);
    });
    ASSERT_NE(Valdrune::AddNewFunction(FUNCTION_KIND_GLOBAL), nullptr);
    MainWindowQt::ReInitViews("QWERTY US", eReInitProfile);
    // Without this check the test could pass although the nested call never took place.
    EXPECT_GT(nested, 0);
    // A nested call that did its work would have refilled the editor to 4 entries. The outer
    // profile mode does not refill it, so 3 shows that the inner call returned early.
    EXPECT_EQ(editor->count(), 3);
    // The window's own signals are blocked during the refresh and unblocked after.
    EXPECT_FALSE(window->signalsBlocked());
    // The same request succeeds from outside, which shows that the guard is released once the
    // outer refresh ends.
    MainWindowQt::ReInitViews("QWERTY US", eReInitFunctions);
    EXPECT_EQ(editor->count(), 4);
}

TEST_F(MainWindowTest, APageThatAsksForAFullRefreshOutlivesItsOwnSlot)
{
    MainWindowQt* window = Open();
    QPointer<QWidget> page = window->AssignmentPages().at(0);
    // The button is a child of the page and dies with it. If the refresh deleted the page at once,
    // the slot would go on running inside a destroyed button.
    auto* button = new QPushButton("refresh", page);
    bool pageAliveInSlot = false;
    QObject::connect(button, &QPushButton::clicked, button, [&, button] {
        MainWindowQt::ReInitViews("QWERTY US", eReInitAll);
        // Still usable: the page goes once control is back in the event loop.
        pageAliveInSlot = !page.isNull() && button->parentWidget() == page.data();
    });
    // click() runs the slot before it returns, so the flag is already set on the next line.
    button->click();
    EXPECT_TRUE(pageAliveInSlot);
    EXPECT_EQ(window->AssignmentPages().size(), 2);
    // The old page has left the window's list while the object itself still waits for deletion.
    // Code that walks AssignmentPages() therefore does not meet it.
    EXPECT_FALSE(window->AssignmentPages().contains(page.data()));
    FlushDeletes();
    EXPECT_TRUE(page.isNull());
}

TEST_F(MainWindowTest, RebuildAssignmentTabsEndsWithOnePagePerOpenKey)
{
    MainWindowQt* window = Open();
    // Sets the flag in the profile alone; the page for key 50 comes with the refresh.
    ProfileNamed("Alpha")->SetOpen(50, true);
    MainWindowQt::ReInitViews("QWERTY US", eReInitProfile);
    // The repeated call shows that rebuilding replaces the pages and does not add a second set.
    MainWindowQt::ReInitViews("QWERTY US", eReInitProfile);
    ProfileNamed("Alpha")->SetOpen(31, false);
    MainWindowQt::RebuildAssignmentTabs();
    // Order is part of the check. Key 50 comes before 45, although 45 was opened first, so the
    // list is neither sorted by number nor kept in order of opening.
    EXPECT_EQ(PageKeys(window), (QList<int>{50, 45}));
    for (QWidget* page : window->AssignmentPages())
        EXPECT_FALSE(page->testAttribute(Qt::WA_TranslucentBackground));
    // Three fixed pages plus one for each of the two open keys.
    EXPECT_EQ(window->GetMainTabWidget()->count(), 5);
}

TEST_F(MainWindowTest, ReInitListsRefreshesEveryList)
{
    MainWindowQt* window = Open();
    ASSERT_NE(Valdrune::AddNewFunction(FUNCTION_KIND_GLOBAL), nullptr);
    ASSERT_NE(Valdrune::AddNewProfile(), nullptr);
    // One call has to bring the new shortcut into three kinds of view (table, editor and
    // assignment pages, each from 3 to 4) and the new profile into its table, from 4 to 5.
    MainWindowQt::ReInitLists();
    EXPECT_EQ(window->GetShortCutsWidget()->GetTable()->rowCount(), 4);
    EXPECT_EQ(window->GetProfilesListWidget()->GetTable()->rowCount(), 5);
    EXPECT_EQ(window->GetFunctionsTab()->GetCard()->GetFunctionsCombobox()->count(), 4);
    for (QWidget* page : window->AssignmentPages())
        EXPECT_EQ(static_cast<AssignmentTab*>(page)->GetFunctionsCombobox()->count(), 4);
}

TEST_F(MainWindowTest, ClearAndReInitSelectedFunctionTabsActOnThePagesShowingTheShortcut)
{
    MainWindowQt* window = Open();
    auto* qPage = static_cast<AssignmentTab*>(window->AssignmentPages().at(0));
    auto* aPage = static_cast<AssignmentTab*>(window->AssignmentPages().at(1));
    XmlFunctionQt* zeta = FunctionNamed("Zeta");
    XmlFunctionQt* eta = FunctionNamed("Eta");
    ASSERT_EQ(qPage->GetCurrentFunction(), zeta);
    ASSERT_EQ(aPage->GetCurrentFunction(), eta);
    // The null call comes while both pages show a shortcut, so clearing one by mistake would be
    // noticed on the second page below.
    MainWindowQt::ClearFunctionFromAssignmentTabs(nullptr);
    MainWindowQt::ClearFunctionFromAssignmentTabs(zeta);
    EXPECT_EQ(qPage->GetCurrentFunction(), nullptr);
    EXPECT_EQ(aPage->GetCurrentFunction(), eta);

    ASSERT_NE(Valdrune::AddNewFunction(FUNCTION_KIND_GLOBAL), nullptr);
    // Only a page showing the selected shortcut is refilled. The second page shows Eta and grows
    // to 4 entries; the first was cleared above, matches nothing and stays at 3.
    Valdrune::SetSelectedFunction(eta);
    MainWindowQt::ReInitSelectedFunctionTabs();
    EXPECT_EQ(aPage->GetFunctionsCombobox()->count(), 4);
    EXPECT_EQ(qPage->GetFunctionsCombobox()->count(), 3);
}

TEST_F(MainWindowTest, RemoveFunctionFromEditorComboboxRemovesThatShortcutAfterAReSort)
{
    MainWindowQt* window = Open();
    QComboBox* editor = window->GetFunctionsTab()->GetCard()->GetFunctionsCombobox();
    XmlFunctionQt* zeta = FunctionNamed("Zeta");
    // The store's list is re-sorted after the list was filled.
    QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    // The editor was filled as Eta, Theta, Zeta, while the store now starts with Zeta. Removal by
    // the store's index 0 would take out Eta, so the entry has to be found by the shortcut it
    // carries.
    std::reverse(list->begin(), list->end());
    MainWindowQt::RemoveFunctionFromEditorCombobox(nullptr);
    MainWindowQt::RemoveFunctionFromEditorCombobox(zeta);
    ASSERT_EQ(editor->count(), 2);
    // Entries are looked up by the stored pointer, wrapped as QObject*. The lookup has to use the
    // same wrapped type as the entry, or nothing would match.
    EXPECT_EQ(editor->findData(QVariant::fromValue<QObject*>(zeta)), -1);
    EXPECT_EQ(editor->itemText(0), "Eta");
    EXPECT_EQ(editor->itemText(1), "Theta");
}

TEST_F(MainWindowTest, RenameFunctionInViewsRelabelsKeysAndAssignmentEntries)
{
    MainWindowQt* window = Open();
    XmlFunctionQt* eta = FunctionNamed("Eta");
    MainWindowQt::RenameFunctionInViews(kEtaId, "Eta renamed");
    EXPECT_EQ(window->GetProfileTab()->GetKeyboard()->GetKeyLabel(45), "Eta renamed");
    // Key 50 has no open page but is assigned to Eta as well. The keyboard has to relabel each key
    // of the shortcut, not just those with a page.
    EXPECT_EQ(window->GetProfileTab()->GetKeyboard()->GetKeyLabel(50), "Eta renamed");
    EXPECT_EQ(window->GetProfileTab()->GetKeyboard()->GetKeyLabel(31), "Zeta") << "a key of another shortcut keeps its label";
    for (QWidget* page : window->AssignmentPages()) {
        QComboBox* combo = static_cast<AssignmentTab*>(page)->GetFunctionsCombobox();
        // The entry is found by its pointer and not by its text, since the text is what changes.
        // If it were missing, findData() would give -1 and itemText() an empty string, and the
        // check would fail.
        EXPECT_EQ(combo->itemText(combo->findData(QVariant::fromValue<QObject*>(eta))), "Eta renamed");
    }
    // A shortcut on no key of the profile: the keys only.
    MainWindowQt::RenameFunctionInViews(kThetaId, "Theta renamed");
    auto* page = static_cast<AssignmentTab*>(window->AssignmentPages().at(0));
    // The page's list contains Theta, but its entry keeps the old name because no key of the
    // profile uses that shortcut.
    EXPECT_EQ(page->GetFunctionsCombobox()->findText("Theta renamed"), -1);
}

} // namespace
} // namespace mainwindow_test
