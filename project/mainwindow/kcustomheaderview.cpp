/*
 * Filters left presses by position before QHeaderView can act on them.
 */
#include "kcustomheaderview.h"

#include <QMouseEvent>

namespace ValdruneQt {

CustomHeaderView::CustomHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

CustomHeaderView::~CustomHeaderView() = default;

void CustomHeaderView::mousePressEvent(QMouseEvent* event)
{
    // With the last section starting at 200, a press at 205 tests 195 and still reaches the base
    // class, so the resize handle on that section's left edge keeps working.
    if (event->button() == Qt::LeftButton && logicalIndexAt(event->pos().x() - 10) == count() - 1) {
        event->ignore();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

} // namespace ValdruneQt
