// The editing operations on the selected shortcut and the plus-button menu
// over a fixture shortcut, with the posted messages.
#include <QAction>
#include <QMenu>
#include <QStandardItemModel>

#include "kbelongfunctionsmodelitems.h"
#include "keditingoperations.h"
#include "kplusbuttonwidget.h"
#include "managers_test_util.h"

namespace managers_test {
namespace {

// Runs the editing functions and the PlusButtonWidget menu on one fixture shortcut, "Eta". SetUp
// has to select it, because the editing functions take no shortcut and work on the selected one. A
// place in the shortcut is a path of input, mode, selection, modifiers and press, and the
// dependent number (1105 to 1108 here) decides which changes are allowed or is moved by them. For
// the menu, Row() makes an index carrying such a path, SetLevel and SetRowIndex hand it to the
// button, aboutToShow fills the entries and trigger() runs one.
class EditingTest : public ManagersTest {
protected:
    void SetUp() override
    {
        ManagersTest::SetUp();
        shortcut = FunctionNamed("Eta");
        Valdrune::SetSelectedFunction(shortcut);
        QDomNode node;
        // "No modifier" global with tap 1; "Edit Poly" global with mode "vertex" selection 0.
        ASSERT_TRUE(shortcut->GetOrCreatePress("No modifier", "global", 0, 3, 1, node));
        ASSERT_TRUE(shortcut->GetOrCreatePress("Edit Poly", "vertex", 0, 3, 1, node));
        shortcut->SetInputGlobal("Edit Poly", true);
        shortcut->SetDependent(1107);
    }
    // A row of a tree model carrying the place.
    QModelIndex Row(const QString& input, const QString& mode, int selection = -1, int modifiers = -1)
    {
        auto* item = new QStandardItem("row");
        item->setData(QVariant::fromValue(BelongFunctionsModelItems(input, mode, selection, -1, modifiers)),
                      Qt::UserRole + 7);
        // An item has a valid index only once it is in a model, so it is appended before index()
        // is called; the model then owns it. Levels the caller leaves out stay at -1.
        model.appendRow(item);
        return item->index();
    }
    // Id and enabled state in menu order, so comparing the lists checks the order too.
    static QList<QPair<int, bool>> Entries(QMenu* menu)
    {
        QList<QPair<int, bool>> entries;
        for (QAction* a : menu->actions())
            entries.append({a->data().toInt(), a->isEnabled()});
        return entries;
    }
    static QAction* Entry(QMenu* menu, int id)
    {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }
    XmlFunctionQt* shortcut = nullptr;
    QStandardItemModel model;
};

TEST_F(EditingTest, TestsAndAdditions)
{
    EXPECT_TRUE(HasMode("Edit Poly", "vertex"));
    EXPECT_FALSE(HasMode("Edit Poly", "edge"));
    EXPECT_TRUE(HasModifiers("Edit Poly", "vertex", 0, 3));
    EXPECT_FALSE(HasPress("Edit Poly", "vertex", 0, 3, 2));
    // Swallowing records the messages but keeps them from the recipient, so only the operations
    // under test change anything.
    PostedMessages posted(true);
    // No modifiers level: nothing added.
    EXPECT_FALSE(AddPress("Edit Poly", "vertex", 0, 7, 1));
    EXPECT_FALSE(HasModifiers("Edit Poly", "vertex", 0, 7));
    EXPECT_TRUE(posted.Deliver().isEmpty());
    EXPECT_TRUE(AddModifiers("Edit Poly", "vertex", 0, 7));
    // AddModifiers has also created press 1 beneath the new level.
    EXPECT_TRUE(HasPress("Edit Poly", "vertex", 0, 7, 1));
    EXPECT_EQ(posted.Deliver(), (QList<int>{WM_SELECT_FUNCTION_INPUT, WM_FUNCTION_LIST_CHANGED}));
    EXPECT_EQ(posted.messages[1].v2.toString(), kEtaId);

    // Press 2 on a single-tap shortcut makes it multi-tap; press 1 does not.
    shortcut->SetDependent(1105);
    // Press 1 is already there, and the answer is still true.
    EXPECT_TRUE(AddPress("Edit Poly", "vertex", 0, 7, 1));
    EXPECT_EQ(shortcut->GetDependent(), 1105);
    EXPECT_TRUE(AddPress("Edit Poly", "vertex", 0, 7, 2));
    EXPECT_EQ(shortcut->GetDependent(), 1106);

    // Empty arguments and no selection answer false.
    EXPECT_FALSE(AddModifiers("", "vertex", 0, 3));
    EXPECT_FALSE(AddMode("Edit Poly", ""));
    Valdrune::SetSelectedFunction(nullptr);
    // The checks inside run only when the store really ends up with no selection after the null.
    if (!Valdrune::GetSelectedFunction()) {
        EXPECT_FALSE(HasMode("Edit Poly", "vertex"));
        EXPECT_FALSE(AddPress("Edit Poly", "vertex", 0, 3, 1));
    }
}

TEST_F(EditingTest, AddModeKeepsADeclinedGlobalMark)
{
    shortcut->SetDependent(1108);
    shortcut->SetInputGlobal("Edit Poly", false);
    EXPECT_TRUE(AddMode("Edit Poly", "edge"));
    bool present = false;
    // The return value is the mark and "present" says whether one is stored, so a mark of false is
    // told apart from no mark.
    EXPECT_FALSE(shortcut->GetInputGlobal("Edit Poly", present));
    EXPECT_TRUE(present);
    EXPECT_TRUE(HasPress("Edit Poly", "edge", 0, 3, 1));
    // Without the mark it becomes "1".
    EXPECT_TRUE(AddMode("Unwrap UVW", "face"));
    EXPECT_TRUE(shortcut->GetInputGlobal("Unwrap UVW", present));
}

TEST_F(EditingTest, ChangeInputModeNeedsTheWindowAndAGlobalMode)
{
    EXPECT_FALSE(ChangeInputMode("No modifier", "objects")); // no main window
    Open();
    EXPECT_FALSE(ChangeInputMode("Edit Poly", "edge")); // no "global" mode
    EXPECT_EQ(shortcut->GetDependent(), 1107);
    EXPECT_TRUE(ChangeInputMode("No modifier", "objects"));
    EXPECT_EQ(shortcut->GetDependent(), 1108);
    EXPECT_TRUE(HasMode("No modifier", "objects"));
    // The old mode is gone, so it was renamed and not joined by a second one.
    EXPECT_FALSE(HasMode("No modifier", "global"));
}

TEST_F(EditingTest, TheMenuOfAGlobalModeRowAndItsEntries)
{
    PlusButtonWidget plus(nullptr);
    plus.SetLevel(0);
    plus.SetRowIndex(Row("Edit Poly", "vertex"));
    // Emitted by hand in place of opening the menu; the entries reflect the shortcut as it is at
    // this moment.
    emit plus.GetMenu()->aboutToShow();
    EXPECT_EQ(Entries(plus.GetMenu()), (QList<QPair<int, bool>>{{74, true}, {75, true}, {76, true}, {77, true}}));
    PostedMessages posted(true);
    Entry(plus.GetMenu(), 76)->trigger();
    EXPECT_EQ(shortcut->GetDependent(), 1108);
    QDomNode node;
    EXPECT_TRUE(shortcut->FindSelection("Edit Poly", "vertex", 2, node));
    // Selection 0 has been turned into 2, not copied, so the press beneath it moves along: the
    // message below names selection 2 with modifiers 3.
    EXPECT_FALSE(shortcut->FindSelection("Edit Poly", "vertex", 0, node));
    bool present = false;
    EXPECT_FALSE(shortcut->GetInputGlobal("Edit Poly", present));
    posted.Deliver();
    ASSERT_EQ(posted.Codes(), QList<int>{WM_SELECT_FUNCTION_INPUT});
    EXPECT_EQ(posted.messages[0].v3.toInt(), 2);
    EXPECT_EQ(posted.messages[0].v4.toInt(), 3);

    // Now a context row: selection 2 present, 0 1 3 missing.
    emit plus.GetMenu()->aboutToShow();
    // The third entry, 85, is disabled because selection 2 exists. The ids do not rise with the
    // position: 84 comes before 83.
    EXPECT_EQ(Entries(plus.GetMenu()), (QList<QPair<int, bool>>{{84, true}, {83, true}, {85, false}, {86, true}}));
}

TEST_F(EditingTest, TheNoModifierGlobalModeBecomesObjects)
{
    PlusButtonWidget plus(nullptr);
    plus.SetLevel(0);
    plus.SetRowIndex(Row("No modifier", "global"));
    emit plus.GetMenu()->aboutToShow();
    // This way works with no main window open, unlike ChangeInputMode.
    Entry(plus.GetMenu(), 74)->trigger();
    EXPECT_TRUE(HasMode("No modifier", "objects"));
    EXPECT_EQ(shortcut->GetDependent(), 1108);
}

// A refused operation changes nothing: before, the kind became 1108 (and a
// mode could be renamed) although the selection step then failed.
TEST_F(EditingTest, ARefusedContextChangeChangesNothing)
{
    QDomNode node;
    // Creates the mode alone, with no selection beneath it. The global mark and the kind 1107 are
    // both in place, so the missing selection is what causes the refusal.
    ASSERT_TRUE(shortcut->GetOrCreateMode("Unwrap UVW", "face", node));
    shortcut->SetInputGlobal("Unwrap UVW", true);
    PlusButtonWidget plus(nullptr);
    plus.SetLevel(0);
    plus.SetRowIndex(Row("Unwrap UVW", "face"));
    const QString before = shortcut->ToString();
    EXPECT_FALSE(plus.SetGlobalModeSelection(1)); // the mode has no selection 0
    EXPECT_EQ(shortcut->ToString(), before);
    EXPECT_EQ(shortcut->GetDependent(), 1107);
    // Kinds 1105 and 1106 never take part.
    shortcut->SetDependent(1105);
    // This row does have selection 0, so the refusal comes from the kind.
    plus.SetRowIndex(Row("Edit Poly", "vertex"));
    EXPECT_FALSE(plus.SetGlobalModeSelection(1));
    EXPECT_EQ(shortcut->GetDependent(), 1105);
}

// The row is followed when rows above it come and go.
TEST_F(EditingTest, TheMenuFollowsItsRowWhenRowsMove)
{
    // Added only to be removed, so that the next row moves from 1 to 0.
    Row("Edit Poly", "vertex");
    const QModelIndex modifiersRow = Row("Edit Poly", "vertex", 0, 3);
    PlusButtonWidget plus(nullptr);
    plus.SetLevel(2);
    plus.SetRowIndex(modifiersRow);
    // The plain index modifiersRow is stale from here on; the button has to follow the row through
    // an index that the model keeps up to date.
    model.removeRow(0);
    emit plus.GetMenu()->aboutToShow();
    // Press 1 exists, so 92 is disabled; 93 is the entry that adds press 2.
    EXPECT_EQ(Entries(plus.GetMenu()), (QList<QPair<int, bool>>{{92, false}, {93, true}, {94, true}, {95, true}}));
    Entry(plus.GetMenu(), 93)->trigger();
    EXPECT_TRUE(HasPress("Edit Poly", "vertex", 0, 3, 2));
    // Level 1: the modifier entries, Shift missing until added.
    PlusButtonWidget level1(nullptr);
    level1.SetLevel(1);
    level1.SetRowIndex(Row("Edit Poly", "vertex", 0));
    emit level1.GetMenu()->aboutToShow();
    ASSERT_EQ(level1.GetMenu()->actions().size(), 8);
    EXPECT_FALSE(Entry(level1.GetMenu(), 96)->isEnabled());
    Entry(level1.GetMenu(), 97)->trigger();
    // Filled again before the check, since the enabled states are renewed by aboutToShow.
    emit level1.GetMenu()->aboutToShow();
    EXPECT_FALSE(Entry(level1.GetMenu(), 97)->isEnabled());
}

} // namespace
} // namespace managers_test
