// Tests of whether the host is the application the user is typing into, and
// keeping NumLock switched on. The key-engine's worker thread calls the
// foreground gate too, so the gate reads only values published atomically
// by the UI thread (window handles, the accelerator state), never host or
// Qt objects.
#pragma once

#include "pwin.h"

namespace ValdruneQt {

// The hotkey gate: the foreground window, or one of its ancestors, is the
// host's main window, the plug-in's main window, a host dialog titled
// "Edit UVWs" or "Valdrune Editor", or the open visual-interface pop-up; and
// the host window is enabled. Only windows of this process count. Any thread.
bool IsFgMAXHWndExist();
// The same test without the host-window-enabled condition.
bool IsFgMAXHWndExistForHook();
// Whether the focus window of the calling thread has "edit" in its class
// name (any case). UI thread.
bool IsFocusInEditControl();
// Injects a NumLock press and release (marked as the engine's own) when
// NumLock is off. UI thread.
void SimulateNumLock();

// ---- state published for every thread -----------------------------------
// Reads the host's main window and accelerator state from the host (UI
// thread only) and publishes them.
void PublishHostState();
// The plug-in's main window and the visual-interface pop-up announce their
// windows here (null when closed).
void SetPluginWindowHandle(HWND window);
void SetVisualInterfaceWindowHandle(HWND window);
HWND PublishedHostWindow();
HWND PublishedPluginWindow();
HWND PublishedVisualInterfaceWindow();
// The host's accelerator state as last published.
bool PublishedAcceleratorsEnabled();

} // namespace ValdruneQt
