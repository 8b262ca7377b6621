// The main action table and the plug-in's menus in the host's menu bar,
// through the stand-in's action and menu managers.
#include <QApplication>

#include "hostbridge_fixture.h"
#include "kfunctions.h"
#include "kgutility.h"
#include "kmaxmenuactiontable.h"

namespace {

using namespace ValdruneQt;
using hostbridge_test::Deliver;

IActionManager* Actions()
{
    return GetCOREInterface()->GetActionManager();
}

IMenuManager* Menus()
{
    return GetCOREInterface()->GetMenuManager();
}

// Counts every match instead of stopping at the first, so a context registered twice shows up as
// 2.
int ContextsWithId(int id)
{
    int n = 0;
    for (int i = 0; i < Actions()->NumActionContexts(); ++i)
        n += Actions()->GetActionContext(i)->GetContextId() == id;
    return n;
}

// Matches by pointer, not title: a rebuilt menu with the same title does not count as the old one.
bool BarShows(IMenu* menu)
{
    IMenu* bar = Menus()->GetMainMenuBar();
    for (int i = 0; i < bar->NumItems(); ++i) {
        if (bar->GetItem(i)->GetSubMenu() == menu)
            return true;
    }
    return false;
}

// Compares addresses only and never reads the menu passed in, so it can be asked about a menu
// already taken down.
bool IsRegistered(IMenu* menu)
{
    for (int i = 0; i < Menus()->NumMenus(); ++i) {
        if (Menus()->GetMenu(i) == menu)
            return true;
    }
    return false;
}

// Gives the menu blank items, enough for tests that only count them, and registers it with the
// manager without putting it in the menu bar. Titles may repeat, and each call makes a separate
// menu.
IMenu* MenuWithItems(const wchar_t* title, int items)
{
    IMenu* menu = GetIMenu();
    menu->SetTitle(title);
    for (int i = 0; i < items; ++i)
        menu->AddItem(GetIMenuItem(), -1);
    Menus()->RegisterMenu(menu, 0);
    return menu;
}

// Starts each test with a fresh store and fresh table state. The table is not registered or
// activated here; tests that need that call RegisterAndActivate.
class MainActionTableTest : public hostbridge_test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ResetMaxMenuActionTableForTests();
    }
    // Deactivation comes before the base class closes the main window and resets the store. It
    // also runs after tests that never activated the table or already deactivated it, so it has to
    // tolerate an inactive one.
    void TearDown() override
    {
        DeactivateMaxMenuActionTable();
        StoreTest::TearDown();
    }

    // What the host does with the descriptor's table when it loads the
    // module, and what Start adds.
    ActionTable* RegisterAndActivate()
    {
        ActionTable* table = GetGUtilityDesc()->GetActionTable(0);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(Actions()->RegisterActionTable(table));
        EXPECT_TRUE(ActivateMaxMenuActionTable());
        return table;
    }
};

TEST_F(MainActionTableTest, TheDescriptorHandsOutOneTableWithItsOneAction)
{
    ActionTable* table = GetGUtilityDesc()->GetActionTable(0);
    ASSERT_NE(table, nullptr);
    // The index is ignored: 5 and -1 lie outside the single table reported, yet both give the same
    // pointer as 0.
    EXPECT_EQ(GetGUtilityDesc()->GetActionTable(5), table);
    EXPECT_EQ(GetGUtilityDesc()->GetActionTable(-1), table);
    EXPECT_EQ(GetMaxMenuActionTable(), table);
    EXPECT_EQ(GetUtilityDesc()->GetActionTable(0), nullptr);
    EXPECT_EQ(GetGUtilityDesc()->NumActionTables(), 1);

    EXPECT_EQ(table->GetId(), 0x5E127D5);
    EXPECT_EQ(table->GetContextId(), 0x2BAD0E0);
    EXPECT_EQ(table->GetName().str(), L"Valdrune Manager");
    EXPECT_EQ(table->GetDefaultAccelerators(), nullptr);
    ASSERT_EQ(table->Count(), 1);
    // Looks up by position, 0 to Count() - 1, while GetAction elsewhere in these tests takes the
    // command id, 3100.
    ActionItem* item = table->GetActionByIndex(0);
    EXPECT_EQ(item->GetId(), 3100);
    WStr text;
    item->GetDescriptionText(text);
    EXPECT_EQ(text.str(), L"Open the Valdrune Shortcut Manager");
    item->GetButtonText(text);
    EXPECT_EQ(text.str(), L"Shortcut Manager");
    item->GetCategoryText(text);
    EXPECT_EQ(text.str(), L"Valdrune Manager");
    // The context is registered with the first table, once.
    EXPECT_EQ(ContextsWithId(0x2BAD0E0), 1);
    EXPECT_EQ(QString::fromWCharArray(Actions()->FindContext(0x2BAD0E0)->GetName()),
              QStringLiteral("Valdrune Manager"));
}

