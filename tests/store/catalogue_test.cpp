// The host catalogue over the stand-in host's actions and macros.
#include <QBuffer>
#include <QSet>
#include <algorithm>

#include "kcatalogue.h"
#include "store_test_util.h"
#include "testcontrol.h"

namespace store_test {
namespace {

using platform::test::StandInMacros;

// The two ids keep the contexts apart even where both go by the same shown name, so the tests
// below compare ids and not names alone.
constexpr int kPluginContext = 0x2BAD0E0;
constexpr int kKestraboxContext = 0x2BAD0E1;

class CatalogueTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        platform::test::FillFullHostCatalogue();
        // The plug-in's own contexts and the Kestrabox table as the plug-in
        // registers them.
        platform::test::AddActionContext(kPluginContext, L"Valdrune");
        platform::test::AddActionContext(kKestraboxContext, L"Kestrabox");
        platform::test::AddActionTable(KestraboxTableId, kKestraboxContext, L"Kestrabox");
        // The category map supplies the group names of the Kestrabox context. The table itself has
        // no groups of its own to offer.
        KestraboxCategoryMap.insert("Modeling", true);
        KestraboxCategoryMap.insert("UV Tools", true);
        // The key is the action id and the pair holds the internal name and the category. The
        // shown text, such as "Quad Chamfer" for "QuadChamfer", comes from the action item added
        // further down.
        KestraboxMacroMap.insert(101, qMakePair(QString("QuadChamfer"), QString("Modeling")));
        KestraboxMacroMap.insert(102, qMakePair(QString("UnfoldStrip"), QString("UV Tools")));
        KestraboxMacroMap.insert(103, qMakePair(QString("LoopTools"), QString("Modeling")));
        // Id 104 has a macro entry but gets no action item below. It must therefore not be listed:
        // "Modeling" has three entries here and yields two actions.
        KestraboxMacroMap.insert(104, qMakePair(QString("NoItem"), QString("Modeling")));
        platform::test::AddActionItem(KestraboxTableId, 101, L"Quad Chamfer", L"Quad Chamfer", L"Quad Chamfer",
                                      L"Modeling");
        platform::test::AddActionItem(KestraboxTableId, 102, L"Unfold Strip", L"Unfold Strip", L"Unfold Strip",
                                      L"UV Tools");
        platform::test::AddActionItem(KestraboxTableId, 103, L"Loop Tools", L"Loop Tools", L"Loop Tools",
                                      L"Modeling");
    }

    // Looks up the id the macro directory gave a macro, so that no test has to fix one in its
    // text. The result is -1 when there is no such macro.
    static int IdOf(const std::wstring& category, const std::wstring& name)
    {
        MacroEntry* m = GetMacroScriptDir().FindMacro(category.c_str(), name.c_str());
        return m ? m->GetID() : -1;
    }
};

TEST_F(CatalogueTest, ContextsSkipThePluginNameAndShowKestraboxUnderIt)
{
    QVector<CatalogueContext> contexts;
    const int count = GetActionContexts(contexts);
    EXPECT_EQ(count, int(platform::test::StandInContexts().size()) + 1);
    QStringList names;
    for (const CatalogueContext& c : contexts)
        names << c.name;
    // Two registered contexts could claim this name. Exactly one entry may carry it, and the id
    // check below tells that it is the Kestrabox one.
    EXPECT_EQ(names.count("Valdrune"), 1);
    const auto kestrabox = std::find_if(contexts.begin(), contexts.end(),
                                        [](const CatalogueContext& c) { return c.name == "Valdrune"; });
    ASSERT_NE(kestrabox, contexts.end());
    EXPECT_EQ(kestrabox->id, kKestraboxContext);
    EXPECT_FALSE(names.contains("Kestrabox"));

    // The search by name follows the shown names too: "Valdrune" leads to the Kestrabox context,
    // not to the one registered as "Valdrune".
    ActionContext* found = FindActionContext("Valdrune");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetContextId(), kKestraboxContext);
    EXPECT_EQ(FindActionContext("Unwrap UVW")->GetContextId(), 0x3E5D);
    EXPECT_EQ(FindActionContext("unwrap uvw"), nullptr);

    // Sorting goes by the shown name. As "Valdrune" the Kestrabox entry comes after "Unwrap UVW"
    // and is last; under its registered name it would stand before it.
    std::sort(contexts.begin(), contexts.end(), ContextNameLessThan);
    EXPECT_EQ(contexts.first().name, "Edit Poly");
    EXPECT_EQ(contexts.last().name, "Valdrune");
}

