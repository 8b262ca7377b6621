// The simulated action manager, menu manager and macro directory.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "testcontrol.h"

namespace {

// The simulated host keeps its state in globals, so it is reset before a test and again after it.
// Tests fill it through the control functions or by registering their own objects, act through the
// host interfaces, and then read back what was recorded.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::test::ResetAll(); }
    void TearDown() override { platform::test::ResetAll(); }
    IActionManager* Manager() { return GetCOREInterface()->GetActionManager(); }
};

// Wraps the getters that write into a WStr argument. The call through a member pointer is still
// virtual, so an item's own override answers.
std::wstring Text(ActionItem* item, void (ActionItem::*get)(WStr&))
{
    WStr text;
    (item->*get)(text);
    return text.str();
}

// ---- actions -------------------------------------------------------------
TEST_F(ActionsTest, ContextsAreRegisteredOnce)
{
    EXPECT_TRUE(Manager()->RegisterActionContext(45797600, L"Valdrune"));
    // The second name is refused and the first one kept, as the next checks show.
    EXPECT_FALSE(Manager()->RegisterActionContext(45797600, L"Other"));
    ASSERT_EQ(Manager()->NumActionContexts(), 1);
    EXPECT_STREQ(Manager()->GetActionContext(0)->GetName(), L"Valdrune");
    EXPECT_EQ(Manager()->FindContext(45797600)->GetContextId(), 45797600);
    EXPECT_EQ(Manager()->FindContext(1), nullptr);
    // With one context registered, index 1 is just past the end and gives null.
    EXPECT_EQ(Manager()->GetActionContext(1), nullptr);
}

TEST_F(ActionsTest, TablesAreFoundByIdAndIndexAndItemsByActionId)
{
    platform::test::FillHostCatalogue();
    ActionTable* main = Manager()->FindTable(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetName(), WStr(L"Main UI"));
    EXPECT_EQ(main->GetContextId(), 0);
    bool listed = false;
    // Searches by index to prove that the table found by id is also part of the numbered list.
    for (int i = 0; i < Manager()->NumActionTables(); ++i)
        listed = listed || Manager()->GetTable(i) == main;
    EXPECT_TRUE(listed);
    EXPECT_EQ(Manager()->GetTable(Manager()->NumActionTables()), nullptr);

    ActionItem* item = main->GetAction(40103);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetId(), 40103);
    EXPECT_EQ(Text(item, &ActionItem::GetDescriptionText), L"Select All");
    EXPECT_EQ(Text(item, &ActionItem::GetCategoryText), L"Edit");
    EXPECT_EQ(item->GetTable(), main);
    EXPECT_EQ(main->GetAction(1), nullptr);
    // Both ends are tried: one before the first action and one past the last give null and no
    // out-of-range access.
    EXPECT_EQ(main->GetActionByIndex(-1), nullptr);
    EXPECT_EQ(main->GetActionByIndex(main->Count()), nullptr);
}

TEST_F(ActionsTest, ItemExecutionRunsTheRealCallbackAndIsRecorded)
{
    platform::test::AddActionContext(0, L"Main UI");
    platform::test::AddActionTable(10, 0, L"Tools");
    int runs = 0;
    // The callback captures the local counter by reference, so it may run only while this test's
    // frame is alive.
    ActionItem* ok = platform::test::AddActionItem(10, 1, L"Go", L"&Go", L"Go now", L"Tools", [&] {
        ++runs;
        return true;
    });
    ActionItem* refusing = platform::test::AddActionItem(10, 2, L"No", L"No", L"Never", L"Tools", [] { return false; });
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->Execute());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(refusing->Execute());
    const auto recorded = platform::test::ActionRuns();
    // A callback that returns false is recorded as well, with its result, in the order of the
    // calls.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].table, 10);
    EXPECT_EQ(recorded[0].actionId, 1);
    EXPECT_TRUE(recorded[0].succeeded);
    EXPECT_EQ(recorded[1].actionId, 2);
    EXPECT_FALSE(recorded[1].succeeded);
    // Table 99 was not added, so there is nothing to put the item into.
    EXPECT_EQ(platform::test::AddActionItem(99, 1, L"x", L"x", L"x", L"x"), nullptr);
}

