// The category tabs, their levels and pictures, and the tree of one level.
#include <QHeaderView>
#include <QToolButton>

#include "kpicturemulti.h"
#include "wheelevents_test_util.h"

namespace wheelevents_test {
namespace {

using LevelTabs = WheelEventsPageTest;

// The titles come out sorted by name. Borders and Empty are the two categories the fixture adds to
// the built-in set, and they land among the others rather than at the end.
TEST_F(LevelTabs, OneTabPerCategoryInTableOrder)
{
    QTabWidget* tabs = Page()->GetCategoryTabs();
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, QStringList({"Borders", "EPoly Op", "Empty", "Geometry", "Helpers", "Quenmark", "Splines"}));
    EXPECT_EQ(Card()->GetLineEdit()->text(), "Fixture");
    EXPECT_EQ(Card()->GetCombobox()->currentText(), "Fixture");
}

// Five levels and five clicks lead round to the first level again. One step back from there must
// land on the last level, so the position wraps at both ends.
TEST_F(LevelTabs, EPolyStepsThroughItsLevelsAndWrapsBothWays)
{
    WheelEventsEditorTabWidget* tab = CategoryTab("EPoly Op");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->CurrentLevel(), "Vertices");
    // isVisibleTo asks whether the button would show if its tab did, so the answer does not depend
    // on which category is in front.
    EXPECT_TRUE(tab->GetPrevButton()->isVisibleTo(tab));
    EXPECT_TRUE(tab->GetNextButton()->isVisibleTo(tab));
    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        tab->GetNextButton()->click();
        visited << tab->CurrentLevel();
    }
    EXPECT_EQ(visited, QStringList({"Edges", "Polygons", "Geometry (All)", "Subdivision", "Vertices"}));
    tab->GetPrevButton()->click();
    EXPECT_EQ(tab->CurrentLevel(), "Subdivision");
    EXPECT_EQ(tab->GetCaption()->text(), "Subdivision");
}

// The level name holds two level words and is listed once for each, while Other holds none and is
// listed once.
TEST_F(LevelTabs, ALevelWithTwoWordsComesTwice)
{
    WheelEventsEditorTabWidget* tab = CategoryTab("Borders");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Levels(), QStringList({"Vertex Borders", "Vertex Borders", "Other"}));
    QStringList visited{tab->CurrentLevel()};
    // Starting from the first entry, three clicks give Vertex Borders again, then Other, then the
    // first entry. Stepping has to go by position: a search by name would find the first Vertex
    // Borders each time and not get to Other.
    for (int i = 0; i < 3; ++i) {
        tab->GetNextButton()->click();
        visited << tab->CurrentLevel();
    }
    EXPECT_EQ(visited, QStringList({"Vertex Borders", "Vertex Borders", "Other", "Vertex Borders"}));
    EXPECT_TRUE(tab->GetNextButton()->isVisibleTo(tab));
}

TEST_F(LevelTabs, OneLevelShowsNoButtonsAndACategoryWithoutLevelsAnEmptyTree)
{
    WheelEventsEditorTabWidget* geometry = CategoryTab("Geometry");
    ASSERT_NE(geometry, nullptr);
    // With a single level there is nowhere to step to, so both buttons are hidden.
    EXPECT_EQ(geometry->Levels(), QStringList({"Standard Primitives"}));
    EXPECT_FALSE(geometry->GetPrevButton()->isVisibleTo(geometry));
    EXPECT_FALSE(geometry->GetNextButton()->isVisibleTo(geometry));

    WheelEventsEditorTabWidget* empty = CategoryTab("Empty");
    ASSERT_NE(empty, nullptr);
    // The one action of this category has an empty id and does not count, which leaves the
    // category with a tab but no level.
    EXPECT_TRUE(empty->Levels().isEmpty());
    EXPECT_EQ(empty->CurrentLevel(), "");
    EXPECT_FALSE(empty->GetPrevButton()->isVisibleTo(empty));
    EXPECT_FALSE(empty->GetNextButton()->isVisibleTo(empty));
    EXPECT_FALSE(empty->GetPicture()->isVisibleTo(empty));
    // The view exists even without levels, but it has no model. Code that walks a tree has to
    // check for that before it asks for rows.
    ASSERT_NE(empty->GetTree()->GetView(), nullptr);
    EXPECT_EQ(empty->GetTree()->GetView()->model(), nullptr);
    // Stepping a tab without levels changes nothing.
    empty->GetNextButton()->click();
    EXPECT_EQ(empty->CurrentLevel(), "");
}

