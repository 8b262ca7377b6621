// The item delegate of the wheel-events tree: draws a modifier row's key
// and unit as combo boxes and its limits and increment as spin boxes, opens
// the matching editor and writes every change straight into the shown set
// (its document and its event table), while the user is still editing.
#pragma once

#include <QStyledItemDelegate>

namespace ValdruneQt {

struct WheelEventsAction;
struct WheelEventsLimits;

class WheelEventsEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit WheelEventsEditorDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Modifier rows: the cell at column 0 of the row has no children.
    static bool IsModifierRow(const QModelIndex& index);
    // The row's action (null without one).
    static WheelEventsAction* RowAction(const QModelIndex& index);
    // The row's record: the action's record under the row's column-4 key.
    static WheelEventsLimits* RowRecord(const QModelIndex& index);

public slots:
    void ItemComboboxCurrentIndexChanged(int index);
    void SpinValueChanged(double value);
};

} // namespace ValdruneQt
