// The simulated action manager, menu manager and macro-script directory.
#include <QFile>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "pmax.h"
#include "pcatalogue.h"
#include "pmax_internal.h"
#include "testcontrol_max.h"

using namespace platform::maxdetail;

namespace {

// Guards only the two run logs below. Readers get a copy made under it, so a list already handed
// out does not change when more runs are recorded.
std::mutex recordMutex;
std::vector<platform::test::ActionRun> actionRuns;
std::vector<MacroID> macroRuns;
// Set by FillHostCatalogue so that a repeated call adds nothing; ResetActions clears it, after
// which the catalogue can be filled again.
bool catalogueFilled = false;

// Gives an empty text when the module has no such string. The buffer holds 1024 characters with
// the terminator, so a longer resource is cut to 1023.
std::wstring ModuleText(HINSTANCE module, int id)
{
    wchar_t buffer[1024] = {0};
    const int n = LoadStringW(module, static_cast<UINT>(id), buffer, 1024);
    return n > 0 ? std::wstring(buffer, static_cast<std::size_t>(n)) : std::wstring();
}

// A described command of a table: texts from the module, runs through the
// table's callback.
class DescribedActionItem : public ActionItem {
public:
    // All texts are loaded here, once, so the getters need neither the module nor its resources
    // later.
    DescribedActionItem(const ActionDescription& d, HINSTANCE module)
        : m_id(d.commandId),
          m_description(ModuleText(module, d.descriptionStringId)),
          m_shortName(ModuleText(module, d.shortNameStringId)),
          m_category(ModuleText(module, d.categoryStringId))
    {
    }
    int GetId() override { return m_id; }
    // The callback is looked up at each run instead of being stored, so the item follows
    // ActivateActionTable and DeactivateActionTable. With no table or no active callback the run
    // counts as failed, and ActionItem::Execute records it as such.
    bool ExecuteAction() override
    {
        ActionTable* table = GetTable();
        ActionCallback* callback = table ? table->GetCallback() : nullptr;
        return callback && callback->ExecuteAction(m_id) != FALSE;
    }
    void GetButtonText(WStr& text) override { text = m_shortName; }
    void GetMenuText(WStr& text) override { text = m_shortName; }
    void GetDescriptionText(WStr& text) override { text = m_description; }
    void GetCategoryText(WStr& text) override { text = m_category; }

private:
    int m_id;
    WStr m_description;
    WStr m_shortName;
    WStr m_category;
};

// An action of the host's own catalogue.
class CatalogueActionItem : public ActionItem {
public:
    CatalogueActionItem(int id, const std::wstring& button, const std::wstring& menu, const std::wstring& description,
                        const std::wstring& category, std::function<bool()> execute)
        : m_id(id), m_button(button), m_menu(menu), m_description(description), m_category(category),
          m_execute(std::move(execute))
    {
    }
    int GetId() override { return m_id; }
    // An item made without a function still succeeds, so a test can record its runs without
    // supplying behaviour.
    bool ExecuteAction() override { return m_execute ? m_execute() : true; }
    void GetButtonText(WStr& text) override { text = m_button; }
    void GetMenuText(WStr& text) override { text = m_menu; }
    void GetDescriptionText(WStr& text) override { text = m_description; }
    void GetCategoryText(WStr& text) override { text = m_category; }

private:
    int m_id;
    WStr m_button;
    WStr m_menu;
    WStr m_description;
    WStr m_category;
    std::function<bool()> m_execute;
};

// ---- action manager ------------------------------------------------------
class HostActionManager : public IActionManager {
public:
    int NumActionTables() override { return static_cast<int>(m_tables.size()); }
    ActionTable* GetTable(int index) override
    {
        return (index >= 0 && index < NumActionTables()) ? m_tables[static_cast<std::size_t>(index)] : nullptr;
    }
    ActionTable* FindTable(ActionTableId id) override
    {
        for (ActionTable* t : m_tables)
            if (t->GetId() == id)
                return t;
        return nullptr;
    }
    // Ids are unique in the list. Registering the same table twice succeeds and leaves one entry;
    // a different table with an id already taken is refused and the first one stays.
    bool RegisterActionTable(ActionTable* table) override
    {
        if (!table)
            return false;
        ActionTable* known = FindTable(table->GetId());
        if (known)
            return known == table;
        m_tables.push_back(table);
        return true;
    }
    // Links both ways: the table gets the callback its items run through, and the callback learns
    // its table. A callback set earlier is replaced. A null callback is accepted and leaves the
    // table without one.
    bool ActivateActionTable(ActionCallback* callback, ActionTableId id) override
    {
        ActionTable* table = FindTable(id);
        if (!table)
            return false;
        table->SetCallback(callback);
        if (callback)
            callback->SetTable(table);
        return true;
    }
    // Only the callback now in place can be taken off. If A was activated and then B on the same
    // table, deactivating A returns false and B keeps working.
    bool DeactivateActionTable(ActionCallback* callback, ActionTableId id) override
    {
        ActionTable* table = FindTable(id);
        if (!table || table->GetCallback() != callback)
            return false;
        table->SetCallback(nullptr);
        if (callback)
            callback->SetTable(nullptr);
        return true;
    }
    int NumActionContexts() override { return static_cast<int>(m_contexts.size()); }
    ActionContext* GetActionContext(int index) override
    {
        return (index >= 0 && index < NumActionContexts()) ? m_contexts[static_cast<std::size_t>(index)].get()
                                                           : nullptr;
    }
    ActionContext* FindContext(ActionContextId id) override
    {
        for (auto& c : m_contexts)
            if (c->GetContextId() == id)
                return c.get();
        return nullptr;
    }
    // The first registration of an id wins; a later one returns false and leaves the name as it
    // was. A null name becomes an empty one.
    bool RegisterActionContext(ActionContextId id, const MCHAR* name) override
    {
        if (FindContext(id))
            return false;
        m_contexts.push_back(std::make_unique<ActionContext>(id, name ? name : L""));
        return true;
    }
    const MCHAR* GetKeyboardFile() override { return m_keyboardFile.c_str(); }

