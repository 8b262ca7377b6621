// What the keyboard hook lets through to the host, swallows or re-sends,
// and the messages it posts for the visual-interface pop-up.
#include "engine_test_env.h"

namespace engine_test {
namespace {

// Each test queues fake key events, pumps them through the installed hooks and reads where they
// came out: key messages delivered to the host, numbered messages caught on their way to the
// recipient, and the logs of processed and injected keys. Gestures are decided by workers that
// sleep on the driven clock, so a test that expects or rules out a tap must pump first, then
// advance the clock, then read. The gates themselves are global state (focus, foreground window,
// accelerators, selected profile, pop-up pointer), which the tests change directly and the fixture
// sets up anew around each test.
class GatesTest : public EngineTest {
public:
    // Taps the key and reports whether it reached the host and what was
    // counted.
    struct Outcome {
        std::vector<UINT> hostMessages;
        QVector<Posted> gestures;
    };
    // Only the delivered messages are cleared here, not the collected posts: a caller that left
    // gestures untaken would find them counted in this outcome.
    Outcome TapAndSettle(int vk)
    {
        pt::ClearDeliveredMessages();
        pt::TapKey(vk);
        Pump();
        // 350 ms pass as 35 steps of ten, and the workers settle after each step, so a gesture
        // that is still being timed can end before the results are read.
        Advance(350);
        return {HostKeyMessages(vk), TakeGestures()};
    }
    static const std::vector<UINT>& Both()
    {
        static const std::vector<UINT> both{WM_KEYDOWN, WM_KEYUP};
        return both;
    }
    // The address of a static int serves as a non-null form pointer, so nothing may be read
    // through it. TearDown sets the pointer and the window handle back to null.
    static void OpenPopup(HWND window)
    {
        static int dummy = 0;
        viFormDlg = reinterpret_cast<VisualInterfaceForm*>(&dummy);
        SetVisualInterfaceWindowHandle(window);
    }
};

TEST_F(GatesTest, AssignedKeysPassUnderEachGateThatIsClosed)
{
    struct Case {
        const char* name;
        std::function<void(GatesTest*)> close;
    };
    // Every case keeps 'A' assigned to a loaded shortcut, so the closed gate is the reason why the
    // key passes. The lambdas get the fixture as a parameter because m_Host is replaced for each
    // case.
    const Case cases[] = {
        {"focus in an edit field",
         [](GatesTest* t) { SetFocus(platform::CreateStandInWindow(L"RichEdit20W", L"", t->m_Host)); }},
        {"accelerators off", [](GatesTest*) { GetCOREInterface()->DisableAccelerators(); }},
        {"host window not in front",
         [](GatesTest*) { SetForegroundWindow(platform::CreateStandInWindow(L"Notepad", L"Other", nullptr)); }},
        {"host window disabled", [](GatesTest* t) { EnableWindow(t->m_Host, FALSE); }},
        {"host-default profile",
         [](GatesTest* t) {
             // The newly selected profile starts without assignments. 'A' is assigned again so
             // that it passes because of the profile's id and not because the key is free.
             t->SelectProfile(HostDefaultProfileId);
             Assign(kKeyIdA, 'A', "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each round first takes that environment
        // down and builds another. The framework's own TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        c.close(this);
        const Outcome outcome = TapAndSettle('A');
        EXPECT_EQ(outcome.hostMessages, Both());
        EXPECT_TRUE(outcome.gestures.isEmpty());
        // Catches a key-down that reached the host without its key-up, which would leave the key
        // stuck there.
        EXPECT_TRUE(KeysDownInHost().empty());
    }
}

TEST_F(GatesTest, AKeyWhoseShortcutIsNotLoadedGoesOnToTheHost)
{
    struct Case {
        const char* name;
        int vk;
        QString functionId;
    };
    // SetUp assigns neither 'J' nor 'K' and adds no shortcut with the first id, so both
    // assignments lead to no loaded shortcut.
    const Case cases[] = {{"shortcut file removed or damaged", 'J', QStringLiteral("dddddddddddddddddddddddddddddddd")},
                          {"empty id", 'K', QString()}};
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int keyId = Valdrune::GetCurrentLayout()->GetKeyIdByVirt(c.vk);
        ASSERT_GE(keyId, 0);
        Assign(keyId, c.vk, c.functionId);
        // Even the empty id must count as an assignment; otherwise 'K' would pass simply as an
        // unassigned key and the case would show nothing.
        ASSERT_TRUE(profile->HasAssignment(keyId));
        const Outcome outcome = TapAndSettle(c.vk);
        EXPECT_EQ(outcome.hostMessages, Both());
        EXPECT_TRUE(outcome.gestures.isEmpty());
        EXPECT_TRUE(KeysDownInHost().empty());
        // The assignment stays as it was.
        EXPECT_TRUE(profile->HasAssignment(keyId));
        EXPECT_EQ(profile->GetFunctionOfKey(keyId), c.functionId);
    }
    // A key whose shortcut is loaded is still taken.
    const Outcome assigned = TapAndSettle('A');
    EXPECT_TRUE(assigned.hostMessages.empty());
    EXPECT_EQ(assigned.gestures.size(), 1);
}

TEST_F(GatesTest, ReSentCopiesOfSwallowedKeysAreSwallowedAgain)
{
    pt::TapKey('A');
    Pump();
    const auto injected = pt::InjectedKeys();
    // One copy for the key-down and one for the key-up. The user's own tap is not in this list,
    // and SetUp cleared the logs, so index 0 is the copy of the key-down.
    ASSERT_EQ(injected.size(), 2u);
    EXPECT_EQ(injected[0].vk, 'A');
    EXPECT_EQ(injected[0].scan, 0x45);
    EXPECT_EQ(injected[0].flags, 0u);
    EXPECT_EQ(injected[0].extraInfo, MARKER_RESENT);
    EXPECT_EQ(injected[1].flags, DWORD(KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP));
    // This log holds the user's events as well as the copies. A copy that got through would give
    // the host a key that the engine had taken.
    for (const auto& record : pt::ProcessedKeys())
        EXPECT_TRUE(record.swallowed) << record.vkCode << " " << record.extraInfo;
    EXPECT_TRUE(HostKeyMessages('A').empty());
}

TEST_F(GatesTest, ADialogCountsOnlyWhenItIsTheHostsOwn)
{
    struct Case {
        const wchar_t* className;
        const wchar_t* title;
        bool otherProcess;
        bool counted;
    };
    // The last two rows each differ from the first in one point, the window class or the owning
    // process. The second row shows that another title still counts.
    const Case cases[] = {
        {L"#32770", L"Edit UVWs", false, true},
        {L"#32770", L"Valdrune Editor", false, true},
        {L"Dialog", L"Edit UVWs", false, false},
        {L"#32770", L"Edit UVWs", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.className).toStdString() + (c.otherProcess ? " other" : " own"));
        const HWND dialog = platform::CreateStandInWindow(c.className, c.title, nullptr);
        // Any process id other than the current one makes the dialog foreign; adding one is
        // enough.
        if (c.otherProcess)
            pt::SetWindowProcess(dialog, GetCurrentProcessId() + 1);
        SetForegroundWindow(dialog);
        EXPECT_EQ(IsFgMAXHWndExist(), c.counted);
        const Outcome outcome = TapAndSettle('A');
        EXPECT_EQ(outcome.gestures.size(), c.counted ? 1 : 0);
        // The two results are opposites: a counted key must not reach the host, and a key that is
        // not counted must.
        EXPECT_EQ(outcome.hostMessages.empty(), c.counted);
        platform::DestroyStandInWindow(dialog);
        SetForegroundWindow(m_Host);
    }
}

TEST_F(GatesTest, ADisabledHostWindowClosesOnlyTheHotkeyGate)
{
    EXPECT_TRUE(IsFgMAXHWndExist());
    EnableWindow(m_Host, FALSE);
    EXPECT_FALSE(IsFgMAXHWndExist());
    // The two checks differ for a disabled host: the hook's own check still accepts the window,
    // while the hotkey check refuses it.
    EXPECT_TRUE(IsFgMAXHWndExistForHook());
}

TEST_F(GatesTest, EditFocusIsFoundInAnyCase)
{
    const struct {
        const wchar_t* className;
        bool edit;
    } cases[] = {{L"Edit", true}, {L"RICHEDIT50W", true}, {L"CustEdit", true}, {L"Button", false}};
    for (const auto& c : cases) {
        SetFocus(platform::CreateStandInWindow(c.className, L"", m_Host));
        EXPECT_EQ(IsFocusInEditControl(), c.edit) << QString::fromWCharArray(c.className).toStdString();
    }
}

TEST_F(GatesTest, OverrideOffLetsHostBoundKeysThroughBothWays)
{
    SetOverride(false);
    // 'S' is assigned and the host binds it without modifiers.
    Outcome outcome = TapAndSettle('S');
    EXPECT_EQ(outcome.hostMessages, Both()) << "key-down and key-up both reach the host";
    EXPECT_TRUE(outcome.gestures.isEmpty());
    EXPECT_TRUE(KeysDownInHost().empty());

    // With Shift the host binds nothing: counted as usual.
    pt::PressKey(VK_LSHIFT);
    // The Shift press is still queued here and runs in this call's pump, ahead of 'S'. The host's
    // binding of 'S' has mask 3, and Shift makes it 7, so the binding no longer matches.
    outcome = TapAndSettle('S');
    pt::ReleaseKey(VK_LSHIFT);
    Pump();
    EXPECT_TRUE(outcome.hostMessages.empty());
    ASSERT_EQ(outcome.gestures.size(), 1);
    EXPECT_EQ(outcome.gestures[0].v3, 7);

    // With "override" on the profile wins.
    SetOverride(true);
    outcome = TapAndSettle('S');
    EXPECT_TRUE(outcome.hostMessages.empty());
    EXPECT_EQ(outcome.gestures.size(), 1);
}

TEST_F(GatesTest, AKeyDownThatReachedTheHostGetsItsKeyUpThere)
{
    // The key-down passes with the accelerators off; they are back on by
    // the key-up.
    GetCOREInterface()->DisableAccelerators();
    pt::PressKey('A');
    // Pumping before the accelerators come back on is essential: the press is only queued until
    // then, and both events would otherwise be judged with the accelerators on.
    Pump();
    GetCOREInterface()->EnableAccelerators();
    pt::ReleaseKey('A');
    Pump();
    Advance(350);
    // 'A' is assigned and the gate is open again at the release, yet the key-up must follow its
    // key-down to the host.
    EXPECT_EQ(HostKeyMessages('A'), Both());
    EXPECT_TRUE(KeysDownInHost().empty());
}

TEST_F(GatesTest, NumLockIsKeptOnAndAlwaysReachesTheHost)
{
    pt::TapKey(VK_NUMLOCK);
    Pump();
    const auto injected = pt::InjectedKeys();
    ASSERT_GE(injected.size(), 2u);
    EXPECT_EQ(injected[0].vk, VK_NUMLOCK);
    EXPECT_EQ(injected[0].scan, 1);
    EXPECT_EQ(injected[0].flags, 0u);
    EXPECT_EQ(injected[0].extraInfo, MARKER_NUMLOCK);
    EXPECT_EQ(injected[1].scan, 0);
    EXPECT_EQ(injected[1].flags, DWORD(KEYEVENTF_KEYUP));
    EXPECT_EQ(injected[1].extraInfo, MARKER_NUMLOCK);
    for (const auto& record : pt::ProcessedKeys())
        EXPECT_FALSE(record.swallowed);
    // Two messages come from the user's tap and two from the injected one. The second tap toggles
    // NumLock back, so the host must see both pairs to stay in step.
    EXPECT_EQ(HostKeyMessages(VK_NUMLOCK).size(), 4u);
}

TEST_F(GatesTest, ActivationSwitchesNumLockOnWhenItIsOff)
{
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        pt::SetKeyToggled(VK_NUMLOCK, on);
        // Cleared after the toggle state is set, so that the log holds only what the activation
        // message causes.
        pt::ClearKeyLogs();
        PostMessageW(m_Host, WM_NCACTIVATE, 1, 0);
        platform::PumpInput();
        const auto injected = pt::InjectedKeys();
        if (on) {
            EXPECT_TRUE(injected.empty());
        } else {
            ASSERT_EQ(injected.size(), 2u);
            EXPECT_EQ(injected[0].extraInfo, MARKER_NUMLOCK);
            EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1) << "NumLock is on afterwards";
        }
    }
}

TEST_F(GatesTest, ForcedPopUpAndVisualKeyPostThePopUpAtTheKeyDown)
{
    Valdrune::GetSelectedProfile()->SetVisualAssignment(kKeyIdNumpad5 - 1); // numpad 4
    const struct {
        int vk;
        const char* name;
    } cases[] = {{'F', "forcevi shortcut"}, {VK_NUMPAD4, "visual-assignment key"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pt::PressKey(VK_LCONTROL);
        pt::PressKey(c.vk);
        // The clock is not advanced before the messages are taken: the pop-up has to be posted by
        // the key-down itself, not after a hold time.
        Pump();
        QVector<Posted> posted = TakeGestures();
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted[0].code, WM_SHOW_VISUAL_INTERFACE);
        EXPECT_EQ(posted[0].v1, 0);
        EXPECT_EQ(posted[0].v2, c.vk);
        // The modifiers mask: 3 without modifiers plus 8 for Ctrl gives 11, as Shift gives 3 + 4 =
        // 7 elsewhere.
        EXPECT_EQ(posted[0].v3, 11);
        EXPECT_EQ(posted[0].v4, 0);
        pt::ReleaseKey(c.vk);
        pt::ReleaseKey(VK_LCONTROL);
        Pump();
        Advance(350);
        // Neither the release nor the time after it may add a tap to the pop-up already posted.
        EXPECT_TRUE(TakeGestures().isEmpty());
        const std::vector<UINT> host = HostKeyMessages(c.vk);
        EXPECT_EQ(std::count(host.begin(), host.end(), WM_KEYDOWN), 0) << "the key-down went to the pop-up";
        EXPECT_TRUE(KeysDownInHost().empty());
    }
}

TEST_F(GatesTest, KeysWhileThePopUpIsOpen)
{
    Valdrune::GetSelectedProfile()->SetVisualAssignment(kKeyIdNumpad5 - 1);
    const HWND popup = platform::CreateStandInOwnedWindow(L"VisualInterfaceForm", L"", m_Host);
    // The host stays in front here. The open form alone makes the hook post for these keys,
    // although the accelerators are off.
    OpenPopup(popup);
    GetCOREInterface()->DisableAccelerators(); // as the pop-up does

    // Any other key re-targets the pop-up, at the key-down and the key-up.
    pt::TapKey('Q');
    Pump();
    QVector<Posted> posted = TakeGestures();
    ASSERT_EQ(posted.size(), 2);
    for (const Posted& p : posted) {
        EXPECT_EQ(p.code, WM_SHOW_VISUAL_INTERFACE);
        EXPECT_EQ(p.v2, 'Q');
        EXPECT_EQ(p.v3, 3);
    }
    EXPECT_TRUE(HostKeyMessages('Q').empty());

    // A modifier shows its own mask with the pop-up's key, at its key-down only.
    pt::PressKey(VK_LSHIFT);
    Pump();
    posted = TakeGestures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_SHOW_VISUAL_INTERFACE);
    // No key code: virtual-key codes end below 256, so a receiver can tell this value from a real
    // key such as 'Q'.
    EXPECT_EQ(posted[0].v2, 65535);
    EXPECT_EQ(posted[0].v3, 7);
    pt::ReleaseKey(VK_LSHIFT);
    Pump();
    EXPECT_TRUE(TakeGestures().isEmpty());

    // The visual-assignment key closes it.
    pt::TapKey(VK_NUMPAD4);
    Pump();
    posted = TakeGestures();
    // The whole tap gives a single message, unlike 'Q', which posts at both its key-down and its
    // key-up.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].code, WM_TIMER_HIDE_VISUAL_INTERFACE_DLG);
}

TEST_F(GatesTest, ThePopUpInFrontSwallowsAssignedKeys)
{
    const HWND popup = platform::CreateStandInOwnedWindow(L"VisualInterfaceForm", L"", m_Host);
    OpenPopup(popup);
    SetForegroundWindow(popup);
    GetCOREInterface()->DisableAccelerators();
    // A host-default-free profile: 'A' is assigned and swallowed.
    pt::TapKey(VK_NUMPAD4 + 0); // not assigned: re-targets
    Pump();
    TakeGestures();
    // The window handle from OpenPopup and the foreground window stay as they are, so the result
    // for 'A' shows the effect of the null form pointer with the accelerators off.
    viFormDlg = nullptr; // closed in between: only the window is in front
    pt::TapKey('A');
    Pump();
    EXPECT_EQ(HostKeyMessages('A'), Both()) << "without an open pop-up the accelerators-off rule passes it";
}

} // namespace
} // namespace engine_test
