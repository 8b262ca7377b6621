#include "ktapmachine.h"

#include <cstdlib>

namespace ValdruneQt {

std::uint64_t TapMachine::Record::Pack() const
{
    return std::uint64_t(lastPress) | (std::uint64_t(vk) << 32) | (std::uint64_t(mask) << 40) |
           (std::uint64_t(count & 7u) << 48) | (std::uint64_t(held) << 51) | (std::uint64_t(noWait) << 52);
}

TapMachine::Record TapMachine::Record::Unpack(std::uint64_t word)
{
    Record record;
    record.lastPress = std::uint32_t(word);
    record.vk = std::uint8_t(word >> 32);
    record.mask = std::uint8_t(word >> 40);
    record.count = std::uint8_t((word >> 48) & 7u);
    record.held = (word >> 51) & 1u;
    record.noWait = (word >> 52) & 1u;
    return record;
}

TapMachine::Event TapMachine::Event::Press(std::uint32_t time, int vk, int mask, bool noWait, bool sameAsLast)
{
    Event event;
    event.kind = ePress;
    event.time = time;
    event.vk = std::uint8_t(vk);
    event.mask = std::uint8_t(mask);
    event.noWait = noWait;
    event.sameAsLast = sameAsLast;
    return event;
}

TapMachine::Event TapMachine::Event::Release(std::uint32_t time, int vk)
{
    Event event;
    event.kind = eRelease;
    event.time = time;
    event.vk = std::uint8_t(vk);
    return event;
}

TapMachine::Event TapMachine::Event::Poll(std::uint32_t time, std::uint32_t tapWindow, bool foreground,
                                          bool accelerators)
{
    Event event;
    event.kind = ePoll;
    event.time = time;
    event.tapWindow = tapWindow;
    event.foreground = foreground;
    event.accelerators = accelerators;
    return event;
}

TapMachine::Event TapMachine::Event::Reset()
{
    Event event;
    event.kind = eReset;
    return event;
}

namespace {

// Ends the open sequence with the gesture of that kind.
void Close(TapMachine::Step& step, TapMachine::GestureKind kind)
{
    TapMachine::Record& record = step.next;
    step.gesture = {kind, record.count, record.vk, record.mask};
    record.count = 0;
    record.noWait = false;
}

} // namespace

TapMachine::Step TapMachine::Apply(const Record& record, const Event& event)
{
    Step step{record, {}};
    Record& next = step.next;
    switch (event.kind) {
    case eReset:
        next = Record();
        break;

    case ePress:
        // A key-down of the key that is still down is its auto-repeat.
        if (record.held && record.vk == event.vk)
            break;
        if (event.sameAsLast && !event.noWait && record.count >= 1 && record.count < kTapCap &&
            record.vk == event.vk && record.mask == event.mask) {
            next.count = std::uint8_t(record.count + 1);
            next.lastPress = event.time;
            next.held = true;
            break;
        }
        // A new sequence; one still open ends now, as if its window had passed.
        if (record.count > 0)
            Close(step, eTaps);
        next.lastPress = event.time;
        next.vk = event.vk;
        next.mask = event.mask;
        next.count = 1;
        next.held = true;
        next.noWait = event.noWait;
        break;

    case eRelease:
        if (record.held && record.vk == event.vk)
            next.held = false;
        break;

    case ePoll: {
        if (record.count == 0)
            break;
        if (record.count >= kTapCap) {
            Close(step, eTaps);
            break;
        }
        const std::uint32_t since = event.time - record.lastPress;
        const std::uint32_t distance = std::uint32_t(std::abs(std::int64_t(std::int32_t(since))));
        if (!record.held) {
            if (record.noWait || distance >= event.tapWindow)
                Close(step, eTaps);
            break;
        }
        if (distance < event.tapWindow)
            break;
        // Held past the window: a hold that reaches the threshold opens the
        // pop-up while the key is still down; losing the host's foreground or
        // its accelerators ends the hold with the taps counted so far.
        if (since >= kHoldThresholdMs)
            Close(step, eHold);
        else if (!event.foreground || !event.accelerators)
            Close(step, eTaps);
        break;
    }
    }
    return step;
}

} // namespace ValdruneQt
