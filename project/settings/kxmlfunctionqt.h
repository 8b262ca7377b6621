// A shortcut (a "function" in the documents): what one key does for each host
// context, sub-object level, selection count, modifier combination and tap
// count. One shortcut is one XML document kept in its own file in the
// shortcuts folder.
//
// Under the root PEXIL_XML_FUNCTION there is one "properties" element and one
// "input" element per context. Each input holds the variant tree
// modes > mode > selection > modifiers > press, which lists the variant paths
// that exist, and one flat "action" element per variant that carries its full
// key (mode, selection, press, modifiers) and its target. Action lookups read
// only the action elements, in document order, first match wins.
#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "kxmldocumentqt.h"

class QIODevice;

namespace ValdruneQt {

class ValdruneAction;
class XmlCustomScripts;

// Shortcut kinds, the "dependent" property.
enum FunctionKind {
    FUNCTION_KIND_LEGACY_GLOBAL = 1100,
    FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL = 1101,
    FUNCTION_KIND_LEGACY_CONTEXT = 1102,
    FUNCTION_KIND_CLASSIC = 1103,
    FUNCTION_KIND_MULTI_PRESS = 1104,
    FUNCTION_KIND_SINGLE_TAP = 1105,
    FUNCTION_KIND_MULTI_TAP = 1106,
    FUNCTION_KIND_GLOBAL = 1107,
    FUNCTION_KIND_CONTEXT = 1108,
};

// What a variant runs, decided by its "group" (see XmlFunctionQt::GetActionKind).
enum ActionKind {
    ACTION_KIND_EMPTY = 0,       // "" or no group: unset, the key engine falls back
    ACTION_KIND_CUSTOM_CODE,     // "Custom Code": "maxscript" names a custom script
    ACTION_KIND_ORIGINAL_KEY,    // "Original key behavior": the key goes to the host
    ACTION_KIND_HOST_ACTION,     // any other group, with tableId/actionId
    ACTION_KIND_MACRO,           // any other group, with a macroId
};

// Element names.
inline const QString PEXIL_XML_FUNCTION = QStringLiteral("PEXIL_XML_FUNCTION");
inline const QString FUNCTION_ELEMENT_PROPERTIES = QStringLiteral("properties");
inline const QString FUNCTION_ELEMENT_INPUT = QStringLiteral("input");
inline const QString FUNCTION_ELEMENT_MODES = QStringLiteral("modes");
inline const QString FUNCTION_ELEMENT_MODE = QStringLiteral("mode");
inline const QString FUNCTION_ELEMENT_SELECTION = QStringLiteral("selection");
inline const QString FUNCTION_ELEMENT_MODIFIERS = QStringLiteral("modifiers");
inline const QString FUNCTION_ELEMENT_PRESS = QStringLiteral("press");
inline const QString FUNCTION_ELEMENT_ACTION = QStringLiteral("action");
inline const QString FUNCTION_ELEMENT_VOICE_COMMAND = QStringLiteral("voiceCommand");

// Attribute names of inputs, tree levels and actions.
inline const QString FUNCTION_ATTR_TYPE = QStringLiteral("type");
inline const QString FUNCTION_ATTR_GLOBAL = QStringLiteral("global");
inline const QString FUNCTION_ATTR_NAME = QStringLiteral("name");
inline const QString FUNCTION_ATTR_MODE = QStringLiteral("mode");
inline const QString FUNCTION_ATTR_SELECTION = QStringLiteral("selection");
inline const QString FUNCTION_ATTR_PRESS = QStringLiteral("press");
inline const QString FUNCTION_ATTR_MODIFIERS = QStringLiteral("modifiers");
inline const QString FUNCTION_ATTR_GROUP = QStringLiteral("group");
inline const QString FUNCTION_ATTR_CATEGORY = QStringLiteral("category");
inline const QString FUNCTION_ATTR_ACTION = QStringLiteral("action");
inline const QString FUNCTION_ATTR_TABLE_ID = QStringLiteral("tableId");
inline const QString FUNCTION_ATTR_ACTION_ID = QStringLiteral("actionId");
inline const QString FUNCTION_ATTR_MACRO_ID = QStringLiteral("macroId");
inline const QString FUNCTION_ATTR_MACRO_NAME = QStringLiteral("macroName");
inline const QString FUNCTION_ATTR_MACRO_CATEGORY = QStringLiteral("macroCategory");
inline const QString FUNCTION_ATTR_MACRO_INTERNAL_CATEGORY = QStringLiteral("macroInternalCategory");
inline const QString FUNCTION_ATTR_MACRO_FILE_NAME = QStringLiteral("macroFileName");
inline const QString FUNCTION_ATTR_MAXSCRIPT = QStringLiteral("maxscript");

// Properties of a shortcut.
inline const QString FUNCTION_PROP_NAME = QStringLiteral("name");
inline const QString FUNCTION_PROP_VERSION = QStringLiteral("version");
inline const QString FUNCTION_PROP_ID = QStringLiteral("id");
inline const QString FUNCTION_PROP_TIME = QStringLiteral("time");
inline const QString FUNCTION_PROP_DEPENDENT = QStringLiteral("dependent");
inline const QString FUNCTION_PROP_FORCEVI = QStringLiteral("forcevi");

// Format versions: the template's, and the current one.
inline const QString FUNCTION_VERSION_TEMPLATE = QStringLiteral("1002");
inline const QString FUNCTION_VERSION_CURRENT = QStringLiteral("1003");

// Input types: the host contexts, then the inputs of older kinds.
inline const QString INPUT_TYPE_EDITABLE_POLY = QStringLiteral("Editable Poly");
inline const QString INPUT_TYPE_EDIT_POLY = QStringLiteral("Edit Poly");
inline const QString INPUT_TYPE_UNWRAP_UVW = QStringLiteral("Unwrap UVW");
inline const QString INPUT_TYPE_NO_MODIFIER = QStringLiteral("No modifier");
inline const QString INPUT_TYPE_OVERRIDE_MODE = QStringLiteral("Override Mode");
inline const QString INPUT_TYPE_CLASSIC = QStringLiteral("3DSMax Classic");
inline const QString INPUT_TYPE_MULTI_PRESS = QStringLiteral("MultiPress");
inline const QString INPUT_TYPE_SINGLE_TAP = QStringLiteral("SingleTap");
inline const QString INPUT_TYPE_MULTI_TAP = QStringLiteral("MultiTap");
inline const QString INPUT_TYPE_MULTI_TAP_MODE = QStringLiteral("MultiTapMode");
inline const QString INPUT_TYPE_MULTI_TAP_SUBOBJECT = QStringLiteral("MultiTapSubobject");

// Mode names, and the plural display words of the editor and viewer.
inline const QString MODE_NAME_GLOBAL = QStringLiteral("global");
inline const QString MODE_NAME_OBJECTS = QStringLiteral("objects");
inline const QString MODE_NAME_VERTEX = QStringLiteral("vertex");
inline const QString MODE_NAME_EDGE = QStringLiteral("edge");
inline const QString MODE_NAME_BORDER = QStringLiteral("border");
inline const QString MODE_NAME_POLYGON = QStringLiteral("polygon");
inline const QString MODE_NAME_ELEMENT = QStringLiteral("element");
inline const QString MODE_NAME_DEFAULT = QStringLiteral("default");
inline const QString MODE_NAME_OVERRIDE = QStringLiteral("override");
inline const QString MODE_WORD_VERTICES = QStringLiteral("vertices");
inline const QString MODE_WORD_EDGES = QStringLiteral("edges");
inline const QString MODE_WORD_POLYGONS = QStringLiteral("polygons");
inline const QString MODE_WORD_BORDERS = QStringLiteral("borders");
inline const QString MODE_WORD_ELEMENTS = QStringLiteral("elements");

// Group texts with a meaning of their own.
inline const QString ACTION_GROUP_CUSTOM_CODE = QStringLiteral("Custom Code");
inline const QString ACTION_GROUP_ORIGINAL_KEY = QStringLiteral("Original key behavior");

// The base of the names the core store gives new shortcuts.
inline const QString DEFAULT_SHORTCUT_NAME = QStringLiteral("Default Shortcut");

// One inline script of an old document, as CollectScripts finds it.
struct ScriptRecord {
    QString input;
    QString mode;
    int selection = 0;
    int press = 0;
    int modifiers = 0;
    QString name;
    QString text;
};

// A variant key is (input, mode, selection, press, modifiers), in this order,
// in every member that takes one. UI thread only: lookups refresh an index
// held by the document.
class XmlFunctionQt : public XmlDocumentQt {
    Q_OBJECT
public:
    // An empty file name draws a new unique one; without content the document
    // starts from the shortcut template.
    explicit XmlFunctionQt(const QString& fileName = QString(), QIODevice* content = nullptr);
    ~XmlFunctionQt() override;

