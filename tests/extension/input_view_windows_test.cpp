// The Input, View and Windows interfaces through the script bridge, against
// the stand-in's key state, custom controls, viewports and windows.
#include <QString>
#include <gtest/gtest.h>

#include "iinput.h"
#include "interfaces.h"
#include "iview.h"
#include "iwindows.h"
#include "testcontrol.h"

namespace {

namespace pt = platform::test;

// Runs one script and returns its result as text, which the tests compare with literals. A failed
// script is recorded with EXPECT, not ASSERT, so the calling test goes on and compares whatever
// the result holds.
std::wstring Show(const std::wstring& script)
{
    FPValue result;
    // Emptied first, so the listener text in a failure message comes from this script alone.
    pt::ClearListener();
    const bool ok = ExecuteMAXScriptScript(script.c_str(), false, &result);
    EXPECT_TRUE(ok) << QString::fromStdWString(script + L": " + pt::ListenerText()).toStdString();
    return platform::FormatScriptValue(result);
}

// Writes the handle as a decimal integer, the form in which it is spliced into scripts and
// compared with the text from Show. A null handle becomes "0".
std::wstring Handle(HWND window)
{
    return std::to_wstring(reinterpret_cast<INT_PTR>(window));
}

class ExtensionWindowing : public ::testing::Test {
protected:
    void SetUp() override
    {
        Valdrune::PublishInterfaces();
        pt::ResetAll();
        m_main = GetCOREInterface()->GetMAXHWnd();
    }
    HWND m_main = nullptr;
};

// ---- Input ---------------------------------------------------------------------------
TEST_F(ExtensionWindowing, InputDeclaresItsFunctionsInItsOwnOrder)
{
    FPInterfaceDesc* input = platform::FindPublishedInterface(L"Input");
    ASSERT_NE(input, nullptr);
    // The list is in declaration order, not numeric order: the function with id 9 stands second,
    // between ids 0 and 1.
    const int ids[] = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8};
    // Stops the test on a wrong count, because the loop below indexes ten entries.
    ASSERT_EQ(input->functions.Count(), 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(input->functions[k]->ID, ids[k]);
}

TEST_F(ExtensionWindowing, SetPressedKeyReplacesTheWholeKeyboardState)
{
    // A is held down beforehand so the test can tell replacing from merging: after Shift (16) is
    // pressed, A must read as up.
    pt::SetKeyDown('A', true);
    Show(L"Input.SetPressedKey 16 true");
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetKeyState('A') & 0x8000);
    // 300 lies outside the 256-entry key table. The script still succeeds, but no key is left
    // down, not even the Shift set just before.
    Show(L"Input.SetPressedKey 300 true");
    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    // The down flag is the high bit of each byte here, 0x80, where GetKeyState reports it as
    // 0x8000.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(keys[k] & 0x80, 0) << k;
    EXPECT_EQ(Show(L"Input.IsMMBDown()"), L"false");
    pt::SendMouse(m_main, WM_MBUTTONDOWN, {1, 1});
    platform::PumpInput();
    EXPECT_EQ(Show(L"Input.IsMMBDown()"), L"true");
}