TEST_F(CatalogueTest, TableNamesListTablesAndKestraboxCategories)
{
    QVector<CatalogueGroup> groups;
    // Id 0 is the global context, which holds four tables here. Their order is checked as well,
    // since the names are compared as a list.
    EXPECT_EQ(GetActionTableNames(0, groups), 4);
    QStringList names;
    for (const CatalogueGroup& g : groups) {
        names << g.name;
        EXPECT_NE(g.table, nullptr);
        EXPECT_FALSE(g.isMacroCategory);
    }
    EXPECT_EQ(names, QStringList({"Main UI", "Viewport Lighting and Shadows", "Scene Explorer", "Macro Scripts"}));

    QVector<CatalogueGroup> kestrabox;
    // One table gives two groups, because this context is split by category. Such a group carries
    // a name but no table pointer, so callers must test the pointer before using it.
    EXPECT_EQ(GetActionTableNames(kKestraboxContext, kestrabox), 2);
    EXPECT_EQ(kestrabox[0].name, "Modeling");
    EXPECT_EQ(kestrabox[1].name, "UV Tools");
    EXPECT_EQ(kestrabox[0].table, nullptr);

    EXPECT_EQ(FindContextTable("Edit Poly", "Edit Poly")->GetId(), 0x3E5B);
    EXPECT_EQ(FindContextTable("Main UI", "Scene Explorer")->GetId(), 0x3E61);
    // The "Edit Poly" table exists, as the check above shows, but it belongs to another context.
    // The search stays inside the context that is named.
    EXPECT_EQ(FindContextTable("Main UI", "Edit Poly"), nullptr);
    EXPECT_EQ(FindContextTable("KESTRABOX", "whatever"), nullptr); // no context of that exact name
    // The registered name is used here, not the shown one, and the second argument plays no part:
    // any category leads to the one Kestrabox table.
    EXPECT_EQ(FindContextTable("Kestrabox", "whatever")->GetId(), KestraboxTableId);
}

TEST_F(CatalogueTest, MacroCategoriesAreListedOnceEach)
{
    // Builds the expected list in order of first appearance and with case kept, so "Tools" and
    // "tools" are two categories. Categories that have only removed macros drop out.
    QStringList expected;
    for (const auto& m : StandInMacros()) {
        const QString category = QString::fromStdWString(m.category);
        if (!m.removed && !expected.contains(category))
            expected << category;
    }
    QVector<CatalogueGroup> groups;
    GetActionTableNames(0, groups);
    const int tables = groups.size();
    GetMacroCategories(groups);
    // The second call on the same list must add nothing. The value returned is the size of the
    // whole list: with 4 tables and n categories it is 4 + n after either call.
    const int afterFirst = GetMacroCategories(groups);
    EXPECT_EQ(afterFirst, tables + expected.size());
    QStringList names;
    for (int i = tables; i < groups.size(); ++i) {
        EXPECT_TRUE(groups[i].isMacroCategory);
        EXPECT_EQ(groups[i].table, nullptr);
        names << groups[i].name;
    }
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(names.contains("tools"));
    EXPECT_TRUE(names.contains("Tools"));
}

TEST_F(CatalogueTest, TableActionsLeaveOutTheMacroScriptsTable)
{
    IActionManager* manager = GetCOREInterface()->GetActionManager();
    QVector<CatalogueAction> actions;
    EXPECT_EQ(GetActionTableActions(manager->FindTable(platform::test::StandInMacroScriptsTable), actions), 0);
    // Shows that the 0 above does not come from an empty table: more than 100 items are there and
    // are left out, because macros are listed through their categories instead.
    ASSERT_GT(manager->FindTable(platform::test::StandInMacroScriptsTable)->Count(), 100);

    const int mainUi = int(std::count_if(platform::test::StandInActions().begin(),
                                         platform::test::StandInActions().end(),
                                         [](const platform::test::StandInAction& a) { return a.tableId == 0; }));
    EXPECT_EQ(GetActionTableActions(manager->FindTable(0), actions), mainUi);
    EXPECT_EQ(actions[0].text, "New Scene");
    EXPECT_EQ(actions[0].tableId, 0);
    EXPECT_EQ(actions[0].actionId, 40001);
    // A table action has no macro id and a macro has no table id; -1 marks the unused one. The
    // loop at the end checks the other half of this rule.
    EXPECT_EQ(actions[0].macroId, -1);
    EXPECT_FALSE(actions[0].isMacro);

    // Groups of the global context: table actions (Kestrabox categories
    // included), then the macros of the macro categories without empty texts.
    QVector<CatalogueGroup> groups;
    GetActionTableNames(0, groups);
    GetMacroCategories(groups);
    // A group with only a name and no table is resolved as a Kestrabox category. This one brings
    // in the "Quad Chamfer" action that is counted below.
    CatalogueGroup kestrabox;
    kestrabox.name = "Modeling";
    groups.append(kestrabox);
    QVector<CatalogueAction> all;
    GetCategoryActions(groups, all);
    // The macros are appended to the same list, so this size is the index at which they begin.
    const int tableActions = all.size();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const CatalogueAction& a) { return a.text == "Quad Chamfer"; }),
              1);
    GetMacroCategoryActions(groups, all);
    int listedMacros = 0;
    for (const auto& m : StandInMacros())
        if (!m.removed && !(m.toolTip.empty() && m.buttonText.empty()))
            ++listedMacros;
    EXPECT_EQ(all.size() - tableActions, listedMacros);
    for (int i = tableActions; i < all.size(); ++i) {
        EXPECT_TRUE(all[i].isMacro);
        EXPECT_FALSE(all[i].text.isEmpty());
        EXPECT_EQ(all[i].tableId, -1);
    }
}

