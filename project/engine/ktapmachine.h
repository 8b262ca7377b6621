// The tap and hold rules of the key engine as a small state machine. The
// state the keyboard hook and the tap-timing worker share is one record
// (the timed key, its mask, the tap count, the time of the last counted
// press, the held flag and the no-wait flag); every change is a function of
// that record and one timestamped event, and says which gesture, if any, is
// now decided. Nothing here reads the clock, the keys or the windows, posts
// or injects: the hook and the worker gather what an event needs and act on
// the result.
//
// The record packs into one 64-bit word, so the hook and the worker apply
// their events with a compare-and-swap and neither ever waits for the other.
#pragma once

#include <cstdint>

namespace ValdruneQt {

class TapMachine {
public:
    // The fixed rules.
    static constexpr std::uint32_t kHoldThresholdMs = 1700;
    static constexpr std::uint32_t kTapCap = 4;

    struct Record {
        std::uint32_t lastPress = 0; // time of the last counted press (ms)
        std::uint8_t vk = 0;         // the timed key
        std::uint8_t mask = 3;       // its modifier mask
        std::uint8_t count = 0;      // taps of the open sequence; 0: none open
        bool held = false;           // the timed key is down (keyWasDown)
        bool noWait = false;         // the open sequence ends at the release

        std::uint64_t Pack() const;
        static Record Unpack(std::uint64_t word);
        bool operator==(const Record& other) const { return Pack() == other.Pack(); }
        bool operator!=(const Record& other) const { return !(*this == other); }
    };

    enum EventKind {
        // A key-down of an assigned key that reached the tap logic. sameAsLast:
        // the previous key-down that reached the tap logic had this key and
        // mask; noWait: the key's shortcut is of the "3DSMax Classic" kind.
        ePress,
        // The key-up of any key (the held flag follows the timed key only).
        eRelease,
        // The worker's look at the clock, with the foreground and accelerator
        // gates as they are now.
        ePoll,
        // The hooks are installed or removed: nothing is open or held.
        eReset,
    };

    struct Event {
        EventKind kind = ePoll;
        std::uint32_t time = 0;
        std::uint8_t vk = 0;
        std::uint8_t mask = 3;
        bool noWait = false;
        bool sameAsLast = false;
        std::uint32_t tapWindow = 300;
        bool foreground = true;
        bool accelerators = true;

        static Event Press(std::uint32_t time, int vk, int mask, bool noWait, bool sameAsLast);
        static Event Release(std::uint32_t time, int vk);
        static Event Poll(std::uint32_t time, std::uint32_t tapWindow, bool foreground, bool accelerators);
        static Event Reset();
    };

    enum GestureKind {
        eNoGesture = 0,
        eTaps = 1, // WM_KEY_TAP with the count
        eHold = 2, // WM_SHOW_VISUAL_INTERFACE: held for the hold threshold
    };

    struct Gesture {
        GestureKind kind = eNoGesture;
        std::uint32_t count = 0;
        std::uint32_t vk = 0;
        int mask = 3;
    };

    struct Step {
        Record next;
        Gesture gesture;
    };

    // The record after the event, and the gesture the event decided.
    static Step Apply(const Record& record, const Event& event);
};

} // namespace ValdruneQt
