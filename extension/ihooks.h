// The "Hooks" interface: keyboard and mouse thread hooks on the host's main
// thread and modifier-key tracking (by a hook or by raw input on the host's
// main window), each calling the script handlers registered for it inside
// the hook procedure, so that a handler can swallow the message.
#pragma once

#include "pfunctionpublish.h"
#include "pmaxscript_runtime.h"

constexpr Interface_ID HOOKS_INTERFACE_ID(0x4aafdbb3, 0x34093519);

class IHooks : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kSetKeyboardHook = 0,
        kSetMouseHook = 1,
        kTrackModKeys = 2,
    };
    enum : EnumID {
        kMouseHookKind = 0,
    };
    enum MouseHookKind : int {
        kRightClick = 0,
        kScrollWheel = 1,
    };

    IHooks();
    // At unload nothing may be left that calls into the library.
    ~IHooks() override;

    BOOL SetKeyboardHook(BOOL state, Value* eventHandler);
    BOOL SetMouseHook(BOOL state, Value* eventHandler, int type);
    BOOL TrackModKeys(Value* keyDownHandler, Value* keyUpHandler, BOOL useRawInput);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

namespace Valdrune {

bool InstallKeyboardHook();
bool InstallModifierKeyHook();
bool InstallMouseHook();
bool RemoveKeyboardHook();
bool RemoveModifierKeyHook();
bool RemoveMouseHook();
bool RegisterRawModifierInput();
// Calls a handler without arguments; script errors are reported, nothing
// escapes.
void CallScriptHandler(WrappedMAXScriptFunction* handler);

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ModifierKeyHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RawInputSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR refData);

// Unhooks the three hooks, takes the subclass off the main window,
// unregisters the raw-input device and drops the handlers. Runs at unload
// (LibShutdown and the interface's destruction); harmless when repeated.
void ReleaseHooks();

} // namespace Valdrune