// The state is the index into the tab's icons and follows the level's name: 0 for Vertices, 2 for
// Polygons, 5 for Geometry (All). A level without a picture, such as Subdivision, hides the label.
TEST_F(LevelTabs, PicturesFollowTheLevel)
{
    WheelEventsEditorTabWidget* tab = CategoryTab("EPoly Op");
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->GetPicture()->isVisibleTo(tab));
    EXPECT_EQ(tab->GetPicture()->state, 0); // vertex
    EXPECT_FALSE(tab->GetPicture()->pixmap(Qt::ReturnByValue).isNull());
    // ShowLevel steps the same tab widget forward, so the pointer taken above stays good for the
    // checks after it.
    ASSERT_NE(ShowLevel("EPoly Op", "Polygons"), nullptr);
    EXPECT_EQ(tab->GetPicture()->state, 2); // face
    ASSERT_NE(ShowLevel("EPoly Op", "Geometry (All)"), nullptr);
    EXPECT_EQ(tab->GetPicture()->state, 5);
    ASSERT_NE(ShowLevel("EPoly Op", "Subdivision"), nullptr);
    EXPECT_FALSE(tab->GetPicture()->isVisibleTo(tab));
    EXPECT_FALSE(CategoryTab("Geometry")->GetPicture()->isVisibleTo(CategoryTab("Geometry")));
}

using Tree = WheelEventsPageTest;

// Collects the text of one column over the direct children of the parent, top to bottom. Rows
// deeper down are not visited, so the result shows the order within one layer of the tree.
QStringList Column(const QAbstractItemModel* model, const QModelIndex& parent, int column)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(parent); ++r)
        texts << model->index(r, column, parent).data().toString();
    return texts;
}

// Modifier rows are sorted by property name, not by key. The plus sign sorts before letters, so
// edgeChamfer+chamferEdgeAmount comes first, then Segments, then Tension, which puts the keys in
// the order SHIFT, CTRL, ALT.
TEST_F(Tree, EdgesShowsItsActionsSortedAndModifiersByProperty)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Edges");
    ASSERT_NE(tab, nullptr);
    QTreeView* view = tab->GetTree()->GetView();
    const QAbstractItemModel* model = view->model();
    EXPECT_EQ(model->columnCount(), 14);
    // The view is rooted at the level's own row. Column 0 of a row has no text and carries the
    // children; the name stands in column 2, so it is read from the sibling cell.
    EXPECT_EQ(view->rootIndex().data(Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model->index(view->rootIndex().row(), 2, view->rootIndex().parent()).data().toString(), "Edges");
    EXPECT_EQ(Column(model, view->rootIndex(), 2), QStringList({"epoly"}));
    const QModelIndex epoly = model->index(0, 0, view->rootIndex());
    EXPECT_EQ(Column(model, epoly, 2), QStringList({"BridgeBorder", "BridgeEdge", "ChamferEdge", "ConnectEdges",
                                                    "ExtrudeEdge", "WeldEdge"}));
    const QModelIndex chamfer = ActionRow(tab, "epoly", "ChamferEdge");
    EXPECT_EQ(Column(model, chamfer, 2), QStringList({"edgeChamfer+chamferEdgeAmount", "edgeChamferSegments",
                                                      "edgeChamferTension"}));
    EXPECT_EQ(Column(model, chamfer, 4), QStringList({"SHIFT", "CTRL", "ALT"}));
    // An unedited tree shows the increments without padding, 0.02 and not 0.020, and a negative
    // one is kept.
    EXPECT_EQ(Column(model, chamfer, 12), QStringList({"0.02", "1", "-0.1"}));
    EXPECT_TRUE(view->isHeaderHidden());
    EXPECT_TRUE(view->isColumnHidden(1));
    EXPECT_EQ(view->header()->sectionSize(0), 30);
}

