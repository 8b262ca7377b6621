// The shortcut viewer: the grid of one input and mode of a given shortcut,
// its window of selection counts moved by up and down, previous and next
// through the modes, and what it shows once its shortcut is gone.
#include <QLineEdit>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include "kfunctionviewertabwidget.h"
#include "kfunctionviewertreewidget.h"
#include "tools_test_util.h"

using namespace tools_test;

namespace {

QByteArray TwoModes()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<PEXIL_XML_FUNCTION>
    <properties name="Modes" version="1003" id="dddddddddddddddddddddddddddddddd" time="1700000000103" dependent="1108" forcevi="0"/>
    <input type="Edit Poly" global="0">
        <modes>
            <mode name="vertex"><selection name="3"><modifiers name="31"><press name="4"/></modifiers></selection></mode>
            <mode name="edge"><selection name="0"><modifiers name="7"><press name="1"/></modifiers></selection></mode>
        </modes>
        <action mode="vertex" selection="3" press="4" modifiers="31" group="Original key behavior"/>
        <action mode="edge" selection="0" press="1" modifiers="7" group="Original key behavior"/>
    </input>
</PEXIL_XML_FUNCTION>
)")
        .toUtf8();
}

bool AllBlank(FunctionViewerTreeWidget* tree)
{
    for (int r = 0; r < tree->GetModel()->rowCount(); ++r)
        for (int c = 0; c < FunctionViewerTreeWidget::eColumnCount; ++c)
            if (tree->CellText(r, c) != " ")
                return false;
    return true;
}

} // namespace

class ViewerTest : public EditorTest {};

TEST_F(ViewerTest, GridShowsTheShortcutsVariants)
{
    FunctionViewerTabWidget tab(Named("Main"), INPUT_TYPE_EDIT_POLY);
    FunctionViewerTreeWidget* tree = tab.GetTree();
    EXPECT_EQ(tab.ModeNames(), QStringList{"vertex"});
    ASSERT_EQ(tree->GetModel()->rowCount(), 22);
    EXPECT_EQ(tree->CellText(0, 0), "If 0 vertex selected");
    EXPECT_EQ(tree->CellText(11, 0), "If 1 vertex selected");
    // The single-modifier block of selection 1, mask 3 in columns 0 and 1.
    EXPECT_EQ(tree->CellText(12, 0), "Tap");
    EXPECT_EQ(tree->CellText(12, 2), "Shift + Tap");
    EXPECT_EQ(tree->CellText(17, 6), "Shift + Ctrl + Alt + Tap");
    EXPECT_EQ(tree->CellText(14, 0), "Double Tap");
    EXPECT_EQ(tree->CellText(13, 1), " ");          // a tap without action
    EXPECT_EQ(tree->CellValue(14, 1), "Greet");      // custom code: the script's name
    EXPECT_EQ(tree->CellText(14, 1), "  Greet");
    EXPECT_EQ(tree->CellValue(15, 1), GetQString(18));
    EXPECT_EQ(tree->CellText(16, 1), " ");          // a group without target
    EXPECT_EQ(tree->CellText(13, 8), " ");
    // Every value cell holds a read-only line edit.
    auto* edit = qobject_cast<QLineEdit*>(tree->GetView()->indexWidget(tree->GetModel()->index(14, 1)));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    // Kind 1108 in a mode: previous and next show, and so do up and down.
    EXPECT_FALSE(tab.GetPrevButton()->isHidden());
    EXPECT_FALSE(tab.GetDownButton()->isHidden());
}

TEST_F(ViewerTest, UpAndDownMoveTheWindowOfSelections)
{
    FunctionViewerTabWidget tab(Named("Main"), INPUT_TYPE_EDIT_POLY);
    FunctionViewerTreeWidget* tree = tab.GetTree();
    struct Step {
        QToolButton* button;
        int first;
        int rows;
        QString label0;
    };
    const Step steps[] = {
        {tab.GetUpButton(), 0, 22, "If 0 vertex selected"},         // stays at 0
        {tab.GetDownButton(), 1, 22, "If 1 vertex selected"},
        {tab.GetDownButton(), 2, 22, "If 2 vertices selected"},
        {tab.GetDownButton(), 3, 11, "If more than 2 vertices selected"},
        {tab.GetDownButton(), 3, 11, "If more than 2 vertices selected"}, // stays at 3
        {tab.GetUpButton(), 2, 22, "If 2 vertices selected"},
    };
    for (const Step& step : steps) {
        QTest::mouseClick(step.button, Qt::LeftButton);
        EXPECT_EQ(tree->GetFirstSelection(), step.first);
        EXPECT_EQ(tree->GetModel()->rowCount(), step.rows);
        EXPECT_EQ(tree->CellText(0, 0), step.label0);
    }
    // Selection 1 at the top: its custom code shows in the first block.
    QTest::mouseClick(tab.GetUpButton(), Qt::LeftButton);
    EXPECT_EQ(tree->CellValue(3, 1), "Greet");
    // Only one model is kept however often the grid is filled.
    EXPECT_EQ(tree->findChildren<QStandardItemModel*>().size(), 1);
}

