/*
 * Turns a key gesture into a command: it works out what the user is working on, picks the matching
 * variant of the key's function, and posts it to the recipient or re-sends the key.
 * PexilKeyHandler goes from DetectKeyContext through ApplyKeyRules to RunVariant and, when nothing
 * ran, to RunFallbackChain, whose records run through PexilVoiceHandler. That handler detects the
 * context afresh, so a record is checked against the present state. ActionPerformed runs nothing
 * and only answers whether an assignment exists. The key text of the current gesture is shared
 * state that GestureScope sets and restores.
 */
#include "kkeyhandler.h"

#include <QApplication>
#include <QDomNode>
#include <QMessageBox>
#include <QVariant>
#include <memory>

#include "kcatalogue.h"
#include "kcontextobject.h"
#include "kfunctions.h"
#include "khookprocs.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kvaldruneaction.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "pmax.h"
#include "pscene.h"

namespace ValdruneQt {

namespace {

// Context numbers; each is also the string id of the input's name.
constexpr int kContextNone = 0;
// InputOfContext and ModeFromLevel treat this number like "No modifier", but ApplyKeyRules keeps
// the two apart: with a global input, only kContextNoModifier switches the mode to the global one.
constexpr int kContextNodesOnly = 30;
constexpr int kContextEditablePoly = ContextObject::kEditablePoly;
constexpr int kContextEditPoly = ContextObject::kEditPoly;
constexpr int kContextUnwrap = ContextObject::kUnwrap;
constexpr int kContextNoModifier = ContextObject::kNoModifier;

constexpr int kMaxSelection = 3;

// The category the plug-in's own macro scripts are filed under.
const QString kProductCategory = QStringLiteral("Valdrune");

// What running a variant came to.
enum class Outcome {
    Ran,    // something was posted or sent (or would have been, without a recipient)
    Ended,  // a warning was shown, a macro was repaired, or nothing may follow
    NotRun, // nothing ran; a fallback may
};

// The part of a variant's address that ApplyKeyRules computes. Tap count and modifier mask come
// with the gesture and are passed beside it.
struct VariantKey {
    QString input;
    QString mode;
    int selection = 0;
};

// The key of the gesture being handled, for the macro repair's report.
QString gestureKeyText;

// A range test, so the four kinds that OwnInputOfKind names must stay consecutive in value.
// Another kind placed between them would pass here and get a null input there.
bool IsOwnInputKind(int kind)
{
    return kind >= FUNCTION_KIND_CLASSIC && kind <= FUNCTION_KIND_MULTI_TAP;
}

QString OwnInputOfKind(int kind)
{
    switch (kind) {
    case FUNCTION_KIND_CLASSIC:
        return INPUT_TYPE_CLASSIC;
    case FUNCTION_KIND_MULTI_PRESS:
        return INPUT_TYPE_MULTI_PRESS;
    case FUNCTION_KIND_SINGLE_TAP:
        return INPUT_TYPE_SINGLE_TAP;
    case FUNCTION_KIND_MULTI_TAP:
        return INPUT_TYPE_MULTI_TAP;
    default:
        return QString();
    }
}

// kContextNone and unknown numbers give a null string, which ActionPerformed relies on to tell
// that there is no context.
QString InputOfContext(int contextNumber)
{
    switch (contextNumber) {
    case kContextEditablePoly:
        return INPUT_TYPE_EDITABLE_POLY;
    case kContextEditPoly:
        return INPUT_TYPE_EDIT_POLY;
    case kContextUnwrap:
        return INPUT_TYPE_UNWRAP_UVW;
    case kContextNoModifier:
    case kContextNodesOnly:
        return INPUT_TYPE_NO_MODIFIER;
    default:
        return QString();
    }
}

// Goes by class alone. Classify also needs the interface to answer, so an object can pass here and
// still be classified as "No modifier".
bool IsContextClass(BaseObject* object)
{
    if (!object)
        return false;
    const Class_ID id = object->ClassID();
    return id == EDITABLE_POLY_CLASS_ID || id == EDIT_POLY_CLASS_ID || id == UNWRAP_UVW_CLASS_ID;
}

void ApplyObject(BaseObject* object, KeyContext& context)
{
    context.contextNumber = ContextObject::Classify(object, context.level);
    context.input = InputOfContext(context.contextNumber);
}

// Counts of 0 to 2 pass unchanged and 3 stands for three or more, so five selected nodes look up
// the same variant as three.
int Capped(int count)
{
    return count > kMaxSelection ? kMaxSelection : count;
}

// Distinct borders (from selected edges) or elements (from selected faces)
// of a mesh: each selected sub-object not yet covered brings its whole
// group, and a group not already wholly covered counts once. The count stops
// at the cap, past which variants do not tell counts apart.
int CountGroups(const MNMesh& mesh, bool borders)
{
    BitArray selected;
    if (borders)
        mesh.GetEdgeSelection(selected);
    else
        mesh.GetFaceSelection(selected);
    BitArray covered(selected.GetSize());
    int groups = 0;
    // For example, edges 1, 4 and 6 are selected, with 1 and 4 on one border and 6 on another.
    // Edge 1 brings the group {1, 4} and makes the count 1, edge 4 is skipped as covered, and edge
    // 6 makes it 2.
    for (int i = 0; i < selected.GetSize() && groups < kMaxSelection; ++i) {
        if (!selected[i] || covered[i])
            continue;
        BitArray group;
        if (borders)
            mesh.BorderFromEdge(i, group);
        else
            mesh.ElementFromFace(i, group);
        // An empty group leaves this true, so it adds nothing to the count.
        bool whollyCovered = true;
        for (int j = 0; j < group.GetSize() && whollyCovered; ++j) {
            if (group[j] && !covered[j])
                whollyCovered = false;
        }
        if (!whollyCovered) {
            ++groups;
            covered |= group;
        }
    }
    return groups;
}

// The mode a poly level stands for, and the count of what it selects on the
// mesh. False for a level without a variant.
bool PolyLevel(const MNMesh* mesh, int level, QString& mode, int& count)
{
    // Starts out empty, so without a mesh the count is 0 while the mode is still set and the
    // answer is still true. Callers pass null to get just the mode or to test the level.
    BitArray bits;
    switch (level) {
    case POLY_LEVEL_VERTEX:
        mode = MODE_NAME_VERTEX;
        if (mesh)
            mesh->GetVertexSelection(bits);
        count = bits.NumberSet();
        return true;
    case POLY_LEVEL_EDGE:
        mode = MODE_NAME_EDGE;
        if (mesh)
            mesh->GetEdgeSelection(bits);
        count = bits.NumberSet();
        return true;
    case POLY_LEVEL_BORDER:
        mode = MODE_NAME_BORDER;
        count = mesh ? CountGroups(*mesh, true) : 0;
        return true;
    case POLY_LEVEL_FACE:
        mode = MODE_NAME_POLYGON;
        if (mesh)
            mesh->GetFaceSelection(bits);
        count = bits.NumberSet();
        return true;
    case POLY_LEVEL_ELEMENT:
        mode = MODE_NAME_ELEMENT;
        count = mesh ? CountGroups(*mesh, false) : 0;
        return true;
    default:
        return false;
    }
}

// Level 0 never has to be handled here: ModeFromLevel deals with it beforehand, and
// ActionPerformed lets only levels 1 to 3 get this far.
bool UnwrapLevelMode(int level, QString& mode)
{
    switch (level) {
    case 1:
        mode = MODE_NAME_VERTEX;
        return true;
    case 2:
        mode = MODE_NAME_EDGE;
        return true;
    case 3:
        mode = MODE_NAME_POLYGON;
        return true;
    default:
        return false;
    }
}

// Mode and selection count from the level of the object in the modify
// panel. False when the level has no variant (the gesture ends).
bool ModeFromLevel(const KeyContext& context, Interface* core, QString& mode, int& selection)
{
    selection = 0;
    if (context.contextNumber == kContextNoModifier || context.contextNumber == kContextNodesOnly) {
        mode = MODE_NAME_OBJECTS;
        selection = context.selectedNodes;
        return true;
    }
    // Level 0 of an object context means the object as a whole, so the count stays 0 however many
    // nodes are selected.
    if (context.level == 0) {
        mode = MODE_NAME_OBJECTS;
        return true;
    }
    // The context holds only a number and a level, so the panel's object has to be fetched again
    // to reach its interfaces.
    BaseObject* panel = GetCurEditObject(core);
    const int nodes = GetSelNodeCount(core);
    switch (context.contextNumber) {
    case kContextEditablePoly: {
        EditablePolyInterface* poly = ContextObject::EditablePolyOf(panel);
        return PolyLevel(poly ? poly->GetMesh() : nullptr, context.level, mode, selection);
    }
    case kContextEditPoly: {
        EditPolyInterface* editPoly = ContextObject::EditPolyOf(panel);
        // The call without a mesh settles the mode and turns away a level without a variant before
        // any node is asked.
        if (!PolyLevel(nullptr, context.level, mode, selection))
            return false;
        // The modifier's mesh of every selected node, summed.
        int total = 0;
        // Two nodes with 2 and 3 selected vertices give 5, which the kind rules later cap at 3.
        // CountGroups has already capped borders and elements per node, which does not alter the
        // capped sum: 4 and 1 become 3 + 1 and still end at 3. Without the interface the loop is
        // skipped and the count is 0.
        for (int i = 0; editPoly && i < nodes; ++i) {
            int count = 0;
            if (const MNMesh* mesh = editPoly->GetMeshOfNode(GetSelNode(core, i))) {
                PolyLevel(mesh, context.level, mode, count);
                total += count;
            }
        }
        selection = total;
        return true;
    }
    case kContextUnwrap: {
        UnwrapInterface* unwrap = nullptr;
        UnwrapInterface2* unwrap2 = nullptr;
        if (!UnwrapLevelMode(context.level, mode) || !ContextObject::UnwrapOf(panel, unwrap, unwrap2))
            return false;
        int total = 0;
        for (int i = 0; i < nodes; ++i) {
            INode* node = GetSelNode(core, i);
            const BitArray bits = context.level == 1   ? unwrap2->GetSelectedTextureVertices(node)
                                  : context.level == 2 ? unwrap2->GetSelectedTextureEdges(node)
                                                       : unwrap2->GetSelectedTextureFaces(node);
            total += bits.NumberSet();
        }
        selection = total;
        return true;
    }
    default:
        return false;
    }
}

// The mode and selection rules by panel state and kind. False ends the
// gesture.
bool ApplyKeyRules(const KeyContext& context, int kind, const XmlFunctionQt* function, bool override,
                   Interface* core, VariantKey& key)
{
    key.input = context.input;
    key.mode = QString();
    key.selection = 0;
    int contextNumber = context.contextNumber;

    // A variant chosen from the pop-up with its override flag lives in the
    // "Override Mode" input's global variants, whatever the panel shows.
    if (override) {
        key.input = INPUT_TYPE_OVERRIDE_MODE;
        key.mode = MODE_NAME_GLOBAL;
        return true;
    }

    // Mode and selection.
    if (!context.panelShowsObject) {
        // With nothing in the panel the sub-object level plays no part in the mode, and the count
        // stays 0 for now. The context kind fills it in further down from the number of selected
        // nodes.
        if (context.selectedNodes == 0) {
            key.mode = MODE_NAME_GLOBAL;
        } else {
            key.mode = MODE_NAME_OBJECTS;
            // Changes the local copy only: key.input and the caller's context keep what
            // DetectKeyContext found. The new number decides which input's global flag the context
            // kind reads.
            contextNumber = kContextNodesOnly;
        }
    } else if (kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_GLOBAL || IsOwnInputKind(kind)) {
        if ((kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_GLOBAL) && contextNumber == kContextNone)
            return false;
        key.mode = MODE_NAME_GLOBAL;
    } else {
        if (contextNumber == kContextNone)
            return false;
        if (!ModeFromLevel(context, core, key.mode, key.selection))
            return false;
    }

    // Kind rules.
    switch (kind) {
    case FUNCTION_KIND_LEGACY_GLOBAL:
    case FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL:
    case FUNCTION_KIND_GLOBAL:
        key.selection = 0;
        break;
    case FUNCTION_KIND_CLASSIC:
    case FUNCTION_KIND_MULTI_PRESS:
    case FUNCTION_KIND_SINGLE_TAP:
    case FUNCTION_KIND_MULTI_TAP:
        // These kinds keep one input of their own and ask for its global
        // variants, whatever the modify panel shows.
        key.input = OwnInputOfKind(kind);
        key.mode = MODE_NAME_GLOBAL;
        key.selection = 0;
        break;
    case FUNCTION_KIND_CONTEXT: {
        if (contextNumber == kContextNone) {
            key.mode = MODE_NAME_GLOBAL;
            key.selection = 0;
            break;
        }
        key.selection = Capped(key.selection);
        bool present = false;
        const bool global = function->GetInputGlobal(GetQString(contextNumber), present);
        // Two worked cases. Five nodes with an empty panel and an input that is not global keep
        // the objects mode and get count 3. Seven vertices at the vertex level of an Editable Poly
        // get count 3 when the input is not global and 0 when it is, with the vertex mode kept
        // both times.
        if (!global && key.mode != MODE_NAME_GLOBAL) {
            if (!context.panelShowsObject && context.selectedNodes > 0)
                key.selection = Capped(context.selectedNodes);
        } else {
            if (contextNumber == kContextNoModifier)
                key.mode = MODE_NAME_GLOBAL;
            if (key.mode != MODE_NAME_OBJECTS)
                key.selection = 0;
        }
        break;
    }
    default:
        key.selection = Capped(key.selection);
        break;
    }
    return true;
}

void RedrawViewports()
{
    Interface* core = GetCOREInterface();
    if (!core)
        return;
    core->ForceCompleteRedraw();
    core->RedrawViews(core->GetTime(), REDRAW_NORMAL);
}

void ShowMissingTargetWarning()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox::warning(nullptr, GetQString(61), GetQString(62));
        return;
    }
    // Without a widgets application there is no box to show.
    DebugPrint(L"%s: %s\n", GetQString(61).toStdWString().c_str(), GetQString(62).toStdWString().c_str());
}

