/*
 * Turns a press on a tab into a drag. The base class handles the press first, then DragTextAt
 * decides whether a drag may start, and the tab text is rendered as the drag picture. The page
 * itself is not moved here: the payload carries only the text and the pane's id, and
 * DDTabWidget::dropEvent does the move.
 */
#include "kddtabbar.h"

#include <QCursor>
#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabWidget>

#include "kddtabmimedata.h"
#include "kddtabwidget.h"
#include "kelidedlabelqt.h"
#include "kmainwindowqt.h"

namespace ValdruneQt {

DDTabBar::DDTabBar(QWidget* parent) : QTabBar(parent)
{
    setAcceptDrops(true);
}

QString DDTabBar::DragTextAt(Qt::MouseButton button, const QPoint& position) const
{
    // tabAt() gives -1 away from the tabs, which would equal the current index of an empty bar,
    // hence the separate test for a negative index.
    if (button != Qt::LeftButton || tabAt(position) != currentIndex() || currentIndex() < 0)
        return QString();
    auto* pane = qobject_cast<DDTabWidget*>(parentWidget());
    if (!pane || !mainWindow)
        return QString();
    QWidget* page = pane->currentWidget();
    if (!page || (page != mainWindow->GetShortcutManagerPage() && page != mainWindow->GetActionAssignerPage()))
        return QString();
    return tabText(currentIndex());
}

void DDTabBar::mousePressEvent(QMouseEvent* event)
{
    // Must come before DragTextAt, which compares with the current tab: the base class may make
    // the pressed tab current, and that tab can then be dragged with the same press.
    QTabBar::mousePressEvent(event);
    const QString text = DragTextAt(event->button(), mapFromGlobal(QCursor::pos()));
    if (text.isEmpty())
        return;
    // Not null here: DragTextAt gives a text only when the parent is a DDTabWidget.
    auto* pane = qobject_cast<DDTabWidget*>(parentWidget());

    ElidedLabelQt label(text);
    QRect bounds = label.fontMetrics().boundingRect(text);
    bounds.setWidth(bounds.width() + 1);
    label.setGeometry(bounds);
    const qreal ratio = window()->devicePixelRatioF();
    // The pixmap is sized in device pixels: a 50 by 16 label at ratio 2 needs 100 by 32, still
    // shown as 50 by 16.
    QPixmap pixmap(label.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    label.render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    auto* drag = new QDrag(this);
    drag->setMimeData(DDTabMimeData::Create(text, pane->GetId()));
    drag->setPixmap(pixmap);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

} // namespace ValdruneQt
