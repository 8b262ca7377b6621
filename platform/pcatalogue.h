// A realistic catalogue of host actions and macro scripts for the simulated
// host: action contexts and tables of the host's editors with a few hundred
// actions, the host's "Macro Scripts" table, and a macro directory with mixed
// letter case, duplicates, empty texts and a removed entry. The stand-in
// host program and the tests fill the simulation with the same set.
#pragma once

#include <string>
#include <vector>

#include "pmax.h"

namespace platform::test {

struct StandInContext {
    ActionContextId id;
    std::wstring name;
};

struct StandInTable {
    ActionTableId id;
    ActionContextId contextId;
    std::wstring name;
};

struct StandInAction {
    ActionTableId tableId;
    int actionId;
    std::wstring text;      // description, menu and button text
    std::wstring category;
};

struct StandInMacro {
    std::wstring category;
    std::wstring name;
    std::wstring toolTip;
    std::wstring buttonText;
    std::wstring internalCategory;
    std::wstring fileName;
    bool removed;           // defined, then taken out of the directory again
};

// The host's table of macro scripts (one action per macro, never listed by
// the catalogue's table actions).
constexpr ActionTableId StandInMacroScriptsTable = 647394;

const std::vector<StandInContext>& StandInContexts();
const std::vector<StandInTable>& StandInTables();
// Every action of the tables above except the "Macro Scripts" table.
const std::vector<StandInAction>& StandInActions();
// In the order they are defined: macro ids are the positions.
const std::vector<StandInMacro>& StandInMacros();

// Registers the contexts, tables, actions and macros above with the
// simulated action manager and macro directory; each macro also gets its
// action in the "Macro Scripts" table. Call on a reset simulation.
void FillFullHostCatalogue();

} // namespace platform::test