// Both rows have the property insetAmount, so the modifier decides and ALT comes before SHIFT.
TEST_F(Tree, InsetShowsTwoRowsOfOnePropertyInModifierOrderWithAlternatingColours)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
    ASSERT_NE(tab, nullptr);
    const QModelIndex inset = ActionRow(tab, "epoly", "Inset");
    const QAbstractItemModel* model = inset.model();
    ASSERT_EQ(model->rowCount(inset), 2);
    const QStringList alt = {"insetAmount", "ModKey", "ALT", "UnitType", "WORLD", "LowerLimit", "0", "UpperLimit",
                             "50", "Increment", "0.02"};
    const QStringList shift = {"insetAmount", "ModKey", "SHIFT", "UnitType", "SCREEN", "LowerLimit", "0",
                               "UpperLimit", "50", "Increment", "5"};
    // The lists start at column 2, so entry 0 is the property in column 2 and entry 10 the
    // increment in column 12.
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(model->index(0, c + 2, inset).data().toString(), alt.at(c));
        EXPECT_EQ(model->index(1, c + 2, inset).data().toString(), shift.at(c));
    }
    // Host theme of the stand-in: colour 0 is (68, 68, 68), 20 (220, 220, 220).
    EXPECT_EQ(model->index(0, 5, inset).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(58, 58, 58));
    // The rows alternate by 10 around the host's 68: the first is 58, the second 78.
    EXPECT_EQ(model->index(1, 5, inset).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(78, 78, 78));
    EXPECT_EQ(model->index(1, 5, inset).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(220, 220, 220));
    // Columns 0 and 13 are the margins of the row and get no colour of their own.
    EXPECT_FALSE(model->index(1, 0, inset).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model->index(1, 13, inset).data(Qt::BackgroundRole).isValid());
    // The action and class rows.
    EXPECT_EQ(inset.sibling(inset.row(), 2).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(142, 142, 142)); // |255 - 5*68/3|
    // The action's text is the base less 20, so 68 gives 48. Its background divides in whole
    // numbers: 340 / 3 is 113, and 255 - 113 is 142.
    EXPECT_EQ(inset.sibling(inset.row(), 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(48, 48, 48));
    EXPECT_EQ(inset.parent().sibling(inset.parent().row(), 2).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(153, 153, 153)); // |255 - 3*68/2|
}

// The row and text colours are offsets from the host's colour, so near the ends of the range they
// have to be held within 0 to 255.
TEST_F(Tree, ColoursOfVeryLightAndVeryDarkThemesStayInRange)
{
    struct Case {
        COLORREF base;
        QColor even, classText;
    };
    // For 250 the second row would be 260 and is held at 255, and the class text is 250 - 30 =
    // 220. For 5 the row is 15, and the text would fall below zero and is held at 0.
    const Case cases[] = {{RGB(250, 250, 250), QColor(255, 255, 255), QColor(220, 220, 220)},
                          {RGB(5, 5, 5), QColor(15, 15, 15), QColor(0, 0, 0)}};
    for (const Case& c : cases) {
        platform::test::SetThemeColor(0, c.base);
        // A page already built keeps the colours it was made with. Dropping it makes ShowLevel
        // build a new one under the theme just set, and pointers from the last round end with it.
        m_Page.reset();
        WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
        ASSERT_NE(tab, nullptr);
        const QModelIndex inset = ActionRow(tab, "epoly", "Inset");
        const QColor even = inset.model()->index(1, 5, inset).data(Qt::BackgroundRole).value<QBrush>().color();
        // QColor turns invalid when a component is out of range, so this catches a missing bound
        // before the colours are compared.
        EXPECT_TRUE(even.isValid());
        EXPECT_EQ(even, c.even);
        const QModelIndex cls = inset.parent();
        const QColor classText = cls.sibling(cls.row(), 2).data(Qt::ForegroundRole).value<QBrush>().color();
        EXPECT_TRUE(classText.isValid());
        EXPECT_EQ(classText, c.classText);
    }
}

// The view's root is the level, so its direct children are the classes. The tab opens at its
// single level and needs no stepping.
TEST_F(Tree, GeometryShowsItsClassesSorted)
{
    WheelEventsEditorTabWidget* tab = CategoryTab("Geometry");
    ASSERT_NE(tab, nullptr);
    QTreeView* view = tab->GetTree()->GetView();
    EXPECT_EQ(Column(view->model(), view->rootIndex(), 2), QStringList({"box", "cylinder", "plane", "sphere", "tube"}));
}

} // namespace
} // namespace wheelevents_test
