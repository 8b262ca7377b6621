// The simulated script engine: recording, the evaluated forms, programmed
// results and errors.
#include <gtest/gtest.h>

#include "testcontrol.h"

namespace {

// Feeds script text to the simulated engine through ExecuteMAXScriptScript() and checks what comes
// back: the value, the listener text, the recorded runs and the effects on macros, actions and
// user set calls. Text in a form the engine knows is evaluated; other statements are echoed with
// "-- run: " and reported as successful, so a true result does not prove that a script was
// understood. A programmed result replaces only the value of a run, whereas a programmed failure
// keeps the text from running. Functions published by a test are removed by interface name in
// TearDown(), so a new interface name has to be added there.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override { platform::test::ResetAll(); }
    void TearDown() override
    {
        // Some published functions capture locals of the test body by reference, so they must not
        // stay callable after the test.
        platform::UnpublishScript(L"Valdrune");
        platform::UnpublishScript(L"Core");
        platform::test::ResetAll();
    }

    // Runs text and gives the printed form of its value ("<failed>" on error).
    std::wstring Eval(const std::wstring& text)
    {
        FPValue v;
        // Errors are not quiet here, so after "<failed>" a test can read the error text from the
        // listener.
        if (!ExecuteMAXScriptScript(text.c_str(), false, &v, true))
            return L"<failed>";
        return platform::FormatScriptValue(v);
    }
};

TEST_F(ScriptTest, EveryTextIsRecordedWithItsFlags)
{
    ExecuteMAXScriptScript(L"print 1");
    FPValue v;
    ExecuteMAXScriptScript(L"something unknown", true, &v, false);
    const auto runs = platform::test::ScriptRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, L"print 1");
    // The first call passes only the text, so its record shows the defaults: errors are not quiet,
    // and logging of quiet errors is on.
    EXPECT_FALSE(runs[0].quietErrors);
    EXPECT_TRUE(runs[0].logQuietErrors);
    EXPECT_TRUE(runs[0].succeeded);
    EXPECT_EQ(runs[1].text, L"something unknown");
    EXPECT_TRUE(runs[1].quietErrors);
    EXPECT_FALSE(runs[1].logQuietErrors);
    platform::test::ClearScriptRuns();
    EXPECT_TRUE(platform::test::ScriptTexts().empty());
}

