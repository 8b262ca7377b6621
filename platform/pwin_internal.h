// Shared inside the operating-system half of the simulation; not for
// plug-in code or tests.
#pragma once

#include "pwin.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform::detail {

// Injected failures: true (and the last error set) when the next call of
// this function was told to fail.
bool TakeFault(const char* function);

// ---- the clock -------------------------------------------------------------
std::int64_t NowMicros();
inline std::uint64_t NowMillis()
{
    return std::uint64_t(NowMicros() / 1000);
}

// One lock and one condition for everything a thread can block on: the
// clock, thread ends and message queues. Whoever changes such state under
// the lock calls NotifyWaiters().
std::mutex& SyncMutex();
void NotifyWaiters();
// Blocks (lock held on entry and exit) until ready() holds or, when
// withDeadline, the clock reaches deadlineMicros. Returns ready().
bool WaitOnClock(std::unique_lock<std::mutex>& lock, bool withDeadline, std::int64_t deadlineMicros,
                 const std::function<bool()>& ready);

// ---- threads and queues ------------------------------------------------------
// Appends a message to a thread's queue; false when the thread is unknown.
bool PostToThread(DWORD threadId, const MSG& message);
// Takes (or copies, when !remove) the first matching message of the calling
// thread's queue. windowsOnly skips messages without a window.
bool TakeFromQueue(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove, bool windowsOnly);

// ---- windows -----------------------------------------------------------------
// The thread that made a window; 0 when the handle is not a window.
DWORD WindowThread(HWND window);
// The focus window, whichever thread asks.
HWND FocusWindowAnyThread();
// Follows the Qt application's active window, once connected (application
// thread only; does nothing elsewhere or without a QApplication).
void FollowQtActiveWindow();

// ---- messages to windows, raw input ---------------------------------------------
// Runs the window's subclass chain and its own procedure (pwin_subclass.cpp).
LRESULT DeliverToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A key event that passed the low-level hooks, as raw input for the
// registered target (pwin_rawinput.cpp).
void DeliverRawKeyboard(int sideKey, DWORD scan, bool extended, bool up);

// ---- resets ------------------------------------------------------------------
void ResetCore();
void ResetClock();
void ResetThreads();
void ResetInput();
void ResetWindows();
void ResetSubclassing();
void ResetRawInput();

} // namespace platform::detail
