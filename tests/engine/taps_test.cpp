// Taps, holds and sequences of the key engine, on the driven clock.
#include "engine_test_env.h"

namespace engine_test {
namespace {

// In a posted gesture v1 is the count, v2 the key, v3 the mask and v4 the sequence number. Time
// moves only through Advance(), so a test can stop just before and exactly on a limit.
class TapsTest : public EngineTest {};

TEST_F(TapsTest, OneTapIsPostedWhenTheTapWindowHasPassed)
{
    pt::TapKey('A');
    Pump();
    // 290 ms is still inside the 300 ms window; the next 10 ms reach its end exactly.
    Advance(290);
    EXPECT_TRUE(TakeGestures().isEmpty());
    Advance(10);
    const QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_KEY_TAP);
    EXPECT_EQ(posted[0].v1, 1);
    EXPECT_EQ(posted[0].v2, 'A');
    EXPECT_EQ(posted[0].v3, 3);
    // The key never reached the host.
    EXPECT_TRUE(HostKeyMessages('A').empty());
    EXPECT_TRUE(KeysDownInHost().empty());
    EXPECT_EQ(pt::SlowHookCalls(), 0);
}

TEST_F(TapsTest, TapsWithinTheWindowAreCountedAsOneGesture)
{
    // Each tap is followed by 100 ms, so the presses stay inside each other's window. The 300 ms
    // after the loop bring the last press to 400 ms ago, which closes the sequence before the next
    // round.
    for (int taps = 1; taps <= 3; ++taps) {
        SCOPED_TRACE(taps);
        for (int i = 0; i < taps; ++i) {
            pt::TapKey('A');
            Pump();
            Advance(100);
        }
        Advance(300);
        const QVector<Posted> posted = TakeGestures();
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted[0].code, WM_KEY_TAP);
        EXPECT_EQ(posted[0].v1, taps);
    }
}

TEST_F(TapsTest, TheFourthTapIsPostedWithoutWaitingForTheWindow)
{
    for (int i = 0; i < 4; ++i) {
        pt::TapKey('A');
        Pump();
        // No time passes after the fourth tap here, so the single 50 ms step below is all the
        // engine gets to post it.
        if (i < 3)
            Advance(50);
    }
    Advance(50); // the worker's next look, far inside the window
    const QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_KEY_TAP);
    EXPECT_EQ(posted[0].v1, 4);
}

TEST_F(TapsTest, TheFifthPressStartsANewSequence)
{
    // The presses come at 0, 20, 40, 60 and 80 ms, all within one window. Only the limit of four
    // splits them, and the fifth is posted alone when its own window ends.
    for (int i = 0; i < 5; ++i) {
        pt::TapKey('A');
        Pump();
        Advance(20);
    }
    Advance(400);
    const QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[0].v1, 4);
    EXPECT_EQ(posted[1].v1, 1);
    // The four taps must also carry the lower sequence number, not just come first in the list.
    EXPECT_LT(posted[0].v4, posted[1].v4);
}

TEST_F(TapsTest, AutoRepeatAddsNoTap)
{
    pt::PressKey('A');
    Pump();
    // Six repeats 30 ms apart hold the key for 180 ms. If repeats counted, the fourth key-down
    // would already complete a four-tap gesture.
    for (int i = 0; i < 6; ++i) {
        Advance(30);
        pt::PressKey('A'); // repeated key-down of the held key
        Pump();
    }
    pt::ReleaseKey('A');
    Pump();
    Advance(400);
    const QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_KEY_TAP);
    EXPECT_EQ(posted[0].v1, 1);
    EXPECT_TRUE(KeysDownInHost().empty());
}

TEST_F(TapsTest, AHoldShorterThanTheHoldThresholdIsATapAtItsRelease)
{
    pt::PressKey('A');
    Pump();
    // Far past the 300 ms window but short of the 1700 ms threshold: a key that is down keeps its
    // sequence open.
    Advance(1500);
    EXPECT_TRUE(TakeGestures().isEmpty()) << "nothing while the key is held";
    pt::ReleaseKey('A');
    Pump();
    // One look is enough, because the window ran out during the hold and the release does not
    // start a new one.
    Advance(50);
    const QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_KEY_TAP);
    EXPECT_EQ(posted[0].v1, 1);
}

