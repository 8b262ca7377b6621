// The fallback chain of the key handler and the variant runs by group:
// custom code, host actions, macros, the Kestrabox pack, "Original key
// behavior", missing targets and the redraws.
#include "handler_support.h"

namespace handler_test {
namespace {

constexpr int kF = 'F';

// An Editable Poly at the level, with two of its vertices, edges or faces
// selected; or at object level.
void PolyAt(int level)
{
    // Two parts are selected at three levels on the same mesh, so whichever of them is set
    // afterwards finds a count of 2. That is why the exact variants of these tests ask for
    // selection 2. The scene is not cleared first, so a second call in one test would add another
    // selected node.
    MNMesh mesh = pt::MakeGrid(3, 3);
    pt::SelectVertices(mesh, {0, 1});
    pt::SelectEdges(mesh, {0, 1});
    pt::SelectFaces(mesh, {0, 1});
    Object* poly = pt::NewEditablePoly(mesh);
    pt::SetNodeSelected(pt::AddNode(L"Poly", poly), true);
    pt::SetSubObjectLevel(poly, level);
    pt::SetModifyPanelObject(poly);
}

// Builds the attributes of a record that runs a host action. The text goes in unescaped, so it
// must hold no quotation mark, and as it is filled in first, a "%2" or "%3" inside it would be
// replaced by the ids that follow.
QString HostAction(int tableId, int actionId, const QString& text)
{
    return QStringLiteral("group=\"Main UI\" category=\"Tools\" action=\"%1\" tableId=\"%2\" actionId=\"%3\"")
        .arg(text)
        .arg(tableId)
        .arg(actionId);
}

// The text fills both places marked %1, the action and the macro name. The limits are those of
// HostAction: no quotation marks, and no "%2" in the text.
QString Macro(int macroId, const QString& text)
{
    return QStringLiteral("group=\"Macros\" category=\"Tools\" action=\"%1\" macroId=\"%2\" macroCategory=\"Tools\" "
                          "macroName=\"%1\" macroInternalCategory=\"Tools\" macroFileName=\"\"")
        .arg(text)
        .arg(macroId);
}

// A record that exists but has no group. The tests use it to tell a variant that is present and
// unset from one that is missing.
const QString kUnset = QStringLiteral("group=\"\"");
const QString kOriginalKey = QStringLiteral("group=\"Original key behavior\"");

// ---- the chain -------------------------------------------------------------

TEST_F(HandlerTest, TheExactVariantWinsOverTheFallbacks)
{
    PolyAt(POLY_LEVEL_VERTEX);
    // Both variants fit the two selected vertices, so the result shows the order of the lookup:
    // the exact mode and count come before "default".
    Assign(kF, 1108,
           {{"Editable Poly", "vertex", 2, 1, 3, Script(AddScript("exact"))},
            {"Editable Poly", "default", 0, 1, 3, Script(AddScript("default"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("exact")});
}

TEST_F(HandlerTest, TheContextDefaultRunsWhenTheExactVariantIsMissing)
{
    PolyAt(POLY_LEVEL_VERTEX);
    // The exact key would be vertex with 2. Neither the mode nor the selection of this variant
    // matches it, so it can be reached only as a fallback.
    Assign(kF, 1108, {{"Editable Poly", "default", 0, 1, 3, Script(AddScript("default"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("default")});
    // A probe run does not redraw.
    EXPECT_EQ(pt::CompleteRedrawCount(), 0);
}

TEST_F(HandlerTest, AnUnsetExactVariantFallsBackToo)
{
    PolyAt(POLY_LEVEL_VERTEX);
    // The exact record is found but unset, which must count as missing. The default is stored with
    // the selection 2 here, not 0, and its run does redraw, unlike the one in the test before.
    Assign(kF, 1108,
           {{"Editable Poly", "vertex", 2, 1, 3, kUnset},
            {"Editable Poly", "default", 2, 1, 3, Script(AddScript("default with selection"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("default with selection")});
    EXPECT_EQ(pt::CompleteRedrawCount(), 1);
}

TEST_F(HandlerTest, AGlobalModeUnderTheInputGoesStraightToTheChain)
{
    // Object level, a global kind: the input has a global mode, so the
    // chain's global variant runs.
    PolyAt(POLY_LEVEL_OBJECT);
    Assign(kF, 1107, {{"Editable Poly", "global", 0, 1, 3, Script(AddScript("global"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("global")});
}

TEST_F(HandlerTest, ObjectModeFallsBackToNoModifier)
{
    // The exact key is "Editable Poly" with "objects" and 0. With no such variant, the same mode
    // and count are tried under "No modifier".
    PolyAt(POLY_LEVEL_OBJECT);
    Assign(kF, 1108, {{"No modifier", "objects", 0, 1, 3, Script(AddScript("no modifier"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("no modifier")});
}

TEST_F(HandlerTest, NoModifierWithItsGlobalMarkAsksForGlobal)
{
    PolyAt(POLY_LEVEL_OBJECT);
    // Without the mark, the "objects" variant would be the one to run, as in the test before.
    // Keeping both in the list shows that the mark decides, not the lack of a choice.
    Assign(kF, 1108,
           {{"No modifier", "objects", 0, 1, 3, Script(AddScript("objects"))},
            {"No modifier", "global", 0, 1, 3, Script(AddScript("global"))}},
           {"No modifier"});
    // The global input ignores the level: its global record fits the
    // context's "objects" and runs.
    EXPECT_EQ(Press(kF), QStringList{Printed("global")});
}

TEST_F(HandlerTest, OverrideModeIsTheLastFallbackAtASubObjectLevel)
{
    PolyAt(POLY_LEVEL_EDGE);
    // The "No modifier" variant is there to be passed over: it serves as a fallback in object
    // mode, but not at the edge level.
    Assign(kF, 1108,
           {{"No modifier", "objects", 0, 1, 3, Script(AddScript("no modifier"))},
            {"Override Mode", "global", 0, 1, 3, Script(AddScript("override"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("override")});
}

TEST_F(HandlerTest, AnUnsetOverrideVariantEndsTheChain)
{
    PolyAt(POLY_LEVEL_EDGE);
    // Nothing comes after "Override Mode", so an unset record there leaves the press without a run
    // and without a redraw.
    Assign(kF, 1108, {{"Override Mode", "global", 0, 1, 3, kUnset}});
    EXPECT_TRUE(Press(kF).isEmpty());
    EXPECT_EQ(pt::CompleteRedrawCount(), 0);
}

TEST_F(HandlerTest, AnUnsetDefaultRecordFallsBackToNoModifierThenOverride)
{
    PolyAt(POLY_LEVEL_OBJECT);
    // Exact missing; the object-mode chain reaches "No modifier", whose
    // record is unset, then "Override Mode".
    XmlFunctionQt* function = Assign(kF, 1108,
                                     {{"No modifier", "objects", 0, 1, 3, kUnset},
                                      {"Override Mode", "global", 0, 1, 3, Script(AddScript("override"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("override")});

    // A "default" record with nothing set goes to "No modifier" first.
    std::unique_ptr<ValdruneAction> record(
        function->CreateAction(0, QString(), "No modifier", "objects", 0, 1, 3));
    ASSERT_NE(record, nullptr);
    // The press above has already left one script in the list. Without this, the count checked
    // below would be 2.
    pt::ClearScriptRuns();
    EXPECT_TRUE(PexilVoiceHandler(record.get(), false));
    // The handler only posts the script; the list stays empty until the posted events are sent.
    FlushPosted();
    EXPECT_EQ(pt::ScriptTexts().size(), 1u);
}

TEST_F(HandlerTest, ARecordForAnotherContextDoesNotRun)
{
    PolyAt(POLY_LEVEL_VERTEX);
    XmlFunctionQt* function = Assign(kF, 1108, {{"Edit Poly", "vertex", 2, 1, 3, Script(AddScript("other"))}});
    // The mode and the count fit the scene, but the record is for "Edit Poly" while the panel
    // shows an Editable Poly. The handler answers false, and the flush makes sure that nothing was
    // posted either.
    std::unique_ptr<ValdruneAction> record(function->CreateAction(0, QString(), "Edit Poly", "vertex", 2, 1, 3));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(PexilVoiceHandler(record.get(), false));
    FlushPosted();
    EXPECT_TRUE(pt::ScriptTexts().empty());
}

TEST_F(HandlerTest, CustomCodeWithoutAScriptFallsBack)
{
    PolyAt(POLY_LEVEL_VERTEX);
    // The exact variant has its group set but no script to go with its id. It is treated like an
    // unset one, and the default runs.
    Assign(kF, 1108,
           {{"Editable Poly", "vertex", 2, 1, 3, Script("00000000000000000000000000000000")},
            {"Editable Poly", "default", 0, 1, 3, Script(AddScript("default"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("default")});
}

// ---- runs by group -----------------------------------------------------------

TEST_F(HandlerTest, CustomCodeRunsUnderTheScriptsNameAndRedraws)
{
    // A time other than the start, so that the check on the redraw proves that the host's current
    // time was passed on.
    pt::SetTime(160);
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, Script(AddScript("grid", "Toggle Grid"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("grid")});
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Toggle Grid"});
    EXPECT_EQ(pt::CompleteRedrawCount(), 1);
    const std::vector<pt::ViewRedraw> redraws = pt::ViewRedraws();
    // Stops the test before the first element is read from an empty list.
    ASSERT_EQ(redraws.size(), 1u);
    EXPECT_EQ(redraws[0].time, 160);
    EXPECT_EQ(redraws[0].flags, REDRAW_NORMAL);
}

TEST_F(HandlerTest, AnEmptyLabelBecomesTheDefaultLabel)
{
    // The second argument of AddScript is the script's name, which otherwise becomes the undo
    // label. Being empty, it is replaced by string 60 of the resources.
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, Script(AddScript("nameless", ""))}});
    Press(kF);
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{GetQString(60).toStdWString()});
}

TEST_F(HandlerTest, AHostActionRunsItsItem)
{
    int runs = 0;
    pt::AddActionContext(100, L"Main UI");
    pt::AddActionTable(200, 100, L"Main UI");
    pt::AddActionItem(200, 7, L"Move", L"Move", L"Select and Move", L"Tools", [&] {
        ++runs;
        return true;
    });
    // The record holds "Select and Move", yet the label expected below is "Move": it is taken from
    // the item and not from the record's text.
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, HostAction(200, 7, "Select and Move")}});
    Press(kF);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Move"});
    EXPECT_EQ(pt::UnbalancedHoldCalls(), 0);
}

TEST_F(HandlerTest, AMissingTableWarnsOnceAndRunsNoFallback)
{
    PolyAt(POLY_LEVEL_VERTEX);
    // Table 999 is never added. A set record whose target is missing differs from an unset one:
    // the user gets a warning, and the default variant stays unused although it would fit.
    Assign(kF, 1108,
           {{"Editable Poly", "vertex", 2, 1, 3, HostAction(999, 7, "Gone")},
            {"Editable Poly", "default", 0, 1, 3, Script(AddScript("default"))}});
    // Created before the press, because the box opens while the press is being handled.
    BoxCloser boxes;
    EXPECT_TRUE(Press(kF).isEmpty());
    EXPECT_EQ(boxes.shown, 1);
    EXPECT_EQ(boxes.title, GetQString(61));
    EXPECT_EQ(boxes.text, GetQString(62));
    EXPECT_TRUE(pt::ActionRuns().empty());
    EXPECT_EQ(pt::UnbalancedHoldCalls(), 0);
}

TEST_F(HandlerTest, AMissingItemWarnsAndRunsNothing)
{
    pt::AddActionContext(100, L"Main UI");
    pt::AddActionTable(200, 100, L"Main UI");
    // The table exists here but has no item 8, so the lookup fails one step later than with a
    // missing table. It ends the same way: one box, no run, no undo entry.
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, HostAction(200, 8, "Gone")}});
    BoxCloser boxes;
    Press(kF);
    EXPECT_EQ(boxes.shown, 1);
    EXPECT_TRUE(pt::ActionRuns().empty());
    EXPECT_EQ(pt::UndoCount(), 0);
}

TEST_F(HandlerTest, AMacroRunsByItsId)
{
    const MacroID id = pt::AddMacro(L"Tools", L"Weld", L"Weld Vertices", L"Weld", L"print \"weld\"");
    // The stored id has a bit above the low sixteen. For a macro with id 1 it would be 0x10001,
    // and macro 1 has to run.
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, Macro(0x10000 | id, "Weld Vertices")}});
    Press(kF);
    EXPECT_EQ(pt::MacroRuns(), std::vector<MacroID>{id});
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Weld Vertices"});
}

TEST_F(HandlerTest, AMacroWhoseTextChangedIsRepairedInsteadOfRun)
{
    const MacroID id = pt::AddMacro(L"Tools", L"Weld", L"Weld Vertices", L"Weld", L"print \"weld\"");
    // The id is valid, but the stored text "Old Text" is not the macro's "Weld Vertices", so the
    // id alone is not enough to run it. The override variant must not step in either.
    Assign(kF, 1108,
           {{"No modifier", "global", 0, 1, 3, Macro(id, "Old Text")},
            {"Override Mode", "global", 0, 1, 3, Script(AddScript("override"))}});
    BoxCloser boxes(QStringLiteral("None")); // the warning, then the repair question
    EXPECT_TRUE(Press(kF).isEmpty());
    EXPECT_TRUE(pt::MacroRuns().empty());
    EXPECT_EQ(boxes.shown, 2);
    EXPECT_EQ(boxes.text, GetQString(65));
}

TEST_F(HandlerTest, AKestraboxMacroRunsItsEntry)
{
    pt::AddActionContext(0x2BAD0E1, L"Kestrabox");
    pt::AddActionTable(0x5E127D6, 0x2BAD0E1, GetQString(14).toStdWString());
    pt::AddActionItem(0x5E127D6, 12, L"Kb", L"Kb", L"Kb Tool", L"Kestrabox");
    pt::AddMacro(L"Tools", L"First", L"First", L"First"); // ids from 1 count as found
    const MacroID id = pt::AddMacro(L"Valdrune", L"KbTool", L"Kb Tool", L"Kb", L"print \"kb\"");
    // Links the macro's name to the text that the record carries. The record names an action item,
    // yet what runs is the macro whose name is mapped to that text.
    KestraboxNameMap.insert(QStringLiteral("KbTool"), QStringLiteral("Kb Tool"));
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, HostAction(0x5E127D6, 12, "Kb Tool")}});
    Press(kF);
    EXPECT_EQ(pt::MacroRuns(), std::vector<MacroID>{id});
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Kb Tool"});
}

TEST_F(HandlerTest, AnEncipheredKestraboxMacroRunsItsScript)
{
    pt::AddActionContext(0x2BAD0E1, L"Kestrabox");
    pt::AddActionTable(0x5E127D6, 0x2BAD0E1, GetQString(14).toStdWString());
    // No action item 77 is added to the table. The number is the key of both maps, and the record
    // found under it supplies the script to run and the undo label, "Secret Tool" rather than
    // "Secret".
    KestraboxMacroMap.insert(77, qMakePair(QStringLiteral("Secret"), QStringLiteral("Pack")));
    KestraboxMacroRecord record;
    record.name = QStringLiteral("Secret Tool");
    record.body = QStringLiteral("print \"secret\"");
    KestraboxRecordMap.insert(77, record);
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, HostAction(0x5E127D6, 77, "Secret")}});
    EXPECT_EQ(Press(kF), QStringList{Printed("secret")});
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Secret Tool"});
}

TEST_F(HandlerTest, OriginalKeyBehaviorSendsTheKeyOnceAndPostsNothing)
{
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, kOriginalKey}});
    // Clears the log just before the press, so that the single entry checked below belongs to it.
    pt::ClearKeyLogs();
    EXPECT_TRUE(Press(kF).isEmpty());
    const std::vector<pt::InjectedKey> injected = pt::InjectedKeys();
    ASSERT_EQ(injected.size(), 1u);
    EXPECT_EQ(injected[0].vk, kF);
    EXPECT_EQ(injected[0].scan, 0x45);
    // Zero flags mean a key press, so no release is sent along with it.
    EXPECT_EQ(injected[0].flags, 0u);
    EXPECT_EQ(injected[0].extraInfo, MARKER_ORIGINAL_KEY);
    // Two traces are left for the key hook: the flag that lets the next key-down pass, and the key
    // in the list of resent keys.
    EXPECT_TRUE(passNextKeyDown);
    EXPECT_EQ(resentKeys, QVector<int>{kF});
    EXPECT_EQ(pt::UndoCount(), 0);
}

TEST_F(HandlerTest, OriginalKeyBehaviorReachedByFallbackSendsNothing)
{
    PolyAt(POLY_LEVEL_EDGE);
    // The same record as in the test before, but at the edge level it is reached as the last
    // fallback. No key is sent, none is noted as resent, and no warning appears.
    Assign(kF, 1108, {{"Override Mode", "global", 0, 1, 3, kOriginalKey}});
    pt::ClearKeyLogs();
    BoxCloser boxes;
    EXPECT_TRUE(Press(kF).isEmpty());
    EXPECT_TRUE(pt::InjectedKeys().empty());
    EXPECT_TRUE(resentKeys.isEmpty());
    EXPECT_EQ(boxes.shown, 0);
}

TEST_F(HandlerTest, ARecipientRunOfAMissingItemOpensNoHold)
{
    EnsureRecipient();
    // The number 0 stands for a null item. The hold calls are checked along with the level,
    // because a hold closed without having been opened could leave the level looking right.
    RecipientEventQt::postEventHandlerExecute(eExecuteActionItem, QVariant(qlonglong(0)), "Nothing");
    FlushPosted();
    EXPECT_EQ(pt::UnbalancedHoldCalls(), 0);
    EXPECT_EQ(pt::HoldLevel(), 0);
    EXPECT_EQ(pt::UndoCount(), 0);
}

} // namespace
} // namespace handler_test