TEST_F(ScriptTest, LiteralsEvaluateToTheirValues)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* printed;
    };
    // The printed form is normalised and need not equal the source. Floats keep a decimal point,
    // the parts of a point become floats, and the members of a bit array are sorted with
    // neighbours joined, so #{5, 1, 2} prints as #{1..2, 5}.
    const Case cases[] = {
        {L"42", L"42"},
        {L"-7", L"-7"},
        {L"2.5", L"2.5"},
        {L"3.0", L"3.0"},
        {L"\"a \\\"b\\\"\\n\"", L"\"a \\\"b\\\"\\n\""},
        {L"true", L"true"},
        {L"FALSE", L"false"},
        {L"undefined", L"undefined"},
        {L"[1, 2.5, -3]", L"[1.0,2.5,-3.0]"},
        {L"#(1, \"x\", #(true))", L"#(1, \"x\", #(true))"},
        {L"#()", L"#()"},
        {L"#{1..3, 5}", L"#{1..3, 5}"},
        {L"#{5, 1, 2}", L"#{1..2, 5}"},
        {L"#{}", L"#{}"},
        {L"$Box001", L"$Box001"},
        {L"(12)", L"12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.text), c.printed) << std::wstring(c.text).size();
}

TEST_F(ScriptTest, ValuesCarryTheirTypes)
{
    FPValue v;
    ASSERT_TRUE(ExecuteMAXScriptScript(L"#{2, 4..5}", false, &v));
    EXPECT_EQ(v.type, TYPE_BITARRAY);
    // The range is expanded in the stored value: 2 and 4..5 become the members 2, 4 and 5.
    EXPECT_EQ(v.bits, (std::vector<int>{2, 4, 5}));
    // The same FPValue is used for all three runs, so each run has to replace the type as well as
    // the value.
    ASSERT_TRUE(ExecuteMAXScriptScript(L"[1,2,3]", false, &v));
    EXPECT_EQ(v.type, TYPE_POINT3);
    EXPECT_FLOAT_EQ(v.p[2], 3.0f);
    ASSERT_TRUE(ExecuteMAXScriptScript(L"\"text\"", false, &v));
    EXPECT_EQ(v.type, TYPE_STRING);
    EXPECT_EQ(v.s, L"text");
}

TEST_F(ScriptTest, PrintWritesTheValueToTheListener)
{
    // Both a line break and a semicolon end a statement. Strings are printed with their quotes,
    // and each print ends its own line.
    ExecuteMAXScriptScript(L"print \"hello\"\nprint #(1,2); print 3.5");
    EXPECT_EQ(platform::test::ListenerText(), L"\"hello\"\n#(1, 2)\n3.5\n");
}

TEST_F(ScriptTest, PublishedInterfacesAreCalledByNameIgnoringCase)
{
    int shown = 0;
    // A published function gets the arguments, a result to fill and an error text, and returns
    // whether it succeeded. This one leaves the result alone, which is why the calls below
    // evaluate to undefined.
    platform::PublishScriptFunction(L"Valdrune", L"ShowShortcutManager", [&](auto&, FPValue&, std::wstring&) {
        ++shown;
        return true;
    });
    platform::PublishScriptFunction(L"Core", L"GetSnapAngle", [](auto&, FPValue& r, std::wstring&) {
        r.LoadFloat(5.0f);
        return true;
    });
    std::vector<FPValue> got;
    platform::PublishScriptFunction(L"Valdrune", L"ExecuteScriptCommand", [&](auto& args, FPValue&, std::wstring&) {
        // The arguments are copied out because the checks run after the call has returned.
        got = args;
        return true;
    });
    EXPECT_EQ(Eval(L"Valdrune.ShowShortcutManager()"), L"undefined");
    EXPECT_EQ(Eval(L"valdrune.showshortcutmanager()"), L"undefined");
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Eval(L"Core.GetSnapAngle()"), L"5.0");
    // The parentheses make the call's result the argument of print, and print in turn yields the
    // value it printed.
    EXPECT_EQ(Eval(L"print (Core.GetSnapAngle())"), L"5.0");
    // Arguments may also follow the name without parentheses, separated by spaces. They arrive
    // typed, "box()" as a string that is not run and 3 as an integer.
    EXPECT_EQ(Eval(L"Valdrune.ExecuteScriptCommand \"box()\" 3"), L"undefined");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].s, L"box()");
    EXPECT_EQ(got[1].i, 3);
}

TEST_F(ScriptTest, UnknownFunctionOfAPublishedInterfaceIsAnError)
{
    platform::PublishScriptFunction(L"Valdrune", L"GetVersion", [](auto&, FPValue& r, std::wstring&) {
        r.LoadString(L"2.0.00");
        return true;
    });
    // The interface is known but the function is not, so this is an error and is not passed over
    // as unknown text.
    EXPECT_EQ(Eval(L"Valdrune.NoSuchThing()"), L"<failed>");
    EXPECT_EQ(platform::test::ListenerText(), L"-- Unknown property: \"NoSuchThing\" in <Interface:Valdrune>\n");
    // Removing the last function leaves the interface published; only the call without a function
    // name removes the interface itself.
    platform::UnpublishScript(L"Valdrune", L"GetVersion");
    EXPECT_TRUE(platform::IsScriptInterfacePublished(L"valdrune"));
    platform::UnpublishScript(L"Valdrune");
    EXPECT_FALSE(platform::IsScriptInterfacePublished(L"Valdrune"));
}