// A plug-in's table with described commands, run through its callback.
class CountingCallback : public ActionCallback {
public:
    // Keeps the ids in call order, so a test can check both which command arrived and how often.
    // Returning TRUE marks the command as handled.
    BOOL ExecuteAction(int id) override
    {
        ids.push_back(id);
        return TRUE;
    }
    std::vector<int> ids;
};

// An action owned by a table. The flag behind the pointer belongs to the test and has to outlive
// the item, since it is written at the moment of deletion.
class PluginItem : public ActionItem {
public:
    explicit PluginItem(int id, bool* deleted) : m_id(id), m_deleted(deleted) {}
    int GetId() override { return m_id; }
    bool ExecuteAction() override { return true; }
    void GetButtonText(WStr& t) override { t = L"button"; }
    void GetMenuText(WStr& t) override { t = L"menu"; }
    void GetDescriptionText(WStr& t) override { t = L"description"; }
    void GetCategoryText(WStr& t) override { t = L"category"; }
    // The flag is set first because the pointer to it is a member and is gone after the delete.
    // The item must come from new for this to be valid.
    void DeleteThis() override { *m_deleted = true; delete this; }

private:
    int m_id;
    bool* m_deleted;
};

TEST_F(ActionsTest, DescribedCommandsTakeModuleTextsAndRunThroughTheActivatedCallback)
{
    HINSTANCE module = platform::RegisterModule(L"ActionsTestModule");
    platform::SetModuleStrings(module, {{10, L"Open the manager"}, {11, L"Valdrune"}, {12, L"Manager"}});
    // After the command id come the string ids for description, button text and category. Here 10
    // gives "Open the manager", 12 gives "Manager" and 11 gives "Valdrune".
    const ActionDescription described[] = {{3100, 10, 12, 11}};
    bool deleted = false;
    {
        // The inner block ends the table's life before the test does, so the checks after it can
        // see what its destructor did.
        ActionTable table(98641877, 45797600, WStr(L"Valdrune"), nullptr, 1, described, module);
        // The table takes the item over and calls DeleteThis when it is destroyed, so the test
        // does not delete it.
        table.AppendOperation(new PluginItem(7, &deleted));
        // One described command and one appended item.
        ASSERT_EQ(table.Count(), 2);
        ActionItem* item = table.GetAction(3100);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Text(item, &ActionItem::GetDescriptionText), L"Open the manager");
        EXPECT_EQ(Text(item, &ActionItem::GetButtonText), L"Manager");
        EXPECT_EQ(Text(item, &ActionItem::GetCategoryText), L"Valdrune");

        EXPECT_TRUE(Manager()->RegisterActionTable(&table));
        // Registering the same table again succeeds without a second entry, so a plug-in may
        // repeat the call.
        EXPECT_TRUE(Manager()->RegisterActionTable(&table));
        EXPECT_EQ(Manager()->NumActionTables(), 1);
        EXPECT_FALSE(item->Execute()); // no handler yet

        CountingCallback callback, other;
        EXPECT_TRUE(Manager()->ActivateActionTable(&callback, 98641877));
        // No table has the id 1, so there is nothing to activate.
        EXPECT_FALSE(Manager()->ActivateActionTable(&callback, 1));
        EXPECT_TRUE(item->Execute());
        EXPECT_EQ(callback.ids, std::vector<int>{3100});
        // Only the callback that was activated can deactivate the table. The failed attempt leaves
        // it in place for the next line to remove.
        EXPECT_FALSE(Manager()->DeactivateActionTable(&other, 98641877));
        EXPECT_TRUE(Manager()->DeactivateActionTable(&callback, 98641877));
        EXPECT_FALSE(item->Execute());
        // The call after deactivation did not reach the callback: the one id is from the run
        // before.
        EXPECT_EQ(callback.ids.size(), 1u);
    }
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Manager()->NumActionTables(), 0); // a destroyed table leaves the manager
}

