/*
 * Walks the host's action manager and macro directory and turns what it meets into contexts,
 * groups and action records, or into the answer of a search by name. A context id leads to groups,
 * and GetCategoryActions and GetMacroCategoryActions divide those groups between them to produce
 * the records; FindCatalogueAction runs this whole path itself. The list functions append to the
 * caller's list and return its full size, entries from before the call included. The Kestrabox
 * branches only read the shared Kestrabox maps, while CustomScriptNameMap is rebuilt here and must
 * be built before the script-name lookups can give more than their fallback.
 */
#include "kcatalogue.h"

#include <QSet>
#include <algorithm>
#include <cwchar>
#include <string>
#include <string_view>

#include "kfunctions.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

namespace {

// The host's own table of macro scripts: its macros are listed through the
// macro categories instead.
const QString kMacroScriptsTable = QStringLiteral("Macro Scripts");
// The macro category of the plug-in's own scripts.
const QString kProductCategory = QStringLiteral("Valdrune");

QString FromHost(const MCHAR* text)
{
    // A null host string becomes an empty text, so callers can compare it or test isEmpty()
    // without a null check of their own.
    return text ? QString::fromWCharArray(text) : QString("");
}

QString FromHost(const WStr& text)
{
    return QString::fromStdWString(text.str());
}

WStr LowerKey(const QString& text)
{
    WStr key(text.toStdWString());
    key.toLower();
    return key;
}

IActionManager* ActionManager()
{
    Interface* core = GetCOREInterface();
    // Null without a core interface. Callers treat that like a host that offers no actions: lists
    // stay as they were and searches find nothing.
    return core ? core->GetActionManager() : nullptr;
}

int MacroIdOf(MacroEntry* macro)
{
    // The id passes through a signed 16-bit type, so 65534 is kept as -2. Code that hands an id
    // back to the macro directory masks it with 0xFFFF, which turns -2 into 65534 again.
    return static_cast<int>(static_cast<short>(macro->GetID()));
}

// How many macros of the host's directory match accepts; macroId is set to
// the last of them (left alone when there is none).
template <typename Match>
int CountMacros(Match match, int& macroId)
{
    MacroDir& dir = GetMacroScriptDir();
    const int count = dir.Count();
    int matches = 0;
    for (int id = 0; id < count; ++id) {
        // A slot can be empty, so the null test must come before match, which takes a reference.
        // With matches at 4 and 9 the result is 2 and macroId describes the macro at 9; a caller
        // that needs a unique macro has to test the count.
        MacroEntry* macro = dir.GetMacro(static_cast<MacroID>(id));
        if (!macro || !match(*macro))
            continue;
        ++matches;
        macroId = MacroIdOf(macro);
    }
    return matches;
}

CatalogueAction TableRecord(ActionTable* table, ActionItem* item, int actionId)
{
    CatalogueAction record;
    record.item = item;
    record.text = GetActionItemText(item);
    record.tableId = table ? table->GetId() : -1;
    record.actionId = actionId;
    return record;
}

CatalogueAction MacroRecord(MacroEntry* macro)
{
    CatalogueAction record;
    record.isMacro = true;
    record.macro = macro;
    record.text = GetMacroText(macro);
    record.macroId = MacroIdOf(macro);
    return record;
}

// The groups of a context: its tables (the Kestrabox table as its
// categories), plus the macro categories for the context with id 0.
void ContextGroups(int contextId, QVector<CatalogueGroup>& groups)
{
    GetActionTableNames(contextId, groups);
    if (contextId == 0)
        GetMacroCategories(groups);
}

// Reorders the caller's list in place, then compares the text exactly, case included. Without a
// match the empty record comes back, which callers recognise by its null item and macro.
CatalogueAction FirstWithText(QVector<CatalogueAction>& records, const QString& text)
{
    std::sort(records.begin(), records.end(), ActionTextLessThan);
    for (const CatalogueAction& record : records)
        if (record.text == text)
            return record;
    return CatalogueAction();
}

} // namespace

bool ContextNameLessThan(const CatalogueContext& a, const CatalogueContext& b)
{
    return LowerKey(a.name) < LowerKey(b.name);
}

