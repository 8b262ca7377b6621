// Hooks, the input queue and the key state of the simulated platform.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testcontrol_win.h"

namespace {

using platform::test::KeyRecord;

// What the hooks of a test saw; hook procedures are plain functions.
struct Seen {
    // Tells the procedures apart: PassingHook records 1, SwallowingHook 2 and InjectingHook 3.
    int hook;
    DWORD vk;
    DWORD flags;
    ULONG_PTR extraInfo;
    // The wParam of a low-level keyboard hook is the window message the key will become, such as
    // WM_KEYDOWN or WM_SYSKEYDOWN.
    WPARAM message;
    int depth; // hook calls running on this thread at entry
    std::size_t pendingAtEntry;
};
// A hook procedure gets no context pointer, so the records live in globals that SetUp clears.
// Entries stand in order of entry, because each hook records before it calls on.
std::vector<Seen> seen;
// Raised before Record runs, so an outermost call is recorded with 1 and a hook reached from
// another hook with 2.
int depth = 0;
// No key has virtual-key code 0, so with that value SwallowingHook passes everything on.
DWORD swallowVk = 0;
DWORD hookThread = 0;

// Call this after raising depth and before CallNextHookEx, or the recorded depth and the order of
// entries go wrong. The fields are copied because the event structure may only be used during the
// hook call.
void Record(int hook, WPARAM wParam, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    seen.push_back({hook, event->vkCode, event->flags, event->dwExtraInfo, wParam, depth,
                    platform::test::PendingInput()});
}

LRESULT CALLBACK PassingHook(int code, WPARAM wParam, LPARAM lParam)
{
    ++depth;
    Record(1, wParam, lParam);
    hookThread = GetCurrentThreadId();
    // Win32 ignores the handle argument, so the hooks need not keep their own handle. Returning
    // the result unchanged lets a later hook's refusal reach the caller.
    const LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    --depth;
    return result;
}

LRESULT CALLBACK SwallowingHook(int code, WPARAM wParam, LPARAM lParam)
{
    ++depth;
    Record(2, wParam, lParam);
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    // A nonzero result tells the system to drop the event. As CallNextHookEx is skipped for the
    // chosen key, older hooks don't see that key either.
    LRESULT result = -1;
    if (event->vkCode != swallowVk)
        result = CallNextHookEx(nullptr, code, wParam, lParam);
    --depth;
    return result;
}

// Injects a copy of every user key-down, then tries to pump from inside.
LRESULT CALLBACK InjectingHook(int code, WPARAM wParam, LPARAM lParam)
{
    ++depth;
    Record(3, wParam, lParam);
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    // The injected copy comes back through this same hook. Without the test for LLKHF_INJECTED
    // each copy would inject another without end; the test for LLKHF_UP limits the copying to
    // key-downs.
    if (!(event->flags & LLKHF_INJECTED) && !(event->flags & LLKHF_UP)) {
        // The scan code and the extra information are marks the test finds again in InjectedKeys
        // and in the second record.
        keybd_event(BYTE(event->vkCode), 0x45, 0, 0x5EED);
        platform::PumpInput(); // must not deliver the injected event here
    }
    const LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    --depth;
    return result;
}

// Milliseconds that SlowHook spends, set by the timeout test for each case before the key is
// pressed.
DWORD slowHookMs = 0;
LRESULT CALLBACK SlowHook(int code, WPARAM wParam, LPARAM lParam)
{
    // The time passes on the test clock, not in reality, so the length of the call is exact and
    // the test doesn't wait.
    platform::test::AdvanceClock(slowHookMs);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD slowOuterMs = 0;
LRESULT CALLBACK SlowOuterHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Spent before calling on, so this time belongs to the outer hook alone, although its call
    // also encloses that of the inner one.
    platform::test::AdvanceClock(slowOuterMs);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<MSG> retrieved;
LRESULT CALLBACK MessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    // A message can be looked at with PM_NOREMOVE and later be removed, which calls the hook
    // twice. Counting removals only gives one entry for each message.
    if (code == HC_ACTION && wParam == PM_REMOVE)
        retrieved.push_back(*message);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK DiscardingKeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    // For WH_KEYBOARD, wParam is the virtual-key code itself and not a message as in the low-level
    // hooks. A nonzero result discards the key message.
    if (code == HC_ACTION && wParam == 'D')
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Gives each test a reset platform, cleared records and one window with the focus, which is where
// passed keys are delivered. The hooks write to globals, so tests that share them can't run side
// by side in one process.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetWin();
        seen.clear();
        retrieved.clear();
        depth = 0;
        swallowVk = 0;
        module = platform::RegisterModule(L"inputtest");
        focus = platform::CreateStandInWindow(L"ViewClass", L"View", nullptr);
        // SetFocus returns the window that had the focus before, so null also proves that no focus
        // was left over from an earlier test.
        ASSERT_EQ(SetFocus(focus), nullptr);
    }
    void TearDown() override { platform::test::ResetWin(); }

