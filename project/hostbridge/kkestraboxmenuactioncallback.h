// The callback of the Kestrabox table: its described commands are inert,
// the pack actions run through their own items.
#pragma once

#include "pmax.h"

namespace ValdruneQt {

class KestraboxMenuActionCallback : public ActionCallback {
public:
    // Does nothing, for every command id; TRUE.
    BOOL ExecuteAction(int id) override;
};

} // namespace ValdruneQt
