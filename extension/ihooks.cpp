/*
 * Script functions are checked and wrapped, stored in file-level handler slots, and called from
 * Windows hook or subclass procedures. The setters store a new wrapper before turning on its
 * message source, and the procedures read those same slots. For the keyboard and mouse hooks the
 * handler's answer decides whether the message goes on, while modifier tracking just notifies.
 * Removing one hook leaves its handler stored; ReleaseHooks takes down the hooks, the subclass and
 * the raw-input registration before it drops the handlers.
 */
#include "ihooks.h"

#include <cstring>
#include <memory>

#include "brannochclassdesc.h"
#include "module.h"

namespace {

constexpr UINT_PTR kRawInputSubclassId = 0x440D;
// Exact parameter counts, checked when a handler is registered. They have to match the argument
// lists the procedures below build: flags and key code, window and point or notches, and nothing
// for modifiers.
constexpr int kKeyHandlerParameters = 2;
constexpr int kMouseHandlerParameters = 2;
constexpr int kModifierHandlerParameters = 0;
const MCHAR* const kHandlerErrorCaption = L"Error running action.";

// Null means not installed. Install and Remove rely on this to keep at most one hook per handle.
HHOOK keyboardHook = nullptr;
HHOOK modifierKeyHook = nullptr;
HHOOK mouseHook = nullptr;

std::unique_ptr<WrappedMAXScriptFunction> keyHandler;
std::unique_ptr<WrappedMAXScriptFunction> rightClickHandler;
std::unique_ptr<WrappedMAXScriptFunction> wheelHandler;
std::unique_ptr<WrappedMAXScriptFunction> keyDownHandler;
std::unique_ptr<WrappedMAXScriptFunction> keyUpHandler;

// rawInputRegistered and subclassed are set separately because registration can succeed and
// subclassing then fail; ReleaseHooks undoes just the steps that were done.
HWND rawInputTarget = nullptr;
bool rawInputRegistered = false;
bool subclassed = false;
// Indexed by the left- or right-specific virtual key, and used by the raw-input path alone; the
// hook path takes repeats from the message bits instead.
BYTE keyDown[256] = {};

// Accepts a plain script function, or with structMethods also a value of the second tag. The
// parameter count must match exactly, so a wrong signature is refused at registration and not at
// the first event.
bool IsAcceptedHandler(const Value* handler, int parameters, bool structMethods)
{
    if (!handler)
        return false;
    const int tag = GetValueClassTag(handler);
    if (tag != MAXScriptFunctionClassTag && !(structMethods && tag == InternalClassTag(24)))
        return false;
    int count = -1;
    return GetMAXScriptFunctionParameterCount(handler, count) && count == parameters;
}

// Checks and wraps inside an evaluation scope; null when not accepted.
std::unique_ptr<WrappedMAXScriptFunction> WrapHandler(const Value* handler, int parameters, bool structMethods)
{
    ScopedMaxScriptEvaluationContext scope;
    if (!IsAcceptedHandler(handler, parameters, structMethods))
        return nullptr;
    return CreateWrappedMAXScriptFunction(handler, scope.Get_TLS());
}

// Calls a handler in an evaluation scope with its frames saved; reports a
// failure and counts it as false. True only for the Boolean true.
bool CallHandler(WrappedMAXScriptFunction* handler, const std::vector<Value>& arguments,
                 const std::vector<platform::ScriptReferenceArgument>& references = {})
{
    // The scope comes first because the frame saver needs its thread-local state; destruction runs
    // in reverse, so the frames are restored while the scope still exists.
    ScopedMaxScriptEvaluationContext scope;
    ScopedSaveCurrentFrames frames(scope.Get_TLS());
    try {
        return IsTrueValue(handler->Call(arguments, references));
    } catch (MAXScriptException& e) {
        ProcessMAXScriptException(e, kHandlerErrorCaption, true, true, true, false);
    } catch (...) {
        UnknownSystemException e;
        ProcessMAXScriptException(e, kHandlerErrorCaption, true, true, true, false);
    }
    return false;
}

// Refuses when the handle is already set, since overwriting it would lose the older hook. False
// therefore means either already installed or failed.
bool Install(HHOOK& handle, int kind, HOOKPROC procedure)
{
    if (handle)
        return false;
    handle = SetWindowsHookExW(kind, procedure, Valdrune::HostProcessModule(), Valdrune::HostMainThreadId());
    return handle != nullptr;
}

// The handle is cleared even if unhooking fails, so a later Install can try again. Returns false
// when there was nothing to remove.
bool Remove(HHOOK& handle)
{
    if (!handle)
        return false;
    const BOOL unhooked = UnhookWindowsHookEx(handle);
    handle = nullptr;
    return unhooked != FALSE;
}

// Tests the side-neutral codes; left and right variants such as VK_LSHIFT do not match.
bool IsModifier(UINT vk)
{
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU;
}

// Keys still marked down are reported up and cleared: their releases went
// to another application.
void ReleaseKeysMarkedDown()
{
    for (BYTE& down : keyDown) {
        if (!down)
            continue;
        // Cleared before the call, so that a handler which leads to another deactivation does not
        // get the same key reported twice.
        down = 0;
        if (keyUpHandler)
            Valdrune::CallScriptHandler(keyUpHandler.get());
    }
}

} // namespace