// The label is taken by value so that an empty one can be replaced here. When no recipient can be
// had the command is dropped, yet the callers still report Ran, so no fallback follows.
void PostExecute(int kind, const QVariant& value, QString label)
{
    if (label.isEmpty())
        label = GetQString(60);
    if (!EnsureRecipient())
        return;
    RecipientEventQt::postEventHandlerExecute(kind, value, label);
}

QString HostText(const WStr& text)
{
    return QString::fromStdWString(text.str());
}

// The macro name behind a display text of the Kestrabox pack (the text
// itself when the pack does not know it).
QString KestraboxNameOf(const QString& actionText)
{
    // The map runs from macro name to display text, so the reverse lookup has to walk it; the
    // first match wins.
    for (auto it = KestraboxNameMap.constBegin(); it != KestraboxNameMap.constEnd(); ++it) {
        if (it.value() == actionText)
            return it.key();
    }
    return actionText;
}

Outcome RunKestraboxAction(const QString& actionText)
{
    const QString name = KestraboxNameOf(actionText);
    int macroId = 0;
    FindMacro(kProductCategory, name, macroId);
    // An id below 1 counts as not found. Otherwise its low 16 bits select the entry: 0x10005 asks
    // for entry 5.
    if (macroId >= 1) {
        MacroEntry* entry = GetMacroScriptDir().GetMacro(static_cast<MacroID>(macroId & 0xFFFF));
        if (entry) {
            PostExecute(eExecuteMacroEntry, QVariant::fromValue(qlonglong(reinterpret_cast<std::intptr_t>(entry))),
                        GetMacroText(entry));
            return Outcome::Ran;
        }
    }
    // Without an installed macro, the pack's own record filed under the same name runs as script
    // text. An entry whose record is absent is passed over and the search goes on. If nothing
    // turns up the result is Ended, which keeps the fallbacks away.
    for (auto it = KestraboxMacroMap.constBegin(); it != KestraboxMacroMap.constEnd(); ++it) {
        if (it.value().first != name)
            continue;
        auto record = KestraboxRecordMap.constFind(it.key());
        if (record == KestraboxRecordMap.constEnd())
            continue;
        PostExecute(eExecuteMaxScript, record->body, record->name);
        return Outcome::Ran;
    }
    return Outcome::Ended;
}