    // Called from the ActionTable destructor, so that the list keeps no pointer to a dead table. A
    // table that was not registered is simply not found.
    void Forget(ActionTable* table)
    {
        m_tables.erase(std::remove(m_tables.begin(), m_tables.end(), table), m_tables.end());
    }

    void Reset()
    {
        // Tables made by the simulation go; the plug-ins keep their own.
        std::vector<ActionTable*> owned;
        // The lists are emptied before the deletes because each deleted table calls Forget on this
        // manager. By then m_tables is empty, so nothing is erased from a list still being walked.
        owned.swap(m_owned);
        m_tables.clear();
        for (ActionTable* t : owned)
            delete t;
        m_contexts.clear();
        m_keyboardFile.clear();
    }

    // Registered tables in registration order, not owned through this list: a plug-in's table
    // stays its own property.
    std::vector<ActionTable*> m_tables;
    // Tables made by AddActionTable. They are also in m_tables, but this list is what Reset
    // deletes from.
    std::vector<ActionTable*> m_owned;
    std::vector<std::unique_ptr<ActionContext>> m_contexts;
    std::wstring m_keyboardFile;
};

HostActionManager& Actions()
{
    // Because the manager is not destroyed at exit, an ActionTable with static lifetime can still
    // call Forget from its destructor, whatever the order of static destruction.
    static HostActionManager* manager = new HostActionManager; // kept to the end of the process
    return *manager;
}

// ---- menus ---------------------------------------------------------------
class HostMenu : public IMenu {
public:
    void SetTitle(const MCHAR* title) override { m_title = title ? title : L""; }
    const MCHAR* GetTitle() override { return m_title.c_str(); }
    int NumItems() override { return static_cast<int>(m_items.size()); }
    IMenuItem* GetItem(int position) override
    {
        return (position >= 0 && position < NumItems()) ? m_items[static_cast<std::size_t>(position)] : nullptr;
    }
    // A position outside the present items appends. With three items, position 1 inserts before
    // the second, while 3 and -1 both add at the end. The menu stores the pointer without owning
    // the item.
    void AddItem(IMenuItem* item, int position) override
    {
        if (!item)
            return;
        if (position < 0 || position >= NumItems())
            m_items.push_back(item);
        else
            m_items.insert(m_items.begin() + position, item);
    }
    void RemoveItem(int position) override
    {
        if (position >= 0 && position < NumItems())
            m_items.erase(m_items.begin() + position);
    }
    // Takes out the first occurrence only, and does not delete the item: it stays in the manager's
    // pool and may be added elsewhere.
    void RemoveItem(IMenuItem* item) override
    {
        auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it != m_items.end())
            m_items.erase(it);
    }

private:
    std::wstring m_title;
    std::vector<IMenuItem*> m_items;
};

