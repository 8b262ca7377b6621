/*
 * Turns a left press on an action cell into a drag, and makes neighbouring columns trade width.
 * The two jobs are independent: the press reads the record stored in the cell and packs it as mime
 * data, while the resize handler runs from the header's signal through a connection that
 * ConnectResize can drop and restore.
 */
#include "kactionassignerlist.h"

#include <QDrag>
#include <QMouseEvent>

#include "kactionassignerinfo.h"
#include "kactionmimedata.h"
#include "kcustomheaderview.h"
#include "kdragseam.h"

namespace ValdruneQt {

ActionAssignerList::ActionAssignerList(QWidget* parent) : QTableView(parent)
{
    setHorizontalHeader(new CustomHeaderView(Qt::Horizontal, this));
}

ActionAssignerList::~ActionAssignerList() = default;

void ActionAssignerList::ConnectResize(bool on)
{
    if (on && !m_ResizeConnection)
        m_ResizeConnection =
            connect(horizontalHeader(), &QHeaderView::sectionResized, this, &ActionAssignerList::handleSectionResized);
    else if (!on && m_ResizeConnection)
        disconnect(m_ResizeConnection);
    // An empty handle means "not connected", which is how a repeated call avoids a second
    // connection.
    if (!on)
        m_ResizeConnection = QMetaObject::Connection();
}

void ActionAssignerList::handleSectionResized(int logicalIndex, int oldSize, int newSize)
{
    QHeaderView* header = horizontalHeader();
    if (oldSize == newSize || logicalIndex == header->count() - 1)
        return;
    int next = -1;
    for (int i = logicalIndex + 1; i < header->count(); ++i) {
        if (!header->isSectionHidden(i)) {
            next = i;
            break;
        }
    }
    if (next < 0)
        return;
    // With a column going from 150 to 180 and the next visible one at 200, the latter becomes 200
    // - 180 + 150 = 170. If it were 110, the result of 80 would fall below a minimum of 100, and
    // the first column would go back to 150.
    const int width = header->sectionSize(next) - newSize + oldSize;
    const bool wasConnected = bool(m_ResizeConnection);
    // resizeSection emits sectionResized again, so the handler is disconnected while it adjusts
    // the widths.
    ConnectResize(false);
    if (width < header->minimumSectionSize())
        header->resizeSection(logicalIndex, oldSize);
    else
        header->resizeSection(next, width);
    if (wasConnected)
        ConnectResize(true);
}

void ActionAssignerList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    // The role must match kInfoRole in kactionassignerwidget.cpp. A cell without a record yields a
    // default one, whose empty action ends the press here.
    const ActionAssignerInfo info = index.data(Qt::UserRole + 4).value<ActionAssignerInfo>();
    if (info.action.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(ActionMimeData::Create(info));
    drag->setPixmap(DragSeam::TextPixmap(info.action, this, true));
    DragSeam::Exec(drag);
    QTableView::mousePressEvent(event);
}

} // namespace ValdruneQt
