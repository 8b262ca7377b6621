#include "kfunctionversions.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QList>
#include <QStringList>
#include <memory>

#include "kfunctions.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

namespace {

// String ids of the exported package: the element that holds a shortcut and
// its scripts, and the leading text (the XML declaration).
constexpr int kExportPackageTextId = 51;
constexpr int kExportLeadTextId = 52;

const QString kInputTypes[] = {INPUT_TYPE_EDITABLE_POLY, INPUT_TYPE_EDIT_POLY, INPUT_TYPE_UNWRAP_UVW};

// The action elements of the document whose parent is an input (of the type,
// when one is given), in document order.
QList<QDomElement> InputActions(const XmlFunctionQt& function, const QString* type = nullptr)
{
    QList<QDomElement> actions;
    const QDomNodeList all = function.GetDocument().elementsByTagName(FUNCTION_ELEMENT_ACTION);
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement action = all.item(i).toElement();
        const QDomElement parent = action.parentNode().toElement();
        if (parent.isNull() || parent.tagName() != FUNCTION_ELEMENT_INPUT)
            continue;
        if (type && parent.attribute(FUNCTION_ATTR_TYPE) != *type)
            continue;
        actions.append(action);
    }
    return actions;
}

int IntAttribute(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toInt();
}

bool CreatePath(XmlFunctionQt& function, const QString& input, const QString& mode, int selection, int modifiers,
                int press)
{
    QDomNode node;
    return function.GetOrCreatePress(input, mode, selection, modifiers, press, node);
}

} // namespace

bool HasNoModifierMode(const XmlFunctionQt& function, const QString& mode)
{
    const QDomNodeList all = function.GetDocument().elementsByTagName(FUNCTION_ELEMENT_ACTION);
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement action = all.item(i).toElement();
        const QDomElement parent = action.parentNode().toElement();
        if (parent.isNull() || parent.tagName() != FUNCTION_ELEMENT_INPUT)
            continue;
        if (!parent.hasAttribute(FUNCTION_ATTR_TYPE))
            return false;
        if (parent.attribute(FUNCTION_ATTR_TYPE) != INPUT_TYPE_NO_MODIFIER)
            continue;
        if (!action.hasAttribute(FUNCTION_ATTR_MODE))
            return false;
        if (action.attribute(FUNCTION_ATTR_MODE) == mode)
            return true;
    }
    return false;
}

void UpgradeDependent(XmlFunctionQt& function)
{
    switch (function.GetDependent()) {
    case FUNCTION_KIND_LEGACY_GLOBAL: {
        QDomNode input;
        if (!function.FindInput(INPUT_TYPE_NO_MODIFIER, input) || !HasNoModifierMode(function, MODE_NAME_OBJECTS))
            return;
        for (const QDomElement& action : InputActions(function, &INPUT_TYPE_NO_MODIFIER)) {
            if (action.attribute(FUNCTION_ATTR_MODE) == MODE_NAME_OBJECTS)
                function.SetNodeAttribute(action, FUNCTION_ATTR_MODE, MODE_NAME_GLOBAL);
        }
        return;
    }
    case 0:
        function.SetDependent(FUNCTION_KIND_LEGACY_CONTEXT);
        return;
    default:
        // 1102 and the current kinds need no repair.
        return;
    }
}

