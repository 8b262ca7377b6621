// A small wrapper over one operating-system thread: start routine and
// parameter, handle, identifier, state and creation settings, with start,
// wait, suspend, resume, terminate, a message-pumping wait and the priority
// and affinity calls. Every failing system call is reported by throwing a
// std::runtime_error whose text names the step and ends with the system's
// description of the error.
#pragma once

#include <atomic>

#include "pwin.h"

namespace ValdruneQt {

class kThread {
public:
    enum State {
        eCreated = 1,
        eRunning = 2,
        eSuspended = 3,
        eCreateFailed = 4,
        eTerminated = 5,
        eFinished = 6,
    };

    kThread();
    // Frees the security attributes and closes the handle; the thread itself
    // is neither waited for nor stopped.
    virtual ~kThread();

    kThread(const kThread&) = delete;
    kThread& operator=(const kThread&) = delete;

    // Closes the previous handle and creates a new thread running the start
    // routine with the start parameter.
    virtual void Start();
    // Waits without a bound for the thread to end; nothing without a handle.
    virtual void Wait();
    virtual DWORD Suspend();
    virtual DWORD Resume();
    // Only with a handle; the handle is closed afterwards.
    virtual void Terminate();
    // Waits for the thread while dispatching the calling thread's messages;
    // a WM_QUIT among them ends the wait.
    virtual void WaitWithMessages();
    virtual BOOL SetPriority(int priority);
    virtual int GetPriority();
    virtual BOOL SetPriorityBoost(bool disable);
    virtual bool GetPriorityBoost();
    virtual DWORD_PTR SetAffinityMask(DWORD mask);
    virtual DWORD SetIdealProcessor(unsigned index);

    int GetThreadState() const { return m_State.load(); }
    HANDLE GetHandle() const { return m_Handle; }
    DWORD GetThreadId() const { return m_ThreadId; }

protected:
    // Throws the step's text followed by ": " and the system's message for
    // GetLastError().
    [[noreturn]] static void ThrowLastError(const char* step);

    // Written by the controlling thread and, at its end, by the routine.
    std::atomic<int> m_State{eCreated};
    LPTHREAD_START_ROUTINE m_StartRoutine = nullptr;
    LPVOID m_StartParameter = nullptr;
    HANDLE m_Handle = nullptr;
    DWORD m_ThreadId = 0;
    SECURITY_ATTRIBUTES* m_Security = nullptr;
    DWORD m_StackSize = 0;
    DWORD m_CreationFlags = 0;
};

} // namespace ValdruneQt
