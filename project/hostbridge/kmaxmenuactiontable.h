// The plug-in's main action table (one action, which opens the main window)
// and the removal of the host menus that the plug-in's start-up script
// builds. UI thread only.
#pragma once

#include "pmax.h"

namespace ValdruneQt {

enum {
    eMaxMenuActionsTableID = 0x5E127D5,
    eMaxMenuActionsContextID = 0x2BAD0E0,
    // The command of the table's one action.
    eMaxMenuShortcutManagerCommand = 3100,
    // The host menu context of the start-up script's "Valdrune" menu.
    eValdruneMenuContextID = 0x2BAD09F,
};

class MaxMenuActionTable : public ActionTable {
public:
    MaxMenuActionTable(const WStr& name, int numIds, const ActionDescription* descriptions, HINSTANCE module);
    ~MaxMenuActionTable() override;
};

// The table, made on the first call (which also registers its action
// context); the same table on every later call.
ActionTable* GetMaxMenuActionTable();

// Gives the table its callback, so that the action opens the main window
// wherever the user bound it (the host registers the table first; without
// that it is registered here). False without the host's action manager.
bool ActivateMaxMenuActionTable();
// Takes the callback away again (before the module goes).
void DeactivateMaxMenuActionTable();

// Takes down the start-up script's menus: every menu titled by string id
// 163, then the menus titled by string ids 2 and 9 (clearing the menu of the
// host menu context 0x2BAD09F); then updates the host's menu bar.
void RemovePluginMenus();

// Forgets the table and its callback, so that the next request makes them
// as at module load. For tests, after the simulated host was reset.
void ResetMaxMenuActionTableForTests();

} // namespace ValdruneQt