TEST_F(ActionsTest, ADifferentTableWithARegisteredIdIsRefused)
{
    // Both tables carry the id 5, but they are different objects. The first keeps its place,
    // unlike the repeated registration of one table, which succeeds.
    ActionTable a(5, 0, WStr(L"A")), b(5, 0, WStr(L"B"));
    EXPECT_TRUE(Manager()->RegisterActionTable(&a));
    EXPECT_FALSE(Manager()->RegisterActionTable(&b));
    EXPECT_EQ(Manager()->FindTable(5), &a);
}

TEST_F(ActionsTest, PluginTablesOutliveAReset)
{
    ActionTable table(5, 0, WStr(L"Plug-in"));
    Manager()->RegisterActionTable(&table);
    // The reset drops the manager's reference but does not destroy a table it did not create. This
    // one lives on the stack, so deleting it there would be an error.
    platform::test::ResetMax();
    EXPECT_EQ(Manager()->FindTable(5), nullptr);
    EXPECT_EQ(table.GetName(), WStr(L"Plug-in"));
}

TEST_F(ActionsTest, KeyboardFileIsSettable)
{
    EXPECT_STREQ(Manager()->GetKeyboardFile(), L"");
    platform::test::SetKeyboardFile(L"/tmp/custom.kbdx");
    EXPECT_STREQ(Manager()->GetKeyboardFile(), L"/tmp/custom.kbdx");
}

// ---- menus ---------------------------------------------------------------
TEST_F(ActionsTest, MenusAreFoundByTitleAndEveryMenuOfATitleCanBeRemoved)
{
    IMenuManager* menus = GetCOREInterface()->GetMenuManager();
    IMenu* first = GetIMenu();
    IMenu* second = GetIMenu();
    first->SetTitle(L"Valdrune");
    second->SetTitle(L"Valdrune");
    EXPECT_TRUE(menus->RegisterMenu(first, 0));
    // What is refused is the same menu object twice; a second menu with the same title is accepted
    // on the next line.
    EXPECT_FALSE(menus->RegisterMenu(first, 0));
    EXPECT_TRUE(menus->RegisterMenu(second, 0));

    int removed = 0;
    // The lookup gives one menu at a time, so the loop ends only because each round takes its menu
    // out of the manager. Two menus share the title, hence two rounds.
    while (IMenu* m = menus->FindMenu(L"Valdrune")) {
        while (m->NumItems() > 0)
            m->RemoveItem(0);
        EXPECT_TRUE(menus->UnRegisterMenu(m));
        ++removed;
    }
    EXPECT_EQ(removed, 2);
    // The loop already took this menu out, and a second removal reports FALSE.
    EXPECT_FALSE(menus->UnRegisterMenu(first));
    menus->UpdateMenuBar();
    EXPECT_EQ(platform::test::MenuBarUpdateCount(), 1);
}

