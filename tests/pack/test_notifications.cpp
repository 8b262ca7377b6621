// The pack through the plug-in's start: the menu notifications 80 and 266
// that the global utility object registers.
#include <algorithm>

#include "kgutility.h"
#include "pack_test_util.h"

using namespace ValdruneQt;
using namespace pack_test;

namespace {

// Puts a small pack on disk and starts the utility, so that a broadcast alone drives the pack's
// loading and removal. The tests then read the outcome from the menu manager, the action table,
// the pack's global maps and the log of scripts run. Order matters: the files are there before the
// first broadcast, and the utility is stopped before the reset and the base teardown.
class PackNotificationTest : public PackTest {
protected:
    void SetUp() override
    {
        PackTest::SetUp();
        Valdrune::ResetForTests();
        WriteFile(UserMacrosDir(), "Valdrune_Kestrabox_User.pmcr",
                  WholeHex(MacroDefinition("Chamfer", "Edges", "Chamfer It", "print \"chamfer body\"")));
        // Foo's category "Valdrune Tools" comes out as the menu "Tools", the title the tests look
        // for.
        WriteFile(PlainMacrosDir(), "Valdrune_Kestrabox_Plain.mcr", "macroScript Foo\ncategory:\"Valdrune Tools\"\n");
        WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Start.pms", WholeHex("print \"std start\"") + "\r\n");
        WriteFile(HostScriptsDir(), "Listed.ms", Framed("", "\r\nprint \"listed\"", "\r\n"));
        WriteFile(ListFileDir(), "log.txt", "Listed.ms\r\n/elsewhere/Listed.ms\r\n");
        // A failed assertion here skips the test body, but TearDown still runs and stops the
        // utility.
        ASSERT_EQ(m_Utility.Start(), 1u);
    }

    void TearDown() override
    {
        m_Utility.Stop();
        Valdrune::ResetForTests();
        PackTest::TearDown();
    }

    static IMenuManager* Menus() { return GetCOREInterface()->GetMenuManager(); }
    static ActionTable* Table()
    {
        return GetCOREInterface()->GetActionManager()->FindTable(eKestraboxMenuActionsTableID);
    }

    // Position of the first script run whose text contains the fragment, or -1 when none does.
    // Both iterators belong to the one local copy of the texts, so their difference is a valid
    // index.
    static std::ptrdiff_t IndexOfRun(const std::wstring& fragment)
    {
        const auto texts = platform::test::ScriptTexts();
        auto it = std::find_if(texts.begin(), texts.end(),
                               [&](const std::wstring& t) { return t.find(fragment) != std::wstring::npos; });
        return it == texts.end() ? -1 : it - texts.begin();
    }

    GUtility m_Utility;
};

TEST_F(PackNotificationTest, MenusReadyLoadsThePackBeforeTheHostSideMenus)
{
    // Starting the utility builds no table yet; that waits for the broadcast.
    EXPECT_EQ(Table(), nullptr);

    BroadcastNotification(kNotifyMenusReady);

    ActionTable* table = Table();
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->GetCallback(), nullptr);
    // Four described commands plus one action each for Chamfer and Foo.
    EXPECT_EQ(table->Count(), 4 + 2);
    EXPECT_NE(Menus()->FindMenu(L"Edges"), nullptr);
    EXPECT_NE(Menus()->FindMenu(L"Tools"), nullptr);
    // Listed scripts, then standard scripts, then the host-side menus.
    const auto listed = IndexOfRun(L"print \"listed\"");
    const auto standard = IndexOfRun(L"print \"std start\"");
    const auto hostMenus = IndexOfRun(L"valdruneUserSet.rebuildDefaultMenu()");
    // Only the first index needs a check against -1: once it is 0 or more, a later script that did
    // not run gives -1 on the right of a less-than and fails it.
    ASSERT_GE(listed, 0);
    EXPECT_LT(listed, standard);
    EXPECT_LT(standard, hostMenus);
    EXPECT_NE(Listener().find(L"/elsewhere/Listed.ms"), std::wstring::npos);
}

TEST_F(PackNotificationTest, MenusErasedTakesThePackMenusAwayAndDeactivatesTheTable)
{
    BroadcastNotification(kNotifyMenusReady);
    const int macros = KestraboxMacroMap.size();

    BroadcastNotification(kNotifyMenusErased);

    EXPECT_EQ(Menus()->FindMenu(L"Edges"), nullptr);
    EXPECT_EQ(Menus()->FindMenu(L"Tools"), nullptr);
    EXPECT_TRUE(KestraboxMenuMap.isEmpty());
    // Erasing leaves the table registered and clears just its callback. The macro map keeps its
    // size too, while the menu map empties.
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Table()->GetCallback(), nullptr);
    EXPECT_EQ(KestraboxMacroMap.size(), macros);
    const auto calls = platform::test::UserSetCalls();
    EXPECT_EQ(calls.back(), L"eraseMenu");
}

TEST_F(PackNotificationTest, MenusReadyAgainRebuildsOnce)
{
    BroadcastNotification(kNotifyMenusReady);
    const int menus = Menus()->NumMenus();
    const int count = Table()->Count();

    BroadcastNotification(kNotifyMenusErased);
    BroadcastNotification(kNotifyMenusReady);
    // No erase comes between these two, so the second one must replace what the first built
    // instead of adding to it.
    BroadcastNotification(kNotifyMenusReady);

    EXPECT_EQ(Menus()->NumMenus(), menus);
    EXPECT_EQ(Table()->Count(), count);
    EXPECT_NE(Table()->GetCallback(), nullptr);
    ActionItem* chamfer = nullptr;
    for (int i = 0; i < Table()->Count(); ++i) {
        WStr text;
        Table()->GetActionByIndex(i)->GetButtonText(text);
        if (text.str() == L"Chamfer It")
            chamfer = Table()->GetActionByIndex(i);
    }
    ASSERT_NE(chamfer, nullptr);
    // The installs ran scripts of their own. With the log cleared, index 0 proves that the macro's
    // body is the first thing its action runs.
    platform::test::ClearScriptRuns();
    EXPECT_TRUE(chamfer->Execute());
    EXPECT_EQ(IndexOfRun(L"print \"chamfer body\""), 0);
}

TEST_F(PackNotificationTest, OtherNotificationsLeaveThePackAlone)
{
    for (int code : {kNotifyCode240, kNotifyCode241})
        BroadcastNotification(code);
    EXPECT_EQ(Table(), nullptr);
    EXPECT_TRUE(KestraboxMacroMap.isEmpty());

    BroadcastNotification(kNotifyMenusReady);
    // Sent again with the pack installed, since a handler that wrongly tears down would go unseen
    // while nothing was built.
    for (int code : {kNotifyCode240, kNotifyCode241})
        BroadcastNotification(code);
    EXPECT_NE(Menus()->FindMenu(L"Edges"), nullptr);
    EXPECT_NE(Table()->GetCallback(), nullptr);
}

} // namespace
