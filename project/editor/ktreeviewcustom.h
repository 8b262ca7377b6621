// The tree view of a variant tree. Drags and drops onto its rows come with
// the tree's drag-and-drop work; here it replaces its model cleanly.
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
};

} // namespace ValdruneQt
