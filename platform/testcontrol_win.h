// Test control of the operating-system half of the simulation: the clock,
// user input, key state, windows and focus, hook statistics, recorded
// messages and injected failures. Tests and the stand-in host program only.
#pragma once

#include "pwin.h"

#include <vector>

namespace platform::test {

// Puts the operating-system half back into its starting state: real clock,
// no hooks, no queued input or messages, every key up, no windows, no
// injected failures, counters at zero. Registered modules and their string
// tables and functions stay (they stand for loaded images).
void ResetWin();

// ---- clock ---------------------------------------------------------------
// A driven clock moves only with AdvanceClock; Sleep and finite waits then
// return once the clock has been advanced past their deadline. Switching
// keeps the current reading, so time never jumps.
void UseDrivenClock(bool driven);
bool ClockIsDriven();
// Moves the driven clock on and returns once every thread waiting on the
// clock has looked at the new time (it either returned or waits again).
void AdvanceClock(DWORD milliseconds);
// Sets the clock's reading in milliseconds (GetTickCount is its low 32 bits,
// so values near 2^32 test the wrap-around). Driven clock only.
void SetClock(std::uint64_t milliseconds);
// Threads blocked in Sleep or a finite wait on the clock now.
int ClockWaiters();
// Blocks (up to a few seconds of real time) until at least count threads
// wait on the clock; false when they never do.
bool WaitForClockWaiters(int count);

// ---- user input ----------------------------------------------------------
// A key event from the user (not injected): it is queued with the clock's
// time and runs when the input is pumped. extended sets LLKHF_EXTENDED.
void SendKey(int vk, bool up, DWORD scan = 0, bool extended = false);
void PressKey(int vk);   // key-down (again: an auto-repeat)
void ReleaseKey(int vk); // key-up
void TapKey(int vk);     // key-down, then key-up
// A mouse event from the user for a window (WM_LBUTTONDOWN, WM_MOUSEWHEEL,
// ...; for the wheel, mouseData's high word is the signed rotation). Button
// messages change the button's async state; the message goes to the window.
void SendMouse(HWND window, UINT message, POINT pt, DWORD mouseData = 0);
// Input events queued and not yet pumped.
std::size_t PendingInput();

// Sets a key's state directly (async and message states alike).
void SetKeyDown(int vk, bool down);
void SetKeyToggled(int vk, bool toggled);

// Every key event that went through the low-level hooks, in order.
struct KeyRecord {
    DWORD vkCode;
    DWORD scanCode;
    DWORD flags; // LLKHF_*
    DWORD time;
    ULONG_PTR extraInfo;
    bool swallowed; // a hook returned non-zero
};
std::vector<KeyRecord> ProcessedKeys();
// Every keybd_event call, in order, as it was made.
struct InjectedKey {
    BYTE vk;
    BYTE scan;
    DWORD flags; // KEYEVENTF_*
    ULONG_PTR extraInfo;
};
std::vector<InjectedKey> InjectedKeys();
void ClearKeyLogs();

// ---- hooks ---------------------------------------------------------------
// The time a low-level hook may take before the platform gives up on it.
constexpr DWORD kLowLevelHookTimeoutMs = 300;
// Low-level hook calls (each hook's own time, without the hooks it called
// on) that took longer than that, measured on the clock.
int SlowHookCalls();
// Hooks installed of one kind.
int InstalledHooks(int idHook);

// ---- windows -------------------------------------------------------------
// Messages delivered to a window (dispatched), oldest first; null: every
// delivered message, whatever its window, plus key messages that reached no
// window because nothing had the focus.
std::vector<MSG> DeliveredMessages(HWND window);
void ClearDeliveredMessages();
// Messages waiting in a thread's queue.
std::size_t QueuedMessages(DWORD threadId);
// Makes a window belong to another process (GetWindowThreadProcessId).
void SetWindowProcess(HWND window, DWORD processId);

// ---- subclassing, sent messages, painting ----------------------------------
// Subclass procedures installed on the window, and on every window.
int WindowSubclassCount(HWND window);
int AllWindowSubclasses();
// The icon WM_SETICON set last (small or big).
HICON WindowIcon(HWND window, bool big);
// A hung window answers no sent message: SendMessageW blocks (counted here),
// SendMessageTimeoutW times out.
void SetWindowHung(HWND window, bool hung);
int BlockedSends();
// InvalidateRect and RedrawWindow calls on the window, oldest first.
struct PaintRecord {
    bool redraw;      // RedrawWindow (else InvalidateRect)
    bool wholeWindow; // no rectangle or region
    bool erase;
    UINT flags;       // RedrawWindow's flags
};
std::vector<PaintRecord> WindowPaints(HWND window);
// Messages the window's own procedure got by SendMessageW that it does not
// answer itself, oldest first.
std::vector<MSG> SentMessages(HWND window);

// ---- raw input -------------------------------------------------------------
// Queues a record and returns the handle a WM_INPUT lParam carries.
HRAWINPUT QueueRawInput(const RAWINPUT& input);
// Whether keyboard raw input is registered (and the registration).
bool RawKeyboardRegistered(RAWINPUTDEVICE* device = nullptr);
// Registrations made since the reset.
int RawInputRegistrations();

// ---- failures ------------------------------------------------------------
// The next call of the named function (e.g. "CreateThread",
// "SetWindowsHookExW", "WaitForSingleObject") fails with that error code.
void FailNextCall(const char* function, DWORD error);

} // namespace platform::test
