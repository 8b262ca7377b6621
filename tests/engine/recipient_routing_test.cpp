// The recipient's handling of the tap codes.
#include "engine_test_env.h"

namespace engine_test {
namespace {

// Messages posted by a test stay queued until Deliver(), so several can be lined up before the
// recipient handles the first one.
class RoutingTest : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        ASSERT_TRUE(EnsureRecipient());
        noVerbosityCached = false;
        pt::ClearListener();
    }
    void TearDown() override
    {
        // Cleared before the base tear-down, so it does not meet the pointers a pop-up test has
        // set.
        noVerbosityCached = false;
        viFormDlg = nullptr;
        SetVisualInterfaceWindowHandle(nullptr);
        PluginTest::TearDown();
    }
    // Dispatches the recipient's queued events inside the call, so their effects can be checked on
    // the next line without an event loop.
    static void Deliver() { QCoreApplication::sendPostedEvents(Recipient()); }
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    static int Count(const std::wstring& text, const std::wstring& part)
    {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(RoutingTest, ATapMessageIsHandledOncePerSequenceNumber)
{
    // fetch_add returns the value before the addition, so the 1 is added again to get the number
    // the counter has just reached. Both messages carry it, and the second must be dropped as a
    // repeat.
    const uint sequence = msgCounter.fetch_add(1) + 1;
    RecipientEventQt::postEventWMWithParameters(WM_KEY_TAP, 2u, uint('A'), 3, sequence);
    RecipientEventQt::postEventWMWithParameters(WM_KEY_TAP, 2u, uint('A'), 3, sequence);
    Deliver();
    EXPECT_EQ(Count(pt::ListenerText(), L"Key press count = 2   \n"), 1);
    EXPECT_GE(pt::ListenerFlushCount(), 1);

    RecipientEventQt::postEventWMWithParameters(WM_KEY_TAP, 3u, uint('A'), 3, sequence + 1);
    Deliver();
    EXPECT_EQ(Count(pt::ListenerText(), L"Key press count = 3   \n"), 1);
}

TEST_F(RoutingTest, NoVerbosityKeepsTheListenerQuiet)
{
    noVerbosityCached = true;
    RecipientEventQt::postEventWMWithParameters(WM_KEY_TAP, 1u, uint('A'), 3, msgCounter.fetch_add(1) + 1);
    Deliver();
    EXPECT_EQ(pt::ListenerText().find(L"Key press count"), std::wstring::npos);
}

TEST_F(RoutingTest, APopUpChoiceClosesThePopUp)
{
    // The address of a plain int makes both handles non-null without building a form.
    static int dummy = 0;
    viFormDlg = reinterpret_cast<VisualInterfaceForm*>(&dummy);
    SetVisualInterfaceWindowHandle(reinterpret_cast<HWND>(&dummy));
    RecipientEventQt::postEventWMWithParameters(WM_VISUAL_INTERFACE_TAP, 2, uint('A'), 7, true);
    Deliver();
    EXPECT_EQ(viFormDlg, nullptr);
    EXPECT_EQ(PublishedVisualInterfaceWindow(), nullptr);
    EXPECT_EQ(pt::ListenerText().find(L"Key press count"), std::wstring::npos) << "no count is reported for a choice";
}

} // namespace
} // namespace engine_test
