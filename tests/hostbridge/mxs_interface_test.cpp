// The MAXScript interface "Valdrune" as the host's scripts reach it: its
// descriptor, and its functions called through the stand-in's script engine.
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <cstdlib>

#include "hostbridge_fixture.h"
#include "kvaldrunemxsimp.h"
#include "pfunctionpublish.h"

namespace {

using namespace ValdruneQt;
using hostbridge_test::Deliver;

class MxsInterfaceTest : public hostbridge_test::StoreTest {
protected:
    // Runs a script text; its result, or the failure.
    bool Run(const std::wstring& text, FPValue* result = nullptr)
    {
        FPValue scratch;
        return ExecuteMAXScriptScript(text.c_str(), false, result ? result : &scratch, true);
    }
};

TEST_F(MxsInterfaceTest, IsACoreInterfaceWithItsThreeFunctionsInListOrder)
{
    FPInterfaceDesc* desc = platform::FindPublishedInterface(L"valdrune");
    ASSERT_EQ(desc, &ValdruneInterface());
    EXPECT_TRUE(desc->GetID() == VALDRUNE_INTERFACE_ID);
    EXPECT_EQ(desc->internal_name.str(), L"Valdrune");
    EXPECT_EQ(desc->description, 87);
    EXPECT_EQ(desc->cd, nullptr);
    EXPECT_EQ(desc->flags, FP_CORE);
    ASSERT_EQ(desc->functions.Count(), 3);
    struct Expected {
        int id;
        const wchar_t* name;
        int description;
        int type;
        std::size_t arguments;
    };
    const Expected expected[] = {
        {0, L"GetVersion", 88, TYPE_STRING, 0},
        {4, L"ShowShortcutManager", 162, TYPE_VOID, 0},
        {2, L"ExecuteScriptCommand", 90, TYPE_VOID, 1},
    };
    for (int i = 0; i < 3; ++i) {
        const FPFunctionDef* f = desc->functions[i];
        EXPECT_EQ(f->ID, expected[i].id) << i;
        EXPECT_EQ(f->internal_name.str(), expected[i].name) << i;
        EXPECT_EQ(f->description, expected[i].description) << i;
        EXPECT_EQ(f->result_type, expected[i].type) << i;
        EXPECT_EQ(f->flags, 0u) << i;
        EXPECT_EQ(f->params.size(), expected[i].arguments) << i;
    }
    const FPParamDef& argument = desc->functions[2]->params.at(0);
    EXPECT_EQ(argument.internal_name.str(), L"scriptCommand");
    EXPECT_EQ(argument.description, 91);
    EXPECT_EQ(argument.type, TYPE_STRING);
}

TEST_F(MxsInterfaceTest, GetVersionFromTheListenerGivesTheVersionText)
{
    platform::test::ClearListener();
    FPValue result;
    ASSERT_TRUE(Run(L"Valdrune.GetVersion()", &result));
    EXPECT_EQ(result.type, TYPE_STRING);
    EXPECT_EQ(result.s, L"2.0.00");
    EXPECT_STREQ(ValdruneInterface().GetVersion(), L"2.0.00");
    // Typed into the listener, the result is printed as scripts print it.
    ASSERT_TRUE(platform::test::RunListenerLine(L"valdrune.getversion()"));
    EXPECT_NE(platform::test::ListenerText().find(L"\"2.0.00\""), std::wstring::npos)
        << QString::fromStdWString(platform::test::ListenerText()).toStdString();
}

TEST_F(MxsInterfaceTest, ExecuteScriptCommandOnlyShowsTheCommand)
{
    // A command that would print, run a macro and open the window if it ran,
    // and format directives that must come out as they stand.
    const std::wstring cases[] = {
        L"print \"ran\"",
        L"Valdrune.ShowShortcutManager()",
        L"%s %d %i %%",
        L"",
    };
    for (const std::wstring& command : cases) {
        platform::test::ClearListener();
        platform::test::ClearScriptRuns();
        std::wstring quoted;
        for (wchar_t c : command) {
            if (c == L'"' || c == L'\\' || c == L'%')
                quoted += L'\\';
            quoted += c;
        }
        FPValue result;
        ASSERT_TRUE(Run(L"Valdrune.ExecuteScriptCommand \"" + quoted + L"\"", &result) ||
                    Run(L"Valdrune.ExecuteScriptCommand(\"" + quoted + L"\")", &result))
            << QString::fromStdWString(command).toStdString();
        EXPECT_TRUE(result.IsUndefined());
        EXPECT_EQ(platform::test::ListenerText(), L"Displaying script command: " + command)
            << QString::fromStdWString(command).toStdString();
        // Only the call itself ran.
        EXPECT_EQ(platform::test::ScriptTexts().size(), 1u);
        EXPECT_EQ(mainWindow, nullptr);
    }
}

TEST_F(MxsInterfaceTest, ExecuteScriptCommandWithoutItsArgumentIsAScriptError)
{
    EXPECT_FALSE(Run(L"Valdrune.ExecuteScriptCommand()"));
    EXPECT_FALSE(Run(L"Valdrune.ExecuteScriptCommand(5)"));
    EXPECT_EQ(platform::test::ListenerText().find(L"Displaying script command"), std::wstring::npos);
    // Past the script engine's check, the host's bounds-checked arguments.
    FPValue result;
    FPParams none;
    try {
        ValdruneInterface().Invoke(eValdruneExecuteScriptCommand, 0, result, &none);
        ADD_FAILURE() << "no exception";
    } catch (const MaxSDK::Util::OutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Argument index out of bounds, passed into a MaxSDK::Array::operator[]");
    }
}

TEST_F(MxsInterfaceTest, DispatchAnswersOneForItsFunctionsAndMinusOneOtherwise)
{
    FPValue result;
    FPParams none;
    for (int id : {1, 3, 5, -1, 100})
        EXPECT_EQ(ValdruneInterface().Invoke(FunctionID(id), 0, result, &none), -1) << id;
    EXPECT_TRUE(result.IsUndefined());
    EXPECT_EQ(ValdruneInterface().Invoke(eValdruneGetVersion, 0, result, &none), 1);
    EXPECT_EQ(result.s, L"2.0.00");
    FPParams command;
    FPValue text;
    text.LoadString(L"x");
    command.params.append(text);
    FPValue untouched;
    untouched.LoadInt(7);
    EXPECT_EQ(ValdruneInterface().Invoke(eValdruneExecuteScriptCommand, 0, untouched, &command), 1);
    EXPECT_EQ(untouched.type, TYPE_INT);
    EXPECT_EQ(untouched.i, 7);
}

TEST_F(MxsInterfaceTest, ShowShortcutManagerOpensOneCentredWindowAndRaisesItLater)
{
    ASSERT_EQ(mainWindow, nullptr);
    ASSERT_TRUE(Run(L"Valdrune.ShowShortcutManager()"));
    Deliver();
    MainWindowQt* first = mainWindow;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->parentWidget(), nullptr);
    // Centred at the size it has once its layout has settled; the offscreen
    // screen (800x600) is narrower than the window with its keyboard, so the
    // window's left edge is the screen's, where the menus and the manager
    // pages can be reached.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect expected = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, first->size(), available);
    expected.moveLeft(std::max(expected.left(), available.left()));
    expected.moveTop(std::max(expected.top(), available.top()));
    const QRect geometry = first->geometry();
    EXPECT_EQ(geometry.size(), expected.size());
    EXPECT_EQ(geometry.top(), expected.top());
    // (The offscreen platform keeps a window's frame on the screen.)
    if (first->width() > available.width()) {
        EXPECT_EQ(first->frameGeometry().left(), available.left()) << geometry.x();
    } else {
        EXPECT_EQ(geometry.left(), expected.left());
    }

    // Moved by the user, then asked for again: raised, not moved, not rebuilt.
    first->move(available.topLeft() + QPoint(37, 21));
    const QPoint moved = first->pos();
    ASSERT_TRUE(Run(L"Valdrune.ShowShortcutManager()"));
    Deliver();
    EXPECT_EQ(mainWindow, first);
    EXPECT_EQ(first->pos(), moved);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<MainWindowQt*>(w) != nullptr;
    EXPECT_EQ(windows, 1);

    // Closed, the next call builds a new window.
    hostbridge_test::CloseMainWindow();
    EXPECT_EQ(mainWindow, nullptr);
    ASSERT_TRUE(Run(L"Valdrune.ShowShortcutManager()"));
    EXPECT_NE(mainWindow, nullptr);
}

} // namespace