    // Reduces the messages delivered to a window to their codes, in order, so that a test can
    // compare the whole sequence at once and notice extra messages too.
    std::vector<UINT> MessagesAt(HWND window)
    {
        std::vector<UINT> codes;
        for (const MSG& message : platform::test::DeliveredMessages(window))
            codes.push_back(message.message);
        return codes;
    }

    HINSTANCE module = nullptr;
    HWND focus = nullptr;
};

TEST_F(InputTest, InjectedEventCarriesItsExtraInfoAndArrivesAfterTheHookReturned)
{
    ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, InjectingHook, module, 0), nullptr);
    platform::test::PressKey('A');
    platform::PumpInput();

    // One record is the user's key-down and one the injected copy. A third would mean that the
    // copy had been copied again.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].vk, DWORD('A'));
    EXPECT_EQ(seen[0].flags & LLKHF_INJECTED, 0u);
    EXPECT_EQ(seen[0].extraInfo, 0u);
    // Delivered as a new, outermost hook call, not nested in the first one.
    EXPECT_EQ(seen[1].vk, DWORD('A'));
    // Had the PumpInput call inside the hook delivered the copy, this depth would be 2.
    EXPECT_EQ(seen[1].depth, 1);
    EXPECT_NE(seen[1].flags & LLKHF_INJECTED, 0u);
    EXPECT_EQ(seen[1].extraInfo, ULONG_PTR(0x5EED));
    EXPECT_EQ(platform::test::PendingInput(), 0u);

    const auto injected = platform::test::InjectedKeys();
    ASSERT_EQ(injected.size(), 1u);
    EXPECT_EQ(injected[0].scan, 0x45);
    EXPECT_EQ(injected[0].extraInfo, ULONG_PTR(0x5EED));
    // Both key-downs passed and reached the focused window.
    EXPECT_EQ(MessagesAt(focus), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN}));
}

TEST_F(InputTest, SwallowedEventNeverReachesTheWindowAndLeavesTheKeyStateAlone)
{
    swallowVk = 'S';
    ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, SwallowingHook, module, 0), nullptr);
    platform::test::PressKey('S');
    platform::test::PressKey('P');
    platform::PumpInput();

    // The state is unchanged because it follows events that passed the hooks, not events that were
    // sent. P, sent the same way, serves as the counter-check.
    EXPECT_EQ(GetAsyncKeyState('S'), 0);
    EXPECT_EQ(GetKeyState('S'), 0);
    EXPECT_LT(GetAsyncKeyState('P'), 0);
    const auto delivered = platform::test::DeliveredMessages(focus);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].wParam, WPARAM('P'));
    // The log of processed keys also holds swallowed events, so it has two entries where the
    // window got one message.
    const auto processed = platform::test::ProcessedKeys();
    ASSERT_EQ(processed.size(), 2u);
    EXPECT_TRUE(processed[0].swallowed);
    EXPECT_FALSE(processed[1].swallowed);
}