TEST_F(ScriptTest, AFailingPublishedFunctionFailsTheScript)
{
    platform::PublishScriptFunction(L"Core", L"Break", [](auto&, FPValue&, std::wstring& e) {
        // The function supplies the bare message, and the engine adds the leading "-- " and the
        // line end in the listener.
        e = L"Runtime error: broken";
        return false;
    });
    // Statements run in order until one fails: "1" is printed before the error, and print 2 is
    // never reached.
    EXPECT_FALSE(ExecuteMAXScriptScript(L"print 1\nCore.Break()\nprint 2"));
    EXPECT_EQ(platform::test::ListenerText(), L"1\n-- Runtime error: broken\n");
    EXPECT_FALSE(platform::test::ScriptRuns().back().succeeded);
}

TEST_F(ScriptTest, MacrosRunFindsTheMacroByCategoryAndName)
{
    // Shares the category with the macro wanted, so a lookup that ignored the name could pick this
    // one.
    platform::test::AddMacro(L"Tools", L"Other", L"", L"", L"print 0");
    const MacroID id = platform::test::AddMacro(L"Tools", L"Mirror", L"", L"", L"print \"mirrored\"");
    // The value tells that the macro ran; it is not the value of the macro's body, whose output
    // goes to the listener.
    EXPECT_EQ(Eval(L"macros.run \"Tools\" \"Mirror\""), L"true");
    EXPECT_EQ(Eval(L"macros.run \"tools\" \"mirror\""), L"true");
    EXPECT_EQ(platform::test::MacroRuns(), (std::vector<MacroID>{id, id}));
    EXPECT_EQ(platform::test::ListenerText(), L"\"mirrored\"\n\"mirrored\"\n");
    platform::test::ClearListener();
    // A missing macro fails the script. Only the presence of its name in the message is checked,
    // not the full wording.
    EXPECT_EQ(Eval(L"macros.run \"Tools\" \"Missing\""), L"<failed>");
    EXPECT_NE(platform::test::ListenerText().find(L"Missing"), std::wstring::npos);
}

TEST_F(ScriptTest, ActionManExecutesTheActionOfTheContext)
{
    platform::test::AddActionContext(0, L"Main UI");
    platform::test::AddActionTable(0, 0, L"Main UI");
    int runs = 0;
    // The counter separates an action that really ran from one that was merely found.
    platform::test::AddActionItem(0, 40012, L"Select All", L"Select All", L"Select All", L"Edit", [&] {
        ++runs;
        return true;
    });
    EXPECT_EQ(Eval(L"actionMan.executeAction 0 \"40012\""), L"true");
    EXPECT_EQ(runs, 1);
    // A context or action that does not exist gives the value false and no script error, so
    // callers must look at the value and not only at success.
    EXPECT_EQ(Eval(L"actionMan.executeAction 1 \"40012\""), L"false");
    EXPECT_EQ(Eval(L"actionMan.executeAction 0 \"99\""), L"false");
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(platform::test::ActionRuns().size(), 1u);
    // The script names the action by the string "40012", and the record holds it as a number.
    EXPECT_EQ(platform::test::ActionRuns()[0].actionId, 40012);
}

TEST_F(ScriptTest, UserSetMethodsAreRecordedAndPrinted)
{
    EXPECT_TRUE(ExecuteMAXScriptScript(L"valdruneUserSet.rebuildDefaultMenu()"));
    EXPECT_TRUE(ExecuteMAXScriptScript(L"valdruneUserSet.updateWheelEvents()"));
    EXPECT_TRUE(ExecuteMAXScriptScript(L"valdruneUserSet.eraseMenu()"));
    // The record holds the bare method name, while the listener shows the whole call.
    EXPECT_EQ(platform::test::UserSetCalls(),
              (std::vector<std::wstring>{L"rebuildDefaultMenu", L"updateWheelEvents", L"eraseMenu"}));
    EXPECT_EQ(platform::test::ListenerText(), L"valdruneUserSet.rebuildDefaultMenu()\n"
                                              L"valdruneUserSet.updateWheelEvents()\n"
                                              L"valdruneUserSet.eraseMenu()\n");
    platform::test::ClearListener();
    EXPECT_FALSE(ExecuteMAXScriptScript(L"valdruneUserSet.explode()"));
    // An unknown method fails without being recorded, so the count stays at three.
    EXPECT_EQ(platform::test::UserSetCalls().size(), 3u);
}

