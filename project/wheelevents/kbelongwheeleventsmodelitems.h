// What a modifier row of the wheel-events tree belongs to: the action
// record of the shown set, through which the value editors reach the
// action's element and its modifier records. Carried as item data.
#pragma once

#include <QMetaType>

namespace ValdruneQt {

struct WheelEventsAction;

struct BelongWheelEventsModelItems {
    WheelEventsAction* action = nullptr;
};

} // namespace ValdruneQt

Q_DECLARE_METATYPE(ValdruneQt::BelongWheelEventsModelItems)
