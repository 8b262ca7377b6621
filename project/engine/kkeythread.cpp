#include "kkeythread.h"

#include <QVariant>
#include <cstdlib>

#include "kinputguards.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "pmax.h"

namespace ValdruneQt {

std::atomic<bool> keyWasDown{false};
std::atomic<std::uint32_t> msgCounter{1};

namespace {
constexpr std::uint32_t kClosed = 0x80000000u;
constexpr std::uint32_t kCountMask = 0xFFu;

std::uint64_t RunWord(std::uint32_t id, int state)
{
    return (std::uint64_t(id) << 32) | std::uint32_t(state);
}

DWORD TapWindow()
{
    const int window = tapWindowMs.load();
    return DWORD(window > 0 ? window : 300);
}

// Some key other than the one timed is down (the timed key is swallowed, so
// the key state never shows it; its state is keyWasDown).
bool OtherKeyDown(DWORD timedKey)
{
    for (int vk = 1; vk < 256; ++vk) {
        if (DWORD(vk) != timedKey && GetAsyncKeyState(vk) < 0)
            return true;
    }
    return false;
}
} // namespace

struct KeyThread::Sequence {
    std::uint32_t id = 0;
    DWORD vk = 0;
    int mask = 3;
    bool noWait = false;
    std::atomic<DWORD> lastPress{0};
    // The tap count, with kClosed once the gesture is decided.
    std::atomic<std::uint32_t> word{1};

    // Closes the sequence; true with the count when this call closed it.
    bool Close(std::uint32_t& count)
    {
        const std::uint32_t before = word.fetch_or(kClosed);
        count = before & kCountMask;
        return !(before & kClosed);
    }
    bool IsClosed() const { return word.load() & kClosed; }
    std::uint32_t Count() const { return word.load() & kCountMask; }
};

void PostGesture(int code, std::uint32_t count, std::uint32_t vk, int mask, std::uint32_t counter)
{
    if (!Recipient())
        return;
    RecipientEventQt::postEventWMWithParameters(code, QVariant(uint(count)), QVariant(uint(vk)), QVariant(mask),
                                                QVariant(uint(counter)));
}

KeyThread::KeyThread() : m_Run(RunWord(0, eCreated))
{
    m_StartRoutine = &KeyThread::thFn;
    m_StartParameter = this;
}

KeyThread::~KeyThread()
{
    for (HANDLE handle : m_Retired)
        CloseHandle(handle);
    m_Retired.clear();
}

namespace {
// Whether the thread has returned; never waits.
bool HasEnded(HANDLE thread)
{
    DWORD code = 0;
    return GetExitCodeThread(thread, &code) && code != STILL_ACTIVE;
}
} // namespace

void KeyThread::PruneRetired()
{
    for (int i = m_Retired.size() - 1; i >= 0; --i) {
        if (HasEnded(m_Retired[i])) {
            CloseHandle(m_Retired[i]);
            m_Retired.remove(i);
        }
    }
}

void KeyThread::Start(DWORD time, DWORD vkCode, int modifiers, bool noWait)
{
    EndNow();
    auto sequence = std::make_shared<Sequence>();
    sequence->id = m_NextId++;
    if (m_NextId == 0)
        m_NextId = 1;
    sequence->vk = vkCode;
    sequence->mask = modifiers;
    sequence->noWait = noWait;
    sequence->lastPress = time;
    {
        std::lock_guard<std::mutex> lock(m_StartedMutex);
        m_Started.push_back(sequence);
    }
    // The previous thread may still be on its way out: keep its handle until
    // it has ended, instead of letting the wrapper close it.
    PruneRetired();
    if (m_Handle) {
        m_Retired.append(m_Handle);
        m_Handle = nullptr;
    }
    m_Current = sequence;
    m_Run = RunWord(sequence->id, eRunning);
    m_Stop = false;
    ++m_Live;
    try {
        kThread::Start();
    } catch (...) {
        --m_Live;
        {
            std::lock_guard<std::mutex> lock(m_StartedMutex);
            m_Started.pop_back();
        }
        std::uint32_t ignored = 0;
        sequence->Close(ignored);
        m_Current.reset();
        m_Run = RunWord(sequence->id, eCreateFailed);
        throw;
    }
}

KeyThread::TapResult KeyThread::KeyPressed(DWORD time)
{
    if (keyWasDown.load())
        return eTapIgnored;
    const std::shared_ptr<Sequence> sequence = m_Current;
    if (!sequence)
        return eTapRefused;
    sequence->lastPress = time;
    std::uint32_t word = sequence->word.load();
    for (;;) {
        if ((word & kClosed) || (word & kCountMask) >= kTapCap)
            return eTapRefused;
        if (sequence->word.compare_exchange_weak(word, word + 1))
            return eTapAdded;
    }
}

bool KeyThread::EndNow()
{
    const std::shared_ptr<Sequence> sequence = m_Current;
    if (!sequence)
        return false;
    std::uint32_t count = 0;
    if (!sequence->Close(count))
        return false;
    PostGesture(3136, count, sequence->vk, sequence->mask, ++msgCounter);
    return true;
}

DWORD KeyThread::GetCount() const
{
    const std::shared_ptr<Sequence> sequence = m_Current;
    if (!sequence || sequence->IsClosed())
        return 0;
    return sequence->Count();
}

int KeyThread::GetState() const
{
    const int threadState = GetThreadState();
    if (threadState == eCreateFailed)
        return threadState;
    return int(m_Run.load() & 0xFFFFFFFFu);
}

void KeyThread::RequestStop()
{
    m_Stop = true;
}

bool KeyThread::WaitForWorkers(DWORD boundMs)
{
    const DWORD start = GetTickCount();
    QVector<HANDLE> handles = m_Retired;
    if (m_Handle)
        handles.append(m_Handle);
    for (HANDLE handle : handles) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= boundMs)
            break;
        if (!HasEnded(handle))
            WaitForSingleObject(handle, boundMs - spent);
    }
    PruneRetired();
    return m_Live.load() == 0;
}

