/*
 * Turns left presses on heading rows into expanding and collapsing, and drops of host actions on
 * tap rows into a posted message. A row's kind is read from its column 0 item: one with children
 * is a heading, one without can take a drop. dragMoveEvent judges the place under the cursor, and
 * dropEvent checks it again before reading the payload. The drop leaves the model untouched here;
 * WM_ACTION_DROPPED carries the texts and the row's place.
 */
#include "ktreeviewcustom.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>

#include "kactionmimedata.h"
#include "kbelongfunctionsmodelitems.h"
#include "kfunctions.h"
#include "kmodelitemsinrow.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"

namespace ValdruneQt {

namespace {
// dropEvent reads the row record and the row's place under these roles, so they must equal the
// roles used when the rows were filled.
const int kRoleRowItems = Qt::UserRole + 4;
const int kRolePlace = Qt::UserRole + 7;

// Gives null for an invalid index or a model that is not a QStandardItemModel, so callers need a
// single null test.
QStandardItem* FirstItem(const QAbstractItemModel* model, const QModelIndex& index)
{
    const auto* items = qobject_cast<const QStandardItemModel*>(model);
    return items && index.isValid() ? items->itemFromIndex(index.sibling(index.row(), 0)) : nullptr;
}
} // namespace

TreeViewCustom::TreeViewCustom(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("ValdruneQt::TreeViewCustom"));
    viewport()->setAcceptDrops(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    viewport()->setAttribute(Qt::WA_Hover);
}

void TreeViewCustom::ReplaceModel(QAbstractItemModel* newModel)
{
    // setModel installs a new selection model, so the old one must be fetched before it. When the
    // same model is set again the selection model stays, and the comparison below keeps it from
    // being deleted while in use.
    QItemSelectionModel* old = selectionModel();
    setModel(newModel);
    if (old && old != selectionModel())
        old->deleteLater();
}

void TreeViewCustom::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = event->button() == Qt::LeftButton ? indexAt(event->pos()) : QModelIndex();
    auto* items = qobject_cast<QStandardItemModel*>(model());
    QStandardItem* first = items ? FirstItem(items, index) : nullptr;
    if (!Valdrune::GetSelectedFunction() || !first || !first->hasChildren()) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // A heading row opens or closes; only the path to it stays open.
    const QModelIndex row = first->index();
    // The base class is not called for a heading, so the press neither selects the row nor starts
    // a drag.
    setExpanded(row, !isExpanded(row));
    event->accept();
    if (!row.parent().isValid() || allCategoriesCached.load())
        return;
    QStandardItem* kept = first;
    // Climbs from the parent to the top level, each time passing the child on the path as the one
    // to keep. For a heading C under B under A, the calls are (B, C) and then (A, B).
    for (QModelIndex ancestor = row.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        CollapseItemTree(ancestor, kept, this);
        kept = items->itemFromIndex(ancestor);
    }
}

void TreeViewCustom::dragEnterEvent(QDragEnterEvent* event)
{
    QTreeView::dragEnterEvent(event);
}

void TreeViewCustom::dragMoveEvent(QDragMoveEvent* event)
{
    if (dropIndicatorPosition() == QAbstractItemView::OnItem)
        event->setDropAction(Qt::CopyAction);
    const QModelIndex index = indexAt(event->pos());
    QStandardItem* first = FirstItem(model(), index);
    const bool column = index.isValid() && index.column() >= 1 && index.column() <= 9;
    const QMimeData* mime = event->mimeData();
    if (!column || !first || !mime || !mime->hasFormat(ActionMimeData::Format()) || !mime->hasText() ||
        first->hasChildren()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->acceptProposedAction();
    event->accept();
}

void TreeViewCustom::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasFormat(ActionMimeData::Format())) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    QStandardItem* first = FirstItem(model(), index);
    if (!index.isValid() || !first || first->hasChildren() || index.column() < 1 || index.column() > 9) {
        event->ignore();
        return;
    }
    auto* record = index.data(kRoleRowItems).value<ModelItemsInRow*>();
    if (!record || record->items.isEmpty()) {
        event->ignore();
        return;
    }
    // The payload may come from another program: one that does not read
    // whole is not used.
    ActionAssignerInfo info;
    if (!ActionMimeData::Read(mime, info) || info.group.isEmpty()) {
        event->ignore();
        return;
    }
    const BelongFunctionsModelItems place = index.data(kRolePlace).value<BelongFunctionsModelItems>();
    // Both maps share their keys, so a receiver can pair each text with its column: the group text
    // with 3, the category with 5, the action with 7.
    const QMap<QString, int> columns = {
        {QStringLiteral("group"), 3}, {QStringLiteral("category"), 5}, {QStringLiteral("action"), 7}};
    const QMap<QString, QString> texts = {{QStringLiteral("group"), info.group},
                                          {QStringLiteral("category"), info.category},
                                          {QStringLiteral("action"), info.action}};
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_ACTION_DROPPED, QVariant::fromValue(columns),
                                                    QVariant::fromValue(texts), QVariant(0),
                                                    QVariant::fromValue(place));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace ValdruneQt
