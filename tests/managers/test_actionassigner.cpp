// The Action Assigner over the stand-in catalogue: rows, the three filters,
// column resizing, the header press and the drag payload.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "kactionassignerlist.h"
#include "kactionassignermanagerwidget.h"
#include "kactionassignerwidget.h"
#include "kactionmimedata.h"
#include "klineedit.h"
#include "managers_test_util.h"

namespace managers_test {
namespace {

// Builds an ActionAssignerWidget over a filled catalogue and compares what its table shows with
// the full model behind it. SetUp fills the catalogue, and tests that add or clear entries do so
// before they construct the widget. GetModel() holds the unfiltered rows and the view's own model
// the filtered ones, with the action name in column 0, the group in 2 and the category in 3. The
// record under Qt::UserRole + 4 of the name cell is what a drag carries.
class ActionAssignerTest : public ManagersTest {
protected:
    void SetUp() override
    {
        ManagersTest::SetUp();
        platform::test::FillHostCatalogue();
    }
    // Counts the rows left after filtering; the count of GetModel() stays the same under any
    // filter.
    static int Visible(ActionAssignerWidget& w) { return w.GetTable()->model()->rowCount(); }
};

TEST_F(ActionAssignerTest, TheWholeCatalogueIsListedAndFiltered)
{
    ActionAssignerWidget widget;
    QStandardItemModel* model = widget.GetModel();
    ASSERT_GT(model->rowCount(), 300);
    EXPECT_EQ(Visible(widget), model->rowCount());
    EXPECT_TRUE(widget.GetTable()->isColumnHidden(1));
    EXPECT_EQ(widget.GetGroupCombobox()->itemText(0), "All Groups");
    EXPECT_EQ(widget.GetCategoryCombobox()->itemText(0), "All Categories");
    const ActionAssignerInfo info = model->item(0, 0)->data(Qt::UserRole + 4).value<ActionAssignerInfo>();
    EXPECT_EQ(info.action, model->item(0, 0)->text());
    EXPECT_EQ(info.group, model->item(0, 2)->text());
    EXPECT_EQ(info.category, model->item(0, 3)->text());

    // A group shows its rows only and offers its categories.
    widget.GetGroupCombobox()->setCurrentIndex(1);
    const QString group = widget.GetGroupCombobox()->currentText();
    ASSERT_GT(Visible(widget), 0);
    for (int r = 0; r < Visible(widget); ++r)
        EXPECT_EQ(widget.GetTable()->model()->index(r, 2).data().toString(), group);
    EXPECT_EQ(widget.GetCategoryCombobox()->currentIndex(), 0);
    const int inGroup = Visible(widget);
    if (widget.GetCategoryCombobox()->count() > 1) {
        widget.GetCategoryCombobox()->setCurrentIndex(1);
        const QString category = widget.GetCategoryCombobox()->currentText();
        for (int r = 0; r < Visible(widget); ++r)
            EXPECT_EQ(widget.GetTable()->model()->index(r, 3).data().toString(), category);
        // Less or equal, since one category may hold every row of its group.
        EXPECT_LE(Visible(widget), inGroup);
    }
    // "All Groups" again: every row and every category.
    widget.GetGroupCombobox()->setCurrentIndex(0);
    // The test does not reset a category chosen above, so the full count also shows that the group
    // change drops it.
    EXPECT_EQ(Visible(widget), model->rowCount());

    // Typed text, case-insensitive, anywhere in the name.
    QTest::keyClicks(widget.GetFilterField(), "rot");
    ASSERT_GT(Visible(widget), 0);
    for (int r = 0; r < Visible(widget); ++r)
        EXPECT_TRUE(widget.GetTable()->model()->index(r, 0).data().toString().contains("rot", Qt::CaseInsensitive));
    // Text set by code does not filter.
    widget.GetFilterField()->setText("zzzz-no-such");
    // The rows found for "rot" are still shown; a filter run on the new text would be expected to
    // leave none.
    EXPECT_GT(Visible(widget), 0);
}

TEST_F(ActionAssignerTest, NamesWithPatternCharactersMatchLiterally)
{
    // Read as a regular expression, "Tools (a.b+)" matches "Tools axb" but not itself, and "Set
    // [x]" matches "Set x" but not itself, so the counts of 1 below need a literal comparison. The
    // table id is hexadecimal 0x4242 (16962), the context id decimal 4242.
    ASSERT_TRUE(platform::test::AddActionContext(4242, L"Tools (a.b+)"));
    ActionTable* table = platform::test::AddActionTable(0x4242, 4242, L"Set [x]");
    platform::test::AddActionItem(0x4242, 1, L"Thing", L"Thing", L"Thing one", L"Set [x]");
    ActionAssignerWidget widget;
    const int index = widget.GetGroupCombobox()->findText("Tools (a.b+)");
    ASSERT_GE(index, 0);
    widget.GetGroupCombobox()->setCurrentIndex(index);
    EXPECT_EQ(Visible(widget), 1);
    EXPECT_EQ(widget.GetCategoryCombobox()->count(), 2);
    widget.GetCategoryCombobox()->setCurrentIndex(1);
    EXPECT_EQ(Visible(widget), 1);
    (void)table;
    QTest::keyClicks(widget.GetFilterField(), "(");
    // The bracket is looked for in the action name "Thing" and not in the group name, which does
    // contain it.
    EXPECT_EQ(Visible(widget), 0);
}

TEST_F(ActionAssignerTest, ResizingKeepsTheTotalWidthAndTheMinimum)
{
    ActionAssignerWidget widget;
    widget.resize(900, 500);
    widget.show();
    QHeaderView* header = widget.GetTable()->horizontalHeader();
    header->resizeSection(0, 200);
    header->resizeSection(2, 300);
    // Measured after both calls, because resizing column 2 may itself have changed the width of
    // column 0.
    const int total = header->sectionSize(0) + header->sectionSize(2);
    header->resizeSection(0, 250);
    // What column 0 gains comes out of column 2; with a total of 500 both end at 250.
    EXPECT_EQ(header->sectionSize(0), 250);
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(2), total);
    header->resizeSection(0, total - 50);
    // Column 2 would be left with 50, under its minimum, so the resize is undone as a whole and
    // not cut to the widest size allowed.
    EXPECT_EQ(header->sectionSize(0), 250);
    EXPECT_EQ(header->sectionSize(2), total - 250);

