// The "Core" interface: host services that scripts do not reach directly
// (undo entry names, the active grip's name, the angle snap, the tool-tip
// of a simple manipulator).
#pragma once

#include <memory>

#include "pfunctionpublish.h"
#include "pmax_services.h"

constexpr Interface_ID CORE_INTERFACE_ID(0x642c508c, 0x6a8f3728);

class ICore : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kGetUndoName = 0,
        kGetActiveGripName = 1,
        kGetSnapAngle = 2,
        kSetSnapAngle = 3,
        kSetManipTooltip = 4,
    };

    ICore();
    ~ICore() override;

    // The name of the undo entry at the 0-based index; null for none.
    std::unique_ptr<WStr> GetUndoName(int index);
    // The active grip's name; null while none is active.
    std::unique_ptr<WStr> GetActiveGripName();
    float GetSnapAngle();
    // Sets the angle snap and returns the value it had.
    float SetSnapAngle(float newVal);
    // True when node is a simple manipulator whose tool-tip became tooltip.
    BOOL SetManipTooltip(ReferenceTarget* node, const MCHAR* tooltip);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    Interface7* m_core;
};