TEST_F(ScriptTest, UserSetWithoutTheStartupScriptIsAnOrdinaryScriptError)
{
    // With the struct missing, its name evaluates to undefined and the error says "in undefined".
    // When it is defined, an unknown method is reported against #Struct:valdruneUserSet instead.
    platform::test::SetUserSetDefined(false);
    EXPECT_FALSE(ExecuteMAXScriptScript(L"valdruneUserSet.rebuildDefaultMenu()"));
    EXPECT_EQ(platform::test::ListenerText(), L"-- Unknown property: \"rebuildDefaultMenu\" in undefined\n");
    EXPECT_TRUE(platform::test::UserSetCalls().empty());
}

TEST_F(ScriptTest, AnythingElseIsRecordedAndReportedAsRun)
{
    // The whole text is one recorded run but two statements. The line after "do" belongs to the
    // loop, so the listener shows box() under the first "-- run:" and select under a second.
    const std::wstring text = L"for i in 1 to 3 do\n  box()\nselect $*";
    EXPECT_TRUE(ExecuteMAXScriptScript(text.c_str()));
    EXPECT_EQ(platform::test::ScriptTexts(), std::vector<std::wstring>{text});
    EXPECT_EQ(platform::test::ListenerText(), L"-- run: for i in 1 to 3 do\n  box()\n-- run: select $*\n");
}

TEST_F(ScriptTest, BlocksRunTheirStatementsAndCommentsAreSkipped)
{
    // A block has the value of its last statement, here 2. Both comment forms are skipped, even
    // the one that spans a line break.
    EXPECT_EQ(Eval(L"(\n  print 1 -- one\n  /* two\n */ print 2\n)"), L"2");
    EXPECT_EQ(platform::test::ListenerText(), L"1\n2\n");
}

TEST_F(ScriptTest, UnfinishedStringIsASyntaxErrorAndRunsNothing)
{
    // The text is checked before any of it runs, so even the valid print 1 leaves no output.
    EXPECT_FALSE(ExecuteMAXScriptScript(L"print 1\nprint \"open"));
    EXPECT_EQ(platform::test::ListenerText(), L"-- Syntax error: unterminated string\n");
}

TEST_F(ScriptTest, ProgrammedResultsAndFailures)
{
    FPValue programmed;
    programmed.LoadInt(17);
    platform::test::SetNextScriptResult(programmed);
    FPValue v;
    // The programmed value replaces what the caller gets, but the script still runs: v is 17 while
    // the listener receives "1".
    EXPECT_TRUE(ExecuteMAXScriptScript(L"print 1", false, &v));
    EXPECT_EQ(v.type, TYPE_INT);
    EXPECT_EQ(v.i, 17);
    EXPECT_TRUE(ExecuteMAXScriptScript(L"print 1", false, &v));
    EXPECT_EQ(v.i, 1); // used once

    platform::test::FailNextScript(L"Runtime error: programmed");
    // A programmed failure stops the text from running and leaves the result undefined. It is used
    // up at once, so the same text prints 5 on the next call.
    EXPECT_FALSE(ExecuteMAXScriptScript(L"print 5", false, &v));
    EXPECT_TRUE(v.IsUndefined());
    EXPECT_TRUE(ExecuteMAXScriptScript(L"print 5"));

    // Tied to a text and not used up, so it fails both calls below. Spaces and line breaks around
    // the script are ignored in the comparison.
    platform::test::SetFailingScript(L"valdruneUserSet.updateWheelEvents()", L"Runtime error: no wheel");
    EXPECT_FALSE(ExecuteMAXScriptScript(L"  valdruneUserSet.updateWheelEvents()\n"));
    EXPECT_FALSE(ExecuteMAXScriptScript(L"valdruneUserSet.updateWheelEvents()"));
    EXPECT_TRUE(platform::test::UserSetCalls().empty());
    // Failed runs are recorded too. Index 2 is the programmed failure, 3 the repeat that works,
    // and 4 and 5 the two failing user set calls.
    const auto runs = platform::test::ScriptRuns();
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_FALSE(runs[2].succeeded);
    EXPECT_TRUE(runs[3].succeeded);
    EXPECT_FALSE(runs[5].succeeded);
    EXPECT_EQ(platform::test::ListenerText(),
              L"1\n1\n-- Runtime error: programmed\n5\n-- Runtime error: no wheel\n-- Runtime error: no wheel\n");

    platform::test::ClearScriptProgramming();
    EXPECT_TRUE(ExecuteMAXScriptScript(L"valdruneUserSet.updateWheelEvents()"));
}