// Runs the variant at the key by its group. originalKey is the gesture's
// virtual key when an "Original key behavior" variant may re-send it, -1
// when it may not.
Outcome RunVariant(XmlFunctionQt* function, int kind, const VariantKey& key, int press, int modifiers,
                   const QString& group, int originalKey)
{
    // Tells an unset variant from a broken one: no group gives NotRun, so the next candidate may
    // be tried, while a target that has gone missing gives Ended further down.
    if (group.isEmpty())
        return Outcome::NotRun;

    if (group == ACTION_GROUP_CUSTOM_CODE) {
        QString scriptId;
        function->GetActionMaxScript(key.input, key.mode, key.selection, press, modifiers, scriptId);
        XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
        QString name, body;
        // Custom code whose script is absent or empty counts as unset too and leaves the way open
        // for a fallback.
        if (!scripts || !scripts->GetScript(scriptId, name, body) || body.isEmpty())
            return Outcome::NotRun;
        PostExecute(eExecuteMaxScript, body, name);
        return Outcome::Ran;
    }

    QString actionText;
    int tableId = -1;
    int actionId = -1;
    const bool hostAction =
        function->GetHostAction(key.input, key.mode, key.selection, press, modifiers, actionText, tableId, actionId);
    int macroId = -1;
    QString macroCategory, macroName, macroInternalCategory, macroFileName;
    // The macro is read only when there is no host action, so at most one of the two flags is set
    // and actionText belongs to whichever kind was found.
    const bool macro = !hostAction && function->GetMacro(key.input, key.mode, key.selection, press, modifiers,
                                                         actionText, macroId, macroCategory, macroName,
                                                         macroInternalCategory, macroFileName);
    const bool present = (hostAction || macro) &&
                         ResolveFunctionAction(function, key.input, key.mode, key.selection, modifiers, press);
    const bool originalKeyGroup = group == ACTION_GROUP_ORIGINAL_KEY;
    // An "Original key behavior" variant needs no target to resolve, so it is spared the warning.
    // A variant with some other group but neither a host action nor a macro gets it as well.
    if (!present && !originalKeyGroup)
        ShowMissingTargetWarning();

    if (hostAction) {
        // A table or action that is gone runs nothing.
        if (!present)
            return Outcome::Ended;
        Interface* core = GetCOREInterface();
        IActionManager* manager = core ? core->GetActionManager() : nullptr;
        ActionTable* table = manager ? manager->FindTable(tableId) : nullptr;
        if (!table)
            return Outcome::Ended;
        // This table is recognised by its display name, and its entries are run by their text
        // instead of by action id.
        if (HostText(table->GetName()) == GetQString(14))
            return RunKestraboxAction(actionText);
        ActionItem* item = table->GetAction(actionId);
        if (!item)
            return Outcome::Ended;
        WStr buttonText;
        item->GetButtonText(buttonText);
        // The variant carries the item's address and not a copy, so it is of use only as long as
        // the host keeps the item.
        PostExecute(eExecuteActionItem, QVariant::fromValue(qlonglong(reinterpret_cast<std::intptr_t>(item))),
                    HostText(buttonText));
        return Outcome::Ran;
    }

    if (macro) {
        if (!present) {
            QString message;
            int code = 0;
            // The report names the key through gestureKeyText, which only GestureScope fills. A
            // record run outside a gesture therefore reaches this call without a key text.
            Valdrune::FixMacro(gestureKeyText, kind, function, key.input, key.mode, key.selection, press, modifiers,
                               message, code, false);
            return Outcome::Ended;
        }
        MacroEntry* entry = GetMacroScriptDir().GetMacro(static_cast<MacroID>(macroId & 0xFFFF));
        PostExecute(eExecuteMacroId, macroId, GetMacroText(entry));
        return Outcome::Ran;
    }

    if (originalKeyGroup) {
        if (originalKey < 0)
            return Outcome::Ended;
        // The key goes to the host after all: its key-down passes the hook
        // once, and its key-up follows when the key is let go (at once when
        // it already is).
        passNextKeyDown = true;
        // The pass flag has to be up before this call, since the hook may see the injected
        // key-down before the call returns.
        keybd_event(BYTE(originalKey & 0xFF), 0x45, 0, MARKER_ORIGINAL_KEY);
        resentKeys.append(originalKey);
        return Outcome::Ran;
    }
    // Neither a host action nor a macro: the warning was shown.
    return Outcome::Ended;
}

