/*
 * Turns key presses, releases and clock ticks into tap and hold gestures by running each as an
 * event through TapMachine on one packed atomic record. The hook side enters through Start,
 * KeyPressed, KeyReleased and Reset, the worker thread through Poll, and all end in Apply, which
 * stores the new record and posts a finished gesture. StartWorker, RequestStop and WaitForWorkers
 * frame the worker's life, with m_Live telling whether it still uses the object.
 */
#include "kkeythread.h"

#include <QVariant>

#include "kinputguards.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"

namespace ValdruneQt {

std::atomic<std::uint32_t> msgCounter{1};

namespace {

DWORD TapWindow()
{
    // A setting of zero or less falls back to 300 ms.
    const int window = tapWindowMs.load();
    return DWORD(window > 0 ? window : 300);
}

} // namespace

void PostGesture(int code, std::uint32_t count, std::uint32_t vk, int mask, std::uint32_t counter)
{
    if (!Recipient())
        return;
    RecipientEventQt::postEventWMWithParameters(code, QVariant(uint(count)), QVariant(uint(vk)), QVariant(mask),
                                                QVariant(uint(counter)));
}

KeyThread::KeyThread() : m_Record(TapMachine::Record().Pack())
{
    m_StartRoutine = &KeyThread::thFn;
    m_StartParameter = this;
}

KeyThread::~KeyThread() = default;

void KeyThread::StartWorker()
{
    if (m_Live.load() > 0)
        return;
    m_Stop = false;
    // Counted before the thread exists, because thFn lowers the count when it ends; a failed start
    // takes it back below.
    ++m_Live;
    try {
        kThread::Start();
    } catch (...) {
        --m_Live;
        throw;
    }
    m_EverStarted = true;
}

void KeyThread::Apply(const TapMachine::Event& event)
{
    std::uint64_t word = m_Record.load();
    for (;;) {
        // A failed swap reloads word, so the step is computed afresh from the other side's record,
        // and a gesture tied to a lost swap is never posted.
        const TapMachine::Step step = TapMachine::Apply(TapMachine::Record::Unpack(word), event);
        const std::uint64_t next = step.next.Pack();
        if (next != word && !m_Record.compare_exchange_weak(word, next))
            continue; // the other side changed the record first: again
        const TapMachine::Gesture& gesture = step.gesture;
        // The counter rises first, so from its start of 1 the first gesture carries 2.
        if (gesture.kind != TapMachine::eNoGesture && !m_Stop.load())
            PostGesture(gesture.kind == TapMachine::eHold ? WM_SHOW_VISUAL_INTERFACE : WM_KEY_TAP, gesture.count,
                        gesture.vk, gesture.mask, ++msgCounter);
        return;
    }
}

void KeyThread::Press(DWORD time, DWORD vkCode, int modifiers, bool noWait, bool sameAsLast)
{
    if (m_Live.load() == 0)
        StartWorker();
    Apply(TapMachine::Event::Press(std::uint32_t(time), int(vkCode), modifiers, noWait, sameAsLast));
}

void KeyThread::Start(DWORD time, DWORD vkCode, int modifiers, bool noWait)
{
    Press(time, vkCode, modifiers, noWait, false);
}

void KeyThread::KeyPressed(DWORD time)
{
    const TapMachine::Record record = Record();
    Press(time, record.vk, record.mask, record.noWait, true);
}

void KeyThread::KeyReleased(DWORD time, DWORD vkCode)
{
    const TapMachine::Record record = Record();
    // The key-up of another key leaves the open sequence alone.
    if (record.held && record.vk == vkCode)
        Apply(TapMachine::Event::Release(std::uint32_t(time), int(vkCode)));
}

void KeyThread::Reset()
{
    Apply(TapMachine::Event::Reset());
}

DWORD KeyThread::GetCount() const
{
    return Record().count;
}

int KeyThread::GetState() const
{
    if (GetThreadState() == eCreateFailed)
        return eCreateFailed;
    if (Record().count > 0)
        return eRunning;
    return m_EverStarted.load() ? eFinished : eCreated;
}

void KeyThread::RequestStop()
{
    m_Stop = true;
}

bool KeyThread::WaitForWorkers(DWORD boundMs)
{
    if (m_Handle && m_Live.load() > 0)
        WaitForSingleObject(m_Handle, boundMs);
    // The count decides, not the wait's result: a worker still running after boundMs gives false.
    return m_Live.load() == 0;
}

void KeyThread::Poll()
{
    const DWORD now = GetTickCount();
    if (Record().count == 0)
        return;
    // The gates are read here, on the worker, from what the UI thread
    // published.
    const bool foreground = IsFgMAXHWndExist();
    const bool accelerators = PublishedAcceleratorsEnabled();
    Apply(TapMachine::Event::Poll(std::uint32_t(now), std::uint32_t(TapWindow()), foreground, accelerators));
}

DWORD KeyThread::thFn(LPVOID parameter)
{
    if (!parameter)
        return 0;
    auto* self = static_cast<KeyThread*>(parameter);
    while (!self->m_Stop.load()) {
        Sleep(kPollPeriodMs);
        // A stop requested during the sleep ends the loop without another poll.
        if (self->m_Stop.load())
            break;
        self->Poll();
    }
    // Must come before the count drops, since at zero the owner may destroy the object.
    self->m_State = eFinished;
    // Nothing of the object is touched after this.
    --self->m_Live;
    return 1;
}

} // namespace ValdruneQt
