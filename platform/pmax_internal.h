// Shared between the stand-in host's source files; nothing outside
// platform/ includes this.
#pragma once

#include <cstdarg>
#include <string>

#include "pmax.h"

namespace platform::maxdetail {

// Formats with the host's wide printf convention (see pmax.h).
std::wstring FormatHostV(const wchar_t* format, va_list args);
// Rewrites a host-convention wide format into the C library's wide form.
std::wstring TranslateHostFormat(const wchar_t* format);

void WriteListener(const std::wstring& text);
void WriteDebug(const std::wstring& text);

// Records for the test control.
void RecordMacroRun(MacroID id);
void RecordActionRun(ActionTableId table, int actionId, bool succeeded);

// Runs a script text that defines macros, with file name given to the
// macros it defines. Returns the number defined, -1 when it failed.
int DefineMacrosFromText(const std::wstring& text, const std::wstring& fileName);

// valdruneUserSet.rebuildDefaultMenu(): the start-up script's own menus,
// made and registered before the bar shows the registered menus.
void BuildStartupScriptMenus();

// Parts of ResetMax.
void ResetCore();
void ResetUndo();
void ResetActions();
void ResetScripts();

} // namespace platform::maxdetail