TEST_F(InputTest, NewestHookRunsFirstAndAHookThatDoesNotCallOnEndsTheChain)
{
    ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, PassingHook, module, 0), nullptr);   // older
    ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, SwallowingHook, module, 0), nullptr); // newer
    swallowVk = 'X';
    platform::test::PressKey('Y');
    platform::test::PressKey('X');
    platform::PumpInput();

    // Y is recorded by the newer hook and then by the older one, X by the newer one alone: three
    // records instead of four.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].hook, 2);
    EXPECT_EQ(seen[1].hook, 1);
    EXPECT_EQ(seen[1].depth, 2); // reached through CallNextHookEx
    EXPECT_EQ(seen[2].hook, 2);
    EXPECT_EQ(seen[2].vk, DWORD('X'));
    EXPECT_EQ(platform::test::InstalledHooks(WH_KEYBOARD_LL), 2);
}

TEST_F(InputTest, UnhookedHookIsNoLongerCalled)
{
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, PassingHook, module, 0);
    ASSERT_TRUE(UnhookWindowsHookEx(hook));
    // The handle is used up by the first call, so a second removal must fail with an error rather
    // than succeed silently.
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HOOK_HANDLE);
    platform::test::TapKey('Q');
    platform::PumpInput();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(MessagesAt(focus), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(InputTest, RefusedInstallationsReturnNullWithAReason)
{
    // One refused call: the arguments for SetWindowsHookExW and the error it must leave behind.
    struct Case {
        int kind;
        HOOKPROC procedure;
        HINSTANCE module;
        DWORD thread;
        DWORD error;
    };
    // In order: an unknown kind of hook, no procedure, a hook for all threads without a module,
    // and a low-level hook bound to a single thread.
    const Case cases[] = {
        {99, PassingHook, module, 0, ERROR_INVALID_HOOK_FILTER},
        {WH_KEYBOARD_LL, nullptr, module, 0, ERROR_INVALID_FILTER_PROC},
        {WH_GETMESSAGE, MessageHook, nullptr, 0, ERROR_HOOK_NEEDS_HMOD},
        {WH_KEYBOARD_LL, PassingHook, module, GetCurrentThreadId(), 1429},
    };
    for (const Case& c : cases) {
        // Clears the code of the previous case, which could otherwise satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(SetWindowsHookExW(c.kind, c.procedure, c.module, c.thread), nullptr) << c.kind;
        EXPECT_EQ(GetLastError(), c.error) << c.kind;
    }
    // The injected failure is spent by one call, so the identical installation after it succeeds.
    platform::test::FailNextCall("SetWindowsHookExW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, PassingHook, module, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, PassingHook, module, 0), nullptr);
}

TEST_F(InputTest, KeyStateFollowsPassedEvents)
{
    ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, PassingHook, module, 0), nullptr);

    platform::test::PressKey(VK_SHIFT);
    platform::PumpInput();
    EXPECT_EQ(seen.back().vk, DWORD(VK_LSHIFT)); // hooks see the side
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_EQ(platform::test::DeliveredMessages(focus).back().wParam, WPARAM(VK_SHIFT)); // windows the generic key

    platform::test::SendKey(VK_CONTROL, false, 0, true); // right-hand Ctrl
    platform::PumpInput();
    EXPECT_EQ(seen.back().vk, DWORD(VK_RCONTROL));
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);

    platform::test::ReleaseKey(VK_SHIFT);
    // The release carries the same last argument as the press, so that it lets go of the
    // right-hand key that was pressed.
    platform::test::SendKey(VK_CONTROL, true, 0, true);
    platform::PumpInput();
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);

    // Alt: the system key messages and the Alt flag of the next key.
    platform::test::PressKey(VK_MENU);
    platform::test::PressKey('F');
    platform::PumpInput();
    // F was sent last, so the newest record is F itself, seen while Alt was still down.
    EXPECT_NE(seen.back().flags & LLKHF_ALTDOWN, 0u);
    EXPECT_EQ(seen.back().message, WPARAM(WM_SYSKEYDOWN));
    EXPECT_EQ(platform::test::DeliveredMessages(focus).back().message, WM_SYSKEYDOWN);
    platform::test::ReleaseKey('F');
    platform::test::ReleaseKey(VK_MENU);
    platform::PumpInput();
    EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
}

