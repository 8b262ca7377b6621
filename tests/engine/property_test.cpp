// Random key sequences: every press of an assigned key ends up in exactly
// one gesture, no key is left down in the host, and no hook call is slow.
#include <random>

#include "engine_test_env.h"

namespace engine_test {
namespace {

class PropertyTest : public EngineTest {};

TEST_F(PropertyTest, RandomSequencesLoseNoTapAndLeaveNoKeyDown)
{
    const int keys[] = {'A', 'S', 'D', VK_CLEAR, 'Q', 'W', VK_LSHIFT, VK_LCONTROL, VK_RMENU};
    const std::vector<int> assigned = {'A', 'S', 'D', VK_CLEAR};
    const int sequences = 2000;
    std::mt19937 random(20240611);
    int totalPresses = 0;
    for (int run = 0; run < sequences; ++run) {
        SCOPED_TRACE(run);
        std::vector<int> held;
        int presses = 0;
        const int steps = 4 + int(random() % 16);
        for (int step = 0; step < steps; ++step) {
            const int choice = int(random() % 10);
            if (choice < 5) {
                // Press a key that is up.
                const int vk = keys[random() % (sizeof(keys) / sizeof(keys[0]))];
                if (std::find(held.begin(), held.end(), vk) != held.end())
                    continue;
                pt::PressKey(vk);
                held.push_back(vk);
                if (std::find(assigned.begin(), assigned.end(), vk) != assigned.end())
                    ++presses;
            } else if (choice < 8) {
                if (held.empty())
                    continue;
                const std::size_t index = random() % held.size();
                pt::ReleaseKey(held[index]);
                held.erase(held.begin() + long(index));
            } else {
                Pump();
                const DWORD times[] = {0, 20, 60, 150, 290, 310, 500, 1750};
                Advance(times[random() % 8], 50);
            }
            if (random() % 2)
                Pump();
        }
        for (int vk : held)
            pt::ReleaseKey(vk);
        Pump();
        Advance(2000, 100);
        int counted = 0;
        for (const Posted& p : TakeGestures()) {
            ASSERT_TRUE(p.code == WM_KEY_TAP || p.code == WM_SHOW_VISUAL_INTERFACE) << p;
            ASSERT_GE(p.v1, 1) << p;
            ASSERT_LE(p.v1, 4) << p;
            counted += p.v1;
        }
        ASSERT_EQ(counted, presses);
        ASSERT_TRUE(KeysDownInHost().empty());
        ASSERT_EQ(mKeyThread->RunningWorkers(), 0);
        totalPresses += presses;
    }
    EXPECT_EQ(pt::SlowHookCalls(), 0);
    EXPECT_GT(totalPresses, sequences);
}

} // namespace
} // namespace engine_test
