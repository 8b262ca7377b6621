// The clock, threads, waits, errors and their texts.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "testcontrol_win.h"

namespace {

// A gate the thread routines wait at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable condition;
    // Guarded by the mutex and never set back, so a gate once opened lets every later caller
    // through at once.
    bool open = false;
    void Open()
    {
        // Setting the flag under the lock means a waiter can't miss the notification between
        // testing the flag and going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        condition.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before sleeping and after each wake-up, which covers a gate that
        // is already open as well as a spurious wake-up.
        condition.wait(lock, [this] { return open; });
    }
};

// Shared between a test and the threads it starts, so it must outlive them: a test with a local
// one has to wait for its threads before it returns.
struct RoutineData {
    Gate gate;
    std::atomic<bool> ran{false};
    std::atomic<DWORD> threadId{0};
};

// The flag is stored before the id, so a reader that has seen ran may still find the old threadId.
// Read the id after waiting for the thread to end. The result 42 becomes the exit code.
DWORD WINAPI GatedRoutine(LPVOID parameter)
{
    auto* data = static_cast<RoutineData*>(parameter);
    data->ran = true;
    data->threadId = GetCurrentThreadId();
    data->gate.Pass();
    return 42;
}

DWORD WINAPI QuickRoutine(LPVOID parameter)
{
    static_cast<RoutineData*>(parameter)->ran = true;
    return 7;
}

std::wstring ErrorText(DWORD code)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence
    // the cast. The system allocates the text, and the caller has to release it with LocalFree.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text),
                                        0, nullptr);
    // On failure no buffer was handed over, so there is nothing to free.
    if (!length)
        return L"";
    std::wstring result(text, length);
    LocalFree(text);
    return result;
}

class ClockAndThreadTest : public ::testing::Test {
protected:
    void SetUp() override { platform::test::ResetWin(); }
    void TearDown() override { platform::test::ResetWin(); }
};

TEST_F(ClockAndThreadTest, DrivenClockMakesASleepExact)
{
    platform::test::UseDrivenClock(true);
    const DWORD start = GetTickCount();
    std::atomic<DWORD> woke{0};
    std::thread sleeper([&] {
        Sleep(300);
        woke = GetTickCount();
    });
    // The clock must not move before the sleeper is waiting. Otherwise its 300 ms would begin at a
    // later time, and the two steps below would no longer wake it.
    ASSERT_TRUE(platform::test::WaitForClockWaiters(1));
    platform::test::AdvanceClock(299);
    EXPECT_EQ(platform::test::ClockWaiters(), 1); // still asleep one millisecond before
    platform::test::AdvanceClock(1);
    EXPECT_EQ(platform::test::ClockWaiters(), 0);
    // Only after the join is the stored wake-up time certain to be there; until then woke may
    // still be 0.
    sleeper.join();
    EXPECT_EQ(woke.load() - start, 300u);
}

