// The spin box that edits a limit or the increment of a modifier row in
// the wheel-events tree; it remembers the cell it edits.
#pragma once

#include <QDoubleSpinBox>
#include <QPersistentModelIndex>

namespace ValdruneQt {

class WheelEventsEditorSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    WheelEventsEditorSpinBox(const QModelIndex& index, QWidget* parent);

    // Invalid once the tree's model is gone.
    QModelIndex CellIndex() const { return m_Index; }

private:
    QPersistentModelIndex m_Index;
};

} // namespace ValdruneQt
