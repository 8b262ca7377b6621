/*
 * Shows the editable cells of a leaf row as comboboxes and turns a pick into new cell texts and an
 * edit of the document. A press starts editing: createEditor builds the list for its column from
 * the texts in the row, and the left release that follows pops it open. A pick runs
 * ItemComboboxCurrentIndexChanged, which resets the dependent cells, applies the edit and posts a
 * message. Cell texts double as state, since they are compared with GetQString results to decide
 * what may be edited. cbEditWnd and m_must_open_box link these calls, so creating and destroying
 * an editor must keep them current.
 */
#include "kfunctioneditordelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

#include "kactioncelledit.h"
#include "kbelongfunctionsmodelitems.h"
#include "kcatalogue.h"
#include "kfunctioneditorcombobox.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctions.h"
#include "kmodelitemsinrow.h"
#include "krecipienteventqt.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

namespace {

using Tree = FunctionEditorTreeWidget;

bool IsEditColumn(int column)
{
    return column == Tree::eColumnGroup || column == Tree::eColumnCategory || column == Tree::eColumnAction ||
           column == Tree::eColumnScript;
}

// A cell that stores no record yields a null pointer here, so callers test the result before using
// its items. createEditor can skip the test because IsActionCell has already made it.
ModelItemsInRow* RowRecord(const QModelIndex& index)
{
    return index.data(Tree::eRoleRowItems).value<ModelItemsInRow*>();
}

// Case is ignored and names that differ only in case keep their incoming order: "Edit", "edge",
// "EDIT" becomes "edge", "Edit", "EDIT".
QStringList SortedNames(QStringList names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

// The action tables (and for context 0 the macro categories) of a context.
void ContextGroups(int contextId, QVector<CatalogueGroup>& groups)
{
    GetActionTableNames(contextId, groups);
    if (contextId == 0)
        GetMacroCategories(groups);
}

// Sorts its own copy, so the caller's list keeps its order. Actions that compare equal stay in the
// order they were collected.
QStringList ActionTexts(QVector<CatalogueAction> actions)
{
    std::stable_sort(actions.begin(), actions.end(), ActionTextLessThan);
    QStringList texts;
    texts.reserve(actions.size());
    for (const CatalogueAction& action : actions)
        texts.append(action.text);
    return texts;
}

} // namespace

// The parent is kept a second time as m_View and cast where it is used. A parent that is not an
// item view does no harm: the casts give null and the steps that need a view are skipped.
FunctionEditorDelegate::FunctionEditorDelegate(QObject* parent) : QStyledItemDelegate(parent), m_View(parent)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionEditorDelegate"));
}

// This is the gate for both painting and editing. The index must come straight from a
// QStandardItemModel, as a proxy model fails the cast. The row's first cell must have no children,
// and the record must hold exactly eColumnCount items, which is what lets createEditor index them
// without a range check.
bool FunctionEditorDelegate::IsActionCell(const QModelIndex& index)
{
    if (!index.isValid() || !IsEditColumn(index.column()))
        return false;
    const auto* model = qobject_cast<const QStandardItemModel*>(index.model());
    if (!model)
        return false;
    QStandardItem* first = model->itemFromIndex(index.sibling(index.row(), 0));
    if (!first || first->hasChildren())
        return false;
    ModelItemsInRow* record = RowRecord(index);
    return record && record->items.size() == Tree::eColumnCount;
}

// The fixed strings 17, 48 and 18 lead, and the contexts follow in name order. String 21 is
// offered only while the cell already shows it, so it can be displayed but not newly chosen.
QStringList FunctionEditorDelegate::GroupEntries(const QString& groupCell)
{
    QStringList entries = {GetQString(17), GetQString(48), GetQString(18)};
    if (groupCell == GetQString(21))
        entries.append(GetQString(21));
    QVector<CatalogueContext> contexts;
    GetActionContexts(contexts);
    std::sort(contexts.begin(), contexts.end(), ContextNameLessThan);
    for (const CatalogueContext& context : contexts)
        entries.append(context.name);
    return entries;
}