    // ---- Format -----------------------------------------------------------
    // Writes into the shortcuts folder. True and clean on success; on failure
    // the clean flag, unchanged, is returned.
    bool Save();
    QString GetName() const;
    QString GetId() const;
    QString GetVersion() const;
    // The kind; 0 when missing or not a number.
    int GetDependent() const;
    bool SetDependent(int kind);
    // True when "forcevi" is "1". A missing or empty value is written as "0"
    // first (which marks the document edited).
    bool GetForceVi();
    bool SetForceVi(bool forceVi);
    // The shape of the document: 1105, 1106 or 1108.
    int GetFunctionKind() const;
    // What a variant's action element runs.
    static ActionKind GetActionKind(const QDomNode& action);

    // ---- Variant choice ---------------------------------------------------
    QDomNode FindAction(const QString& input, const QString& mode, int selection, int press, int modifiers) const;
    bool HasAction(const QString& input, const QString& mode, int selection, int press, int modifiers) const;
    bool HasAssignment(const QString& input, const QString& mode, int selection, int modifiers,
                       QDomNode& action) const;
    QDomNode FindActionOrInput(const QString& input, const QString& mode, int selection, int press,
                               int modifiers) const;
    bool GetInputGlobal(const QString& input, bool& present) const;
    bool GetActionAttribute(const QString& input, const QString& mode, int selection, int press, int modifiers,
                            const QString& attribute, QString& value) const;
    bool GetActionGroup(const QString& input, const QString& mode, int selection, int press, int modifiers,
                        QString& value) const;
    bool GetActionCategory(const QString& input, const QString& mode, int selection, int press, int modifiers,
                           QString& value) const;
    bool GetActionMaxScript(const QString& input, const QString& mode, int selection, int press, int modifiers,
                            QString& value) const;
    bool GetHostAction(const QString& input, const QString& mode, int selection, int press, int modifiers,
                       QString& action, int& tableId, int& actionId) const;
    virtual bool GetMacro(const QString& input, const QString& mode, int selection, int press, int modifiers,
                          QString& action, int& macroId, QString& macroCategory, QString& macroName,
                          QString& macroInternalCategory, QString& macroFileName) const;
    // A new record for the variant, owned by the caller; null when there is
    // none. Kind and id come from the document, the arguments are not used.
    ValdruneAction* CreateAction(int kind, const QString& id, const QString& input, const QString& mode,
                                 int selection, int press, int modifiers) const;