// The result of the query is not looked at: an empty group is what RunVariant and PexilKeyHandler
// take as an unset variant.
QString GroupAt(const XmlFunctionQt* function, const VariantKey& key, int press, int modifiers)
{
    QString group;
    function->GetActionAttribute(key.input, key.mode, key.selection, press, modifiers, FUNCTION_ATTR_GROUP, group);
    return group;
}

// Decides which "No modifier" variant the fallbacks ask for: the global one with count 0, or the
// objects one with the count at hand.
bool NoModifierIsGlobal(const XmlFunctionQt* function)
{
    bool present = false;
    return function->GetInputGlobal(INPUT_TYPE_NO_MODIFIER, present);
}

void RunFallbackChain(XmlFunctionQt* function, int kind, const VariantKey& key, int level, int count,
                      int modifiers)
{
    // For an Editable Poly key in vertex mode with count 3, the chain asks for the default
    // variant, or the global one if there is none, with count 0, then for the same pair with count
    // 3. "Override Mode" comes last, because the level is not 0.
    const QString id = function->GetId();
    // The unique_ptr owns each record, so assigning to found frees the one before. A null record
    // means that there is nothing to run at that key.
    auto record = [&](const QString& input, const QString& mode, int selection) {
        return std::unique_ptr<ValdruneAction>(
            function->CreateAction(kind, id, input, mode, selection, count, modifiers));
    };
    // In objects mode the context's own default and global variants are passed over, and the chain
    // starts at "No modifier".
    const bool objects = key.mode == MODE_NAME_OBJECTS;

    // The context's own default (or global) variant, without a selection.
    std::unique_ptr<ValdruneAction> found = record(key.input, MODE_NAME_DEFAULT, 0);
    if (!objects && !found)
        found = record(key.input, MODE_NAME_GLOBAL, 0);
    // The probe really runs the variant. If that fails, this chain goes on by itself, whereas the
    // later calls are final here and leave any further steps to PexilVoiceHandler.
    if (!objects && found && PexilVoiceHandler(found.get(), true))
        return;

    // The same with the selection.
    found = record(key.input, MODE_NAME_DEFAULT, key.selection);
    if (!objects && !found)
        found = record(key.input, MODE_NAME_GLOBAL, key.selection);
    if (!objects && found) {
        PexilVoiceHandler(found.get(), false);
        return;
    }

    // "No modifier", then "Override Mode".
    QString mode = key.mode;
    int selection = key.selection;
    if (mode.isEmpty() || mode == MODE_NAME_GLOBAL || mode == MODE_NAME_OBJECTS) {
        const bool global = NoModifierIsGlobal(function);
        mode = global ? MODE_NAME_GLOBAL : MODE_NAME_OBJECTS;
        if (global)
            selection = 0;
    }
    found = record(INPUT_TYPE_NO_MODIFIER, mode, selection);
    // At a sub-object level the "No modifier" record is dropped even when it exists, and "Override
    // Mode" takes its place.
    if (level != 0 || !found)
        found = record(INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0);
    if (!found)
        return;
    PexilVoiceHandler(found.get(), false);
}