std::shared_ptr<KeyThread::Sequence> KeyThread::TakeStarted()
{
    std::lock_guard<std::mutex> lock(m_StartedMutex);
    if (m_Started.empty())
        return nullptr;
    std::shared_ptr<Sequence> sequence = m_Started.front();
    m_Started.pop_front();
    return sequence;
}

DWORD KeyThread::thFn(LPVOID parameter)
{
    if (!parameter)
        return 0;
    auto* self = static_cast<KeyThread*>(parameter);
    const std::shared_ptr<Sequence> sequence = self->TakeStarted();
    if (sequence)
        self->Run(sequence);
    // Nothing of the object is touched after this.
    --self->m_Live;
    return 1;
}

void KeyThread::Finish(const Sequence& sequence)
{
    std::uint64_t expected = RunWord(sequence.id, eRunning);
    m_Run.compare_exchange_strong(expected, RunWord(sequence.id, eFinished));
}

void KeyThread::Run(const std::shared_ptr<Sequence>& sequence)
{
    const DWORD window = TapWindow();
    bool held = false;
    while (keyWasDown.load() || !sequence->noWait) {
        if (m_Stop.load() || sequence->IsClosed()) {
            // Stopped, or ended by the hook (which posted the gesture).
            std::uint32_t ignored = 0;
            sequence->Close(ignored);
            Finish(*sequence);
            return;
        }
        if (sequence->Count() >= kTapCap) {
            held = keyWasDown.load();
            break;
        }
        const DWORD now = GetTickCount();
        const DWORD d = DWORD(std::abs(std::int32_t(now - sequence->lastPress.load())));
        if (!keyWasDown.load()) {
            if (d >= window)
                break;
            Sleep(kPollPeriodMs);
            continue;
        }
        if (d < window) {
            Sleep(kPollPeriodMs);
            continue;
        }
        // Held past the tap window. A hold that reaches the hold threshold
        // ends the wait with the key still held: the pop-up follows.
        if (DWORD(now - sequence->lastPress.load()) >= kHoldThresholdMs) {
            held = true;
            break;
        }
        const bool timedKeyDown = keyWasDown.load();
        const bool anyKeyDown = timedKeyDown || OtherKeyDown(sequence->vk);
        if (!timedKeyDown)
            break; // released meanwhile
        if (!anyKeyDown) {
            keyWasDown = false;
            break;
        }
        if (!IsFgMAXHWndExist() || !PublishedAcceleratorsEnabled()) {
            keyWasDown = false;
            break;
        }
        Sleep(kPollPeriodMs);
    }

    std::uint32_t count = 0;
    if (!sequence->Close(count)) {
        Finish(*sequence);
        return;
    }
    const std::uint32_t counter = ++msgCounter;
    if (m_Stop.load()) {
        Finish(*sequence);
        return;
    }
    if (held) {
        const DWORD since = GetTickCount() - sequence->lastPress.load();
        if (since >= kHoldThresholdMs) {
            PostGesture(3144, count, sequence->vk, sequence->mask, counter);
            Finish(*sequence);
            return;
        }
        if (count != kTapCap) {
            Finish(*sequence);
            return;
        }
    }
    PostGesture(3136, count, sequence->vk, sequence->mask, counter);
    Finish(*sequence);
}

} // namespace ValdruneQt