// An empty result keeps the cell closed, which happens for groups 17, 18 and 21 and for a category
// cell showing string 22. For a context with tables "View" and "edit" the result is string 17,
// string 23, "edit", "View".
QStringList FunctionEditorDelegate::CategoryEntries(const QString& groupCell, const QString& categoryCell)
{
    if (groupCell == GetQString(21) || groupCell == GetQString(17) || groupCell == GetQString(18) ||
        categoryCell == GetQString(22))
        return {};
    QString first = GetQString(17);
    if (groupCell == GetQString(48))
        first = GetQString(22);
    QStringList entries = {first, GetQString(23)};
    if (!groupCell.isEmpty() && groupCell != GetQString(17)) {
        QVector<CatalogueContext> contexts;
        GetActionContexts(contexts);
        QStringList names;
        // The loop does not stop at the first match, so contexts that share a name contribute
        // their groups to one list.
        for (const CatalogueContext& context : contexts) {
            if (context.name != groupCell)
                continue;
            QVector<CatalogueGroup> groups;
            ContextGroups(context.id, groups);
            for (const CatalogueGroup& group : groups)
                names.append(group.name);
        }
        entries.append(SortedNames(names));
    }
    return entries;
}

// Builds the list from the two cells to the left. Right after a context is picked the category
// cell holds string 17, so this returns nothing and the action cell stays closed. Once a category
// of that context is picked, the list is string 17 followed by the sorted actions of its table and
// then those of the category of the same name from GetKestraboxCategoryActions.
QStringList FunctionEditorDelegate::ActionEntries(const QString& groupCell, const QString& categoryCell,
                                                  const QString& actionCell)
{
    const QString none = GetQString(17);
    const QString unknown = GetQString(21);
    if (categoryCell == unknown || categoryCell == none || categoryCell == GetQString(18) ||
        actionCell == GetQString(22))
        return {};
    const QStringList categories = CategoryEntries(groupCell, categoryCell);
    QString category = categoryCell;
    // A category text that its own list no longer offers, such as one stored for a table that is
    // gone, is treated as string 21, which then also becomes the first entry.
    if (!category.isEmpty() && !categories.contains(category))
        category = unknown;
    if (groupCell == GetQString(48))
        category = GetQString(22);
    else if (groupCell == GetQString(18))
        category = GetQString(18);
    if (groupCell.isEmpty())
        category = none;

    QString first = none;
    if (groupCell == GetQString(18))
        first = GetQString(18);
    else if (groupCell == GetQString(48))
        first = GetQString(22);
    else if (groupCell == unknown || category == unknown)
        first = unknown;
    QStringList entries = {first};
    // With no real category there is nothing to look up, so the first entry stands alone. The
    // emptiness test has to come before first(), because CategoryEntries returns an empty list for
    // groups 17, 18 and 21.
    if (groupCell.isEmpty() || groupCell == none || category.isEmpty() ||
        (!categories.isEmpty() && category == categories.first()))
        return entries;

    QVector<CatalogueAction> actions;
    // String 23 gathers the actions of all groups of the context, macro categories included for
    // context 0, and sorts them as one list. It returns here because string 23 is not the name of
    // a single table.
    if (category == GetQString(23)) {
        if (ActionContext* context = FindActionContext(groupCell)) {
            QVector<CatalogueGroup> groups;
            ContextGroups(context->GetContextId(), groups);
            GetCategoryActions(groups, actions);
            GetMacroCategoryActions(groups, actions);
        }
        entries.append(ActionTexts(actions));
        return entries;
    }
    if (ActionTable* table = FindContextTable(groupCell, category))
        GetActionTableItems(table, actions);
    QStringList texts = ActionTexts(actions);
    // These are sorted separately and appended, so they stay behind the table's own actions
    // instead of mixing with them.
    QVector<CatalogueAction> pack;
    GetKestraboxCategoryActions(category, pack);
    texts.append(ActionTexts(pack));
    entries.append(texts);
    return entries;
}

