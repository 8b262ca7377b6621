// The tap and hold rules on their own: sequences of timestamped events
// against the gestures they must give, without threads, clock or hooks.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ktapmachine.h"

namespace {

using ValdruneQt::TapMachine;
using Event = TapMachine::Event;

// One input of a script: a press, a release, or the gates changing (the
// worker's looks come by themselves every 50 ms).
struct Input {
    char what; // 'P' press, 'R' release, 'G' gates, 'X' reset
    std::uint32_t time;
    int vk = 'A';
    // 3 is the mask of a key pressed without a modifier; modifiers add bits to it.
    int mask = 3;
    // The script states whether a press has the key and mask of the press before it, and Play
    // hands that on as it stands. A first press is therefore false and an auto-repeat true.
    bool sameAsLast = false;
    bool noWait = false;
    // Both gates are read for a 'G' input alone and stay as set until the next one.
    bool foreground = true;
    bool accelerators = true;
};

// The argument order differs from the fields of Input: same comes right after the time because
// every press has to state it, while key, mask and no-wait mostly keep their defaults.
Input P(std::uint32_t time, bool same, int vk = 'A', int mask = 3, bool noWait = false)
{
    return {'P', time, vk, mask, same, noWait};
}
Input R(std::uint32_t time, int vk = 'A')
{
    return {'R', time, vk};
}
// Gives the machine no event of its own. The new values reach it with the next look, which may be
// up to 50 ms later.
Input Gates(std::uint32_t time, bool foreground, bool accelerators)
{
    return {'G', time, 0, 3, false, false, foreground, accelerators};
}
Input Reset(std::uint32_t time)
{
    return {'X', time};
}

// The time is that of the event or look that gave the gesture, not of the press that began it: a
// tap pressed at 0 is seen at 300.
struct Seen {
    std::uint32_t time;
    int kind;
    std::uint32_t count;
    std::uint32_t vk;
    int mask;
    bool operator==(const Seen& o) const
    {
        return time == o.time && kind == o.kind && count == o.count && vk == o.vk && mask == o.mask;
    }
};

std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "{t=" << s.time << (s.kind == TapMachine::eHold ? " hold " : " taps ") << s.count << " vk=" << s.vk
              << " mask=" << s.mask << "}";
}

Seen Taps(std::uint32_t time, std::uint32_t count, int vk = 'A', int mask = 3)
{
    return {time, TapMachine::eTaps, count, std::uint32_t(vk), mask};
}
Seen Hold(std::uint32_t time, std::uint32_t count, int vk = 'A', int mask = 3)
{
    return {time, TapMachine::eHold, count, std::uint32_t(vk), mask};
}

// Plays the inputs with a look of the worker every 50 ms from start to end
// (an input at the time of a look comes first) and lists the gestures.
std::vector<Seen> Play(const std::vector<Input>& inputs, std::uint32_t end, std::uint32_t window = 300,
                       std::uint32_t start = 0, TapMachine::Record* last = nullptr)
{
    // Each run starts from a default record, so nothing carries over from one script to the next.
    TapMachine::Record record;
    std::vector<Seen> seen;
    bool foreground = true;
    bool accelerators = true;
    std::size_t next = 0;
    // Every step passes through here: the returned record replaces the old one, and a gesture is
    // listed if there is one. One event can thus give at most one gesture.
    auto take = [&](std::uint32_t time, const TapMachine::Step& step) {
        record = step.next;
        if (step.gesture.kind != TapMachine::eNoGesture)
            seen.push_back({time, step.gesture.kind, step.gesture.count, step.gesture.vk, step.gesture.mask});
    };
    // Counts the distance from start instead of comparing absolute times, so the loop also ends
    // when the clock wraps: from 0xFFFFFF00 to start + 1000 the end is 0x2E8, yet end - start is
    // still 1000. Inputs later than the last look are not played.
    for (std::uint32_t offset = 0; offset <= end - start; offset += 50) {
        const std::uint32_t look = start + offset;
        // The signed difference keeps the order right across the wrap, for times less than 2^31 ms
        // apart. Inputs must be listed in time order, since one that is not yet due holds back
        // those behind it.
        while (next < inputs.size() && std::int32_t(inputs[next].time - look) <= 0) {
            const Input& in = inputs[next++];
            switch (in.what) {
            case 'P':
                take(in.time, TapMachine::Apply(record, Event::Press(in.time, in.vk, in.mask, in.noWait, in.sameAsLast)));
                break;
            case 'R':
                take(in.time, TapMachine::Apply(record, Event::Release(in.time, in.vk)));
                break;
            case 'G':
                // Set before the look at the same time, so gates closed at 700 already end a hold
                // in the look at 700.
                foreground = in.foreground;
                accelerators = in.accelerators;
                break;
            default:
                take(in.time, TapMachine::Apply(record, Event::Reset()));
            }
        }
        take(look, TapMachine::Apply(record, Event::Poll(look, window, foreground, accelerators)));
    }
    if (last)
        *last = record;
    return seen;
}