bool RenameObjectsModeToGlobal(XmlFunctionQt& function)
{
    const QDomNodeList modes = function.GetDocument().elementsByTagName(FUNCTION_ELEMENT_MODE);
    for (int i = 0; i < modes.size(); ++i) {
        const QDomElement mode = modes.item(i).toElement();
        const QDomElement input = mode.parentNode().parentNode().toElement();
        if (input.isNull() || input.attribute(FUNCTION_ATTR_TYPE) != INPUT_TYPE_NO_MODIFIER)
            continue;
        if (mode.attribute(FUNCTION_ATTR_NAME) != MODE_NAME_OBJECTS)
            continue;
        function.SetNodeAttribute(mode, FUNCTION_ATTR_NAME, MODE_NAME_GLOBAL);
        break;
    }

    // Every variant in mode "objects" moves, not only the first: the current
    // kinds ask for "global" only, and a variant left behind would never run
    // again. A "global" variant of the same key that stood earlier would now
    // shadow the moved one, so the moved one goes in front of it: the key
    // keeps doing what it did.
    for (QDomElement action : InputActions(function, &INPUT_TYPE_NO_MODIFIER)) {
        if (action.attribute(FUNCTION_ATTR_MODE) != MODE_NAME_OBJECTS)
            continue;
        function.SetNodeAttribute(action, FUNCTION_ATTR_MODE, MODE_NAME_GLOBAL);
        const QDomNode first =
            function.FindAction(INPUT_TYPE_NO_MODIFIER, MODE_NAME_GLOBAL, IntAttribute(action, FUNCTION_ATTR_SELECTION),
                                IntAttribute(action, FUNCTION_ATTR_PRESS), IntAttribute(action, FUNCTION_ATTR_MODIFIERS));
        if (!first.isNull() && first != action) {
            first.parentNode().insertBefore(action, first);
            function.InvalidateLookups();
        }
    }
    return true;
}

bool ConvertToCurrentVersion(XmlFunctionQt& function)
{
    const int kind = function.GetDependent();

    auto copy = std::make_unique<XmlFunctionQt>();
    copy->SetFileName(function.GetFileName());
    copy->CopyContent(&function);

    const QDomNodeList inputs = function.GetDocument().elementsByTagName(FUNCTION_ELEMENT_INPUT);
    for (int i = 0; i < inputs.size(); ++i) {
        const QString type = inputs.item(i).toElement().attribute(FUNCTION_ATTR_TYPE);
        if (kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL)
            copy->SetInputGlobal(type, true);
        QDomNode modes;
        if (!copy->FindModes(type, modes) && !copy->GetOrCreateModes(type, modes))
            return false;
        const QList<QDomElement> actions = InputActions(function, &type);
        for (const QDomElement& action : actions) {
            if (!action.hasAttribute(FUNCTION_ATTR_MODE) || !action.hasAttribute(FUNCTION_ATTR_SELECTION) ||
                !action.hasAttribute(FUNCTION_ATTR_PRESS) || !action.hasAttribute(FUNCTION_ATTR_MODIFIERS))
                continue;
            CreatePath(*copy, type, action.attribute(FUNCTION_ATTR_MODE), IntAttribute(action, FUNCTION_ATTR_SELECTION),
                       IntAttribute(action, FUNCTION_ATTR_MODIFIERS), IntAttribute(action, FUNCTION_ATTR_PRESS));
        }
        if (actions.isEmpty()) {
            CreatePath(*copy, type, MODE_NAME_GLOBAL, 0, 3, 1);
            copy->SetInputGlobal(type, true);
        }
    }

    copy->SetProperty(FUNCTION_PROP_VERSION, FUNCTION_VERSION_CURRENT);

    switch (kind) {
    case FUNCTION_KIND_CLASSIC:
        copy->RenameInput(INPUT_TYPE_CLASSIC, INPUT_TYPE_NO_MODIFIER);
        copy->SetInputGlobal(INPUT_TYPE_NO_MODIFIER, true);
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    case FUNCTION_KIND_MULTI_PRESS:
        if (!copy->RenameInput(INPUT_TYPE_MULTI_PRESS, INPUT_TYPE_NO_MODIFIER))
            copy->RenameInput(INPUT_TYPE_MULTI_TAP, INPUT_TYPE_NO_MODIFIER);
        copy->SetInputGlobal(INPUT_TYPE_NO_MODIFIER, true);
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    case FUNCTION_KIND_MULTI_TAP:
        copy->RenameInput(INPUT_TYPE_MULTI_TAP, INPUT_TYPE_NO_MODIFIER);
        copy->SetInputGlobal(INPUT_TYPE_NO_MODIFIER, true);
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    case FUNCTION_KIND_LEGACY_GLOBAL:
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    case FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL: {
        for (const QString& type : kInputTypes)
            copy->SetInputGlobal(type, true);
        QDomNode input;
        if (copy->FindInput(INPUT_TYPE_NO_MODIFIER, input)) {
            copy->SetInputGlobal(INPUT_TYPE_NO_MODIFIER, true);
            RenameObjectsModeToGlobal(*copy);
        }
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    }
    case FUNCTION_KIND_LEGACY_CONTEXT:
        copy->SetDependent(FUNCTION_KIND_CONTEXT);
        break;
    default:
        break;
    }

    function.CopyContent(copy.get());
    // The content now differs from the file: it must be saved, and a later
    // save at shutdown must not skip it.
    function.SetClean(false);
    return true;
}