QWidget* FunctionEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                              const QModelIndex& index) const
{
    // Cleared first so that each early return below leaves it false, and a later mouse release
    // does not try to open a list for a cell without an editor.
    m_must_open_box = false;
    if (!IsActionCell(index))
        return nullptr;
    ModelItemsInRow* record = RowRecord(index);
    const QString group = record->items[Tree::eColumnGroup]->text();
    const QString category = record->items[Tree::eColumnCategory]->text();
    const QString action = record->items[Tree::eColumnAction]->text();
    const QString cell = index.data(Qt::DisplayRole).toString();

    QStringList entries;
    int current = -1;
    switch (index.column()) {
    case Tree::eColumnGroup:
        entries = GroupEntries(group);
        break;
    case Tree::eColumnCategory:
        entries = CategoryEntries(group, category);
        break;
    case Tree::eColumnAction:
        entries = ActionEntries(group, category, action);
        break;
    // The script cell can be edited only while the group cell shows string 48. The entries are the
    // map's values in key order, and the slot that handles a pick relies on this to turn a list
    // position back into an id.
    case Tree::eColumnScript:
        if (group != GetQString(48))
            return nullptr;
        entries = CustomScriptNameMap.values();
        current = GetCustomScriptIndex(index.data(Tree::eRoleScriptId).toString());
        break;
    default:
        return nullptr;
    }
    if (entries.isEmpty())
        return nullptr;

    auto* editor = new FunctionEditorComboBox(index, parent, const_cast<FunctionEditorDelegate*>(this));
    editor->setMaxVisibleItems(25);
    editor->addItems(entries);
    // Text missing from the list gives -1 and the box opens with no selection. setModelData then
    // writes nothing, so the old cell text survives an edit that is closed without a pick.
    if (index.column() != Tree::eColumnScript)
        current = editor->findText(cell);
    editor->setCurrentIndex(current);
    // Connected only now: showing the cell's current text is no choice.
    connect(editor, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FunctionEditorDelegate::ItemComboboxCurrentIndexChanged);
    cbEditWnd = editor;
    m_must_open_box = true;
    return editor;
}

// Clearing the pointer is what lets editorEvent start the next edit, since it ignores presses as
// long as an editor is recorded.
void FunctionEditorDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    cbEditWnd = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void FunctionEditorDelegate::setEditorData(QWidget* editor, const QModelIndex&) const
{
    if (auto* box = qobject_cast<FunctionEditorComboBox*>(editor)) {
        // Lets the popup list be wider than a narrow column.
        box->view()->setMinimumWidth(box->minimumSizeHint().width());
        cbEditWnd = box;
    }
}

// A pick has already put its text into the cell through the change slot, so here the same text is
// normally written again. A box without a selection leaves the model untouched.
void FunctionEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<FunctionEditorComboBox*>(editor)) {
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentText(), Qt::EditRole);
        cbEditWnd = box;
    }
}

void FunctionEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

