// The Kestrabox action table: one action per pack macro plus four inert
// described commands, the host menus of the pack (one per category), and
// the two steps the plug-in's menu notifications take for the pack.
//
// The table is made once, on the first install, which also loads the pack
// (kkestraboxpackloader.h); later installs reuse it and the pack as first
// loaded. UI thread only.
#pragma once

#include <QString>

#include "pmax.h"

namespace ValdruneQt {

struct KestraboxMacroRecord;

enum {
    eKestraboxMenuActionsTableID = 0x5E127D6,
    eKestraboxMenuActionsContexID = 0x2BAD0E1,
};

class KestraboxMenuActionTable : public ActionTable {
public:
    KestraboxMenuActionTable(const WStr& name, HACCEL defaultAccelerators);
    ~KestraboxMenuActionTable() override;
};

// The table, made (and the pack loaded) on the first call.
ActionTable* GetKestraboxActionTable();
// Registers and activates the table, builds the menus and KestraboxNameMap,
// runs the pack's scripts. Menus of an earlier install that are still
// registered are removed first. False without the host's managers.
bool InstallKestraboxActionTable();
// Unregisters the menus of the last install.
void RemoveKestraboxMenus();
// Deactivates the table with the current callback.
void DeactivateKestraboxActionTable();

// What the menu notifications do for the pack. Menus ready (code 80):
// remove the pack's menus, then install the table (load the pack on the
// first call, register and activate the table, build the menus, run the
// listed and standard scripts). Menus erased (code 266): remove the pack's
// menus and deactivate the table.
void KestraboxOnMenusReady();
void KestraboxOnMenusErased();

// ---- looking up pack names ------------------------------------------------
// The macro name of a pack action's display text (the text its menu item and
// action show): the key of the first KestraboxNameMap entry whose value
// equals the text exactly, else the text itself.
QString KestraboxMacroName(const QString& displayText);
// The enciphered macro of that name: the record of the first pack macro (by
// id) with exactly that name that has one; null when none.
const KestraboxMacroRecord* FindKestraboxRecord(const QString& macroName);

// Forgets the table, the callback, the menus and every pack map, so that the
// next install starts as at module load. For tests, after the simulated host
// was reset.
void ResetKestraboxForTests();

} // namespace ValdruneQt