TEST_F(ActionsTest, MenuItemsCarryActionsTitlesSeparatorsAndSubMenus)
{
    platform::test::FillHostCatalogue();
    ActionItem* action = GetCOREInterface()->GetActionManager()->FindTable(0)->GetAction(40103);
    IMenu* menu = GetIMenu();
    menu->SetTitle(L"Pack");
    IMenuItem* byAction = GetIMenuItem();
    byAction->SetActionItem(action);
    IMenuItem* custom = GetIMenuItem();
    custom->SetActionItem(action);
    // The title set below counts only with this switch on. The first item leaves it off and shows
    // the action's own text.
    custom->SetUseCustomTitle(true);
    custom->SetTitle(L"Everything");
    IMenuItem* separator = GetIMenuItem();
    separator->ActAsSeparator();
    menu->AddItem(byAction, -1);
    menu->AddItem(custom, -1);
    // Position -1 appends, while 1 inserts before the item now at index 1. The order becomes
    // action, separator, custom title.
    menu->AddItem(separator, 1);
    ASSERT_EQ(menu->NumItems(), 3);
    EXPECT_STREQ(menu->GetItem(0)->GetTitle(), L"Select All");
    EXPECT_TRUE(menu->GetItem(1)->IsSeparator());
    EXPECT_STREQ(menu->GetItem(2)->GetTitle(), L"Everything");
    EXPECT_EQ(menu->GetItem(2)->GetActionItem(), action);
    // Removal works by item pointer here and by index two lines down.
    menu->RemoveItem(separator);
    EXPECT_EQ(menu->NumItems(), 2);
    menu->RemoveItem(5); // out of range: nothing
    EXPECT_EQ(menu->NumItems(), 2);

    IMenu* bar = GetCOREInterface()->GetMenuManager()->GetMainMenuBar();
    ASSERT_GE(bar->NumItems(), 3);
    // The ampersand that marks the access key is part of the stored title, so a comparison has to
    // include it.
    EXPECT_STREQ(bar->GetItem(0)->GetTitle(), L"&File");
    EXPECT_STREQ(bar->GetItem(0)->GetSubMenu()->GetItem(0)->GetTitle(), L"New Scene");
}

TEST_F(ActionsTest, MenuContextsHoldAMenu)
{
    IMenuManager* menus = GetCOREInterface()->GetMenuManager();
    EXPECT_EQ(menus->GetContext(45797535), nullptr);
    EXPECT_TRUE(menus->RegisterMenuBarContext(45797535, L"Valdrune menus"));
    EXPECT_FALSE(menus->RegisterMenuBarContext(45797535, L"again"));
    IMenu* menu = GetIMenu();
    menus->GetContext(45797535)->SetMenu(menu);
    EXPECT_EQ(menus->GetContext(45797535)->GetMenu(), menu);
    // A null menu empties the context, but the context itself stays registered.
    menus->GetContext(45797535)->SetMenu(nullptr);
    EXPECT_EQ(menus->GetContext(45797535)->GetMenu(), nullptr);
}

// ---- macros --------------------------------------------------------------
TEST_F(ActionsTest, MacroRunByIdReachesTheRightEntry)
{
    const MacroID a = platform::test::AddMacro(L"Tools", L"First", L"First tip", L"First", L"print 1");
    const MacroID b = platform::test::AddMacro(L"Tools", L"Second", L"Second tip", L"Second", L"print 2");
    MacroDir& dir = GetMacroScriptDir();
    // The later macro runs first, so a mix-up of ids would show in the order of the log. The
    // directory and the entry both write to the same log.
    EXPECT_TRUE(dir.ExecuteMacroScript(b));
    EXPECT_EQ(platform::test::MacroRuns(), std::vector<MacroID>{b});
    EXPECT_EQ(platform::test::ListenerText(), L"2\n");
    EXPECT_TRUE(dir.GetMacro(a)->Execute());
    EXPECT_EQ(platform::test::MacroRuns(), (std::vector<MacroID>{b, a}));
    EXPECT_EQ(platform::test::ListenerText(), L"2\n1\n");
}

