// The Core interface's functions with the stand-in's undo list and
// undo-manager library, grip manager, angle snap and listener, called
// directly and from scripts.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "brannochclassdesc.h"
#include "icore.h"
#include "interfaces.h"
#include "testcontrol.h"

namespace {

namespace pt = platform::test;

ICore* Core()
{
    Valdrune::PublishInterfaces();
    return dynamic_cast<ICore*>(GetBrannochClassDesc()->GetInterface(CORE_INTERFACE_ID));
}

std::wstring Line(const std::wstring& line)
{
    pt::ClearListener();
    pt::RunListenerLine(line);
    return pt::ListenerText();
}

// An undo list with these entries, oldest first.
void MakeUndoList(const std::vector<std::wstring>& labels)
{
    for (const std::wstring& label : labels) {
        theHold.Begin();
        theHold.Accept(label.c_str());
    }
}

class CoreInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetAll();
        ASSERT_NE(Core(), nullptr);
    }
};

TEST_F(CoreInterface, SetSnapAngleReturnsTheAngleItReplaced)
{
    EXPECT_EQ(Core()->GetSnapAngle(), 5.0f);
    EXPECT_EQ(Core()->SetSnapAngle(15.0f), 5.0f);
    EXPECT_EQ(Core()->GetSnapAngle(), 15.0f);
    EXPECT_EQ(GetCOREInterface7()->GetSnapAngle(), 15.0f);
    EXPECT_EQ(Line(L"Core.GetSnapAngle()"), L"15.0\n");
    EXPECT_EQ(Line(L"Core.SetSnapAngle 7"), L"15.0\n");
    EXPECT_EQ(Line(L"Core.getsnapangle()"), L"7.0\n");
    EXPECT_NE(Line(L"Core.SetSnapAngle \"x\"").find(L"Unable to convert: \"x\" to type: Float"), std::wstring::npos);
    EXPECT_EQ(GetCOREInterface7()->GetSnapAngle(), 7.0f);
}

TEST_F(CoreInterface, TheActiveGripsNameOrUndefined)
{
    EXPECT_EQ(Core()->GetActiveGripName(), nullptr);
    EXPECT_EQ(Line(L"Core.GetActiveGripName()"), L"undefined\n");
    pt::SetActiveGrip(L"Bevel Grip");
    const std::unique_ptr<WStr> name = Core()->GetActiveGripName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->str(), L"Bevel Grip");
    EXPECT_EQ(Line(L"Core.GetActiveGripName()"), L"\"Bevel Grip\"\n");
}

TEST_F(CoreInterface, TheTooltipOfASimpleManipulatorOnly)
{
    SimpleManipulator manipulator;
    manipulator.mToolTip = L"old";
    EXPECT_TRUE(Core()->SetManipTooltip(&manipulator, L"Radius"));
    EXPECT_EQ(manipulator.mToolTip.str(), L"Radius");
    // Not a manipulator, nothing, or no text: false and nothing changes.
    Object* poly = pt::NewEditablePoly(pt::MakeBox());
    INode* node = pt::AddNode(L"Box001", poly);
    EXPECT_FALSE(Core()->SetManipTooltip(poly, L"x"));
    EXPECT_FALSE(Core()->SetManipTooltip(node, L"x"));
    EXPECT_FALSE(Core()->SetManipTooltip(nullptr, L"x"));
    EXPECT_FALSE(Core()->SetManipTooltip(&manipulator, nullptr));
    EXPECT_EQ(manipulator.mToolTip.str(), L"Radius");
    EXPECT_EQ(Line(L"Core.SetManipTooltip $Box001 \"tip\""), L"false\n");
    EXPECT_EQ(Line(L"Core.SetManipTooltip undefined \"tip\""), L"false\n");
    // Through the dispatch, as the host hands a manipulator over.
    FPParams params;
    FPValue target, text, result;
    target.Load(TYPE_REFTARG, static_cast<void*>(static_cast<ReferenceTarget*>(&manipulator)));
    text.Load(TYPE_STRING, L"Height");
    params.params.append(target);
    params.params.append(text);
    EXPECT_EQ(Core()->Invoke(ICore::kSetManipTooltip, 0, result, &params), FPS_OK);
    EXPECT_EQ(result.type, TYPE_BOOL);
    EXPECT_EQ(result.i, 1);
    EXPECT_EQ(manipulator.mToolTip.str(), L"Height");
}

