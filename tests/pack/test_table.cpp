// The Kestrabox action table, its menus and its actions, built from a pack
// fixture through the two menu notification steps.
#include <QDir>
#include <set>

#include "kkestraboxactionitem.h"
#include "kkestraboxpackloader.h"
#include "pack_test_util.h"

using namespace ValdruneQt;
using namespace pack_test;

namespace {

std::wstring Text(const WStr& text)
{
    return text.str();
}

// Writes the pack files and calls the two menu steps directly, without the utility and its
// broadcasts. A test that needs a pack calls WritePack before the first KestraboxOnMenusReady,
// because later calls do not read new files.
class PackTableTest : public PackTest {
protected:
    // A pack of every kind: plain macros (one with a host macro script of
    // the same name), enciphered macros, a standard script with plain macros
    // beside it, and a list file.
    void WritePack()
    {
        // The first macro names no category and ends up in the menu "Modeling", the part of its
        // name before "Bevel". The second takes "Tools" from its category text.
        WriteFile(PlainMacrosDir(), "Valdrune_Kestrabox_Plain.mcr",
                  "macroScript Valdrune_Kestrabox_Modeling_Bevel\n(\nprint 1\n)\n"
                  "macroScript Foo\ncategory:\"Valdrune Tools\"\n(\nprint 2\n)\n");
        // "tools" differs from Foo's menu "Tools" in case alone, so Secret shows whether
        // categories are merged without regard to case.
        WriteFile(UserMacrosDir(), "Valdrune_Kestrabox_User.pmcr",
                  WholeHex(MacroDefinition("Chamfer", "Edges", "Chamfer It", "print \"chamfer body\"") +
                           MacroDefinition("Secret", "tools", "Secret Button", "print \"secret body\"")) +
                      "\r\n");
        WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Start.pms", WholeHex("print \"std start\"") + "\r\n");
        // Lies in a sub-folder of the standard scripts, so its macro becomes known only after the
        // first install has built its table and menus.
        WriteFile(StdScriptsDir() + "/more", "Valdrune_Kestrabox_More.mcr", "macroScript Later\ncategory:\"Later\"\n");
        WriteFile(HostScriptsDir(), "Valdrune_Kestrabox_Listed.ms",
                  Framed("print \"listed plain\"\r\n", "\r\nprint \"listed secret\"", "\r\n"));
        // The second entry climbs out of the scripts folder and must be turned down by name.
        WriteFile(ListFileDir(), "log.txt", "Valdrune_Kestrabox_Listed.ms\r\n../escape.ms\r\n");
        // Host macro ids from 1 up name host macro scripts.
        platform::test::AddMacro(L"Host", L"Filler", L"Filler", L"Filler");
        // Shares category and name with the pack's plain Foo, which has no button text of its own.
        // The pack therefore shows "Foo Button" and runs this macro's body. The filler added
        // before it keeps it off the first id.
        m_HostFoo = platform::test::AddMacro(L"Valdrune Tools", L"Foo", L"Foo tip", L"Foo Button", L"print \"host foo\"");
    }

    static IActionManager* Actions() { return GetCOREInterface()->GetActionManager(); }
    static IMenuManager* Menus() { return GetCOREInterface()->GetMenuManager(); }

    // Counts exact, case-sensitive matches. FindMenu returns a single menu and so could not reveal
    // a duplicate title.
    static int CountMenus(const std::wstring& title)
    {
        int count = 0;
        for (int i = 0; i < Menus()->NumMenus(); ++i)
            if (title == Menus()->GetMenu(i)->GetTitle())
                ++count;
        return count;
    }

    // A null menu gives an empty list, so a missing menu shows up as a failed comparison and not
    // as a crash.
    static std::vector<std::wstring> MenuTitles(IMenu* menu)
    {
        std::vector<std::wstring> titles;
        for (int i = 0; menu && i < menu->NumItems(); ++i)
            titles.push_back(menu->GetItem(i)->GetTitle());
        return titles;
    }

    // Null when the table has no action under the macro's pack id, as for a macro that was found
    // after the table was built.
    static ActionItem* Item(const QString& macroName)
    {
        return GetKestraboxActionTable()->GetAction(PackId(macroName));
    }

    // Stays -1 until WritePack adds the host macro.
    MacroID m_HostFoo = -1;
};