TEST_F(CatalogueTest, KestraboxCategoryActionsIgnoreCaseAndFallBackToMacros)
{
    QVector<CatalogueAction> actions;
    // The lower-case name finds the category "Modeling" and gives ids 101 and 103. Id 102 is in
    // "UV Tools" and 104 has no item.
    EXPECT_EQ(GetKestraboxCategoryActions("modeling", actions), 2);
    EXPECT_EQ(actions[0].actionId, 101);
    EXPECT_EQ(actions[1].actionId, 103);
    EXPECT_EQ(actions[0].tableId, KestraboxTableId);

    actions.clear();
    // "Kestrabox" names the table, not one of its categories, so the search falls back to host
    // macros, and no macro has that category.
    EXPECT_EQ(GetKestraboxCategoryActions("Kestrabox", actions), 0);

    // Not a Kestrabox category: every host macro of exactly that category,
    // empty texts included.
    actions.clear();
    // The fallback compares case exactly, so the macros of "tools" are not counted. Macros without
    // any text are, unlike in GetMacroCategoryActions.
    int tools = 0;
    for (const auto& m : StandInMacros())
        if (!m.removed && m.category == L"Tools")
            ++tools;
    EXPECT_EQ(GetKestraboxCategoryActions("Tools", actions), tools);
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(), [](const CatalogueAction& a) { return a.text.isEmpty(); }));
}

TEST_F(CatalogueTest, FindMacroMatchesCategoryWordsInAnyCaseAndCountsDuplicates)
{
    // Start value that is neither an id in use nor the usual -1, so that a call which leaves the
    // id alone can be told from one that sets it.
    int id = -7;
    // The category only has to contain the word, so "Valdrune Tools" matches "Valdrune". The
    // return value is the number of matches, and the id is that of the last one.
    EXPECT_EQ(FindMacro("Valdrune", "ShowShortcutManager", id), 2);
    EXPECT_EQ(id, IdOf(L"Valdrune Tools", L"ShowShortcutManager")); // the later one
    EXPECT_EQ(FindMacro("VALDRUNE", "QuickProfile1", id), 2);
    EXPECT_EQ(FindMacro("Tools", "Mirror", id), 2); // "Tools" and "tools"
    EXPECT_EQ(FindMacro("(all categories)", "Relax", id), 2);
    id = -7;
    // A search without a match returns 0 and leaves the id as it was, so callers must go by the
    // count and not by the id.
    EXPECT_EQ(FindMacro("Tools", "Old_Measure", id), 0); // removed from the directory
    EXPECT_EQ(id, -7);
}