TEST_F(ScriptTest, QuietErrorsGoToTheLogOnlyWhenAsked)
{
    // Quiet errors stay out of the listener. With the last argument true the text goes to the
    // quiet log without the "-- " prefix; with false it is dropped, though the call still returns
    // false.
    platform::test::FailNextScript(L"Runtime error: quiet one");
    EXPECT_FALSE(ExecuteMAXScriptScript(L"x", true, nullptr, true));
    platform::test::FailNextScript(L"Runtime error: silent");
    EXPECT_FALSE(ExecuteMAXScriptScript(L"x", true, nullptr, false));
    EXPECT_EQ(platform::test::QuietErrorLog(), L"Runtime error: quiet one\n");
    EXPECT_EQ(platform::test::ListenerText(), L"");
}

TEST_F(ScriptTest, MacroDefinitionsInAScriptBecomeMacros)
{
    FPValue v;
    ASSERT_TRUE(ExecuteMAXScriptScript(
        L"macroScript Tidy category:\"Valdrune Extras\" tooltip:\"Tidy up\" buttonText:\"Tidy\"\n(\n  print 9\n)", false,
        &v));
    MacroEntry* m = GetMacroScriptDir().FindMacro(L"Valdrune Extras", L"Tidy");
    ASSERT_NE(m, nullptr);
    // Running a definition yields the id of the new macro; the body does not run until the macro
    // is executed.
    EXPECT_EQ(v.i, m->GetID());
    EXPECT_STREQ(m->GetToolTip(), L"Tidy up");
    EXPECT_TRUE(GetMacroScriptDir().ExecuteMacroScript(m->GetID()));
    EXPECT_EQ(platform::test::ListenerText(), L"9\n");
    // The body's run is recorded like any other script.
    EXPECT_EQ(platform::test::ScriptTexts().back(), L"print 9");
}

TEST_F(ScriptTest, AMacroThatRunsItselfStopsWithAnError)
{
    // The body calls its own macro, so without a depth limit this would recurse until the stack
    // ran out.
    const MacroID id = platform::test::AddMacro(L"Loop", L"Self", L"", L"", L"macros.run \"Loop\" \"Self\"");
    EXPECT_FALSE(GetMacroScriptDir().ExecuteMacroScript(id));
    EXPECT_NE(platform::test::ListenerText().find(L"nested too deeply"), std::wstring::npos);
}

TEST_F(ScriptTest, ListenerLinePrintsItsResult)
{
    // A listener line shows its value without a print. A failed line shows only the error.
    EXPECT_TRUE(platform::test::RunListenerLine(L"#(1, 2)"));
    EXPECT_FALSE(platform::test::RunListenerLine(L"valdruneUserSet.nothing()"));
    EXPECT_EQ(platform::test::ListenerText(),
              L"#(1, 2)\n-- Unknown property: \"nothing\" in #Struct:valdruneUserSet\n");
}

} // namespace