// Keeps the gesture's key text for the length of one gesture.
class GestureScope {
public:
    // Restoring the previous text instead of clearing it lets gestures nest: one that starts while
    // a message box runs its event loop leaves the outer gesture's text as it was.
    explicit GestureScope(const QString& keyText) : m_Previous(gestureKeyText) { gestureKeyText = keyText; }
    ~GestureScope() { gestureKeyText = m_Previous; }
    GestureScope(const GestureScope&) = delete;
    GestureScope& operator=(const GestureScope&) = delete;

private:
    QString m_Previous;
};

} // namespace

bool DetectKeyContext(bool override, KeyContext& context)
{
    Interface* core = GetCOREInterface();
    if (!core)
        return false;
    // Wipes whatever the caller passed in, so a field that the chosen path does not set has its
    // default value.
    context = KeyContext();
    BaseObject* panel = GetCurEditObject(core);
    context.panelShowsObject = panel != nullptr;
    context.selectedNodes = GetSelNodeCount(core);
    if (override) {
        context.input = INPUT_TYPE_OVERRIDE_MODE;
        context.contextNumber = kContextNone;
        context.level = 0;
        return true;
    }
    // The panel's object counts only with at least one node selected. With none, the next test
    // gives "No modifier" even if the panel shows something.
    if (panel && context.selectedNodes >= 1) {
        ApplyObject(panel, context);
        return true;
    }
    if (context.selectedNodes == 0) {
        context.input = INPUT_TYPE_NO_MODIFIER;
        context.contextNumber = kContextNoModifier;
        return true;
    }
    const TimeValue t = core->GetTime();
    // Without a panel object, the evaluated objects of the nodes are compared by class. Three
    // nodes that all evaluate to Editable Poly give that context, with the level read from the
    // first; a null object breaks the match.
    Object* first = GetSelNode(core, 0)->EvalWorldState(t).obj;
    bool sameClass = first != nullptr;
    for (int i = 1; sameClass && i < context.selectedNodes; ++i) {
        Object* other = GetSelNode(core, i)->EvalWorldState(t).obj;
        sameClass = other && other->ClassID() == first->ClassID();
    }
    if (sameClass) {
        ApplyObject(first, context);
        return true;
    }
    // The classes differ or an object is null. A single context class among them leaves the
    // context undecided, while a mix without any, such as a box and a sphere, is plain "No
    // modifier".
    int contextObjects = 0;
    for (int i = 0; i < context.selectedNodes; ++i) {
        if (IsContextClass(GetSelNode(core, i)->EvalWorldState(t).obj))
            ++contextObjects;
    }
    if (contextObjects > 0) {
        context.input = QString("");
        context.contextNumber = kContextNone;
    } else {
        context.input = INPUT_TYPE_NO_MODIFIER;
        context.contextNumber = kContextNoModifier;
    }
    return true;
}

