/*
 * Turns one choice from a tree cell into writes on a shortcut's action. The row's input, mode,
 * selection, press and modifiers form the key passed to every call on the shortcut, and the column
 * decides which part of the action is replaced. Choosing the "none" text takes that part away,
 * while another text stores it along with the row's other cell texts.
 */
#include "kactioncelledit.h"

#include "kcatalogue.h"
#include "kfunctions.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {
// A null pointer gives an empty string and never reaches fromWCharArray, which would read it up to
// a terminator.
QString Text(const MCHAR* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}
} // namespace

bool ActionCellEdit::Apply(XmlFunctionQt* function) const
{
    if (!function)
        function = Valdrune::GetSelectedFunction();
    // Empty text stops every column here, the script column too, although that one stores scriptId
    // and not the text.
    if (!function || text.isEmpty())
        return false;
    const QString& input = place.input;
    const QString& mode = place.mode;
    const int selection = place.selection;
    const int press = place.press;
    const int modifiers = place.modifiers;
    const QString none = GetQString(17);

    switch (column) {
    case eColumnGroup:
        if (text == none) {
            function->DeleteAction(input, mode, selection, press, modifiers);
            return true;
        }
        // An existing action stays in place and only changes group; its target was chosen under
        // the former group, so it is cleared.
        if (function->HasAction(input, mode, selection, press, modifiers)) {
            function->SetActionGroup(input, mode, selection, press, modifiers, text);
            function->ClearActionTarget(input, mode, selection, press, modifiers);
            return true;
        }
        return function->NewAction(input, mode, selection, press, modifiers, text);
    case eColumnCategory:
        if (text == none) {
            function->ClearActionTarget(input, mode, selection, press, modifiers);
            return function->NewAction(input, mode, selection, press, modifiers, group);
        }
        // Deleting first makes the new entry start from the group alone, so no target chosen under
        // the former category is carried over.
        function->DeleteAction(input, mode, selection, press, modifiers);
        if (!function->NewAction(input, mode, selection, press, modifiers, group))
            return false;
        return function->SetActionCategory(input, mode, selection, press, modifiers, text);
    case eColumnAction: {
        if (text == none) {
            // Only the action goes: the entry is rebuilt from the row's group and, if there is
            // one, its category.
            function->DeleteAction(input, mode, selection, press, modifiers);
            if (!function->NewAction(input, mode, selection, press, modifiers, group))
                return false;
            if (!category.isEmpty())
                function->SetActionCategory(input, mode, selection, press, modifiers, category);
            return true;
        }
        // Refused before anything is written, since the entry needs a group.
        if (group.isEmpty())
            return false;
        if (function->HasAction(input, mode, selection, press, modifiers)) {
            function->SetActionGroup(input, mode, selection, press, modifiers, group);
            function->ClearActionTarget(input, mode, selection, press, modifiers);
        } else if (!function->NewAction(input, mode, selection, press, modifiers, group)) {
            return false;
        }
        // The category goes with the action in both cases: a variant shows
        // its action only under a stored category.
        if (!category.isEmpty())
            function->SetActionCategory(input, mode, selection, press, modifiers, category);
        CatalogueAction record;
        FindActionRecord(record, group, category, text);
        if (record.isMacro && record.macro) {
            MacroEntry* macro = record.macro;
            return function->SetMacro(input, mode, selection, press, modifiers, text, record.macroId,
                                      Text(macro->GetCategory()), Text(macro->GetName()),
                                      Text(macro->GetInternalCategory()), Text(macro->GetFileName()));
        }
        if (!record.isMacro && record.item)
            return function->SetHostAction(input, mode, selection, press, modifiers, text, record.tableId,
                                           record.actionId);
        // With neither a macro nor an item found, the group and category above are already stored,
        // so the choice still counts as written.
        return true;
    }
    case eColumnScript:
        // The row's group and category play no part here: the entry is remade under the
        // custom-code group with the script's id.
        function->DeleteAction(input, mode, selection, press, modifiers);
        if (!function->NewAction(input, mode, selection, press, modifiers, ACTION_GROUP_CUSTOM_CODE))
            return false;
        return function->SetActionMaxScript(input, mode, selection, press, modifiers, scriptId);
    default:
        return false;
    }
}

} // namespace ValdruneQt