class HostMenuItem : public IMenuItem {
public:
    void SetActionItem(ActionItem* item) override { m_action = item; }
    ActionItem* GetActionItem() override { return m_action; }
    void SetUseCustomTitle(bool use) override { m_customTitle = use; }
    bool GetUseCustomTitle() override { return m_customTitle; }
    void SetTitle(const MCHAR* title) override { m_title = title ? title : L""; }
    // The title is chosen in order: a separator shows nothing, then the action's menu text, then
    // the submenu's title when no own title is set, then the own title. SetUseCustomTitle(true)
    // skips the middle two. A bar item with only the submenu "&File" therefore reads "&File".
    const MCHAR* GetTitle() override
    {
        if (m_separator)
            return L"";
        if (!m_customTitle && m_action) {
            WStr text;
            m_action->GetMenuText(text);
            // Kept in a member because the returned pointer must outlive the local text. It holds
            // until the next call that refreshes it, so a caller who needs it longer has to copy
            // it.
            m_shown = text.str();
            return m_shown.c_str();
        }
        if (!m_customTitle && m_title.empty() && m_subMenu)
            return m_subMenu->GetTitle();
        return m_title.c_str();
    }
    void SetSubMenu(IMenu* menu) override { m_subMenu = menu; }
    IMenu* GetSubMenu() override { return m_subMenu; }
    void ActAsSeparator() override { m_separator = true; }
    bool IsSeparator() override { return m_separator; }

private:
    ActionItem* m_action = nullptr;
    bool m_customTitle = false;
    std::wstring m_title;
    std::wstring m_shown;
    IMenu* m_subMenu = nullptr;
    bool m_separator = false;
};

class HostMenuContext : public IMenuContext {
public:
    HostMenuContext(int id, const std::wstring& name) : m_id(id), m_name(name) {}
    int GetId() override { return m_id; }
    IMenu* GetMenu() override { return m_menu; }
    void SetMenu(IMenu* menu) override { m_menu = menu; }

private:
    int m_id;
    std::wstring m_name;
    IMenu* m_menu = nullptr;
};

class HostMenuManager : public IMenuManager {
public:
    // Duplicates are judged by pointer, not by title: two menus with the same title can both be
    // registered, and FindMenu then returns the earlier one.
    bool RegisterMenu(IMenu* menu, int flags) override
    {
        (void)flags;
        if (!menu || std::find(m_menus.begin(), m_menus.end(), menu) != m_menus.end())
            return false;
        m_menus.push_back(menu);
        return true;
    }
    bool UnRegisterMenu(IMenu* menu) override
    {
        auto it = std::find(m_menus.begin(), m_menus.end(), menu);
        if (it == m_menus.end())
            return false;
        m_menus.erase(it);
        return true;
    }
    // The match is exact, including case and the ampersand, so "File" does not find "&File". A
    // null title looks for a menu whose title is empty.
    IMenu* FindMenu(const MCHAR* title) override
    {
        const std::wstring wanted = title ? title : L"";
        for (IMenu* m : m_menus)
            if (wanted == m->GetTitle())
                return m;
        return nullptr;
    }
    int NumMenus() override { return static_cast<int>(m_menus.size()); }
    IMenu* GetMenu(int index) override
    {
        return (index >= 0 && index < NumMenus()) ? m_menus[static_cast<std::size_t>(index)] : nullptr;
    }
    // The bar is made on first use, and again on the first use after Reset. It is not put into
    // m_menus, so FindMenu and NumMenus do not see it unless someone registers it.
    IMenu* GetMainMenuBar() override
    {
        if (!m_mainBar) {
            m_mainBar = GetIMenu();
            m_mainBar->SetTitle(L"Main Menu Bar");
        }
        return m_mainBar;
    }
    void SetMainMenuBar(IMenu* menu) override { m_mainBar = menu; }
    IMenuContext* GetContext(int id) override
    {
        auto it = m_contexts.find(id);
        return it == m_contexts.end() ? nullptr : it->second.get();
    }
    // A known id is refused and keeps its context, along with the menu set in it; callers change
    // the menu through GetContext.
    bool RegisterMenuBarContext(int id, const MCHAR* name) override
    {
        if (m_contexts.count(id))
            return false;
        m_contexts[id] = std::make_unique<HostMenuContext>(id, name ? name : L"");
        return true;
    }
    void UpdateMenuBar() override
    {
        ++m_updates;
        if (m_updateHandler) {
            // The call goes through a copy, since the handler may replace itself with
            // SetMenuBarUpdateHandler or clear itself through a reset, which would destroy the
            // function while it runs.
            auto handler = m_updateHandler;
            handler();
        }
    }

