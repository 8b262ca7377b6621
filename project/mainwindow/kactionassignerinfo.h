// One host action or macro script as the Action Assigner lists it and drags
// it: the context and the table or category it was found under, whether it
// is a macro script, its display name and its ids. Its stream operators
// write and read the fields in this order (the drag payload's form).
#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>

namespace ValdruneQt {

struct ActionAssignerInfo {
    QString group;
    QString category;
    bool macro = false;
    QString action;
    int tableId = -1;
    int actionId = -1;
    int macroId = -1;

    bool operator==(const ActionAssignerInfo& other) const
    {
        return group == other.group && category == other.category && macro == other.macro &&
               action == other.action && tableId == other.tableId && actionId == other.actionId &&
               macroId == other.macroId;
    }

    // Registers the metatype under its name and its stream operators.
    static void Register();
};

QDataStream& operator<<(QDataStream& stream, const ActionAssignerInfo& info);
QDataStream& operator>>(QDataStream& stream, ActionAssignerInfo& info);

} // namespace ValdruneQt

Q_DECLARE_METATYPE(ValdruneQt::ActionAssignerInfo)
