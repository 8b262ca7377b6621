/*
 * Wraps one Win32 thread handle, from creation through waiting, suspending and scheduling settings
 * to closing. Start must come first: it fills the handle that the other calls work on. Wait,
 * WaitWithMessages and Terminate return quietly without a handle, while the suspend, priority and
 * affinity calls pass it straight to Windows. A failed Windows call ends in ThrowLastError, which
 * raises std::runtime_error, so callers need no return code to detect failure.
 */
#include "kthread.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace ValdruneQt {

namespace {
// The longest error text, as the system's description is cut to fit.
constexpr int kErrorTextMax = 256;
} // namespace

kThread::kThread()
{
    m_Security = static_cast<SECURITY_ATTRIBUTES*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                             sizeof(SECURITY_ATTRIBUTES)));
    // If the allocation fails the pointer stays null, which CreateThread accepts as default
    // security with a handle that is not inherited, the same settings as filled in here.
    if (m_Security) {
        m_Security->nLength = sizeof(SECURITY_ATTRIBUTES);
        m_Security->lpSecurityDescriptor = nullptr;
        m_Security->bInheritHandle = FALSE;
    }
}

kThread::~kThread()
{
    if (m_Security)
        HeapFree(GetProcessHeap(), 0, m_Security);
    m_Security = nullptr;
    // Closing the handle does not stop the thread; one that is still running carries on after this
    // object is gone.
    if (m_Handle)
        CloseHandle(m_Handle);
    m_Handle = nullptr;
}

void kThread::ThrowLastError(const char* step)
{
    // Read first, because the allocations and system calls below may overwrite the thread's last
    // error.
    const DWORD error = GetLastError();
    std::string text = step;
    wchar_t* system = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error,
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        reinterpret_cast<LPWSTR>(&system), 0, nullptr);
    std::string suffix = ": ";
    if (length && system)
        suffix += QString::fromWCharArray(system, int(length)).toStdString();
    if (system)
        LocalFree(system);
    // The limit counts bytes of the suffix, including its ": ", but not the step text: at most 255
    // bytes, so 253 of the system's description.
    if (int(suffix.size()) > kErrorTextMax - 1)
        suffix.resize(std::size_t(kErrorTextMax - 1));
    text += suffix;
    throw std::runtime_error(text);
}

void kThread::Start()
{
    // A second Start drops the earlier handle without waiting for its thread, which can then no
    // longer be waited for here.
    if (m_Handle) {
        CloseHandle(m_Handle);
        m_Handle = nullptr;
    }
    // Set before the call because the new thread may already run before CreateThread returns.
    m_State = eRunning;
    m_Handle = CreateThread(m_Security, m_StackSize, m_StartRoutine, m_StartParameter, m_CreationFlags, &m_ThreadId);
    if (!m_Handle) {
        m_State = eCreateFailed;
        ThrowLastError("Thread create failed");
    }
}

// The handle stays open after the wait, so a repeated Wait on a finished thread returns at once.
void kThread::Wait()
{
    if (!m_Handle)
        return;
    if (WaitForSingleObject(m_Handle, INFINITE) == WAIT_FAILED)
        ThrowLastError("Wait for thread failed");
}

DWORD kThread::Suspend()
{
    // The result is the suspend count before the call: 0 means the thread was running.
    const DWORD previous = SuspendThread(m_Handle);
    if (previous == DWORD(-1))
        ThrowLastError("SuspendThread() failed");
    m_State = eSuspended;
    return previous;
}

DWORD kThread::Resume()
{
    const DWORD previous = ResumeThread(m_Handle);
    if (previous == DWORD(-1))
        ThrowLastError("ResumeThread() failed");
    m_State = eRunning;
    return previous;
}

void kThread::Terminate()
{
    if (!m_Handle)
        return;
    if (!TerminateThread(m_Handle, 0))
        ThrowLastError("kThread::Terminate failed");
    m_State = eTerminated;
    // Reached only on success; with the handle cleared, a later Wait returns immediately.
    CloseHandle(m_Handle);
    m_Handle = nullptr;
}

// Keeps the calling thread's windows responsive while it waits. It also returns on WM_QUIT, so a
// return does not prove that the thread has ended.
void kThread::WaitWithMessages()
{
    if (!m_Handle)
        return;
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(1, &m_Handle, FALSE, INFINITE, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return;
        if (result == WAIT_OBJECT_0 + 1) {
            bool quit = false;
            MSG message;
            // Empties the whole queue, since the wait wakes only for input that arrived after the
            // queue was last examined.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    quit = true;
                    // The remaining messages are still dispatched before the method returns.
                    continue;
                }
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (quit)
                return;
            continue;
        }
        // A wait that cannot be made would fail again at once: report it
        // instead of spinning.
        if (result == WAIT_FAILED)
            ThrowLastError("Wait for thread failed");
    }
}

BOOL kThread::SetPriority(int priority)
{
    const BOOL result = SetThreadPriority(m_Handle, priority);
    if (!result)
        ThrowLastError("SetThreadPriority() failed");
    return result;
}

int kThread::GetPriority()
{
    const int priority = GetThreadPriority(m_Handle);
    if (priority == THREAD_PRIORITY_ERROR_RETURN)
        ThrowLastError("GetThreadPriority() failed");
    return priority;
}

BOOL kThread::SetPriorityBoost(bool disable)
{
    const BOOL result = SetThreadPriorityBoost(m_Handle, disable ? TRUE : FALSE);
    if (!result)
        ThrowLastError("SetThreadPriorityBoost() failed");
    return result;
}

bool kThread::GetPriorityBoost()
{
    BOOL disabled = FALSE;
    if (!GetThreadPriorityBoost(m_Handle, &disabled))
        ThrowLastError("GetThreadPriorityBoost() failed");
    // True means that boosting is off, in line with the argument of SetPriorityBoost.
    return disabled != FALSE;
}

DWORD_PTR kThread::SetAffinityMask(DWORD mask)
{
    const DWORD_PTR previous = SetThreadAffinityMask(m_Handle, mask);
    // Here 0 marks failure, since a valid earlier mask has at least one bit set.
    if (!previous)
        ThrowLastError("SetThreadAffinityMask() failed");
    return previous;
}

DWORD kThread::SetIdealProcessor(unsigned index)
{
    const DWORD previous = SetThreadIdealProcessor(m_Handle, index);
    if (previous == DWORD(-1))
        ThrowLastError("SetThreadIdealProcessor failed");
    return previous;
}

} // namespace ValdruneQt
