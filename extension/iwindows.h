// The "Windows" interface: window operations on raw window handles for
// scripts (active and foreground windows, showing, re-parenting, finding an
// owned window, placement, frame, icon, redraw, topmost and click-through
// styles, a host spinner's value).
#pragma once

#include <string>

#include "pfunctionpublish.h"

constexpr Interface_ID WINDOWS_INTERFACE_ID(0x262ff61e, 0x47716c87);

class IWindows : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kGetActiveWindow = 0,
        kGetForegroundWindow = 1,
        kSetForegroundWindow = 2,
        kShowWindow = 3,
        kSetParent = 4,
        kGetRootOwner = 5,
        kGetOwnedWindow = 6,
        kGetShowWindow = 7,
        kRemoveWindowFrameAndCaption = 8,
        kRemoveWindowIcon = 9,
        kRedrawWindow = 10,
        kSetWindowOnTop = 11,
        kSetTransparentForInput = 12,
        kSetSpinnerVal = 13,
    };
    enum : EnumID {
        kWindowIdentifierEnum = 0,
        kShowStateEnum = 1,
    };
    enum WindowIdentifier : int {
        kClass = 0,
        kTitle = 1,
    };
    enum ShowState : int {
        kNormal = 1,
        kMinimized = 2,
        kMaximized = 3,
    };

    IWindows();

    HWND GetActiveWindow();
    HWND GetForegroundWindow();
    BOOL SetForegroundWindow(HWND hWnd);
    BOOL ShowWindow(HWND hWnd, int nCmdShow);
    BOOL SetParent(HWND hWndChild, HWND hWndParent);
    HWND GetRootOwner(HWND hWnd);
    HWND GetOwnedWindow(HWND hWnd, const MCHAR* pattern, int identifier);
    int GetShowWindow(HWND hWnd);
    void RemoveWindowFrameAndCaption(HWND hWnd);
    void RemoveWindowIcon(HWND hWnd);
    BOOL RedrawWindow(HWND hWnd);
    BOOL SetWindowOnTop(HWND hWnd, BOOL state);
    BOOL SetTransparentForInput(HWND hWnd, BOOL state);
    void SetSpinnerVal(HWND hWnd, float value, BOOL notify);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

namespace Valdrune {

// The first top-level window, in z order, whose parent or owner is owner
// and whose name (as read by nameOf) equals pattern ignoring case; null
// when none does.
HWND FindOwnedWindow(HWND owner, const std::wstring& pattern, std::wstring (*nameOf)(HWND));
// A window's class name (at most 127 characters); empty when none.
std::wstring GetWindowClassName(HWND window);
// A window's title; empty when it has none or does not answer in time.
std::wstring GetWindowTitle(HWND window);

} // namespace Valdrune