bool GroupNameLessThan(const CatalogueGroup& a, const CatalogueGroup& b)
{
    return LowerKey(a.name) < LowerKey(b.name);
}

bool ActionTextLessThan(const CatalogueAction& a, const CatalogueAction& b)
{
    // Texts that differ only in case count as equal here, and std::sort does not promise to keep
    // equal entries in their earlier order.
    return LowerKey(a.text) < LowerKey(b.text);
}

QString GetActionItemText(ActionItem* item)
{
    if (!item)
        return QString("");
    WStr text;
    item->GetDescriptionText(text);
    return FromHost(text);
}

QString GetMacroText(MacroEntry* macro)
{
    if (!macro)
        return QString("");
    const QString toolTip = FromHost(macro->GetToolTip());
    // The tool tip wins when both texts exist. ResolveFunctionAction compares saved texts with
    // this result, so a change of the order would make saved macros appear missing.
    return toolTip.isEmpty() ? FromHost(macro->GetButtonText()) : toolTip;
}

// ---- lists ---------------------------------------------------------------

int GetActionContexts(QVector<CatalogueContext>& contexts)
{
    IActionManager* manager = ActionManager();
    if (!manager)
        return contexts.size();
    const QString pluginName = GetQString(13);
    const QString kestraboxName = GetQString(14);
    for (int i = 0; i < manager->NumActionContexts(); ++i) {
        ActionContext* context = manager->GetActionContext(i);
        if (!context)
            continue;
        QString name = FromHost(context->GetName());
        // The context called GetQString(13) is left out because the one called GetQString(14) is
        // listed under that name just below. FindActionContext translates the name back, so the
        // two places must change together.
        if (name == pluginName)
            continue;
        if (name == kestraboxName)
            name = pluginName;
        CatalogueContext entry;
        entry.id = context->GetContextId();
        entry.name = name;
        contexts.append(entry);
    }
    return contexts.size();
}

int GetActionTableNames(int contextId, QVector<CatalogueGroup>& groups)
{
    IActionManager* manager = ActionManager();
    if (!manager)
        return groups.size();
    const QString kestraboxName = GetQString(14);
    for (int i = 0; i < manager->NumActionTables(); ++i) {
        ActionTable* table = manager->GetTable(i);
        // The manager lists the tables of the whole host in one sequence, so the context is picked
        // out by comparing ids.
        if (!table || table->GetContextId() != contextId)
            continue;
        const QString name = FromHost(table->GetName());
        if (name.compare(kestraboxName, Qt::CaseInsensitive) == 0) {
            // The Kestrabox table is replaced by one group for each category in the map. Such a
            // group has neither a table nor the macro flag, and GetCategoryActions later
            // recognises it by looking its name up in the same map.
            for (auto it = KestraboxCategoryMap.constBegin(); it != KestraboxCategoryMap.constEnd(); ++it) {
                CatalogueGroup group;
                group.name = it.key();
                groups.append(group);
            }
        } else {
            CatalogueGroup group;
            group.table = table;
            group.name = name;
            groups.append(group);
        }
    }
    return groups.size();
}

int GetMacroCategories(QVector<CatalogueGroup>& groups)
{
    // Starts from the macro categories already in the caller's list, so a second call with the
    // same list adds no duplicates. A table group of the same name does not block a macro
    // category, since only flagged groups are counted.
    QSet<QString> present;
    for (const CatalogueGroup& group : groups)
        if (group.isMacroCategory)
            present.insert(group.name);
    MacroDir& dir = GetMacroScriptDir();
    const int count = dir.Count();
    for (int id = 0; id < count; ++id) {
        MacroEntry* macro = dir.GetMacro(static_cast<MacroID>(id));
        if (!macro)
            continue;
        const QString category = FromHost(macro->GetCategory());
        if (present.contains(category))
            continue;
        present.insert(category);
        CatalogueGroup group;
        group.isMacroCategory = true;
        group.name = category;
        groups.append(group);
    }
    return groups.size();
}

int GetActionTableActions(ActionTable* table, QVector<CatalogueAction>& actions)
{
    // The table of macro scripts adds nothing, because its macros would otherwise appear a second
    // time beside those found through their categories.
    if (!table || FromHost(table->GetName()) == kMacroScriptsTable)
        return actions.size();
    for (int i = 0; i < table->Count(); ++i) {
        ActionItem* item = table->GetActionByIndex(i);
        if (item)
            actions.append(TableRecord(table, item, item->GetId()));
    }
    return actions.size();
}

