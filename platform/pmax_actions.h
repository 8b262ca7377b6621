// Stand-in host SDK: the action manager (contexts, tables, items and their
// callbacks), the menu manager and the macro-script directory.
// Included from pmax.h; include that one.
#pragma once

#include <string>
#include <vector>

#include "pmax.h"

using ActionTableId = int;
using ActionContextId = int;
using MacroID = short;

class ActionTable;

// ---- actions -------------------------------------------------------------
// An action context groups tables (the global one has id 0).
class ActionContext {
public:
    ActionContext(ActionContextId id, const MCHAR* name) : m_id(id), m_name(name) {}
    ActionContextId GetContextId() const { return m_id; }
    const MCHAR* GetName() const { return m_name.data(); }

private:
    ActionContextId m_id;
    WStr m_name;
};

// Receives the described commands of an activated table.
class ActionCallback {
public:
    virtual ~ActionCallback() = default;
    virtual BOOL ExecuteAction(int id) { (void)id; return FALSE; }
    ActionTable* GetTable() const { return m_table; }
    void SetTable(ActionTable* table) { m_table = table; }

private:
    ActionTable* m_table = nullptr;
};

class ActionItem {
public:
    virtual ~ActionItem() = default;
    virtual int GetId() = 0;
    // Runs the action; true when it ran.
    virtual bool ExecuteAction() = 0;
    virtual void GetButtonText(WStr& text) = 0;
    virtual void GetMenuText(WStr& text) = 0;
    virtual void GetDescriptionText(WStr& text) = 0;
    virtual void GetCategoryText(WStr& text) = 0;
    virtual bool IsChecked() { return false; }
    virtual bool IsIndeterminate() { return false; }
    virtual bool IsItemVisible() { return true; }
    virtual bool IsEnabled() { return true; }
    // The host asks the item to go; the default frees it.
    virtual void DeleteThis() { delete this; }

    // The host's way of running an action: records the run, then
    // ExecuteAction. Returns what that returned.
    bool Execute();

    void SetTooltipKey(const MCHAR* key) { m_tooltipKey = key; }
    const WStr& GetTooltipKey() const { return m_tooltipKey; }
    ActionTable* GetTable() const { return m_table; }
    void SetTable(ActionTable* table) { m_table = table; }

private:
    WStr m_tooltipKey;
    ActionTable* m_table = nullptr;
};

// One described command of a table: the command id and the string ids of
// its texts in the table's module.
struct ActionDescription {
    int commandId;
    int descriptionStringId;
    int shortNameStringId;
    int categoryStringId;
};

// A table of actions. Described commands become items whose texts come from
// the module's string table and whose run goes to the table's callback (set
// by activation). The table owns its items (freed with DeleteThis).
class ActionTable {
public:
    ActionTable(ActionTableId id, ActionContextId contextId, const WStr& name, HACCEL defaultAccelerators = nullptr,
                int numIds = 0, const ActionDescription* descriptions = nullptr, HINSTANCE module = nullptr);
    virtual ~ActionTable();
    ActionTable(const ActionTable&) = delete;
    ActionTable& operator=(const ActionTable&) = delete;

    ActionTableId GetId() const { return m_id; }
    ActionContextId GetContextId() const { return m_contextId; }
    const WStr& GetName() const { return m_name; }
    HACCEL GetDefaultAccelerators() const { return m_accelerators; }

    int Count() const { return static_cast<int>(m_items.size()); }
    ActionItem* GetActionByIndex(int index) const;
    // The item with that command id, or null.
    ActionItem* GetAction(int commandId) const;
    // Appends an item; the table takes ownership.
    void AppendOperation(ActionItem* item);

    ActionCallback* GetCallback() const { return m_callback; }
    void SetCallback(ActionCallback* callback) { m_callback = callback; }

private:
    ActionTableId m_id;
    ActionContextId m_contextId;
    WStr m_name;
    HACCEL m_accelerators;
    std::vector<ActionItem*> m_items;
    ActionCallback* m_callback = nullptr;
};

class IActionManager {
public:
    virtual ~IActionManager() = default;
    virtual int NumActionTables() = 0;
    virtual ActionTable* GetTable(int index) = 0;
    virtual ActionTable* FindTable(ActionTableId id) = 0;
    // Adds a table (the caller keeps ownership). The same table again is
    // accepted; a different table with a registered id is refused (false).
    virtual bool RegisterActionTable(ActionTable* table) = 0;
    // Sets the callback of the registered table with that id; false when
    // there is none.
    virtual bool ActivateActionTable(ActionCallback* callback, ActionTableId id) = 0;
    // Clears it again when the table has that callback; false otherwise.
    virtual bool DeactivateActionTable(ActionCallback* callback, ActionTableId id) = 0;

    virtual int NumActionContexts() = 0;
    virtual ActionContext* GetActionContext(int index) = 0;
    virtual ActionContext* FindContext(ActionContextId id) = 0;
    // False when a context with that id exists already (it stays as it is).
    virtual bool RegisterActionContext(ActionContextId id, const MCHAR* name) = 0;

