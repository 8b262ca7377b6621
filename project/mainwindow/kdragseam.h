// The one way the manager pages run a drag they start: the real drag for a
// person, or a handler that tests install to read the payload and answer a
// drop without a drag loop (offscreen there is no pointer to move).
#pragma once

#include <QString>
#include <Qt>
#include <functional>

class QDrag;
class QPixmap;
class QWidget;

namespace ValdruneQt {

class DragSeam {
public:
    // Gets the drag (payload and picture set) and answers the drop action.
    using DragHandler = std::function<Qt::DropAction(QDrag* drag)>;

    // Runs the drag with copy and move allowed, copy the default; the drag
    // is deleted afterwards.
    static Qt::DropAction Exec(QDrag* drag);
    // An empty handler brings the real drag back.
    static void SetDragHandler(DragHandler handler);

    // The picture of a dragged text: an elided label sized to the text's
    // bounding rectangle in the given font widened by one pixel, rendered at
    // the device pixel ratio of the source's window.
    static QPixmap TextPixmap(const QString& text, const QWidget* source, bool ownFont);
};

} // namespace ValdruneQt
