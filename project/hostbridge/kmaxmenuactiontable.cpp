#include "kmaxmenuactiontable.h"

#include <iterator>
#include <memory>

#include "kfunctions.h"
#include "kmaxmenuactioncallback.h"

namespace ValdruneQt {

namespace {

ActionTable* mainTable = nullptr; // kept for the life of the module
std::unique_ptr<MaxMenuActionCallback> mainCallback;

const ActionDescription kMainActions[] = {
    {eMaxMenuShortcutManagerCommand, 10, 12, 11},
};

IActionManager* ActionManager()
{
    Interface* core = GetCOREInterface();
    return core ? core->GetActionManager() : nullptr;
}

// Takes every item out of the menu, from the front. Stops when a removal
// does not shorten the menu.
void EmptyMenu(IMenu* menu)
{
    int count = menu->NumItems();
    while (count > 0) {
        menu->RemoveItem(0);
        const int left = menu->NumItems();
        if (left >= count)
            break;
        count = left;
    }
}

// The start-up script's menu with that title: emptied, the context's menu
// cleared, unregistered.
void RemoveTitledMenu(IMenuManager* menus, int titleId)
{
    const MCHAR* title = GetString(titleId);
    if (!title || !*title)
        return;
    IMenu* menu = menus->FindMenu(title);
    if (!menu)
        return;
    EmptyMenu(menu);
    if (IMenuContext* context = menus->GetContext(eValdruneMenuContextID))
        context->SetMenu(nullptr);
    menus->UnRegisterMenu(menu);
}

} // namespace

MaxMenuActionTable::MaxMenuActionTable(const WStr& name, int numIds, const ActionDescription* descriptions,
                                       HINSTANCE module)
    : ActionTable(eMaxMenuActionsTableID, eMaxMenuActionsContextID, name, nullptr, numIds, descriptions, module)
{
}

MaxMenuActionTable::~MaxMenuActionTable() = default;

ActionTable* GetMaxMenuActionTable()
{
    if (mainTable)
        return mainTable;
    const MCHAR* text = GetString(11);
    const WStr name(text ? text : L"");
    auto* table = new MaxMenuActionTable(name, int(std::size(kMainActions)), kMainActions, hInstance);
    if (IActionManager* manager = ActionManager())
        manager->RegisterActionContext(eMaxMenuActionsContextID, name.data());
    mainTable = table;
    return mainTable;
}

bool ActivateMaxMenuActionTable()
{
    IActionManager* manager = ActionManager();
    if (!manager)
        return false;
    ActionTable* table = GetMaxMenuActionTable();
    if (manager->FindTable(eMaxMenuActionsTableID) != table && !manager->RegisterActionTable(table))
        return false;
    if (!mainCallback)
        mainCallback = std::make_unique<MaxMenuActionCallback>();
    return manager->ActivateActionTable(mainCallback.get(), eMaxMenuActionsTableID);
}

void DeactivateMaxMenuActionTable()
{
    IActionManager* manager = ActionManager();
    if (manager && mainCallback)
        manager->DeactivateActionTable(mainCallback.get(), eMaxMenuActionsTableID);
}

void ResetMaxMenuActionTableForTests()
{
    DeactivateMaxMenuActionTable();
    delete mainTable;
    mainTable = nullptr;
    mainCallback.reset();
}

void RemovePluginMenus()
{
    Interface* core = GetCOREInterface();
    IMenuManager* menus = core ? core->GetMenuManager() : nullptr;
    if (!menus)
        return;
    // Every menu with this title goes. Each pass unregisters one menu, so
    // the loop ends when none is left or an unregistration fails.
    const MCHAR* packTitle = GetString(163);
    if (packTitle && *packTitle) {
        while (IMenu* menu = menus->FindMenu(packTitle)) {
            EmptyMenu(menu);
            if (!menus->UnRegisterMenu(menu))
                break;
        }
    }
    RemoveTitledMenu(menus, 2);
    RemoveTitledMenu(menus, 9);
    menus->UpdateMenuBar();
}

} // namespace ValdruneQt