    // Destroys the pooled menus and items too, so every pointer got from GetIMenu or GetIMenuItem
    // before this call is invalid afterwards.
    void Reset()
    {
        m_menus.clear();
        m_mainBar = nullptr;
        m_contexts.clear();
        m_updates = 0;
        m_updateHandler = nullptr;
        m_pool.clear();
        m_itemPool.clear();
    }

    std::vector<IMenu*> m_menus;
    IMenu* m_mainBar = nullptr;
    std::map<int, std::unique_ptr<HostMenuContext>> m_contexts;
    int m_updates = 0;
    std::function<void()> m_updateHandler;
    // The pools own what GetIMenu and GetIMenuItem hand out; the other members and the menus hold
    // plain pointers into them. Unregistering or removing something does not free it. Each object
    // has its own allocation, so a growing pool leaves earlier pointers valid.
    std::vector<std::unique_ptr<HostMenu>> m_pool;
    std::vector<std::unique_ptr<HostMenuItem>> m_itemPool;
};

HostMenuManager& Menus()
{
    static HostMenuManager* manager = new HostMenuManager; // kept to the end of the process
    return *manager;
}

// ---- macro scripts -------------------------------------------------------
class HostMacroEntry : public MacroEntry {
public:
    MacroID GetID() override { return id; }
    const MCHAR* GetName() override { return name.c_str(); }
    const MCHAR* GetCategory() override { return category.c_str(); }
    const MCHAR* GetInternalCategory() override { return internalCategory.c_str(); }
    const MCHAR* GetFileName() override { return fileName.c_str(); }
    const MCHAR* GetToolTip() override { return toolTip.c_str(); }
    const MCHAR* GetButtonText() override { return buttonText.c_str(); }
    bool Execute() override
    {
        // Recorded before the body runs, so failing and empty macros are logged as well, and a
        // macro started by another one appears after it.
        RecordMacroRun(id);
        if (body.empty())
            return true;
        // The body may redefine this macro; run a copy.
        const std::wstring text = body;
        return ExecuteMAXScriptScript(text.c_str(), false, nullptr, true);
    }

    MacroID id = -1;
    std::wstring name, category, internalCategory, fileName, toolTip, buttonText, body;
};