TEST_F(PackTableTest, MenusReadyBuildsTheTableMenusAndRunsTheScripts)
{
    WritePack();

    KestraboxOnMenusReady();

    ActionTable* table = Actions()->FindTable(eKestraboxMenuActionsTableID);
    ASSERT_NE(table, nullptr);
    // The manager and the pack loader must hand out the same object, since other tests change and
    // read it through either one.
    EXPECT_EQ(table, GetKestraboxActionTable());
    EXPECT_EQ(table->GetContextId(), eKestraboxMenuActionsContexID);
    EXPECT_EQ(Text(table->GetName()), L"Kestrabox");
    EXPECT_NE(table->GetCallback(), nullptr);
    ActionContext* context = Actions()->FindContext(eKestraboxMenuActionsContexID);
    ASSERT_NE(context, nullptr);
    EXPECT_STREQ(context->GetName(), L"Kestrabox");

    // Four described commands and one action per pack macro of the table's
    // making (the plain macros beside the standard scripts came later).
    EXPECT_EQ(MacroNames().size(), 5);
    // The five names are Bevel, Foo, Chamfer, Secret and Later. Later has no action yet, which
    // leaves four macros beside the four commands: 8 in all.
    EXPECT_EQ(table->Count(), 4 + 4);
    for (int command : {3100, 3101, 3102, 3103})
        EXPECT_NE(table->GetAction(command), nullptr) << command;
    EXPECT_EQ(Item("Later"), nullptr);
    ActionItem* foo = Item("Foo");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->GetId(), PackId("Foo"));
    // The key joins category and name with a dash, and "Valdrune Tools" appears in it as
    // "Kestrabox Tools".
    EXPECT_EQ(Text(foo->GetTooltipKey()), L"Kestrabox Tools-Foo");

    // One menu per category; "tools" shares the menu of "Tools". The plain
    // macros beside the standard scripts get theirs at the next install.
    EXPECT_EQ(KestraboxMenuMap.size(), 3);
    for (const wchar_t* title : {L"Edges", L"Modeling", L"Tools"})
        EXPECT_EQ(CountMenus(title), 1) << QString::fromWCharArray(title).toStdString();
    EXPECT_EQ(CountMenus(L"Later"), 0);
    EXPECT_EQ(CountMenus(L"tools"), 0);
    // The order counts as well: the plain macro stands before the enciphered one.
    EXPECT_EQ(MenuTitles(Menus()->FindMenu(L"Tools")), std::vector<std::wstring>({L"Foo Button", L"Secret Button"}));
    EXPECT_EQ(MenuTitles(Menus()->FindMenu(L"Edges")), std::vector<std::wstring>({L"Chamfer It"}));
    // With neither a host macro nor a button text to draw on, the full macro name serves as the
    // title.
    EXPECT_EQ(MenuTitles(Menus()->FindMenu(L"Modeling")),
              std::vector<std::wstring>({L"Valdrune_Kestrabox_Modeling_Bevel"}));
    EXPECT_GE(platform::test::MenuBarUpdateCount(), 1);

    // Display texts by macro name; the actions show them too.
    EXPECT_EQ(KestraboxNameMap.value("Foo"), "Foo Button");
    EXPECT_EQ(KestraboxNameMap.value("Chamfer"), "Chamfer It");
    EXPECT_EQ(KestraboxNameMap.value("Valdrune_Kestrabox_Modeling_Bevel"), "Valdrune_Kestrabox_Modeling_Bevel");
    WStr text;
    foo->GetButtonText(text);
    EXPECT_EQ(Text(text), L"Foo Button");
    foo->GetDescriptionText(text);
    EXPECT_EQ(Text(text), L"Foo Button");
    // Sharing the menu "Tools" does not rewrite the macro's own category, which keeps its
    // lower-case spelling.
    Item("Secret")->GetCategoryText(text);
    EXPECT_EQ(Text(text), L"tools");

    // The listed script, then the standard script; the hostile name is refused.
    EXPECT_TRUE(Ran(L"listed secret"));
    EXPECT_TRUE(Ran(L"std start"));
    EXPECT_FALSE(Ran(L"escape"));
    EXPECT_NE(Listener().find(L"../escape.ms"), std::wstring::npos);
}

