// The one clock behind GetTickCount, the performance counter, Sleep and
// every finite wait: the real steady clock, or a clock that tests drive.
#include "pwin_internal.h"
#include "testcontrol_win.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using platform::detail::SyncMutex;

// The clock starts at an arbitrary uptime, well away from zero.
constexpr std::int64_t kStartMicros = 1000000LL * 1000;
// How long (real time) test control waits for waiting threads to react.
constexpr auto kReactBound = std::chrono::seconds(10);

// Microseconds of the steady clock, whose zero point is arbitrary; realOffset turns them into the
// program's reading.
std::int64_t SteadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<bool> driven{false};
std::atomic<std::int64_t> drivenMicros{kStartMicros};
// Real clock reading = SteadyMicros() + realOffset.
std::atomic<std::int64_t> realOffset{kStartMicros - SteadyMicros()};

// Represents one wait with a deadline. seenGeneration is the last clock change after which that
// wait compared the time with its deadline.
struct ClockWaiter {
    std::uint64_t seenGeneration = 0;
};
// Guarded by SyncMutex().
// Kept for the life of the process, like the mutex and conditions: a
// worker thread may still wait on the clock while static objects are
// destroyed at exit.
std::vector<ClockWaiter*>& clockWaiters = *new std::vector<ClockWaiter*>;
// Counts clock changes, so AdvanceClock can tell which waiters have taken in the latest one.
std::uint64_t generation = 0;

// Shared by all waits on threads, messages and time, so every notification wakes them all and each
// must test its own condition again.
std::condition_variable& WakeCondition()
{
    static auto* condition = new std::condition_variable;
    return *condition;
}

// Signalled when a waiter registers, catches up with a clock change or leaves; test control waits
// on it.
std::condition_variable& AckCondition()
{
    static auto* condition = new std::condition_variable;
    return *condition;
}

// Sets both clocks to the same reading, so that switching between them causes no jump.
void SetReading(std::int64_t micros)
{
    drivenMicros = micros;
    realOffset = micros - SteadyMicros();
}

} // namespace

namespace platform::detail {

std::int64_t NowMicros()
{
    if (driven.load())
        return drivenMicros.load();
    return SteadyMicros() + realOffset.load();
}

std::mutex& SyncMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

void NotifyWaiters()
{
    WakeCondition().notify_all();
}

// Waits until ready() holds or the deadline passes, and returns the final ready(). The lock must
// hold SyncMutex(), and ready runs under it, so it must not lock that mutex again. A condition
// already met wins over a deadline already past.
bool WaitOnClock(std::unique_lock<std::mutex>& lock, bool withDeadline, std::int64_t deadlineMicros,
                 const std::function<bool()>& ready)
{
    ClockWaiter self;
    if (withDeadline) {
        self.seenGeneration = generation;
        clockWaiters.push_back(&self);
        AckCondition().notify_all();
    }
    for (;;) {
        if (ready())
            break;
        const std::int64_t now = NowMicros();
        if (withDeadline && now >= deadlineMicros)
            break;
        // Reached only after both tests failed at the current reading, so AdvanceClock may count
        // this waiter as having reacted.
        if (withDeadline) {
            self.seenGeneration = generation;
            AckCondition().notify_all();
        }
        // On the real clock the wait lasts for the time left. On the driven clock real time means
        // nothing, so only a notification can wake it.
        if (withDeadline && !driven.load())
            WakeCondition().wait_for(lock, std::chrono::microseconds(deadlineMicros - now));
        else
            WakeCondition().wait(lock);
    }
    // self lives on this stack frame, so its pointer must leave the list before returning. Leaving
    // also satisfies an AdvanceClock that is waiting for this thread.
    if (withDeadline) {
        clockWaiters.erase(std::find(clockWaiters.begin(), clockWaiters.end(), &self));
        AckCondition().notify_all();
    }
    return ready();
}

void ResetClock()
{
    platform::test::UseDrivenClock(false);
}

} // namespace platform::detail

// The conversion to 32 bits makes the count wrap around after about 49.7 days.
DWORD GetTickCount()
{
    return DWORD(platform::detail::NowMillis());
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 10000000; // 100 ns ticks
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // One microsecond is 10 ticks, matching the frequency above: 1 ms gives 10000.
    count->QuadPart = platform::detail::NowMicros() * 10;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock<std::mutex> lock(SyncMutex());
    const bool finite = milliseconds != INFINITE;
    const std::int64_t deadline = platform::detail::NowMicros() + std::int64_t(milliseconds) * 1000;
    // The condition is never true, so posts and thread exits wake the loop without ending the
    // sleep. With INFINITE it does not return.
    platform::detail::WaitOnClock(lock, finite, deadline, [] { return false; });
}

namespace platform::test {

void UseDrivenClock(bool useDriven)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    // The current reading is taken before the switch and given to both clocks, so time continues
    // from the same value. The notification makes waiters choose their kind of wait anew.
    const std::int64_t now = detail::NowMicros();
    SetReading(now);
    driven = useDriven;
    ++generation;
    detail::NotifyWaiters();
}

bool ClockIsDriven()
{
    return driven.load();
}

// Does nothing on the real clock. Otherwise it moves time on and waits until every deadline wait
// has either ended or gone back to waiting. With a sleeper due in 1000 ms, advancing by 400 leaves
// it listed with the new generation; a further 600 ends it.
void AdvanceClock(DWORD milliseconds)
{
    std::unique_lock<std::mutex> lock(SyncMutex());
    if (!driven.load())
        return;
    SetReading(drivenMicros.load() + std::int64_t(milliseconds) * 1000);
    const std::uint64_t current = ++generation;
    detail::NotifyWaiters();
    // Waiting releases SyncMutex(), which the woken threads need in order to react. After
    // kReactBound it returns even if some have not.
    AckCondition().wait_for(lock, kReactBound, [current] {
        return std::all_of(clockWaiters.begin(), clockWaiters.end(),
                           [current](const ClockWaiter* waiter) { return waiter->seenGeneration >= current; });
    });
}

// Sets an absolute reading and, unlike AdvanceClock, does not wait for the waiters to react.
void SetClock(std::uint64_t milliseconds)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (!driven.load())
        return;
    SetReading(std::int64_t(milliseconds) * 1000);
    ++generation;
    detail::NotifyWaiters();
}

// Counts waits with a deadline only; infinite waits are not in the list.
int ClockWaiters()
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    return int(clockWaiters.size());
}

// Lets a test make sure that threads are really waiting before it moves the clock. Returns false
// if fewer than count have registered within kReactBound of real time.
bool WaitForClockWaiters(int count)
{
    std::unique_lock<std::mutex> lock(SyncMutex());
    return AckCondition().wait_for(lock, kReactBound, [count] { return int(clockWaiters.size()) >= count; });
}

} // namespace platform::test
