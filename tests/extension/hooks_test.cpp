// The Hooks interface through the script bridge: scripts install keyboard,
// mouse and modifier-key hooks on the host's main thread, the stand-in's
// input runs through them, and the script handlers see the events with
// their arguments; removal and unload leave nothing behind.
#include <QString>
#include <gtest/gtest.h>

#include "ihooks.h"
#include "interfaces.h"
#include "pplugin.h"
#include "testcontrol.h"

#ifndef BRANNOCH_MODULE_FILE
// With no file named by the build, the module test at the end is skipped.
#define BRANNOCH_MODULE_FILE ""
#endif

namespace {

namespace pt = platform::test;

// Runs a script; fails the test on a script error.
FPValue Script(const std::wstring& script)
{
    FPValue result;
    // Cleared first, so that a failure shows the output of this script alone.
    pt::ClearListener();
    const bool ok = ExecuteMAXScriptScript(script.c_str(), false, &result);
    const std::wstring listener = pt::ListenerText();
    // The script's text is plain ASCII and can be narrowed one character at a time; the listener's
    // text goes through QString because it may hold other characters.
    EXPECT_TRUE(ok) << std::string(script.begin(), script.end()) << ": "
                    << QString::fromStdWString(listener).toStdString();
    return result;
}

std::wstring Show(const std::wstring& script)
{
    return platform::FormatScriptValue(Script(script));
}

// The script's array global as its printed form.
std::wstring Log(const std::wstring& name)
{
    return platform::FormatScriptValue(platform::GetScriptGlobal(name));
}

int Count(const std::wstring& name)
{
    return static_cast<int>(platform::GetScriptGlobal(name).a.size());
}

// Keeps the order of delivery, so a test can match entries by position. A swallowed event is
// missing here, and that is how the tests detect swallowing.
std::vector<MSG> Delivered(UINT message)
{
    std::vector<MSG> found;
    for (const MSG& m : pt::DeliveredMessages(nullptr)) {
        if (m.message == message)
            found.push_back(m);
    }
    return found;
}

class HooksInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        Valdrune::PublishInterfaces();
        // The hooks go before the platform is reset, so none from an earlier test is left behind
        // when counting starts.
        Valdrune::ReleaseHooks();
        pt::ResetAll();
        m_main = GetCOREInterface()->GetMAXHWnd();
        ASSERT_NE(m_main, nullptr);
        // Keyboard input goes to the window with the focus, so without this the key tests would
        // see nothing.
        SetFocus(m_main);
        ASSERT_EQ(GetFocus(), m_main);
        // Each handler below adds to its own log. The swallow global is read whenever a handler
        // runs, so a test can change the answer without installing the handler again.
        Script(L"keyLog = #()\nwheelLog = #()\nrightLog = #()\ndownLog = #()\nupLog = #()\nswallow = false");
        // The last expression is the function's value, so the handler returns whatever swallow
        // holds.
        Script(L"fn onKey flags vk = (append keyLog #(flags, vk); swallow)");
        // The wheel handler answers through its handled argument, unlike the other two, whose
        // return value counts.
        Script(L"fn onWheel hwnd delta handled: = (append wheelLog #(hwnd, delta); handled = swallow)");
        Script(L"fn onRight hwnd pt = (append rightLog #(hwnd, pt); swallow)");
        // These take no parameters, as modifier handlers must, and log a 1 for each call.
        Script(L"fn onDown = (append downLog 1)\nfn onUp = (append upLog 1)");
    }

    void TearDown() override { Valdrune::ReleaseHooks(); }

    // Keys and mouse events made by the tests pass through the hooks when the input is pumped, so
    // the checks on the logs come after it.
    void Pump() { platform::PumpInput(); }

    HWND m_main = nullptr;
};

TEST_F(HooksInterface, KeyHandlerSeesRepeatsAndReleasesWithTheKeystrokeFlagsUnchanged)
{
    EXPECT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:onKey"), L"true");
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 1);
    pt::PressKey('A');
    Pump();
    EXPECT_EQ(Count(L"keyLog"), 0) << "the first press is never reported";
    pt::PressKey('A'); // auto-repeat
    pt::ReleaseKey('A');
    Pump();
    // The unreported first press still reaches the window, so the log's first entry belongs to the
    // second key-down message.
    const std::vector<MSG> downs = Delivered(WM_KEYDOWN);
    const std::vector<MSG> ups = Delivered(WM_KEYUP);
    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 1u);
    const FPValue log = platform::GetScriptGlobal(L"keyLog");
    ASSERT_EQ(log.a.size(), 2u) << Log(L"keyLog");
    // Exactly the lParam of the key messages: bits 30 and 31 as Windows sets them.
    EXPECT_EQ(log.a[0].a[0].i, static_cast<int>(downs[1].lParam));
    EXPECT_EQ(log.a[1].a[0].i, static_cast<int>(ups[0].lParam));
    EXPECT_EQ(log.a[0].a[0].i & 0xC000, 0);
    // Bit 30 says the key was down before and bit 31 that it is being released, so a release has
    // both. The cast keeps bit 31 from being treated as a sign.
    EXPECT_EQ(static_cast<unsigned>(log.a[1].a[0].i) & 0xC0000000u, 0xC0000000u);
    EXPECT_EQ(log.a[0].a[1].i, 'A');
}