TEST_F(PackTableTest, RepeatedRebuildsNeitherGrowTheMapsNorRegisterTwice)
{
    WritePack();
    KestraboxOnMenusReady();
    KestraboxOnMenusReady(); // the sub-folder macro now has its menu and name
    // The snapshots are taken after the second install because the first still leaves Later
    // without menu and display text. From here on the maps have to stay exactly equal.
    const auto macros = KestraboxMacroMap;
    const auto categories = KestraboxCategoryMap;
    const auto names = KestraboxNameMap;
    const int tables = Actions()->NumActionTables();
    const int count = GetKestraboxActionTable()->Count();
    const int menus = Menus()->NumMenus();
    platform::test::ClearScriptRuns();

    KestraboxOnMenusReady();
    KestraboxOnMenusReady();

    EXPECT_EQ(KestraboxMacroMap, macros);
    EXPECT_EQ(KestraboxCategoryMap, categories);
    EXPECT_EQ(KestraboxNameMap, names);
    // Records exist for the enciphered macros alone, here Chamfer and Secret; the plain ones are
    // in the macro map without a record.
    EXPECT_EQ(KestraboxRecordMap.size(), 2);
    EXPECT_EQ(KestraboxMenuMap.size(), categories.size());
    EXPECT_EQ(Actions()->NumActionTables(), tables);
    EXPECT_EQ(GetKestraboxActionTable()->Count(), count);
    EXPECT_EQ(Menus()->NumMenus(), menus);
    for (const wchar_t* title : {L"Edges", L"Modeling", L"Tools", L"Later"})
        EXPECT_EQ(CountMenus(title), 1);
    EXPECT_EQ(MenuTitles(Menus()->FindMenu(L"Tools")).size(), 2u);
    // The insert reports false for an id already in the set, so two actions with one id fail here.
    std::set<int> ids;
    ActionTable* table = GetKestraboxActionTable();
    for (int i = 0; i < table->Count(); ++i)
        EXPECT_TRUE(ids.insert(table->GetActionByIndex(i)->GetId()).second);
    // The pack's scripts run at every install.
    int starts = 0;
    for (const std::wstring& t : platform::test::ScriptTexts())
        if (t.find(L"std start") != std::wstring::npos)
            ++starts;
    // The log was cleared after two installs and two more followed, so the standard script shows
    // up twice.
    EXPECT_EQ(starts, 2);
}

TEST_F(PackTableTest, MenusErasedRemovesTheMenusAndDeactivatesTheTable)
{
    WritePack();
    KestraboxOnMenusReady();
    const auto macros = KestraboxMacroMap;

    KestraboxOnMenusErased();

    // Later had no menu to lose after a single install; the other three titles did.
    for (const wchar_t* title : {L"Edges", L"Modeling", L"Tools", L"Later"})
        EXPECT_EQ(CountMenus(title), 0);
    EXPECT_TRUE(KestraboxMenuMap.isEmpty());
    ActionTable* table = Actions()->FindTable(eKestraboxMenuActionsTableID);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetCallback(), nullptr);
    EXPECT_EQ(KestraboxMacroMap, macros);

    // And back again.
    KestraboxOnMenusReady();
    // The pointer fetched before the second install is still the live table: a rebuild refills the
    // same object and activates it again.
    EXPECT_NE(table->GetCallback(), nullptr);
    EXPECT_EQ(CountMenus(L"Tools"), 1);
}