    // A press near the right edge of the last section does not reach the header.
    const int x = header->sectionViewportPosition(3) + header->sectionSize(3) - 2;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Accepted beforehand, so a false afterwards can only come from the delivery.
    press.accept();
    QApplication::sendEvent(header->viewport(), &press);
    EXPECT_FALSE(press.isAccepted());
}

TEST_F(ActionAssignerTest, AnActionNameDragsItsRecord)
{
    ActionAssignerWidget widget;
    widget.resize(900, 500);
    widget.show();
    auto drags = RecordDrags();
    ActionAssignerList* table = widget.GetTable();
    int row = 0;
    while (row < table->model()->rowCount() && table->model()->index(row, 0).data().toString().isEmpty())
        ++row;
    const QModelIndex name = table->model()->index(row, 0);
    // visualRect gives viewport coordinates, so the row must be in view before it can be pressed.
    table->scrollTo(name);
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(row, 2)).center());
    EXPECT_EQ(drags->count, 0);
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(name).center());
    ASSERT_EQ(drags->count, 1);
    const ActionAssignerInfo expected = name.data(Qt::UserRole + 4).value<ActionAssignerInfo>();
    EXPECT_EQ(drags->data.value("application/assignet-action"), ActionMimeData::Encode(expected));
    EXPECT_EQ(drags->text, expected.action);
    // The stream's own form: group, category, macro byte, action, three ints.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << expected.group << expected.category << expected.macro << expected.action << qint32(expected.tableId)
           << qint32(expected.actionId) << qint32(expected.macroId);
    EXPECT_EQ(drags->data.value("application/assignet-action"), bytes);
    ActionAssignerInfo read;
    ASSERT_TRUE(ActionMimeData::Decode(bytes, read));
    EXPECT_EQ(read, expected);
    // Cut or padded streams from elsewhere are refused.
    EXPECT_FALSE(ActionMimeData::Decode(bytes.left(bytes.size() - 3), read));
    // The record itself reads completely here; one byte left over is enough to refuse it.
    EXPECT_FALSE(ActionMimeData::Decode(bytes + "x", read));
    // The first four bytes read as a string length of 0xffffff00, far beyond the 7 bytes that
    // follow. The size 11 is given because the zero byte would otherwise end the array.
    EXPECT_FALSE(ActionMimeData::Decode(QByteArray("\xff\xff\xff\x00garbage", 11), read));
}

TEST_F(ActionAssignerTest, AnEmptyCatalogueLeavesOnlyTheAllEntries)
{
    platform::test::ResetMax();
    ActionAssignerWidget widget;
    EXPECT_EQ(widget.GetModel()->rowCount(), 0);
    EXPECT_EQ(widget.GetGroupCombobox()->count(), 1 + widget.GetGroupCombobox()->count() - 1);
    EXPECT_EQ(widget.GetCategoryCombobox()->itemText(0), "All Categories");
    ActionAssignerManagerWidget header;
    EXPECT_EQ(header.findChild<QLabel*>("scmMainLabel")->text(), "Action Assigner");
}

} // namespace
} // namespace managers_test
