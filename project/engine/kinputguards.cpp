/*
 * Decides whether a keystroke is meant for the host by climbing from the foreground window through
 * its parents or owners and comparing each with window handles kept in atomics. PublishHostState
 * and the two setters write those handles, and the gate loads each of them once per call. Until a
 * host window has been published, the enabled check fails and the stricter gate stays shut. The
 * edit-control test and the NumLock press use none of that state; they read the calling thread's
 * own focus and key state.
 */
#include "kinputguards.h"

#include <QString>
#include <algorithm>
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

bool ForegroundGate(bool checkEnabled)
{
    const HWND host = hostWindow.load();
    const HWND plugin = pluginWindow.load();
    const HWND popup = popupWindow.load();
    // A modal dialog that has disabled the host shuts the hotkey gate here, before any window is
    // looked at; the hook's test passes false and skips this.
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
        // Stays empty for anything but a standard dialog (class #32770), so another kind of window
        // that bears one of the two titles does not match.
        QString title;
        if (ClassOf(w) == QLatin1String("#32770"))
            title = TextOf(w);
        if (title == QLatin1String("Edit UVWs") || title == QLatin1String("Valdrune Editor"))
            return true;
        if (popup) {
            if (w == popup)
                return true;
            // Applies only while the pop-up is published: a disabled parent ends the climb, so it
            // cannot go on to reach the host.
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
    const HWND focus = GetFocus();
    if (!focus)
        return false;
    // Asked on every key event: an ASCII class name is searched in place;
    // any other goes through the full lower-casing.
    // Only the characters the call reports are read: no need to clear the
    // buffer first.
    wchar_t buffer[kTextMax];
    const int length = GetClassNameW(focus, buffer, kTextMax);
    const int count = std::min(length > 0 ? length : 0, kTextMax - 1);
    static const char kEdit[] = "edit";
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const wchar_t c = buffer[i];
        if (c >= 0x80)
            return QString::fromWCharArray(buffer, count).toLower().contains(QLatin1String(kEdit));
        // Setting bit 0x20 turns only 'E' and 'e' into 'e'. In "RichEdit20W" the match starts at
        // index 4, and 4 + 4 fits in the 11 characters. After a match the loop goes on only to
        // look for a non-ASCII character.
        if (found || i + 4 > count || (c | 0x20) != L'e')
            continue;
        int matched = 1;
        while (matched < 4) {
            wchar_t next = buffer[i + matched];
            if (next >= L'A' && next <= L'Z')
                next = wchar_t(next - L'A' + L'a');
            if (next != wchar_t(kEdit[matched]))
                break;
            ++matched;
        }
        found = matched == 4;
    }
    return found;
}

void SimulateNumLock()
{
    BYTE state[256] = {};
    if (!GetKeyboardState(state))
        return;
    // The low bit is the toggle state; pressing the key while it is set would switch NumLock off.
    if (state[VK_NUMLOCK] & 0x01)
        return;
    keybd_event(BYTE(VK_NUMLOCK), 1, 0, MARKER_NUMLOCK);
    keybd_event(BYTE(VK_NUMLOCK), 0, KEYEVENTF_KEYUP, MARKER_NUMLOCK);
}

} // namespace ValdruneQt