TEST_F(PackTableTest, EncipheredMacroRunsItsOwnBodyInAnUndoHold)
{
    WritePack();
    KestraboxOnMenusReady();
    platform::test::ClearScriptRuns();

    // Goes through the menu item, the way a user would, which also proves that the item is tied to
    // the pack's action.
    IMenuItem* menuItem = Menus()->FindMenu(L"Edges")->GetItem(0);
    ASSERT_NE(menuItem->GetActionItem(), nullptr);
    EXPECT_TRUE(menuItem->GetActionItem()->Execute());

    const auto texts = platform::test::ScriptTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(L"print \"chamfer body\""), std::wstring::npos);
    // The undo label is the macro's name and not the button text "Chamfer It". A hold level of 0
    // means that the hold was closed again.
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>({L"Chamfer"}));
    EXPECT_EQ(platform::test::HoldLevel(), 0);
}

TEST_F(PackTableTest, PackMacroWithAHostMacroRunsItAndRemembersItsId)
{
    WritePack();
    KestraboxOnMenusReady();
    ActionItem* foo = Item("Foo");

    EXPECT_TRUE(foo->Execute());
    EXPECT_EQ(platform::test::MacroRuns(), std::vector<MacroID>({m_HostFoo}));
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>({L"Foo"}));
    // The first run stores the host id under the macro name. Later runs use that id, so the second
    // Foo added below is passed over.
    EXPECT_EQ(KestraboxMacroIdCache.value("Foo"), m_HostFoo);

    // A later host macro of the same name does not change what runs.
    platform::test::AddMacro(L"Valdrune", L"Foo", L"Other tip", L"Other", L"print \"other\"");
    EXPECT_TRUE(foo->Execute());
    EXPECT_EQ(platform::test::MacroRuns(), std::vector<MacroID>({m_HostFoo, m_HostFoo}));

    // A remembered macro the host no longer has runs nothing.
    platform::test::RemoveMacro(m_HostFoo);
    // The remembered id is not replaced by a fresh search, although another host macro named Foo
    // exists by now. The run fails before it leaves an undo label, so the count stays at the two
    // earlier runs.
    EXPECT_FALSE(foo->Execute());
    EXPECT_EQ(platform::test::UndoLabels().size(), 2u);
}

TEST_F(PackTableTest, PlainMacroWithoutHostMacroRunsNothing)
{
    WritePack();
    KestraboxOnMenusReady();
    platform::test::ClearScriptRuns();

    // Bevel has no enciphered body and no host macro to fall back on. It must report failure
    // without opening an undo step that would hold nothing.
    EXPECT_FALSE(Item("Valdrune_Kestrabox_Modeling_Bevel")->Execute());
    EXPECT_TRUE(platform::test::ScriptTexts().empty());
    EXPECT_TRUE(platform::test::UndoLabels().empty());
}

TEST_F(PackTableTest, FailingPackScriptStillClosesItsHold)
{
    WritePack();
    KestraboxOnMenusReady();
    // The failure is set for the exact text that will be run, so the body is taken from the record
    // and not typed out again.
    const std::wstring body = KestraboxRecordMap.value(PackId("Chamfer")).body.toStdWString();
    platform::test::SetFailingScript(body, L"-- Runtime error: broken");

    EXPECT_FALSE(Item("Chamfer")->Execute());
    EXPECT_EQ(platform::test::HoldLevel(), 0);
    // A failed script still leaves its undo label, unlike a macro that was not found, because the
    // hold is opened before the body runs.
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>({L"Chamfer"}));
}

