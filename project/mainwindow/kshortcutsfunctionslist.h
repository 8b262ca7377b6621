// The table of the Shortcut Manager page. A left press on a shortcut's name
// drags that shortcut (FunctionMimeData, key id -1) while a profile is
// selected; a left press anywhere else in the table is ignored.
#pragma once

#include "kmanagerlist.h"

namespace ValdruneQt {

class XmlFunctionQt;

class ShortCutsFunctionsList : public ManagerList {
public:
    explicit ShortCutsFunctionsList(QWidget* parent = nullptr);
    ~ShortCutsFunctionsList() override;

    // The shortcut a cell carries (only the name column carries one); null
    // when the cell carries none or the store no longer holds it.
    static XmlFunctionQt* FunctionOfItem(const QTableWidgetItem* item);

protected:
    QMimeData* DragPayload(const QTableWidgetItem* item, QString& text) const override;
};

} // namespace ValdruneQt