TEST_F(ViewerTest, PreviousAndNextKeepTheWindow)
{
    Write(Valdrune::GetFunctionsDir() + "/f0000000000000000000000000000003.xml", TwoModes());
    Valdrune::ResetForTests();
    Valdrune::Init();
    FunctionViewerTabWidget tab(Named("Modes"), INPUT_TYPE_EDIT_POLY);
    EXPECT_EQ(tab.ModeNames(), (QStringList{"vertex", "edge"}));
    FunctionViewerTreeWidget* tree = tab.GetTree();
    EXPECT_EQ(tab.GetCurrentModeName(), "vertex");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(tab.GetDownButton(), Qt::LeftButton);
    // Selection 3, Shift + Ctrl + Alt quadra tap: columns 6 and 7 of row 10.
    EXPECT_EQ(tree->CellValue(10, 7), GetQString(18));
    QTest::mouseClick(tab.GetNextButton(), Qt::LeftButton);
    EXPECT_EQ(tab.GetCurrentModeName(), "edge");
    EXPECT_EQ(tree->GetFirstSelection(), 3);
    EXPECT_EQ(tree->CellText(0, 0), "If more than 2 edges selected");
    EXPECT_EQ(tree->CellText(10, 7), " ");
    QTest::mouseClick(tab.GetNextButton(), Qt::LeftButton); // wraps
    EXPECT_EQ(tab.GetCurrentModeName(), "vertex");
    QTest::mouseClick(tab.GetPrevButton(), Qt::LeftButton);
    EXPECT_EQ(tab.GetCurrentModeName(), "edge");
}

TEST_F(ViewerTest, OverrideAndLegacyKindsHideTheSideButtons)
{
    FunctionViewerTabWidget tab(Named("Main"), INPUT_TYPE_OVERRIDE_MODE);
    EXPECT_EQ(tab.GetCaption()->text(), GetQString(36));
    EXPECT_TRUE(tab.GetUpButton()->isHidden());
    EXPECT_TRUE(tab.GetDownButton()->isHidden());
    EXPECT_TRUE(tab.GetPrevButton()->isHidden());
    // The side column and the header's leading spacer collapse.
    EXPECT_EQ(tab.GetHeaderSpacer()->sizeHint().width(), 0);
    EXPECT_EQ(tab.GetSideSpacer()->sizeHint().width(), 0);
    EXPECT_EQ(tab.GetTree()->CellText(0, 0), "Global [Not context sensitive]");
}

TEST_F(ViewerTest, AGoneShortcutShowsAnEmptyGrid)
{
    auto* tab = new FunctionViewerTabWidget(Named("Main"), INPUT_TYPE_EDIT_POLY);
    ASSERT_EQ(tab->GetTree()->CellValue(14, 1), "Greet");
    Valdrune::SetSelectedFunction(Named("Other"));
    Valdrune::RemoveFunction(Named("Main"));
    FlushEvents();
    EXPECT_EQ(tab->GetShortcut(), nullptr);
    // Down does nothing without a shortcut; previous and next refill blank.
    QTest::mouseClick(tab->GetDownButton(), Qt::LeftButton);
    EXPECT_EQ(tab->GetTree()->GetFirstSelection(), 0);
    QTest::mouseClick(tab->GetNextButton(), Qt::LeftButton);
    QTest::mouseClick(tab->GetPrevButton(), Qt::LeftButton);
    tab->RefreshTab();
    EXPECT_EQ(tab->GetTree()->GetModel()->rowCount(), 22);
    EXPECT_TRUE(AllBlank(tab->GetTree()));
    delete tab;
}

TEST_F(ViewerTest, RowCountFollowsTheWindow)
{
    FunctionViewerTabWidget tab(Named("Main"), INPUT_TYPE_EDIT_POLY);
    FunctionViewerTreeWidget* tree = tab.GetTree();
    // A row count that does not fit the first selection is not trusted.
    tree->SetFirstSelection(0);
    tree->SetRowCount(11);
    tree->Fill();
    EXPECT_EQ(tree->GetModel()->rowCount(), 22);
    EXPECT_EQ(tree->CellValue(14, 1), "Greet");
}

TEST_F(ViewerTest, ColoursStayWithinRange)
{
    struct Case {
        unsigned base;
        int light, dark, tap, selection;
    };
    const Case cases[] = {
        {RGB(250, 250, 250), 255, 240, 120, 89},
        {RGB(5, 5, 5), 15, 0, 248, 252},
        {RGB(0, 0, 0), 10, 0, 255, 255},
        {RGB(68, 68, 68), 78, 58, 153, 210},
    };
    for (const Case& c : cases) {
        const auto colors = FunctionViewerTreeWidget::MakeColors(c.base, RGB(220, 220, 220));
        EXPECT_TRUE(colors.light.isValid());
        EXPECT_TRUE(colors.dark.isValid());
        EXPECT_EQ(colors.light.red(), c.light);
        EXPECT_EQ(colors.dark.red(), c.dark);
        EXPECT_EQ(colors.tapHeader.red(), c.tap);
        EXPECT_EQ(colors.selectionHeader.red(), c.selection);
    }
    // A very light theme paints valid colours.
    platform::test::SetThemeColor(0, RGB(252, 252, 252));
    FunctionViewerTabWidget tab(Named("Main"), INPUT_TYPE_EDIT_POLY);
    const QBrush back = tab.GetTree()->GetModel()->item(2, 3)->background();
    EXPECT_TRUE(back.color().isValid());
    EXPECT_EQ(back.color(), QColor(255, 255, 255));
}
