// Fuzz target of the shortcut document (XmlFunctionQt): any bytes through
// the constructor the store reads shortcut files with, its getters and
// lookups, a few edits through its setters, then the round trip.
#include <QDomElement>
#include <QDomNodeList>

#include "fuzz_document.h"
#include "kxmlfunctionqt.h"

using namespace ValdruneQt;

namespace {

// The same name goes to the constructor for the fuzz bytes and for the reloaded file, and it is
// also the name of the saved file in the scratch folder. A getter that depends on it therefore
// cannot differ between the two documents.
const QString kFileName = QStringLiteral("fuzzshortcut.xml");

// Every action's key as the document holds it, with what the lookups give.
QString Actions(XmlFunctionQt& function)
{
    QStringList lines;
    const QDomNodeList inputs = function.GetDocument().elementsByTagName(FUNCTION_ELEMENT_INPUT);
    // The cap bounds the work of one run: inputs past the sixteenth are not looked up here, though
    // the round trip still compares their text.
    for (int i = 0; i < inputs.size() && i < 16; ++i) {
        const QDomElement input = inputs.item(i).toElement();
        const QString type = input.attribute(FUNCTION_ATTR_TYPE);
        QStringList modes;
        function.GetModeNames(type, modes);
        bool present = false;
        const bool global = function.GetInputGlobal(type, present);
        lines << fuzz::Fields({QStringLiteral("input"), type, QString::number(global), QString::number(present),
                               modes.join(QLatin1Char(','))});
        // The limit of 64 counts the lines of all inputs together, input lines included. If the
        // first input holds 100 actions, it gives its own line and 63 action lines; each later
        // input then adds just its own line, so 16 inputs end at 79.
        for (QDomElement action = input.firstChildElement(FUNCTION_ELEMENT_ACTION); !action.isNull() && lines.size() < 64;
             action = action.nextSiblingElement(FUNCTION_ELEMENT_ACTION)) {
            const QString mode = action.attribute(FUNCTION_ATTR_MODE);
            // toInt gives 0 for a missing or unreadable number, so such an action is looked up
            // under 0 and the lookups may answer for another action or none.
            const int selection = action.attribute(FUNCTION_ATTR_SELECTION).toInt();
            const int press = action.attribute(FUNCTION_ATTR_PRESS).toInt();
            const int modifiers = action.attribute(FUNCTION_ATTR_MODIFIERS).toInt();
            // Empty texts and zeros to start with, so a lookup that finds nothing and leaves its
            // outputs alone still gives the same line before and after the round trip.
            QString group, category, script, host, macro, macroCategory, macroName, internal, file;
            int tableId = 0, actionId = 0, macroId = 0;
            function.GetActionGroup(type, mode, selection, press, modifiers, group);
            function.GetActionCategory(type, mode, selection, press, modifiers, category);
            function.GetActionMaxScript(type, mode, selection, press, modifiers, script);
            function.GetHostAction(type, mode, selection, press, modifiers, host, tableId, actionId);
            function.GetMacro(type, mode, selection, press, modifiers, macro, macroId, macroCategory, macroName,
                              internal, file);
            QDomNode assigned;
            // This lookup takes no press: two actions differing only in their press ask it the
            // same question.
            const bool hasAssignment = function.HasAssignment(type, mode, selection, modifiers, assigned);
            const QDomNode found = function.FindAction(type, mode, selection, press, modifiers);
            lines << fuzz::Fields({mode, QString::number(selection), QString::number(press),
                                   QString::number(modifiers),
                                   QString::number(function.HasAction(type, mode, selection, press, modifiers)),
                                   QString::number(hasAssignment),
                                   QString::number(int(XmlFunctionQt::GetActionKind(found))), group, category,
                                   script, host, QString::number(tableId), QString::number(actionId), macro,
                                   QString::number(macroId), macroCategory, macroName, internal, file});
        }
    }
    return fuzz::Lines(lines);
}

// Getters runs on the document as read, on the edited one just before its save, and on the
// reloaded one; Run compares the last two.
struct FunctionRoundTrip : fuzz::DeviceRoundTrip<XmlFunctionQt> {
    FunctionRoundTrip() : DeviceRoundTrip(kFileName) {}
    QString Getters(XmlFunctionQt& function) const override
    {
        QStringList lines;
        lines << function.GetName() << function.GetId() << function.GetVersion()
              << QString::number(function.GetDependent()) << QString::number(function.GetForceVi())
              << QString::number(function.GetFunctionKind()) << QString::number(function.GetDocType());
        QList<ScriptRecord> scripts;
        lines << QString::number(function.CollectScripts(scripts));
        for (const ScriptRecord& s : scripts)
            lines << fuzz::Fields({QStringLiteral("script"), s.input, s.mode, QString::number(s.selection),
                                   QString::number(s.press), QString::number(s.modifiers), s.name, s.text});
        lines << Actions(function);
        return fuzz::Lines(lines);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeHost(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FunctionRoundTrip roundTrip;
    // Load builds the document with make_unique, so the pointer is never null, even for empty
    // input.
    std::unique_ptr<XmlFunctionQt> function = roundTrip.Load(fuzz::Bytes(data, size));
    // The text is dropped: this call only exercises the getters on the raw input, before the edits
    // change it.
    roundTrip.Getters(*function);

    // Edits a user makes in the editor: an action on a key, its script, a
    // second press, the dependent kind, then one taken away again.
    const QString input = INPUT_TYPE_NO_MODIFIER;
    const QString mode = MODE_NAME_GLOBAL;
    // The numbers are selection 0, press 1 and modifiers 2, the order the lookups in Actions use.
    function->NewAction(input, mode, 0, 1, 2, ACTION_GROUP_CUSTOM_CODE);
    function->SetActionMaxScript(input, mode, 0, 1, 2, QStringLiteral("0123456789abcdef0123456789abcdef"));
    // Only the press differs from the action above, so both share one input, mode, selection and
    // modifiers.
    function->NewAction(input, mode, 0, 2, 2, QStringLiteral("Main UI"));
    function->SetHostAction(input, mode, 0, 2, 2, QStringLiteral("Move"), 0, 50001);
    // Selection 1 without modifiers keeps this pair of calls off the two actions made above, which
    // must reach the save.
    function->NewEmptyAction(input, mode, 1, 1, 0);
    function->DeleteAction(input, mode, 1, 1, 0);
    function->SetDependent(FUNCTION_KIND_GLOBAL);
    function->SetForceVi(true);
    // Called before Run, so whatever it may change in the document is already part of the state
    // being compared.
    function->GetExportText();

    roundTrip.Run(*function, roundTrip.SavePath());
    return 0;
}