TEST_F(MainActionTableTest, TheActionOpensTheMainWindowWhereverItIsBound)
{
    ActionTable* table = RegisterAndActivate();
    ActionItem* item = table->GetAction(3100);
    ASSERT_NE(item, nullptr);
    // Proves that the window found below was opened by Execute and not left by an earlier test.
    ASSERT_EQ(mainWindow, nullptr);
    EXPECT_TRUE(item->Execute());
    Deliver();
    MainWindowQt* window = mainWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), nullptr);
    // The host's own record of the run.
    const auto runs = platform::test::ActionRuns();
    // Must stop the test on failure, since back() on an empty list is undefined.
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().table, 0x5E127D5);
    EXPECT_EQ(runs.back().actionId, 3100);
    EXPECT_TRUE(runs.back().succeeded);
    // Again: the same window; any command id does the same.
    EXPECT_TRUE(item->Execute());
    // 77 is not an id in the table, whose one action is 3100, so this goes straight to the
    // callback.
    EXPECT_EQ(table->GetCallback()->ExecuteAction(77), TRUE);
    EXPECT_EQ(mainWindow, window);
}

TEST_F(MainActionTableTest, WithoutActivationTheActionRunsNothing)
{
    ActionTable* table = GetGUtilityDesc()->GetActionTable(0);
    ASSERT_TRUE(Actions()->RegisterActionTable(table));
    // Registration alone leaves the action with nothing to run it, so Execute reports failure and
    // no window appears.
    EXPECT_FALSE(table->GetAction(3100)->Execute());
    EXPECT_EQ(mainWindow, nullptr);
    ASSERT_TRUE(ActivateMaxMenuActionTable());
    DeactivateMaxMenuActionTable();
    EXPECT_EQ(table->GetCallback(), nullptr);
}

TEST_F(MainActionTableTest, RemovePluginMenusTakesDownTheStartupScriptsMenus)
{
    // Taken as a baseline, so the checks below measure only the updates made by this test.
    const int updates = platform::test::MenuBarUpdateCount();
    IMenu* pack1 = MenuWithItems(L"Kestrabox", 3);
    // Same title as pack1 on purpose: a removal that stopped at the first match would leave this
    // one registered.
    IMenu* pack2 = MenuWithItems(L"Kestrabox", 1);
    IMenu* main = MenuWithItems(L"Valdrune", 2);
    IMenu* tools = MenuWithItems(L"Valdrune Tools", 2);
    // Begins with a removed title but must stay, which shows that titles are compared whole and
    // not by prefix.
    IMenu* other = MenuWithItems(L"Kestrabox Modeling", 2);
    ASSERT_TRUE(Menus()->RegisterMenuBarContext(0x2BAD09F, L"Valdrune"));
    // Attached so that the test can see the context let go of the menu when it is removed.
    Menus()->GetContext(0x2BAD09F)->SetMenu(main);

    RemovePluginMenus();

    for (IMenu* gone : {pack1, pack2, main, tools}) {
        EXPECT_FALSE(IsRegistered(gone)) << QString::fromWCharArray(gone->GetTitle()).toStdString();
        EXPECT_EQ(gone->NumItems(), 0);
    }
    EXPECT_EQ(Menus()->GetContext(0x2BAD09F)->GetMenu(), nullptr);
    EXPECT_TRUE(IsRegistered(other));
    EXPECT_EQ(other->NumItems(), 2);
    // Four menus went but the count rose by one: the bar is updated once per call, not once per
    // menu.
    EXPECT_EQ(platform::test::MenuBarUpdateCount(), updates + 1);

    // Nothing left to take down: only the bar update.
    RemovePluginMenus();
    EXPECT_EQ(platform::test::MenuBarUpdateCount(), updates + 2);
    EXPECT_TRUE(IsRegistered(other));
}

