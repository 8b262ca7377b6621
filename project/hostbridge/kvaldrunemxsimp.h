// The implementation of the MAXScript interface "Valdrune"; one instance,
// made and published while the module loads, lives as long as the module.
// Scripts call it on the host's UI thread.
#pragma once

#include "kvaldrunefpsinterface.h"

namespace ValdruneQt {

class ValdruneMxsImp : public ValdruneFPSInterface {
public:
    using ValdruneFPSInterface::ValdruneFPSInterface;
    ~ValdruneMxsImp() override;

    // "2.0.00".
    const MCHAR* GetVersion() override;
    // Raises the main window when it is open; otherwise builds it, shows it
    // and centres it on the primary screen.
    void ShowShortcutManager() override;

protected:
    // GetVersion (0) loads the version text; ExecuteScriptCommand (2) prints
    // its argument to the listener and runs nothing; ShowShortcutManager
    // (4). FPS_OK for these, FPS_NO_SUCH_FUNCTION for any other id.
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

// The published instance.
ValdruneMxsImp& ValdruneInterface();

} // namespace ValdruneQt
