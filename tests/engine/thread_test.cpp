// The thread wrapper and the mode name list.
#include <QString>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "kkeythread.h"
#include "kmodelist.h"
#include "kthread.h"
#include "valdrune_test_env.h"

namespace engine_test {
namespace {

using namespace ValdruneQt;
namespace pt = platform::test;

// A wrapper whose routine waits until released.
class GateThread : public kThread {
public:
    GateThread()
    {
        // The thread starts with these two inherited members. The static routine has no object of
        // its own, so this travels as its parameter, and the object must outlive the running
        // thread.
        m_StartRoutine = &GateThread::Routine;
        m_StartParameter = this;
    }
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};

private:
    // Counts the run before it starts waiting, so a nonzero count tells a test that the worker has
    // really entered the routine.
    static DWORD Routine(LPVOID parameter)
    {
        auto* self = static_cast<GateThread*>(parameter);
        ++self->runs;
        while (!self->release.load())
            Sleep(1);
        return 0;
    }
};

class ThreadTest : public valdrune_test::PluginTest {};

TEST_F(ThreadTest, StartWaitAndAFailedCreation)
{
    GateThread thread;
    EXPECT_EQ(thread.GetThreadState(), kThread::eCreated);
    // Released before the start, so neither of the two runs can block its Wait.
    thread.release = true;
    thread.Start();
    // The routine may already have returned here; the state must read running all the same.
    EXPECT_EQ(thread.GetThreadState(), kThread::eRunning);
    const HANDLE first = thread.GetHandle();
    ASSERT_NE(first, nullptr);
    thread.Wait();
    thread.Start();
    EXPECT_NE(thread.GetHandle(), nullptr);
    thread.Wait();
    EXPECT_EQ(thread.runs.load(), 2);

    pt::FailNextCall("CreateThread", ERROR_NOT_ENOUGH_MEMORY);
    try {
        thread.Start();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("Thread create failed: ", 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("Thread create failed: ").size()) << "the system's text follows";
        // The limit counts from the 20 characters before the colon, so the colon, the space and
        // the system's text share 255 characters.
        EXPECT_LE(text.size(), std::string("Thread create failed").size() + 255);
    }
    EXPECT_EQ(thread.GetThreadState(), kThread::eCreateFailed);
    // The handle of the earlier successful run must not survive the failed start.
    EXPECT_EQ(thread.GetHandle(), nullptr);
}

TEST_F(ThreadTest, TerminateWithoutAThreadDoesNothing)
{
    GateThread thread;
    EXPECT_NO_THROW(thread.Terminate());
    EXPECT_NO_THROW(thread.Wait());
    EXPECT_NO_THROW(thread.WaitWithMessages());
    EXPECT_EQ(thread.GetThreadState(), kThread::eCreated);
}

TEST_F(ThreadTest, ARunningThreadCannotBeSuspendedHereAndSaysSo)
{
    GateThread thread;
    thread.Start();
    // Without this loop the suspend could be tried before the routine has begun.
    while (thread.runs.load() == 0)
        std::this_thread::yield();
    try {
        thread.Suspend();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("SuspendThread() failed: ", 0), 0u);
    }
    EXPECT_EQ(thread.GetThreadState(), kThread::eRunning);
    EXPECT_EQ(thread.SetPriority(THREAD_PRIORITY_ABOVE_NORMAL), TRUE);
    EXPECT_EQ(thread.GetPriority(), THREAD_PRIORITY_ABOVE_NORMAL);
    thread.release = true;
    thread.Wait();
}

TEST_F(ThreadTest, AQuitMessageEndsTheMessagePumpingWait)
{
    GateThread thread;
    thread.Start();
    const HWND window = platform::CreateStandInWindow(L"Pump", L"", nullptr);
    PostMessageW(window, WM_USER + 1, 0, 0);
    PostQuitMessage(0);
    thread.WaitWithMessages(); // returns although the thread still runs
    bool delivered = false;
    for (const MSG& m : pt::DeliveredMessages(window))
        delivered |= m.message == WM_USER + 1;
    EXPECT_TRUE(delivered);
    // Released only now, so the first wait can have ended by the quit message alone.
    thread.release = true;
    // If the quit message were still queued, this wait could end early and the zero-timeout check
    // below could fail.
    thread.WaitWithMessages();
    EXPECT_EQ(WaitForSingleObject(thread.GetHandle(), 0), WAIT_OBJECT_0);
}

TEST_F(ThreadTest, TheWorkerRoutineRefusesANullParameter)
{
    // Called directly on the test's own thread, so no thread is created.
    EXPECT_EQ(KeyThread::thFn(nullptr), 0u);
}

TEST(ModeListTest, AppendFindAndClear)
{
    ModeList list;
    EXPECT_EQ(list.Find("vertex"), nullptr);
    list.Append("global");
    list.Append("vertex");
    // The duplicate is stored as a node of its own, which makes the list global, vertex, vertex.
    list.Append("vertex");
    ModeList::Node* found = list.Find("vertex");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->prev, list.Head());
    EXPECT_EQ(found->next, list.Tail()) << "the first of two equal names";
    // Names are compared with their case.
    EXPECT_EQ(list.Find("Vertex"), nullptr);
    EXPECT_EQ(list.Tail()->prev, found);
    list.Clear();
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
    // An append after Clear must start a fresh list, with one node as both head and tail and no
    // link to the freed ones.
    list.Append("edge");
    EXPECT_EQ(list.Head(), list.Tail());
    EXPECT_EQ(list.Head()->prev, nullptr);
    EXPECT_EQ(list.Head()->next, nullptr);
}

} // namespace
} // namespace engine_test