// A menu whose items cannot be taken out.
class StuckMenu : public IMenu {
public:
    void SetTitle(const MCHAR*) override {}
    const MCHAR* GetTitle() override { return L"Kestrabox"; }
    // Stays 1 whatever is removed, so a loop that waits for the count to reach 0 would never end.
    int NumItems() override { return 1; }
    IMenuItem* GetItem(int) override { return m_Item; }
    void AddItem(IMenuItem*, int) override {}
    void RemoveItem(int) override { ++removals; }
    void RemoveItem(IMenuItem*) override {}
    int removals = 0;

private:
    IMenuItem* m_Item = GetIMenuItem();
};

TEST_F(MainActionTableTest, AMenuThatKeepsItsItemsDoesNotHoldTheRemovalUp)
{
    // The manager keeps the address of this local object, so it must be unregistered before the
    // test returns.
    StuckMenu stuck;
    ASSERT_TRUE(Menus()->RegisterMenu(&stuck, 0));
    RemovePluginMenus();
    // One item counted, one attempt made, and no retry although NumItems still answers 1.
    EXPECT_EQ(stuck.removals, 1);
    EXPECT_FALSE(IsRegistered(&stuck));
}

TEST_F(MainActionTableTest, TheHostMenuBarShowsTheValdruneMenuAndItsItemOpensTheWindow)
{
    ActionTable* table = RegisterAndActivate();
    NotifyInfo ready{kNotifyMenusReady, nullptr};
    RebuildMenusNotifyProc(nullptr, &ready);
    IMenu* menu = Menus()->FindMenu(L"Valdrune");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(BarShows(menu));
    ASSERT_EQ(menu->NumItems(), 1);
    // The item refers to the table's own action, so choosing it in the menu takes the same path as
    // any other binding.
    EXPECT_EQ(menu->GetItem(0)->GetActionItem(), table->GetAction(3100));
    EXPECT_EQ(QString::fromWCharArray(menu->GetItem(0)->GetTitle()), QStringLiteral("Shortcut Manager"));
    EXPECT_EQ(Menus()->GetContext(0x2BAD09F)->GetMenu(), menu);

    // Chosen, as the host's menu bar runs an item.
    ASSERT_TRUE(menu->GetItem(0)->GetActionItem()->Execute());
    Deliver();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(mainWindow->isVisible());

    // A second rebuild leaves one menu in the bar.
    RebuildMenusNotifyProc(nullptr, &ready);
    // Counts by title this time, because the rebuild replaces the menu object and a pointer check
    // would miss a leftover duplicate.
    int shown = 0;
    IMenu* bar = Menus()->GetMainMenuBar();
    for (int i = 0; i < bar->NumItems(); ++i) {
        IMenu* sub = bar->GetItem(i)->GetSubMenu();
        // Bar items without a submenu give null, which must be ruled out before the title is read.
        shown += sub && QString::fromWCharArray(sub->GetTitle()) == QLatin1String("Valdrune");
    }
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(IsRegistered(menu)); // the first one was taken down
    IMenu* again = Menus()->FindMenu(L"Valdrune");
    ASSERT_NE(again, nullptr);

    // Erased: out of the bar and unregistered, the context shows nothing.
    NotifyInfo erased{kNotifyMenusErased, nullptr};
    EraseMenusNotifyProc(nullptr, &erased);
    EXPECT_EQ(Menus()->FindMenu(L"Valdrune"), nullptr);
    EXPECT_FALSE(BarShows(again));
    EXPECT_EQ(Menus()->GetContext(0x2BAD09F)->GetMenu(), nullptr);
}

TEST_F(MainActionTableTest, NotificationsWithOtherCodesLeaveTheMenusAlone)
{
    // Carries a title that RemovePluginMenus takes down, so it would vanish if either handler
    // acted on a wrong code.
    IMenu* main = MenuWithItems(L"Valdrune", 1);
    const int updates = platform::test::MenuBarUpdateCount();
    for (int code : {0, 73, 79, 81, 265, 267}) {
        NotifyInfo info{code, nullptr};
        RebuildMenusNotifyProc(nullptr, &info);
        EraseMenusNotifyProc(nullptr, &info);
    }
    EXPECT_TRUE(IsRegistered(main));
    EXPECT_EQ(main->NumItems(), 1);
    // RemovePluginMenus updates the bar even when it finds nothing, so an unchanged count shows
    // that neither handler got that far.
    EXPECT_EQ(platform::test::MenuBarUpdateCount(), updates);
}

} // namespace
