// The variant tree's fill, rows, colours and item data, and the cell
// editors' choices written into the shortcut.
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItem>

#include "editor_test_util.h"
#include "kbelongfunctionsmodelitems.h"
#include "kfunctioneditorcombobox.h"
#include "kfunctioneditordelegate.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctions.h"
#include "kmodelitemsinrow.h"
#include "kplusbuttonwidget.h"
#include "kscriptbuttonswidget.h"
#include "ktreemodel.h"
#include "ktreeviewcustom.h"

using namespace editor_test;

namespace {

using Tree = FunctionEditorTreeWidget;

// Gives null as long as no fill has built a model, which happens when the constructor's own fill
// stops early. PressRow dereferences the result at once, so it may be used only on a tree that has
// a filled model.
QStandardItem* ModeRow(Tree& tree)
{
    return tree.GetModel() ? tree.GetModel()->item(0, 0) : nullptr;
}

// The press row of (selection index, modifiers index, press index) under the mode row.
QList<QStandardItem*> PressRow(Tree& tree, int s, int m, int p)
{
    // Children hang off the column 0 item of their parent, so each step down goes through child(n,
    // 0). The indices are row positions, not stored values: m = 1 is the second modifiers row,
    // Ctrl in the fixture, and p = 1 is the Double Tap row.
    QStandardItem* press = ModeRow(tree)->child(s, 0)->child(m, 0);
    QList<QStandardItem*> row;
    // The model owns these items. A list taken before a refill must not be used once the events
    // that delete the old model have run.
    for (int c = 0; c < Tree::eColumnCount; ++c)
        row.append(press->child(p, c));
    return row;
}

// Keeps the style beside the colour, because a brush without a pattern still has a colour and
// would otherwise read like a painted one. A solid grey of 68 gives "1/#444444"; a cell with no
// brush data gives "-".
QString BrushText(const QVariant& value)
{
    if (!value.canConvert<QBrush>())
        return QStringLiteral("-");
    const QBrush brush = value.value<QBrush>();
    return QStringLiteral("%1/%2").arg(int(brush.style())).arg(brush.color().name());
}

// The numbers come out as selection, press, modifiers, the order in which the shortcut calls take
// them: the second tap of the first selection under modifiers 3 ends in "1|2|3". A cell without a
// place prints a default-made one, so both trees still yield comparable text.
QString PlaceText(const QVariant& value)
{
    const auto place = value.value<BelongFunctionsModelItems>();
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(place.input, place.mode)
        .arg(place.selection)
        .arg(place.press)
        .arg(place.modifiers);
}

// Visibility here is Qt's effective one: a widget inside a hidden parent counts as not visible
// even if it was never hidden itself. The position is relative to the widget's parent.
QString WidgetText(QWidget* widget)
{
    if (!widget)
        return QStringLiteral("no widget");
    QString kind = QStringLiteral("other widget");
    if (auto* plus = dynamic_cast<PlusButtonWidget*>(widget))
        kind = QStringLiteral("plus %1").arg(plus->GetLevel());
    else if (qobject_cast<ScriptButtonsWidget*>(widget))
        kind = QStringLiteral("script buttons");
    const QRect r = widget->geometry();
    return QStringLiteral("%1 enabled %2 visible %3 at %4,%5 %6x%7")
        .arg(kind)
        .arg(widget->isEnabled())
        .arg(widget->isVisible())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// What a tree shows, one line per cell in depth-first row order: text,
// brushes, flags, item data, the cell's place in the viewport, whether its
// row is open, and its widget; then the column widths.
void ShownRows(Tree& tree, const QModelIndex& parent, const QString& path, QStringList& lines)
{
    // Walks depth first, handling all cells of a row before its children, so equal trees give
    // equal lists line for line. The path makes a failing line traceable: "/0/0/1/2:3" is column 3
    // of the third press row under the second modifiers row.
    TreeModel* model = tree.GetModel();
    TreeViewCustom* view = tree.GetView();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QString rowPath = path + QStringLiteral("/%1").arg(r);
        QList<QStandardItem*> row;
        // The whole row is gathered before any line is written, because the record check in each
        // cell compares against the complete list of items.
        for (int c = 0; c < model->columnCount(parent); ++c)
            row.append(model->itemFromIndex(model->index(r, c, parent)));
        for (int c = 0; c < row.size(); ++c) {
            const QModelIndex index = row[c]->index();
            // The type name is printed with the value, since the number -1 and the text "-1" would
            // look the same without it.
            const QVariant script = index.data(Tree::eRoleScriptId);
            // The record's address differs between two trees, so it is reduced to whether it lists
            // exactly this row's items in column order ("row"), something else ("other") or is
            // absent ("none").
            auto* record = index.data(Tree::eRoleRowItems).value<ModelItemsInRow*>();
            // A cell in a closed branch has an empty rectangle, so the geometry also shows which
            // branches are open above it.
            const QRect rect = view->visualRect(index);
            lines.append(QStringLiteral("%1:%2 '%3' back %4 fore %5 flags %6 script %7:%8 record %9 place %10 "
                                        "rect %11,%12 %13x%14 open %15 %16")
                             .arg(rowPath)
                             .arg(c)
                             .arg(row[c]->text(), BrushText(index.data(Qt::BackgroundRole)),
                                  BrushText(index.data(Qt::ForegroundRole)))
                             .arg(int(row[c]->flags()))
                             .arg(QString::fromLatin1(script.typeName()), script.toString())
                             .arg(record ? (record->items == row ? "row" : "other") : "none")
                             .arg(PlaceText(index.data(Tree::eRolePlace)))
                             .arg(rect.x())
                             .arg(rect.y())
                             .arg(rect.width())
                             .arg(rect.height())
                             .arg(view->isExpanded(index))
                             .arg(WidgetText(view->indexWidget(index))));
        }
        // Recursion goes through column 0 because that is where the child rows are attached.
        ShownRows(tree, model->index(r, 0, parent), rowPath, lines);
    }
}

// A tree without a model gives an empty list, so two unfilled trees would compare equal; callers
// have to check separately that something is shown. Rectangles and column widths are part of the
// lines, so both trees need the same widget size.
QStringList Shown(Tree& tree)
{
    QStringList lines;
    if (!tree.GetModel())
        return lines;
    ShownRows(tree, QModelIndex(), QString(), lines);
    QHeaderView* header = tree.GetView()->header();
    for (int c = 0; c < header->count(); ++c)
        lines.append(QStringLiteral("column %1 width %2").arg(c).arg(header->sectionSize(c)));
    return lines;
}

} // namespace