class HostMacroDir : public MacroDir {
public:
    // An id that is out of range or whose macro was removed returns false and leaves no trace in
    // the run log.
    bool ExecuteMacroScript(MacroID id) override
    {
        MacroEntry* entry = GetMacro(id);
        return entry && entry->Execute();
    }
    // Counts slots, including those emptied by Remove, so it is the upper bound for ids rather
    // than the number of macros. Loops over it must expect null from GetMacro.
    int Count() override { return static_cast<int>(m_slots.size()); }
    MacroEntry* GetMacro(MacroID id) override
    {
        return (id >= 0 && id < Count()) ? m_slots[static_cast<std::size_t>(id)].get() : nullptr;
    }
    bool ValidID(MacroID id) override { return GetMacro(id) != nullptr; }
    MacroEntry* FindMacro(const MCHAR* category, const MCHAR* name) override
    {
        return Find(category ? category : L"", name ? name : L"");
    }
    // Category and name together identify a macro. Adding a known pair overwrites its other fields
    // and keeps its id, so buttons or menus holding the id reach the new body. A new pair takes
    // the next slot: with ids 0 to 2 in use it gets 3.
    MacroID AddMacro(const MCHAR* category, const MCHAR* internalCategory, const MCHAR* name, const MCHAR* toolTip,
                     const MCHAR* buttonText, const MCHAR* body, const MCHAR* fileName) override
    {
        const std::wstring cat = category ? category : L"";
        const std::wstring nm = name ? name : L"";
        HostMacroEntry* entry = Find(cat, nm);
        if (!entry) {
            // Caps the directory at 32767 slots, so the highest id is 32766. Removed macros still
            // count towards this, while redefining an existing macro works even when it is full.
            if (m_slots.size() >= 0x7FFF)
                return -1;
            m_slots.push_back(std::make_unique<HostMacroEntry>());
            entry = m_slots.back().get();
            entry->id = static_cast<MacroID>(m_slots.size() - 1);
        }
        entry->category = cat;
        entry->name = nm;
        entry->internalCategory = internalCategory ? internalCategory : L"";
        entry->toolTip = toolTip ? toolTip : L"";
        entry->buttonText = buttonText ? buttonText : L"";
        entry->body = body ? body : L"";
        entry->fileName = fileName ? fileName : L"";
        return entry->id;
    }
    // Returns -1 for a null path or a file that cannot be opened; otherwise the result is that of
    // DefineMacrosFromText. The contents are read as UTF-8, and the path goes along with the text.
    int LoadMacroFile(const MCHAR* path) override
    {
        if (!path)
            return -1;
        QFile file(QString::fromWCharArray(path));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QString text = QString::fromUtf8(file.readAll());
        return DefineMacrosFromText(text.toStdWString(), path);
    }

    // Empties the slot without erasing it, since an id is an index and erasing would shift the
    // later ones. Adding the same macro again therefore gives it a new id.
    void Remove(MacroID id)
    {
        if (id >= 0 && id < Count())
            m_slots[static_cast<std::size_t>(id)].reset();
    }
    void Reset() { m_slots.clear(); }

private:
    // Skips emptied slots and compares both texts exactly, including case.
    HostMacroEntry* Find(const std::wstring& category, const std::wstring& name)
    {
        for (auto& e : m_slots)
            if (e && e->category == category && e->name == name)
                return e.get();
        return nullptr;
    }

    // The index is the macro id. Entries are allocated singly, so their addresses survive growth
    // of the vector.
    std::vector<std::unique_ptr<HostMacroEntry>> m_slots;
};

HostMacroDir& Macros()
{
    static HostMacroDir* dir = new HostMacroDir; // kept to the end of the process
    return *dir;
}

} // namespace

// ---- ActionItem and ActionTable ------------------------------------------
bool ActionItem::Execute()
{
    // The action runs before it is recorded, because the record needs its outcome. An action
    // started from inside another is thus logged first, the reverse of the macro log. An item
    // without a table is recorded under table -1.
    const bool ok = ExecuteAction();
    RecordActionRun(m_table ? m_table->GetId() : -1, GetId(), ok);
    return ok;
}

// Builds one item per description, in order; with null descriptions or a count of zero the table
// starts empty. Construction does not make the table known to the host: RegisterActionTable is a
// separate call.
ActionTable::ActionTable(ActionTableId id, ActionContextId contextId, const WStr& name, HACCEL defaultAccelerators,
                         int numIds, const ActionDescription* descriptions, HINSTANCE module)
    : m_id(id), m_contextId(contextId), m_name(name), m_accelerators(defaultAccelerators)
{
    for (int i = 0; descriptions && i < numIds; ++i)
        AppendOperation(new DescribedActionItem(descriptions[i], module));
}

ActionTable::~ActionTable()
{
    // The table leaves the manager's list before its items go, so a lookup cannot reach a table
    // that is half torn down.
    Actions().Forget(this);
    for (ActionItem* item : m_items)
        item->DeleteThis();
}

