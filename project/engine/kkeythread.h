// The tap-timing worker: turns the key presses the keyboard hook reports
// into one gesture, a number of taps (1 to 4) of one key under one modifier
// mask, or a long hold, and posts it to the event recipient.
//
// The hook and the worker share one record (TapMachine): the hook applies
// the presses and releases it sees, the worker looks at the clock every
// 50 ms; each applies its event with one compare-and-swap, so neither waits
// for the other, and whichever decides a gesture posts it. One worker
// thread lives from the hooks' installation to their removal, so a key-down
// never has to create a thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "kthread.h"
#include "ktapmachine.h"

namespace ValdruneQt {

// Increased before every gesture message posted; starts at 1.
extern std::atomic<std::uint32_t> msgCounter;

// The fixed timing rules.
constexpr DWORD kHoldThresholdMs = TapMachine::kHoldThresholdMs;
constexpr DWORD kPollPeriodMs = 50;
constexpr std::uint32_t kTapCap = TapMachine::kTapCap;
// How long the hooks' removal waits for the worker.
constexpr DWORD kWorkerStopBoundMs = 500;

class KeyThread : public kThread {
public:
    KeyThread();
    // The caller stops the worker first (RequestStop and WaitForWorkers).
    ~KeyThread() override;

    // Starts the worker thread unless it runs. Throws when the thread cannot
    // be created (the state is then eCreateFailed).
    void StartWorker();

    // A key-down of an assigned key that reached the tap logic (see
    // TapMachine::ePress); a sequence it ends is posted at once. Starts the
    // worker when it does not run, and throws as StartWorker.
    void Press(DWORD time, DWORD vkCode, int modifiers, bool noWait, bool sameAsLast);
    // Begins a sequence: one tap of the key under the mask, pressed at time.
    void Start(DWORD time, DWORD vkCode, int modifiers, bool noWait);
    // A further press of the sequence's key and mask (nothing while the key
    // is held: an auto-repeat).
    virtual void KeyPressed(DWORD time);
    // The key-up of any key the user let go of.
    void KeyReleased(DWORD time, DWORD vkCode);
    // Nothing open, nothing held; nothing posted.
    void Reset();

    // The shared record as it is now.
    TapMachine::Record Record() const { return TapMachine::Record::Unpack(m_Record.load()); }
    // The held flag (keyWasDown): the timed key is down.
    bool KeyWasDown() const { return Record().held; }
    // The open sequence's tap count (0 when none is open), and eRunning
    // while a sequence is open, eFinished after (eCreateFailed when the
    // worker could not be made).
    DWORD GetCount() const;
    int GetState() const;

    // Asks the worker to end without posting.
    void RequestStop();
    // Waits up to boundMs for the worker to end; true when it does not run.
    bool WaitForWorkers(DWORD boundMs);
    int RunningWorkers() const { return m_Live.load(); }

    static DWORD thFn(LPVOID parameter);

private:
    void Apply(const TapMachine::Event& event);
    void Poll();

    std::atomic<std::uint64_t> m_Record;
    std::atomic<int> m_Live{0};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_EverStarted{false};
};

// Posts a gesture message (count, key, mask, sequence number) to the
// recipient when one exists. Any thread.
void PostGesture(int code, std::uint32_t count, std::uint32_t vk, int mask, std::uint32_t counter);

} // namespace ValdruneQt
