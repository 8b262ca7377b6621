// Threads over POSIX threads (std::thread), thread handles, thread ids and
// the per-thread message queues.
#include "pwin_internal.h"
#include "testcontrol_win.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <vector>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

using platform::detail::NotifyWaiters;
using platform::detail::SyncMutex;
using platform::detail::TakeFault;

// State of one thread, shared by the handle table and the thread itself, so it outlives whichever
// lets go first. The fields are guarded by SyncMutex(), except that id, routine and parameter are
// set before the thread starts and only read afterwards.
struct ThreadObject {
    DWORD id = 0;
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;
    // The routine is not entered while this is above zero.
    DWORD suspendCount = 0;
    bool began = false;     // the routine has been entered
    bool signalled = false; // the routine returned, or the thread was terminated unstarted
    bool terminated = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    BOOL boostDisabled = FALSE;
    DWORD_PTR affinity = 0;
    DWORD idealProcessor = 0;
};

// Everything below is guarded by SyncMutex().
std::map<std::uintptr_t, std::shared_ptr<ThreadObject>>& Handles()
{
    static auto* handles = new std::map<std::uintptr_t, std::shared_ptr<ThreadObject>>;
    return *handles;
}
// Handle values go up in steps of 4 and are not reused, not even after ResetThreads, so a stale
// handle fails the lookup instead of naming a newer thread.
std::uintptr_t nextHandle = 0x1000;
std::map<DWORD, std::deque<MSG>>& Queues()
{
    static auto* queues = new std::map<DWORD, std::deque<MSG>>;
    return *queues;
}
// Ids that accept posted messages. An id enters when CreateThread assigns it or on the first
// GetCurrentThreadId of another thread, and leaves when the thread ends.
std::set<DWORD>& LiveThreadIds()
{
    static auto* ids = new std::set<DWORD>;
    return *ids;
}

std::atomic<DWORD> nextThreadId{0x1004};

// One bit for each processor, at most 32. A hardware count of 0, meaning unknown, is treated as 1.
// For 8 processors the mask is (1 << 8) - 1 = 0xFF; 32 is handled apart because shifting a 32-bit
// value by 32 is undefined.
DWORD ProcessorMask()
{
    const unsigned count = std::max(1u, std::min(32u, std::thread::hardware_concurrency()));
    return count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1u);
}

// Gives the thread its id on first use and forgets the id (and its queue)
// when the thread ends.
struct ThreadIdentity {
    DWORD id = 0;
    // Runs at thread exit and takes SyncMutex(), so a thread must not end while holding it. A
    // thread that never asked for an id has nothing to remove.
    ~ThreadIdentity()
    {
        if (!id)
            return;
        std::lock_guard<std::mutex> lock(SyncMutex());
        LiveThreadIds().erase(id);
        Queues().erase(id);
    }
};
thread_local ThreadIdentity identity;

// Gives a created thread the id that CreateThread already reserved and registered; otherwise
// GetCurrentThreadId would hand out a second one.
void AdoptId(DWORD id)
{
    identity.id = id;
}

// The caller must hold SyncMutex(). The returned reference keeps the object alive even if the
// handle is closed during a wait.
std::shared_ptr<ThreadObject> FindLocked(HANDLE handle)
{
    auto found = Handles().find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == Handles().end())
        return nullptr;
    return found->second;
}

// Body of each created thread. It waits until it is neither suspended nor still undecided, runs
// the routine, then publishes the exit code and wakes the waiters.
void ThreadMain(std::shared_ptr<ThreadObject> object)
{
    AdoptId(object->id);
    {
        std::unique_lock<std::mutex> lock(SyncMutex());
        // No deadline is given, so a suspended thread does not count as a clock waiter and
        // AdvanceClock does not wait for it.
        platform::detail::WaitOnClock(lock, false, 0,
                                      [&] { return object->suspendCount == 0 || object->terminated; });
        // Terminated before it began: TerminateThread has already set the exit code and the
        // signal, so the routine is simply not run.
        if (object->terminated)
            return;
        // Set under the same lock as the test above, so TerminateThread either stops the thread
        // before this point or finds it begun.
        object->began = true;
    }
    // Called without the lock, because the routine may use any function here that takes
    // SyncMutex().
    const DWORD result = object->routine(object->parameter);
    std::lock_guard<std::mutex> lock(SyncMutex());
    // The exit code and the signal change under one lock, so a waiter that sees the signal also
    // finds the final code.
    object->exitCode = result;
    object->signalled = true;
    NotifyWaiters();
}

