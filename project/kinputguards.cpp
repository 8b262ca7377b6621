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

bool ForegroundGate(bool checkEnabled)
{
    const HWND host = hostWindow.load();
    const HWND plugin = pluginWindow.load();
    const HWND popup = popupWindow.load();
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
        if (ClassOf(w) == QLatin1String("#32770"))
            title = TextOf(w);
        if (title == QLatin1String("Edit UVWs") || title == QLatin1String("Valdrune Editor"))
            return true;
        if (popup) {
            if (w == popup)
                return true;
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
    return ClassOf(focus).toLower().contains(QLatin1String("edit"));
}

void SimulateNumLock()
{
    BYTE state[256] = {};
    if (!GetKeyboardState(state))
        return;
    if (state[VK_NUMLOCK] & 0x01)
        return;
    keybd_event(BYTE(VK_NUMLOCK), 1, 0, MARKER_NUMLOCK);
    keybd_event(BYTE(VK_NUMLOCK), 0, KEYEVENTF_KEYUP, MARKER_NUMLOCK);
}

} // namespace ValdruneQt