TEST_F(PackTableTest, DescribedCommandsAreInert)
{
    WritePack();
    KestraboxOnMenusReady();
    ActionItem* command = GetKestraboxActionTable()->GetAction(3100);
    ASSERT_NE(command, nullptr);
    platform::test::ClearScriptRuns();

    // The command reports success although it starts no script and no macro.
    EXPECT_TRUE(command->Execute());
    EXPECT_TRUE(platform::test::ScriptTexts().empty());
    EXPECT_TRUE(platform::test::MacroRuns().empty());
    WStr text;
    command->GetDescriptionText(text);
    EXPECT_EQ(Text(text), L"Kestrabox");
}

TEST_F(PackTableTest, WithoutPackFilesOnlyTheDescribedCommandsExist)
{
    // Put in before the install to show that a rebuild keeps display texts which belong to no
    // macro of the pack.
    KestraboxNameMap.insert("Kept", "Kept Text");

    KestraboxOnMenusReady();

    EXPECT_EQ(GetKestraboxActionTable()->Count(), 4);
    EXPECT_TRUE(KestraboxMenuMap.isEmpty());
    EXPECT_EQ(KestraboxNameMap.value("Kept"), "Kept Text");
    EXPECT_NE(Actions()->FindTable(eKestraboxMenuActionsTableID), nullptr);
}

TEST_F(PackTableTest, ANewPackFileIsNotReadByALaterInstall)
{
    KestraboxOnMenusReady();
    // Well formed and in a folder that is read, so nothing but the earlier install can be the
    // reason it is ignored. Later in the sub-folder is different: its file was already read during
    // the first install.
    WriteFile(UserMacrosDir(), "Valdrune_Kestrabox_Late.pmcr", WholeHex(MacroDefinition("Late", "L", "Late", "1")));

    KestraboxOnMenusReady();

    EXPECT_TRUE(KestraboxMacroMap.isEmpty());
    EXPECT_EQ(GetKestraboxActionTable()->Count(), 4);
}

// ---- name look-ups ---------------------------------------------------------

TEST_F(PackTableTest, DisplayTextsLeadBackToMacroNames)
{
    WritePack();
    KestraboxOnMenusReady();

    EXPECT_EQ(KestraboxMacroName("Foo Button"), "Foo");
    EXPECT_EQ(KestraboxMacroName("Chamfer It"), "Chamfer");
    // A text that is no display text stands for itself; a macro name is not
    // taken as a display text.
    EXPECT_EQ(KestraboxMacroName("Unknown"), "Unknown");
    KestraboxNameMap.insert("Alpha", "Shown");
    KestraboxNameMap.insert("Shown", "Other");
    // "Shown" is now both the text of Alpha and a macro name of its own. Searching the texts gives
    // "Alpha"; a search by name first would have given "Shown".
    EXPECT_EQ(KestraboxMacroName("Shown"), "Alpha");

    const KestraboxMacroRecord* record = FindKestraboxRecord("Chamfer");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->buttonText, "Chamfer It");
    // Foo is known to the pack but plain, so it has no record. The line after shows that records
    // are found by macro name and not by display text.
    EXPECT_EQ(FindKestraboxRecord("Foo"), nullptr);
    EXPECT_EQ(FindKestraboxRecord("Chamfer It"), nullptr);
}

TEST_F(PackTableTest, ActionWhoseTextChangedIsLookedUpUnderThatText)
{
    WritePack();
    KestraboxOnMenusReady();
    // The table hands out the base type, and SetText is called on the pack's own action class.
    auto* foo = dynamic_cast<KestraboxActionItem*>(Item("Foo"));
    ASSERT_NE(foo, nullptr);
    const MacroID renamed = platform::test::AddMacro(L"Valdrune", L"Renamed", L"", L"", L"print \"renamed\"");

    // "Renamed" is no display text, so it stands for itself as the macro name. The host macro of
    // that name runs in place of Foo's, and the undo label follows the new text.
    foo->SetText(WStr(L"Renamed"));
    EXPECT_TRUE(foo->Execute());

    EXPECT_EQ(platform::test::MacroRuns(), std::vector<MacroID>({renamed}));
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>({L"Renamed"}));
}

} // namespace