// The no-wait cases raise the window to 1000 ms, so that a gesture seen at 50 or 200 cannot have
// come from the window running out.
struct Case {
    const char* name;
    std::vector<Input> inputs;
    std::uint32_t end;
    std::vector<Seen> expected;
    std::uint32_t window = 300;
};

TEST(TapMachineTest, EventSequencesGiveTheirGestures)
{
    // Expected times follow from the 50 ms looks. A window is counted from the last press and ends
    // at the first look at or after that: a fifth press at 110 is due at 410 and seen at 450. A
    // press of another key ends the open sequence itself, so that gesture carries the time of the
    // press, such as 100, with no look needed.
    const Case cases[] = {
        {"one tap, at the end of its window", {P(0, false), R(80)}, 1000, {Taps(300, 1)}},
        {"three taps: one gesture, a window after the last",
         {P(0, false), R(40), P(100, true), R(140), P(200, true), R(240)},
         1000,
         {Taps(500, 3)}},
        {"the fourth tap ends the wait, held or not",
         {P(0, false), R(20), P(40, true), R(60), P(80, true), R(100), P(120, true)},
         400,
         {Taps(150, 4)}},
        {"a fifth press begins a new sequence",
         {P(0, false), R(10), P(20, true), R(30), P(40, true), R(50), P(60, true), R(70), P(110, true), R(120)},
         600,
         {Taps(100, 4), Taps(450, 1)}},
        {"auto-repeat of the held key adds no tap",
         {P(0, false), P(30, true), P(60, true), P(90, true), R(100)},
         1000,
         {Taps(300, 1)}},
        {"a hold under the threshold is one tap at the release", {P(0, false), R(1500)}, 2000, {Taps(1500, 1)}},
        {"a hold of the threshold opens the pop-up while the key is down",
         {P(0, false), R(1900)},
         2500,
         {Hold(1700, 1)}},
        {"after the pop-up, the next tap of the same key counts",
         {P(0, false), R(1900), P(2000, true), R(2050)},
         2600,
         {Hold(1700, 1), Taps(2300, 1)}},
        {"an unassigned key typed in the window changes nothing",
         {P(0, false), R(50), R(150, 'Q'), R(170, 0xA0 /* left Shift */)},
         2000,
         {Taps(300, 1)}},
        {"a key released while the timed key is held leaves it held",
         {P(0, false), R(100, 'Q'), R(1000, 'S')},
         2000,
         {Hold(1700, 1)}},
        {"another key ends the open sequence at once",
         {P(0, false), R(50), P(100, false, 'S'), R(150, 'S')},
         1000,
         {Taps(100, 1), Taps(400, 1, 'S')}},
        {"the same key under another mask ends it at once",
         {P(0, false), R(50), P(100, false, 'A', 7), R(150)},
         1000,
         {Taps(100, 1), Taps(400, 1, 'A', 7)}},
        {"another key pressed while the first is held: the first is one tap, and its release touches nothing",
         {P(0, false), P(100, false, 'S'), R(150), R(200, 'S')},
         1000,
         {Taps(100, 1), Taps(400, 1, 'S')}},
        {"no-wait: the release ends the sequence at the next look",
         {P(0, false, 'D', 3, true), R(200, 'D'), P(260, true, 'D', 3, true), R(270, 'D')},
         1500,
         {Taps(200, 1, 'D'), Taps(300, 1, 'D')},
         1000},
        {"no-wait: a second press before the look is a gesture of its own",
         {P(0, false, 'D', 3, true), R(10, 'D'), P(20, true, 'D', 3, true), R(30, 'D')},
         500,
         {Taps(20, 1, 'D'), Taps(50, 1, 'D')},
         1000},
        {"the host's foreground lost during a hold: the taps so far",
         {P(0, false), R(20), P(100, true), Gates(700, false, true), R(900)},
         1500,
         {Taps(700, 2)}},
        {"the accelerators off during a hold: the taps so far",
         {P(0, false), Gates(600, true, false), R(900)},
         1500,
         {Taps(600, 1)}},
        {"gates closed inside the window do not end a held sequence early",
         {P(0, false), Gates(100, false, false), R(200)},
         1000,
         {Taps(300, 1)}},
        {"a reset forgets the open sequence and the held key",
         {P(0, false), Reset(100), P(150, true), R(200)},
         1000,
         {Taps(450, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Play(c.inputs, c.end, c.window), c.expected);
    }
}

TEST(TapMachineTest, AReleaseClearsTheHeldFlagOnlyForTheTimedKey)
{
    TapMachine::Record last;
    // Ends at 50, after the release at 10 has been played but well before the window could close
    // the sequence.
    Play({P(0, false), R(10, 'Q')}, 50, 300, 0, &last);
    EXPECT_TRUE(last.held);
    Play({P(0, false), R(10)}, 50, 300, 0, &last);
    EXPECT_FALSE(last.held);
    // Also once the pop-up was posted for the hold.
    Play({P(0, false), R(1800)}, 1750, 300, 0, &last);
    // This run stops at 1750: the look at 1700 has given the hold, and the release at 1800 is not
    // played yet. The count is already 0, so later looks give no second gesture, while the flag
    // still says the key is down.
    EXPECT_TRUE(last.held);
    EXPECT_EQ(last.count, 0);
    // One look further, the release at 1800 is played just before the look and clears the flag.
    Play({P(0, false), R(1800)}, 1800, 300, 0, &last);
    EXPECT_FALSE(last.held);
}

TEST(TapMachineTest, TheClockMayWrapInsideASequence)
{
    // 256 ms before the 32-bit clock wraps. The tap is pressed and released before the wrap, and
    // its window ends 44 ms after it; the hold spans the wrap with the key down.
    const std::uint32_t start = 0xFFFFFF00u;
    EXPECT_EQ(Play({P(start, false), R(start + 50)}, start + 1000, 300, start), (std::vector<Seen>{Taps(start + 300, 1)}));
    EXPECT_EQ(Play({P(start, false), R(start + 1900)}, start + 2000, 300, start),
              (std::vector<Seen>{Hold(start + 1700, 1)}));
}

TEST(TapMachineTest, TheRecordSurvivesItsPacking)
{
    TapMachine::Record record;
    // The top bit is set, so a time cut short or sign-extended in the packing would show. The
    // other fields are large too: mask 31 has all the modifier bits on top of 3, and 4 is the
    // highest count a sequence reaches.
    record.lastPress = 0xDEADBEEFu;
    record.vk = 0xFE;
    record.mask = 31;
    record.count = 4;
    record.held = true;
    record.noWait = true;
    const TapMachine::Record back = TapMachine::Record::Unpack(record.Pack());
    EXPECT_EQ(back.lastPress, record.lastPress);
    EXPECT_EQ(back.vk, record.vk);
    EXPECT_EQ(back.mask, record.mask);
    EXPECT_EQ(back.count, record.count);
    EXPECT_TRUE(back.held);
    EXPECT_TRUE(back.noWait);
    // The default record must come back equal as well, as that is the state every sequence starts
    // from.
    EXPECT_EQ(TapMachine::Record::Unpack(TapMachine::Record().Pack()), TapMachine::Record());
}

} // namespace