TEST_F(HooksInterface, OnlyTheBooleanTrueSwallowsTheKey)
{
    ASSERT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:onKey"), L"true");
    // A number that might pass for true elsewhere, such as 1, must not swallow the key.
    const struct {
        const wchar_t* result;
        bool swallowed;
    } cases[] = {{L"true", true}, {L"false", false}, {L"1", false}, {L"undefined", false}};
    for (const auto& c : cases) {
        Script(std::wstring(L"swallow = ") + c.result);
        pt::ClearDeliveredMessages();
        // The first press is not reported and so always arrives. The second is a repeat, which the
        // handler can swallow, leaving one delivered message instead of two.
        pt::PressKey('B');
        pt::PressKey('B');
        Pump();
        EXPECT_EQ(Delivered(WM_KEYDOWN).size(), c.swallowed ? 1u : 2u) << c.result;
        // Without the release, the next case's first press would count as a repeat.
        pt::ReleaseKey('B');
        Pump();
    }
}

TEST_F(HooksInterface, HandlersOfTheWrongShapeAreRefusedAndInstallNothing)
{
    Script(L"fn oneParam a = true\nfn threeParams a b c = true\nnotAFunction = 5");
    for (const wchar_t* handler : {L"oneParam", L"threeParams", L"notAFunction", L"undefined"}) {
        EXPECT_EQ(Show(std::wstring(L"Hooks.SetKeyboardHook true eventHandler:") + handler), L"false") << handler;
        EXPECT_EQ(Show(std::wstring(L"Hooks.SetMouseHook true eventHandler:") + handler), L"false") << handler;
    }
    // Installing without a handler is refused as well.
    EXPECT_EQ(Show(L"Hooks.SetKeyboardHook true"), L"false");
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 0);
    EXPECT_EQ(pt::InstalledHooks(WH_MOUSE), 0);
    // Modifier handlers take no parameter, and struct methods are not taken.
    Script(L"struct Handlers (fn down = 1, fn key flags vk = true)");
    // The first handler takes two parameters, so it is refused for its shape.
    EXPECT_EQ(Show(L"Hooks.TrackModKeys onKey onUp"), L"false");
    // Here the first handler takes no parameters, so being a struct method is the only reason left
    // to refuse it.
    EXPECT_EQ(Show(L"Hooks.TrackModKeys Handlers.down onUp"), L"false");
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 0);
    // A keyboard handler may be a struct method.
    EXPECT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:Handlers.key"), L"true");
}

TEST_F(HooksInterface, ASecondInstallReturnsFalseButItsHandlerIsUsed)
{
    Script(L"otherLog = #()\nfn other flags vk = (append otherLog vk; false)");
    EXPECT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:onKey"), L"true");
    // False means that no new hook was installed; the handler has been exchanged all the same, as
    // the logs below show.
    EXPECT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:other"), L"false");
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 1);
    pt::PressKey('C');
    pt::PressKey('C');
    Pump();
    EXPECT_EQ(Count(L"keyLog"), 0);
    // The key code of C is 67, and only the repeat is reported, so it appears once.
    EXPECT_EQ(Log(L"otherLog"), L"#(67)");
    EXPECT_EQ(Show(L"Hooks.SetKeyboardHook false"), L"true");
    // Removing a hook that isn't there gives false.
    EXPECT_EQ(Show(L"Hooks.SetKeyboardHook false"), L"false");
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 0);
}