TEST_F(CatalogueTest, ProductAndFileSearchesOfTheRepair)
{
    int id = -7;
    // Both ways of writing the product word count as the plug-in's category.
    EXPECT_EQ(FindProductMacro("Valdrune", "Quick Profile 1", id), 2);
    EXPECT_EQ(id, IdOf(L"ValDrune", L"QuickProfile1"));
    // Only the two known spellings are joined. The category is otherwise compared with case, so a
    // lower-case word finds nothing.
    EXPECT_EQ(FindProductMacro("valdrune", "Quick Profile 1", id), 0);
    EXPECT_EQ(FindProductMacro("Valdrune", "Repair Macros", id), 1); // button text first
    EXPECT_EQ(FindProductMacro("Selection", "Select Similar", id), 1);
    EXPECT_EQ(FindProductMacro("Tools", "Channel Info...", id), 1); // empty button text: the tool tip

    id = -7;
    EXPECT_EQ(FindMacroByFile("", "", "", "", id), -1);
    EXPECT_EQ(id, -7);
    EXPECT_EQ(FindMacroByFile("PolyTools", "PolyTools", "Extrude", "Macro_PolyTools", id), 1);
    EXPECT_EQ(id, IdOf(L"PolyTools", L"Extrude"));
    // The file name must agree along with the category and the name: the same macro under another
    // file counts as not found. The next check shows that case matters as well.
    EXPECT_EQ(FindMacroByFile("PolyTools", "PolyTools", "Extrude", "Macro_Tools", id), 0);
    EXPECT_EQ(FindMacroByFile("polytools", "PolyTools", "Extrude", "Macro_PolyTools", id), 0);

    int tableId = 0;
    int actionId = 0;
    QString category = "x";
    EXPECT_EQ(FindKestraboxAction("Loop Tools", tableId, actionId, category), 1);
    EXPECT_EQ(tableId, KestraboxTableId);
    EXPECT_EQ(actionId, 103);
    EXPECT_EQ(category, "Modeling");
    // Unlike FindMacro, a miss here resets the outputs, so the 103 and "Modeling" of the call
    // before do not linger.
    EXPECT_EQ(FindKestraboxAction("loop tools", tableId, actionId, category), 0);
    EXPECT_EQ(actionId, -1);
    EXPECT_EQ(category, "");
}

TEST_F(CatalogueTest, FindCatalogueActionResolvesEditorRows)
{
    // One record serves all the calls below, so each of them must overwrite or reset what the one
    // before left in it.
    CatalogueAction found;
    FindCatalogueAction(found, "Edit Poly", "Edit Poly", "Extrude");
    EXPECT_EQ(found.tableId, 0x3E5B);
    EXPECT_EQ(found.actionId, 44007);

    // With "(all categories)" the search in the global context reaches macros too. The text leads
    // to Convert_to_Poly, whose real category is "Modifier Stack".
    FindCatalogueAction(found, "Main UI", "(all categories)", "Convert to Editable Poly");
    EXPECT_TRUE(found.isMacro);
    EXPECT_EQ(found.macroId, IdOf(L"Modifier Stack", L"Convert_to_Poly"));

    FindCatalogueAction(found, "", "modeling", "Quad Chamfer");
    EXPECT_EQ(found.tableId, KestraboxTableId);
    EXPECT_EQ(found.actionId, 101);

    FindCatalogueAction(found, "Main UI", "Main UI", "No Such Action");
    EXPECT_FALSE(found.isMacro);
    EXPECT_EQ(found.item, nullptr);
    EXPECT_EQ(found.tableId, -1);
    EXPECT_EQ(found.text, "");

    // "Undo" is an action of "Main UI", but the context named here does not exist, so nothing is
    // found. A wrong context is not made up for by searching the others.
    FindCatalogueAction(found, "Nowhere", "(all categories)", "Undo");
    EXPECT_EQ(found.tableId, -1);
}

TEST_F(CatalogueTest, TheEditorPagesNamesAnswerLikeTheCatalogue)
{
    // The items of a table are appended to what the list holds.
    IActionManager* manager = GetCOREInterface()->GetActionManager();
    // The list starts with one blank entry. The call on the macro scripts table returns 1, which
    // is that entry alone: the value is the list's size, and nothing was added.
    QVector<CatalogueAction> items(1);
    EXPECT_EQ(GetActionTableItems(manager->FindTable(platform::test::StandInMacroScriptsTable), items), 1);
    const int count = GetActionTableItems(manager->FindTable(0x3E5B), items);
    ASSERT_GT(count, 1);
    EXPECT_EQ(items.size(), count);
    EXPECT_TRUE(std::any_of(items.begin() + 1, items.end(), [](const CatalogueAction& a) {
        return a.text == "Extrude" && a.tableId == 0x3E5B && a.actionId == 44007 && a.item;
    }));

    // A record found before is emptied when the next row names nothing.
    CatalogueAction record;
    FindActionRecord(record, "Edit Poly", "Edit Poly", "Extrude");
    EXPECT_EQ(record.actionId, 44007);
    EXPECT_NE(record.item, nullptr);
    FindActionRecord(record, "Edit Poly", "Edit Poly", "No Such Action");
    EXPECT_EQ(record.item, nullptr);
    EXPECT_EQ(record.actionId, -1);
    EXPECT_EQ(record.text, "");
}

