/*
 * Turns a cell of the shortcut table into a drag payload with the shortcut's id and name, looked
 * up in the function store.
 */
#include "kshortcutsfunctionslist.h"

#include <QMimeData>

#include "kfunctionmimedata.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

ShortCutsFunctionsList::ShortCutsFunctionsList(QWidget* parent) : ManagerList(parent) {}

ShortCutsFunctionsList::~ShortCutsFunctionsList() = default;

XmlFunctionQt* ShortCutsFunctionsList::FunctionOfItem(const QTableWidgetItem* item)
{
    return DocumentOfItem(item, Valdrune::GetFunctionsList());
}

QMimeData* ShortCutsFunctionsList::DragPayload(const QTableWidgetItem* item, QString& text) const
{
    // Checked before the cell is looked at: with no profile selected, no shortcut can be dragged
    // from the table.
    if (!Valdrune::GetSelectedProfile())
        return nullptr;
    XmlFunctionQt* function = FunctionOfItem(item);
    if (!function)
        return nullptr;
    text = function->GetName();
    return FunctionMimeData::Create(-1, function->GetProperty(QStringLiteral("id")), text);
}

} // namespace ValdruneQt
