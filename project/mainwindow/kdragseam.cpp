/*
 * Runs drags and draws their pictures. Exec hands a finished drag to the installed handler or to
 * the real drag loop, and TextPixmap makes a picture that a caller can set on the drag beforehand.
 */
#include "kdragseam.h"

#include <QDrag>
#include <QFontMetrics>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include "kelidedlabelqt.h"

namespace ValdruneQt {

namespace {
DragSeam::DragHandler& Handler()
{
    static DragSeam::DragHandler handler;
    return handler;
}
} // namespace

Qt::DropAction DragSeam::Exec(QDrag* drag)
{
    if (!drag)
        return Qt::IgnoreAction;
    if (Handler()) {
        const Qt::DropAction result = Handler()(drag);
        // QDrag disposes of itself after a real exec(); this branch never calls it, so the object
        // is released here, once control is back in the event loop.
        drag->deleteLater();
        return result;
    }
    return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void DragSeam::SetDragHandler(DragHandler handler)
{
    Handler() = std::move(handler);
}

QPixmap DragSeam::TextPixmap(const QString& text, const QWidget* source, bool ownFont)
{
    ElidedLabelQt label(text, nullptr);
    // The source may be null only when ownFont is true.
    const QFontMetrics metrics = ownFont ? label.fontMetrics() : source->fontMetrics();
    QSize size = metrics.boundingRect(text).size();
    size.setWidth(size.width() + 1);
    // An empty text measures 0 by 0 and becomes 1 by 0 after the widening; this raises it to 1 by
    // 1, so the pixmap is never null.
    size = size.expandedTo(QSize(1, 1));
    label.resize(size);
    qreal ratio = 1.0;
    // A window has no handle until its native window is created; the ratio then stays 1.
    if (source && source->window() && source->window()->windowHandle())
        ratio = source->window()->windowHandle()->devicePixelRatio();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    label.render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return pixmap;
}

} // namespace ValdruneQt