TEST_F(ClockAndThreadTest, DrivenClockMakesAWaitTimeoutExact)
{
    platform::test::UseDrivenClock(true);
    RoutineData data;
    HANDLE thread = CreateThread(nullptr, 0, GatedRoutine, &data, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    std::atomic<DWORD> result{0};
    // The wait needs a thread of its own, because this one has to move the clock that ends it.
    std::thread waiter([&] { result = WaitForSingleObject(thread, 300); });
    ASSERT_TRUE(platform::test::WaitForClockWaiters(1));
    platform::test::AdvanceClock(299);
    EXPECT_EQ(platform::test::ClockWaiters(), 1);
    platform::test::AdvanceClock(1);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);

    // The time-out ended the wait and not the thread, which still stands at the gate and uses
    // data. It must finish before data goes out of scope.
    data.gate.Open();
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    // An ended thread stays signaled, so further waits succeed at once, even without any time
    // allowed.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST_F(ClockAndThreadTest, TickCountAndPerformanceCounterReadTheOneClock)
{
    platform::test::UseDrivenClock(true);
    // This sets 0xFFFFFFF6. Adding 25 passes 32 bits and leaves 15 in GetTickCount, yet the
    // unsigned difference still comes out as 25.
    platform::test::SetClock(0xFFFFFFFFull - 9); // ten milliseconds before the wrap
    LARGE_INTEGER frequency{}, before{}, after{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    const DWORD tickBefore = GetTickCount();
    platform::test::AdvanceClock(25);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_EQ(tickBefore, 0xFFFFFFF6u);
    EXPECT_EQ(GetTickCount(), 15u);
    EXPECT_EQ(DWORD(GetTickCount() - tickBefore), 25u);
    // Counter steps divided by steps per second, times 1000, gives milliseconds. Multiplying first
    // keeps the integer division from losing the fraction.
    EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 25);
}

TEST_F(ClockAndThreadTest, SuspendedThreadRunsOnResumeAndReportsItsExitCode)
{
    RoutineData data;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, GatedRoutine, &data, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Both calls return the count from before the call. CREATE_SUSPENDED made it 1, this raises it
    // to 2, the next call lowers it to 1, and only the one after that lets the thread start.
    EXPECT_EQ(SuspendThread(thread), 1u); // not begun: it can be held further
    EXPECT_EQ(ResumeThread(thread), 2u);
    EXPECT_FALSE(data.ran.load());
    EXPECT_EQ(ResumeThread(thread), 1u);
    // It makes no difference whether the thread has reached the gate by now, as an open gate also
    // lets late arrivals pass.
    data.gate.Open();
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(data.ran.load());
    EXPECT_EQ(data.threadId.load(), id);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_TRUE(CloseHandle(thread));
    // The first call gave up the handle, so every later use, the wait below included, must report
    // it as invalid.
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_FAILED);
}