IHooks::IHooks()
    : FPInterfaceDesc(HOOKS_INTERFACE_ID, L"Hooks", 0, GetBrannochClassDesc(), FP_STATIC_METHODS)
{
    AppendFunction(kSetKeyboardHook, L"SetKeyboardHook", 0, TYPE_BOOL, FP_NO_REDRAW, 2,
                   L"state", 0, TYPE_BOOL,
                   L"eventHandler", 0, TYPE_VALUE, f_keyArgDefault, nullptr);
    // The type defaults to scrollWheel, so a script must name rightClick explicitly to get clicks.
    AppendFunction(kSetMouseHook, L"SetMouseHook", 0, TYPE_BOOL, FP_NO_REDRAW, 3,
                   L"state", 0, TYPE_BOOL,
                   L"eventHandler", 0, TYPE_VALUE, f_keyArgDefault, nullptr,
                   L"type", 0, TYPE_ENUM, kMouseHookKind, f_keyArgDefault, static_cast<int>(kScrollWheel));
    AppendFunction(kTrackModKeys, L"TrackModKeys", 0, TYPE_BOOL, FP_NO_REDRAW, 3,
                   L"keyDownHandler", 0, TYPE_VALUE,
                   L"keyUpHandler", 0, TYPE_VALUE,
                   L"useRawInput", 0, TYPE_BOOL, f_keyArgDefault, false);
    AppendEnum(kMouseHookKind, 2,
               L"rightClick", static_cast<int>(kRightClick),
               L"scrollWheel", static_cast<int>(kScrollWheel));
}

IHooks::~IHooks()
{
    Valdrune::ReleaseHooks();
}