void PexilKeyHandler(int vkCode, int count, int modifiers, bool override)
{
    KeyContext context;
    if (!DetectKeyContext(override, context))
        return;
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    if (!profile || !layout)
        return;
    // The virtual key leads to a key id in the layout, the id to a function id in the profile, and
    // that to the function. A gap at any step ends the gesture with nothing run.
    const int keyId = layout->GetKeyIdByVirt(vkCode);
    if (keyId < 0)
        return;
    XmlFunctionQt* function = Valdrune::GetFunctionById(profile->GetFunctionOfKey(keyId));
    if (!function)
        return;
    const int kind = function->GetDependent();
    VariantKey key;
    if (!ApplyKeyRules(context, kind, function, override, GetCOREInterface(), key))
        return;
    GestureScope scope(layout->GetKeyText(keyId));

    QDomNode globalMode;
    // At level 0, a global key of an input other than "No modifier" skips the direct run when the
    // function has that mode. The chain then asks for the default variant ahead of the global one,
    // which a direct run would take first.
    const bool straightToFallback = context.level == 0 && key.mode == MODE_NAME_GLOBAL &&
                                    key.input != INPUT_TYPE_NO_MODIFIER &&
                                    function->FindMode(key.input, MODE_NAME_GLOBAL, globalMode);
    if (!straightToFallback) {
        const QString group = GroupAt(function, key, count, modifiers);
        if (!group.isEmpty()) {
            const Outcome outcome = RunVariant(function, kind, key, count, modifiers, group, vkCode);
            if (outcome == Outcome::Ran) {
                RedrawViewports();
                return;
            }
            if (outcome == Outcome::Ended)
                return;
        }
    }
    RunFallbackChain(function, kind, key, context.level, count, modifiers);
}

