// Test control of the host services of pmax_services.h: the active grip,
// the undo-manager library and its exports, the result of the hold's undo
// name command, and the string table of "res1.dll". Tests and the stand-in
// host program only (through testcontrol.h).
#pragma once

#include <map>
#include <string>

#include "pmax_services.h"

namespace platform::test {

// Puts the services back: no active grip, angle snap 5, the hold's command
// answers normally, the undo manager's getter gives the manager. Registered
// libraries stay (use the functions below).
void ResetServices();

// Gives the host a core interface of that id (null takes it away).
void SetCoreInterface(Interface_ID id, BaseInterface* iface);

// The active grip's name; empty: no grip is active.
void SetActiveGrip(const std::wstring& name);

// Registers "undomgr.dll" with the exports asked for (each flag adds one;
// an export missing from a library already registered is taken out).
void LoadUndoManagerLibrary(bool getter = true, bool nameReader = true, bool countReader = true);
// Takes a registered library out (as if it were unloaded); its handle no
// longer works.
void UnloadLibrary(const std::wstring& name);
// The undo manager's getter gives null while this is on.
void SetUndoManagerNull(bool null);
// Forces the result of Hold::Execute(HOLD_LIST_UNDO_NAMES, ...): 0 refuses;
// -1 (the default) answers normally.
void SetUndoNamesCommandResult(int result);
// Replaces the string table of "res1.dll" (registering it when needed).
void SetResourceLibraryStrings(const std::map<UINT, std::wstring>& strings);
// How many times the getter was called.
int UndoManagerGetterCalls();

} // namespace platform::test
