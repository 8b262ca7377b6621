// The tree view of a variant tree. A left press on a heading row opens or
// closes it like an accordion; host actions dragged from the action
// assigner can be dropped onto tap-count rows. It replaces its model
// cleanly.
#pragma once

#include <QTreeView>

namespace ValdruneQt {

class TreeViewCustom : public QTreeView {
    Q_OBJECT
public:
    explicit TreeViewCustom(QWidget* parent = nullptr);

    // Shows the model (null: none). The view's previous selection model is
    // deleted first, since the view does not delete it itself.
    void ReplaceModel(QAbstractItemModel* model);
    // Carries out a pending layout of the rows now rather than at the next
    // event pass.
    void LayOutNow() { executeDelayedItemsLayout(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace ValdruneQt
