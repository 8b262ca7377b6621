// The key engine's hook procedures: the low-level keyboard hook that decides
// for every key event of the desktop whether it passes to the host, is
// swallowed, or is swallowed and re-sent, and feeds the tap-timing worker;
// and the message hook of the UI thread. Installed and removed together.
// Everything here runs on the UI thread (the thread that installs the hooks).
#pragma once

#include <atomic>

#include "pwin.h"

namespace ValdruneQt {

class KeyThread;
class VisualInterfaceForm;

// Values the engine writes into the extra information of the key events it
// injects, so that the keyboard hook knows its own events.
constexpr ULONG_PTR MARKER_NUMLOCK = 0x56A1D001;      // NumLock toggles of the engine
constexpr ULONG_PTR MARKER_PASS = 0x56A1D002;         // events that pass unexamined
constexpr ULONG_PTR MARKER_RESENT = 0x56A1D003;       // copies of swallowed keys
constexpr ULONG_PTR MARKER_ORIGINAL_KEY = 0x56A1D004; // "Original key behavior" key-down and key-up

// ---- engine state ---------------------------------------------------------
// The one tap-timing worker; made by InstallHooks, deleted by UninstallHooks.
extern KeyThread* mKeyThread;
// Modifier mask of the event being handled (3, plus 4 Shift, 8 Ctrl,
// 16 Alt), the mask of the press that last started a sequence for a new key
// or mask, and the key of the last key-down that reached the tap logic.
extern int modifiers;
extern int prevModifiers;
extern int lastVkCode;
// One-shot passes of the "Original key behavior" re-send: the key handler
// sets passNextKeyDown before it injects the key-down (marked with
// MARKER_ORIGINAL_KEY) and appends the key to resentKeys (kvaldrune.h).
extern bool passNextKeyUp;
extern bool passNextKeyDown;
// The open visual-interface pop-up, null when none. Whoever opens or closes
// it also announces its window (SetVisualInterfaceWindowHandle).
extern VisualInterfaceForm* viFormDlg;
extern HHOOK keyboardHook;
extern HHOOK messageHook;

// Makes the worker and installs both hooks (each only once).
void InstallHooks();
// Removes both hooks, stops the worker and, once it has ended, deletes it.
void UninstallHooks();

LRESULT CALLBACK WinEventHandler(int nCode, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MsgEventHandler(int nCode, WPARAM wParam, LPARAM lParam);

} // namespace ValdruneQt
