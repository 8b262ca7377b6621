#include "ktreeviewcustom.h"

#include <QItemSelectionModel>

namespace ValdruneQt {

TreeViewCustom::TreeViewCustom(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("ValdruneQt::TreeViewCustom"));
}

void TreeViewCustom::ReplaceModel(QAbstractItemModel* newModel)
{
    QItemSelectionModel* old = selectionModel();
    setModel(newModel);
    if (old && old != selectionModel())
        old->deleteLater();
}

} // namespace ValdruneQt