TEST_F(ExtensionWindowing, InputDrivesButtonsSpinnersAndCheckBoxes)
{
    const HWND button = pt::MakeCustButton(m_main, 3);
    const HWND spinner = pt::MakeSpinner(m_main, 1.0f);
    // Neither a custom button nor a spinner: calls given this handle must answer false or do
    // nothing, without a script error.
    const HWND plain = platform::CreateStandInWindow(L"Plain", L"", m_main);
    EXPECT_EQ(Show(L"Input.IsButtonChecked " + Handle(button)), L"false");
    Show(L"Input.SetButtonChecked " + Handle(button) + L" true");
    EXPECT_EQ(Show(L"Input.IsButtonChecked " + Handle(button)), L"true");
    EXPECT_EQ(Show(L"Input.IsButtonChecked " + Handle(plain)), L"false");
    Show(L"Input.SetCurrentFlyOff " + Handle(button) + L" 2");
    EXPECT_EQ(pt::CustButton(button).notifications, 0);
    // From fly-off 2 with a count of 3, the next index wraps: (2 + 1) mod 3 = 0. The single
    // notification comes from activate:true, since setting the fly-off above sent none.
    Show(L"Input.CycleFlyOff " + Handle(button) + L" 3 activate:true");
    EXPECT_EQ(pt::CustButton(button).flyOff, 0);
    EXPECT_EQ(pt::CustButton(button).notifications, 1);
    // No fly-offs to cycle through: nothing changes.
    for (const wchar_t* count : {L"0", L"-1", L"-4"}) {
        Show(L"Input.CycleFlyOff " + Handle(button) + L" " + count);
        EXPECT_EQ(pt::CustButton(button).flyOff, 0) << count;
    }
    Show(L"Input.SetButtonIconAndTextMode " + Handle(button) + L" true");
    EXPECT_TRUE(pt::CustButton(button).iconAndText);
    Show(L"Input.SetSpinnerVal " + Handle(spinner) + L" 4.5");
    EXPECT_EQ(pt::Spinner(spinner).value, 4.5f);
    EXPECT_EQ(pt::Spinner(spinner).notifications, 0) << "silent without notify";
    Show(L"Input.SetSpinnerVal " + Handle(spinner) + L" 2 notify:true");
    EXPECT_EQ(pt::Spinner(spinner).notifications, 1);
    Show(L"Input.SetSpinnerVal " + Handle(plain) + L" 9");
    pt::MakeCheckBox(m_main, 1001);
    Show(L"Input.SetChildCheckBox " + Handle(m_main) + L" 1001 true");
    EXPECT_TRUE(pt::CheckBoxChecked(m_main, 1001));
    // Checked after the button, spinner and check box calls, so it also covers those given the
    // plain window.
    EXPECT_EQ(pt::OutstandingControls(), 0) << "every control obtained is released";
    EXPECT_EQ(Show(L"Input.Invalidate " + Handle(m_main) + L" true"), L"true");
    const auto paints = pt::WindowPaints(m_main);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_TRUE(paints[0].wholeWindow && paints[0].erase && !paints[0].redraw);
    EXPECT_EQ(Show(L"Input.Invalidate 12345 false"), L"false");
}

// ---- View ----------------------------------------------------------------------------
TEST_F(ExtensionWindowing, TrackImplicitGridGivesTheSurfaceGridOrTheIdentity)
{
    // With no grid surface under the point the answer is the identity, its last row being the
    // translation. The third argument reaches the hit test as its flags.
    EXPECT_EQ(Show(L"View.TrackImplicitGrid 50 60 3"),
              L"(matrix3 [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [0.0,0.0,0.0])");
    EXPECT_EQ(pt::LastHitTestFlags(), 3u);
    // The point 50, 60 falls inside this surface, so the translation 1, 2, 3 now shows up in the
    // last row.
    pt::AddImplicitGridSurface(40, 40, 80, 80, TransMatrix(Point3(1, 2, 3)));
    EXPECT_EQ(Show(L"View.TrackImplicitGrid 50 60 0"),
              L"(matrix3 [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [1.0,2.0,3.0])");
}

TEST_F(ExtensionWindowing, ZoomExtentsFramesTheViewsItIsAskedTo)
{
    Object* box = pt::NewPlainObject();
    INode* node = pt::AddNode(L"Far", box);
    // Placed away from the origin, so the focus checked below can only come from the node's
    // position.
    node->SetNodeTM(0, TransMatrix(Point3(100, 50, 0)));
    Show(L"View.ZoomExtents false true"); // the active view is the perspective one: skipped
    for (const auto& view : pt::Viewports())
        EXPECT_EQ(view.zoomExtents, 0);
    Show(L"View.ZoomExtents true false");
    for (const auto& view : pt::Viewports()) {
        EXPECT_EQ(view.zoomExtents, 1);
        EXPECT_EQ(view.focus, Point3(100, 50, 0));
    }
    // The counts add up over the calls. The first argument asks for all views and the second
    // leaves out perspective ones, so view 0 goes from 1 to 2 while view 3 stays at 1.
    Show(L"View.ZoomExtents true true");
    const auto views = pt::Viewports();
    EXPECT_EQ(views[0].zoomExtents, 2);
    EXPECT_EQ(views[3].zoomExtents, 1);
}

