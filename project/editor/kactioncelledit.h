// One choice made in an action cell of the variant tree (group, category,
// action or custom script), written into the selected shortcut. It carries
// everything it needs by value (the row's key and the row's other cell
// texts), so it can be applied whatever becomes of the row afterwards. UI
// thread only.
#pragma once

#include <QString>

#include "kbelongfunctionsmodelitems.h"

namespace ValdruneQt {

class XmlFunctionQt;

class ActionCellEdit {
public:
    // Column numbers of the cells that edit.
    enum Column { eColumnGroup = 3, eColumnCategory = 5, eColumnAction = 7, eColumnScript = 9 };

    int column = -1;
    QString text;      // the chosen text
    QString group;     // the row's group cell (after the choice)
    QString category;  // the row's category cell
    QString scriptId;  // the row's custom-script id (script column)
    BelongFunctionsModelItems place;

    // Writes the choice into the shortcut (null: the selected one). False
    // when nothing was written: no shortcut, an empty text, a column that
    // does not edit.
    bool Apply(XmlFunctionQt* function = nullptr) const;
};

} // namespace ValdruneQt
