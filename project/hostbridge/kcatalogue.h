// The program's one view of what the host can run: its action contexts,
// action tables and their actions, its macro-script categories and macro
// scripts, and the Kestrabox pack's categories and actions. Nothing is kept:
// every call asks the host again. Also the custom-script names that the
// script choosers list. UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "pmax.h"

namespace ValdruneQt {

class XmlFunctionQt;

struct CatalogueContext {
    int id = 0;
    QString name;
};

// A table of a context, a Kestrabox category (no table) or a macro category
// (no table, macro flag set).
struct CatalogueGroup {
    bool isMacroCategory = false;
    ActionTable* table = nullptr;
    QString name;
};

// A table action (item set) or a macro (macro set). The empty record has
// both flags false, null pointers, an empty text and -1 in the numbers.
struct CatalogueAction {
    bool isMacro = false;
    ActionItem* item = nullptr;
    MacroEntry* macro = nullptr;
    QString text;
    int tableId = -1;
    int actionId = -1;
    int macroId = -1;
};

// The id of the Kestrabox action table.
constexpr int KestraboxTableId = 0x5E127D6;

// Sort orders: names lower-cased, then compared by character code.
bool ContextNameLessThan(const CatalogueContext& a, const CatalogueContext& b);
bool GroupNameLessThan(const CatalogueGroup& a, const CatalogueGroup& b);
bool ActionTextLessThan(const CatalogueAction& a, const CatalogueAction& b);

// The text a catalogue shows for an item (its description) and for a macro
// (its tool-tip text, else its button text).
QString GetActionItemText(ActionItem* item);
QString GetMacroText(MacroEntry* macro);

// ---- lists ---------------------------------------------------------------
int GetActionContexts(QVector<CatalogueContext>& contexts);
int GetActionTableNames(int contextId, QVector<CatalogueGroup>& groups);
int GetMacroCategories(QVector<CatalogueGroup>& groups);
int GetActionTableActions(ActionTable* table, QVector<CatalogueAction>& actions);
// The name the editor pages use for GetActionTableActions.
int GetActionTableItems(ActionTable* table, QVector<CatalogueAction>& actions);
int GetCategoryActions(const QVector<CatalogueGroup>& groups, QVector<CatalogueAction>& actions);
int GetKestraboxCategoryActions(const QString& category, QVector<CatalogueAction>& actions);
int GetMacroCategoryActions(const QVector<CatalogueGroup>& groups, QVector<CatalogueAction>& actions);
bool ListContains(const QStringList& list, const QString& text);

// ---- lookups -------------------------------------------------------------
ActionContext* FindActionContext(const QString& name);
ActionTable* FindContextTable(const QString& contextName, const QString& tableName);
void FindCatalogueAction(CatalogueAction& result, const QString& group, const QString& category,
                         const QString& actionText);
// The name the editor pages use for FindCatalogueAction.
void FindActionRecord(CatalogueAction& result, const QString& group, const QString& category,
                      const QString& actionText);
// Whether the target of the variant still exists in the host.
bool ResolveFunctionAction(const XmlFunctionQt* function, const QString& input, const QString& mode, int selection,
                           int modifiers, int press);
// Counts of matching host macros; macroId gets the 16-bit id of the last
// match and is left alone without one.
int FindMacro(const QString& category, const QString& name, int& macroId);
int FindProductMacro(const QString& category, const QString& text, int& macroId);
// -1 when all four texts are empty.
int FindMacroByFile(const QString& category, const QString& internalCategory, const QString& name,
                    const QString& fileName, int& macroId);
int FindKestraboxAction(const QString& text, int& tableId, int& actionId, QString& category);

// ---- custom-script names -------------------------------------------------
void RebuildCustomScriptsMap();
QString GetCustomScriptName(const QString& id);
int GetCustomScriptIndex(const QString& id);

} // namespace ValdruneQt
