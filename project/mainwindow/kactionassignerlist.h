// The table of the Action Assigner page. A left press on an action's name
// drags that action (ActionMimeData); a left press elsewhere is ignored.
// Widening a column narrows the next visible one by as much, so the columns
// keep their total width, and no column drops below the header's minimum.
#pragma once

#include <QTableView>

namespace ValdruneQt {

class ActionAssignerList : public QTableView {
public:
    explicit ActionAssignerList(QWidget* parent = nullptr);
    ~ActionAssignerList() override;

    void handleSectionResized(int logicalIndex, int oldSize, int newSize);
    // Connects (or disconnects) the header's sectionResized to the handler.
    void ConnectResize(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QMetaObject::Connection m_ResizeConnection;
};

} // namespace ValdruneQt