// Press and release work as a pair. The press opens the editor through edit(), which calls
// createEditor, and the left release then shows the popup, so one click does both.
bool FunctionEditorDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                         const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress && IsEditColumn(index.column()) && !cbEditWnd) {
        if (auto* view = qobject_cast<QAbstractItemView*>(option.widget ? const_cast<QWidget*>(option.widget)
                                                                          : qobject_cast<QWidget*>(m_View))) {
            view->setCurrentIndex(index);
            // createEditor sets this flag again to match its result. If edit() never gets that
            // far, cbEditWnd is still null and the release below does nothing.
            m_must_open_box = true;
            view->edit(index);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        parent() && m_must_open_box && cbEditWnd) {
        // Cleared before the popup opens, so the list pops up once per edit and later releases go
        // to the base class.
        m_must_open_box = false;
        cbEditWnd->showPopup();
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Takes a pick from the box that sent the signal. Everything is checked before the first change:
// the row must still exist, its record must be complete, and the text must be non-empty and differ
// from the cell. After that the cell, its dependent cells, the document and the other views are
// updated in this order, so the edit built at the end reads the settled group and category texts.
void FunctionEditorDelegate::ItemComboboxCurrentIndexChanged(int)
{
    auto* editor = qobject_cast<FunctionEditorComboBox*>(sender());
    if (!editor)
        return;
    const QPersistentModelIndex& index = editor->GetIndex();
    // A refill may have removed the row since the editor opened.
    if (!index.isValid() || index.column() < 0)
        return;
    ModelItemsInRow* record = RowRecord(index);
    if (!record || record->items.size() != Tree::eColumnCount)
        return;
    const BelongFunctionsModelItems place = index.data(Tree::eRolePlace).value<BelongFunctionsModelItems>();
    const QList<QStandardItem*>& items = record->items;
    const int column = index.column();
    const QString text = editor->currentText();
    if (editor->currentIndex() < 0 || text.isEmpty())
        return;
    QStandardItem* cell = items[column];

    QString scriptId;
    if (column == Tree::eColumnScript) {
        // Scripts are told apart by id: two scripts may share a name.
        const QStringList ids = CustomScriptNameMap.keys();
        // Read before any entry is removed from the box further down, because a removal would
        // shift positions against the ids.
        const int position = editor->currentIndex();
        if (position >= ids.size())
            return;
        scriptId = ids.at(position);
        const QVariant stored = cell->data(Tree::eRoleScriptId);
        // The type check matters because choosing string 48 as the group stores the integer -1
        // here, which must not pass for a script id.
        if (stored.userType() == QMetaType::QString && stored.toString() == scriptId && cell->text() == text)
            return;
    } else if (cell->text() == text) {
        return;
    }
    cell->setText(text);
    const QString unknown = GetQString(21);
    if (text != unknown) {
        // String 21 cannot be chosen again once something else is picked. Removing it can change
        // the current index, so signals are blocked to keep this slot from being entered a second
        // time.
        const int found = editor->findText(unknown);
        if (found >= 0) {
            const QSignalBlocker blocker(editor);
            editor->removeItem(found);
        }
    }

    // The buttons are the widget the view holds for cell 8. The result is null without a view or
    // without such a widget, so each use tests it.
    auto scriptButtons = [&]() -> QWidget* {
        auto* view = qobject_cast<QAbstractItemView*>(m_View);
        return view ? view->indexWidget(items[8]->index()) : nullptr;
    };
    switch (column) {
    case Tree::eColumnGroup:
        // Disabled for whatever group was picked; the branch for string 48 enables them again.
        if (QWidget* buttons = scriptButtons())
            buttons->setEnabled(false);
        if (text == GetQString(17) || text == GetQString(18)) {
            items[Tree::eColumnCategory]->setText(text);
            items[Tree::eColumnAction]->setText(text);
            items[Tree::eColumnScript]->setText(QString());
        } else if (text == GetQString(48)) {
            // With string 22 in both cells, CategoryEntries and ActionEntries return empty lists,
            // so the group and script cells are the ones in this row that still open.
            items[Tree::eColumnCategory]->setText(GetQString(22));
            items[Tree::eColumnAction]->setText(GetQString(22));
            if (QWidget* buttons = scriptButtons())
                buttons->setEnabled(true);
            items[Tree::eColumnScript]->setData(-1, Tree::eRoleScriptId);
            items[8]->setData(-1, Tree::eRoleScriptId);
            items[Tree::eColumnScript]->setText(GetQString(17));
        } else {
            // String 17 as the category keeps the action cell closed until a category is picked,
            // so an action of the former context cannot stay behind.
            items[Tree::eColumnCategory]->setText(GetQString(17));
            items[Tree::eColumnAction]->setText(GetQString(17));
            items[Tree::eColumnScript]->setText(QString());
        }
        break;
    case Tree::eColumnCategory:
        if (text == GetQString(17) || text == unknown) {
            items[Tree::eColumnAction]->setText(text);
        } else {
            // The old action belongs to the former category, so it is reset too.
            items[Tree::eColumnAction]->setText(GetQString(17));
            items[Tree::eColumnScript]->setText(QString());
        }
        break;
    case Tree::eColumnScript:
        items[Tree::eColumnScript]->setData(scriptId, Tree::eRoleScriptId);
        items[8]->setData(scriptId, Tree::eRoleScriptId);
        break;
    default:
        break;
    }

    // The document takes the choice now, so the next key press finds it;
    // the message only tells the other views. It carries values only.
    ActionCellEdit edit;
    edit.column = column;
    edit.text = text;
    edit.group = items[Tree::eColumnGroup]->text();
    edit.category = items[Tree::eColumnCategory]->text();
    // Empty unless the script column was edited.
    edit.scriptId = scriptId;
    edit.place = place;
    edit.Apply();
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_ACTION_EDITED, QVariant(column), QVariant(text),
                                                    QVariant(0), QVariant::fromValue(place));
}

// Stores the text first, then closes. The index and its model are taken from the editor, so they
// must be read before closeEditor, after which the view may dispose of it. Nothing below touches
// the editor again.
void FunctionEditorDelegate::slotEndEditing()
{
    auto* editor = qobject_cast<FunctionEditorComboBox*>(sender());
    if (!editor)
        return;
    if (editor->GetIndex().isValid())
        setModelData(editor, const_cast<QAbstractItemModel*>(editor->GetIndex().model()), editor->GetIndex());
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    auto* view = qobject_cast<QWidget*>(m_View);
    // The tree is looked for as the view's direct parent. With any other nesting the cast gives
    // null and no menu is requested.
    if (auto* tree = view ? qobject_cast<FunctionEditorTreeWidget*>(view->parentWidget()) : nullptr)
        emit tree->SignalShowPopupMenu();
}

void FunctionEditorDelegate::slotNullToEditWnd() {}

void FunctionEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // Other cells go to the standard painting without the hover state, so they do not light up
    // under the mouse like something that can be clicked.
    if (!IsActionCell(index)) {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_MouseOver;
        QStyledItemDelegate::paint(painter, plain, index);
        return;
    }
    // This filled-in copy supplies just the icon; text and colours are taken from the index and
    // the original option below.
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The cell's own background first.
    const QVariant back = index.data(Qt::BackgroundRole);
    if (back.canConvert<QBrush>())
        painter->fillRect(option.rect, back.value<QBrush>());

    QStyleOptionComboBox box;
    box.rect = option.rect;
    box.direction = option.direction;
    box.fontMetrics = option.fontMetrics;
    box.palette = option.palette;
    box.state = option.state;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>()) {
        // The colour is set for both roles because styles differ in which one they use for a
        // combobox label.
        box.palette.setBrush(QPalette::Text, foreground.value<QBrush>());
        box.palette.setBrush(QPalette::ButtonText, foreground.value<QBrush>());
    }
    box.currentIcon = item.icon;
    box.currentText = index.data(Qt::DisplayRole).toString();
    const int iconSize = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    box.iconSize = QSize(iconSize, iconSize);
    if (widget) {
        const QPoint cursor = widget->mapFromGlobal(QCursor::pos());
        if (!option.rect.contains(cursor))
            box.state &= QStyle::State_MouseOver;
    }
    // The frame and arrow come first and the label goes on top; in the reverse order the frame
    // could cover the text.
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, widget);
}

// The width follows the content, while the height is fixed so that rows leave room for a combobox.
QSize FunctionEditorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(ScaleToScreen(26));
    return size;
}

} // namespace ValdruneQt