TEST_F(ClockAndThreadTest, RunningThreadCannotBeSuspendedOrTerminated)
{
    // Kept for the life of the process: the thread outlives its handle,
    // which is closed below, and may still read it after the test.
    static RoutineData* const kept = new RoutineData;
    auto& data = *kept;
    HANDLE thread = CreateThread(nullptr, 0, GatedRoutine, &data, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // A thread that hasn't begun may still be suspended, so the refusals below hold only once the
    // routine is known to be running.
    while (!data.ran.load())
        std::this_thread::yield();
    EXPECT_EQ(SuspendThread(thread), DWORD(-1));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(TerminateThread(thread, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(ErrorText(GetLastError()), L"The request is not supported.");
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Closing the handle leaves the thread running to its end.
    EXPECT_TRUE(CloseHandle(thread));
    data.gate.Open();
}

TEST_F(ClockAndThreadTest, ThreadTerminatedBeforeItBeganNeverRuns)
{
    RoutineData data;
    HANDLE thread = CreateThread(nullptr, 0, QuickRoutine, &data, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread gets the given exit code and counts as ended without its routine having been
    // called, so waiting for it returns at once.
    EXPECT_TRUE(TerminateThread(thread, 99));
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 99u);
    // The suspend count from creation is still reported, but resuming no longer starts anything.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_FALSE(data.ran.load());
    EXPECT_TRUE(CloseHandle(thread));
}

TEST_F(ClockAndThreadTest, InjectedFailuresCarryTheirErrorCodeAndText)
{
    // The failure is tied to the name of the function and spent by its next call; the same call
    // further down succeeds.
    platform::test::FailNextCall("CreateThread", ERROR_NOT_ENOUGH_MEMORY);
    RoutineData data;
    EXPECT_EQ(CreateThread(nullptr, 0, QuickRoutine, &data, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(ErrorText(ERROR_NOT_ENOUGH_MEMORY), L"Not enough memory is available for this operation.");
    HANDLE thread = CreateThread(nullptr, 0, QuickRoutine, &data, 0, nullptr); // only the next call failed
    ASSERT_NE(thread, nullptr);
    // Only the wait is made to fail. The thread runs on unharmed, and the repeated wait finds its
    // end.
    platform::test::FailNextCall("WaitForSingleObject", ERROR_ACCESS_DENIED);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));

    // An unknown code has no text; a fixed buffer that is too small fails.
    wchar_t buffer[8];
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, buffer, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // Without FORMAT_MESSAGE_ALLOCATE_BUFFER the size counts in characters, and a text that
    // doesn't fit into 8 is refused rather than cut.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_HANDLE, 0, buffer, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(ClockAndThreadTest, LastErrorBelongsToEachThread)
{
    SetLastError(ERROR_INVALID_PARAMETER);
    // Starts at 1, so the 0 expected below can only come from the new thread's own last error.
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ClockAndThreadTest, SchedulingValuesAreKeptPerThread)
{
    RoutineData data;
    HANDLE thread = CreateThread(nullptr, 0, GatedRoutine, &data, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Starts as TRUE to show that the call overwrites it. The value tells whether the boost is
    // disabled, so FALSE is the normal state.
    BOOL disabled = TRUE;
    EXPECT_TRUE(GetThreadPriorityBoost(thread, &disabled));
    EXPECT_FALSE(disabled);
    EXPECT_TRUE(SetThreadPriorityBoost(thread, TRUE));
    EXPECT_TRUE(GetThreadPriorityBoost(thread, &disabled));
    EXPECT_TRUE(disabled);
    // The result is the previous mask, so this first call yields the default one. Putting that
    // back returns the 1 set here, and an empty mask is refused with 0.
    const DWORD_PTR all = SetThreadAffinityMask(thread, 1);
    EXPECT_NE(all, 0u);
    EXPECT_EQ(SetThreadAffinityMask(thread, all), 1u);
    EXPECT_EQ(SetThreadAffinityMask(thread, 0), 0u);
    EXPECT_EQ(SetThreadIdealProcessor(thread, 0), 0u);
    EXPECT_EQ(SetThreadIdealProcessor(thread, 1000), DWORD(-1));
    EXPECT_EQ(GetThreadPriority(reinterpret_cast<HANDLE>(0x77)), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // With the gate opened before the thread is resumed, the routine runs straight through.
    data.gate.Open();
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
}

TEST_F(ClockAndThreadTest, MessageWaitReturnsForAQueuedMessageOrTheThreadsEnd)
{
    RoutineData data;
    HANDLE thread = CreateThread(nullptr, 0, GatedRoutine, &data, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    PostQuitMessage(3);
    // One handle is waited for, so index 0 stands for the thread and index 1 for a message. The
    // thread is still held at its gate, so only the quit message can end this wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    // The queue has to be empty here, or the next wait would return for a message instead of for
    // the thread's end.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    data.gate.Open();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);

    // Messages posted to a thread by id land in its queue.
    DWORD id = 0;
    HANDLE second = CreateThread(nullptr, 0, QuickRoutine, &data, CREATE_SUSPENDED, &id);
    // The thread hasn't begun yet, but its queue already takes messages.
    EXPECT_TRUE(PostThreadMessageW(id, WM_APP, 1, 2));
    EXPECT_EQ(platform::test::QueuedMessages(id), 1u);
    EXPECT_FALSE(PostThreadMessageW(0xFFFF0, WM_APP, 1, 2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    ResumeThread(second);
    WaitForSingleObject(second, INFINITE);
    CloseHandle(second);
    CloseHandle(thread);
}

TEST_F(ClockAndThreadTest, ProcessHeapAllocatesZeroedBlocks)
{
    auto* block = static_cast<SECURITY_ATTRIBUTES*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SECURITY_ATTRIBUTES)));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->lpSecurityDescriptor, nullptr);
    EXPECT_EQ(block->bInheritHandle, FALSE);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
    // The value is not a heap handle, so the call must fail before the block matters at all.
    EXPECT_FALSE(HeapFree(reinterpret_cast<HANDLE>(0x5), 0, nullptr));
}

} // namespace

// Runs without the fixture and therefore has to reset the platform itself.
TEST(ZeroTimeoutWait, OnlyTestsTheStateEvenWithADrivenClock)
{
    platform::test::ResetWin();
    platform::test::UseDrivenClock(true);
    // Created suspended, so it can't have ended by the first wait. The lambda captures nothing,
    // which lets it convert to a plain function pointer.
    HANDLE thread = CreateThread(nullptr, 0, [](void*) -> DWORD { return 7; }, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // Nobody moves the clock in this test, so a wait that blocked here would hang instead of
    // failing.
    EXPECT_EQ(WaitForSingleObject(thread, 0), DWORD(WAIT_TIMEOUT)) << "a zero time-out never blocks";
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(thread, 0), DWORD(WAIT_OBJECT_0));
    CloseHandle(thread);
    // No TearDown does this here, and later tests may need the real clock.
    platform::test::UseDrivenClock(false);
}