    // The path of the keyboard (hotkey) file in use; "" when the host uses
    // its default one.
    virtual const MCHAR* GetKeyboardFile() = 0;
};

// ---- menus ---------------------------------------------------------------
class IMenu;

class IMenuItem {
public:
    virtual ~IMenuItem() = default;
    virtual void SetActionItem(ActionItem* item) = 0;
    virtual ActionItem* GetActionItem() = 0;
    virtual void SetUseCustomTitle(bool use) = 0;
    virtual bool GetUseCustomTitle() = 0;
    virtual void SetTitle(const MCHAR* title) = 0;
    // The custom title when set and in use, else the action's menu text.
    virtual const MCHAR* GetTitle() = 0;
    virtual void SetSubMenu(IMenu* menu) = 0;
    virtual IMenu* GetSubMenu() = 0;
    virtual void ActAsSeparator() = 0;
    virtual bool IsSeparator() = 0;
};

class IMenu {
public:
    virtual ~IMenu() = default;
    virtual void SetTitle(const MCHAR* title) = 0;
    virtual const MCHAR* GetTitle() = 0;
    virtual int NumItems() = 0;
    virtual IMenuItem* GetItem(int position) = 0;
    // Inserts at position; -1 (or past the end) appends.
    virtual void AddItem(IMenuItem* item, int position = -1) = 0;
    // Takes the item at position out of the menu (it stays valid).
    virtual void RemoveItem(int position) = 0;
    virtual void RemoveItem(IMenuItem* item) = 0;
};

// A place in the host's user interface that shows one menu (the menu bar,
// a quad menu).
class IMenuContext {
public:
    virtual ~IMenuContext() = default;
    virtual int GetId() = 0;
    virtual IMenu* GetMenu() = 0;
    virtual void SetMenu(IMenu* menu) = 0;
};

class IMenuManager {
public:
    virtual ~IMenuManager() = default;
    // False when the menu is registered already.
    virtual bool RegisterMenu(IMenu* menu, int flags = 0) = 0;
    virtual bool UnRegisterMenu(IMenu* menu) = 0;
    // The first registered menu with exactly that title, or null.
    virtual IMenu* FindMenu(const MCHAR* title) = 0;
    virtual int NumMenus() = 0;
    virtual IMenu* GetMenu(int index) = 0;
    virtual IMenu* GetMainMenuBar() = 0;
    virtual void SetMainMenuBar(IMenu* menu) = 0;
    virtual IMenuContext* GetContext(int id) = 0;
    virtual bool RegisterMenuBarContext(int id, const MCHAR* name) = 0;
    // Asks the host to show the menu bar again.
    virtual void UpdateMenuBar() = 0;
};

// New menus and menu items. The host keeps them (they live until the
// simulation is reset); removing an item from a menu does not free it.
IMenu* GetIMenu();
IMenuItem* GetIMenuItem();

// ---- macro scripts -------------------------------------------------------
class MacroEntry {
public:
    virtual ~MacroEntry() = default;
    virtual MacroID GetID() = 0;
    virtual const MCHAR* GetName() = 0;
    virtual const MCHAR* GetCategory() = 0;
    virtual const MCHAR* GetInternalCategory() = 0;
    // The path of the file that defines the macro ("" when none).
    virtual const MCHAR* GetFileName() = 0;
    virtual const MCHAR* GetToolTip() = 0;
    virtual const MCHAR* GetButtonText() = 0;
    // Runs the macro's script; true when it ran without error.
    virtual bool Execute() = 0;
};

// The host's macro scripts. A macro sits at the slot of its id: ids run from
// 0 to Count() - 1, and a slot can be empty (a removed macro).
class MacroDir {
public:
    virtual ~MacroDir() = default;
    virtual bool ExecuteMacroScript(MacroID id) = 0;
    virtual int Count() = 0;
    // The macro with that id, or null (an empty slot or an id out of range).
    virtual MacroEntry* GetMacro(MacroID id) = 0;
    virtual bool ValidID(MacroID id) = 0;
    // The macro with exactly that category and name, or null.
    virtual MacroEntry* FindMacro(const MCHAR* category, const MCHAR* name) = 0;
    // Defines a macro (a macro of the same category and name is replaced in
    // its slot). Returns its id.
    virtual MacroID AddMacro(const MCHAR* category, const MCHAR* internalCategory, const MCHAR* name,
                             const MCHAR* toolTip, const MCHAR* buttonText, const MCHAR* body,
                             const MCHAR* fileName = L"") = 0;
    // Runs a script file; the macro-script definitions in it become macros
    // whose file name is the path. Returns the number of macros defined, -1
    // when the file cannot be read.
    virtual int LoadMacroFile(const MCHAR* path) = 0;
};

MacroDir& GetMacroScriptDir();