    bool FindInput(const QString& type, QDomNode& input) const;
    bool FindModes(const QString& input, QDomNode& modes) const;
    bool FindMode(const QString& input, const QString& mode, QDomNode& node) const;
    // Appends; the list is not cleared first.
    bool GetModeNames(const QString& input, QStringList& names) const;
    bool FindSelection(const QString& input, const QString& mode, int selection, QDomNode& node) const;
    bool FindModifiers(const QString& input, const QString& mode, int selection, int modifiers,
                       QDomNode& node) const;
    bool FindPress(const QString& input, const QString& mode, int selection, int modifiers, int press,
                   QDomNode& node) const;
    bool HasSelections(const QString& input, const QString& mode) const;

    // ---- Editing ----------------------------------------------------------
    bool GetOrCreateInput(const QString& type, QDomNode& input);
    bool GetOrCreateModes(const QString& input, QDomNode& modes);
    bool GetOrCreateMode(const QString& input, const QString& mode, QDomNode& node);
    bool GetOrCreateSelection(const QString& input, const QString& mode, int selection, QDomNode& node);
    bool GetOrCreateModifiers(const QString& input, const QString& mode, int selection, int modifiers,
                              QDomNode& node);
    bool GetOrCreatePress(const QString& input, const QString& mode, int selection, int modifiers, int press,
                          QDomNode& node);

    // Puts the element in place as the variant of the key, replacing the
    // variant there, and writes the key on it. An element of another
    // document is imported first (the document never shares nodes).
    bool AddAction(const QString& input, const QString& mode, int selection, int press, int modifiers,
                   QDomNode action);
    bool NewEmptyAction(const QString& input, const QString& mode, int selection, int press, int modifiers);
    bool NewAction(const QString& input, const QString& mode, int selection, int press, int modifiers,
                   const QString& group);
    bool DeleteAction(const QString& input, const QString& mode, int selection, int press, int modifiers);
    bool SetActionGroup(const QString& input, const QString& mode, int selection, int press, int modifiers,
                        const QString& value);
    bool SetActionCategory(const QString& input, const QString& mode, int selection, int press, int modifiers,
                           const QString& value);
    bool SetActionMaxScript(const QString& input, const QString& mode, int selection, int press, int modifiers,
                            const QString& value);
    bool SetHostAction(const QString& input, const QString& mode, int selection, int press, int modifiers,
                       const QString& action, int tableId, int actionId);
    bool SetMacro(const QString& input, const QString& mode, int selection, int press, int modifiers,
                  const QString& action, int macroId, const QString& macroCategory, const QString& macroName,
                  const QString& macroInternalCategory, const QString& macroFileName);
    // Removes the target attributes; the key and "group" stay.
    void ClearActionTarget(const QString& input, const QString& mode, int selection, int press, int modifiers);
    bool AddEmptyAttribute(QDomNode element, const QString& name);
    bool SetAttributeValue(QDomNode element, const QString& name, const QString& value);