// Adds nothing to EditorTest. The tests count on that base for the selected shortcut "Main", a
// second one named "Other", and the script kScriptId whose name is "Greet".
class VariantTreeTest : public EditorTest {};

TEST_F(VariantTreeTest, RefillAfterAnEditShowsWhatAFreshTreeShows)
{
    // A tree on screen that opened other rows before the edit.
    Tree shown(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    shown.resize(1100, 600);
    shown.show();
    // Opens the rows of another modifiers value and lets the layout settle, so the later refill
    // has old expansion, widgets and geometry that could leak into its result.
    shown.FillTree(1, 11);
    FlushEvents();
    XmlFunctionQt* main = Named("Main");
    // Press 1 has no variant in the fixture, so one is created before its script is set. Press 2
    // already holds Custom Code, so its group is changed directly.
    ASSERT_TRUE(main->NewAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3, "Custom Code"));
    ASSERT_TRUE(main->SetActionMaxScript(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3, kScriptId));
    ASSERT_TRUE(main->SetActionGroup(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 2, 3, "Original key behavior"));
    // The edits above went to the shortcut and not through the tree, so the cells follow only by
    // this refill. Flushing then removes the replaced model and finishes the layout before
    // anything is measured.
    shown.FillTree(1, 3);
    FlushEvents();

    // The oracle: a tree made after the edit, filled before it is shown.
    Tree fresh(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    fresh.resize(1100, 600);
    fresh.FillTree(1, 3);
    fresh.show();
    FlushEvents();

    EXPECT_TRUE(shown.GetView()->viewport()->isVisible());
    const QStringList refilled = Shown(shown);
    const QStringList expected = Shown(fresh);
    // Stops on unequal lengths, as the loop indexes both lists by one counter. Comparing line by
    // line names the cell that differs instead of dumping both lists.
    ASSERT_EQ(refilled.size(), expected.size());
    for (int i = 0; i < refilled.size(); ++i)
        EXPECT_EQ(refilled[i].toStdString(), expected[i].toStdString());
    // The edits show, with the script buttons of the Custom Code row
    // enabled and on screen, and those of the closed Ctrl row hidden.
    EXPECT_EQ(PressRow(shown, 0, 0, 0)[3]->text(), "Custom Code");
    // Equality alone would also hold if both trees missed the edits, so a few cells are checked
    // against fixed values.
    EXPECT_EQ(PressRow(shown, 0, 0, 0)[9]->text(), "Greet");
    EXPECT_EQ(PressRow(shown, 0, 0, 1)[3]->text(), "Original key behavior");
    QWidget* buttons = shown.GetView()->indexWidget(PressRow(shown, 0, 0, 0)[8]->index());
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->isEnabled());
    EXPECT_TRUE(buttons->isVisible());
    // Row 1 of the selection is Ctrl, which the fill for modifiers 3 leaves closed. Its button
    // widget must exist all the same, and the null check keeps a missing widget from passing as a
    // hidden one.
    QStandardItem* ctrlTap = ModeRow(shown)->child(0, 0)->child(1, 0)->child(0, 8);
    QWidget* closed = shown.GetView()->indexWidget(ctrlTap->index());
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(closed->isVisible());
}