TEST_F(HooksInterface, WheelHandlerGetsWindowNotchesAndTheHandledReference)
{
    EXPECT_EQ(Show(L"Hooks.SetMouseHook true eventHandler:onWheel type:#scrollWheel"), L"true");
    // A notch is 120 units and the division drops the remainder towards zero: 60 gives 0, and -250
    // gives -2 where rounding down would give -3.
    const struct {
        int delta;
        int notches;
    } cases[] = {{240, 2}, {-120, -1}, {60, 0}, {-250, -2}};
    // The delta sits in the high word. Going through 16 unsigned bits keeps a negative sign out of
    // the rest: -120 becomes 0xFF88 and then 0xFF880000.
    for (const auto& c : cases)
        pt::SendMouse(m_main, WM_MOUSEWHEEL, {5, 5}, DWORD(std::uint32_t(std::uint16_t(SHORT(c.delta))) << 16));
    Pump();
    const FPValue log = platform::GetScriptGlobal(L"wheelLog");
    ASSERT_EQ(log.a.size(), 4u) << Log(L"wheelLog");
    for (std::size_t k = 0; k < 4; ++k) {
        // The script receives the window handle as an integer.
        EXPECT_EQ(log.a[k].a[0].i, static_cast<int>(reinterpret_cast<INT_PTR>(m_main)));
        EXPECT_EQ(log.a[k].a[1].i, cases[k].notches) << cases[k].delta;
    }
    EXPECT_EQ(Delivered(WM_MOUSEWHEEL).size(), 4u) << "handled left false lets the host scroll";
    Script(L"swallow = true");
    // The four messages from before must not count in the check for zero.
    pt::ClearDeliveredMessages();
    pt::SendMouse(m_main, WM_MOUSEWHEEL, {5, 5}, DWORD(120u << 16));
    Pump();
    EXPECT_EQ(Delivered(WM_MOUSEWHEEL).size(), 0u);
}

TEST_F(HooksInterface, RightClickHandlerGetsItsTwoArguments)
{
    EXPECT_EQ(Show(L"Hooks.SetMouseHook true eventHandler:onRight type:#rightClick"), L"true");
    pt::SendMouse(m_main, WM_RBUTTONUP, {10, 20});
    Pump();
    // The click position arrives as a point whose third coordinate is 0.
    EXPECT_EQ(Log(L"rightLog"),
              L"#(#(" + std::to_wstring(reinterpret_cast<INT_PTR>(m_main)) + L", [10.0,20.0,0.0]))");
    // A call with the wrong number of arguments would have been reported here.
    EXPECT_TRUE(pt::ScriptExceptionReports().empty());
    EXPECT_EQ(Delivered(WM_RBUTTONUP).size(), 1u);
    Script(L"swallow = true");
    pt::SendMouse(m_main, WM_RBUTTONUP, {10, 20});
    Pump();
    // The delivered messages were not cleared, so the one counted is from the first click.
    EXPECT_EQ(Delivered(WM_RBUTTONUP).size(), 1u) << "a true result swallows the click";
}

TEST_F(HooksInterface, RemovingTheMouseHookStopsBothKindsAndKeepsTheHandlers)
{
    ASSERT_EQ(Show(L"Hooks.SetMouseHook true eventHandler:onRight type:#rightClick"), L"true");
    // No type is given, so this is a wheel handler. The result is false because the hook already
    // exists, but the handler is stored.
    EXPECT_EQ(Show(L"Hooks.SetMouseHook true eventHandler:onWheel"), L"false") << "one hook serves both kinds";
    EXPECT_EQ(Show(L"Hooks.SetMouseHook false"), L"true");
    EXPECT_EQ(pt::InstalledHooks(WH_MOUSE), 0);
    pt::SendMouse(m_main, WM_RBUTTONUP, {1, 1});
    pt::SendMouse(m_main, WM_MOUSEWHEEL, {1, 1}, DWORD(120u << 16));
    Pump();
    EXPECT_EQ(Count(L"rightLog") + Count(L"wheelLog"), 0);
    // Another kind than the two installs the hook and stores nothing.
    EXPECT_EQ(Show(L"Hooks.SetMouseHook true eventHandler:onWheel type:#rightClick"), L"true");
    // The handler was last installed for right clicks only, so this event can reach it only
    // through the wheel handler stored before the removal.
    pt::SendMouse(m_main, WM_MOUSEWHEEL, {1, 1}, DWORD(120u << 16));
    Pump();
    EXPECT_EQ(Count(L"wheelLog"), 1) << "the wheel handler stayed stored";
}

TEST_F(HooksInterface, AHandlerErrorIsReportedAndTheKeyGoesOn)
{
    Script(L"fn bad flags vk = (throw \"boom\")");
    ASSERT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:bad"), L"true");
    pt::ClearListener();
    // Only the second press calls the handler, hence a single report below.
    pt::PressKey('D');
    pt::PressKey('D');
    Pump();
    const auto reports = pt::ScriptExceptionReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].caption, L"Error running action.");
    EXPECT_NE(reports[0].message.find(L"boom"), std::wstring::npos);
    EXPECT_TRUE(reports[0].showMessageBox && reports[0].showSourcePosition && reports[0].isTerminalHandling);
    EXPECT_FALSE(reports[0].quietErrors);
    EXPECT_NE(pt::ListenerText().find(L"Error running action."), std::wstring::npos);
    // A handler that fails counts as one that did not swallow the key.
    EXPECT_EQ(Delivered(WM_KEYDOWN).size(), 2u);
}