// Runs body with the thread of the handle, under the lock; an unknown
// handle fails with ERROR_INVALID_HANDLE.
template <typename Result, typename Body>
Result WithThread(HANDLE handle, Result failure, Body body)
{
    // The lock is held while body runs, so body must not call anything that takes SyncMutex()
    // again. NotifyWaiters is fine, as it does not lock.
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto object = FindLocked(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return failure;
    }
    return body(*object);
}

} // namespace

// The first call on a thread locks SyncMutex() to register the id, so callers must not hold that
// mutex. Ids rise by 4, and a thread keeps its id until it ends.
DWORD GetCurrentThreadId()
{
    if (!identity.id) {
        identity.id = nextThreadId.fetch_add(4);
        std::lock_guard<std::mutex> lock(SyncMutex());
        LiveThreadIds().insert(identity.id);
    }
    return identity.id;
}

DWORD GetCurrentProcessId()
{
    // A read of the process's own record on the real platform, not a system
    // call: asked once.
    static const DWORD id = DWORD(::getpid());
    return id;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES /*attributes*/, SIZE_T /*stackSize*/, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId)
{
    if (TakeFault("CreateThread"))
        return nullptr;
    if (!routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->id = nextThreadId.fetch_add(4);
    object->routine = routine;
    object->parameter = parameter;
    // A suspended thread does start as a real thread, but ThreadMain holds it back until the count
    // drops to 0.
    object->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
    object->affinity = ProcessorMask();
    HANDLE handle = nullptr;
    {
        // The handle and id are registered before the thread starts, so messages can be posted to
        // it from the moment it exists.
        std::lock_guard<std::mutex> lock(SyncMutex());
        handle = reinterpret_cast<HANDLE>(nextHandle);
        nextHandle += 4;
        Handles()[reinterpret_cast<std::uintptr_t>(handle)] = object;
        LiveThreadIds().insert(object->id);
    }
    try {
        // The thread is detached and owns a reference to the object; waiting goes through the
        // signalled flag rather than a join.
        std::thread(ThreadMain, object).detach();
    } catch (...) {
        // std::thread throws if no thread can be started. The registration is undone so that
        // neither a handle nor a live id remains for it.
        std::lock_guard<std::mutex> lock(SyncMutex());
        Handles().erase(reinterpret_cast<std::uintptr_t>(handle));
        LiveThreadIds().erase(object->id);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = object->id;
    return handle;
}

// Only the start of a thread can be held back. Once its routine is running the call fails with
// ERROR_NOT_SUPPORTED. On success it returns the count before the increase, so a fresh suspended
// thread gives 1 and ends at 2.
DWORD SuspendThread(HANDLE thread)
{
    if (TakeFault("SuspendThread"))
        return DWORD(-1);
    return WithThread(thread, DWORD(-1), [](ThreadObject& object) -> DWORD {
        if (object.began && !object.signalled) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return DWORD(-1);
        }
        return object.suspendCount++;
    });
}

// Returns the count before the decrease. From 2 it returns 2 and the thread stays held; from 1 it
// returns 1 and wakes ThreadMain; from 0 it returns 0 and changes nothing.
DWORD ResumeThread(HANDLE thread)
{
    if (TakeFault("ResumeThread"))
        return DWORD(-1);
    return WithThread(thread, DWORD(-1), [](ThreadObject& object) -> DWORD {
        const DWORD previous = object.suspendCount;
        if (previous > 0 && --object.suspendCount == 0)
            NotifyWaiters();
        return previous;
    });
}

// Ends a thread that has not entered its routine. One already signalled succeeds and keeps its
// exit code; one whose routine is running is refused.
BOOL TerminateThread(HANDLE thread, DWORD exitCode)
{
    if (TakeFault("TerminateThread"))
        return FALSE;
    return WithThread(thread, FALSE, [exitCode](ThreadObject& object) -> BOOL {
        if (object.signalled)
            return TRUE;
        if (object.began) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        // This flag releases ThreadMain from its wait even if suspendCount is still above zero.
        object.terminated = true;
        object.signalled = true;
        object.exitCode = exitCode;
        NotifyWaiters();
        return TRUE;
    });
}

// Gives STILL_ACTIVE until the routine returns or the thread is terminated.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithThread(thread, FALSE, [exitCode](ThreadObject& object) -> BOOL {
        *exitCode = object.exitCode;
        return TRUE;
    });
}