    bool RemovePress(const QString& input, const QString& mode, int selection, int modifiers, int press);
    bool DelSelectionModifier(const QString& input, const QString& mode, int selection, int modifiers);
    bool DeleteInput(const QString& type);

    // Block pastes: the clip's action elements are imported into this
    // document and re-keyed to the target place.
    bool PasteActions(const QString& input, const QString& mode, int selection, int modifiers, QDomNode clip);
    bool PasteSelection(const QString& input, const QString& mode, int selection, QDomNode clip);
    bool PasteMode(const QString& input, const QString& mode, QDomNode clip);

    bool RenameGlobalMode(const QString& input, const QString& name);
    bool SetModeSelection(const QString& input, const QString& mode, int selection);
    bool RenameInput(const QString& from, const QString& to);
    virtual bool SetInputGlobal(const QString& type, bool global);

    // Appends the inline scripts of the document; true when the list is not
    // empty afterwards.
    bool CollectScripts(QList<ScriptRecord>& scripts) const;

    // ---- Versions, conversion and export ----------------------------------
    // Kind repair before conversion: a kind-1100 shortcut's "No modifier"
    // variants in mode "objects" move to mode "global"; a shortcut without
    // kind becomes 1102.
    void UpgradeDependent();
    // Whether an action under the input "No modifier" has the mode.
    bool HasNoModifierMode(const QString& mode) const;
    // Rebuilds the shortcut in the current form (version "1003", kinds 1107
    // or 1108, variant tree paths for every variant) and marks it unsaved.
    // False, with the shortcut unchanged, when it has no shortcut root. The
    // caller saves.
    bool ConvertToCurrentVersion();
    // Under "No modifier": the first mode "objects" of the tree and the
    // variants in mode "objects" move to "global". Always true.
    bool RenameObjectsModeToGlobal();
    // The input "Override Mode" exists, marked global, with a variant tree.
    void EnsureOverrideMode();
    // Each of "Editable Poly", "Edit Poly", "Unwrap UVW" that exists has a
    // variant tree.
    void EnsureDefaultModes();
    // The exported text: the plain shortcut when it names no custom script,
    // else the package holding the shortcut and the scripts of the store's
    // custom scripts document that it names. Empty when the package cannot be
    // made (no scripts document for a shortcut that names scripts).
    QString GetExportText() const;
    // The same with the scripts taken from the given document.
    QString GetExportText(const XmlCustomScripts* scripts) const;

    // FindAction answers from an index of the action elements. Every member
    // above keeps it in step; code that edits this document's DOM directly
    // calls this afterwards. (Replacing an input or content and appending to
    // an input are also noticed on their own.)
    void InvalidateLookups() const override;
    // The document as it is now was read from a text with inputTags start
    // tags named "input" (ReadXml's count; -1 when not known). Until the next
    // edit, the first lookup takes the inputs under the root for all of them
    // when there are that many, instead of walking the whole tree.
    void NoteInputTags(int inputTags);

private:
    struct LookupKey {
        QString input;
        QString mode;
        int selection;
        int press;
        int modifiers;
        bool operator==(const LookupKey& other) const
        {
            return selection == other.selection && press == other.press && modifiers == other.modifiers &&
                   input == other.input && mode == other.mode;
        }
    };
    friend uint qHash(const LookupKey& key, uint seed);

    QDomElement ScanForAction(const QString& input, const QString& mode, int selection, int press,
                              int modifiers) const;
    bool LookupsCurrent() const;
    void BuildLookups(const QString& input, const QString& mode) const;
    bool StillMatches(const QDomElement& action, const LookupKey& key) const;

    QDomElement FunctionRoot() const;
    bool AppendNewElement(QDomNode parent, const QString& tag, const QString& attribute, const QString& value,
                          QDomNode& node);
    bool RemoveFromParent(QDomNode node);
    bool SetActionAttribute(QDomElement action, const QString& name, const QString& value);
    QList<QDomElement> ActionsOf(const QString& input, const QString& mode) const;

    // Lookup index: the first action of each key in document order, and the
    // shape of the document it was built from.
    mutable bool m_LookupsValid = false;
    mutable QHash<LookupKey, QDomElement> m_Lookups;
    // The input elements in document order, and the inputs and modes whose
    // actions are in the index (each at its first lookup).
    mutable QList<QDomElement> m_LookupInputElements;
    mutable QSet<QPair<QString, QString>> m_LookupModes;
    mutable QDomNode m_LookupRoot;
    mutable QVector<QDomNode> m_LookupShape;
    // The read's count of input tags, for the revision and root it was
    // noted at.
    int m_InputTags = -1;
    quint64 m_InputTagsRevision = 0;
    QDomNode m_InputTagsRoot;
};

} // namespace ValdruneQt