TEST_F(CatalogueTest, ResolveFunctionActionChecksTheTargetStillExists)
{
    const int mirror = IdOf(L"Tools", L"Mirror");
    // Five stored actions, told apart by press and modifiers: presses 1 to 4 with modifiers 3, and
    // press 1 with modifiers 7. In the calls below the modifiers come before the press.
    const QString actions = QStringLiteral(
        "    <input type=\"Override Mode\">\n"
        "        <action mode=\"global\" selection=\"0\" press=\"1\" modifiers=\"3\" group=\"Main UI\" category=\"Main UI\" "
        "action=\"Undo\" tableId=\"0\" actionId=\"40101\"/>\n"
        "        <action mode=\"global\" selection=\"0\" press=\"2\" modifiers=\"3\" group=\"Main UI\" category=\"Main UI\" "
        "action=\"Gone\" tableId=\"0\" actionId=\"49999\"/>\n"
        "        <action mode=\"global\" selection=\"0\" press=\"3\" modifiers=\"3\" group=\"Main UI\" category=\"Tools\" "
        "action=\"Mirror\" macroId=\"%1\" macroCategory=\"Tools\" macroName=\"Mirror\" macroInternalCategory=\"Tools\" "
        "macroFileName=\"Macro_Tools\"/>\n"
        "        <action mode=\"global\" selection=\"0\" press=\"4\" modifiers=\"3\" group=\"Main UI\" category=\"Tools\" "
        "action=\"Old Mirror Text\" macroId=\"%1\" macroCategory=\"Tools\" macroName=\"Mirror\" "
        "macroInternalCategory=\"Tools\" macroFileName=\"Macro_Tools\"/>\n"
        "        <action mode=\"global\" selection=\"0\" press=\"1\" modifiers=\"7\" group=\"Valdrune\" category=\"Modeling\" "
        "action=\"Quad Chamfer\" tableId=\"%2\" actionId=\"101\"/>\n"
        "    </input>\n")
                                .arg(mirror)
                                .arg(KestraboxTableId);
    QByteArray bytes = FunctionText("Resolve", "r", "1", actions);
    // QBuffer works on the byte array it is given and does not own it, so bytes has to outlive
    // both the buffer and its reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    XmlFunctionQt function("r.xml", &buffer);
    const QString input = "Override Mode";
    EXPECT_TRUE(ResolveFunctionAction(&function, input, "global", 0, 3, 1));
    // Table 0 exists but has no item 49999, so a valid table alone is not enough.
    EXPECT_FALSE(ResolveFunctionAction(&function, input, "global", 0, 3, 2));
    EXPECT_TRUE(ResolveFunctionAction(&function, input, "global", 0, 3, 3));
    EXPECT_FALSE(ResolveFunctionAction(&function, input, "global", 0, 3, 4)); // the macro's text changed
    EXPECT_FALSE(ResolveFunctionAction(&function, input, "objects", 0, 3, 1)); // no such variant
    // A Kestrabox action: no host macro, but an enciphered record of that name.
    EXPECT_FALSE(ResolveFunctionAction(&function, input, "global", 0, 7, 1));
    // The item 101 is in the table all along, yet the action resolves only after the name and the
    // record are known. A default-made record is enough for that.
    KestraboxNameMap.insert("QuadChamfer", "Quad Chamfer");
    KestraboxRecordMap.insert(101, KestraboxMacroRecord());
    EXPECT_TRUE(ResolveFunctionAction(&function, input, "global", 0, 7, 1));
}

TEST_F(CatalogueTest, CustomScriptNamesHoldTheNoneChoice)
{
    Valdrune::Init();
    QString id;
    ASSERT_TRUE(Valdrune::GetCustomScripts()->AddScript("Hello", "print 1", id));
    // The map is filled from the stored scripts by this call. It then holds the added script and
    // the "(none)" entry, hence 2.
    RebuildCustomScriptsMap();
    EXPECT_EQ(CustomScriptNameMap.size(), 2);
    EXPECT_EQ(GetCustomScriptName(id), "Hello");
    EXPECT_EQ(GetCustomScriptName("unknown"), "(none)");
    EXPECT_EQ(GetCustomScriptIndex("unknown"), GetCustomScriptIndex("(none)"));
    // The index is the position among the map's keys in their order, so adding a script can move
    // the others. An index is only good until the next rebuild.
    EXPECT_EQ(GetCustomScriptIndex(id), CustomScriptNameMap.keys().indexOf(id));
    CustomScriptNameMap.clear();
    // An unknown id normally falls back to "(none)". With the map empty that entry is gone too,
    // and the result is -1.
    EXPECT_EQ(GetCustomScriptIndex("unknown"), -1);
    EXPECT_TRUE(ListContains({"a", "B"}, "B"));
    EXPECT_FALSE(ListContains({"a", "B"}, "b"));
}

} // namespace
} // namespace store_test
