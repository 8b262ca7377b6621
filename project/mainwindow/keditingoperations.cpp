/*
 * Each operation takes the selected shortcut from Selected and works on its tree through
 * XmlFunctionQt, going from mode through selection and modifiers down to press. The tests only
 * look. The others change the tree first and tell the views afterwards, with signals to the editor
 * page and messages posted to the recipient. AddPress needs an existing modifiers level, whereas
 * AddModifiers and AddMode also create press level 1 beneath what they add.
 */
#include "keditingoperations.h"

#include <QDomNode>

#include "kfunctionstab.h"
#include "kmainwindowqt.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

namespace {

// Common guard of the operations: null means there is nothing to work on. HasMode passes needMode
// as false, so an empty mode reaches FindMode instead of being refused here.
XmlFunctionQt* Selected(const QString& input, const QString& mode, bool needMode = true)
{
    if (input.isEmpty() || (needMode && mode.isEmpty()))
        return nullptr;
    return Valdrune::GetSelectedFunction();
}

// Asks the editor to show a place in the tree. It is posted only when EnsureRecipient succeeds;
// otherwise the change to the tree stands without a message.
void PostSelectInput(const QString& input, const QString& mode, int selection, int modifiers)
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_SELECT_FUNCTION_INPUT, QVariant(input), QVariant(mode),
                                                    QVariant(selection), QVariant(modifiers));
}

// The row of the shortcut travels as its id: the shortcut may be gone by the
// time the message arrives.
void PostListChanged(const XmlFunctionQt* function)
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_LIST_CHANGED, QVariant(0),
                                                    QVariant(function->GetProperty(QStringLiteral("id"))),
                                                    QVariant(-1), QVariant(-1));
}

// The input becomes global unless it carries a global mark that says no.
void MarkInputGlobal(XmlFunctionQt* function, const QString& input)
{
    bool present = false;
    // GetInputGlobal reports through present whether the mark exists, which tells a missing mark
    // (set below) from one that says no (left alone).
    const bool global = function->GetInputGlobal(input, present);
    if (!present || global)
        function->SetInputGlobal(input, true);
}

FunctionsTab* EditorPage()
{
    return mainWindow ? mainWindow->GetFunctionsTab() : nullptr;
}

} // namespace

bool HasPress(const QString& input, const QString& mode, int selection, int modifiers, int press)
{
    XmlFunctionQt* function = Selected(input, mode);
    QDomNode node;
    // The node is only a place for FindPress to put its result; the caller learns just whether the
    // level was found.
    return function && function->FindPress(input, mode, selection, modifiers, press, node);
}

bool HasModifiers(const QString& input, const QString& mode, int selection, int modifiers)
{
    XmlFunctionQt* function = Selected(input, mode);
    QDomNode node;
    return function && function->FindModifiers(input, mode, selection, modifiers, node);
}

bool HasMode(const QString& input, const QString& mode)
{
    XmlFunctionQt* function = Selected(input, mode, false);
    QDomNode node;
    return function && function->FindMode(input, mode, node);
}

bool AddPress(const QString& input, const QString& mode, int selection, int modifiers, int press)
{
    XmlFunctionQt* function = Selected(input, mode);
    if (!function)
        return false;
    QDomNode node;
    // A press level is added only under a modifiers level that already exists; GetOrCreatePress
    // alone could not be relied on to refuse.
    if (!function->FindModifiers(input, mode, selection, modifiers, node))
        return false;
    if (!function->GetOrCreatePress(input, mode, selection, modifiers, press, node))
        return false;
    // The kind follows the content: a shortcut of kind 1105 that gains press level 2 becomes 1106,
    // while adding level 1 leaves it at 1105.
    if (function->GetDependent() == 1105 && press >= 2)
        function->SetDependent(1106);
    PostSelectInput(input, mode, selection, modifiers);
    PostListChanged(function);
    return true;
}

bool AddModifiers(const QString& input, const QString& mode, int selection, int modifiers)
{
    XmlFunctionQt* function = Selected(input, mode);
    if (!function)
        return false;
    QDomNode node;
    if (!function->GetOrCreateModifiers(input, mode, selection, modifiers, node))
        return false;
    // A new modifiers level gets press level 1 at once. The result is not checked: the operation
    // counts as done once the modifiers level is there.
    function->GetOrCreatePress(input, mode, selection, modifiers, 1, node);
    PostSelectInput(input, mode, selection, modifiers);
    PostListChanged(function);
    return true;
}

// Turns the input's "global" mode into the given one by renaming it, so what lies under it is
// kept. Answers false, with nothing changed, when the input has no such mode or there is no main
// window.
bool ChangeInputMode(const QString& input, const QString& mode)
{
    XmlFunctionQt* function = Selected(input, mode);
    if (!function || !mainWindow)
        return false;
    QDomNode global;
    if (!function->FindMode(input, QStringLiteral("global"), global))
        return false;
    function->RenameGlobalMode(input, mode);
    if (FunctionsTab* editor = EditorPage()) {
        // The list of modes is rebuilt before the mode is chosen, since the renamed mode is not in
        // the old list.
        emit editor->MakeModesListSignal(function);
        emit editor->SetModeSignal(mode);
    }
    function->SetDependent(1108);
    MarkInputGlobal(function, input);
    // Selection 0 with modifiers 3 is the same starting place that AddMode creates and shows.
    PostSelectInput(input, mode, 0, 3);
    return true;
}

// Adds a mode with its first selection, modifiers and press levels. Answers true only when the
// whole chain is in place; a failure part way leaves the levels made so far in the tree.
bool AddMode(const QString& input, const QString& mode)
{
    XmlFunctionQt* function = Selected(input, mode);
    if (!function)
        return false;
    QDomNode node;
    // The container of modes must exist before a mode can be put into it; it is created only when
    // the search finds none.
    if (!function->FindModes(input, node) && !function->GetOrCreateModes(input, node))
        return false;
    QDomNode modeNode;
    const bool modeMade = function->GetOrCreateMode(input, mode, modeNode);
    const int kind = function->GetDependent();
    // Only kinds 1107 and 1108 take this path. Selection 0 is made for any mode, but the input is
    // marked global only when the mode is not "global" itself.
    if (kind == 1107 || kind == 1108) {
        QDomNode again;
        QDomNode selection;
        if (function->GetOrCreateMode(input, mode, again) &&
            function->GetOrCreateSelection(input, mode, 0, selection) && mode != QStringLiteral("global"))
            MarkInputGlobal(function, input);
    }
    bool levels = modeMade;
    if (levels) {
        QDomNode level;
        // Each level is the parent of the next, so the chain stops at the first failure: selection
        // 0, then modifiers 3, then press 1.
        levels = function->GetOrCreateSelection(input, mode, 0, level) &&
                 function->GetOrCreateModifiers(input, mode, 0, 3, level) &&
                 function->GetOrCreatePress(input, mode, 0, 3, 1, level);
    }
    if (FunctionsTab* editor = EditorPage())
        emit editor->SetModeSignal(mode);
    // The editor is told of the mode in either case, but is sent to the exact place only when all
    // its levels exist.
    if (levels)
        PostSelectInput(input, mode, 0, 3);
    return levels;
}

} // namespace ValdruneQt