TEST_F(VariantTreeTest, StopRulesKeepWhatWasShown)
{
    // No shortcut selected: nothing is built.
    {
        XmlFunctionQt* main = Named("Main");
        // The selection is moved to "Other" and then both shortcuts are removed, the selected one
        // first. The assertion after the block confirms that nothing is selected before the tree
        // is made.
        Valdrune::SetSelectedFunction(Named("Other"));
        Valdrune::RemoveFunction(Named("Other"));
        Valdrune::RemoveFunction(main);
    }
    ASSERT_EQ(Valdrune::GetSelectedFunction(), nullptr);
    Tree empty(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    EXPECT_EQ(empty.GetModel(), nullptr);
}

TEST_F(VariantTreeTest, MissingInputOrModeKeepsThePreviousModel)
{
    Tree tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    // Comparing addresses is enough to detect a rebuild: a refill keeps the old model alive until
    // events run, so a new model cannot sit at the same address.
    TreeModel* first = tree.GetModel();
    ASSERT_NE(first, nullptr);
    tree.SetModeName(MODE_NAME_EDGE); // no such mode
    tree.FillTree(1, 3);
    EXPECT_EQ(tree.GetModel(), first);
    // Restores the valid mode first, so the second fill can stop only because of the input.
    tree.SetModeName(MODE_NAME_VERTEX);
    tree.SetInputType(INPUT_TYPE_UNWRAP_UVW); // no such input
    tree.FillTree(1, 3);
    EXPECT_EQ(tree.GetModel(), first);
}

TEST_F(VariantTreeTest, FullModeRowsTextsAndData)
{
    Tree tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    tree.FillTree(1, 3);
    QStandardItem* mode = ModeRow(tree);
    ASSERT_NE(mode, nullptr);
    // The seven leading spaces belong to the stored caption, here and in the selection and
    // modifiers rows; the press rows' captions have none.
    EXPECT_EQ(tree.GetModel()->item(0, 1)->text(), "       " + GetQString(19));
    ASSERT_EQ(mode->rowCount(), 1);
    EXPECT_EQ(mode->child(0, 1)->text(), QStringLiteral("       If 1 vertex selected"));
    QStandardItem* selection = mode->child(0, 0);
    // Masks in the fixed order: none before Ctrl, whatever the document says.
    ASSERT_EQ(selection->rowCount(), 2);
    EXPECT_EQ(selection->child(0, 1)->text(), QStringLiteral("       Tap"));
    EXPECT_EQ(selection->child(1, 1)->text(), QStringLiteral("       Ctrl + Tap"));
    ASSERT_EQ(selection->child(0, 0)->rowCount(), 4);

    // The script is expected twice: as the name shown in the cell and as the id in its item data.
    // A row without a script shows an empty text but carries the number -1, not an empty value.
    struct Case {
        int press;
        QString caption, group, category, action, script;
        QVariant scriptRole;
    };
    // The four rows cover a press with no variant, a custom script, original key behaviour, and a
    // variant whose group, category and action cells all show the same text.
    const QList<Case> cases = {
        {0, "Single Tap", GetQString(17), GetQString(17), GetQString(17), "", QVariant(-1)},
        {1, "Double Tap", "Custom Code", GetQString(22), GetQString(22), "Greet", QVariant(kScriptId)},
        {2, "Triple Tap", "Original key behavior", GetQString(18), GetQString(18), "", QVariant(-1)},
        {3, "Quadra Tap", GetQString(21), GetQString(21), GetQString(21), "", QVariant(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const QList<QStandardItem*> row = PressRow(tree, 0, 0, c.press);
        EXPECT_EQ(row[1]->text(), c.caption);
        EXPECT_EQ(row[2]->text(), QStringLiteral("Group:          "));
        EXPECT_EQ(row[3]->text(), c.group);
        EXPECT_EQ(row[5]->text(), c.category);
        EXPECT_EQ(row[7]->text(), c.action);
        EXPECT_EQ(row[9]->text(), c.script);
        EXPECT_EQ(row[9]->data(Tree::eRoleScriptId), c.scriptRole);
        // Column 8 holds the script buttons and column 9 the name. Both cells carry the id, so
        // they must agree on the script.
        EXPECT_EQ(row[8]->data(Tree::eRoleScriptId), c.scriptRole);
        // The record is read from column 4, and it must still list the entire row, starting at
        // column 0.
        auto* record = row[4]->data(Tree::eRoleRowItems).value<ModelItemsInRow*>();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->items, row);
        const auto place = row[0]->data(Tree::eRolePlace).value<BelongFunctionsModelItems>();
        // Rows count from 0 but stored presses from 1, so the Double Tap row at index 1 has press
        // 2.
        EXPECT_EQ(place, BelongFunctionsModelItems(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, c.press + 1, 3));
    }
    // The count covers the whole model: four records belong to the press rows just checked, the
    // fifth lies outside them.
    EXPECT_EQ(tree.GetModel()->RowRecordCount(), 5);
    // Colours from the host theme: base 68, text 220.
    EXPECT_EQ(tree.GetModel()->item(0, 1)->background().color(), QColor(68, 68, 68));
    EXPECT_EQ(mode->child(0, 1)->background().color(), QColor(210, 210, 210));
    EXPECT_EQ(selection->child(0, 1)->background().color(), QColor(153, 153, 153));
    // The first press row takes the odd colour, 68 + 10 = 78, and the next the even one, 68 - 10 =
    // 58, so the shades alternate down the list.
    EXPECT_EQ(PressRow(tree, 0, 0, 0)[3]->background().color(), QColor(78, 78, 78));
    EXPECT_EQ(PressRow(tree, 0, 0, 1)[3]->background().color(), QColor(58, 58, 58));
    EXPECT_EQ(PressRow(tree, 0, 0, 0)[3]->foreground().color(), QColor(220, 220, 220));
    EXPECT_FALSE(tree.GetModel()->item(0, 0)->background().style() != Qt::NoBrush);
    // The rows of (1, 3) are open, the Ctrl row closed.
    EXPECT_TRUE(tree.GetView()->isExpanded(selection->child(0, 0)->index()));
    EXPECT_FALSE(tree.GetView()->isExpanded(selection->child(1, 0)->index()));
}

TEST_F(VariantTreeTest, ColoursAreClamped)
{
    const Tree::RowColors light = Tree::MakeRowColors(RGB(250, 5, 128), RGB(255, 255, 255));
    // A QColor built from a component outside 0 to 255 is invalid, so red at 250 + 10 = 260 has to
    // be limited before the colour is made.
    EXPECT_TRUE(light.oddPressBack.isValid());
    EXPECT_EQ(light.oddPressBack, QColor(255, 15, 138));
    // The lower end is limited too: green 5 - 10 becomes 0, while the other two components just
    // drop by 10.
    EXPECT_EQ(light.evenPressBack, QColor(240, 0, 118));
    // These values fit 255 minus 1.5 times the component, cut to whole numbers and without sign:
    // 250 gives 255 - 375 = -120, hence 120, and 5 gives 255 - 7 = 248.
    EXPECT_EQ(light.modifiersBack, QColor(120, 248, 63));
    // These fit 255 minus the component divided by 1.5, cut to a whole number: 250 gives 255 - 166
    // = 89. No result leaves the range, as the quotient is at most 170.
    EXPECT_EQ(light.selectionBack, QColor(89, 252, 170));
}

TEST_F(VariantTreeTest, RefillDetachesTheOldModelAndDeletesItLater)
{
    Tree tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    // A QPointer turns null when its object is destroyed, which lets the test see the moment of
    // deletion without touching freed memory.
    QPointer<TreeModel> oldModel = tree.GetModel();
    QPointer<FunctionEditorDelegate> oldDelegate = tree.GetDelegate();
    tree.FillTree(1, 3);
    // Right after the refill the old model still exists, though the view has already let go of it;
    // only the flush below carries out the deletion.
    ASSERT_TRUE(oldModel);
    EXPECT_NE(tree.GetView()->model(), oldModel.data());
    EXPECT_EQ(tree.GetView()->model(), tree.GetModel());
    EXPECT_EQ(tree.GetView()->itemDelegate(), tree.GetDelegate());
    FlushEvents();
    EXPECT_FALSE(oldModel);
    EXPECT_FALSE(oldDelegate);
}

TEST_F(VariantTreeTest, ClickedWorksWhenTheFirstFillStopped)
{
    Valdrune::SetSelectedFunction(Named("Other")); // has no Edit Poly input
    Tree tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    // No model was built by the constructor, so the click handling tested below cannot depend on a
    // successful first fill.
    ASSERT_EQ(tree.GetModel(), nullptr);
    Valdrune::SetSelectedFunction(Named("Main"));
    tree.FillTree(1, 3);
    QStandardItem* ctrl = ModeRow(tree)->child(0, 0)->child(1, 0);
    ASSERT_FALSE(tree.GetView()->isExpanded(ctrl->index()));
    // The click lands on the caption in column 1, while a tree view keeps its open state on column
    // 0. The handler therefore has to find the row's first cell, which the next check reads.
    emit tree.GetView()->clicked(ctrl->index().sibling(ctrl->row(), 1));
    EXPECT_TRUE(tree.GetView()->isExpanded(ctrl->index()));
    // The accordion: the other branch of that selection closed.
    EXPECT_FALSE(tree.GetView()->isExpanded(ModeRow(tree)->child(0, 0)->child(0, 0)->index()));
}

TEST_F(VariantTreeTest, GroupListStartsWithTheFixedEntries)
{
    const QStringList groups = FunctionEditorDelegate::GroupEntries(GetQString(17));
    // Three fixed entries and at least one host context are needed; with fewer, the order check
    // below would have nothing to compare.
    ASSERT_GE(groups.size(), 4);
    EXPECT_EQ(groups.mid(0, 3), (QStringList{GetQString(17), "Custom Code", "Original key behavior"}));
    QStringList contexts = groups.mid(3);
    QStringList sorted = contexts;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(contexts, sorted);
    // The argument is the cell's current text, and it must stay selectable even when it is no
    // fixed entry.
    EXPECT_TRUE(FunctionEditorDelegate::GroupEntries(GetQString(21)).contains(GetQString(21)));
    // No category or action editor on Custom Code or Original key rows.
    EXPECT_TRUE(FunctionEditorDelegate::CategoryEntries("Custom Code", GetQString(22)).isEmpty());
    EXPECT_TRUE(FunctionEditorDelegate::ActionEntries("Custom Code", GetQString(22), GetQString(22)).isEmpty());
    EXPECT_TRUE(FunctionEditorDelegate::CategoryEntries("Original key behavior", GetQString(18)).isEmpty());
}

// Opens the editor of a cell as the view would and picks an entry.
static void Choose(Tree& tree, QStandardItem* cell, const QString& text)
{
    const QModelIndex index = cell->index();
    QStyleOptionViewItem option;
    QWidget* editor = tree.GetDelegate()->createEditor(tree.GetView()->viewport(), option, index);
    // A failed ASSERT leaves only this function, and the calling test goes on. It also requires a
    // void return type.
    ASSERT_NE(editor, nullptr) << text.toStdString();
    auto* box = qobject_cast<FunctionEditorComboBox*>(editor);
    ASSERT_NE(box, nullptr);
    const int position = box->findText(text);
    ASSERT_GE(position, 0) << text.toStdString();
    // The choice has to reach the shortcut without the event loop, because callers look it up
    // straight after this function. The editor was not opened through the view, so it is deleted
    // here by hand.
    box->setCurrentIndex(position);
    delete editor;
}

TEST_F(VariantTreeTest, EachCellChoiceIsWrittenAndFoundAtOnce)
{
    XmlFunctionQt* main = Named("Main");
    // A host context with a table and an action of the stand-in catalogue.
    const QStringList groups = FunctionEditorDelegate::GroupEntries(GetQString(17));
    QString group, category, action;
    for (const QString& candidate : groups.mid(3)) {
        const QStringList categories = FunctionEditorDelegate::CategoryEntries(candidate, GetQString(17));
        // The first two category entries are passed over and the action is taken from position 1,
        // so an action list needs more than one entry to qualify.
        for (const QString& c : categories.mid(2)) {
            const QStringList actions = FunctionEditorDelegate::ActionEntries(candidate, c, GetQString(17));
            if (actions.size() > 1) {
                group = candidate;
                category = c;
                action = actions.at(1);
                break;
            }
        }
        // The inner break leaves only the category loop; this one ends the search over the groups.
        if (!action.isEmpty())
            break;
    }
    ASSERT_FALSE(action.isEmpty());

    Tree tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    QList<QStandardItem*> row = PressRow(tree, 0, 0, 0);
    // The fresh clean mark makes the later IsClean check prove that the choice itself marked the
    // shortcut as changed.
    main->SetClean(true);
    Choose(tree, row[3], group);
    EXPECT_FALSE(main->IsClean());
    QDomElement found = main->FindAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3).toElement();
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.attribute("group"), group);
    // A new group resets the category, since the old one need not exist there. The cells must be
    // chosen in the order group, category, action, because each list is built from the choices
    // before it.
    EXPECT_EQ(row[5]->text(), GetQString(17));
    Choose(tree, row[5], category);
    found = main->FindAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3).toElement();
    EXPECT_EQ(found.attribute("category"), category);
    Choose(tree, row[7], action);
    found = main->FindAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3).toElement();
    EXPECT_EQ(found.attribute("action"), action);
    EXPECT_TRUE(found.hasAttribute("tableId") || found.hasAttribute("macroId"));
    EXPECT_EQ(XmlFunctionQt::GetActionKind(found) == ACTION_KIND_HOST_ACTION ||
                  XmlFunctionQt::GetActionKind(found) == ACTION_KIND_MACRO,
              true);
    // The group "none" removes the variant.
    Choose(tree, row[3], GetQString(17));
    EXPECT_TRUE(main->FindAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3).isNull());
    // Removing the variant must also reset the action cell, without a refill.
    EXPECT_EQ(row[7]->text(), GetQString(17));
    // Custom Code, then a script by the script cell.
    Choose(tree, row[3], "Custom Code");
    EXPECT_EQ(row[5]->text(), GetQString(22));
    Choose(tree, row[9], "Greet");
    found = main->FindAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3).toElement();
    EXPECT_EQ(found.attribute("group"), "Custom Code");
    // The script is picked by name but stored by id: choosing "Greet" writes kScriptId here and
    // into the cell's item data.
    EXPECT_EQ(found.attribute("maxscript"), kScriptId);
    EXPECT_EQ(row[9]->data(Tree::eRoleScriptId).toString(), kScriptId);
}