void EnsureOverrideMode(XmlFunctionQt& function)
{
    QDomNode input, modes;
    if (function.FindInput(INPUT_TYPE_OVERRIDE_MODE, input) && function.FindModes(INPUT_TYPE_OVERRIDE_MODE, modes))
        return;
    function.GetOrCreateInput(INPUT_TYPE_OVERRIDE_MODE, input);
    function.SetInputGlobal(INPUT_TYPE_OVERRIDE_MODE, true);
    if (function.FindInput(INPUT_TYPE_OVERRIDE_MODE, input) && function.GetOrCreateModes(INPUT_TYPE_OVERRIDE_MODE, modes))
        CreatePath(function, INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0, 3, 1);
}

void EnsureDefaultModes(XmlFunctionQt& function)
{
    for (const QString& type : kInputTypes) {
        QDomNode input, modes;
        if (function.FindInput(type, input) && !function.FindModes(type, modes))
            CreatePath(function, type, MODE_NAME_DEFAULT, 0, 3, 1);
    }
}

bool UpgradeImportedFunction(XmlFunctionQt& function)
{
    UpgradeDependent(function);
    bool converted = true;
    if (function.GetVersion().toInt() < FUNCTION_VERSION_CURRENT.toInt())
        converted = ConvertToCurrentVersion(function);
    EnsureOverrideMode(function);
    EnsureDefaultModes(function);
    // Written whatever changed: the shortcut came from outside and is not in
    // its file yet. An unsaved document's save reports its own failure.
    function.SetClean(false);
    const bool saved = function.Save();
    return converted && saved;
}

QString GetExportText(const XmlFunctionQt& function, const XmlCustomScripts* scripts)
{
    QStringList ids;
    if (!function.GetVersion().isEmpty()) {
        // Versionless shortcuts keep script text here, not ids.
        const QDomNodeList actions = function.GetDocument().elementsByTagName(FUNCTION_ELEMENT_ACTION);
        for (int i = 0; i < actions.size(); ++i) {
            const QString id = actions.item(i).toElement().attribute(FUNCTION_ATTR_MAXSCRIPT);
            if (!id.isEmpty())
                ids.append(id);
        }
    }

    QDomDocument exported;
    exported.setContent(GetQString(kExportLeadTextId), false);
    const QDomNode root = function.GetRootElement();
    if (root.isNull())
        return QString();

    if (ids.isEmpty()) {
        exported.appendChild(exported.importNode(root, true));
        return exported.toString(1);
    }

    // Without the scripts the package would name scripts it does not carry.
    const QString packageName = GetQString(kExportPackageTextId);
    if (!scripts || packageName.isEmpty())
        return QString();
    QDomElement package = exported.createElement(packageName);
    package.appendChild(exported.importNode(root, true));
    const QDomDocument block = scripts->ExportScripts(ids);
    package.appendChild(exported.importNode(block.documentElement(), true));
    exported.appendChild(package);
    return exported.toString(1);
}

bool ExportFunctionToFile(const XmlFunctionQt& function, const XmlCustomScripts* scripts, const QString& path)
{
    const QString text = GetExportText(function, scripts);
    if (text.isEmpty())
        return false;
    XmlDocumentQt file;
    if (!file.SetContent(text))
        return false;
    return file.SaveToFile(path) == 0;
}

} // namespace ValdruneQt
