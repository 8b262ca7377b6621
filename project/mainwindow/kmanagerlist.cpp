/*
 * Turns left presses on table cells into drags and reports when other rows may have come into
 * sight. A press asks the derived table's DragPayload for the data and, if it gives some, runs the
 * drag through DragSeam. Scrolling, resizing and showing all end in SightChanged, which calls the
 * callback if one is set.
 */
#include "kmanagerlist.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include "kdragseam.h"

namespace ValdruneQt {

ManagerList::ManagerList(QWidget* parent) : QTableWidget(parent) {}

ManagerList::~ManagerList() = default;

void ManagerList::MakeStill(QAbstractItemView* view)
{
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->viewport()->setFocusPolicy(Qt::NoFocus);
    view->setMouseTracking(false);
    view->viewport()->setMouseTracking(false);
    view->setAttribute(Qt::WA_Hover, false);
    view->viewport()->setAttribute(Qt::WA_Hover, false);
}

void ManagerList::DropEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // Only the name column holds items, so only its cells are edited.
    for (int row = 0; row < rowCount(); ++row) {
        // While a cell is edited, indexWidget gives its editor. It is closed with no commit before
        // it, and NoHint opens no other editor afterwards.
        if (QWidget* editor = indexWidget(model()->index(row, 2)))
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ManagerList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QString text;
    QMimeData* payload = DragPayload(item(index.row(), index.column()), text);
    if (!payload)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(payload);
    drag->setPixmap(DragSeam::TextPixmap(text, this, false));
    DragSeam::Exec(drag);
    QTableWidget::mousePressEvent(event);
}

void ManagerList::scrollContentsBy(int dx, int dy)
{
    // The base class moves the contents first, so the callback sees the new row positions.
    // Sideways scrolling brings no other rows into sight and is not reported.
    QTableWidget::scrollContentsBy(dx, dy);
    if (dy != 0)
        SightChanged();
}

void ManagerList::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    SightChanged();
}

void ManagerList::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    SightChanged();
}

void ManagerList::SightChanged() const
{
    if (m_SightChanged)
        m_SightChanged();
}

} // namespace ValdruneQt
