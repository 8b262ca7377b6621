// Random key sequences against an oracle that knows, from the press and
// release times it generated, which gestures are taps (and how many) and
// which are holds. Other keys are typed inside tap windows and during holds:
// unassigned keys, a key the host binds ("override" off) and modifiers. The
// gestures posted must be exactly those, in order; no key is left down in
// the host, no hook call is slow, and nothing stays open.
#include <map>
#include <random>

#include "engine_test_env.h"

namespace engine_test {
namespace {

class PropertyTest : public EngineTest {};

struct Action {
    DWORD time;
    int vk;
    bool down;
};

struct Expected {
    int code;
    int count;
    int vk;
    int mask;
    bool operator==(const Expected& o) const
    {
        return code == o.code && count == o.count && vk == o.vk && mask == o.mask;
    }
};

std::ostream& operator<<(std::ostream& os, const Expected& e)
{
    return os << "{" << (e.code == WM_KEY_TAP ? "taps " : e.code == WM_SHOW_VISUAL_INTERFACE ? "hold " : "other ")
              << e.count << ", vk " << e.vk << ", mask " << e.mask << "}";
}

// Builds one random sequence of gestures and the gestures it must give.
// Timing (tap window 300 ms, hold threshold 1700 ms, worker looks every
// 50 ms): the presses of one gesture lie at most 230 ms apart; a gesture of
// the same key and mask follows at least 450 ms after the last one; a hold
// is released 1800 ms or more after its press, a short hold between 400 and
// 1500 ms.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : m_Random(seed) {}

    void Build(DWORD start, std::vector<Action>& actions, std::vector<Expected>& expected)
    {
        DWORD t = start;
        m_Latest = start;
        int lastKey = 0;
        int lastMask = 0;
        DWORD quietUntil = 0;
        const int gestures = 2 + Pick(4);
        for (int g = 0; g < gestures; ++g) {
            // The gesture's key and modifier.
            const int keys[] = {'A', 'S', 'D', VK_CLEAR};
            const int key = keys[Pick(4)];
            const int modifierKeys[] = {0, VK_LSHIFT, VK_LCONTROL, VK_RMENU};
            const int modifierBits[] = {0, 4, 8, 16};
            int m = Pick(4);
            if (key == 'S' && m == 0)
                m = 1 + Pick(3); // plain S is the host's own ("override" off)
            const int mask = 3 + modifierBits[m];
            const int counted = key == VK_CLEAR ? VK_NUMPAD5 : key;
            // Every key typed before is up again.
            t = std::max(t, m_Latest + 5);
            if (counted == lastKey && mask == lastMask)
                t = std::max(t, quietUntil);
            t += DWORD(Pick(120));
            if (m)
                Add(actions, t++, modifierKeys[m], true);

            if (key == 'D') {
                // "3DSMax Classic": every press is a gesture of its own.
                const int presses = 1 + Pick(3);
                for (int p = 0; p < presses; ++p) {
                    const DWORD length = Press(actions, t, key, mask);
                    expected.push_back({length >= 1800 ? int(WM_SHOW_VISUAL_INTERFACE) : int(WM_KEY_TAP), 1, counted,
                                        mask});
                    t += length + 20 + DWORD(Pick(200));
                }
            } else {
                const int taps = 1 + Pick(4);
                // The last press may be held: a hold, or a short hold.
                const int last = taps == 4 ? 0 : Pick(3);
                DWORD lastPress = t;
                for (int p = 0; p < taps; ++p) {
                    lastPress = t;
                    const bool final = p == taps - 1;
                    DWORD length = 10 + DWORD(Pick(70));
                    if (final && last == 1)
                        length = 1800 + DWORD(Pick(400));
                    else if (final && last == 2)
                        length = 400 + DWORD(Pick(1100));
                    Add(actions, t, key, true);
                    if (length >= 400) {
                        Noise(actions, t + 320, t + length - 100, mask, true);
                        for (DWORD r = t + 33; r < t + length; r += 33 + DWORD(Pick(200)))
                            Add(actions, r, key, true); // auto-repeat
                    }
                    Add(actions, t + length, key, false);
                    t += length;
                    if (!final) {
                        // Keys that do not reach the tap logic may come
                        // between taps without splitting the gesture.
                        const DWORD gap = 30 + DWORD(Pick(120));
                        if (Pick(3) == 0)
                            Noise(actions, t + 5, t + gap - 5, mask, false);
                        t += gap;
                    }
                }
                if (last == 1)
                    expected.push_back({WM_SHOW_VISUAL_INTERFACE, taps, counted, mask});
                else
                    expected.push_back({WM_KEY_TAP, taps, counted, mask});
                if (last != 1 && Pick(2) == 0 && t + 10 < lastPress + 250) {
                    // Any key typed inside the tap window after the last tap.
                    Noise(actions, t + 5, lastPress + 250, mask, true);
                }
                quietUntil = std::max(t, lastPress) + 450;
                t += 5;
            }
            if (m)
                Add(actions, t++, modifierKeys[m], false);
            quietUntil = std::max(quietUntil, t + 450);
            lastKey = counted;
            lastMask = mask;
        }
    }

private:
    int Pick(int n) { return int(m_Random() % std::uint32_t(n)); }

