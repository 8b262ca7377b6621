/*
 * Builds the pack's action table once and its menus anew on every install. GetKestraboxActionTable
 * fills the pack maps from disk and makes one item per macro; InstallKestraboxActionTable then
 * registers the table, hangs its actions in one menu per category and records each display text in
 * KestraboxNameMap. KestraboxMacroName reads that map backwards when an action runs. The table has
 * to come before the menus, because loading it is what fills the category and macro maps.
 */
#include "kkestraboxmenuactiontable.h"

#include <QMap>
#include <exception>
#include <memory>

#include "kcatalogue.h"
#include "kfunctions.h"
#include "kkestraboxactionitem.h"
#include "kkestraboxmenuactioncallback.h"
#include "kkestraboxpackloader.h"
#include "kvaldrune.h"

namespace ValdruneQt {

namespace {

const QString kProductCategory = QStringLiteral("Valdrune");

// Command id, then the string ids of description, short name and category.
const ActionDescription kDescribedCommands[] = {
    {3100, 14, 64, 66},
    {3103, 42, 42, 42},
    {3101, 67, 67, 67},
    {3102, 40, 40, 40},
};

// Null until the first load; afterwards GetKestraboxActionTable returns this same table without
// reading the disk again.
KestraboxMenuActionTable* kestraboxTable = nullptr;
// Owns the callback whose raw pointer the host receives on activation and gets again on
// deactivation.
std::unique_ptr<KestraboxMenuActionCallback> currentCallback;

QString HostDir(int id)
{
    Interface* core = GetCOREInterface();
    const MCHAR* dir = core ? core->GetDir(id) : nullptr;
    return dir ? QString::fromWCharArray(dir) : QString();
}

IActionManager* ActionManager()
{
    Interface* core = GetCOREInterface();
    return core ? core->GetActionManager() : nullptr;
}

IMenuManager* MenuManager()
{
    Interface* core = GetCOREInterface();
    return core ? core->GetMenuManager() : nullptr;
}

WStr ToHost(const QString& text)
{
    return WStr(text.toStdWString());
}

// The display text of a pack macro's menu item: the host macro script's
// button text when the host has the macro, else the enciphered macro's
// button text, else the name.
QString DisplayText(int packId, const QString& name)
{
    QString text = name;
    // Any value below 1 after the lookup means that the host has no such macro.
    int macroId = -1;
    FindMacro(kProductCategory, name, macroId);
    if (macroId < 1) {
        auto record = KestraboxRecordMap.constFind(packId);
        if (record != KestraboxRecordMap.constEnd())
            text = record.value().buttonText;
        return text;
    }
    MacroDir& dir = GetMacroScriptDir();
    // The same low 16 bits that KestraboxActionItem::ExecuteAction uses as the host id.
    const MacroID hostId = static_cast<MacroID>(macroId & 0xFFFF);
    if (dir.ValidID(hostId)) {
        if (MacroEntry* macro = dir.GetMacro(hostId)) {
            const QString buttonText = QString::fromWCharArray(macro->GetButtonText());
            if (!buttonText.isEmpty())
                text = buttonText;
        }
    }
    return text;
}

} // namespace

// The command count follows the array's size. An id added to the array must also lie in the range
// NewKestraboxMacroId avoids, 3100 to 3103, or a pack macro could draw the same number. hInstance
// has to be set by now, since it is passed on with the string ids.
KestraboxMenuActionTable::KestraboxMenuActionTable(const WStr& name, HACCEL defaultAccelerators)
    : ActionTable(eKestraboxMenuActionsTableID, eKestraboxMenuActionsContexID, name, defaultAccelerators,
                  static_cast<int>(sizeof(kDescribedCommands) / sizeof(kDescribedCommands[0])), kDescribedCommands,
                  hInstance)
{
}

KestraboxMenuActionTable::~KestraboxMenuActionTable() = default;

ActionTable* GetKestraboxActionTable()
{
    if (kestraboxTable)
        return kestraboxTable;

    const WStr name = ToHost(GetQString(64));
    // The plug-in ships no default accelerators for the pack.
    HACCEL accelerators = nullptr;

    // The set of files already read is emptied along with the maps; otherwise the collector would
    // skip those files and their macros would be missing from the new maps.
    KestraboxMacroMap.clear();
    KestraboxCategoryMap.clear();
    KestraboxRecordMap.clear();
    ForgetCollectedKestraboxFiles();

    // Plain macro files go first. LoadKestraboxUserMacros drops a macro whose name is already in
    // KestraboxMacroMap, ignoring case, so the plain version wins over an enciphered one.
    CollectKestraboxFiles(HostDir(27));
    LoadKestraboxUserMacros(HostDir(38) + QStringLiteral("/Kestrabox/usermacros"));

    auto* table = new KestraboxMenuActionTable(name, accelerators);
    const QString tooltipPrefix = GetQString(140) + QLatin1Char(' ');
    for (auto it = KestraboxMacroMap.constBegin(); it != KestraboxMacroMap.constEnd(); ++it) {
        const QString& macroName = it.value().first;
        const QString& category = it.value().second;
        auto* item = new KestraboxActionItem(it.key(), ToHost(macroName), ToHost(category));
        // Category "Tools" and macro "Bend" give the text of string 140, a space, then
        // "Tools-Bend".
        const std::wstring tooltipKey = (tooltipPrefix + category + QLatin1Char('-') + macroName).toStdWString();
        item->SetTooltipKey(tooltipKey.c_str());
        table->AppendOperation(item);
    }

    IActionManager* manager = ActionManager();
    // The outcome is only logged: the table is kept and returned even if the context was not
    // registered.
    const bool registered =
        manager && manager->RegisterActionContext(eKestraboxMenuActionsContexID, name.data());
    DebugPrint(L"eKestraboxMenuActionsContexID registered = %i\n", registered ? 1 : 0);

    kestraboxTable = table;
    return kestraboxTable;
}

bool InstallKestraboxActionTable()
{
    IActionManager* actions = ActionManager();
    IMenuManager* menus = MenuManager();
    // Without both managers nothing has been changed yet, not even the old menus.
    if (!actions || !menus)
        return false;

    RemoveKestraboxMenus();

    ActionTable* table = actions->FindTable(eKestraboxMenuActionsTableID);
    if (!table)
        table = GetKestraboxActionTable();
    DebugPrint(L"!!!!table->Count() = %i\n", table->Count());

    actions->RegisterActionTable(table);
    auto callback = std::make_unique<KestraboxMenuActionCallback>();
    actions->ActivateActionTable(callback.get(), eKestraboxMenuActionsTableID);
    currentCallback = std::move(callback);

    // Menu items by macro name, then by the id's decimal text.
    QMap<QString, int> order;
    // The id keeps macros of equal name apart. It sorts as text, so "Bend1000" comes before
    // "Bend200".
    for (auto it = KestraboxMacroMap.constBegin(); it != KestraboxMacroMap.constEnd(); ++it)
        order.insert(it.value().first + QString::number(it.key()), it.key());

    QMap<QString, IMenu*> categoryMenus;
    for (auto it = KestraboxCategoryMap.constBegin(); it != KestraboxCategoryMap.constEnd(); ++it) {
        IMenu* menu = GetIMenu();
        const std::wstring title = it.key().toStdWString();
        menu->SetTitle(title.c_str());
        menus->RegisterMenu(menu, 0);
        categoryMenus.insert(it.key(), menu);
        // The map was emptied by RemoveKestraboxMenus above, so its size serves as the next free
        // key: 0, 1, 2 and so on.
        KestraboxMenuMap.insert(KestraboxMenuMap.size(), menu);
    }

    if (!categoryMenus.isEmpty()) {
        KestraboxNameMap.clear();
        for (auto it = order.constBegin(); it != order.constEnd(); ++it) {
            const int packId = it.value();
            const QString name = KestraboxMacroMap.value(packId).first;
            const QString category = KestraboxMacroMap.value(packId).second;
            const QString display = DisplayText(packId, name);
            // Recorded before the action is looked up, so the name can be translated back even if
            // the table has no action for it.
            KestraboxNameMap[name] = display;

            ActionItem* action = table->GetAction(packId);
            if (!action)
                continue;
            IMenuItem* menuItem = GetIMenuItem();
            menuItem->SetActionItem(action);
            menuItem->SetUseCustomTitle(true);
            const std::wstring title = display.toStdWString();
            menuItem->SetTitle(title.c_str());
            if (auto* packItem = dynamic_cast<KestraboxActionItem*>(action)) {
                // The item must carry exactly the text stored in KestraboxNameMap, because
                // ExecuteAction finds the macro name through it.
                packItem->SetText(ToHost(display));
                packItem->SetCategory(ToHost(category));
            }

            IMenu* menu = categoryMenus.value(category, nullptr);
            // Spellings can differ in case: the loader adds no category "tools" when "Tools" is
            // known, yet the macro keeps "tools". The second search then finds the "Tools" menu.
            if (!menu) {
                const QString lowerCategory = category.toLower();
                for (auto m = categoryMenus.constBegin(); m != categoryMenus.constEnd(); ++m)
                    if (m.key().toLower() == lowerCategory) {
                        menu = m.value();
                        break;
                    }
            }
            if (menu)
                menu->AddItem(menuItem, -1);
        }
    }

    menus->UpdateMenuBar();

    try {
        // The scripts run after the menu bar is updated. An exception from the listed ones also
        // skips the standard ones.
        RunKestraboxListedScripts();
        RunKestraboxStdScripts();
    } catch (const std::exception&) {
        // What remained of the scripts is skipped; the menus stand.
    }
    return true;
}

void RemoveKestraboxMenus()
{
    IMenuManager* menus = MenuManager();
    for (auto it = KestraboxMenuMap.constBegin(); it != KestraboxMenuMap.constEnd(); ++it)
        if (menus && it.value())
            menus->UnRegisterMenu(it.value());
    // The map is emptied even without a menu manager, so no later call unregisters these menus.
    KestraboxMenuMap.clear();
}

void DeactivateKestraboxActionTable()
{
    IActionManager* actions = ActionManager();
    if (actions)
        actions->DeactivateActionTable(currentCallback.get(), eKestraboxMenuActionsTableID);
}

void KestraboxOnMenusReady()
{
    // Install also removes the menus, but only after its check for the managers; this call empties
    // KestraboxMenuMap even when that check fails.
    RemoveKestraboxMenus();
    InstallKestraboxActionTable();
}

void KestraboxOnMenusErased()
{
    RemoveKestraboxMenus();
    DeactivateKestraboxActionTable();
}

QString KestraboxMacroName(const QString& displayText)
{
    // Entries are visited in order of macro name. If "a_bend" and "b_bend" both show "Bend", the
    // answer is "a_bend".
    for (auto it = KestraboxNameMap.constBegin(); it != KestraboxNameMap.constEnd(); ++it)
        if (it.value() == displayText)
            return it.key();
    return displayText;
}

const KestraboxMacroRecord* FindKestraboxRecord(const QString& macroName)
{
    for (auto it = KestraboxMacroMap.constBegin(); it != KestraboxMacroMap.constEnd(); ++it) {
        if (it.value().first != macroName)
            continue;
        auto record = KestraboxRecordMap.constFind(it.key());
        // A macro from a plain file has no record, so the search goes on to the next one of that
        // name. The pointer leads into KestraboxRecordMap and must not be kept once that map is
        // cleared.
        if (record != KestraboxRecordMap.constEnd())
            return &record.value();
    }
    return nullptr;
}

void ResetKestraboxForTests()
{
    // With the pointer null again, the next GetKestraboxActionTable call reloads the pack.
    delete kestraboxTable;
    kestraboxTable = nullptr;
    currentCallback.reset();
    KestraboxCategoryMap.clear();
    KestraboxMacroMap.clear();
    KestraboxRecordMap.clear();
    KestraboxNameMap.clear();
    KestraboxMenuMap.clear();
    KestraboxMacroIdCache.clear();
    ForgetCollectedKestraboxFiles();
}

} // namespace ValdruneQt