TEST_F(InputTest, NumLockToggleFollowsPassedKeyDownsOnly)
{
    BYTE state[256];
    // Bit 0 of a key's state byte is its toggle; whether the key is down is in the high bit and is
    // masked out here.
    auto numLockOn = [&] {
        EXPECT_TRUE(GetKeyboardState(state));
        return (state[VK_NUMLOCK] & 1) != 0;
    };
    EXPECT_FALSE(numLockOn());
    platform::test::TapKey(VK_NUMLOCK);
    platform::PumpInput();
    EXPECT_TRUE(numLockOn());
    // Exactly 1 means toggled on and not held; a held key would make the value negative.
    EXPECT_EQ(GetKeyState(VK_NUMLOCK), 1);

    // A held key repeats without toggling again.
    platform::test::PressKey(VK_NUMLOCK);
    // The second press comes without a release between, so it is a repeat. The toggle goes from on
    // to off once; if the repeat counted as well, it would end up on again.
    platform::test::PressKey(VK_NUMLOCK);
    platform::test::ReleaseKey(VK_NUMLOCK);
    platform::PumpInput();
    EXPECT_FALSE(numLockOn());

    swallowVk = VK_NUMLOCK;
    ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, SwallowingHook, module, 0), nullptr);
    platform::test::TapKey(VK_NUMLOCK);
    platform::PumpInput();
    EXPECT_FALSE(numLockOn());

    // Injected NumLock events change it like the user's.
    swallowVk = 0;
    // SwallowingHook is still installed, but with swallowVk at 0 it lets these events through. One
    // down and one up turn the toggle from off to on.
    keybd_event(VK_NUMLOCK, 1, 0, 7);
    keybd_event(VK_NUMLOCK, 0, KEYEVENTF_KEYUP, 7);
    platform::PumpInput();
    EXPECT_TRUE(numLockOn());
}

TEST_F(InputTest, KeyMessageDataCarriesRepeatAndTransitionBits)
{
    // The low word of lParam is the repeat count, here 1, and bits 16 to 23 hold the scan code
    // 0x13. Bit 30 says the key was down before and bit 31 that it is being released, so the
    // release carries both: 0xC0130001.
    platform::test::SendKey('R', false, 0x13);
    platform::test::SendKey('R', false, 0x13);
    platform::test::SendKey('R', true, 0x13);
    platform::PumpInput();
    const auto delivered = platform::test::DeliveredMessages(focus);
    ASSERT_EQ(delivered.size(), 3u);
    // LPARAM is signed and may be wider than 32 bits, so a set bit 31 could spread into the upper
    // half. Only the low 32 bits are compared.
    const auto bits = [](LPARAM l) { return std::uint32_t(l); };
    EXPECT_EQ(bits(delivered[0].lParam), 0x00130001u);
    EXPECT_EQ(bits(delivered[1].lParam), 0x40130001u); // repeat: previously down
    EXPECT_EQ(bits(delivered[2].lParam), 0xC0130001u); // release
}

TEST_F(InputTest, WithoutAFocusWindowAPassedKeyReachesNoWindow)
{
    SetFocus(nullptr);
    platform::test::PressKey('N');
    platform::PumpInput();
    EXPECT_TRUE(platform::test::DeliveredMessages(focus).empty());
    // The key message still exists, but its window handle is null, so it can't be found by asking
    // for the deliveries of the former focus window.
    const auto all = platform::test::DeliveredMessages(nullptr);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].hwnd, nullptr);
    EXPECT_LT(GetAsyncKeyState('N'), 0);
}

TEST_F(InputTest, HookCallsLongerThanTheTimeoutAreCounted)
{
    platform::test::UseDrivenClock(true);
    struct Case {
        DWORD outerMs;
        DWORD innerMs;
        int slow;
    };
    // Each hook's own time counts, not the time of the hooks it calls on.
    const Case cases[] = {{0, 300, 0}, {0, 301, 1}, {0, 1000, 1}, {200, 200, 0}, {301, 301, 2}};
    for (const Case& c : cases) {
        // Starts the count again and removes the hooks of the previous case, which would otherwise
        // add their own time. The driven clock is then switched on anew for the case.
        platform::test::ResetWin();
        platform::test::UseDrivenClock(true);
        slowHookMs = c.innerMs;
        slowOuterMs = c.outerMs;
        ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, SlowHook, module, 0), nullptr);
        // Installed last and therefore called first, so SlowHook runs inside its call.
        ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, SlowOuterHook, module, 0), nullptr);
        platform::test::PressKey('T');
        platform::PumpInput();
        EXPECT_EQ(platform::test::SlowHookCalls(), c.slow) << c.outerMs << "+" << c.innerMs;
    }
}

