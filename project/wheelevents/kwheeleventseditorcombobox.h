// The combo box that edits a modifier row's key or unit in the
// wheel-events tree; it remembers the cell it edits.
#pragma once

#include <QComboBox>
#include <QPersistentModelIndex>

namespace ValdruneQt {

class WheelEventsEditorComboBox : public QComboBox {
    Q_OBJECT
public:
    WheelEventsEditorComboBox(const QModelIndex& index, QWidget* parent);

    // Invalid once the tree's model is gone.
    QModelIndex CellIndex() const { return m_Index; }

private:
    QPersistentModelIndex m_Index;
};

} // namespace ValdruneQt
