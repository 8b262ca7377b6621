// The "Input" interface: the middle mouse button, a faked pressed key in
// the thread's keyboard state, and the host's custom controls driven by
// window handle.
#pragma once

#include "pfunctionpublish.h"

constexpr Interface_ID INPUT_INTERFACE_ID(0x1f79ca5f, 0x3cdc1a88);

class IInput : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kIsMMBDown = 0,
        kSetPressedKey = 1,
        kIsButtonChecked = 2,
        kSetButtonChecked = 3,
        kSetSpinnerVal = 4,
        kSetChildCheckBox = 5,
        kSetCurrentFlyOff = 6,
        kCycleFlyOff = 7,
        kSetButtonIconAndTextMode = 8,
        kInvalidate = 9,
    };

    IInput();

    BOOL IsMMBDown();
    BOOL Invalidate(HWND hWnd, BOOL erase);
    void SetPressedKey(int key, BOOL state);
    BOOL IsButtonChecked(HWND hWnd);
    void SetButtonChecked(HWND hWnd, BOOL state);
    void SetSpinnerVal(HWND hWnd, float val, BOOL notify);
    void SetChildCheckBox(HWND hWnd, int resourceID, BOOL state);
    void SetCurrentFlyOff(HWND hWnd, int flyoff, BOOL notify);
    void CycleFlyOff(HWND hWnd, int itemCount, BOOL activate);
    void SetButtonIconAndTextMode(HWND hWnd, BOOL state);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};