TEST_F(InputTest, InjectionFromAnotherThreadIsPumpedOnTheApplicationThread)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD_LL, PassingHook, module, 0), nullptr);
    QCoreApplication::processEvents(); // nothing left from earlier tests
    std::thread worker([] { keybd_event('W', 0x45, 0, 42); });
    worker.join();
    // The worker has ended, yet no hook has run: keybd_event only queued the event and didn't call
    // hooks on the injecting thread.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(platform::test::PendingInput(), 1u);
    // No call of PumpInput is needed here; running the Qt event loop is enough to deliver input
    // queued by another thread.
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].extraInfo, ULONG_PTR(42));
    EXPECT_EQ(hookThread, GetCurrentThreadId());
}

TEST_F(InputTest, MessageHooksSeeRetrievedMessagesOfTheirThread)
{
    ASSERT_NE(SetWindowsHookExW(WH_GETMESSAGE, MessageHook, module, GetCurrentThreadId()), nullptr);
    ASSERT_TRUE(PostMessageW(focus, WM_NCACTIVATE, 1, 0));
    platform::PumpInput();
    ASSERT_EQ(retrieved.size(), 1u);
    EXPECT_EQ(retrieved[0].message, WM_NCACTIVATE);
    EXPECT_EQ(retrieved[0].hwnd, focus);
    EXPECT_EQ(MessagesAt(focus), (std::vector<UINT>{WM_NCACTIVATE}));

    // A hook of another thread sees nothing of this one.
    platform::test::ResetWin();
    retrieved.clear();
    const HWND window = platform::CreateStandInWindow(L"ViewClass", L"View", nullptr);
    // Any id other than that of this thread will do; the installation is accepted, but the hook
    // must stay silent.
    ASSERT_NE(SetWindowsHookExW(WH_GETMESSAGE, MessageHook, module, GetCurrentThreadId() + 4), nullptr);
    ASSERT_TRUE(PostMessageW(window, WM_NCACTIVATE, 1, 0));
    platform::PumpInput();
    EXPECT_TRUE(retrieved.empty());
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x1234), WM_NULL, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(InputTest, KeyboardThreadHookMayDiscardAKeyMessageThatPassedTheLowLevelHooks)
{
    ASSERT_NE(SetWindowsHookExW(WH_KEYBOARD, DiscardingKeyboardHook, module, GetCurrentThreadId()), nullptr);
    platform::test::PressKey('D');
    platform::test::PressKey('E');
    platform::PumpInput();
    const auto delivered = platform::test::DeliveredMessages(focus);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].wParam, WPARAM('E'));
    // The key state was already updated when the low-level stage let the event pass, so discarding
    // the message afterwards doesn't undo it.
    EXPECT_LT(GetAsyncKeyState('D'), 0);
}

TEST_F(InputTest, MouseButtonsChangeTheAsyncStateAndReachTheWindow)
{
    platform::test::SendMouse(focus, WM_MBUTTONDOWN, {10, 20});
    platform::PumpInput();
    EXPECT_LT(GetAsyncKeyState(VK_MBUTTON), 0);
    platform::test::SendMouse(focus, WM_MBUTTONUP, {10, 20});
    // The wheel distance is a signed 16-bit value in the high word. -240 becomes 0xFF10 as an
    // unsigned 16-bit number and 0xFF100000 after the shift; the check below reverses this through
    // int16_t.
    platform::test::SendMouse(focus, WM_MOUSEWHEEL, {10, 20}, DWORD(std::uint16_t(-240)) << 16);
    platform::PumpInput();
    EXPECT_EQ(GetAsyncKeyState(VK_MBUTTON), 0);
    const auto delivered = platform::test::DeliveredMessages(focus);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2].message, WM_MOUSEWHEEL);
    EXPECT_EQ(std::int16_t(delivered[2].wParam >> 16), -240);
}

} // namespace