TEST_F(TapsTest, AHoldOfTheHoldThresholdOpensThePopUpWhileHeld)
{
    pt::PressKey('A');
    Pump();
    // 10 ms short of the threshold, so the next step lands on 1700 ms exactly.
    Advance(1690);
    EXPECT_TRUE(TakeGestures().isEmpty());
    Advance(10);
    QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_SHOW_VISUAL_INTERFACE);
    EXPECT_EQ(posted[0].v1, 1);
    EXPECT_EQ(posted[0].v2, 'A');
    EXPECT_EQ(posted[0].v3, 3);
    pt::ReleaseKey('A');
    Pump();
    // Longer than a tap window, so a release wrongly counted as a tap would have been posted by
    // now.
    Advance(400);
    EXPECT_TRUE(TakeGestures().isEmpty()) << "the hold was the whole gesture";
}

TEST_F(TapsTest, AHoldEndsWhenTheHostLosesTheForegroundOrItsAccelerators)
{
    struct Case {
        const char* name;
        std::function<void(EngineTest*)> lose;
    };
    const HWND other = platform::CreateStandInWindow(L"OtherApp", L"Other", nullptr);
    const Case cases[] = {
        {"foreground", [other](EngineTest*) { SetForegroundWindow(other); }},
        {"accelerators",
         [this](EngineTest*) {
             GetCOREInterface()->DisableAccelerators();
             // The worker sees the state the UI thread publishes.
             PostMessageW(m_Host, WM_NULL, 0, 0);
             platform::PumpInput();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::PressKey('A');
        Pump();
        // 500 ms lies between the window and the hold threshold, so neither can close the sequence
        // and only the loss does.
        Advance(500);
        c.lose(this);
        // Covers at least one look of the worker, which comes every 50 ms.
        Advance(60);
        const QVector<Posted> posted = TakeGestures();
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted[0].code, WM_KEY_TAP);
        EXPECT_EQ(posted[0].v1, 1);
        pt::ReleaseKey('A');
        Pump();
        // Both gates are opened again whichever one the case closed, so the next case starts with
        // the host in front and its accelerators on.
        GetCOREInterface()->EnableAccelerators();
        SetForegroundWindow(m_Host);
        Advance(400);
        // Drops whatever the release and the restored state may have given, so it is not counted
        // in the next case.
        TakeGestures();
    }
}

TEST_F(TapsTest, TheFourthTapHeldIsStillFourTaps)
{
    for (int i = 0; i < 3; ++i) {
        pt::TapKey('A');
        Pump();
        Advance(50);
    }
    // The fourth press stays down: the count of four ends the sequence, so it can never grow into
    // a hold.
    pt::PressKey('A');
    Pump();
    Advance(50);
    const QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_KEY_TAP);
    EXPECT_EQ(posted[0].v1, 4);
    pt::ReleaseKey('A');
    Pump();
}

TEST_F(TapsTest, AnotherKeyOrMaskEndsTheRunningSequenceAtOnce)
{
    struct Case {
        const char* name;
        int secondKey;
        bool withShift;
        int secondMask;
    };
    const Case cases[] = {{"other key", 'S', false, 3}, {"same key with Shift", 'A', true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::TapKey('A');
        Pump();
        Advance(100);
        // Shift goes down after the first tap and up after the second, so only the second gesture
        // has the Shift bit: 3 + 4 = 7.
        if (c.withShift)
            pt::PressKey(VK_LSHIFT);
        pt::TapKey(c.secondKey);
        if (c.withShift)
            pt::ReleaseKey(VK_LSHIFT);
        Pump();
        // Taken without an Advance() since the second tap, so the first gesture must come from
        // that key press itself and not from a later look.
        QVector<Posted> posted = TakeGestures();
        ASSERT_EQ(posted.size(), 1) << "the first gesture is posted without waiting";
        EXPECT_EQ(posted[0].v1, 1);
        EXPECT_EQ(posted[0].v2, 'A');
        EXPECT_EQ(posted[0].v3, 3);
        // The second tap has a full window of its own, counted from its own press.
        Advance(300);
        posted = TakeGestures();
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted[0].v1, 1);
        EXPECT_EQ(posted[0].v2, c.secondKey);
        EXPECT_EQ(posted[0].v3, c.secondMask);
        EXPECT_EQ(pt::SlowHookCalls(), 0);
    }
}