bool PexilVoiceHandler(ValdruneAction* action, bool probe)
{
    if (!action)
        return false;
    const QString recordInput = action->GetModifierClassName();
    const QString recordMode = action->GetMode();
    const int recordSelection = action->GetSelection();
    const int press = action->GetPress();
    const int modifiers = action->GetModifiers();
    const QString recordGroup = action->GetGroup();
    const int kind = action->GetKind();
    XmlFunctionQt* function = Valdrune::GetFunctionById(action->GetFunctionId());
    if (!function)
        return false;

    const bool overrideRecord = recordInput == INPUT_TYPE_OVERRIDE_MODE;
    KeyContext context;
    if (!DetectKeyContext(overrideRecord, context))
        return false;
    VariantKey current;
    if (!ApplyKeyRules(context, kind, function, overrideRecord, GetCOREInterface(), current))
        return false;

    VariantKey key;
    if (overrideRecord) {
        key.input = INPUT_TYPE_OVERRIDE_MODE;
        key.mode = MODE_NAME_GLOBAL;
        key.selection = 0;
    } else {
        // A "No modifier" record passes this test in every context, but the mode test still
        // applies: its objects variant is refused while the current mode is vertex.
        if (recordInput != current.input && recordInput != INPUT_TYPE_NO_MODIFIER)
            return false;
        // A "default" record, and the record of a global input (which
        // ignores the sub-object level), fit any mode of the context.
        if (recordMode != MODE_NAME_DEFAULT && recordMode != MODE_NAME_GLOBAL && recordMode != current.mode)
            return false;
        // The lookup uses the record's own mode and count; the current key serves only for the
        // checks before it.
        key.input = recordInput;
        key.mode = recordMode;
        key.selection = recordSelection;
    }

    const QString group = GroupAt(function, key, press, modifiers);
    // Refuses a record whose group differs from what the function holds now, for instance after
    // the variant was edited. Two empty groups match and lead to NotRun.
    if (group != recordGroup)
        return false;
    // A record carries no key to re-send: "Original key behavior" runs
    // nothing here.
    const Outcome outcome = RunVariant(function, kind, key, press, modifiers, group, -1);
    // Leaves before the redraw and before the fallbacks, so a probing caller keeps control of what
    // is tried next.
    if (probe)
        return outcome == Outcome::Ran;
    if (outcome == Outcome::Ran) {
        RedrawViewports();
        return true;
    }
    if (outcome == Outcome::Ended)
        return false;

    // Nothing ran (an unset variant, or custom code without a script).
    const QString id = function->GetId();
    std::unique_ptr<ValdruneAction> next;
    // The steps go one way: a default record leads to "No modifier", any other record except an
    // override one leads to "Override Mode", and the global record there leads nowhere. The
    // recursion therefore ends after two further calls at most.
    if (recordMode == MODE_NAME_DEFAULT) {
        const QString mode = NoModifierIsGlobal(function) ? MODE_NAME_GLOBAL : MODE_NAME_OBJECTS;
        const int selection = mode == MODE_NAME_GLOBAL ? 0 : recordSelection;
        next.reset(function->CreateAction(kind, id, INPUT_TYPE_NO_MODIFIER, mode, selection, press, modifiers));
    } else if (!overrideRecord) {
        next.reset(function->CreateAction(kind, id, INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0, press, modifiers));
    }
    if (!next)
        return false;
    return PexilVoiceHandler(next.get(), false);
}