FPStatus IHooks::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    (void)t;
    switch (fid) {
    case kSetKeyboardHook: {
        const BOOL state = p->params[0].i;
        auto* handler = static_cast<Value*>(p->params[1].ptr);
        result.Load(TYPE_BOOL, SetKeyboardHook(state, handler));
        return FPS_OK;
    }
    case kSetMouseHook: {
        const BOOL state = p->params[0].i;
        auto* handler = static_cast<Value*>(p->params[1].ptr);
        const int type = p->params[2].i;
        result.Load(TYPE_BOOL, SetMouseHook(state, handler, type));
        return FPS_OK;
    }
    case kTrackModKeys: {
        auto* down = static_cast<Value*>(p->params[0].ptr);
        auto* up = static_cast<Value*>(p->params[1].ptr);
        const BOOL useRawInput = p->params[2].i;
        result.Load(TYPE_BOOL, TrackModKeys(down, up, useRawInput));
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

// Turning the hook off ignores eventHandler. Turning it on with a refused handler changes nothing.
// When the hook is already in place, the new handler still takes over but the result is FALSE,
// because Install reports a new installation only.
BOOL IHooks::SetKeyboardHook(BOOL state, Value* eventHandler)
{
    if (!state)
        return Valdrune::RemoveKeyboardHook();
    std::unique_ptr<WrappedMAXScriptFunction> handler = WrapHandler(eventHandler, kKeyHandlerParameters, true);
    if (!handler)
        return FALSE;
    keyHandler = std::move(handler);
    return Valdrune::InstallKeyboardHook();
}

BOOL IHooks::SetMouseHook(BOOL state, Value* eventHandler, int type)
{
    if (!state)
        return Valdrune::RemoveMouseHook();
    std::unique_ptr<WrappedMAXScriptFunction> handler = WrapHandler(eventHandler, kMouseHandlerParameters, true);
    if (!handler)
        return FALSE;
    // Both kinds share one mouse hook, each with its own slot, so registering one leaves the
    // other's handler in force.
    if (type == kRightClick)
        rightClickHandler = std::move(handler);
    else if (type == kScrollWheel)
        wheelHandler = std::move(handler);
    return Valdrune::InstallMouseHook();
}

BOOL IHooks::TrackModKeys(Value* keyDownHandlerValue, Value* keyUpHandlerValue, BOOL useRawInput)
{
    // Both handlers are wrapped before either is stored, so a bad one leaves the previous pair
    // working. Struct methods are not accepted here.
    std::unique_ptr<WrappedMAXScriptFunction> down =
        WrapHandler(keyDownHandlerValue, kModifierHandlerParameters, false);
    std::unique_ptr<WrappedMAXScriptFunction> up = WrapHandler(keyUpHandlerValue, kModifierHandlerParameters, false);
    if (!down || !up)
        return FALSE;
    keyDownHandler = std::move(down);
    keyUpHandler = std::move(up);
    // Install refuses an occupied handle, so without this removal a repeated call using the hook
    // would return FALSE.
    Valdrune::RemoveModifierKeyHook();
    return useRawInput ? Valdrune::RegisterRawModifierInput() : Valdrune::InstallModifierKeyHook();
}

namespace Valdrune {

bool InstallKeyboardHook()
{
    return Install(keyboardHook, WH_KEYBOARD, KeyboardHookProc);
}

bool InstallModifierKeyHook()
{
    return Install(modifierKeyHook, WH_KEYBOARD, ModifierKeyHookProc);
}

bool InstallMouseHook()
{
    return Install(mouseHook, WH_MOUSE, MouseHookProc);
}

bool RemoveKeyboardHook()
{
    return Remove(keyboardHook);
}

bool RemoveModifierKeyHook()
{
    return Remove(modifierKeyHook);
}

bool RemoveMouseHook()
{
    return Remove(mouseHook);
}

bool RegisterRawModifierInput()
{
    if (!rawInputTarget) {
        Interface* core = GetCOREInterface();
        rawInputTarget = core ? core->GetMAXHWnd() : nullptr;
    }
    // Usage page 1 with usage 6 is the HID keyboard. With no flags set, input arrives while the
    // target window has the focus.
    RAWINPUTDEVICE device{1, 6, 0, rawInputTarget};
    if (!RegisterRawInputDevices(&device, 1, sizeof(device)))
        return false;
    // Set before subclassing is tried, so ReleaseHooks still unregisters the device if the next
    // step fails. Calling SetWindowSubclass again with the same procedure and id updates the
    // existing entry and does not stack a second one.
    rawInputRegistered = true;
    if (!SetWindowSubclass(rawInputTarget, RawInputSubclassProc, kRawInputSubclassId, 0))
        return false;
    subclassed = true;
    return true;
}

void CallScriptHandler(WrappedMAXScriptFunction* handler)
{
    if (handler)
        CallHandler(handler, {});
}

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // The first press of a key (bits 30 and 31 clear) is never reported.
    if (code == HC_ACTION && keyHandler && (lParam & 0xC0000000)) {
        // The keystroke flags as Windows gives them.
        const Value flags = IntegerValue(static_cast<int>(static_cast<std::uint32_t>(lParam)));
        // The flags come first and the virtual key second. Returning 1 swallows the keystroke; a
        // handler that fails counts as false, so the key still reaches the host.
        if (CallHandler(keyHandler.get(), {flags, IntegerValue(static_cast<int>(wParam))}))
            return 1;
    }
    return CallNextHookEx(keyboardHook, code, wParam, lParam);
}

LRESULT CALLBACK ModifierKeyHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && keyDownHandler && keyUpHandler && IsModifier(static_cast<UINT>(wParam))) {
        // Bit 31 marks a release and bit 30 a key that was already down. A first press has both
        // clear and calls the down handler, an auto-repeat has just bit 30 and calls nothing, and
        // a release has bit 31 and calls the up handler.
        if (lParam & 0x80000000)
            CallScriptHandler(keyUpHandler.get());
        else if (!(lParam & 0x40000000))
            CallScriptHandler(keyDownHandler.get());
    }
    return CallNextHookEx(modifierKeyHook, code, wParam, lParam);
}

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(lParam);
    if (code == HC_ACTION && record) {
        if (wParam == WM_RBUTTONUP && rightClickHandler) {
            // The window and the cursor point of the click.
            Value point;
            point.LoadPoint3(static_cast<float>(record->pt.x), static_cast<float>(record->pt.y), 0.0f);
            const Value window = IntegerPtrValue(reinterpret_cast<INT_PTR>(record->hwnd));
            if (CallHandler(rightClickHandler.get(), {window, point}))
                return 1;
        } else if (wParam == WM_MOUSEWHEEL && wheelHandler) {
            Value handled = FalseValue(); // the frame's one local
            // The wheel delta is the signed high word. For example, 0xFF88 becomes -120 and gives
            // -1 notch, while a delta of 60 gives 0 because the division truncates.
            const int notches = static_cast<SHORT>((record->mouseData >> 16) & 0xFFFF) / 120;
            const Value window = IntegerPtrValue(reinterpret_cast<INT_PTR>(record->hwnd));
            CallHandler(wheelHandler.get(), {window, IntegerValue(notches)}, {{L"handled", &handled}});
            // The handler's return value is ignored for the wheel; it swallows the message by
            // setting handled to true through the reference.
            if (IsTrueValue(handled))
                return 1;
        }
    }
    return CallNextHookEx(mouseHook, code, wParam, lParam);
}

