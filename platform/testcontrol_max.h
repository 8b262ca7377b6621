// Test control of the simulated host: the settings root, what the plug-ins
// printed, ran and put on the undo stack, and the host's catalogue of
// actions, menus and macros. Tests and the stand-in host program include
// this (through testcontrol.h); the plug-ins never do.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "pmax.h"
#include "pmax_script.h"

namespace platform::test {

// Puts the simulated host back into its starting state: every registration,
// record, catalogue entry, menu, macro, script setting and undo entry goes;
// accelerators on; the core interface present; the settings root back at
// the process's own temporary folder, emptied. Published script interfaces
// stay (they stand for loaded code), and so do action tables that plug-ins
// own (they are only unregistered).
void ResetMax();

// ---- settings root -------------------------------------------------------
// All host folders live under one root; it is made with every folder of
// GetDir. Default: a fresh temporary folder of the process.
//   19 <root>/user/ENU/en-US/UI/        20 <root>/install/
//   27 <root>/user/ENU/usermacros       31 <root>/user/ENU
//   38 <root>/user/ENU/en-US/plugcfg
void SetSettingsRoot(const QString& dir);
void SetSettingsRoot(const std::wstring& dir);
QString SettingsRoot();

// ---- core ----------------------------------------------------------------
// Without it GetCOREInterface returns null.
void SetCoreInterfaceAvailable(bool available);
// The host program hands over the window that plays the host's main window
// (else the stand-in makes one of its own on first request).
void SetMainWindowHandle(HWND window);
void SetTime(TimeValue t);
int CompleteRedrawCount();
struct ViewRedraw {
    TimeValue time;
    DWORD flags;
};
std::vector<ViewRedraw> ViewRedraws();
std::vector<HINSTANCE> LanguagePackModules();

// ---- notifications -------------------------------------------------------
struct NotificationRegistration {
    NOTIFYPROC proc;
    void* param;
    int code;
};
std::vector<NotificationRegistration> NotificationRegistrations();

// ---- rollup pages --------------------------------------------------------
struct RollupPage {
    HWND page;
    HINSTANCE module;
    int dialogId;
    RollupDialogProc proc;
    std::wstring title;
    LPARAM param;
    DWORD flags;
    int category;
};
std::vector<RollupPage> RollupPages();

// ---- debug output and the listener ---------------------------------------
std::wstring DebugOutput();
void ClearDebugOutput();
std::wstring ListenerText();
void ClearListener();
int ListenerFlushCount();
// Called with every text written to the listener or the debug output (the
// host program shows them). Empty functions switch that off.
void SetListenerSink(std::function<void(const std::wstring&)> sink);
void SetDebugSink(std::function<void(const std::wstring&)> sink);

// ---- scripts -------------------------------------------------------------
struct ScriptRun {
    std::wstring text;
    bool quietErrors;
    bool logQuietErrors;
    bool succeeded;
};
// Exceptions reported with ProcessMAXScriptException (pmaxscript_runtime.h),
// oldest first.
struct ScriptExceptionReport {
    std::wstring caption;
    std::wstring message;
    bool showMessageBox;
    bool showSourcePosition;
    bool isTerminalHandling;
    bool quietErrors;
};
std::vector<ScriptExceptionReport> ScriptExceptionReports();
void ClearScriptExceptionReports();
// Evaluation scopes (ScopedMaxScriptEvaluationContext) opened so far.
int EvaluationScopesOpened();
// Every text given to ExecuteMAXScriptScript, in order (macro bodies and
// listener lines included).
std::vector<ScriptRun> ScriptRuns();
std::vector<std::wstring> ScriptTexts();
void ClearScriptRuns();
// The next run evaluates as usual but gives this value as its result.
void SetNextScriptResult(const FPValue& value);
// The next run fails with this error (after being recorded).
void FailNextScript(const std::wstring& message);
// Every run of exactly this text (outer blanks aside) fails with the error.
void SetFailingScript(const std::wstring& text, const std::wstring& message);
void ClearScriptProgramming();
// Errors of quiet runs with logging on.
std::wstring QuietErrorLog();
// Whether the host-side start-up script has defined valdruneUserSet (on by
// default). Without it, calls of its methods fail as unknown.
void SetUserSetDefined(bool defined);
// The valdruneUserSet methods called, by name ("rebuildDefaultMenu").
std::vector<std::wstring> UserSetCalls();
// Runs one listener input line and prints its result (or its error) to the
// listener, as the host's listener does. Returns whether it succeeded.
bool RunListenerLine(const std::wstring& line);

// ---- undo ----------------------------------------------------------------
int UndoCount();
int RedoCount();
// Labels of the entries, oldest first.
std::vector<std::wstring> UndoLabels();
std::vector<std::wstring> RedoLabels();
// Undoes / redoes the newest entry (records restored newest first / redone
// oldest first, with Holding() off). False when there is none or a hold is
// open.
bool Undo();
bool Redo();
// The nesting depth of the open hold (0: none).
int HoldLevel();
// Accept, Cancel or End calls without an open hold.
int UnbalancedHoldCalls();

// ---- actions -------------------------------------------------------------
// Registers a context (as RegisterActionContext does).
bool AddActionContext(ActionContextId id, const std::wstring& name);
// Makes and registers a table owned by the simulation.
ActionTable* AddActionTable(ActionTableId id, ActionContextId contextId, const std::wstring& name);
// Adds an item to a registered table; execute runs when the item runs
// (without one the item just succeeds). Null when there is no such table.
ActionItem* AddActionItem(ActionTableId tableId, int actionId, const std::wstring& buttonText,
                          const std::wstring& menuText, const std::wstring& description,
                          const std::wstring& category, std::function<bool()> execute = nullptr);
struct ActionRun {
    ActionTableId table;   // -1 for an item outside any table
    int actionId;
    bool succeeded;
};
// Every ActionItem::Execute, in order.
std::vector<ActionRun> ActionRuns();
void SetKeyboardFile(const std::wstring& path);

// ---- menus ---------------------------------------------------------------
int MenuBarUpdateCount();
// Called on every UpdateMenuBar (the host program rebuilds its bar).
void SetMenuBarUpdateHandler(std::function<void()> handler);

// ---- macros --------------------------------------------------------------
MacroID AddMacro(const std::wstring& category, const std::wstring& name, const std::wstring& toolTip,
                 const std::wstring& buttonText, const std::wstring& body = std::wstring(),
                 const std::wstring& internalCategory = std::wstring(), const std::wstring& fileName = std::wstring());
// Empties the macro's slot (its id stays taken).
void RemoveMacro(MacroID id);
// Ids of the macros run (MacroEntry::Execute or ExecuteMacroScript), in order.
std::vector<MacroID> MacroRuns();

// Fills the action manager, the menu bar and the macro directory with a
// catalogue of ordinary host actions and macros (the host program and tests
// that need a realistic host). Once per reset; later calls do nothing.
void FillHostCatalogue();

} // namespace platform::test