TEST_F(HooksInterface, ModifierHookReportsFirstPressesAndReleasesOnly)
{
    EXPECT_EQ(Show(L"Hooks.TrackModKeys onDown onUp"), L"true");
    // Shift and Control each give one down and one up, so both logs end at 2; the repeat and the E
    // add nothing.
    pt::PressKey(VK_SHIFT);
    pt::PressKey(VK_SHIFT); // repeat: nothing
    pt::TapKey('E');       // not a modifier
    pt::ReleaseKey(VK_SHIFT);
    pt::PressKey(VK_CONTROL);
    pt::ReleaseKey(VK_CONTROL);
    Pump();
    EXPECT_EQ(Count(L"downLog"), 2);
    EXPECT_EQ(Count(L"upLog"), 2);
    // Calling again replaces the hook: still one.
    EXPECT_EQ(Show(L"Hooks.TrackModKeys onDown onUp"), L"true");
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 1);
}

TEST_F(HooksInterface, RawInputReportsEachSideOnceWhileHeld)
{
    EXPECT_EQ(Show(L"Hooks.TrackModKeys onDown onUp useRawInput:true"), L"true");
    RAWINPUTDEVICE device{};
    ASSERT_TRUE(pt::RawKeyboardRegistered(&device));
    // Usage page 1 with usage 6 selects the keyboard. Flags of 0 ask for no background input, so
    // raw keys arrive only while the host is in the foreground.
    EXPECT_EQ(device.usUsagePage, 1);
    EXPECT_EQ(device.usUsage, 6);
    EXPECT_EQ(device.dwFlags, 0u);
    EXPECT_EQ(device.hwndTarget, m_main);
    // Raw input is read by a subclass on the main window, so no keyboard hook is needed in this
    // mode.
    EXPECT_EQ(pt::WindowSubclassCount(m_main), 1);
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 0);
    // Both Shift keys share one virtual key code, and the scan code tells the sides apart: 0x2A is
    // the left one.
    pt::SendKey(VK_SHIFT, false, 0x2A);
    pt::SendKey(VK_SHIFT, false, 0x2A); // held
    Pump();
    EXPECT_EQ(Count(L"downLog"), 1);
    pt::SendKey(VK_SHIFT, false, 0x36); // right Shift meanwhile
    Pump();
    // The other side counts as a press of its own although Shift is already held.
    EXPECT_EQ(Count(L"downLog"), 2);
    pt::SendKey(VK_SHIFT, true, 0x36);
    pt::SendKey(VK_SHIFT, true, 0x2A);
    Pump();
    EXPECT_EQ(Count(L"upLog"), 2);
    // Right Alt's release without its press is ignored.
    RAWINPUT input{};
    input.header.dwType = RIM_TYPEKEYBOARD;
    // RI_KEY_E0 marks the right-hand Alt and RI_KEY_BREAK a release. No press came before it, so
    // the up log must stay at 2.
    input.data.keyboard = {0x38, WORD(RI_KEY_BREAK | RI_KEY_E0), 0, VK_MENU, WM_KEYUP, 0};
    // Sent straight to the window, so the handler has run by the time the call returns and no pump
    // is needed.
    SendMessageW(m_main, WM_INPUT, 0, reinterpret_cast<LPARAM>(pt::QueueRawInput(input)));
    EXPECT_EQ(Count(L"upLog"), 2);
    // An unreadable record calls nothing; the message goes on to the window.
    SendMessageW(m_main, WM_INPUT, 0, LPARAM(0x1234));
    EXPECT_EQ(Count(L"downLog") + Count(L"upLog"), 4);
    // With the hook added, both sources report.
    EXPECT_EQ(Show(L"Hooks.TrackModKeys onDown onUp"), L"true");
    // One press is seen by the hook and by raw input, so the down log goes from 2 to 4.
    pt::PressKey(VK_CONTROL);
    Pump();
    EXPECT_EQ(Count(L"downLog"), 4);
}

