// The "Original key behavior" round trip: the re-sent key-down reaches the
// host and its key-up follows, whether the user still holds the key or not.
#include "engine_test_env.h"
#include "kkeyhandler.h"

namespace engine_test {
namespace {

class OriginalKeyTest : public EngineTest {
public:
    // What the key handler does for an "Original key behavior" variant.
    static void ReSendOriginal(int vk)
    {
        passNextKeyDown = true;
        keybd_event(BYTE(vk), 0x45, 0, MARKER_ORIGINAL_KEY);
        resentKeys.append(vk);
    }
};

TEST_F(OriginalKeyTest, AKeyAlreadyReleasedGetsItsKeyUpAtOnce)
{
    pt::TapKey('A');
    Pump();
    Advance(300);
    ASSERT_EQ(TakeGestures().size(), 1);
    ReSendOriginal('A');
    Pump();
    EXPECT_EQ(HostKeyMessages('A'), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    EXPECT_TRUE(KeysDownInHost().empty());
    EXPECT_TRUE(resentKeys.isEmpty());
    // Nothing was counted from the re-sent key.
    Advance(400);
    EXPECT_TRUE(TakeGestures().isEmpty());
}

TEST_F(OriginalKeyTest, AHeldKeyGetsItsKeyUpWhenTheUserLetsGo)
{
    pt::PressKey('D'); // kind 1103: the gesture is reported at the release
    Pump();
    ReSendOriginal('D');
    Pump();
    EXPECT_EQ(HostKeyMessages('D'), (std::vector<UINT>{WM_KEYDOWN}));
    EXPECT_EQ(KeysDownInHost(), std::vector<int>{'D'}) << "held in the host as long as by the user";
    pt::ReleaseKey('D');
    Pump();
    EXPECT_EQ(HostKeyMessages('D'), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    EXPECT_TRUE(KeysDownInHost().empty());
    EXPECT_TRUE(resentKeys.isEmpty());
    int originalKeyUps = 0;
    for (const auto& key : pt::InjectedKeys())
        if (key.extraInfo == MARKER_ORIGINAL_KEY && key.flags == DWORD(KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP) &&
            key.vk == 'D' && key.scan == 0x45)
            ++originalKeyUps;
    EXPECT_EQ(originalKeyUps, 1);
}

TEST_F(OriginalKeyTest, AUserKeyQueuedBeforeTheReSentOneIsNotPassedByIt)
{
    passNextKeyDown = true;
    pt::PressKey('S'); // a real press of an assigned key
    keybd_event(BYTE('A'), 0x45, 0, MARKER_ORIGINAL_KEY);
    resentKeys.append('A');
    pt::ReleaseKey('S');
    Pump();
    EXPECT_TRUE(HostKeyMessages('S').empty()) << "the real key is still the engine's";
    EXPECT_EQ(HostKeyMessages('A'), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    EXPECT_TRUE(KeysDownInHost().empty());
}

TEST_F(OriginalKeyTest, TheKeyHandlersVariantRoundTrip)
{
    XmlFunctionQt* classic = Valdrune::GetFunctionById("cccccccccccccccccccccccccccccccc");
    ASSERT_NE(classic, nullptr);
    ASSERT_TRUE(classic->NewAction(INPUT_TYPE_CLASSIC, MODE_NAME_GLOBAL, 0, 1, 3, ACTION_GROUP_ORIGINAL_KEY));
    // The recipient handles the tap this time.
    m_Posted.reset();
    m_Posted = std::make_unique<PostedCollector>(false);
    pt::TapKey('D');
    Pump();
    Advance(50);
    m_Posted->Take(); // the key handler runs and re-sends the key
    Pump();
    EXPECT_EQ(HostKeyMessages('D'), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    EXPECT_TRUE(KeysDownInHost().empty());
    EXPECT_NE(pt::ListenerText().find(L"Key press count = 1"), std::wstring::npos);
}

} // namespace
} // namespace engine_test