TEST_F(TapsTest, ModifierMasksTravelWithTheGesture)
{
    struct Case {
        std::vector<int> held;
        int mask;
    };
    // Shift adds 4, Ctrl 8 and Alt 16 to the base of 3, and left and right keys count alike: the
    // three right-hand ones give 3 + 4 + 8 + 16 = 31.
    const Case cases[] = {{{VK_LSHIFT}, 7}, {{VK_LCONTROL}, 11}, {{VK_LMENU}, 19}, {{VK_RSHIFT, VK_RCONTROL, VK_RMENU}, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        for (int vk : c.held)
            pt::PressKey(vk);
        // Tapped while the modifiers are down. They are released before the window ends, so the
        // gesture must keep the mask of the press and not the state when it is posted.
        pt::TapKey('S');
        for (int vk : c.held)
            pt::ReleaseKey(vk);
        Pump();
        Advance(300);
        const QVector<Posted> posted = TakeGestures();
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted[0].v2, 'S');
        EXPECT_EQ(posted[0].v3, c.mask);
    }
    EXPECT_TRUE(KeysDownInHost().empty());
}

TEST_F(TapsTest, ClassicKindIsPostedAtTheReleaseWithoutWaiting)
{
    // Longer than all the waits here, so a gesture 50 ms after the release cannot be due to the
    // window.
    tapWindowMs = 1000;
    pt::PressKey('D');
    Pump();
    Advance(200);
    EXPECT_TRUE(TakeGestures().isEmpty());
    pt::ReleaseKey('D');
    Pump();
    Advance(50);
    QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_KEY_TAP);
    EXPECT_EQ(posted[0].v1, 1);
    EXPECT_EQ(posted[0].v2, 'D');

    // A second press is a gesture of its own, never a second tap.
    pt::TapKey('D');
    Pump();
    Advance(50);
    posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].v1, 1);
    // Back to the 300 ms that the other tests in this suite count on.
    tapWindowMs = 300;
}

TEST_F(TapsTest, SequenceNumbersGrowWithEveryGesture)
{
    QVector<int> numbers;
    for (int i = 0; i < 4; ++i) {
        // Alternates S and A, and 350 ms let each window end, so there are four separate gestures.
        // Their numbers must grow across keys, not per key.
        pt::TapKey(i % 2 ? 'A' : 'S');
        Pump();
        Advance(350);
        for (const Posted& p : TakeGestures())
            numbers.append(p.v4);
    }
    ASSERT_EQ(numbers.size(), 4);
    for (int i = 1; i < numbers.size(); ++i)
        EXPECT_GT(numbers[i], numbers[i - 1]);
}