TEST_F(ActionsTest, MacroEntriesKeepTheirTextsAndSlots)
{
    const MacroID a = platform::test::AddMacro(L"Tools", L"Mirror", L"Mirror tip", L"Mirror button", L"",
                                               L"Tools internal", L"/x/mirror.mcr");
    const MacroID b = platform::test::AddMacro(L"Tools", L"Align", L"", L"Align");
    MacroDir& dir = GetMacroScriptDir();
    EXPECT_EQ(dir.Count(), 2);
    MacroEntry* m = dir.GetMacro(a);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetID(), a);
    EXPECT_STREQ(m->GetName(), L"Mirror");
    EXPECT_STREQ(m->GetCategory(), L"Tools");
    EXPECT_STREQ(m->GetInternalCategory(), L"Tools internal");
    EXPECT_STREQ(m->GetFileName(), L"/x/mirror.mcr");
    EXPECT_STREQ(m->GetToolTip(), L"Mirror tip");
    EXPECT_STREQ(m->GetButtonText(), L"Mirror button");
    EXPECT_EQ(dir.FindMacro(L"Tools", L"Align"), dir.GetMacro(b));
    // The category must match in case as well: "tools" does not find "Tools".
    EXPECT_EQ(dir.FindMacro(L"tools", L"Align"), nullptr);

    // Redefining keeps the slot; removing leaves a hole.
    EXPECT_EQ(platform::test::AddMacro(L"Tools", L"Mirror", L"New tip", L"M"), a);
    EXPECT_STREQ(dir.GetMacro(a)->GetToolTip(), L"New tip");
    platform::test::RemoveMacro(a);
    EXPECT_FALSE(dir.ValidID(a));
    EXPECT_EQ(dir.GetMacro(a), nullptr);
    EXPECT_FALSE(dir.ExecuteMacroScript(a));
    // Count gives the number of slots and not of living macros. It stays at 2 with one removed,
    // and the id in b remains valid because nothing moves up.
    EXPECT_EQ(dir.Count(), 2);
    EXPECT_TRUE(dir.ValidID(b));
    // One below the first slot, one past the last, and one far beyond.
    for (MacroID bad : {MacroID(-1), MacroID(2), MacroID(0x7FFF)})
        EXPECT_FALSE(dir.ValidID(bad)) << bad;
}

TEST_F(ActionsTest, MacrosFromAFileTakeTheFileName)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/pack.mcr";
    {
        // The block closes the file, and so writes out its buffer, before the loader reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("macroScript ShowIt\n"
                "category:\"Valdrune\"\n"
                "internalCategory:\"Valdrune Tools\"\n"
                "tooltip:\"Show it\" buttonText:\"Show\" icon:#(\"Valdrune\", 1)\n"
                "(\n"
                "  print \"shown\"\n"
                ")\n"
                "macroScript Other category:\"Valdrune\" ( print 2 )\n");
    }
    MacroDir& dir = GetMacroScriptDir();
    // The return value is the number of macros defined in the file. The second one sits on a
    // single line with its body, so the parser cannot rely on line breaks.
    EXPECT_EQ(dir.LoadMacroFile(path.toStdWString().c_str()), 2);
    MacroEntry* m = dir.FindMacro(L"Valdrune", L"ShowIt");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetInternalCategory(), L"Valdrune Tools");
    EXPECT_STREQ(m->GetToolTip(), L"Show it");
    EXPECT_STREQ(m->GetButtonText(), L"Show");
    EXPECT_EQ(std::wstring(m->GetFileName()), path.toStdWString());
    EXPECT_TRUE(m->Execute());
    // Printing a string shows it with its quotes, whereas a number such as 2 appears bare.
    EXPECT_EQ(platform::test::ListenerText(), L"\"shown\"\n");
    // A file that cannot be read gives -1, which keeps it apart from a file with no macros.
    EXPECT_EQ(dir.LoadMacroFile(L"/no/such/file.mcr"), -1);
}

TEST_F(ActionsTest, CatalogueMacroScriptsTableRunsMacros)
{
    platform::test::FillHostCatalogue();
    ActionTable* macros = nullptr;
    // The table is searched by name, so the test does not depend on its id.
    for (int i = 0; i < Manager()->NumActionTables(); ++i)
        if (Manager()->GetTable(i)->GetName() == WStr(L"Macro Scripts"))
            macros = Manager()->GetTable(i);
    ASSERT_NE(macros, nullptr);
    MacroEntry* mirror = GetMacroScriptDir().FindMacro(L"Tools", L"Mirror");
    ASSERT_NE(mirror, nullptr);
    // In this table a macro's id serves as its action id. Running the action goes through to the
    // macro directory, where the run is recorded under the same id.
    ASSERT_NE(macros->GetAction(mirror->GetID()), nullptr);
    EXPECT_TRUE(macros->GetAction(mirror->GetID())->Execute());
    EXPECT_EQ(platform::test::MacroRuns(), std::vector<MacroID>{mirror->GetID()});
}

} // namespace
