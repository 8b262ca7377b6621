// The items of one tap-count row of a variant tree, in column order. The
// row's items point to it (item data); the tree's model owns it, so it lives
// exactly as long as the rows that show it.
#pragma once

#include <QList>
#include <QMetaType>

class QStandardItem;

namespace ValdruneQt {

struct ModelItemsInRow {
    QList<QStandardItem*> items;
};

} // namespace ValdruneQt

Q_DECLARE_METATYPE(ValdruneQt::ModelItemsInRow*)