ActionItem* ActionTable::GetActionByIndex(int index) const
{
    return (index >= 0 && index < Count()) ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

// Returns the first item with the id. AppendOperation does not reject duplicates, so a later item
// with the same id can be reached only by index.
ActionItem* ActionTable::GetAction(int commandId) const
{
    for (ActionItem* item : m_items)
        if (item->GetId() == commandId)
            return item;
    return nullptr;
}

// The table takes the item over: its destructor calls DeleteThis on it. SetTable comes along
// because Execute needs the table for its record and a described item needs it to find the
// callback. A null item is ignored.
void ActionTable::AppendOperation(ActionItem* item)
{
    if (!item)
        return;
    item->SetTable(this);
    m_items.push_back(item);
}

// The new menu belongs to the manager's pool and lives until the next reset; callers must not
// delete it. It is not registered, so FindMenu cannot find it until RegisterMenu is called.
IMenu* GetIMenu()
{
    Menus().m_pool.push_back(std::make_unique<HostMenu>());
    return Menus().m_pool.back().get();
}

IMenuItem* GetIMenuItem()
{
    Menus().m_itemPool.push_back(std::make_unique<HostMenuItem>());
    return Menus().m_itemPool.back().get();
}

MacroDir& GetMacroScriptDir()
{
    return Macros();
}

namespace platform::maxdetail {

IActionManager* ActionManagerInstance()
{
    return &Actions();
}

IMenuManager* MenuManagerInstance()
{
    return &Menus();
}

void RecordMacroRun(MacroID id)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    macroRuns.push_back(id);
}

void RecordActionRun(ActionTableId table, int actionId, bool succeeded)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    actionRuns.push_back({table, actionId, succeeded});
}

void BuildStartupScriptMenus()
{
    // What the plug-in's start-up script puts into the host: the menu
    // "Valdrune" with the main action of the plug-in's table, shown by the
    // menu-bar context of that menu. Without the plug-in's action there is
    // nothing to show; a menu built before stays as it is.
    constexpr ActionTableId kValdruneTableId = 0x5E127D5;
    constexpr int kShortcutManagerAction = 3100;
    constexpr int kValdruneMenuContext = 0x2BAD09F;
    ActionTable* table = Actions().FindTable(kValdruneTableId);
    ActionItem* action = table ? table->GetAction(kShortcutManagerAction) : nullptr;
    if (!action)
        return;
    HostMenuManager& menus = Menus();
    IMenu* menu = menus.FindMenu(L"Valdrune");
    // Looking the menu up first makes repeated calls harmless: the second one finds the menu and
    // adds no second item.
    if (!menu) {
        menu = GetIMenu();
        menu->SetTitle(L"Valdrune");
        IMenuItem* item = GetIMenuItem();
        item->SetActionItem(action);
        menu->AddItem(item, -1);
        menus.RegisterMenu(menu, 0);
    }
    // The result is ignored on purpose of repetition: a second call is refused for the known id,
    // and the context found below simply gets the same menu set again.
    menus.RegisterMenuBarContext(kValdruneMenuContext, L"Valdrune");
    if (IMenuContext* context = menus.GetContext(kValdruneMenuContext))
        context->SetMenu(menu);
}

// Menus go first because their items point at actions that the action manager's reset deletes.
// Plug-in tables survive but are no longer listed, so they must be registered again before they
// can be found.
void ResetActions()
{
    Menus().Reset();
    Actions().Reset();
    Macros().Reset();
    catalogueFilled = false;
    // Taken only for the logs, after the managers have been reset. The mutex is not recursive, so
    // holding it across code that records a run would deadlock.
    std::lock_guard<std::mutex> lock(recordMutex);
    actionRuns.clear();
    macroRuns.clear();
}

} // namespace platform::maxdetail

// ---- test control --------------------------------------------------------
namespace platform::test {

bool AddActionContext(ActionContextId id, const std::wstring& name)
{
    return Actions().RegisterActionContext(id, name.c_str());
}

// Returns null when the id is taken. The table goes into m_owned as well as the list, so the next
// reset deletes it and its items; callers keep no ownership.
ActionTable* AddActionTable(ActionTableId id, ActionContextId contextId, const std::wstring& name)
{
    if (Actions().FindTable(id))
        return nullptr;
    auto* table = new ActionTable(id, contextId, WStr(name));
    Actions().m_owned.push_back(table);
    Actions().RegisterActionTable(table);
    return table;
}

// The item can go into any registered table, a plug-in's included, and lives as long as that
// table. An unknown table id gives null and creates nothing.
ActionItem* AddActionItem(ActionTableId tableId, int actionId, const std::wstring& buttonText,
                          const std::wstring& menuText, const std::wstring& description, const std::wstring& category,
                          std::function<bool()> execute)
{
    ActionTable* table = Actions().FindTable(tableId);
    if (!table)
        return nullptr;
    auto* item = new CatalogueActionItem(actionId, buttonText, menuText, description, category, std::move(execute));
    table->AppendOperation(item);
    return item;
}

std::vector<ActionRun> ActionRuns()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return actionRuns;
}

