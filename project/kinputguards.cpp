/*
 * Decides whether keyboard input currently belongs to the host or the plug-in, using window
 * handles and a flag kept in atomics. PublishHostState and the two window setters fill these
 * copies, and the gates read them instead of asking the host. Until PublishHostState has run, the
 * host handle is null. The edit-control test and the NumLock helper work apart from that shared
 * state.
 */
#include "kinputguards.h"

#include <QString>
#include <atomic>

#include "khookprocs.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {
constexpr int kTextMax = 256;

std::atomic<HWND> hostWindow{nullptr};
std::atomic<HWND> pluginWindow{nullptr};
std::atomic<HWND> popupWindow{nullptr};
std::atomic<bool> acceleratorsOn{true};

bool OfThisProcess(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

QString ClassOf(HWND window)
{
    wchar_t buffer[kTextMax] = {};
    const int length = GetClassNameW(window, buffer, kTextMax);
    return QString::fromWCharArray(buffer, length > 0 ? length : 0);
}

QString TextOf(HWND window)
{
    wchar_t buffer[kTextMax] = {};
    const int length = GetWindowTextW(window, buffer, kTextMax);
    return QString::fromWCharArray(buffer, length > 0 ? length : 0);
}

// Climbs from the foreground window through GetParent, which also yields the owner of a popup,
// until a window settles the answer. Running out of parents means false.
bool ForegroundGate(bool checkEnabled)
{
    const HWND host = hostWindow.load();
    const HWND plugin = pluginWindow.load();
    const HWND popup = popupWindow.load();
    // A null host handle also counts as not enabled, so the checked gate stays shut until the host
    // window is published.
    if (checkEnabled && !IsWindowEnabled(host))
        return false;
    HWND w = GetForegroundWindow();
    while (w) {
        // Another program's windows never open the gate, whatever they are
        // called.
        if (!OfThisProcess(w))
            return false;
        if ((host && w == host) || (plugin && w == plugin))
            return true;
        QString title;
        // "#32770" is the Windows class of dialogs; for other classes the title stays empty and
        // cannot match.
        if (ClassOf(w) == QLatin1String("#32770"))
            title = TextOf(w);
        if (title == QLatin1String("Edit UVWs") || title == QLatin1String("Valdrune Editor"))
            return true;
        if (popup) {
            if (w == popup)
                return true;
            // While a popup is set, a disabled parent, as beneath a modal dialog, shuts the gate
            // before the climb can reach the host.
            const HWND parent = GetParent(w);
            if (parent && !IsWindowEnabled(parent))
                return false;
        }
        w = GetParent(w);
    }
    return false;
}
} // namespace

void PublishHostState()
{
    Interface* core = GetCOREInterface();
    if (!core) {
        hostWindow = nullptr;
        acceleratorsOn = false;
        return;
    }
    hostWindow = core->GetMAXHWnd();
    acceleratorsOn = core->AcceleratorsEnabled() == 1;
}

void SetPluginWindowHandle(HWND window)
{
    pluginWindow = window;
}

void SetVisualInterfaceWindowHandle(HWND window)
{
    popupWindow = window;
}

HWND PublishedHostWindow()
{
    return hostWindow.load();
}

HWND PublishedPluginWindow()
{
    return pluginWindow.load();
}

HWND PublishedVisualInterfaceWindow()
{
    return popupWindow.load();
}

bool PublishedAcceleratorsEnabled()
{
    return acceleratorsOn.load();
}

bool IsFgMAXHWndExist()
{
    return ForegroundGate(true);
}

bool IsFgMAXHWndExistForHook()
{
    return ForegroundGate(false);
}

bool IsFocusInEditControl()
{
    // GetFocus sees only the calling thread's focus, so a control focused in another thread gives
    // false.
    const HWND focus = GetFocus();
    if (!focus)
        return false;
    // Asked on every key event: an ASCII class name is searched in place;
    // any other goes through the full lower-casing.
    wchar_t buffer[kTextMax] = {};
    const int length = GetClassNameW(focus, buffer, kTextMax);
    const int count = length > 0 ? length : 0;
    static const char kEdit[] = "edit";
    bool ascii = true;
    for (int i = 0; i < count && ascii; ++i)
        ascii = buffer[i] < 0x80;
    if (!ascii)
        return QString::fromWCharArray(buffer, count).toLower().contains(QLatin1String(kEdit));
    // "RichEdit20W" has 11 characters, so starts 0 to 7 are tried and start 4 matches; names under
    // four characters skip the loop.
    for (int start = 0; start + 4 <= count; ++start) {
        int matched = 0;
        while (matched < 4) {
            wchar_t c = buffer[start + matched];
            if (c >= L'A' && c <= L'Z')
                c = wchar_t(c - L'A' + L'a');
            if (c != wchar_t(kEdit[matched]))
                break;
            ++matched;
        }
        if (matched == 4)
            return true;
    }
    return false;
}

void SimulateNumLock()
{
    BYTE state[256] = {};
    if (!GetKeyboardState(state))
        return;
    // The low bit is the toggle state: NumLock is only ever switched on here.
    if (state[VK_NUMLOCK] & 0x01)
        return;
    // The marker travels as the event's extra information, which distinguishes these strokes from
    // real ones.
    keybd_event(BYTE(VK_NUMLOCK), 1, 0, MARKER_NUMLOCK);
    keybd_event(BYTE(VK_NUMLOCK), 0, KEYEVENTF_KEYUP, MARKER_NUMLOCK);
}

} // namespace ValdruneQt
