/*
 * Publishes a static function interface through which scripts poll the middle mouse button, set
 * the thread's keyboard state and drive custom controls by window handle. The constructor
 * registers each function's signature under its id; a call then arrives at _dispatch_fn, which
 * unpacks the arguments by position and forwards them to the method of the same name. Methods that
 * work on a custom button share WithButton, which borrows the control for one call, so the
 * interface keeps no control between calls.
 */
#include "iinput.h"

#include "brannochclassdesc.h"
#include "controls.h"

namespace {

// Runs work on the window's custom button, released afterwards; false
// when the window is none.
template <typename Work>
bool WithButton(HWND window, Work work)
{
    // Each successful get is paired with one release after the work. The reference handed to work
    // is meant for that call only and must not be stored.
    ICustButton* button = GetICustButton(window);
    if (!button)
        return false;
    work(*button);
    ReleaseICustButton(button);
    return true;
}

} // namespace

// For each function the last number before the names is its parameter count, and it has to match
// the name and type groups that follow. Order and types must also agree with the indexes and union
// fields read in _dispatch_fn. Registration order is free, since the ids come from the enum:
// Invalidate is registered second but has id 9.
IInput::IInput()
    : FPInterfaceDesc(INPUT_INTERFACE_ID, L"Input", 0, GetBrannochClassDesc(), FP_STATIC_METHODS)
{
    AppendFunction(kIsMMBDown, L"IsMMBDown", 0, TYPE_BOOL, FP_NO_REDRAW, 0);
    AppendFunction(kInvalidate, L"Invalidate", 0, TYPE_BOOL, FP_NO_REDRAW, 2,
                   L"hWnd", 0, TYPE_HWND,
                   L"erase", 0, TYPE_BOOL);
    AppendFunction(kSetPressedKey, L"SetPressedKey", 0, TYPE_VOID, FP_NO_REDRAW, 2,
                   L"key", 0, TYPE_INT,
                   L"state", 0, TYPE_BOOL);
    AppendFunction(kIsButtonChecked, L"IsButtonChecked", 0, TYPE_BOOL, FP_NO_REDRAW, 1,
                   L"hWnd", 0, TYPE_HWND);
    AppendFunction(kSetButtonChecked, L"SetButtonChecked", 0, TYPE_VOID, 0, 2,
                   L"hWnd", 0, TYPE_HWND,
                   L"state", 0, TYPE_BOOL);
    AppendFunction(kSetSpinnerVal, L"SetSpinnerVal", 0, TYPE_VOID, 0, 3,
                   L"hWnd", 0, TYPE_HWND,
                   L"val", 0, TYPE_FLOAT,
                   L"notify", 0, TYPE_BOOL, f_keyArgDefault, false);
    AppendFunction(kSetChildCheckBox, L"SetChildCheckBox", 0, TYPE_VOID, 0, 3,
                   L"hWnd", 0, TYPE_HWND,
                   L"resourceID", 0, TYPE_INT,
                   L"state", 0, TYPE_BOOL);
    AppendFunction(kSetCurrentFlyOff, L"SetCurrentFlyOff", 0, TYPE_VOID, 0, 3,
                   L"hWnd", 0, TYPE_HWND,
                   L"flyoff", 0, TYPE_INT,
                   L"notify", 0, TYPE_BOOL, f_keyArgDefault, false);
    AppendFunction(kCycleFlyOff, L"CycleFlyOff", 0, TYPE_VOID, 0, 3,
                   L"hWnd", 0, TYPE_HWND,
                   L"itemCount", 0, TYPE_INT,
                   L"activate", 0, TYPE_BOOL, f_keyArgDefault, false);
    AppendFunction(kSetButtonIconAndTextMode, L"SetButtonIconAndTextMode", 0, TYPE_VOID, 0, 2,
                   L"hWnd", 0, TYPE_HWND,
                   L"state", 0, TYPE_BOOL);
}