LRESULT CALLBACK RawInputSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR refData)
{
    (void)id;
    (void)refData;
    if (message == WM_INPUT) {
        RAWINPUT input;
        std::memset(&input, 0, sizeof(input));
        UINT size = sizeof(input);
        const UINT read =
            GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER));
        const RAWKEYBOARD& key = input.data.keyboard;
        if (read != 0 && read != static_cast<UINT>(-1) && input.header.dwType == RIM_TYPEKEYBOARD &&
            key.MakeCode != 0xFF && key.VKey < 0xFF && IsModifier(key.VKey)) {
            // Raw input reports side-neutral keys, so the side is recovered from the scan code
            // with its prefix. Right Ctrl has make code 0x1D with the E0 flag, giving 0xE01D,
            // which maps to VK_RCONTROL.
            UINT code = key.MakeCode;
            if (key.Flags & RI_KEY_E0)
                code += 0xE000;
            else if (key.Flags & RI_KEY_E1)
                code += 0xE100;
            const UINT side = MapVirtualKeyW(code, MAPVK_VSC_TO_VK_EX);
            if (side < 256) {
                if (key.Flags & RI_KEY_BREAK) {
                    // A right Alt release counts only if its press was recorded; the other
                    // modifiers report a release regardless.
                    if (side != VK_RMENU || keyDown[side]) {
                        CallScriptHandler(keyUpHandler.get());
                        keyDown[side] = 0;
                    }
                } else if (!keyDown[side]) {
                    // Auto-repeat sends further presses without a release, and the mark keeps
                    // these from calling the handler again.
                    CallScriptHandler(keyDownHandler.get());
                    keyDown[side] = 1;
                }
            }
        }
    } else if (message == WM_ACTIVATEAPP && !wParam) {
        // Once another application is active the releases may never arrive here, which would leave
        // keys marked and block their next press.
        ReleaseKeysMarkedDown();
    }
    // Reached for every message, so this path cannot swallow a key, and WM_INPUT gets the default
    // processing it needs for cleanup.
    return DefSubclassProc(window, message, wParam, lParam);
}

void ReleaseHooks()
{
    RemoveKeyboardHook();
    RemoveModifierKeyHook();
    RemoveMouseHook();
    if (subclassed) {
        // Needs rawInputTarget, which is why that is cleared last.
        RemoveWindowSubclass(rawInputTarget, RawInputSubclassProc, kRawInputSubclassId);
        subclassed = false;
    }
    if (rawInputRegistered) {
        // RIDEV_REMOVE requires a null target window; the call fails with one set.
        RAWINPUTDEVICE device{1, 6, RIDEV_REMOVE, nullptr};
        RegisterRawInputDevices(&device, 1, sizeof(device));
        rawInputRegistered = false;
    }
    keyHandler.reset();
    rightClickHandler.reset();
    wheelHandler.reset();
    keyDownHandler.reset();
    keyUpHandler.reset();
    std::memset(keyDown, 0, sizeof(keyDown));
    rawInputTarget = nullptr;
}

} // namespace Valdrune