bool ActionPerformed(int vkCode, int modifiers)
{
    if (!GetCOREInterface())
        return false;
    return ActionPerformed(vkCode, modifiers, Valdrune::GetSelectedProfile(), Valdrune::GetCurrentLayout());
}

// Builds input, mode and count on its own instead of calling ApplyKeyRules, so a change to the
// rules there has to be weighed here too.
bool ActionPerformed(int vkCode, int modifiers, XmlProfileQt* profile, XmlLayoutQt* layout)
{
    Interface* core = GetCOREInterface();
    if (!core)
        return false;
    // Called from the keyboard hook: the cheap tests come first.
    if (!profile || !layout)
        return false;
    const int keyId = layout->GetKeyIdByVirt(vkCode);
    if (keyId < 0)
        return false;
    XmlFunctionQt* function = Valdrune::GetFunctionById(profile->GetFunctionOfKey(keyId));
    if (!function)
        return false;
    const int kind = function->GetDependent();

    // A context only with an object in the modify panel and several nodes.
    BaseObject* panel = GetCurEditObject(core);
    QString input;
    int contextNumber = kContextNone;
    int level = 0;
    if (panel && GetSelNodeCount(core) > 1) {
        contextNumber = ContextObject::Classify(panel, level);
        // "No modifier" is folded into no context, which leaves the input null. The two global
        // kinds then answer false, and the context kind asks for the global mode.
        if (contextNumber == kContextNoModifier)
            contextNumber = kContextNone;
        input = InputOfContext(contextNumber);
    }

    QString mode;
    int selection = 0;
    if (kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_GLOBAL || IsOwnInputKind(kind)) {
        if ((kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_GLOBAL) && input.isEmpty())
            return false;
        // These kinds replace whatever the panel gave with their own input, so unlike the two
        // global kinds they need no context.
        if (IsOwnInputKind(kind))
            input = OwnInputOfKind(kind);
        mode = MODE_NAME_GLOBAL;
    } else if (kind == FUNCTION_KIND_CONTEXT && contextNumber == kContextNone) {
        mode = MODE_NAME_GLOBAL;
    } else {
        // The selection data of the context by level.
        BitArray bits;
        // A kind that gets here without a context matches none of the branches, leaves this false
        // and so answers false.
        bool haveData = false;
        if (contextNumber == kContextEditablePoly) {
            EditablePolyInterface* poly = ContextObject::EditablePolyOf(panel);
            const MNMesh* mesh = poly ? poly->GetMesh() : nullptr;
            haveData = mesh != nullptr;
            if (mesh && (level == POLY_LEVEL_VERTEX))
                mesh->GetVertexSelection(bits);
            else if (mesh && (level == POLY_LEVEL_EDGE || level == POLY_LEVEL_BORDER))
                mesh->GetEdgeSelection(bits);
            else if (mesh && (level == POLY_LEVEL_FACE || level == POLY_LEVEL_ELEMENT))
                mesh->GetFaceSelection(bits);
        } else if (contextNumber == kContextEditPoly) {
            EditPolyInterface* editPoly = ContextObject::EditPolyOf(panel);
            haveData = editPoly != nullptr;
            if (editPoly)
                bits = editPoly->GetSelection(level, core->GetTime());
        } else if (contextNumber == kContextUnwrap) {
            UnwrapInterface* unwrap = nullptr;
            UnwrapInterface2* unwrap2 = nullptr;
            // Level 0 fails this test, so for Unwrap UVW the answer is false there, and the
            // objects mode further down is reached by the two poly contexts only.
            haveData = ContextObject::UnwrapOf(panel, unwrap, unwrap2) && level >= 1 && level <= 3;
            if (haveData) {
                INode* node = GetSelNode(core, 0);
                bits = level == 1   ? unwrap2->GetSelectedTextureVertices(node)
                       : level == 2 ? unwrap2->GetSelectedTextureEdges(node)
                                    : unwrap2->GetSelectedTextureFaces(node);
            }
        }
        if (!haveData)
            return false;
        if (level == 0) {
            mode = MODE_NAME_OBJECTS;
        } else if (contextNumber == kContextUnwrap) {
            if (!UnwrapLevelMode(level, mode))
                return false;
        } else {
            // PolyLevel is called for the mode name and the level check alone; the count is taken
            // from the bits gathered before.
            int unused = 0;
            if (!PolyLevel(nullptr, level, mode, unused))
                return false;
        }
        // The conditional binds more loosely than the ||, so either test on its own makes the
        // count 0.
        selection = kind == FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL || level == 0 ? 0 : CountSetBits(bits);
    }
    QDomNode action;
    return function->HasAssignment(input, mode, selection, modifiers, action);
}

} // namespace ValdruneQt