TEST_F(TapsTest, AKeyTypedInsideTheTapWindowLeavesTheTapAlone)
{
    // An unassigned key, a host-bound key ("override" off) and a modifier,
    // each typed 100 ms after a tap of A.
    struct Case {
        const char* name;
        int other;
        bool overrideOff;
    };
    const Case cases[] = {{"unassigned key", 'Q', false}, {"host-bound key", 'H', true}, {"modifier", VK_LSHIFT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // H goes through to the host only while the override is off; the other two cases run with
        // it on.
        SetOverride(!c.overrideOff);
        // Otherwise key messages of an earlier case would be compared with this one's expected
        // pair.
        pt::ClearDeliveredMessages();
        pt::TapKey('A');
        Pump();
        Advance(100);
        pt::TapKey(c.other);
        Pump();
        // Brings the time since the tap of A to 290 ms. The next step goes to 350 ms, past the
        // window end at 300.
        Advance(190);
        EXPECT_TRUE(TakeGestures().isEmpty()) << "nothing before the end of the window";
        Advance(60);
        QVector<Posted> posted = TakeGestures();
        ASSERT_EQ(posted.size(), 1) << "A's single tap at the end of its window";
        EXPECT_EQ(posted[0].code, WM_KEY_TAP);
        EXPECT_EQ(posted[0].v1, 1);
        EXPECT_EQ(posted[0].v2, 'A');
        EXPECT_EQ(posted[0].v3, 3);
        // Now 1850 ms after the tap. If the other key had made the engine believe that A was still
        // down, a hold would have shown up at 1700 ms.
        Advance(1500);
        EXPECT_TRUE(TakeGestures().isEmpty()) << "no pop-up message at 1700 ms";
        if (c.other != VK_LSHIFT) {
            // Exactly one down and one up: the key passed through once, neither swallowed nor
            // doubled.
            EXPECT_EQ(HostKeyMessages(c.other), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
        }
        EXPECT_TRUE(KeysDownInHost().empty());
    }
    SetOverride(true);
}

TEST_F(TapsTest, AfterAHoldOpenedThePopUpTheNextTapOfTheKeyRuns)
{
    pt::PressKey('A');
    Pump();
    Advance(1700);
    QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_SHOW_VISUAL_INTERFACE);
    // The pop-up opens; the key-up is taken by the pop-up's own key rules
    // and never reaches the main path; then the pop-up closes.
    static int form = 0;
    const HWND popup = platform::CreateStandInWindow(L"ValdrunePopUp", L"Pop-up", m_Host);
    // Only a non-null value is needed to mark the pop-up as open, so the address of an int does.
    viFormDlg = reinterpret_cast<VisualInterfaceForm*>(&form);
    SetVisualInterfaceWindowHandle(popup);
    pt::ReleaseKey('A');
    Pump();
    Take();
    // Both are cleared before the next tap, so that it takes the main path again.
    viFormDlg = nullptr;
    SetVisualInterfaceWindowHandle(nullptr);
    pt::TapKey('A');
    Pump();
    Advance(350);
    posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1) << "the tap after the pop-up was ignored";
    EXPECT_EQ(posted[0].code, WM_KEY_TAP);
    EXPECT_EQ(posted[0].v1, 1);
    EXPECT_EQ(posted[0].v2, 'A');
    EXPECT_EQ(posted[0].v3, 3);
}

TEST_F(TapsTest, UnassignedKeysReachTheHostAndCountNothing)
{
    pt::TapKey('Q');
    Pump();
    Advance(400);
    EXPECT_TRUE(TakeGestures().isEmpty());
    EXPECT_EQ(HostKeyMessages('Q'), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(TapsTest, KeypadFiveWithNumLockOffCountsAsNumpadFive)
{
    // Windows reports keypad 5 as VK_CLEAR when NumLock is off. The gesture carries VK_NUMPAD5
    // instead, so one assignment serves both states of NumLock.
    pt::TapKey(VK_CLEAR);
    Pump();
    Advance(300);
    const QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].v2, VK_NUMPAD5);
    EXPECT_TRUE(HostKeyMessages(VK_CLEAR).empty());
}

TEST_F(TapsTest, UninstallWhileASequenceRunsStopsTheWorker)
{
    // The key stays down so that a sequence is open and its worker is running when the hooks are
    // removed.
    pt::PressKey('A');
    Pump();
    Advance(100);
    ASSERT_EQ(mKeyThread->RunningWorkers(), 1);
    // UninstallHooks() runs on this thread, so no Advance() could move a driven clock while it
    // works; the real clock is switched on first.
    pt::UseDrivenClock(false);
    UninstallHooks();
    EXPECT_EQ(mKeyThread, nullptr);
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD_LL), 0);
    EXPECT_EQ(pt::InstalledHooks(WH_GETMESSAGE), 0);
    EXPECT_TRUE(TakeGestures().isEmpty()) << "a stopped sequence posts nothing";
    // Released after the hooks are gone, so the key is not left down for what follows.
    pt::ReleaseKey('A');
    platform::PumpInput();
    InstallHooks(); // again, for the tear-down
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD_LL), 1);
    // A repeated install must keep the existing hook: a second one would handle each key twice.
    InstallHooks();
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD_LL), 1) << "installed once";
}

} // namespace
} // namespace engine_test
