// The plug-in's MAXScript interface "Valdrune" as scripts see it: the
// version and the call that opens the main window.
#pragma once

#include "pfunctionpublish.h"

namespace ValdruneQt {

// The interface's id.
constexpr Interface_ID VALDRUNE_INTERFACE_ID(0x0AD00F43, 0x5E22570B);

// Function ids of the interface.
enum ValdruneFunctionId {
    eValdruneGetVersion = 0,
    eValdruneExecuteScriptCommand = 2,
    eValdruneShowShortcutManager = 4,
};

// A core interface: the descriptor is the interface scripts call.
class ValdruneFPSInterface : public FPInterfaceDesc {
public:
    using FPInterfaceDesc::FPInterfaceDesc;
    ~ValdruneFPSInterface() override;
    virtual const MCHAR* GetVersion() = 0;
    virtual void ShowShortcutManager() = 0;
};

} // namespace ValdruneQt
