/*
 * Registers the record as a metatype and streams it field by field. Writer and reader must keep
 * the same order and widths, since the data carries no field names.
 */
#include "kactionassignerinfo.h"

namespace ValdruneQt {

void ActionAssignerInfo::Register()
{
    static const bool registered = [] {
        qRegisterMetaType<ActionAssignerInfo>("ValdruneQt::ActionAssignerInfo");
        qRegisterMetaTypeStreamOperators<ActionAssignerInfo>("ValdruneQt::ActionAssignerInfo");
        return true;
    }();
    (void)registered;
}

QDataStream& operator<<(QDataStream& stream, const ActionAssignerInfo& info)
{
    stream << info.group << info.category << info.macro << info.action << qint32(info.tableId)
           << qint32(info.actionId) << qint32(info.macroId);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, ActionAssignerInfo& info)
{
    // Read as qint32 to match what was written. The record is filled even when the stream runs
    // short, so the caller has to check the stream's status.
    qint32 tableId = -1;
    qint32 actionId = -1;
    qint32 macroId = -1;
    stream >> info.group >> info.category >> info.macro >> info.action >> tableId >> actionId >> macroId;
    info.tableId = tableId;
    info.actionId = actionId;
    info.macroId = macroId;
    return stream;
}

} // namespace ValdruneQt