int GetCategoryActions(const QVector<CatalogueGroup>& groups, QVector<CatalogueAction>& actions)
{
    for (const CatalogueGroup& group : groups) {
        // Macro categories are left to GetMacroCategoryActions, which skips the other kinds in
        // turn. Calling both on one list therefore covers tables, Kestrabox categories and macro
        // categories without overlap.
        if (group.isMacroCategory)
            continue;
        if (group.table)
            GetActionTableActions(group.table, actions);
        else if (KestraboxCategoryMap.contains(group.name))
            GetKestraboxCategoryActions(group.name, actions);
    }
    return actions.size();
}

int GetKestraboxCategoryActions(const QString& category, QVector<CatalogueAction>& actions)
{
    const QString kestraboxName = GetQString(14);
    // The pack's own name stands for the whole table and not for one of its categories, so it adds
    // nothing.
    if (category == kestraboxName)
        return actions.size();

    QString found;
    bool known = KestraboxCategoryMap.contains(category);
    if (known) {
        found = category;
    } else {
        // The exact spelling is tried first, then one that differs in case. What is kept is the
        // map's own key, because the comparison with the categories in KestraboxMacroMap further
        // down is case-sensitive.
        for (auto it = KestraboxCategoryMap.constBegin(); it != KestraboxCategoryMap.constEnd(); ++it) {
            if (it.key().compare(category, Qt::CaseInsensitive) == 0) {
                found = it.key();
                known = true;
                break;
            }
        }
    }

    if (known) {
        ActionTable* table = FindContextTable(kestraboxName, kestraboxName);
        // A known category whose table is absent ends here and does not fall through to the macro
        // search below.
        if (!table)
            return actions.size();
        for (auto it = KestraboxMacroMap.constBegin(); it != KestraboxMacroMap.constEnd(); ++it) {
            if (it.value().second != found)
                continue;
            // The map's key is the action id within the table. An id that the host's table does
            // not contain gives null and is passed over, so the list holds only actions present
            // now.
            ActionItem* item = table->GetAction(it.key());
            if (item)
                actions.append(TableRecord(table, item, it.key()));
        }
        return actions.size();
    }

    // A name that is no Kestrabox category is taken as a macro category and compared exactly.
    // Macros without a text are kept here, unlike in GetMacroCategoryActions.
    MacroDir& dir = GetMacroScriptDir();
    const int count = dir.Count();
    for (int id = 0; id < count; ++id) {
        MacroEntry* macro = dir.GetMacro(static_cast<MacroID>(id));
        if (macro && FromHost(macro->GetCategory()) == category)
            actions.append(MacroRecord(macro));
    }
    return actions.size();
}

int GetMacroCategoryActions(const QVector<CatalogueGroup>& groups, QVector<CatalogueAction>& actions)
{
    MacroDir& dir = GetMacroScriptDir();
    const int count = dir.Count();
    for (const CatalogueGroup& group : groups) {
        if (!group.isMacroCategory)
            continue;
        for (int id = 0; id < count; ++id) {
            MacroEntry* macro = dir.GetMacro(static_cast<MacroID>(id));
            if (!macro || FromHost(macro->GetCategory()) != group.name)
                continue;
            CatalogueAction record = MacroRecord(macro);
            // A macro with neither tool tip nor button text would be a blank entry that cannot be
            // found by its text, so it is dropped.
            if (!record.text.isEmpty())
                actions.append(record);
        }
    }
    return actions.size();
}

bool ListContains(const QStringList& list, const QString& text)
{
    return list.contains(text, Qt::CaseSensitive);
}

// ---- lookups -------------------------------------------------------------

ActionContext* FindActionContext(const QString& name)
{
    IActionManager* manager = ActionManager();
    if (!manager)
        return nullptr;
    // Undoes the renaming of GetActionContexts: the name shown in the list is turned back into the
    // one the host knows before the search.
    const QString wanted = name == GetQString(13) ? GetQString(14) : name;
    for (int i = 0; i < manager->NumActionContexts(); ++i) {
        ActionContext* context = manager->GetActionContext(i);
        if (context && FromHost(context->GetName()) == wanted)
            return context;
    }
    return nullptr;
}

