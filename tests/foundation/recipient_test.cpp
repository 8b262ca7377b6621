/*
 * Posts work to the recipient object, delivers it by hand and checks what reached the host. A post
 * carries a kind, a payload and a label: the payload is a string for a script, a number for a
 * macro id, and an address stored as a number for a macro entry or action item. Nothing has run
 * until Deliver sends the recipient's pending events, so the checks come after it. They read the
 * host's records of scripts, macro runs, undo labels and the hold level, which has to be back at 0
 * even after a failure.
 */
#include <QCoreApplication>
#include <QThread>
#include <stdexcept>
#include <thread>

#include "krecipienteventqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
namespace pt = platform::test;

namespace {

class RecipientTest : public valdrune_test::PluginTest {
protected:
    // The base set-up goes first. The assertion ends a test early if there is no recipient, since
    // the posts and Deliver depend on one.
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_TRUE(EnsureRecipient());
    }
    // Sends the events pending for the recipient at once, on the calling thread, without an event
    // loop.
    static void Deliver() { QCoreApplication::sendPostedEvents(Recipient()); }
    // A null pointer becomes the number 0, which the tests use for a missing entry or item.
    static QVariant Pointer(const void* p) { return QVariant(qlonglong(reinterpret_cast<quintptr>(p))); }
};

TEST_F(RecipientTest, ScriptRunsInsideAnUndoHoldNamedByTheLabel)
{
    RecipientEventQt::postEventHandlerExecute(eExecuteMaxScript, QString("print 42"), "Print it");
    Deliver();
    ASSERT_EQ(pt::ScriptTexts().size(), 1u);
    EXPECT_EQ(pt::ScriptTexts()[0], L"print 42");
    ASSERT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Print it"});
    EXPECT_EQ(pt::HoldLevel(), 0);

    // Makes the next script fail. The undo count below stays at 1, the entry of the first script,
    // while the hold is still closed.
    pt::FailNextScript(L"-- Syntax error");
    RecipientEventQt::postEventHandlerExecute(eExecuteMaxScript, QString("bad("), "Broken");
    Deliver();
    EXPECT_EQ(pt::UndoCount(), 1) << "a failed script leaves no undo entry";
    EXPECT_EQ(pt::HoldLevel(), 0);
}

TEST_F(RecipientTest, MacroIdUsesTheLowSixteenBits)
{
    for (int i = 0; i < 6; ++i)
        pt::AddMacro(L"Cat", L"Macro" + std::to_wstring(i), L"", L"");
    // 0x10005 & 0xFFFF is 5, so the higher bit has to be dropped before the macro is looked up.
    // The loop adds six macros so that number 5 exists.
    RecipientEventQt::postEventHandlerExecute(eExecuteMacroId, qlonglong(0x10005), "Macro five");
    Deliver();
    EXPECT_EQ(pt::MacroRuns(), std::vector<MacroID>{5});
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Macro five"});
}

TEST_F(RecipientTest, MacroEntryRunsOnlyWhileTheHostHoldsIt)
{
    const MacroID id = pt::AddMacro(L"Cat", L"Entry", L"", L"");
    MacroEntry* entry = GetMacroScriptDir().GetMacro(id);
    ASSERT_NE(entry, nullptr);
    RecipientEventQt::postEventHandlerExecute(eExecuteMacroEntry, Pointer(entry), "Entry");
    // Both posts are pending when Deliver runs. The null entry must leave neither a run nor a
    // label, so the lists below hold the first post alone.
    RecipientEventQt::postEventHandlerExecute(eExecuteMacroEntry, Pointer(nullptr), "Null");
    Deliver();
    EXPECT_EQ(pt::MacroRuns(), std::vector<MacroID>{id});
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Entry"});
}

TEST_F(RecipientTest, ActionItems)
{
    int runs = 0;
    pt::AddActionContext(100, L"Main UI");
    pt::AddActionTable(200, 100, L"Main UI");
    // The callback counts its calls through a reference to runs, which shows that the item itself
    // ran and not just that a label was recorded.
    ActionItem* item = pt::AddActionItem(200, 7, L"Move", L"Move", L"Move", L"Tools", [&] {
        ++runs;
        return true;
    });
    ASSERT_NE(item, nullptr);
    RecipientEventQt::postEventHandlerExecute(eExecuteActionItem, Pointer(item), "Move");
    Deliver();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pt::UndoLabels(), std::vector<std::wstring>{L"Move"});

    // A null item runs nothing and leaves no entry.
    RecipientEventQt::postEventHandlerExecute(eExecuteActionItem, Pointer(nullptr), "Nothing");
    Deliver();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pt::UndoCount(), 1);
    EXPECT_EQ(pt::HoldLevel(), 0);
}

TEST_F(RecipientTest, HoldIsEndedWhenTheWorkThrows)
{
    pt::AddActionContext(100, L"Main UI");
    pt::AddActionTable(200, 100, L"Main UI");
    // The exception must not pass out of Deliver, and the hold opened for the work must be ended
    // without an undo entry.
    ActionItem* item = pt::AddActionItem(200, 8, L"Boom", L"Boom", L"Boom", L"Tools",
                                         []() -> bool { throw std::runtime_error("boom"); });
    RecipientEventQt::postEventHandlerExecute(eExecuteActionItem, Pointer(item), "Boom");
    Deliver();
    EXPECT_EQ(pt::HoldLevel(), 0);
    EXPECT_EQ(pt::UndoCount(), 0);
}

TEST_F(RecipientTest, UnknownKindRunsNothing)
{
    // The payload is a valid script text, so it is the kind 9 alone that keeps it from running.
    RecipientEventQt::postEventHandlerExecute(9, QString("print 1"), "x");
    Deliver();
    EXPECT_TRUE(pt::ScriptTexts().empty());
    EXPECT_EQ(pt::UndoCount(), 0);
}

TEST_F(RecipientTest, WorkPostedFromAnotherThreadRunsOnTheUiThread)
{
    QThread* ranOn = nullptr;
    pt::AddActionContext(100, L"Main UI");
    pt::AddActionTable(200, 100, L"Main UI");
    ActionItem* item = pt::AddActionItem(200, 9, L"Where", L"Where", L"Where", L"Tools", [&] {
        ranOn = QThread::currentThread();
        return true;
    });
    // The worker asks for the recipient too, which must not move it to the worker's thread. The
    // join makes sure the event is posted before Deliver runs, and that ranOn is not touched from
    // two threads at once.
    std::thread worker([&] {
        EnsureRecipient();
        RecipientEventQt::postEventHandlerExecute(eExecuteActionItem, Pointer(item), "Where");
    });
    worker.join();
    Deliver();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(Recipient()->thread(), QCoreApplication::instance()->thread());
}

} // namespace