TEST_F(HooksInterface, KeysHeldWhenTheHostLosesTheForegroundAreReportedUp)
{
    ASSERT_EQ(Show(L"Hooks.TrackModKeys onDown onUp useRawInput:true"), L"true");
    pt::SendKey(VK_SHIFT, false, 0x2A);
    Pump();
    ASSERT_EQ(Count(L"downLog"), 1);
    // The release happens in another application.
    const HWND other = platform::CreateStandInWindow(L"OtherApp", L"Other", nullptr);
    // A different process id makes the window count as another application's.
    pt::SetWindowProcess(other, GetCurrentProcessId() + 1);
    ASSERT_TRUE(SetForegroundWindow(other));
    // The host doesn't receive this release in the background; the single up report comes from its
    // loss of the foreground.
    pt::SendKey(VK_SHIFT, true, 0x2A);
    Pump();
    EXPECT_EQ(Count(L"upLog"), 1);
    // Back in the host, the next press is reported again.
    SetFocus(m_main);
    ASSERT_EQ(GetForegroundWindow(), m_main);
    pt::SendKey(VK_SHIFT, false, 0x2A);
    Pump();
    // If the key were still marked as held, this press would be taken for a repeat and not
    // reported.
    EXPECT_EQ(Count(L"downLog"), 2);
}

TEST_F(HooksInterface, ReleasingLeavesNoHookSubclassOrRegistration)
{
    ASSERT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:onKey"), L"true");
    ASSERT_EQ(Show(L"Hooks.SetMouseHook true eventHandler:onWheel"), L"true");
    ASSERT_EQ(Show(L"Hooks.TrackModKeys onDown onUp useRawInput:true"), L"true");
    ASSERT_EQ(Show(L"Hooks.TrackModKeys onDown onUp"), L"true");
    // The key handler and the modifier tracking each own a keyboard hook; raw input adds none.
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 2);
    Valdrune::ReleaseHooks();
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 0);
    EXPECT_EQ(pt::InstalledHooks(WH_MOUSE), 0);
    // The subclass has to go too, or the main window would still call into the released hook code.
    EXPECT_EQ(pt::AllWindowSubclasses(), 0);
    EXPECT_FALSE(pt::RawKeyboardRegistered());
    // And it can all be set up again.
    EXPECT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:onKey"), L"true");
}

TEST(HooksModule, UnloadingTheModuleLeavesNothingThatCallsIntoIt)
{
    if (std::string(BRANNOCH_MODULE_FILE).empty())
        GTEST_SKIP() << "the build names no extension module";
    Valdrune::PublishInterfaces();
    // The test program's own hooks are released first, so the counts below belong to the loaded
    // module alone.
    Valdrune::ReleaseHooks();
    pt::ResetAll();
    const HWND main = GetCOREInterface()->GetMAXHWnd();
    SetFocus(main);
    ASSERT_EQ(GetFocus(), main);
    const std::string file = BRANNOCH_MODULE_FILE;
    {
        platform::LoadedModule module = platform::LoadPluginModule(std::wstring(file.begin(), file.end()));
        ASSERT_TRUE(module.IsLoaded());
        // The module's own interface is the one scripts reach now.
        ASSERT_NE(platform::FindPublishedInterface(L"Hooks"), nullptr);
        Script(L"downLog = #()\nfn onKey flags vk = false\nfn onDown = (append downLog 1)\nfn onUp = 0");
        ASSERT_EQ(Show(L"Hooks.SetKeyboardHook true eventHandler:onKey"), L"true");
        // The key handler also fits the mouse hook, since it takes two parameters.
        ASSERT_EQ(Show(L"Hooks.SetMouseHook true eventHandler:onKey"), L"true");
        ASSERT_EQ(Show(L"Hooks.TrackModKeys onDown onUp useRawInput:true"), L"true");
        ASSERT_EQ(pt::InstalledHooks(WH_KEYBOARD), 1);
        // Unloaded while its hooks, subclass and raw input registration are all in place, so the
        // unload itself has to remove them.
        EXPECT_EQ(module.Unload(), 1);
    }
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD), 0);
    EXPECT_EQ(pt::InstalledHooks(WH_MOUSE), 0);
    EXPECT_EQ(pt::AllWindowSubclasses(), 0);
    EXPECT_FALSE(pt::RawKeyboardRegistered());
    // Input after the unload reaches no code of the module.
    pt::SendKey(VK_SHIFT, false, 0x2A);
    pt::PressKey('A');
    pt::PressKey('A');
    pt::SendMouse(main, WM_MOUSEWHEEL, {1, 1}, DWORD(120u << 16));
    platform::PumpInput();
    // The Shift press would have added an entry if any of the module's modifier tracking were
    // still connected.
    EXPECT_EQ(platform::GetScriptGlobal(L"downLog").a.size(), 0u);
}

} // namespace