ActionTable* FindContextTable(const QString& contextName, const QString& tableName)
{
    ActionContext* context = FindActionContext(contextName);
    IActionManager* manager = ActionManager();
    if (!context || !manager)
        return nullptr;
    const QString wanted =
        contextName.compare(GetQString(14), Qt::CaseInsensitive) == 0 ? contextName : tableName;
    for (int i = 0; i < manager->NumActionTables(); ++i) {
        ActionTable* table = manager->GetTable(i);
        // Both the context id and the name must agree, so a table of the same name in another
        // context is not returned.
        if (table && table->GetContextId() == context->GetContextId() && FromHost(table->GetName()) == wanted)
            return table;
    }
    return nullptr;
}

void FindCatalogueAction(CatalogueAction& result, const QString& group, const QString& category,
                         const QString& actionText)
{
    // Cleared first, so that an early return or a failed search leaves the empty record and not
    // the result of an earlier call.
    result = CatalogueAction();
    QVector<CatalogueAction> records;

    // GetQString(23) as the category means a search through the whole context named by group.
    // Macros take part only when that context has id 0, because ContextGroups adds macro
    // categories for no other.
    if (category == GetQString(23)) {
        ActionContext* context = FindActionContext(group);
        if (!context)
            return;
        QVector<CatalogueGroup> groups;
        ContextGroups(context->GetContextId(), groups);
        GetCategoryActions(groups, records);
        GetMacroCategoryActions(groups, records);
        result = FirstWithText(records, actionText);
        return;
    }

    QString wantedCategory = category;
    // An empty group or GetQString(17) names no context, so the search goes straight to the
    // category lookup at the end. GetQString(21) as the group also replaces the category that was
    // passed in.
    if (!group.isEmpty() && group != GetQString(17)) {
        if (group == GetQString(21)) {
            wantedCategory = GetQString(21);
        } else {
            QVector<CatalogueContext> contexts;
            GetActionContexts(contexts);
            bool found = false;
            for (const CatalogueContext& context : contexts) {
                if (context.name != group)
                    continue;
                QVector<CatalogueGroup> groups;
                ContextGroups(context.id, groups);
                std::sort(groups.begin(), groups.end(), GroupNameLessThan);
                for (const CatalogueGroup& candidate : groups) {
                    // Only groups with a table are taken here. A Kestrabox or macro category of
                    // that name has none, and is resolved by the category lookup after this block.
                    if (candidate.name == wantedCategory && candidate.table) {
                        GetActionTableActions(candidate.table, records);
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
        }
    }
    // Runs even when a table was found above, so macros whose category has the same name as the
    // table join the candidates before the text is compared.
    GetKestraboxCategoryActions(wantedCategory, records);
    result = FirstWithText(records, actionText);
}

int GetActionTableItems(ActionTable* table, QVector<CatalogueAction>& actions)
{
    return GetActionTableActions(table, actions);
}

void FindActionRecord(CatalogueAction& result, const QString& group, const QString& category,
                      const QString& actionText)
{
    FindCatalogueAction(result, group, category, actionText);
}

bool ResolveFunctionAction(const XmlFunctionQt* function, const QString& input, const QString& mode, int selection,
                           int modifiers, int press)
{
    if (!function)
        return false;
    QString actionText;
    int tableId = -1;
    int actionId = -1;
    // Here press goes before modifiers, the reverse of this function's own parameters. Both are
    // plain int, so the compiler would not notice a swap. Once a host action is reported, its
    // check decides the answer and the macro branch below is not tried.
    if (function->GetHostAction(input, mode, selection, press, modifiers, actionText, tableId, actionId)) {
        IActionManager* manager = ActionManager();
        ActionTable* table = manager ? manager->FindTable(tableId) : nullptr;
        if (!table)
            return false;
        if (FromHost(table->GetName()) == GetQString(14)) {
            QString name = actionText;
            // KestraboxNameMap leads from name to shown text, so the saved text is searched among
            // the values to get the name. Without an entry the text itself serves as the name.
            for (auto it = KestraboxNameMap.constBegin(); it != KestraboxNameMap.constEnd(); ++it) {
                if (it.value() == actionText) {
                    name = it.key();
                    break;
                }
            }
            // Starting at 0 makes "no match" visible, because FindMacro leaves the variable alone
            // when nothing fits.
            int macroId = 0;
            FindMacro(kProductCategory, name, macroId);
            if (macroId >= 1) {
                MacroDir& dir = GetMacroScriptDir();
                const MacroID id = static_cast<MacroID>(macroId & 0xFFFF);
                return dir.ValidID(id) && dir.GetMacro(id) != nullptr;
            }
            if (KestraboxRecordMap.isEmpty())
                return false;
            // Without such a macro, the action still counts as present when an entry of
            // KestraboxMacroMap bears the name and its key is also in KestraboxRecordMap. Both
            // conditions must hold for the same key.
            for (auto it = KestraboxMacroMap.constBegin(); it != KestraboxMacroMap.constEnd(); ++it)
                if (it.value().first == name && KestraboxRecordMap.contains(it.key()))
                    return true;
            return false;
        }
        return table->GetAction(actionId) != nullptr;
    }

    int macroId = -1;
    QString macroCategory, macroName, macroInternalCategory, macroFileName;
    if (function->GetMacro(input, mode, selection, press, modifiers, actionText, macroId, macroCategory, macroName,
                           macroInternalCategory, macroFileName)) {
        MacroDir& dir = GetMacroScriptDir();
        const MacroID id = static_cast<MacroID>(macroId & 0xFFFF);
        if (!dir.ValidID(id))
            return false;
        MacroEntry* macro = dir.GetMacro(id);
        // A valid id is not enough, since it may now belong to a different macro. The text shown
        // must still equal the saved one.
        return macro && GetMacroText(macro) == actionText;
    }
    return false;
}

int FindMacro(const QString& category, const QString& name, int& macroId)
{
    const bool anyCategory = category == GetQString(23);
    return CountMacros(
        [&](MacroEntry& macro) {
            // The category only has to be contained, in any case: "Valdrune" accepts a macro filed
            // under "My valdrune tools". An empty category is contained in every text and so
            // restricts nothing. The name below is compared exactly.
            if (!anyCategory && !FromHost(macro.GetCategory()).contains(category, Qt::CaseInsensitive))
                return false;
            QString macroName = FromHost(macro.GetName());
            if (macroName.isEmpty())
                macroName = FromHost(macro.GetToolTip());
            return macroName == name;
        },
        macroId);
}

namespace {

bool Equal(const MCHAR* text, const std::wstring& wanted)
{
    // A null host text equals only an empty wanted text. wcscmp must not be given null, so that
    // case is decided separately.
    return (text ? std::wcscmp(text, wanted.c_str()) : (wanted.empty() ? 0 : 1)) == 0;
}

// The product word in either of its two writings.
bool IsProductWriting(const MCHAR* text)
{
    return text && (std::wcscmp(text, L"Valdrune") == 0 || std::wcscmp(text, L"ValDrune") == 0);
}

bool CategoryMatches(const MCHAR* category, const std::wstring& wanted, bool wantedIsProduct)
{
    // Either product writing finds the other, so "ValDrune" also accepts "Valdrune". Any further
    // spelling, such as "VALDRUNE", has to match exactly.
    return Equal(category, wanted) || (wantedIsProduct && IsProductWriting(category));
}

// The file of a path without folder and extension equals the wanted name.
bool FileBaseNameEquals(const MCHAR* path, const std::wstring& wanted)
{
    const std::wstring_view text = path ? std::wstring_view(path) : std::wstring_view();
    const std::size_t slash = text.find_last_of(L"/\\");
    std::wstring_view name = slash == std::wstring_view::npos ? text : text.substr(slash + 1);
    // The dot is looked for only after the folder is cut off, so a dot in a folder name does no
    // harm. "my.dir/tools.v2.mcr" becomes "tools.v2.mcr" and then "tools.v2"; a name without a dot
    // stays whole, and a null path equals only an empty name.
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring_view::npos)
        name = name.substr(0, dot);
    return name == wanted;
}

} // namespace

int FindProductMacro(const QString& category, const QString& text, int& macroId)
{
    const bool anyCategory = category == GetQString(23);
    // The wanted texts are converted once before the scan, so the comparisons work on the host's
    // raw strings without building a QString for each macro.
    const std::wstring wantedCategory = category.toStdWString();
    const bool wantedIsProduct = IsProductWriting(wantedCategory.c_str());
    const std::wstring wantedText = text.toStdWString();
    return CountMacros(
        [&](MacroEntry& macro) {
            if (!anyCategory && !CategoryMatches(macro.GetCategory(), wantedCategory, wantedIsProduct))
                return false;
            // The button text comes first here and the tool tip is the substitute, the opposite of
            // GetMacroText. A text taken from the catalogue may therefore fail to match a macro
            // that has both.
            const MCHAR* shown = macro.GetButtonText();
            if (!shown || !*shown)
                shown = macro.GetToolTip();
            return Equal(shown, wantedText);
        },
        macroId);
}

int FindMacroByFile(const QString& category, const QString& internalCategory, const QString& name,
                    const QString& fileName, int& macroId)
{
    // An empty text is no wildcard below; it matches only an empty or null field. Four empty texts
    // would thus select macros without any details, so -1 reports that nothing was asked, as
    // distinct from 0 for no match.
    if (category.isEmpty() && internalCategory.isEmpty() && name.isEmpty() && fileName.isEmpty())
        return -1;
    const std::wstring wantedCategory = category.toStdWString();
    const bool wantedIsProduct = IsProductWriting(wantedCategory.c_str());
    const std::wstring wantedInternal = internalCategory.toStdWString();
    const std::wstring wantedName = name.toStdWString();
    const std::wstring wantedFile = fileName.toStdWString();
    return CountMacros(
        [&](MacroEntry& macro) {
            // All four fields must agree. The path is taken apart last, so that work is done only
            // for macros that passed the three plain comparisons.
            return Equal(macro.GetName(), wantedName) &&
                   CategoryMatches(macro.GetCategory(), wantedCategory, wantedIsProduct) &&
                   Equal(macro.GetInternalCategory(), wantedInternal) &&
                   FileBaseNameEquals(macro.GetFileName(), wantedFile);
        },
        macroId);
}

int FindKestraboxAction(const QString& text, int& tableId, int& actionId, QString& category)
{
    // The outputs are set before the search, so after a return of 0 the table id is still filled
    // in, while actionId is -1 and the category is empty.
    tableId = KestraboxTableId;
    actionId = -1;
    category = QString("");
    IActionManager* manager = ActionManager();
    ActionTable* table = manager ? manager->FindTable(KestraboxTableId) : nullptr;
    if (!table)
        return 0;
    for (int i = 0; i < table->Count(); ++i) {
        ActionItem* item = table->GetActionByIndex(i);
        if (!item || GetActionItemText(item) != text)
            continue;
        // The first item with the text ends the search, unlike the macro searches, which go on and
        // report the last match.
        actionId = item->GetId();
        WStr categoryText;
        item->GetCategoryText(categoryText);
        category = FromHost(categoryText);
        return 1;
    }
    return 0;
}

// ---- custom-script names -------------------------------------------------

void RebuildCustomScriptsMap()
{
    CustomScriptNameMap.clear();
    const QString none = GetQString(17);
    // This entry goes in ahead of the scripts, so the map is not empty even when there is no
    // scripts object. The two lookups below fall back to the same text.
    CustomScriptNameMap.insert(none, none);
    if (XmlCustomScripts* scripts = Valdrune::GetCustomScripts())
        scripts->CollectScriptNames();
}

QString GetCustomScriptName(const QString& id)
{
    auto it = CustomScriptNameMap.constFind(id);
    return it != CustomScriptNameMap.constEnd() ? it.value() : GetQString(17);
}

int GetCustomScriptIndex(const QString& id)
{
    const QStringList keys = CustomScriptNameMap.keys();
    // The index is a position in the map's current key order, so it holds only until the map
    // changes. An unknown id gets the position of the GetQString(17) entry, and -1 remains only if
    // that entry is absent too, as before the first rebuild.
    int index = keys.indexOf(id);
    if (index < 0)
        index = keys.indexOf(GetQString(17));
    return index;
}

} // namespace ValdruneQt