    void Add(std::vector<Action>& actions, DWORD time, int vk, bool down)
    {
        actions.push_back({time, vk, down});
        m_Latest = std::max(m_Latest, time);
    }

    // One tap of the key; its length (a few ms, or a hold) is returned.
    DWORD Press(std::vector<Action>& actions, DWORD t, int key, int mask)
    {
        const int kind = Pick(4);
        const DWORD length = kind == 0 ? 1800 + DWORD(Pick(400)) : kind == 1 ? 400 + DWORD(Pick(1100)) : 10 + DWORD(Pick(70));
        Add(actions, t, key, true);
        if (length >= 400)
            Noise(actions, t + 320, t + length - 100, mask, true);
        Add(actions, t + length, key, false);
        return length;
    }

    // Another key typed (down and up) between from and to: a modifier, the
    // host's own key (when no modifier is held) or, where allowed, a key
    // nothing is assigned to.
    void Noise(std::vector<Action>& actions, DWORD from, DWORD to, int mask, bool unassignedAllowed)
    {
        if (to <= from + 4)
            return;
        std::vector<int> choices = {VK_LSHIFT, VK_LCONTROL, VK_RMENU};
        if (mask == 3)
            choices.push_back('H');
        if (unassignedAllowed) {
            choices.push_back('Q');
            choices.push_back('W');
            choices.push_back('H');
        }
        int vk = choices[std::size_t(Pick(int(choices.size())))];
        // A modifier already held for the gesture is not typed again.
        if ((vk == VK_LSHIFT && (mask & 4)) || (vk == VK_LCONTROL && (mask & 8)) || (vk == VK_RMENU && (mask & 16)))
            return;
        const DWORD down = from + DWORD(Pick(int(to - from) / 2));
        const DWORD up = down + 1 + DWORD(Pick(int(to - down) - 1));
        Add(actions, down, vk, true);
        Add(actions, up, vk, false);
    }

    std::mt19937 m_Random;
    DWORD m_Latest = 0;
};

TEST_F(PropertyTest, GesturesAreExactlyTheTapsAndHoldsThatWereTyped)
{
    SetOverride(false);
    const int sequences = 600;
    int gestures = 0;
    int holds = 0;
    for (int run = 0; run < sequences; ++run) {
        SCOPED_TRACE(run);
        Generator generator(20240611u + std::uint32_t(run));
        std::vector<Action> actions;
        std::vector<Expected> expected;
        const DWORD start = GetTickCount();
        generator.Build(start, actions, expected);
        std::stable_sort(actions.begin(), actions.end(),
                         [](const Action& a, const Action& b) { return std::int32_t(a.time - b.time) < 0; });
        for (const Action& action : actions) {
            const DWORD now = GetTickCount();
            if (std::int32_t(action.time - now) > 0)
                Advance(action.time - now, 50);
            if (action.down)
                pt::PressKey(action.vk);
            else
                pt::ReleaseKey(action.vk);
            Pump();
        }
        Advance(2500, 50);
        std::vector<Expected> posted;
        for (const Posted& p : TakeGestures())
            posted.push_back({p.code, p.v1, p.v2, p.v3});
        ASSERT_EQ(posted, expected);
        ASSERT_TRUE(KeysDownInHost().empty());
        ASSERT_EQ(mKeyThread->GetCount(), 0u) << "a sequence stayed open";
        ASSERT_FALSE(mKeyThread->KeyWasDown()) << "the held flag stayed set";
        gestures += int(expected.size());
        for (const Expected& e : expected)
            holds += e.code == WM_SHOW_VISUAL_INTERFACE;
    }
    EXPECT_EQ(pt::SlowHookCalls(), 0);
    // The generator made both kinds.
    EXPECT_GT(holds, 20);
    EXPECT_GT(gestures - holds, 200);
    SetOverride(true);
}

} // namespace
} // namespace engine_test