// The undo lookups are kept for the process's life once found, so each
// story runs in a process of its own.
class CoreUndoNames : public CoreInterface {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Collects failed checks in a child process; it exits 0 when all held.
struct Checks {
    int failed = 0;
    void operator()(bool ok, const char* what)
    {
        if (!ok) {
            std::fprintf(stderr, "check failed: %s\n", what);
            ++failed;
        }
    }
    [[noreturn]] void Exit() { std::exit(failed ? 1 : 0); }
};
#define CHECK(checks, condition) checks((condition), #condition)

void MissingLibraryAndExportsAreReportedAndRetried()
{
    Checks check;
    pt::ResetAll();
    pt::UnloadLibrary(L"undomgr.dll");
    MakeUndoList({L"Move", L"Rotate", L"ResID 1234"});
    pt::SetResourceLibraryStrings({{1234, L"Extrude Polygons"}});

    // No library.
    pt::ClearListener();
    CHECK(check, Core()->GetUndoName(0) == nullptr);
    CHECK(check, pt::ListenerText() == L"Error loading undomgr.dll: The module could not be found.\n");
    // The library without its getter, then without its name reader.
    pt::LoadUndoManagerLibrary(false, false, true);
    pt::ClearListener();
    CHECK(check, Line(L"Core.GetUndoName 1") ==
                     L"Error getting getUndoMgr: The procedure could not be found.\nundefined\n");
    pt::LoadUndoManagerLibrary(true, false, true);
    pt::ClearListener();
    CHECK(check, Core()->GetUndoName(0) == nullptr);
    CHECK(check, pt::ListenerText() ==
                     L"Error getting UndoManager::undoNameStr: The procedure could not be found.\n");
    CHECK(check, pt::UndoManagerGetterCalls() == 0);
    // Everything there: the names, newest first, 1-based in scripts.
    pt::LoadUndoManagerLibrary(true, true, true);
    CHECK(check, Line(L"Core.GetUndoName 1") == L"\"Extrude Polygons\"\n");
    CHECK(check, Line(L"Core.GetUndoName 2") == L"\"Rotate\"\n");
    CHECK(check, Line(L"Core.GetUndoName 3") == L"\"Move\"\n");
    // Outside the list, and a negative index: undefined, nothing read.
    CHECK(check, Line(L"Core.GetUndoName 4") == L"undefined\n");
    CHECK(check, Line(L"Core.GetUndoName 0") == L"undefined\n");
    CHECK(check, Line(L"Core.GetUndoName -5") == L"undefined\n");
    CHECK(check, pt::UndoManagerGetterCalls() == 1);
    // Without the host's entry count, the name reader's null is undefined.
    pt::LoadUndoManagerLibrary(true, true, false);
    CHECK(check, Line(L"Core.GetUndoName 4") == L"undefined\n");
    // The hold refuses the list: undefined.
    pt::SetUndoNamesCommandResult(0);
    CHECK(check, Line(L"Core.GetUndoName 1") == L"undefined\n");
    pt::SetUndoNamesCommandResult(-1);
    // The list follows the hold's undo list.
    MakeUndoList({L"Scale"});
    CHECK(check, Line(L"Core.GetUndoName 1") == L"\"Scale\"\n");
    CHECK(check, pt::UndoManagerGetterCalls() == 1);
    check.Exit();
}

TEST_F(CoreUndoNames, MissingLibraryAndExportsAreReportedAndTriedAgain)
{
    EXPECT_EXIT(MissingLibraryAndExportsAreReportedAndRetried(), ::testing::ExitedWithCode(0), "");
}

void ResourceTextsReplaceTheWholeName()
{
    Checks check;
    pt::ResetAll();
    pt::LoadUndoManagerLibrary();
    pt::SetResourceLibraryStrings({{1234, L"Extrude Polygons"}, {7, L"Weld"}});
    // Oldest first; read back newest first.
    MakeUndoList({L"ResID 99999", L"ResID x", L"ResID  7 trailing", L"resid 1234", L"ResID 1234"});
    struct Case {
        int index;
        const wchar_t* name;
    };
    const Case cases[] = {{0, L"Extrude Polygons"}, {1, L"resid 1234"}, {2, L"Weld"}, {3, L""}, {4, L""}};
    for (const Case& c : cases) {
        const std::unique_ptr<WStr> name = Core()->GetUndoName(c.index);
        CHECK(check, name != nullptr);
        if (name && name->str() != c.name) {
            std::fprintf(stderr, "index %d: %ls\n", c.index, name->data());
            check(false, "resource name");
        }
    }
    // Without the resource library the text is empty too (never another
    // module's string).
    pt::UnloadLibrary(L"res1.dll");
    const std::unique_ptr<WStr> name = Core()->GetUndoName(0);
    CHECK(check, name && name->str().empty());
    check.Exit();
}

TEST_F(CoreUndoNames, ResIdNamesComeFromTheResourceLibrary)
{
    EXPECT_EXIT(ResourceTextsReplaceTheWholeName(), ::testing::ExitedWithCode(0), "");
}

void TheUndoManagerIsFetchedOnceEvenWhenNull()
{
    Checks check;
    pt::ResetAll();
    pt::LoadUndoManagerLibrary();
    MakeUndoList({L"Move"});
    pt::SetUndoManagerNull(true);
    CHECK(check, Core()->GetUndoName(0) == nullptr);
    pt::SetUndoManagerNull(false);
    CHECK(check, Core()->GetUndoName(0) == nullptr);
    CHECK(check, pt::UndoManagerGetterCalls() == 1);
    pt::ClearListener();
    CHECK(check, Line(L"Core.GetUndoName 1") == L"undefined\n");
    check.Exit();
}

TEST_F(CoreUndoNames, ANullUndoManagerStaysNull)
{
    EXPECT_EXIT(TheUndoManagerIsFetchedOnceEvenWhenNull(), ::testing::ExitedWithCode(0), "");
}

} // namespace