TEST_F(ExtensionWindowing, ViewUndoBeginsAndAcceptsOneChange)
{
    EXPECT_EQ(Show(L"View.UndoAccept()"), L"false");
    EXPECT_EQ(Show(L"View.UndoBegin()"), L"true");
    EXPECT_EQ(Show(L"View.UndoAccept()"), L"true");
    EXPECT_EQ(pt::ViewUndoEntries().size(), 1u);
    // When undo is unavailable, begin fails and leaves nothing for accept to take.
    pt::SetViewUndoAvailable(false);
    EXPECT_EQ(Show(L"View.UndoBegin()"), L"false");
    EXPECT_EQ(Show(L"View.UndoAccept()"), L"false");
}

// ---- Windows -------------------------------------------------------------------------
TEST_F(ExtensionWindowing, GetOwnedWindowFindsAnOwnedDialogByClassOrTitle)
{
    // Has the dialog's class but no owner, so a search by class alone could return the wrong
    // window.
    const HWND stranger = platform::CreateStandInWindow(L"FloatDialog", L"Other", nullptr);
    const HWND dialog = platform::CreateStandInOwnedWindow(L"FloatDialog", L"Layers", m_main);
    const HWND untitled = platform::CreateStandInOwnedWindow(L"Panel", L"", m_main);
    SetWindowPos(untitled, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(dialog); // the dialog is the topmost window now
    (void)stranger;
    EXPECT_EQ(Show(L"Windows.GetOwnedWindow " + Handle(m_main) + L" \"floatdialog\" #class"), Handle(dialog));
    EXPECT_EQ(Show(L"Windows.GetOwnedWindow " + Handle(m_main) + L" \"LAYERS\" #title"), Handle(dialog));
    // An empty title matches only an untitled window: the dialog lies above this one and must be
    // passed over. Titles match in full and without regard to case, so "LAYERS" is found and
    // "Layer" is not.
    EXPECT_EQ(Show(L"Windows.GetOwnedWindow " + Handle(m_main) + L" \"\" #title"), Handle(untitled));
    EXPECT_EQ(Show(L"Windows.GetOwnedWindow " + Handle(m_main) + L" \"Layer\" #title"), L"0");
    EXPECT_EQ(Show(L"Windows.GetRootOwner " + Handle(dialog)), Handle(m_main));
}

TEST_F(ExtensionWindowing, GetOwnedWindowReadsTitlesOnlyOfOwnedWindowsAndNeverBlocks)
{
    const HWND hungStranger = platform::CreateStandInWindow(L"Busy", L"Busy", nullptr);
    pt::SetWindowProcess(hungStranger, GetCurrentProcessId() + 1);
    pt::SetWindowHung(hungStranger, true);
    const HWND hungOwned = platform::CreateStandInOwnedWindow(L"Busy", L"Tool", m_main);
    pt::SetWindowHung(hungOwned, true);
    const HWND dialog = platform::CreateStandInOwnedWindow(L"FloatDialog", L"Tool", m_main);
    // Each call raises its window above the last, leaving both hung windows ahead of the dialog.
    // The hung owned one even has the wanted title, yet the search must go past it without a
    // blocking send.
    SetForegroundWindow(dialog);
    SetForegroundWindow(hungOwned);
    SetForegroundWindow(hungStranger);
    EXPECT_EQ(Show(L"Windows.GetOwnedWindow " + Handle(m_main) + L" \"tool\" #title"), Handle(dialog));
    EXPECT_EQ(pt::BlockedSends(), 0);
}

TEST_F(ExtensionWindowing, WindowStylesPlacementAndShowStates)
{
    const HWND dialog = platform::CreateStandInOwnedWindow(L"FloatDialog", L"Layers", m_main);
    EXPECT_EQ(Show(L"Windows.SetForegroundWindow 0"), L"false");
    EXPECT_EQ(Show(L"Windows.SetForegroundWindow " + Handle(dialog)), L"true");
    EXPECT_EQ(Show(L"Windows.GetForegroundWindow()"), Handle(dialog));
    EXPECT_EQ(Show(L"Windows.GetActiveWindow()"), Handle(dialog));
    EXPECT_EQ(Show(L"Windows.GetShowWindow " + Handle(dialog)), L"#normal");
    EXPECT_EQ(Show(L"Windows.ShowWindow " + Handle(dialog) + L" 2"), L"true");
    EXPECT_EQ(Show(L"Windows.GetShowWindow " + Handle(dialog)), L"#minimized");
    Show(L"Windows.ShowWindow " + Handle(dialog) + L" 3");
    EXPECT_EQ(Show(L"Windows.GetShowWindow " + Handle(dialog)), L"#maximized");
    // No window has this handle, so the answer is the number 0 and not a state name.
    EXPECT_EQ(Show(L"Windows.GetShowWindow 4242"), L"0");
    // WS_POPUP is the top bit, so the style goes through DWORD to avoid sign extension. The popup
    // bit must go along with the frame and caption, leaving only WS_VISIBLE.
    SetWindowLongPtrW(dialog, GWL_STYLE, LONG_PTR(DWORD(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE)));
    Show(L"Windows.RemoveWindowFrameAndCaption " + Handle(dialog));
    EXPECT_EQ(DWORD(GetWindowLongPtrW(dialog, GWL_STYLE)), DWORD(WS_VISIBLE));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, LPARAM(0x77));
    Show(L"Windows.RemoveWindowIcon " + Handle(dialog));
    EXPECT_EQ(pt::WindowIcon(dialog, false), nullptr);
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(Show(L"Windows.SetWindowOnTop " + Handle(dialog) + L" true"), L"true");
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The result reports success, not the new state: turning topmost off also gives true.
    EXPECT_EQ(Show(L"Windows.SetWindowOnTop " + Handle(dialog) + L" false"), L"true");
    EXPECT_FALSE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(Show(L"Windows.SetTransparentForInput " + Handle(dialog) + L" true"), L"true");
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(Show(L"Windows.RedrawWindow " + Handle(dialog)), L"true");
    const auto paints = pt::WindowPaints(dialog);
    ASSERT_EQ(paints.size(), 1u);
    // 0x485 is RDW_INVALIDATE (0x1), RDW_ERASE (0x4), RDW_ALLCHILDREN (0x80) and RDW_FRAME (0x400)
    // together.
    EXPECT_EQ(paints[0].flags, 0x485u);
    const HWND child = platform::CreateStandInWindow(L"Child", L"", nullptr);
    EXPECT_EQ(Show(L"Windows.SetParent " + Handle(child) + L" " + Handle(dialog)), L"true");
    EXPECT_EQ(GetParent(child), dialog);
    const HWND spinner = pt::MakeSpinner(dialog, 0.0f);
    // Here notify is the third positional argument, unlike the notify: keyword of
    // Input.SetSpinnerVal.
    Show(L"Windows.SetSpinnerVal " + Handle(spinner) + L" 3 true");
    EXPECT_EQ(pt::Spinner(spinner).value, 3.0f);
    EXPECT_EQ(pt::Spinner(spinner).notifications, 1);
    Show(L"Windows.SetSpinnerVal " + Handle(child) + L" 3 true"); // not a spinner: nothing
    EXPECT_EQ(pt::OutstandingControls(), 0);
}

} // namespace