// Void functions leave result untouched. Arguments with a published default, such as notify, are
// read like the others, so the list must already hold a value for them.
FPStatus IInput::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    (void)t;
    // Reads the parameter list only when called, so IsMMBDown, which takes no arguments, never
    // touches p.
    auto window = [p](std::size_t k) { return static_cast<HWND>(p->params[k].ptr); };
    switch (fid) {
    case kIsMMBDown:
        result.Load(TYPE_BOOL, IsMMBDown());
        return FPS_OK;
    case kInvalidate: {
        const HWND hWnd = window(0);
        const BOOL erase = p->params[1].i;
        result.Load(TYPE_BOOL, Invalidate(hWnd, erase));
        return FPS_OK;
    }
    case kSetPressedKey: {
        const int key = p->params[0].i;
        const BOOL state = p->params[1].i;
        SetPressedKey(key, state);
        return FPS_OK;
    }
    case kIsButtonChecked:
        result.Load(TYPE_BOOL, IsButtonChecked(window(0)));
        return FPS_OK;
    case kSetButtonChecked: {
        const HWND hWnd = window(0);
        const BOOL state = p->params[1].i;
        SetButtonChecked(hWnd, state);
        return FPS_OK;
    }
    case kSetSpinnerVal: {
        const HWND hWnd = window(0);
        const float val = p->params[1].f;
        const BOOL notify = p->params[2].i;
        SetSpinnerVal(hWnd, val, notify);
        return FPS_OK;
    }
    case kSetChildCheckBox: {
        const HWND hWnd = window(0);
        const int resourceID = p->params[1].i;
        const BOOL state = p->params[2].i;
        SetChildCheckBox(hWnd, resourceID, state);
        return FPS_OK;
    }
    case kSetCurrentFlyOff: {
        const HWND hWnd = window(0);
        const int flyoff = p->params[1].i;
        const BOOL notify = p->params[2].i;
        SetCurrentFlyOff(hWnd, flyoff, notify);
        return FPS_OK;
    }
    case kCycleFlyOff: {
        const HWND hWnd = window(0);
        const int itemCount = p->params[1].i;
        const BOOL activate = p->params[2].i;
        CycleFlyOff(hWnd, itemCount, activate);
        return FPS_OK;
    }
    case kSetButtonIconAndTextMode: {
        const HWND hWnd = window(0);
        const BOOL state = p->params[1].i;
        SetButtonIconAndTextMode(hWnd, state);
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

BOOL IInput::IsMMBDown()
{
    // The high bit says the button is down at this moment; the mask drops the low bit, which can
    // be set by an earlier press.
    return (GetAsyncKeyState(VK_MBUTTON) & 0x8000) ? TRUE : FALSE;
}

BOOL IInput::Invalidate(HWND hWnd, BOOL erase)
{
    // The null rectangle marks the whole client area for repainting. A null window handle makes
    // Windows redraw all windows.
    return InvalidateRect(hWnd, nullptr, erase);
}

// Replaces the calling thread's whole key table, not one entry: every other key becomes up and
// toggle states are cleared. A false state, or a key outside 0 to 255, therefore releases
// everything. IsMMBDown is unaffected, as it asks for the asynchronous state.
void IInput::SetPressedKey(int key, BOOL state)
{
    BYTE keys[256] = {};
    if (state && key >= 0 && key <= 255)
        keys[key] = 0x80;
    SetKeyboardState(keys);
}

BOOL IInput::IsButtonChecked(HWND hWnd)
{
    // Stays FALSE when the window has no custom button, so callers cannot tell that case from an
    // unchecked button.
    BOOL checked = FALSE;
    WithButton(hWnd, [&](ICustButton& button) { checked = button.IsChecked(); });
    return checked;
}

void IInput::SetButtonChecked(HWND hWnd, BOOL state)
{
    WithButton(hWnd, [&](ICustButton& button) { button.SetCheck(state); });
}

void IInput::SetSpinnerVal(HWND hWnd, float val, BOOL notify)
{
    Valdrune::SetSpinnerValue(hWnd, val, notify);
}

// Here hWnd goes with a resource id that picks the control, whereas the button methods take the
// control's own window.
void IInput::SetChildCheckBox(HWND hWnd, int resourceID, BOOL state)
{
    SetCheckBox(hWnd, resourceID, state);
}

void IInput::SetCurrentFlyOff(HWND hWnd, int flyoff, BOOL notify)
{
    WithButton(hWnd, [&](ICustButton& button) { button.SetCurFlyOff(flyoff, notify); });
}

void IInput::CycleFlyOff(HWND hWnd, int itemCount, BOOL activate)
{
    // No fly-offs to cycle through: a negative count would give a negative
    // fly-off.
    if (itemCount <= 0)
        return;
    WithButton(hWnd, [&](ICustButton& button) {
        // Wraps after the last item: with itemCount 4, fly-off 1 becomes 2 and 3 becomes 0. The
        // check above also keeps the modulo from dividing by zero.
        button.SetCurFlyOff((button.GetCurFlyOff() + 1) % itemCount, activate);
    });
}

void IInput::SetButtonIconAndTextMode(HWND hWnd, BOOL state)
{
    WithButton(hWnd, [&](ICustButton& button) { button.SetDisplayIconAndText(state); });
}