// The signal is never reset, so waiting again on a finished thread succeeds at once.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    if (TakeFault("WaitForSingleObject"))
        return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(SyncMutex());
    auto object = FindLocked(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // A zero time-out only tests the state.
    if (milliseconds == 0)
        return object->signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    const bool finite = milliseconds != INFINITE;
    // For INFINITE the deadline is computed but ignored, because finite is false. The 64-bit cast
    // comes before the multiplication, which would overflow 32 bits from about 4295 seconds on.
    const std::int64_t deadline = platform::detail::NowMicros() + std::int64_t(milliseconds) * 1000;
    const bool done = platform::detail::WaitOnClock(lock, finite, deadline,
                                                    [&] { return object->signalled; });
    return done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// Drops only the table's reference. A running thread and waits already under way hold their own
// and carry on.
BOOL CloseHandle(HANDLE handle)
{
    if (TakeFault("CloseHandle"))
        return FALSE;
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (Handles().erase(reinterpret_cast<std::uintptr_t>(handle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (TakeFault("SetThreadPriority"))
        return FALSE;
    const bool valid = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
                       priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
    // The priority is tested inside the body, so an unknown handle is reported before a bad
    // priority. The value is only stored.
    return WithThread(thread, FALSE, [&](ThreadObject& object) -> BOOL {
        if (!valid) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        object.priority = priority;
        return TRUE;
    });
}

int GetThreadPriority(HANDLE thread)
{
    if (TakeFault("GetThreadPriority"))
        return THREAD_PRIORITY_ERROR_RETURN;
    return WithThread(thread, THREAD_PRIORITY_ERROR_RETURN, [](ThreadObject& object) { return object.priority; });
}

BOOL SetThreadPriorityBoost(HANDLE thread, BOOL disableBoost)
{
    if (TakeFault("SetThreadPriorityBoost"))
        return FALSE;
    return WithThread(thread, FALSE, [&](ThreadObject& object) -> BOOL {
        object.boostDisabled = disableBoost ? TRUE : FALSE;
        return TRUE;
    });
}

BOOL GetThreadPriorityBoost(HANDLE thread, PBOOL boostDisabled)
{
    if (TakeFault("GetThreadPriorityBoost"))
        return FALSE;
    if (!boostDisabled) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithThread(thread, FALSE, [&](ThreadObject& object) -> BOOL {
        *boostDisabled = object.boostDisabled;
        return TRUE;
    });
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask)
{
    if (TakeFault("SetThreadAffinityMask"))
        return 0;
    return WithThread(thread, DWORD_PTR(0), [&](ThreadObject& object) -> DWORD_PTR {
        // An empty mask, or one with a bit beyond the available processors, is refused. With 4
        // processors the mask is 0xF, so 0x10 fails. Success returns the earlier mask, which is
        // never 0, so 0 always means failure.
        if (mask == 0 || (mask & ~DWORD_PTR(ProcessorMask())) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const DWORD_PTR previous = object.affinity;
        object.affinity = mask;
        return previous;
    });
}

DWORD SetThreadIdealProcessor(HANDLE thread, DWORD idealProcessor)
{
    if (TakeFault("SetThreadIdealProcessor"))
        return DWORD(-1);
    constexpr DWORD kQueryOnly = 32;
    return WithThread(thread, DWORD(-1), [&](ThreadObject& object) -> DWORD {
        // This value asks for the current setting without changing it, so it must be tested before
        // the range check, which would refuse it.
        if (idealProcessor == kQueryOnly)
            return object.idealProcessor;
        // The number of set bits is the number of processors, so valid values run from 0 to that
        // number minus 1.
        if (idealProcessor >= std::bitset<32>(ProcessorMask()).count()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return DWORD(-1);
        }
        const DWORD previous = object.idealProcessor;
        object.idealProcessor = idealProcessor;
        return previous;
    });
}

// ---- message queues ----------------------------------------------------------

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (TakeFault("PostThreadMessageW"))
        return FALSE;
    MSG posted{nullptr, message, wParam, lParam, GetTickCount(), {0, 0}};
    if (!platform::detail::PostToThread(threadId, posted)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // The exit code travels in wParam. WM_QUIT is an ordinary queue entry without a window, placed
    // behind the messages already posted.
    MSG quit{nullptr, WM_QUIT, WPARAM(exitCode), 0, GetTickCount(), {0, 0}};
    platform::detail::PostToThread(GetCurrentThreadId(), quit);
}

// Waits for any one of the handles or for a message in the caller's queue; waiting for all is
// refused. The message stays queued for TakeFromQueue to fetch.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD /*wakeMask*/)
{
    if (TakeFault("MsgWaitForMultipleObjects"))
        return WAIT_FAILED;
    if (waitAll || (count > 0 && !handles) || count > 64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Fetched before locking, since the first call on a thread takes SyncMutex() itself.
    const DWORD self = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(SyncMutex());
    // Holding the objects rather than the handles keeps the wait valid if another thread closes a
    // handle meanwhile.
    std::vector<std::shared_ptr<ThreadObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = FindLocked(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(object);
    }
    DWORD result = WAIT_TIMEOUT;
    // Handles are tested in order, before the queue. With count 2, a signalled second thread gives
    // WAIT_OBJECT_0 + 1, and a message gives WAIT_OBJECT_0 + 2 only if neither thread is
    // signalled.
    auto ready = [&] {
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->signalled) {
                result = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        auto queue = Queues().find(self);
        if (queue != Queues().end() && !queue->second.empty()) {
            result = WAIT_OBJECT_0 + count;
            return true;
        }
        return false;
    };
    if (milliseconds == 0)
        return ready() ? result : WAIT_TIMEOUT;
    const bool finite = milliseconds != INFINITE;
    const std::int64_t deadline = platform::detail::NowMicros() + std::int64_t(milliseconds) * 1000;
    if (!platform::detail::WaitOnClock(lock, finite, deadline, ready))
        return WAIT_TIMEOUT;
    return result;
}

namespace platform::detail {

// Fails for an id that is not live, so no queue is created for a finished thread. The wake-up lets
// a MsgWaitForMultipleObjects on that thread look at its queue again.
bool PostToThread(DWORD threadId, const MSG& message)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (!LiveThreadIds().count(threadId))
        return false;
    Queues()[threadId].push_back(message);
    NotifyWaiters();
    return true;
}

// Copies the oldest matching message of the calling thread and, if remove is set, takes it out;
// those skipped keep their order. A null window matches any message, including those without a
// window. It never waits.
bool TakeFromQueue(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove, bool windowsOnly)
{
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto queue = Queues().find(self);
    if (queue == Queues().end())
        return false;
    for (auto it = queue->second.begin(); it != queue->second.end(); ++it) {
        if (windowsOnly && !it->hwnd)
            continue;
        if (window && it->hwnd != window)
            continue;
        // Two zeros mean no filter; otherwise both bounds are inclusive.
        if ((filterMin || filterMax) && (it->message < filterMin || it->message > filterMax))
            continue;
        *message = *it;
        if (remove)
            queue->second.erase(it);
        return true;
    }
    return false;
}

// Empties the queues but keeps the live ids, so threads still running can go on receiving
// messages.
void ResetThreads()
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    // Running threads keep their own reference; only the handles go.
    Handles().clear();
    for (auto& queue : Queues())
        queue.second.clear();
}

} // namespace platform::detail

namespace platform::test {

std::size_t QueuedMessages(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto queue = Queues().find(threadId);
    return queue == Queues().end() ? 0 : queue->second.size();
}

} // namespace platform::test
