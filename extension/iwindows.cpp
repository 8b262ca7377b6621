/*
 * Gives scripts a thin layer over Win32 window calls: the constructor registers the functions,
 * _dispatch_fn unpacks handles and values, and most methods make a single system call. Finding an
 * owned window has more to it: GetOwnedWindow picks a name reader, FindOwnedWindow packs it with
 * the pattern into an OwnedSearch, and EnumWindows passes that to VisitTopLevel until a window
 * matches. The class keeps no state between calls.
 */
#include "iwindows.h"

#include <cwctype>

#include "brannochclassdesc.h"
#include "controls.h"

namespace {

constexpr LONG_PTR kFrameAndCaptionMask = 0x3F3BFFFF; // popup, child, border, dialog frame, thick frame cleared
constexpr UINT kRedrawFlags = RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE; // 0x485
// A window that does not answer a text request within this is skipped.
constexpr UINT kTitleTimeoutMs = 200;

// The length test comes first so that one index is valid in both strings. Case is folded one
// character at a time, so spellings of different length never match.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::towlower(a[k]) != std::towlower(b[k]))
            return false;
    }
    return true;
}

// Carries the inputs of a search in and its result out through the single LPARAM of EnumWindows.
// It can live on the caller's stack because EnumWindows returns only after the last callback.
struct OwnedSearch {
    HWND owner;
    const std::wstring* pattern;
    std::wstring (*nameOf)(HWND);
    HWND found;
};

