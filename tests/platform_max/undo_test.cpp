// The simulated undo hold and undo/redo stack.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "testcontrol.h"

namespace {

// A value the records change, and what happened to the records.
int value = 0;
// One entry per callback: the callback's name, then the record's after value. Restores add u for
// undo or c for cancel, and a final h means a hold was open, so "restore2c" is a cancel of the
// change to 2 with holding off.
std::vector<std::string> events;
// Counts records not yet deleted, so a record the hold fails to free shows up in TearDown().
int liveRecords = 0;

class SetValue : public RestoreObj {
public:
    SetValue(int before, int after) : m_before(before), m_after(after) { ++liveRecords; }
    ~SetValue() override { --liveRecords; }
    // Writes back the value from before the change. That is right only if later changes were taken
    // back first.
    void Restore(int isUndo) override
    {
        events.push_back("restore" + std::to_string(m_after) + (isUndo ? "u" : "c") +
                         (theHold.Holding() ? "h" : ""));
        value = m_before;
    }
    void Redo() override
    {
        events.push_back("redo" + std::to_string(m_after) + (theHold.Holding() ? "h" : ""));
        value = m_after;
    }
    // Runs when a hold is accepted; a cancelled hold logs no such entry.
    void EndHold() override { events.push_back("endhold" + std::to_string(m_after)); }

private:
    int m_before;
    int m_after;
};

void Change(int to)
{
    // The record must be made before value is overwritten, because it takes the old value as its
    // before state. The hold owns it from then on. With no hold open the change is made without a
    // record.
    if (theHold.Holding())
        theHold.Put(new SetValue(value, to));
    value = to;
}

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetAll();
        value = 0;
        // Cleared after the reset, so nothing the reset may log reaches the test.
        events.clear();
    }
    void TearDown() override
    {
        // The reset has to empty the undo and redo stacks first, since their entries still own
        // records.
        platform::test::ResetAll();
        EXPECT_EQ(liveRecords, 0);
    }
};

TEST_F(UndoTest, AcceptRecordsOneEntryNamedByTheLabel)
{
    theHold.Begin();
    EXPECT_EQ(theHold.Holding(), 1);
    Change(1);
    Change(2);
    theHold.Accept(L"Move");
    EXPECT_EQ(theHold.Holding(), 0);
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>{L"Move"});
    // Both records share one entry and are told of its end in the order they were put.
    EXPECT_EQ(events, (std::vector<std::string>{"endhold1", "endhold2"}));
}

TEST_F(UndoTest, AcceptWithNothingPutStillRecordsAnEntry)
{
    theHold.Begin();
    theHold.Accept(L"Run script");
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>{L"Run script"});
}

TEST_F(UndoTest, EndKeepsTheChangeAndRecordsNothing)
{
    theHold.Begin();
    Change(5);
    // End() frees the records without restoring them, so the 5 stays but can no longer be undone.
    theHold.End();
    EXPECT_EQ(value, 5);
    EXPECT_EQ(platform::test::UndoCount(), 0);
    EXPECT_EQ(liveRecords, 0);
}

TEST_F(UndoTest, CancelRestoresNewestFirstAndRecordsNothing)
{
    theHold.Begin();
    Change(1);
    Change(2);
    theHold.Cancel();
    EXPECT_EQ(value, 0);
    // The order matters: restoring 2 and then 1 takes value from 2 to 1 to 0, while the reverse
    // would finish at 1.
    EXPECT_EQ(events, (std::vector<std::string>{"restore2c", "restore1c"}));
    EXPECT_EQ(platform::test::UndoCount(), 0);
    EXPECT_EQ(liveRecords, 0);
}

TEST_F(UndoTest, UndoAndRedoReplayTheRecordsWithHoldingOff)
{
    theHold.Begin();
    Change(1);
    Change(2);
    theHold.Accept(L"First");
    theHold.Begin();
    Change(3);
    theHold.Accept(L"Second");
    // Drops the endhold entries, so only the replay is compared.
    events.clear();

    ASSERT_TRUE(platform::test::Undo());
    EXPECT_EQ(value, 2);
    // One undo takes back a whole entry: both records of "First" are restored, from 2 through 1 to
    // 0.
    ASSERT_TRUE(platform::test::Undo());
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(platform::test::Undo());
    EXPECT_EQ(events, (std::vector<std::string>{"restore3u", "restore2u", "restore1u"}));
    // The entry undone last stands at the end and is the next to be redone.
    EXPECT_EQ(platform::test::RedoLabels(), (std::vector<std::wstring>{L"Second", L"First"}));

    events.clear();
    ASSERT_TRUE(platform::test::Redo());
    EXPECT_EQ(value, 2);
    // Redo replays the records in the order they were put, the opposite of undo, so value ends at
    // 2.
    EXPECT_EQ(events, (std::vector<std::string>{"redo1", "redo2"}));
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>{L"First"});
    EXPECT_EQ(platform::test::RedoLabels(), std::vector<std::wstring>{L"Second"});
}

TEST_F(UndoTest, ANewEntryDropsTheRedoStack)
{
    theHold.Begin();
    Change(1);
    theHold.Accept(L"A");
    ASSERT_TRUE(platform::test::Undo());
    theHold.Begin();
    Change(7);
    // Recording "B" discards the undone "A", which could otherwise be replayed over a different
    // state.
    theHold.Accept(L"B");
    EXPECT_EQ(platform::test::RedoCount(), 0);
    EXPECT_FALSE(platform::test::Redo());
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>{L"B"});
}

TEST_F(UndoTest, NestedHoldsCloseAtTheOutermostLevel)
{
    theHold.Begin();
    Change(1);
    theHold.Begin();
    Change(2);
    // Accepting an inner hold only lowers the level, and its label is not used. Both changes end
    // up in the entry named "outer".
    theHold.Accept(L"inner");
    EXPECT_EQ(theHold.Holding(), 1);
    EXPECT_EQ(platform::test::UndoCount(), 0);
    theHold.Accept(L"outer");
    EXPECT_EQ(platform::test::UndoLabels(), std::vector<std::wstring>{L"outer"});
    ASSERT_TRUE(platform::test::Undo());
    EXPECT_EQ(value, 0);

    theHold.Begin();
    theHold.Begin();
    Change(4);
    // Ending the inner hold does not free its record: the outer Cancel() can still take value from
    // 4 back to 0.
    theHold.End();
    theHold.Cancel();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(platform::test::HoldLevel(), 0);
}

TEST_F(UndoTest, CloseWithoutBeginIsCountedAndChangesNothing)
{
    theHold.End();
    theHold.Accept(L"stray");
    theHold.Cancel();
    // Each of the three closing calls is counted, and none takes the level below zero.
    EXPECT_EQ(platform::test::UnbalancedHoldCalls(), 3);
    EXPECT_EQ(platform::test::UndoCount(), 0);
    EXPECT_EQ(platform::test::HoldLevel(), 0);
}

TEST_F(UndoTest, PutOutsideAHoldFreesTheRecord)
{
    // Put() takes ownership even when no hold is open, so the caller must not delete or reuse the
    // record afterwards.
    theHold.Put(new SetValue(0, 1));
    EXPECT_EQ(liveRecords, 0);
}

TEST_F(UndoTest, NoUndoWhileAHoldIsOpen)
{
    theHold.Begin();
    theHold.Accept(L"A");
    theHold.Begin();
    // Entry "A" is there to be undone, but the open hold blocks it. End() closes that hold without
    // adding an entry, so the next undo works.
    EXPECT_FALSE(platform::test::Undo());
    theHold.End();
    EXPECT_TRUE(platform::test::Undo());
}

} // namespace
