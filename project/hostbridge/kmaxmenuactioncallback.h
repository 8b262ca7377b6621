// The callback of the main action table: its one command opens the main
// window.
#pragma once

#include "pmax.h"

namespace ValdruneQt {

class MaxMenuActionCallback : public ActionCallback {
public:
    ~MaxMenuActionCallback() override;
    // Whatever the id: raises the main window when it is open, otherwise
    // builds, shows and centres it. TRUE.
    BOOL ExecuteAction(int id) override;
};

} // namespace ValdruneQt