// Returning TRUE asks for the next window and FALSE ends the enumeration, so the first match wins.
// Both relations are tested because GetParent reports an owner only for popup windows, while
// GW_OWNER finds it for other styles too. With a null owner, unowned top-level windows pass this
// test.
BOOL CALLBACK VisitTopLevel(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<OwnedSearch*>(lParam);
    // Parent and owner first: names are read only of the windows that count.
    if (GetParent(window) != search->owner && GetWindow(window, GW_OWNER) != search->owner)
        return TRUE;
    if (!SameTextIgnoringCase(search->nameOf(window), *search->pattern))
        return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

IWindows::IWindows()
    : FPInterfaceDesc(WINDOWS_INTERFACE_ID, L"Windows", 0, GetBrannochClassDesc(), FP_STATIC_METHODS)
{
    AppendFunction(kGetActiveWindow, L"GetActiveWindow", 0, TYPE_HWND, FP_NO_REDRAW, 0);
    AppendFunction(kGetForegroundWindow, L"GetForegroundWindow", 0, TYPE_HWND, FP_NO_REDRAW, 0);
    AppendFunction(kSetForegroundWindow, L"SetForegroundWindow", 0, TYPE_BOOL, 0, 1,
                   L"hWnd", 0, TYPE_HWND);
    AppendFunction(kShowWindow, L"ShowWindow", 0, TYPE_BOOL, 0, 2,
                   L"hWnd", 0, TYPE_HWND,
                   L"nCmdShow", 0, TYPE_INT);
    AppendFunction(kSetParent, L"SetParent", 0, TYPE_BOOL, 0, 2,
                   L"hWndChild", 0, TYPE_HWND,
                   L"hWndParent", 0, TYPE_HWND);
    AppendFunction(kGetRootOwner, L"GetRootOwner", 0, TYPE_HWND, FP_NO_REDRAW, 1,
                   L"hWnd", 0, TYPE_HWND);
    // An enum parameter takes one more argument than the others, the ID of its enum, which must be
    // registered by AppendEnum below.
    AppendFunction(kGetOwnedWindow, L"GetOwnedWindow", 0, TYPE_HWND, FP_NO_REDRAW, 3,
                   L"hWnd", 0, TYPE_HWND,
                   L"pattern", 0, TYPE_STRING,
                   L"identifier", 0, TYPE_ENUM, kWindowIdentifierEnum);
    // For an enum result the enum's ID stands between the type and the flags.
    AppendFunction(kGetShowWindow, L"GetShowWindow", 0, TYPE_ENUM, kShowStateEnum, FP_NO_REDRAW, 1,
                   L"hWnd", 0, TYPE_HWND);
    AppendFunction(kRemoveWindowFrameAndCaption, L"RemoveWindowFrameAndCaption", 0, TYPE_VOID, 0, 1,
                   L"hWnd", 0, TYPE_HWND);
    AppendFunction(kRemoveWindowIcon, L"RemoveWindowIcon", 0, TYPE_VOID, 0, 1,
                   L"hWnd", 0, TYPE_HWND);
    AppendFunction(kRedrawWindow, L"RedrawWindow", 0, TYPE_BOOL, 0, 1,
                   L"hWnd", 0, TYPE_HWND);
    AppendFunction(kSetWindowOnTop, L"SetWindowOnTop", 0, TYPE_BOOL, 0, 2,
                   L"hWnd", 0, TYPE_HWND,
                   L"state", 0, TYPE_BOOL);
    AppendFunction(kSetTransparentForInput, L"SetTransparentForInput", 0, TYPE_BOOL, 0, 2,
                   L"hWnd", 0, TYPE_HWND,
                   L"state", 0, TYPE_BOOL);
    AppendFunction(kSetSpinnerVal, L"SetSpinnerVal", 0, TYPE_VOID, 0, 3,
                   L"hWnd", 0, TYPE_HWND,
                   L"value", 0, TYPE_FLOAT,
                   L"notify", 0, TYPE_BOOL);
    AppendEnum(kWindowIdentifierEnum, 2,
               L"class", static_cast<int>(kClass),
               L"title", static_cast<int>(kTitle));
    AppendEnum(kShowStateEnum, 3,
               L"normal", static_cast<int>(kNormal),
               L"maximized", static_cast<int>(kMaximized),
               L"minimized", static_cast<int>(kMinimized));
}

FPStatus IWindows::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    (void)t;
    // Handles travel in the pointer member of a parameter; k is the position given at
    // registration.
    auto window = [p](std::size_t k) { return static_cast<HWND>(p->params[k].ptr); };
    switch (fid) {
    case kGetActiveWindow:
        result.Load(TYPE_HWND, static_cast<void*>(GetActiveWindow()));
        return FPS_OK;
    case kGetForegroundWindow:
        result.Load(TYPE_HWND, static_cast<void*>(GetForegroundWindow()));
        return FPS_OK;
    case kSetForegroundWindow:
        result.Load(TYPE_BOOL, SetForegroundWindow(window(0)));
        return FPS_OK;
    case kShowWindow: {
        const HWND hWnd = window(0);
        const int nCmdShow = p->params[1].i;
        result.Load(TYPE_BOOL, ShowWindow(hWnd, nCmdShow));
        return FPS_OK;
    }
    case kSetParent: {
        const HWND child = window(0);
        const HWND parent = window(1);
        result.Load(TYPE_BOOL, SetParent(child, parent));
        return FPS_OK;
    }
    case kGetRootOwner:
        result.Load(TYPE_HWND, static_cast<void*>(GetRootOwner(window(0))));
        return FPS_OK;
    case kGetOwnedWindow: {
        const HWND hWnd = window(0);
        const MCHAR* pattern = p->params[1].Text();
        const int identifier = p->params[2].i;
        result.Load(TYPE_HWND, static_cast<void*>(GetOwnedWindow(hWnd, pattern, identifier)));
        return FPS_OK;
    }
    case kGetShowWindow:
        result.Load(TYPE_ENUM, GetShowWindow(window(0)));
        return FPS_OK;
    case kRemoveWindowFrameAndCaption:
        RemoveWindowFrameAndCaption(window(0));
        return FPS_OK;
    case kRemoveWindowIcon:
        RemoveWindowIcon(window(0));
        return FPS_OK;
    case kRedrawWindow:
        result.Load(TYPE_BOOL, RedrawWindow(window(0)));
        return FPS_OK;
    case kSetWindowOnTop: {
        const HWND hWnd = window(0);
        const BOOL state = p->params[1].i;
        result.Load(TYPE_BOOL, SetWindowOnTop(hWnd, state));
        return FPS_OK;
    }
    case kSetTransparentForInput: {
        const HWND hWnd = window(0);
        const BOOL state = p->params[1].i;
        result.Load(TYPE_BOOL, SetTransparentForInput(hWnd, state));
        return FPS_OK;
    }
    case kSetSpinnerVal: {
        const HWND hWnd = window(0);
        const float value = p->params[1].f;
        const BOOL notify = p->params[2].i;
        SetSpinnerVal(hWnd, value, notify);
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

HWND IWindows::GetActiveWindow()
{
    // The leading :: is needed here and in the methods below that share a name with a system call;
    // without it the method would call itself. Windows answers only for the calling thread's
    // queue, so the result is null when that thread has no active window.
    return ::GetActiveWindow();
}

HWND IWindows::GetForegroundWindow()
{
    // Unlike the active window, this one may belong to any process, and it can be null while
    // activation is changing hands.
    return ::GetForegroundWindow();
}

BOOL IWindows::SetForegroundWindow(HWND hWnd)
{
    if (!hWnd)
        return FALSE;
    return ::SetForegroundWindow(hWnd) ? TRUE : FALSE;
}

BOOL IWindows::ShowWindow(HWND hWnd, int nCmdShow)
{
    // The result tells whether the window was visible before the call, not whether the call
    // worked: showing a hidden window gives FALSE.
    return ::ShowWindow(hWnd, nCmdShow) ? TRUE : FALSE;
}

BOOL IWindows::SetParent(HWND hWndChild, HWND hWndParent)
{
    // Windows returns the former parent, reduced here to TRUE or FALSE. A null hWndParent makes
    // the desktop the new parent.
    return ::SetParent(hWndChild, hWndParent) ? TRUE : FALSE;
}

HWND IWindows::GetRootOwner(HWND hWnd)
{
    // Follows the chain of parents and owners to its end, so a dialog owned by a dialog of the
    // main window leads to the main window.
    return GetAncestor(hWnd, GA_ROOTOWNER);
}

HWND IWindows::GetOwnedWindow(HWND hWnd, const MCHAR* pattern, int identifier)
{
    // A std::wstring must not be built from a null pointer, so a null pattern is replaced first.
    const std::wstring wanted = pattern ? pattern : L"";
    if (identifier == kClass)
        return Valdrune::FindOwnedWindow(hWnd, wanted, Valdrune::GetWindowClassName);
    if (identifier == kTitle)
        return Valdrune::FindOwnedWindow(hWnd, wanted, Valdrune::GetWindowTitle);
    return nullptr;
}

int IWindows::GetShowWindow(HWND hWnd)
{
    WINDOWPLACEMENT placement{};
    // Windows requires the length to be set before the call and fails it otherwise.
    placement.length = sizeof(WINDOWPLACEMENT);
    // A failed query gives 0, which is none of the ShowState values. On success showCmd is 1, 2 or
    // 3, the numbers that ShowState gives to normal, minimized and maximized.
    if (!GetWindowPlacement(hWnd, &placement))
        return 0;
    return static_cast<int>(placement.showCmd);
}

void IWindows::RemoveWindowFrameAndCaption(HWND hWnd)
{
    const LONG_PTR style = GetWindowLongPtrW(hWnd, GWL_STYLE);
    // Only the masked bits go; the rest of the style survives. For example 0x14CF0000, a visible
    // overlapped window, becomes 0x140B0000: caption and thick frame are cleared, while the system
    // menu and the minimize and maximize boxes stay set.
    SetWindowLongPtrW(hWnd, GWL_STYLE, style & kFrameAndCaptionMask);
}

void IWindows::RemoveWindowIcon(HWND hWnd)
{
    const LONG exStyle = GetWindowLongW(hWnd, GWL_EXSTYLE);
    // With the dialog frame style set, Windows draws no default icon in place of the one removed
    // next. Without it, clearing the small icon would bring up a stock one.
    SetWindowLongW(hWnd, GWL_EXSTYLE, exStyle | WS_EX_DLGMODALFRAME);
    SendMessageW(hWnd, WM_SETICON, ICON_SMALL, 0);
}

BOOL IWindows::RedrawWindow(HWND hWnd)
{
    // The null rectangle and region select the whole client area. The flags only mark it for
    // painting, so the drawing itself happens when the window next handles its paint messages.
    return ::RedrawWindow(hWnd, nullptr, nullptr, kRedrawFlags);
}

BOOL IWindows::SetWindowOnTop(HWND hWnd, BOOL state)
{
    // The four zeros are ignored thanks to SWP_NOMOVE and SWP_NOSIZE; without those flags the
    // window would jump to the corner and collapse.
    return SetWindowPos(hWnd, state ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL IWindows::SetTransparentForInput(HWND hWnd, BOOL state)
{
    const LONG exStyle = GetWindowLongW(hWnd, GWL_EXSTYLE);
    // Only the click-through bit, 0x20, changes: 0x100 becomes 0x120 when switched on, and 0x120
    // goes back to 0x100 when switched off.
    const LONG changed = state ? (exStyle | WS_EX_TRANSPARENT) : (exStyle & ~WS_EX_TRANSPARENT);
    return SetWindowLongW(hWnd, GWL_EXSTYLE, changed) != 0 ? TRUE : FALSE;
}

void IWindows::SetSpinnerVal(HWND hWnd, float value, BOOL notify)
{
    Valdrune::SetSpinnerValue(hWnd, value, notify);
}

namespace Valdrune {

HWND FindOwnedWindow(HWND owner, const std::wstring& pattern, std::wstring (*nameOf)(HWND))
{
    // Enumerated rather than walked with GetWindow: the z order can change
    // under a walk, which then loops or reaches destroyed windows.
    OwnedSearch search{owner, &pattern, nameOf, nullptr};
    // The return value is of no use here, since EnumWindows also returns zero when the callback
    // stops it on a match. The found member, null until then, holds the answer.
    EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring GetWindowClassName(HWND window)
{
    wchar_t buffer[128];
    const int length = GetClassNameW(window, buffer, 128);
    if (length <= 0)
        return std::wstring();
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

std::wstring GetWindowTitle(HWND window)
{
    // A hung window gets no chance to block the host.
    DWORD_PTR length = 0;
    // Length and text are asked for separately, each with its own time limit, so one window can
    // hold up the search for about 400 ms at most.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTitleTimeoutMs, &length))
        return std::wstring();
    if (static_cast<LONG_PTR>(length) <= 0)
        return std::wstring();
    // The extra character is room for the terminator, which WM_GETTEXT counts in the size it is
    // given.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, static_cast<WPARAM>(length) + 1, reinterpret_cast<LPARAM>(&text[0]),
                             SMTO_ABORTIFHUNG, kTitleTimeoutMs, &copied))
        return std::wstring();
    // The title can change between the two messages, so the count copied decides. With a length of
    // 5 the buffer holds 6: a copy of 3 leaves 3 characters, and a reported count of 6 or more
    // falls back to 5. Either way the terminator is cut off.
    text.resize(static_cast<std::size_t>(copied) < text.size() ? static_cast<std::size_t>(copied) : length);
    return text;
}

} // namespace Valdrune
