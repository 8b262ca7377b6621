/*
 * Carries out one pack action and supplies the texts the host shows for it.
 * InstallKestraboxActionTable replaces those texts with display texts, so ExecuteAction first
 * translates the button text back to a macro name. It then looks for a host macro id, in
 * KestraboxMacroIdCache before FindMacro, and falls back on the script stored in
 * KestraboxRecordMap under the item's pack id.
 */
#include "kkestraboxactionitem.h"

#include <QString>

#include "kcatalogue.h"
#include "kkestraboxmenuactiontable.h"
#include "kvaldrune.h"

namespace ValdruneQt {

namespace {

// The macro category under which the host knows the pack's macro scripts.
const QString kProductCategory = QStringLiteral("Valdrune");

} // namespace

KestraboxActionItem::KestraboxActionItem(int id, const WStr& text, const WStr& category)
    : m_Id(id), m_ButtonText(text), m_MenuText(text), m_CategoryText(category)
{
}

KestraboxActionItem::~KestraboxActionItem() = default;

int KestraboxActionItem::GetId()
{
    return m_Id;
}

bool KestraboxActionItem::ExecuteAction()
{
    const QString name = KestraboxMacroName(QString::fromStdWString(m_ButtonText.str()));
    const std::wstring label = name.toStdWString();

    int macroId = 0;
    bool cached = false;
    if (!KestraboxMacroIdCache.isEmpty() && !name.isEmpty()) {
        auto it = KestraboxMacroIdCache.constFind(name);
        if (it != KestraboxMacroIdCache.constEnd()) {
            macroId = it.value();
            cached = true;
        }
    }
    if (!cached && !name.isEmpty())
        FindMacro(kProductCategory, name, macroId);

    // An empty name skips both lookups and leaves the id at 0, which leads here too.
    if (macroId < 1) {
        auto record = KestraboxRecordMap.constFind(m_Id);
        if (record == KestraboxRecordMap.constEnd())
            return false;
        const std::wstring body = record.value().body.toStdWString();
        FPValue scratch;
        theHold.Begin();
        const bool ran = ExecuteMAXScriptScript(body.c_str(), false, &scratch, true);
        // Accept follows even when the script reports failure, so the hold is closed on both
        // outcomes.
        theHold.Accept(label.c_str());
        return ran;
    }

    MacroDir& dir = GetMacroScriptDir();
    // The low 16 bits form the host id: 65541 (0x10005) becomes 5.
    const MacroID hostId = static_cast<MacroID>(macroId & 0xFFFF);
    if (!dir.ValidID(hostId))
        return false;
    // An id is stored only after ValidID has accepted it.
    if (!cached)
        KestraboxMacroIdCache[name] = macroId;
    theHold.Begin();
    const bool ran = dir.ExecuteMacroScript(hostId);
    theHold.Accept(label.c_str());
    return ran;
}

void KestraboxActionItem::GetButtonText(WStr& text)
{
    text = m_ButtonText;
}

void KestraboxActionItem::GetMenuText(WStr& text)
{
    text = m_MenuText;
}

void KestraboxActionItem::GetDescriptionText(WStr& text)
{
    text = m_ButtonText;
}

void KestraboxActionItem::GetCategoryText(WStr& text)
{
    text = m_CategoryText;
}

bool KestraboxActionItem::IsChecked()
{
    return false;
}

bool KestraboxActionItem::IsIndeterminate()
{
    return false;
}

bool KestraboxActionItem::IsItemVisible()
{
    return true;
}

bool KestraboxActionItem::IsEnabled()
{
    return true;
}

void KestraboxActionItem::DeleteThis()
{
}

// ExecuteAction reads the button text back, so a text that is no value in KestraboxNameMap is
// taken as the macro name itself.
void KestraboxActionItem::SetText(const WStr& text)
{
    m_ButtonText = text;
    m_MenuText = text;
}

void KestraboxActionItem::SetCategory(const WStr& category)
{
    m_CategoryText = category;
}

} // namespace ValdruneQt
