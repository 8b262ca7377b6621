// The tap-timing worker: turns the key presses the keyboard hook reports
// into one gesture, a number of taps (1 to 4) of one key under one modifier
// mask, or a long hold, and posts it to the event recipient. One thread runs
// per tap sequence.
//
// A sequence is closed exactly once, atomically: either by its thread when
// its tap window has passed (or at the fourth tap, or when a hold ends), or
// by the hook when a new sequence must start at once. A tap that arrives
// after the close is refused, and the hook starts a new sequence with it, so
// no tap is lost. The hook never waits for a thread.
#pragma once

#include <QVector>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "kthread.h"

namespace ValdruneQt {

// Held flag of the key being timed, shared by the hook and the worker.
extern std::atomic<bool> keyWasDown;
// Increased before every gesture message posted; starts at 1.
extern std::atomic<std::uint32_t> msgCounter;

// The fixed timing rules.
constexpr DWORD kHoldThresholdMs = 1700;
constexpr DWORD kPollPeriodMs = 50;
constexpr std::uint32_t kTapCap = 4;
// How long the hooks' removal waits for a running worker.
constexpr DWORD kWorkerStopBoundMs = 500;

class KeyThread : public kThread {
public:
    enum TapResult {
        eTapAdded = 0,   // counted in the running sequence
        eTapIgnored = 1, // the key is still held (an auto-repeat): nothing
        eTapRefused = 2, // no open sequence takes it: start a new one
    };

    KeyThread();
    // Closes the handles of finished threads. The caller stops the threads
    // first (RequestStop and WaitForWorkers).
    ~KeyThread() override;

    // Begins a sequence: one tap of the key under the mask, pressed at time.
    // A sequence still open is ended first, its gesture posted at once.
    // Throws when the thread cannot be created (the state is then
    // eCreateFailed).
    void Start(DWORD time, DWORD vkCode, int modifiers, bool noWait);
    // A further press of the sequence's key and mask.
    virtual TapResult KeyPressed(DWORD time);
    // Ends the open sequence now and posts its gesture as if its tap window
    // had passed. False when no sequence was open.
    bool EndNow();

    // The open sequence's tap count (0 when none is open) and the state of
    // the newest sequence's thread.
    DWORD GetCount() const;
    int GetState() const;

    // Asks every running thread to end without posting.
    void RequestStop();
    // Waits up to boundMs for every thread to end; true when none runs.
    bool WaitForWorkers(DWORD boundMs);
    int RunningWorkers() const { return m_Live.load(); }

    static DWORD thFn(LPVOID parameter);

private:
    struct Sequence;
    std::shared_ptr<Sequence> TakeStarted();
    void Run(const std::shared_ptr<Sequence>& sequence);
    void Finish(const Sequence& sequence);
    void PruneRetired();

    std::shared_ptr<Sequence> m_Current; // UI thread only
    std::mutex m_StartedMutex;
    std::deque<std::shared_ptr<Sequence>> m_Started; // handed to new threads
    QVector<HANDLE> m_Retired;                      // earlier threads' handles
    std::atomic<std::uint64_t> m_Run;               // sequence id << 32 | state
    std::atomic<int> m_Live{0};
    std::atomic<bool> m_Stop{false};
    std::uint32_t m_NextId = 1;
};

// Posts a gesture message (count, key, mask, sequence number) to the
// recipient when one exists. Any thread.
void PostGesture(int code, std::uint32_t count, std::uint32_t vk, int mask, std::uint32_t counter);

} // namespace ValdruneQt