TEST_F(VariantTreeTest, PostedEditCarriesNoItemPointers)
{
    Tree tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    QList<QStandardItem*> row = PressRow(tree, 0, 0, 0);
    Choose(tree, row[3], "Original key behavior");
    // A refill frees the rows before the message is handled.
    tree.FillTree(1, 3);
    // This flush both delivers the posted message and deletes the old model, so a message holding
    // an item pointer could reach a freed row. The last check fetches the row anew for the same
    // reason.
    FlushEvents();
    const QDomElement found =
        Named("Main")->FindAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3).toElement();
    EXPECT_EQ(found.attribute("group"), "Original key behavior");
    EXPECT_EQ(PressRow(tree, 0, 0, 0)[3]->text(), "Original key behavior");
}

TEST_F(VariantTreeTest, SameNamedScriptsAreToldApartById)
{
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    ASSERT_NE(scripts, nullptr);
    QString twin;
    // AddScript returns the new script's id through its last argument. The name map must be
    // rebuilt before an editor is opened, or the twin would be missing from its list.
    ASSERT_TRUE(scripts->AddScript("Greet", "print 2", twin));
    RebuildCustomScriptsMap();
    Tree tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    QStandardItem* cell = PressRow(tree, 0, 0, 1)[9];
    QStyleOptionViewItem option;
    QWidget* editor = tree.GetDelegate()->createEditor(tree.GetView()->viewport(), option, cell->index());
    auto* box = qobject_cast<FunctionEditorComboBox*>(editor);
    ASSERT_NE(box, nullptr);
    // Searching by text could return the other "Greet", so the entry is found by the id's place
    // among the map's keys. This relies on the combo box listing the scripts in that key order.
    const int position = CustomScriptNameMap.keys().indexOf(twin);
    ASSERT_GE(position, 0);
    box->setCurrentIndex(position);
    delete editor;
    EXPECT_EQ(Named("Main")->FindAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 2, 3).toElement().attribute("maxscript"),
              twin);
}
