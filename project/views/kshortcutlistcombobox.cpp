#include "kshortcutlistcombobox.h"

#include <QStandardItemModel>

#include "kxmlfunctionqt.h"

namespace ValdruneQt {

ShortcutListComboBox::ShortcutListComboBox(QWidget* parent) : QComboBox(parent) {}

void ShortcutListComboBox::AppendShortcuts(const QVector<XmlFunctionQt*>& shortcuts)
{
    auto* items = qobject_cast<QStandardItemModel*>(model());
    if (!items) {
        // A model of another kind takes them one by one.
        for (XmlFunctionQt* shortcut : shortcuts)
            addItem(shortcut->GetName(), QVariant::fromValue<QObject*>(shortcut));
        return;
    }
    if (shortcuts.isEmpty())
        return;
    // The entries QComboBox::addItem makes, inserted together: the list
    // reacts once (an empty list takes the first entry as current, as it
    // does on its first addItem) instead of once per entry.
    QList<QStandardItem*> rows;
    rows.reserve(shortcuts.size());
    for (XmlFunctionQt* shortcut : shortcuts) {
        auto* item = new QStandardItem(shortcut->GetName());
        item->setData(QVariant::fromValue<QObject*>(shortcut), Qt::UserRole);
        rows.append(item);
    }
    items->invisibleRootItem()->insertRows(items->rowCount(), rows);
}

} // namespace ValdruneQt