void SetKeyboardFile(const std::wstring& path)
{
    Actions().m_keyboardFile = path;
}

int MenuBarUpdateCount()
{
    return Menus().m_updates;
}

void SetMenuBarUpdateHandler(std::function<void()> handler)
{
    Menus().m_updateHandler = std::move(handler);
}

MacroID AddMacro(const std::wstring& category, const std::wstring& name, const std::wstring& toolTip,
                 const std::wstring& buttonText, const std::wstring& body, const std::wstring& internalCategory,
                 const std::wstring& fileName)
{
    // The order changes here: the directory takes the internal category second, before the name,
    // while this function takes it near the end. All are texts, so a swap would still compile.
    return Macros().AddMacro(category.c_str(), internalCategory.c_str(), name.c_str(), toolTip.c_str(),
                             buttonText.c_str(), body.c_str(), fileName.c_str());
}

void RemoveMacro(MacroID id)
{
    Macros().Remove(id);
}

std::vector<MacroID> MacroRuns()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return macroRuns;
}

void FillHostCatalogue()
{
    if (catalogueFilled)
        return;
    // Set before the work starts, so a call made while the catalogue is being filled returns at
    // once.
    catalogueFilled = true;
    // Contexts, tables, actions and macros of an ordinary host.
    FillFullHostCatalogue();

    // The menu bar: File, Edit and Tools with the host's actions.
    IMenuManager* menus = &Menus();
    struct MenuDef {
        const wchar_t* title;
        std::vector<const wchar_t*> actions; // null: a separator
    };
    const MenuDef bar[] = {
        {L"&File", {L"New Scene", L"Open File", L"Save File"}},
        {L"&Edit", {L"Undo", L"Redo", nullptr, L"Select All", L"Select None", L"Select Invert"}},
        {L"&Tools", {L"Move", L"Rotate", L"Scale", nullptr, L"Snaps Toggle", L"Angle Snap Toggle",
                     L"Percent Snap Toggle"}},
    };
    // Must come after FillFullHostCatalogue, which supplies the actions. Without a table 0 each
    // text lookup fails and the menus are left with their separators only.
    ActionTable* mainTable = Actions().FindTable(0);
    // Matches the button text exactly, not the menu text, and returns the first hit.
    auto byText = [mainTable](const wchar_t* text) -> ActionItem* {
        for (int i = 0; mainTable && i < mainTable->Count(); ++i) {
            ActionItem* item = mainTable->GetActionByIndex(i);
            WStr button;
            item->GetButtonText(button);
            if (button == WStr(text))
                return item;
        }
        return nullptr;
    };
    for (const MenuDef& def : bar) {
        IMenu* menu = GetIMenu();
        menu->SetTitle(def.title);
        for (const wchar_t* text : def.actions) {
            ActionItem* action = text ? byText(text) : nullptr;
            // A named action the table lacks is left out without an empty entry; a null text
            // passes on to become a separator. If all its names are found, Edit gets six items:
            // five actions and one separator.
            if (text && !action)
                continue;
            IMenuItem* item = GetIMenuItem();
            if (!text)
                item->ActAsSeparator();
            else
                item->SetActionItem(action);
            menu->AddItem(item, -1);
        }
        menus->RegisterMenu(menu, 0);
        // No title is set on the bar item, so its GetTitle falls through to the submenu's title.
        // The first pass of this loop also creates the main bar if it does not exist yet.
        IMenuItem* barItem = GetIMenuItem();
        barItem->SetSubMenu(menu);
        menus->GetMainMenuBar()->AddItem(barItem, -1);
    }
}

} // namespace platform::test
