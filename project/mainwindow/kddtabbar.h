// The tab bar of a drag-and-drop pane: a left press on the current tab of a
// movable manager page starts dragging that page.
#pragma once

#include <QTabBar>

namespace ValdruneQt {

class DDTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit DDTabBar(QWidget* parent = nullptr);

    // The text of the tab a left press at this position would drag; empty
    // when such a press starts no drag.
    QString DragTextAt(Qt::MouseButton button, const QPoint& position) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace ValdruneQt
