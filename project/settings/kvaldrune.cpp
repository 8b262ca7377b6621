/*
 * Holds the one store of loaded settings documents: profiles, shortcuts, wheel-event sets,
 * layouts, options, main settings, custom scripts and host hotkeys. Init reads them in a fixed
 * order because later steps use earlier ones: the selections are read from the main settings, and
 * migration needs the custom scripts. The store owns its documents through raw pointers until a
 * Remove call or FreeDocuments deletes them. Changes to the profile and shortcut lists move a
 * generation counter on, which tells cached lookups that their answers may be stale. At the host's
 * shutdown SaveOnShutdown writes what is unsaved.
 */
#include "kvaldrune.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTextStream>
#include <QXmlStreamReader>
#include <algorithm>

#include "kcatalogue.h"
#include "kfunctions.h"
#include "krecipienteventqt.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlmaxkbdx.h"
#include "kxmloptionsqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"
#include "kxmlwheeleventsqt.h"
#include "pmax.h"

namespace ValdruneQt {

// ---- shared values ----------------------------------------------------------

std::atomic<int> tapWindowMs{300};
// Both flags are copies of options. Init refreshes them once the options document is loaded and
// checked; until then they hold these defaults, so reports made before that point are printed.
std::atomic<bool> noVerbosityCached{false};
std::atomic<bool> allCategoriesCached{false};

namespace {
// Moves on whenever the store's lists, its current documents or the ids and
// times its lookups read may have changed (see LookupGeneration).
quint64 lookupGeneration = 1;
} // namespace

const QString HostDefaultProfileId = QStringLiteral("100000000000000003");
// Compared as text with a profile's "time" property. The shutdown save passes over these profiles,
// and the macro repair does not try to save them before it starts.
const QStringList ProtectedProfileIds = {QStringLiteral("100000000000000003"), QStringLiteral("100000000000000002")};
const QList<int> ModifierKeyIds = {57, 68, 69, 71, 73, 76};
QVector<int> resentKeys;
const QString PointSeparator = QStringLiteral(".");

QMap<QString, bool> KestraboxCategoryMap;
QMap<int, QPair<QString, QString>> KestraboxMacroMap;
QMap<int, KestraboxMacroRecord> KestraboxRecordMap;
QMap<QString, QString> KestraboxNameMap;
QMap<int, IMenu*> KestraboxMenuMap;
QMap<QString, int> KestraboxMacroIdCache;

namespace {

const QString kGeneral = QStringLiteral("general");
// Empty but not null, as the lookups have always answered.
const QString kEmptyText = QStringLiteral("");
const QString kProfilesElement = QStringLiteral("profiles");
const QString kSelectedAttribute = QStringLiteral("selected");
const QString kNoVerbosityTitle = QStringLiteral("No Verbosity in listener");
const QString kAllCategoriesTitle = QStringLiteral("Open All Categories");
// The option is written by this title but looked up by the name in kWheelEventsOption. It says the
// opposite of the set's own state: an active set goes with an inactive option.
const QString kWheelEventsTitle = QStringLiteral("Deactivate MouseWheel + ModifierKey Events");
const QString kWheelEventsOption = QStringLiteral("wheelevents");
const QString kMainSettingsFile = QStringLiteral("Pexil.xml");
const QString kOptionsFile = QStringLiteral("PexilOptions.xml");
const QString kOfficialWheelEventsFile = QStringLiteral("ValdruneOfficialWheelEvents.xml");
const QString kDefaultLayoutName = QStringLiteral("QWERTY US");
const QString kDefaultProfileName = QStringLiteral("Default Profile");
const QString kDefaultWheelEventsName = QStringLiteral("Official WheelEvents");
const QString kProfileRoot = QStringLiteral("PEXIL_XML_PROFILE");
const QString kLayoutRoot = QStringLiteral("PEXIL_KBD_LAYOUT");
const QString kUpdateWheelEventsScript = QStringLiteral("valdruneUserSet.updateWheelEvents()");
const QString kProductWord = QStringLiteral("Valdrune");
const QString kShutdownQuestion = QStringLiteral("You have unsaved profiles, functions, scripts or events. Save?");
// Init registers the shutdown callback under this code and FreeDocuments removes it. Both calls
// must pass the same function, parameter and code, or the removal does not match the registration.
constexpr int kSystemShutdownCode = 73;

// ---- host output --------------------------------------------------------

void Debug(const QString& text)
{
    // The text goes in as an argument and not as the format, so that a percent sign in a path or
    // an error text is printed as it stands. The named local keeps the characters alive during the
    // call.
    const std::wstring wide = text.toStdWString();
    DebugPrint(L"%s", wide.c_str());
}

void Listener(const QString& text)
{
    // Printed whatever the "noverbosity" option says. Messages that the user may silence go
    // through Report instead.
    const std::wstring wide = text.toStdWString();
    ListenerPrintf(L"%s", wide.c_str());
}

// A report for the user: to the listener unless "noverbosity" is on.
void Report(const QString& text)
{
    // Relaxed ordering is enough because the flag stands alone: no other data is published
    // together with it.
    if (!noVerbosityCached.load(std::memory_order_relaxed))
        Listener(text);
}

// ---- folder scan ----------------------------------------------------------

// The document files of a folder in name order: ".xml" in any case, no
// directories, no hidden or system entries.
QStringList ScanFolder(const QString& folder)
{
    QStringList names;
    QDir dir(folder);
    if (!dir.exists())
        return names;
    // The name order matters beyond display. When no stored selection fits, Init and
    // LoadWheelEvents fall back to the last document of a list, which after loading is the last
    // file name in this order.
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // Only the text after the last dot counts: "a.XML" passes, while "a.xml.damaged" yields
        // "damaged" and "a.xml.damaged.1" yields "1", so both are left out. A name without a dot
        // gives -1 and is left out too.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.mid(dot + 1).toLower() != QLatin1String("xml"))
            continue;
        // A folder can be named like a document, for example "old.xml"; it passes the name test
        // and has to be dropped here.
        if (entry.isDir())
            continue;
        names.append(name);
    }
    return names;
}

// Opens a settings file for reading; one that cannot be opened is reported
// and skipped.
bool OpenDocumentFile(QFile& file)
{
    // Text mode turns CR LF line ends into LF while reading, so the bytes the parsers see can be
    // fewer than the file's size on disk.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    Debug(QStringLiteral("Valdrune: can't open settings file %1: %2, skipped\n").arg(file.fileName(), file.errorString()));
    Report(QStringLiteral("Can't load file: %1\n").arg(file.fileName()));
    return false;
}

void ReportMalformedFile(const QString& path, qint64 line, qint64 column, const QString& error)
{
    // The place and the cause go to the debug output. The user's line names only the path, and it
    // is dropped when "noverbosity" is on.
    Debug(QStringLiteral("Valdrune: settings file %1 is not well-formed (line %2, column %3: %4), skipped\n")
              .arg(path)
              .arg(line)
              .arg(column)
              .arg(error));
    Report(QStringLiteral("Can't load file: %1\n").arg(path));
}

// Reads a document file whole. A file that cannot be opened or is not
// well-formed XML is reported and skipped; the scan goes on.
bool ReadDocumentFile(const QString& folder, const QString& name, QByteArray& bytes)
{
    QFile file(folder + "/" + name);
    if (!OpenDocumentFile(file))
        return false;
    bytes = file.readAll();
    file.close();
    // A well-formedness pass without building a tree; a file nested too deep
    // for the tree reader counts as damaged.
    QString error;
    qint64 line = 0;
    qint64 column = 0;
    if (!XmlDocumentQt::CheckXml(bytes, &error, &line, &column)) {
        ReportMalformedFile(file.fileName(), line, column, error);
        return false;
    }
    return true;
}

// Reads and parses a profile or shortcut file (no namespace processing, as
// the documents' own constructors parse). A file that cannot be opened or is
// not well-formed is reported and skipped.
bool ParseDocumentFile(const QString& folder, const QString& name, QDomDocument& document,
                       QLatin1String countedName = QLatin1String(), int* counted = nullptr)
{
    QFile file(folder + "/" + name);
    if (!OpenDocumentFile(file))
        return false;
    QString error;
    int line = 0;
    int column = 0;
    // The tag name and the counter are handed on to the reader, so that LoadFunctions gets its
    // number of "input" tags from the same call that parses the file.
    if (!XmlDocumentQt::ReadXml(file.readAll(), document, &error, &line, &column, countedName, counted)) {
        ReportMalformedFile(file.fileName(), line, column, error);
        return false;
    }
    return true;
}

// A file of a settings folder whose root is not that folder's kind (a profile
// among the shortcuts, a shortcut among the profiles, a wheel-event file
// without "events") is reported like an unreadable file and skipped, so that
// nothing registers it or writes over it.
void ReportForeignFile(const QString& path, const QString& expected, const QString& root)
{
    Debug(QStringLiteral("Valdrune: settings file %1 is not a %2 (its root is <%3>), skipped\n")
              .arg(path, expected, root));
    Report(QStringLiteral("Can't load file: %1\n").arg(path));
}

QString RootName(const QDomDocument& document)
{
    // A document without a root gives an empty name, since a null element has no tag name; the
    // foreign-file report then shows "<>".
    return document.documentElement().tagName();
}

// ---- the fixed settings files -----------------------------------------------

// A settings file that was damaged when it was read: where the reader
// stopped, as a text for the listener.
QString DamageOf(const QByteArray& bytes)
{
    // Runs through the tokens until the end or the first error, which also makes atEnd() true, so
    // the loop stops on damaged input. An empty result means that this reader met no error; the
    // caller then has to supply its own wording.
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return QString();
    return QStringLiteral("line %1, column %2: %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

// Keeps a settings file's bytes in a copy beside it, under a name no loader
// reads ("<name>.damaged", then "<name>.damaged.1", ...). A copy that holds
// these bytes already is used again, so a file that stays damaged does not
// add a copy at every start. False when no copy could be written.
bool KeepCopyOf(const QString& path, const QByteArray& bytes, QString& copy)
{
    // For "Pexil.xml" the names tried are "Pexil.xml.damaged", "Pexil.xml.damaged.1",
    // "Pexil.xml.damaged.2" and so on. An occupied name with other content moves the search on.
    // The search gives up once the name with 1000 is occupied as well.
    for (int n = 0;; ++n) {
        copy = path + QStringLiteral(".damaged") + (n == 0 ? QString() : QStringLiteral(".%1").arg(n));
        QFileInfo info(copy);
        // exists() follows links and answers false for a link whose target is gone. Asking
        // isSymLink() as well keeps such a name from being taken for a free one.
        if (info.exists() || info.isSymLink()) {
            if (info.isFile()) {
                QFile existing(copy);
                // The sizes are compared first, so a copy of another length is never read into
                // memory.
                if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) &&
                    existing.readAll() == bytes)
                    return true;
            }
            if (n >= 1000)
                return false;
            continue;
        }
        QFile file(copy);
        // NewOnly makes the open fail when the name has come into being since the check above, so
        // a copy made by another process is not overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        // The flush pushes buffered bytes out now, so that a write error such as a full disk shows
        // up here, while the half-written copy can still be removed, and not unnoticed at the
        // close.
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written) {
            file.remove();
            return false;
        }
        return true;
    }
}

// Checks a settings document ("Pexil.xml", "PexilOptions.xml",
// "PexilCustomScripts.xml") after it read its file at start-up:
// - a file without a root element (empty, only a declaration or
//   comments, garbage) is taken as missing: the document gets its template;
// - a file whose reading stopped early at damage keeps what came before, as
//   it was read.
// Either way the listener is told, and the file's bytes are first kept in a
// copy beside it, so that a later save over the file loses nothing. When no
// copy can be written, the document is given another file name, so that its
// saves never write over the file it could not read whole.
void CheckSettingsFile(XmlDocumentQt& document, const QString& path, const std::function<void()>& useTemplate)
{
    // The two conditions are kept apart because they lead to different results: without a root the
    // template replaces the content, while a document read in part keeps what it has. A document
    // with a root that was read whole needs nothing and leaves here.
    const bool noRoot = document.GetDocument().documentElement().isNull();
    if (!noRoot && !document.WasReadInPart())
        return;
    QFile file(path);
    // A missing file is the normal first start, not damage: there is nothing to copy and nothing
    // to tell.
    if (!file.exists())
        return;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        file.close();
    }
    if (noRoot)
        useTemplate();

    const QString name = QFileInfo(path).fileName();
    const QString damage = DamageOf(bytes);
    QString text;
    // A file of blanks and line breaks counts as empty for the message, yet its bytes are not
    // empty, so a copy of it is still made below.
    if (noRoot && bytes.trimmed().isEmpty()) {
        text = QStringLiteral("Valdrune: %1 is empty; it is taken as missing and starts from its defaults.\n").arg(path);
    } else if (noRoot) {
        text = QStringLiteral("Valdrune: %1 holds no settings (%2); it is taken as missing and starts from its "
                              "defaults.\n")
                   .arg(path, damage.isEmpty() ? QStringLiteral("no root element") : damage);
    } else {
        text = QStringLiteral("Valdrune: %1 is damaged (%2); only what comes before the damage is loaded.\n")
                   .arg(path, damage);
    }
    if (!bytes.isEmpty()) {
        QString copy;
        if (KeepCopyOf(path, bytes, copy)) {
            text += QStringLiteral("Valdrune: the file as it was is kept in %1.\n").arg(copy);
        } else {
            // "Pexil.xml" becomes "Pexil.xml.unsaved" for this document object. The file under the
            // old name stays as it was, because later saves go by the new name.
            const QString aside = name + QStringLiteral(".unsaved");
            document.SetFileName(aside);
            text += QStringLiteral("Valdrune: can't keep a copy of %1; it is not written over, changes are saved "
                                   "to %2 instead.\n")
                        .arg(path, aside);
        }
    }
    Debug(text);
    // Goes to the listener directly and not through Report: news about a damaged settings file
    // must reach the user even with "noverbosity" on.
    Listener(text);
}

// Deletes a document's file in its folder, read-only or not.
void DeleteFileIn(const QString& folder, const QString& name)
{
    const QString path = QFileInfo(folder + "/" + name).absoluteFilePath();
    QFile file(path);
    if (!file.exists())
        return;
    // A read-only file cannot be removed on Windows, so the write permission is added to whatever
    // permissions the file has.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    file.remove();
    // Logged after each attempt, also a successful one; error 0 is QFileDevice's NoError.
    Debug(QStringLiteral("Valdrune: delete %1: error %2\n").arg(path).arg(int(file.error())));
}

// Takes a listed document out of the store's list and map of its kind;
// false, with nothing changed, for a document that is not listed.
template <typename Document>
bool TakeFromStore(QVector<Document*>& list, QMap<QString, Document*>& map, Document* document)
{
    const int index = list.indexOf(document);
    if (!document || index < 0)
        return false;
    // The map entry is found by the document's present file name. The name of a listed document
    // must therefore not change without the map being updated, or the entry would stay behind and
    // point to a deleted document. The document itself is not deleted here; that is left to the
    // caller, which still needs it to find its file.
    map.remove(document->GetFileName());
    list.removeAt(index);
    return true;
}

// The first candidate that no name of the list carries: base, then
// base + separator + n for n = 1, 2, ...
QString FreeName(const QString& first, const QString& base, const QString& separator, const QSet<QString>& taken)
{
    // With "Default Profile" and "Default Profile 1" taken and a blank as separator, the answer is
    // "Default Profile 2". The comparison is case-sensitive. The loop ends because the set is
    // finite.
    if (!taken.contains(first))
        return first;
    for (int n = 1;; ++n) {
        const QString candidate = base + separator + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

template <typename Doc>
QSet<QString> PropertyNames(const QVector<Doc*>& list)
{
    // Collected once for a whole FreeName search, so that each candidate costs one hash lookup and
    // not a walk through the documents.
    QSet<QString> names;
    for (const Doc* doc : list)
        names.insert(doc->GetProperty(QStringLiteral("name")));
    return names;
}

// Gives a newcomer whose file name the map holds already a fresh one.
template <typename Doc>
void EnsureFreeFileName(Doc* doc, const QMap<QString, Doc*>& map)
{
    // Must run before the document goes into the map: QMap::insert replaces the value of a key it
    // already has, which would leave the earlier document in the list but out of the map. The loop
    // tests the fresh name too, since that one may also be taken.
    while (map.contains(doc->GetFileName())) {
        const QString fresh = GetUniqueFileName(doc, false);
        Debug(QStringLiteral("Valdrune: file name %1 is taken, the new document is stored as %2\n")
                  .arg(doc->GetFileName(), fresh));
        doc->SetFileName(fresh);
    }
}

void RunUpdateWheelEvents()
{
    FPValue result;
    const std::wstring script = kUpdateWheelEventsScript.toStdWString();
    // The outcome is only logged; SetSelectedWheelEvents, which calls this, reports export errors
    // to its caller but not a failure of the script.
    const bool ok = ExecuteMAXScriptScript(script.c_str(), false, &result, true);
    Debug(QStringLiteral("ExecuteMAXScriptScript   ---   %1\n").arg(ok ? 1 : 0));
}

// ---- macro repair enumerations --------------------------------------------

const QStringList& RepairInputs()
{
    // The positions in this list and in the next two serve as sort keys in RepairKeysOf.
    // Reordering a list changes the order of repairs and report lines, and a value that is in none
    // of them keeps its variants out of the profile-wide repair.
    static const QStringList inputs = {
        QStringLiteral("Editable Poly"), QStringLiteral("Edit Poly"),    QStringLiteral("Unwrap UVW"),
        QStringLiteral("3DSMax Classic"), QStringLiteral("MultiPress"),  QStringLiteral("No modifier"),
        QStringLiteral("SingleTap"),     QStringLiteral("MultiTap"),     QStringLiteral("MultiTapMode"),
        QStringLiteral("MultiTapSubobject"), QStringLiteral("Override Mode"),
    };
    return inputs;
}

const QStringList& RepairModes()
{
    static const QStringList modes = {
        QStringLiteral("vertex"), QStringLiteral("edge"),   QStringLiteral("polygon"), QStringLiteral("border"),
        QStringLiteral("element"), QStringLiteral("global"), QStringLiteral("objects"), QStringLiteral("override"),
    };
    return modes;
}

const QVector<int>& RepairModifiers()
{
    // Each mask is 3 plus the bits ModifierPart reads: 4 for Shift, 8 for Ctrl, 16 for Alt. The
    // order is not numeric: 19 (Alt alone) stands before 15 (Shift with Ctrl), and the repair
    // follows that order.
    static const QVector<int> masks = {3, 7, 11, 19, 15, 23, 27, 31};
    return masks;
}

// Names one variant of a shortcut by the five values FindAction takes, and adds its positions in
// the enumerations. The positions serve for sorting and for spotting duplicates; the values
// themselves are what the look-ups need.
struct VariantKey {
    QString input;
    QString mode;
    int selection;
    int press;
    int modifiers;
    int order[5];
};

// The variant keys of a shortcut that the repair's enumerations reach and
// that some action element carries, in the enumerations' order (inputs
// outermost, modifiers innermost), each once.
QVector<VariantKey> RepairKeysOf(const XmlFunctionQt* function)
{
    QVector<VariantKey> keys;
    QSet<QString> seen;
    // Searches the whole document for action elements rather than trying each combination of the
    // enumerations, so the cost follows the number of variants that exist.
    const QDomNodeList actions = function->GetDocument().elementsByTagName(FUNCTION_ELEMENT_ACTION);
    for (int i = 0; i < actions.size(); ++i) {
        const QDomElement action = actions.item(i).toElement();
        const QDomElement input = action.parentNode().toElement();
        // The input type is read from the parent, so an action that does not sit directly under an
        // input element has no complete key and is passed over.
        if (input.isNull() || input.tagName() != FUNCTION_ELEMENT_INPUT)
            continue;
        VariantKey key;
        key.input = input.attribute(FUNCTION_ATTR_TYPE);
        key.mode = action.attribute(FUNCTION_ATTR_MODE);
        // toInt() gives 0 for a missing or unreadable number. For the selection 0 is a valid
        // value, so such an action counts as selection 0; for the press it becomes -1 below and
        // drops the action.
        key.selection = action.attribute(FUNCTION_ATTR_SELECTION).toInt();
        key.press = action.attribute(FUNCTION_ATTR_PRESS).toInt();
        key.modifiers = action.attribute(FUNCTION_ATTR_MODIFIERS).toInt();
        key.order[0] = RepairInputs().indexOf(key.input);
        key.order[1] = RepairModes().indexOf(key.mode);
        key.order[2] = key.selection;
        // Presses count from 1 and positions from 0, so presses 1 to 4 become 0 to 3. Press 0 or 5
        // falls outside the range tested next.
        key.order[3] = key.press - 1;
        key.order[4] = RepairModifiers().indexOf(key.modifiers);
        if (key.order[0] < 0 || key.order[1] < 0 || key.order[2] < 0 || key.order[2] > 3 || key.order[3] < 0 ||
            key.order[3] > 3 || key.order[4] < 0)
            continue;
        // For "No modifier", mode "objects", selection 1, press 1 and modifiers 3 the text is
        // "5|6|1|0|0". The separators keep neighbouring numbers from running together.
        const QString id = QStringLiteral("%1|%2|%3|%4|%5")
                               .arg(key.order[0])
                               .arg(key.order[1])
                               .arg(key.order[2])
                               .arg(key.order[3])
                               .arg(key.order[4]);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        keys.append(key);
    }
    // Document order is replaced by the enumerations' order, compared from the input inwards. No
    // two keys are equal after the duplicate test, so std::sort gives one definite order although
    // it is not stable.
    std::sort(keys.begin(), keys.end(), [](const VariantKey& a, const VariantKey& b) {
        return std::lexicographical_compare(a.order, a.order + 5, b.order, b.order + 5);
    });
    return keys;
}

QString ModifierPart(int modifiers)
{
    // Only these masks are spelled out, even when another value has one of the bits set. 3 has
    // none of the three bits and gives no text; 23 is 3 + 4 + 16 and gives "Shift+Alt+".
    static const QVector<int> named = {7, 11, 15, 19, 23, 27, 31};
    QString part;
    if (!named.contains(modifiers))
        return part;
    if (modifiers & 4)
        part += QStringLiteral("Shift+");
    if (modifiers & 8)
        part += QStringLiteral("Ctrl+");
    if (modifiers & 16)
        part += QStringLiteral("Alt+");
    return part;
}

QString TapPart(int press)
{
    // The trailing blank is part of the text, so that the line built in FixMacro needs no
    // separator; a press outside 1 to 4 adds nothing at all.
    switch (press) {
    case 1:
        return QStringLiteral("Single Tap ");
    case 2:
        return QStringLiteral("Double Tap ");
    case 3:
        return QStringLiteral("Triple Tap ");
    case 4:
        return QStringLiteral("Quadra Tap ");
    default:
        return QString();
    }
}

QString ModePart(int kind, const QString& mode, int selection)
{
    // Only the legacy context kind spells out the selection: "vertex" with selection 3 becomes
    // "vertex(more than 2 Selected)". The kinds that are global by nature ignore the stored mode
    // and answer "Global".
    switch (kind) {
    case FUNCTION_KIND_LEGACY_GLOBAL:
    case FUNCTION_KIND_CLASSIC:
    case FUNCTION_KIND_MULTI_PRESS:
        return QStringLiteral("Global");
    case FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL:
        return mode;
    case FUNCTION_KIND_LEGACY_CONTEXT:
        switch (selection) {
        case 0:
            return mode + QStringLiteral("(0 Selected)");
        case 1:
            return mode + QStringLiteral("(1 Selected)");
        case 2:
            return mode + QStringLiteral("(2 Selected)");
        case 3:
            return mode + QStringLiteral("(more than 2 Selected)");
        default:
            return mode;
        }
    default:
        return mode;
    }
}

QString Quoted(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// The macro reference of a variant as the shortcut document reads it: all
// six macro attributes, and the variant's group and category.
struct MacroReference {
    // True only when all eight attributes, group and category included, are on the element. An
    // attribute with an empty value counts as present. FixMacro tries its repairs only on a
    // complete reference.
    bool complete = false;
    QString action, macroCategory, macroName, macroInternalCategory, macroFileName, group, category;
    int macroId = -1;
};

MacroReference ReadMacroReference(const QDomElement& element)
{
    MacroReference ref;
    if (element.isNull())
        return ref;
    bool all = true;
    auto text = [&](const QString& name, QString& out) {
        // The text is taken even when an earlier attribute was missing, so that an incomplete
        // reference still has its texts for the report line.
        all = element.hasAttribute(name) && all;
        out = element.attribute(name, QString(""));
    };
    text(FUNCTION_ATTR_ACTION, ref.action);
    const bool hasId = element.hasAttribute(FUNCTION_ATTR_MACRO_ID);
    all = hasId && all;
    // A missing id reads as -1, which keeps it apart from an unreadable one, which toInt() turns
    // into 0.
    ref.macroId = hasId ? element.attribute(FUNCTION_ATTR_MACRO_ID).toInt() : -1;
    text(FUNCTION_ATTR_MACRO_CATEGORY, ref.macroCategory);
    text(FUNCTION_ATTR_MACRO_NAME, ref.macroName);
    text(FUNCTION_ATTR_MACRO_INTERNAL_CATEGORY, ref.macroInternalCategory);
    text(FUNCTION_ATTR_MACRO_FILE_NAME, ref.macroFileName);
    text(FUNCTION_ATTR_GROUP, ref.group);
    text(FUNCTION_ATTR_CATEGORY, ref.category);
    ref.complete = all;
    return ref;
}

// Writes a target attribute (never a part of the variant's key) and marks
// the shortcut unsaved when something changed.
void WriteAttribute(XmlFunctionQt* function, QDomElement& element, const QString& name, const QString& value)
{
    // The presence is tested as well as the value: attribute() answers an empty text for a missing
    // attribute, so without the test an empty value would never be written.
    if (element.hasAttribute(name) && element.attribute(name) == value)
        return;
    element.setAttribute(name, value);
    function->SetClean(false);
}

void WriteMacroReference(XmlFunctionQt* function, QDomElement& element, const QString& action, int macroId,
                         const QString& macroCategory, const QString& macroName, const QString& internalCategory,
                         const QString& fileName)
{
    // Covers the six macro attributes only. The variant's own category differs between the repair
    // paths, so FixMacro writes it separately; the group is left as it is.
    WriteAttribute(function, element, FUNCTION_ATTR_ACTION, action);
    WriteAttribute(function, element, FUNCTION_ATTR_MACRO_ID, QString::number(macroId));
    WriteAttribute(function, element, FUNCTION_ATTR_MACRO_CATEGORY, macroCategory);
    WriteAttribute(function, element, FUNCTION_ATTR_MACRO_NAME, macroName);
    WriteAttribute(function, element, FUNCTION_ATTR_MACRO_INTERNAL_CATEGORY, internalCategory);
    WriteAttribute(function, element, FUNCTION_ATTR_MACRO_FILE_NAME, fileName);
}

void PostMacrosFixed()
{
    EnsureRecipient();
    RecipientEventQt::postEventWMWithParameters(WM_MACROS_FIXED, 0, 0, 0, 0);
}

} // namespace

// ---- the store object ---------------------------------------------------------

Valdrune Valdrune::s_Instance;

Valdrune::Valdrune()
{
    // Runs while the static s_Instance is built and sets Qt's default for the whole process:
    // QLocale objects made without arguments then write numbers and dates the US way, whatever the
    // system is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The documents are freed by FreeDocuments when the module is shut down;
// at the end of the process there is nothing left to do here.
Valdrune::~Valdrune() = default;

Valdrune& Valdrune::Store()
{
    return s_Instance;
}

void Valdrune::ResetForTests()
{
    // The documents go first, then the shared values return to what they are at program start, 300
    // being the initial tap window, so that one test does not see the settings of another.
    FreeDocuments();
    tapWindowMs.store(300);
    noVerbosityCached.store(false);
    allCategoriesCached.store(false);
}

void Valdrune::FreeDocuments()
{
    Valdrune& s = Store();
    // The callback is taken back before anything is deleted, so that a shutdown notice cannot
    // reach a store that is half emptied. The flag guards against removing a registration that was
    // never made.
    if (s.m_ShutdownRegistered)
        UnRegisterNotification(&Valdrune::OnSystemShutdown, &s, kSystemShutdownCode);
    // Each profile, shortcut and wheel-event set stands in a list and in a map. Only the lists are
    // used for deleting, as going through both would free every document twice. Layouts have no
    // list, so they are deleted through their map.
    qDeleteAll(s.m_ProfileList);
    qDeleteAll(s.m_FunctionList);
    qDeleteAll(s.m_WheelEventsList);
    qDeleteAll(s.m_LayoutMap);
    s.m_ProfileMap.clear();
    s.m_FunctionMap.clear();
    s.m_WheelEventsMap.clear();
    s.m_ProfileList.clear();
    s.m_FunctionList.clear();
    s.m_WheelEventsList.clear();
    s.m_LayoutMap.clear();
    s.m_LayoutNames.clear();
    delete s.m_CustomScripts;
    delete s.m_MaxKbdx;
    delete s.m_Options;
    delete s.m_MainSettings;
    s.m_CustomScripts = nullptr;
    // Not deleted: the current layout is one of the layouts freed through the map above, and the
    // store only borrows the pointer.
    s.m_CurrentLayout = nullptr;
    s.m_MaxKbdx = nullptr;
    s.m_Options = nullptr;
    s.m_MainSettings = nullptr;
    s.m_VisualKeyButton = nullptr;
    s.m_ShutdownRegistered = false;
    s.m_CloseMainWindow = nullptr;
    // Clears the remembered profile and marks the function index and the selection element as
    // stale, since they point into documents that are gone.
    InvalidateLookups();
    s.m_FunctionIndex.clear();
    s.m_SelectionSettings = nullptr;
    // QDom objects are shared handles, so a stored one keeps its tree alive after the document
    // object is deleted. Assigning empty ones lets the tree go.
    s.m_SelectionDocument = QDomDocument();
    s.m_SelectionElement = QDomElement();
    s.m_SelectedProfileTime.clear();
}

// ---- contents -------------------------------------------------------------------

QVector<XmlProfileQt*>* Valdrune::GetProfilesList()
{
    // Hands out the store's own list, not a copy. The list owns its documents, and a change made
    // through this pointer does not move the lookup generation, so a caller that makes one has to
    // call InvalidateLookups itself.
    return &Store().m_ProfileList;
}

QVector<XmlFunctionQt*>* Valdrune::GetFunctionsList()
{
    return &Store().m_FunctionList;
}

QVector<XmlWheelEventsQt*>* Valdrune::GetWheelEventsList()
{
    return &Store().m_WheelEventsList;
}

XmlValdruneQt* Valdrune::GetMainSettings()
{
    return Store().m_MainSettings;
}

XmlOptionsQt* Valdrune::GetOptions()
{
    return Store().m_Options;
}

void Valdrune::SetOptions(XmlOptionsQt* options)
{
    Valdrune& s = Store();
    // Setting the same object again must do nothing, as the next lines would delete it and keep
    // the dangling pointer.
    if (options == s.m_Options)
        return;
    // The store takes over the new document and deletes the earlier one; a pointer taken from
    // GetOptions before this call is no longer valid. Null is allowed and leaves the store without
    // options, which the users in this store test for.
    delete s.m_Options;
    s.m_Options = options;
    ++lookupGeneration;
}

XmlCustomScripts* Valdrune::GetCustomScripts()
{
    return Store().m_CustomScripts;
}

XmlMaxKbdx* Valdrune::GetMaxKbdx()
{
    return Store().m_MaxKbdx;
}

XmlLayoutQt* Valdrune::GetCurrentLayout()
{
    return Store().m_CurrentLayout;
}

void Valdrune::SetCurrentLayout(XmlLayoutQt* layout)
{
    // The store does not take ownership. FreeDocuments deletes layouts through the layout map
    // only, so a layout that is not in the map remains the caller's to free.
    Store().m_CurrentLayout = layout;
    ++lookupGeneration;
}

QMap<QString, XmlLayoutQt*> Valdrune::GetLayouts()
{
    // The map is returned by value, but its pointers still belong to the store and die with
    // FreeDocuments.
    return Store().m_LayoutMap;
}

QMap<QString, QString> Valdrune::GetLayoutNames()
{
    // Leads from a layout's name to its file name, which is the key of the map from GetLayouts.
    // Finding a layout by its name therefore takes two lookups, as in step 9 of Init.
    return Store().m_LayoutNames;
}

ValdrunePushButtonQt* Valdrune::GetVisualKeyButton()
{
    return Store().m_VisualKeyButton;
}

void Valdrune::SetVisualKeyButton(ValdrunePushButtonQt* button)
{
    Store().m_VisualKeyButton = button;
}

// ---- start-up load --------------------------------------------------------------

void Valdrune::LoadProfiles(const QString& folder)
{
    Valdrune& s = Store();
    s.m_ProfileMap.clear();
    s.m_ProfileList.clear();
    s.m_SelectedProfile = nullptr;
    ++lookupGeneration;
    for (const QString& name : ScanFolder(folder)) {
        QDomDocument document;
        if (!ParseDocumentFile(folder, name, document))
            continue;
        auto* profile = new XmlProfileQt(name, nullptr);
        profile->GetDocument() = document;
        // The document was put in from outside after construction, so whatever the profile may
        // have looked up in its first document has to be dropped.
        profile->InvalidateLookups();
        // Loading is not a change by the user; without this the shutdown could ask to save
        // profiles that nobody touched.
        profile->SetClean(true);
        // The kind is asked only now because the parsed document has to be in place first. A
        // foreign file leaves the store unchanged: neither the map nor the list has seen the
        // profile yet.
        if (profile->GetDocType() != DOC_TYPE_PROFILE) {
            ReportForeignFile(folder + "/" + name, QStringLiteral("profile"), RootName(document));
            delete profile;
            continue;
        }
        s.m_ProfileMap.insert(name, profile);
        s.m_ProfileList.append(profile);
    }
}

void Valdrune::LoadFunctions(const QString& folder, QMap<QString, XmlFunctionQt*>& map,
                             QVector<XmlFunctionQt*>& list)
{
    // Marked stale here and once more after the loop, so that an index built by some lookup while
    // the shortcuts are being read does not outlive the loading.
    Store().m_FunctionIndexValid = false;
    ++lookupGeneration;
    map.clear();
    list.clear();
    for (const QString& name : ScanFolder(folder)) {
        QDomDocument document;
        int inputTags = -1;
        if (!ParseDocumentFile(folder, name, document, QLatin1String("input"), &inputTags))
            continue;
        auto* function = new XmlFunctionQt(name, nullptr);
        function->GetDocument() = document;
        function->InvalidateLookups();
        // Passes on the number of "input" tags counted during parsing. The value is -1 when the
        // reader did not set it.
        function->NoteInputTags(inputTags);
        function->SetClean(true);
        if (function->GetDocType() != DOC_TYPE_FUNCTION) {
            ReportForeignFile(folder + "/" + name, QStringLiteral("shortcut"), RootName(document));
            delete function;
            continue;
        }
        map.insert(name, function);
        list.append(function);
    }
    Store().m_FunctionIndexValid = false;
    ++lookupGeneration;
}

void Valdrune::LoadWheelEvents(const QString& folder, QMap<QString, XmlWheelEventsQt*>& map,
                               QVector<XmlWheelEventsQt*>& list)
{
    map.clear();
    for (const QString& name : ScanFolder(folder)) {
        // A file with the official set's name is never loaded as an ordinary set, even when it
        // lies in the folder.
        if (name == kOfficialWheelEventsFile)
            continue;
        QByteArray bytes;
        if (!ReadDocumentFile(folder, name, bytes))
            continue;
        // QBuffer works on the caller's byte array and does not own it, so the bytes have to stay
        // alive and unchanged while the constructor below reads from it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        auto* set = new XmlWheelEventsQt(name, &buffer);
        if (!set->HasEventsRoot()) {
            ReportForeignFile(folder + "/" + name, QStringLiteral("wheel-event set"),
                              RootName(set->GetEventsDocument()));
            delete set;
            continue;
        }
        map.insert(name, set);
        list.append(set);
    }

    // AddNewWheelEvents puts its set into the store's own map and list, not into the parameters.
    // Init passes exactly those containers, so the new set shows up in the list tested below as
    // well.
    if (map.isEmpty()) {
        if (XmlWheelEventsQt* created = AddNewWheelEvents()) {
            // The start-up's own set is selected, handed to the host-side
            // scripts and named by the main settings from now on: it is
            // written at once, so that the selection names a set on disk and
            // an untouched start leaves nothing unsaved. A set that cannot be
            // written stays unsaved for the shutdown save.
            if (!created->Save())
                Debug(QStringLiteral("Valdrune: can't save the new wheel-event set %1\n").arg(created->GetFullPath()));
            SetSelectedWheelEvents(created);
        }
    }
    // Reached with sets on disk but a stored selection that matches none of them. The last one in
    // name order is taken, and selecting it also exports it and runs the host script.
    if (!GetSelectedWheelEvents() && !list.isEmpty())
        SetSelectedWheelEvents(list.last());
}

void Valdrune::LoadLayouts()
{
    Valdrune& s = Store();
    QString folder;
    GetLayoutsDir(folder);
    // The layouts path comes with a closing slash, but the file readers join folder and name with
    // one of their own; without the cut the reported paths would hold two.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    s.m_LayoutMap.clear();
    s.m_LayoutNames.clear();
    for (const QString& name : ScanFolder(folder)) {
        QByteArray bytes;
        if (!ReadDocumentFile(folder, name, bytes))
            continue;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        auto* layout = new XmlLayoutQt(&buffer, name);
        if (!layout->IsValid()) {
            delete layout;
            continue;
        }
        s.m_LayoutMap.insert(name, layout);
        // When two files carry the same layout name, the later file name replaces the earlier one
        // here. Both layouts stay in the layout map, but only the later one can be reached by
        // name.
        s.m_LayoutNames.insert(layout->GetName(), name);
    }
}

void Valdrune::Init()
{
    Valdrune& s = Store();

    // 1. Main settings: the stored file, else the template.
    if (!s.m_MainSettings) {
        // Created only when there is none, as with the other documents below, so that pointers
        // handed out earlier stay valid when Init runs again.
        s.m_MainSettings = new XmlValdruneQt();
        ++lookupGeneration;
        s.m_MainSettings->SetClean(true);
    }
    s.m_MainSettings->Load();
    CheckSettingsFile(*s.m_MainSettings, s.m_MainSettings->GetFullPath(),
                      [&s] { s.m_MainSettings->LoadTemplate(); });

    // 2. Options, and the values other parts read without a lookup.
    if (!s.m_Options)
        s.m_Options = new XmlOptionsQt(kOptionsFile);
    ++lookupGeneration;
    s.m_Options->Load();
    // The check stands before the three values below are read, so that they come from the defaults
    // when the stored file turned out to hold no settings.
    CheckSettingsFile(*s.m_Options, s.m_Options->GetFullPath(), [&s] { s.m_Options->ResetToDefaults(); });
    tapWindowMs.store(s.m_Options->GetTapThreshold());
    // These getters do more than read: an option that is not in the document yet is added as
    // inactive.
    noVerbosityCached.store(GetNoVerbosityOption());
    allCategoriesCached.store(GetAllCategoriesOption());

    // 3. The host's hotkeys.
    if (!s.m_MaxKbdx)
        s.m_MaxKbdx = new XmlMaxKbdx();
    s.m_MaxKbdx->SetClean(true);
    s.m_MaxKbdx->Load();

    // 4. Keyboard layouts.
    LoadLayouts();

    // 5. Profiles, then the selection against the active quick slot.
    QString folder;
    GetProfilesDir(folder);
    LoadProfiles(folder);
    {
        XmlProfileQt* selected = GetSelectedProfile();
        const QString quickTime = s.m_MainSettings->GetActiveQuickProfile();
        XmlProfileQt* quick = quickTime.isEmpty() ? nullptr : GetProfileByTime(quickTime);
        // The stored selection wins over an active quick slot. If the two name different profiles,
        // all six slots are switched off; if they agree, nothing changes. Without a stored
        // selection the slot's profile becomes the selected one, and with neither, the last
        // profile in the list does. With no profiles at all the selection is left as it is.
        if (selected && quick && selected != quick) {
            for (int slot = 0; slot < 6; ++slot)
                s.m_MainSettings->SetQuickProfileActive(slot, false);
        } else if (!selected && quick) {
            SetSelectedProfile(quick);
        } else if (!selected && !quick && !s.m_ProfileList.isEmpty()) {
            SetSelectedProfile(s.m_ProfileList.last());
        }
    }

    // 6. Shortcuts; an invalid selection falls back to the last one.
    GetFunctionsDir(folder);
    LoadFunctions(folder, s.m_FunctionMap, s.m_FunctionList);
    if (!s.m_FunctionList.isEmpty()) {
        // A stored time that fits no shortcut gives a null function, for which IndexOfFunction
        // answers -1, and this leads to the fallback.
        const int index = IndexOfFunction(GetSelectedFunction());
        if (index < 0 || index > s.m_FunctionList.size() - 1)
            SetSelectedFunction(s.m_FunctionList.last());
    }

    // 7. Wheel-event sets.
    GetWheelEventsDir(folder);
    // Needs the main settings and the options from the first steps, because selecting a set writes
    // to both.
    LoadWheelEvents(folder, s.m_WheelEventsMap, s.m_WheelEventsList);

    // 8. Custom scripts: the stored file (UTF-8), else the template.
    if (!s.m_CustomScripts)
        s.m_CustomScripts = new XmlCustomScripts();
    s.m_CustomScripts->Load();
    CheckSettingsFile(*s.m_CustomScripts, s.m_CustomScripts->GetFullPath(), [&s] {
        // A newly built document holds the template content, so copying it replaces whatever could
        // not be read while the store's object, and pointers to it, stay the same.
        const XmlCustomScripts fresh;
        s.m_CustomScripts->CopyContent(&fresh);
    });

    // 9. The current layout: the selected profile's, else "QWERTY US".
    if (!s.m_CurrentLayout) {
        // A layout set before Init is kept. Otherwise the profile's layout name leads to a file
        // name and that to the layout; a name nobody has gives an empty file name and then null.
        // The default takes the same path, so the current layout can remain null, and the code
        // that uses it tests for that.
        XmlLayoutQt* layout = nullptr;
        if (XmlProfileQt* profile = GetSelectedProfile()) {
            const QString file = s.m_LayoutNames.value(profile->GetLayout());
            layout = s.m_LayoutMap.value(file, nullptr);
        }
        if (!layout) {
            const QString file = s.m_LayoutNames.value(kDefaultLayoutName);
            layout = s.m_LayoutMap.value(file, nullptr);
        }
        s.m_CurrentLayout = layout;
        ++lookupGeneration;
    }

    // 10. The question at the host's shutdown.
    if (!s.m_ShutdownRegistered) {
        // The flag keeps a second Init from registering the callback twice, and it tells
        // FreeDocuments that there is one to remove.
        s.m_ShutdownRegistered = true;
        RegisterNotification(&Valdrune::OnSystemShutdown, &s, kSystemShutdownCode);
    }

    // 11. Old shortcut versions.
    MigrateFunctions();

    // 12. The option "wheelevents", the inverse of the selected set's state.
    XmlWheelEventsQt* wheelEvents = GetSelectedWheelEvents();
    // Written only while the option is absent, so that a state already stored in the options is
    // not overridden at this step.
    if (wheelEvents && s.m_Options && !s.m_Options->HasOption(kGeneral, kWheelEventsOption))
        s.m_Options->SetOptionActiveByTitle(kGeneral, kWheelEventsTitle, !wheelEvents->IsActive());
}

// ---- selection --------------------------------------------------------------------

// The "selected" of the main settings' first "profiles" element, as the main
// settings document reads it, from the element found last time while the
// document is the same and the element still part of it.
QString Valdrune::SelectedProfileTime()
{
    const QDomDocument& document = m_MainSettings->GetDocument();
    // Comparing QDom documents compares whether the handles share the same tree, not the content.
    // A document that was loaded again is therefore seen as another one even when its text is
    // equal.
    bool current = m_SelectionElementValid && m_SelectionSettings == m_MainSettings && document == m_SelectionDocument;
    if (current && !m_SelectionElement.isNull()) {
        // Still part of the document: at once when it sits under the root
        // element, as it does, else by walking up.
        const QDomNode parent = m_SelectionElement.parentNode();
        // A removed element stays alive through the stored handle but has no way up to the
        // document any more. The parent test settles the usual case in one step; otherwise the
        // topmost ancestor must turn out to be the document itself.
        if (parent.isNull() || parent != document.documentElement()) {
            QDomNode top = m_SelectionElement;
            for (QDomNode up = parent; !up.isNull(); up = up.parentNode())
                top = up;
            current = top == document;
        }
    }
    if (!current) {
        m_SelectionSettings = m_MainSettings;
        m_SelectionDocument = document;
        // item(0) of an empty list is a null element, and that absence is remembered too. An
        // element added later to the same document is seen after InvalidateLookups.
        m_SelectionElement = document.elementsByTagName(kProfilesElement).item(0).toElement();
        m_SelectionElementValid = true;
    }
    if (m_SelectionElement.isNull())
        return kEmptyText;
    return m_SelectionElement.attribute(kSelectedAttribute, kEmptyText);
}

XmlProfileQt* Valdrune::GetSelectedProfile()
{
    QString time;
    return GetSelectedProfile(time);
}

XmlProfileQt* Valdrune::GetSelectedProfile(QString& time)
{
    static const QString kTime = QStringLiteral("time");
    Valdrune& s = Store();
    // The caller gets the time only together with a profile: it is empty on each path that returns
    // null.
    time.clear();
    if (!s.m_MainSettings || s.m_ProfileList.isEmpty())
        return nullptr;
    // Read anew on every call, since this time decides whether the remembered profile still
    // answers. The check that follows asks contains() before it reads the profile's property;
    // contains() only compares pointers, so a profile that has left the list is not touched.
    time = s.SelectedProfileTime();
    // The profile found last time, while it is still held and still has
    // that time.
    if (s.m_SelectedProfile && s.m_SelectedProfileTime == time && s.m_ProfileList.contains(s.m_SelectedProfile) &&
        s.m_SelectedProfile->GetProperty(kTime) == time)
        return s.m_SelectedProfile;
    // A miss is remembered as null, which the check above does not accept as an answer, so the
    // next call searches again and finds a profile that was added in the meantime.
    XmlProfileQt* profile = GetProfileByTime(time);
    s.m_SelectedProfile = profile;
    s.m_SelectedProfileTime = time;
    if (!profile)
        time.clear();
    return profile;
}

void Valdrune::SetSelectedProfile(XmlProfileQt* profile)
{
    Valdrune& s = Store();
    if (!profile || !s.m_MainSettings)
        return;
    Debug(QStringLiteral("SetSelectedProfile Profile Name %1\n").arg(profile->GetName()));
    // Only the profile's time is stored, not a pointer. GetSelectedProfile compares that time with
    // the one it remembered, so its cached profile needs no reset here.
    s.m_MainSettings->SetSelectedProfile(profile->GetProperty(QStringLiteral("time")));
    s.m_MainSettings->SetClean(false);
}

XmlFunctionQt* Valdrune::GetSelectedFunction()
{
    Valdrune& s = Store();
    if (!s.m_MainSettings || s.m_FunctionList.isEmpty())
        return nullptr;
    // The selection is a time kept in the main settings, matched against the shortcuts one by one;
    // the first in list order wins. A time left over from a removed shortcut matches none and
    // gives null.
    const QString time = s.m_MainSettings->GetSelectedFunction();
    for (XmlFunctionQt* function : s.m_FunctionList)
        if (function->GetProperty(QStringLiteral("time")) == time)
            return function;
    return nullptr;
}

void Valdrune::SetSelectedFunction(XmlFunctionQt* function)
{
    Valdrune& s = Store();
    if (!function || !s.m_MainSettings)
        return;
    s.m_MainSettings->SetSelectedFunction(function->GetProperty(QStringLiteral("time")));
    s.m_MainSettings->SetClean(false);
}

XmlWheelEventsQt* Valdrune::GetSelectedWheelEvents()
{
    Valdrune& s = Store();
    if (!s.m_MainSettings)
        return nullptr;
    const QString time = s.m_MainSettings->GetSelectedWheelEvents();
    // A wheel-event set keeps its time on the root element and not among properties, unlike
    // profiles and shortcuts.
    for (XmlWheelEventsQt* set : s.m_WheelEventsList)
        if (set->GetRootAttribute(QStringLiteral("time")) == time)
            return set;
    return nullptr;
}

int Valdrune::SetSelectedWheelEvents(XmlWheelEventsQt* wheelEvents)
{
    Valdrune& s = Store();
    // 0 is returned for a null set and for absent main settings as well as for success; any other
    // value is the error of the export.
    if (!wheelEvents)
        return 0;
    Debug(QStringLiteral("SetSelectedWheelEvents wheelEvents Name %1\n").arg(wheelEvents->GetName()));
    if (!s.m_MainSettings)
        return 0;
    s.m_MainSettings->SetSelectedWheelEvents(wheelEvents->GetRootAttribute(QStringLiteral("time")));
    s.m_MainSettings->SetClean(false);

    if (s.m_Options) {
        const bool active = wheelEvents->IsActive();
        if (!s.m_Options->HasOption(kGeneral, kWheelEventsOption))
            s.m_Options->SetOptionActiveByTitle(kGeneral, kWheelEventsTitle, !active);
        // Option and set must be opposites, so equal values mean that the option is out of step:
        // with an active set and an active option, the option is set to inactive. An option just
        // added above already holds the opposite value and passes through unchanged.
        if (s.m_Options->GetOptionActive(kGeneral, kWheelEventsOption) == active)
            s.m_Options->SetOptionActiveByTitle(kGeneral, kWheelEventsTitle, !active);
    }

    // Hand the selected set to the host-side scripts; the script runs also
    // after a failed export, and the caller is told of the failure.
    int error = 0;
    // Asked again by time instead of using the parameter, so a set that is not in the store's list
    // is not exported, unless a listed one has the same time, which is then exported in its place.
    if (XmlWheelEventsQt* selected = GetSelectedWheelEvents()) {
        QString path;
        GetWheelEventsExportFile(path);
        // The export goes to a folder on the host's side that CreateFolders does not make, so any
        // missing part of the path is created first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        error = selected->SaveToFile(path);
        if (error != 0)
            Debug(QStringLiteral("Valdrune: can't export the wheel events to %1: error %2\n").arg(path).arg(error));
    }
    RunUpdateWheelEvents();
    return error;
}

int Valdrune::IndexOfSelectedWheelEvents()
{
    XmlWheelEventsQt* selected = GetSelectedWheelEvents();
    return selected ? Store().m_WheelEventsList.indexOf(selected) : -1;
}

XmlProfileQt* Valdrune::GetQuickProfile(int slot)
{
    Valdrune& s = Store();
    if (!s.m_MainSettings || slot < 0 || slot > 5)
        return nullptr;
    // A slot holds a profile's time. An empty one means an unused slot and is answered with null
    // before the search, which could otherwise match a profile that has no time.
    const QString time = s.m_MainSettings->GetQuickProfile(slot);
    if (time.isEmpty())
        return nullptr;
    return GetProfileByTime(time);
}

// ---- lookups -----------------------------------------------------------------------

XmlProfileQt* Valdrune::GetProfile(int index)
{
    const auto& list = Store().m_ProfileList;
    return (index >= 0 && index < list.size()) ? list[index] : nullptr;
}

XmlFunctionQt* Valdrune::GetFunction(int index)
{
    const auto& list = Store().m_FunctionList;
    return (index >= 0 && index < list.size()) ? list[index] : nullptr;
}

int Valdrune::IndexOfProfile(const XmlProfileQt* profile)
{
    if (!profile)
        return -1;
    // The list holds non-const pointers, so the cast is needed for the comparison; the profile
    // itself is not changed.
    return Store().m_ProfileList.indexOf(const_cast<XmlProfileQt*>(profile));
}

int Valdrune::IndexOfFunction(const XmlFunctionQt* function)
{
    if (!function)
        return -1;
    return Store().m_FunctionList.indexOf(const_cast<XmlFunctionQt*>(function));
}

XmlProfileQt* Valdrune::GetProfileByTime(const QString& time)
{
    // When several profiles share a time, the first in list order is found. That is why new and
    // duplicated profiles get a fresh time.
    for (XmlProfileQt* profile : Store().m_ProfileList)
        if (profile->GetProperty(QStringLiteral("time")) == time)
            return profile;
    return nullptr;
}

quint64 Valdrune::LookupGeneration()
{
    // The number only grows. A caller can keep it beside an answer and ask again once the two
    // differ; a higher number means that the answer may have changed, not that it has.
    return lookupGeneration;
}

void Valdrune::InvalidateLookups()
{
    // For changes the store cannot notice by itself. It rebuilds nothing: the index, the selection
    // element and the selected profile are each looked up again when they are next asked for.
    Valdrune& s = Store();
    ++lookupGeneration;
    s.m_FunctionIndexValid = false;
    s.m_SelectionElementValid = false;
    s.m_SelectedProfile = nullptr;
}

void Valdrune::BuildFunctionIndex()
{
    m_FunctionIndex.clear();
    m_FunctionIndex.reserve(m_FunctionMap.size());
    for (auto it = m_FunctionMap.constBegin(); it != m_FunctionMap.constEnd(); ++it) {
        // Besides the shortcut, the entry keeps handles to its document and its properties
        // element, which let FunctionIndexEntryHolds tell later whether either has been replaced.
        FunctionIndexEntry entry;
        entry.function = it.value();
        entry.document = entry.function->GetDocument();
        entry.properties = entry.function->GetPropertiesElement();
        // A shortcut without properties or without an id is indexed under the empty text, so a
        // search for an empty id can find it.
        const QString id =
            entry.properties.isNull() ? kEmptyText : entry.properties.attribute(FUNCTION_PROP_ID, kEmptyText);
        // The first in file-name order wins, as a scan would find it.
        if (!m_FunctionIndex.contains(id))
            m_FunctionIndex.insert(id, entry);
    }
    m_FunctionIndexValid = true;
}

bool Valdrune::FunctionIndexEntryHolds(const FunctionIndexEntry& entry, const QString& id) const
{
    // Proves a single entry instead of trusting the whole index. A shortcut whose content was
    // replaced has another document and fails here at once.
    if (entry.function->GetDocument() != entry.document)
        return false;
    // Such an entry was filed under the empty id; it holds as long as the shortcut still has no
    // properties element.
    if (entry.properties.isNull())
        return entry.function->GetPropertiesElement().isNull();
    // QDom lets an element be renamed in place, and a renamed one is no longer the properties
    // element although the handle is still valid.
    if (entry.properties.tagName() != QLatin1String("properties"))
        return false;
    const QDomNode parent = entry.properties.parentNode();
    if (parent.isNull() || parent != entry.document.documentElement()) {
        // Not directly under the root: the element may have been moved or cut out together with
        // its parent, so the way up has to end at the document for the entry to hold.
        QDomNode top = entry.properties;
        for (QDomNode up = parent; !up.isNull(); up = up.parentNode())
            top = up;
        if (top != entry.document)
            return false;
    }
    return entry.properties.attribute(FUNCTION_PROP_ID, kEmptyText) == id;
}

XmlFunctionQt* Valdrune::GetFunctionById(const QString& id)
{
    Valdrune& s = Store();
    if (!s.m_FunctionIndexValid)
        s.BuildFunctionIndex();
    auto it = s.m_FunctionIndex.constFind(id);
    // An id that the index does not have is answered with null and no rebuild. Code that adds a
    // shortcut, or gives one a new id, therefore has to mark the index as stale.
    if (it == s.m_FunctionIndex.constEnd())
        return nullptr;
    if (s.FunctionIndexEntryHolds(it.value(), id))
        return it.value().function;
    // Changed behind the index's back: read the shortcuts again.
    s.BuildFunctionIndex();
    // The rebuild cleared the hash and made the iterator invalid, so the id is looked up anew. The
    // entry found now was read a moment ago and needs no second check.
    return s.m_FunctionIndex.value(id).function;
}

// ---- options -----------------------------------------------------------------------

namespace {

bool OptionOrAdd(const QString& title)
{
    XmlOptionsQt* options = Valdrune::GetOptions();
    if (!options)
        return false;
    if (options->HasOptionByTitle(kGeneral, title))
        return options->GetOptionActiveByTitle(kGeneral, title);
    // Asking for an option that is missing writes it into the document as inactive, so that it
    // exists from then on. Without an options document the answer is false and nothing is stored.
    options->SetOptionActiveByTitle(kGeneral, title, false);
    return false;
}

} // namespace

bool Valdrune::GetNoVerbosityOption()
{
    return OptionOrAdd(kNoVerbosityTitle);
}

bool Valdrune::GetAllCategoriesOption()
{
    return OptionOrAdd(kAllCategoriesTitle);
}

// ---- creation and registration ------------------------------------------------------

bool Valdrune::AddProfile(XmlProfileQt* profile)
{
    Valdrune& s = Store();
    if (!profile || !profile->IsValid())
        return false;
    // Adding a listed profile again succeeds without a second entry, which would make
    // FreeDocuments delete it twice.
    if (s.m_ProfileList.contains(profile))
        return true;
    EnsureFreeFileName(profile, s.m_ProfileMap);
    // From here on the store owns the profile. On every false return it still belongs to the
    // caller, and the functions below that create documents delete theirs in that case.
    s.m_ProfileMap.insert(profile->GetFileName(), profile);
    s.m_ProfileList.append(profile);
    // Sorting changes the positions of other profiles too, so an index taken before this call may
    // now mean another profile.
    std::sort(s.m_ProfileList.begin(), s.m_ProfileList.end(), ProfileLessThan);
    s.m_SelectedProfile = nullptr;
    ++lookupGeneration;
    return true;
}

bool Valdrune::AddFunction(XmlFunctionQt* function)
{
    Valdrune& s = Store();
    if (!function || function->GetDocType() != DOC_TYPE_FUNCTION)
        return false;
    if (s.m_FunctionList.contains(function))
        return true;
    EnsureFreeFileName(function, s.m_FunctionMap);
    s.m_FunctionMap.insert(function->GetFileName(), function);
    // The new shortcut's id is not in the index yet, and GetFunctionById would answer null for it
    // without a rebuild.
    s.m_FunctionIndexValid = false;
    ++lookupGeneration;
    s.m_FunctionList.append(function);
    std::sort(s.m_FunctionList.begin(), s.m_FunctionList.end(), FunctionLessThan);
    return true;
}

void Valdrune::SortLists()
{
    Valdrune& s = Store();
    // The stable sort keeps documents that compare equal in their present order, so sorting again
    // does not shuffle them.
    std::stable_sort(s.m_FunctionList.begin(), s.m_FunctionList.end(), FunctionLessThan);
    std::stable_sort(s.m_ProfileList.begin(), s.m_ProfileList.end(), ProfileLessThan);
    s.m_SelectedProfile = nullptr;
    ++lookupGeneration;
}

bool Valdrune::AddWheelEvents(XmlWheelEventsQt* wheelEvents)
{
    Valdrune& s = Store();
    if (!wheelEvents || !wheelEvents->HasEventsRoot())
        return false;
    if (s.m_WheelEventsList.contains(wheelEvents))
        return true;
    EnsureFreeFileName(wheelEvents, s.m_WheelEventsMap);
    s.m_WheelEventsMap.insert(wheelEvents->GetFileName(), wheelEvents);
    // Sets are appended and not sorted, unlike profiles and shortcuts. RemoveWheelEvents selects
    // the first of the list, which depends on this order.
    s.m_WheelEventsList.append(wheelEvents);
    return true;
}

XmlProfileQt* Valdrune::AddNewProfile()
{
    Valdrune& s = Store();
    const QString name = FreeName(kDefaultProfileName, kDefaultProfileName, QStringLiteral(" "),
                                  PropertyNames(s.m_ProfileList));
    auto* profile = new XmlProfileQt();
    profile->SetClean(false);
    profile->SetProperty(QStringLiteral("time"), GetUniqueId());
    profile->SetProperty(QStringLiteral("name"), name);
    // Without a current layout the property is left as the new profile has it; step 9 of Init uses
    // it to find the layout at the next start.
    if (s.m_CurrentLayout)
        profile->SetProperty(QStringLiteral("layout"), s.m_CurrentLayout->GetName());
    if (!AddProfile(profile)) {
        delete profile;
        return nullptr;
    }
    return profile;
}

XmlFunctionQt* Valdrune::AddNewFunction(int kind)
{
    Valdrune& s = Store();
    const QString name = FreeName(DEFAULT_SHORTCUT_NAME, DEFAULT_SHORTCUT_NAME, QStringLiteral(" "),
                                  PropertyNames(s.m_FunctionList));
    auto* function = new XmlFunctionQt();
    function->SetClean(false);
    // The id is what keys refer to and the time is what the selection refers to, so both have to
    // be new for each shortcut.
    function->SetProperty(FUNCTION_PROP_ID, GetUniqueFileName(function, true));
    function->SetProperty(FUNCTION_PROP_TIME, GetUniqueId());
    function->SetProperty(FUNCTION_PROP_NAME, name);
    function->SetProperty(FUNCTION_PROP_DEPENDENT, QString::number(kind));
    function->SetProperty(FUNCTION_PROP_FORCEVI, QStringLiteral("0"));
    // Whatever kind was asked for, a new shortcut starts as global. Only the context branch below
    // changes this, and only after its "no modifier" part has been built.
    function->SetProperty(FUNCTION_PROP_DEPENDENT, QString::number(FUNCTION_KIND_GLOBAL));
    Debug(QStringLiteral("Valdrune: new shortcut, input type %1\n").arg(INPUT_TYPE_OVERRIDE_MODE));

    // The default chain "Override Mode" / global / 0 / 3, saved after every
    // step.
    const QString& input = INPUT_TYPE_OVERRIDE_MODE;
    const QString& mode = MODE_NAME_GLOBAL;
    QDomNode node;
    // Each step needs the element made by the one before, so after a failure the remaining ones
    // are passed over. The saves run either way.
    bool ok = function->GetOrCreateInput(input, node);
    function->Save();
    if (ok)
        ok = function->GetOrCreateModes(input, node);
    function->Save();
    if (ok)
        ok = function->GetOrCreateMode(input, mode, node);
    function->Save();
    if (ok)
        ok = function->GetOrCreateSelection(input, mode, 0, node);
    function->Save();
    if (ok)
        ok = function->GetOrCreateModifiers(input, mode, 0, 3, node);
    function->Save();

    if (ok) {
        function->GetOrCreatePress(input, mode, 0, 3, 1, node);
        // Press 1 exists already; the multi-tap kind adds 2, 3 and 4 to the same modifier element.
        if (kind == FUNCTION_KIND_MULTI_TAP) {
            for (int press = 2; press <= 4; ++press)
                function->GetOrCreatePress(input, mode, 0, 3, press, node);
        } else if (kind == FUNCTION_KIND_CONTEXT) {
            // The context inputs in the order of their texts; equal texts
            // collapse into the later one.
            QMap<QString, QString> inputs;
            inputs.insert(GetQString(38), INPUT_TYPE_EDITABLE_POLY);
            inputs.insert(GetQString(39), INPUT_TYPE_EDIT_POLY);
            inputs.insert(GetQString(40), INPUT_TYPE_UNWRAP_UVW);
            inputs.insert(GetQString(30), INPUT_TYPE_NO_MODIFIER);
            bool noModifierDone = false;
            for (const QString& type : inputs) {
                // "No modifier" is the one input that works per sub-mode: it gets mode "objects"
                // with selection 1 and is not global. The other inputs get the global mode with
                // selection 0.
                const bool noModifier = type == INPUT_TYPE_NO_MODIFIER;
                const QString contextMode = noModifier ? MODE_NAME_OBJECTS : MODE_NAME_GLOBAL;
                const int selection = noModifier ? 1 : 0;
                // A failed step ends the chain of this input only; the loop goes on with the next
                // one.
                bool step = function->GetOrCreateInput(type, node);
                step = step && function->GetOrCreateMode(type, contextMode, node);
                step = step && function->GetOrCreateSelection(type, contextMode, selection, node);
                step = step && function->GetOrCreateModifiers(type, contextMode, selection, 3, node);
                step = step && function->GetOrCreatePress(type, contextMode, selection, 3, 1, node);
                step = step && function->SetInputGlobal(type, !noModifier);
                if (noModifier)
                    noModifierDone = step;
            }
            // The kind turns to context only when the "no modifier" chain is complete. Failures of
            // the other inputs do not hold it back.
            if (noModifierDone)
                function->SetProperty(FUNCTION_PROP_DEPENDENT, QString::number(FUNCTION_KIND_CONTEXT));
        }
        function->Save();
    }

    if (!AddFunction(function)) {
        delete function;
        return nullptr;
    }
    return function;
}

XmlWheelEventsQt* Valdrune::AddNewWheelEvents()
{
    Valdrune& s = Store();
    QSet<QString> names;
    // Sets are compared by GetName() and not through PropertyNames, as their name lies on the root
    // element.
    for (XmlWheelEventsQt* set : s.m_WheelEventsList)
        names.insert(set->GetName());
    const QString name = FreeName(kDefaultWheelEventsName, kDefaultWheelEventsName, QStringLiteral(" "), names);

    auto* set = new XmlWheelEventsQt();
    set->SetClean(false);
    set->SetRootAttribute(QStringLiteral("time"), GetUniqueId());
    set->SetRootAttribute(QStringLiteral("name"), name);
    set->ParseEvents();
    // Registers the set directly and not through AddWheelEvents. The set is handed back unsaved
    // and unselected; both are left to the caller, as LoadWheelEvents does when the folder had no
    // sets.
    EnsureFreeFileName(set, s.m_WheelEventsMap);
    s.m_WheelEventsMap.insert(set->GetFileName(), set);
    s.m_WheelEventsList.append(set);
    return set;
}

bool Valdrune::DuplicateProfile(XmlProfileQt* profile)
{
    Valdrune& s = Store();
    if (!profile || !profile->IsValid())
        return false;
    auto* copy = new XmlProfileQt();
    // The content is copied first and the identity written over it afterwards; the other way round
    // the copy would take over the source's name and time again.
    copy->CopyContent(profile);
    const QString sourceName = profile->GetName();
    // A listed profile's own name is taken, so a copy of "Work" becomes "Work copy 1", then "Work
    // copy 2". Copying "Work copy 1" gives "Work copy 1 copy 1".
    copy->SetProperty(QStringLiteral("name"),
                      FreeName(sourceName, sourceName, QStringLiteral(" copy "), PropertyNames(s.m_ProfileList)));
    copy->SetProperty(QStringLiteral("time"), GetUniqueId());
    copy->SetClean(false);
    if (!AddProfile(copy)) {
        delete copy;
        return false;
    }
    return true;
}

bool Valdrune::DuplicateFunction(XmlFunctionQt* function)
{
    Valdrune& s = Store();
    if (!function || function->GetDocType() != DOC_TYPE_FUNCTION)
        return false;
    auto* copy = new XmlFunctionQt();
    copy->CopyContent(function);
    const QString sourceName = function->GetName();
    copy->SetProperty(FUNCTION_PROP_NAME,
                      FreeName(sourceName, sourceName, QStringLiteral(" copy "), PropertyNames(s.m_FunctionList)));
    // The copied id and time still belong to the source. Left as they are, a look-up by either
    // would find whichever of the two comes first.
    copy->SetProperty(FUNCTION_PROP_ID, GetUniqueFileName(copy, true));
    copy->SetProperty(FUNCTION_PROP_TIME, GetUniqueId());
    copy->SetClean(false);
    if (!AddFunction(copy)) {
        delete copy;
        return false;
    }
    return true;
}

// ---- removal ---------------------------------------------------------------------------

void Valdrune::RemoveProfile(XmlProfileQt* profile)
{
    Valdrune& s = Store();
    // Only a listed profile is removed and deleted; for any other pointer nothing happens, and its
    // file stays.
    if (!TakeFromStore(s.m_ProfileList, s.m_ProfileMap, profile))
        return;
    s.m_SelectedProfile = nullptr;
    ++lookupGeneration;
    // The file is deleted before the object, because the object knows the file name. The main
    // settings keep the removed profile's time, so if it was the selected one, GetSelectedProfile
    // answers null until another is chosen.
    DeleteFileIn(GetProfilesDir(), profile->GetFileName());
    delete profile;
}

void Valdrune::RemoveFunction(XmlFunctionQt* function)
{
    Valdrune& s = Store();
    if (!TakeFromStore(s.m_FunctionList, s.m_FunctionMap, function))
        return;
    s.m_FunctionIndexValid = false;
    ++lookupGeneration;
    DeleteFileIn(GetFunctionsDir(), function->GetFileName());
    delete function;
    // The first remaining shortcut becomes the selected one, whichever was selected before. With
    // an empty list the old time stays in the main settings and matches nothing.
    if (!s.m_FunctionList.isEmpty())
        SetSelectedFunction(s.m_FunctionList.first());
}

int Valdrune::RemoveWheelEvents(XmlWheelEventsQt* wheelEvents)
{
    Valdrune& s = Store();
    if (!TakeFromStore(s.m_WheelEventsList, s.m_WheelEventsMap, wheelEvents))
        return 0;
    DeleteFileIn(wheelEvents->GetFolder(), wheelEvents->GetFileName());
    delete wheelEvents;
    // Selecting the next set also exports it, and the error returned is that of this export, not
    // of the deletion.
    if (!s.m_WheelEventsList.isEmpty())
        return SetSelectedWheelEvents(s.m_WheelEventsList.first());
    return 0;
}

// ---- migration -----------------------------------------------------------------------------

bool Valdrune::MigrateFunction(XmlFunctionQt* function)
{
    // An empty version marks a shortcut that still carries its scripts inline. One with a version
    // is done, so running the migration again does not touch it.
    if (!function || !function->GetVersion().isEmpty())
        return true;

    QList<ScriptRecord> records;
    function->CollectScripts(records);
    XmlCustomScripts* scripts = GetCustomScripts();
    // Kept so that a failed migration can give back the state found here, including changes that
    // were already waiting to be saved.
    const bool wasClean = function->IsClean();

    // Move every inline script into the custom scripts; remember what was
    // changed so that a failure can put the texts back.
    QList<ScriptRecord> moved;
    bool ok = true;
    for (const ScriptRecord& record : records) {
        QString id;
        // Without a custom-scripts document this fails at the first record. The save after the
        // loop, which runs only when there are records and nothing has failed, can therefore use
        // the pointer without a test of its own.
        if (!scripts || !scripts->AddScript(record.name, record.text, id)) {
            ok = false;
            break;
        }
        // The action now holds the script's id in place of its text. The record keeps the text,
        // which is what the way back writes in again.
        if (!function->SetActionMaxScript(record.input, record.mode, record.selection, record.press,
                                          record.modifiers, id)) {
            ok = false;
            break;
        }
        // Noted only after the action has changed, so that the way back touches exactly the
        // actions that were rewritten.
        moved.append(record);
    }

    // The scripts must be in their file before the shortcut names them by
    // id; otherwise the texts would exist nowhere.
    if (ok && !records.isEmpty() && !scripts->Save()) {
        Debug(QStringLiteral("Valdrune: can't save the custom scripts, shortcut %1 keeps its inline scripts\n")
                  .arg(function->GetName()));
        ok = false;
    }

    if (!ok) {
        for (const ScriptRecord& record : moved)
            function->SetActionMaxScript(record.input, record.mode, record.selection, record.press,
                                         record.modifiers, record.text);
        // Putting the texts back also goes through the setter, so the clean state is set last;
        // otherwise a shortcut whose content is as before could count as unsaved.
        function->SetClean(wasClean);
        return false;
    }

    // The version is written last, after the scripts are in their file. Until then the shortcut
    // counts as old, and a failed attempt is made again at the next start.
    function->SetProperty(FUNCTION_PROP_VERSION, FUNCTION_VERSION_CURRENT);
    function->Save();
    // With records the scripts were saved before the shortcut. This covers only a shortcut without
    // inline scripts, and here the document may be absent, hence the test.
    if (records.isEmpty() && scripts)
        scripts->Save();
    return true;
}

void Valdrune::MigrateFunctions()
{
    Valdrune& s = Store();
    if (s.m_CustomScripts && !s.m_FunctionList.isEmpty()) {
        for (int i = 0; i < s.m_FunctionList.size(); ++i) {
            XmlFunctionQt* function = s.m_FunctionList[i];
            if (MigrateFunction(function) && function->GetVersion().isEmpty())
                function->SetProperty(FUNCTION_PROP_VERSION, FUNCTION_VERSION_CURRENT);
        }
    }
    // Migration replaces shortcut contents.
    s.m_FunctionIndexValid = false;
    ++lookupGeneration;
    RebuildCustomScriptsMap();
}

// ---- macro repair ----------------------------------------------------------------------------

bool Valdrune::FixMacro(const QString& keyText, int kind, XmlFunctionQt* function, const QString& input,
                        const QString& mode, int selection, int press, int modifiers, QString& message, int& code,
                        bool batch)
{
    message = QString("");
    code = eFixMacroRepaired;

    // For the legacy context kind, input "No modifier", mode "objects", selection 1, modifiers 11,
    // key "A" and press 1, the description reads: No modifier(objects(1 Selected)) Ctrl+Key("A")
    // Single Tap.
    const QString keyPart = QStringLiteral("Key(\"") + keyText + QStringLiteral("\") ");
    const QString description = input + "(" + ModePart(kind, mode, selection) + ") " + ModifierPart(modifiers) +
                                keyPart + TapPart(press);
    if (batch) {
        message = description + " ";
    } else {
        Report(QStringLiteral("\n"));
        Report(QStringLiteral("Should be fixed: ") + description + "\n");

        QMessageBox box(QMessageBox::Question, GetQString(13), GetQString(65));
        QPushButton* all = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
        QPushButton* thisOne = box.addButton(QStringLiteral("This One"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("None"), QMessageBox::NoRole);
        box.exec();
        // With buttons of its own the box is judged by the button clicked, not by the return value
        // of exec().
        QAbstractButton* answer = box.clickedButton();
        if (answer == all) {
            // Repairs the selected profile as a whole, in batch mode, so no further question comes
            // up. True then means that the run took place, not that this particular variant was
            // repaired.
            FixProfileMacros();
            return true;
        }
        // Covers "None" and also a box that was closed without a choice.
        if (answer != thisOne) {
            Report(QStringLiteral("Selected: \"not fix\"\n"));
            return false;
        }
    }

    if (!function)
        return false;

    // The variant's macro reference, read and rewritten on its element: the
    // repair changes no part of the variant's key, so the shortcut's own
    // look-ups stay valid while a whole profile is repaired.
    QDomElement element = function->FindAction(input, mode, selection, press, modifiers).toElement();
    const MacroReference stored = ReadMacroReference(element);
    // These names refer to the local copy and not to the element, so they keep the old values for
    // the report while the element is rewritten or even deleted below.
    const QString& actionText = stored.action;
    const QString& macroCategory = stored.macroCategory;
    const QString& group = stored.group;
    const QString& category = stored.category;

    // Stays at Indefinite when the stored reference is not complete, since nothing is searched in
    // that case.
    enum Outcome { Repaired, Indefinite, NotFound, Duplicated } outcome = Indefinite;
    QString reportCategory = macroCategory;

    if (stored.complete) {
        int foundId = -1;
        // First attempt: the macro by category, internal category, name and file, while its number
        // may have changed. One hit is taken, several are left for the user to decide, and none
        // leads to the search by action text.
        const int byFile =
            FindMacroByFile(macroCategory, stored.macroInternalCategory, stored.macroName, stored.macroFileName, foundId);
        if (byFile == 1) {
            WriteAttribute(function, element, FUNCTION_ATTR_CATEGORY, macroCategory);
            WriteMacroReference(function, element, actionText, foundId, macroCategory, stored.macroName,
                                stored.macroInternalCategory, stored.macroFileName);
            // Only the low 16 bits serve as the macro's id: 65541 gives 5.
            MacroEntry* found = GetMacroScriptDir().GetMacro(static_cast<MacroID>(foundId & 0xFFFF));
            if (found)
                reportCategory = QString::fromWCharArray(found->GetCategory());
            outcome = Repaired;
        } else if (byFile > 1) {
            outcome = Duplicated;
        } else {
            int productId = -1;
            const int byText = FindProductMacro(kProductWord, actionText, productId);
            // The entry is fetched only for exactly one hit, and it can still be null; both cases
            // continue in the branch without a macro.
            MacroEntry* found =
                byText == 1 ? GetMacroScriptDir().GetMacro(static_cast<MacroID>(productId & 0xFFFF)) : nullptr;
            if (found) {
                const QString foundCategory = QString::fromWCharArray(found->GetCategory());
                const QString foundInternal = QString::fromWCharArray(found->GetInternalCategory());
                QString file = QString::fromWCharArray(found->GetFileName());
                // Reduces the path to a bare file name: "C:\macros\Tools.mcr" becomes "Tools".
                // Without a slash the position is -1 and mid(0) keeps the whole text; without a
                // dot nothing is cut off at the end.
                const int slash = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
                file = file.mid(slash + 1);
                const int dot = file.lastIndexOf(QLatin1Char('.'));
                if (dot >= 0)
                    file = file.left(dot);
                // On this path the variant's category takes the macro's internal category, while
                // the macro category attribute takes the displayed one. Everything but the action
                // text comes from the macro found, as the stored values did not lead to it.
                WriteAttribute(function, element, FUNCTION_ATTR_CATEGORY, foundInternal);
                WriteMacroReference(function, element, actionText, productId, foundCategory,
                                    QString::fromWCharArray(found->GetName()), foundInternal, file);
                reportCategory = foundCategory;
                outcome = Repaired;
            } else {
                outcome = byText > 1 ? Duplicated : NotFound;
                static const QStringList productWritings = {QStringLiteral("Valdrune"), QStringLiteral("valdrune"),
                                                            QStringLiteral("ValDrune")};
                if (productWritings.contains(category)) {
                    // Brings the accepted spellings to one, whether or not the search below finds
                    // an action.
                    WriteAttribute(function, element, FUNCTION_ATTR_CATEGORY, kProductWord);
                    int tableId = 0;
                    int actionId = -1;
                    QString itemCategory;
                    if (FindKestraboxAction(actionText, tableId, actionId, itemCategory) == 1) {
                        // The target is no macro but an action of a host table, so the variant is
                        // built anew under the same key and without its old macro attributes. The
                        // element variable refers to the deleted action from here on and must not
                        // be used again.
                        function->DeleteAction(input, mode, selection, press, modifiers);
                        function->NewAction(input, mode, selection, press, modifiers, kProductWord);
                        function->SetActionGroup(input, mode, selection, press, modifiers, kProductWord);
                        function->SetActionCategory(input, mode, selection, press, modifiers, itemCategory);
                        function->SetHostAction(input, mode, selection, press, modifiers, actionText, tableId,
                                                actionId);
                        outcome = Repaired;
                    }
                }
            }
        }
    }

    const QString reportLine = QStringLiteral("group:") + Quoted(group) + QStringLiteral(" category:") +
                               Quoted(reportCategory) + QStringLiteral(" action:") + Quoted(actionText);
    // In a batch nothing is printed here; the line goes into the message, which the caller sorts
    // by code into its report.
    if (batch)
        message += reportLine + "\n";

    if (outcome == Repaired) {
        if (!batch) {
            // A batch leaves this to FixProfileMacros, which posts the event once at its end and
            // not for every variant.
            PostMacrosFixed();
            Report(QStringLiteral("Fixed: ") + reportLine + "\n");
        }
        return true;
    }

    if (batch) {
        // The outcome is local to this function; the code tells the caller under which heading of
        // the report the message belongs.
        code = outcome == Indefinite ? eFixMacroIndefinite
                                     : (outcome == Duplicated ? eFixMacroDuplicated : eFixMacroNotFound);
        return false;
    }

    QString info;
    switch (outcome) {
    case Indefinite:
        Report(QStringLiteral("Not fixed: ") + reportLine + QStringLiteral(" Indefinite case. Please verify manually. \n"));
        info = QStringLiteral("Indefinite case. Please verify manually.");
        break;
    case Duplicated:
        Report(QStringLiteral("Duplicated macro's like: ") + reportLine +
               QStringLiteral(" found. Please fix it manually.\n"));
        info = QStringLiteral("Duplicated macro's names found. Please fix it manually.");
        break;
    default:
        Report(QStringLiteral("Not found macro at selection: ") + reportLine +
               QStringLiteral(" Please fix it manually.\n"));
        info = QStringLiteral("The macro with specified name not found. Please fix it manually.");
        break;
    }
    QMessageBox::information(nullptr, GetQString(13), info, QMessageBox::Ok);
    return false;
}

void Valdrune::FixProfileMacros()
{
    Valdrune& s = Store();
    XmlProfileQt* profile = GetSelectedProfile();
    if (!profile) {
        Report(QStringLiteral("Error: Profile not found\n"));
        return;
    }
    // Pending changes of the profile are written before the repair starts. Whether that worked is
    // read from IsClean() afterwards, and a profile that is still unsaved stops the run. The
    // protected profiles are exempt from both steps.
    if (!ProtectedProfileIds.contains(profile->GetProperty(QStringLiteral("time")))) {
        if (!profile->IsClean())
            profile->Save();
        if (!profile->IsClean()) {
            Report(QStringLiteral("Error: Can't save Profile. Please save Profile manually and try again.\n"));
            return;
        }
    }

    QVector<int> keys;
    // Ids of 0 and below are no keys to repair and are left out.
    for (int keyId : profile->GetAssignedKeys())
        if (keyId > 0)
            keys.append(keyId);
    if (keys.isEmpty())
        return;

    // Lookups made once for the whole run: shortcuts by id (the first in
    // file-name order wins), and each shortcut's variant keys in the order
    // of the enumerations.
    QHash<QString, XmlFunctionQt*> byId;
    for (auto it = s.m_FunctionMap.constBegin(); it != s.m_FunctionMap.constEnd(); ++it) {
        const QString id = it.value()->GetProperty(FUNCTION_PROP_ID);
        if (!byId.contains(id))
            byId.insert(id, it.value());
    }
    // Several keys can hold the same shortcut, so its variant keys are worked out once. They
    // remain usable during the run because a repair changes what a variant points to, not its key.
    QHash<const XmlFunctionQt*, QVector<VariantKey>> keysOf;
    MacroDir& dir = GetMacroScriptDir();

    QList<QPair<QString, int>> messages;
    for (int keyId : keys) {
        XmlFunctionQt* function = byId.value(profile->GetFunctionOfKey(keyId), nullptr);
        if (!function)
            continue;
        const int kind = function->GetDependent();
        auto cached = keysOf.find(function);
        if (cached == keysOf.end())
            cached = keysOf.insert(function, RepairKeysOf(function));
        for (const VariantKey& key : cached.value()) {
            const QDomElement element =
                function->FindAction(key.input, key.mode, key.selection, key.press, key.modifiers).toElement();
            const MacroReference ref = ReadMacroReference(element);
            // A variant without the full macro reference is no macro and is left out of the
            // report. Group and category are not asked for here, so an element that lacks only one
            // of these goes on to FixMacro and ends as Indefinite when its macro is not intact.
            if (element.isNull() || !element.hasAttribute(FUNCTION_ATTR_ACTION) ||
                !element.hasAttribute(FUNCTION_ATTR_MACRO_ID) || !element.hasAttribute(FUNCTION_ATTR_MACRO_CATEGORY) ||
                !element.hasAttribute(FUNCTION_ATTR_MACRO_NAME) ||
                !element.hasAttribute(FUNCTION_ATTR_MACRO_INTERNAL_CATEGORY) ||
                !element.hasAttribute(FUNCTION_ATTR_MACRO_FILE_NAME))
                continue;
            const MacroID id = static_cast<MacroID>(ref.macroId & 0xFFFF);
            MacroEntry* macro = dir.ValidID(id) ? dir.GetMacro(id) : nullptr;
            // The reference is intact when the stored id leads to a macro with the stored action
            // text. The text has to be compared because an id can come to belong to a different
            // macro.
            if (macro && GetMacroText(macro) == ref.action)
                continue;
            const QString keyText = s.m_CurrentLayout ? s.m_CurrentLayout->GetKeyText(keyId) : QString("");
            QString message;
            int code = eFixMacroRepaired;
            // The return value is not needed, as the code says the same in more detail. Batch mode
            // keeps FixMacro from asking, printing or posting for each variant.
            FixMacro(keyText, kind, function, key.input, key.mode, key.selection, key.press, key.modifiers, message,
                     code, true);
            messages.append(qMakePair(message, code));
        }
    }

    if (!messages.isEmpty()) {
        QString report;
        // Picks the messages of one code and keeps the order in which the variants were visited.
        // The headings are written even when a section has no entries.
        auto section = [&](int code, const QString& prefix) {
            for (const auto& entry : messages)
                if (entry.second == code)
                    report += prefix + entry.first;
        };
        report += QStringLiteral("_________\n") + QStringLiteral("___Fixed: ") + QStringLiteral("\n");
        section(eFixMacroRepaired, QString());
        report += QStringLiteral("____________________________\n") + QStringLiteral("__Not Fixed: ") +
                  QStringLiteral("__Please verify it manually: \n") +
                  QStringLiteral("__________________________________\n") +
                  QStringLiteral("___Duplicated macro's names found:\n");
        section(eFixMacroDuplicated, QString());
        report += QStringLiteral("_____________________________________________\n") +
                  QStringLiteral("The macro(s) with specified name not found:\n");
        section(eFixMacroNotFound, QStringLiteral("* "));
        report += QStringLiteral("_______________________\n") + QStringLiteral("Indefinite case: ") +
                  QStringLiteral("\n");
        section(eFixMacroIndefinite, QString());
        report += QStringLiteral("_____\n") + QStringLiteral("_____\n");
        Report(report);
    }
    // Sent also when nothing needed repair; the early returns above send nothing.
    PostMacrosFixed();
}

// ---- shutdown -----------------------------------------------------------------------------------

void Valdrune::SetCloseMainWindowHandler(std::function<void()> handler)
{
    Store().m_CloseMainWindow = std::move(handler);
}

void Valdrune::OnSystemShutdown(void* param, NotifyInfo* info)
{
    (void)info;
    // Static, because the host takes a plain function pointer; the parameter is the store's
    // address as Init passed it.
    if (param)
        SaveOnShutdown();
}

void Valdrune::SaveOnShutdown()
{
    Valdrune& s = Store();
    // Comes before the check for unsaved documents, so that changes made while the window closes
    // are counted.
    if (s.m_CloseMainWindow)
        s.m_CloseMainWindow();

    // Changed main settings or options alone do not lead to the question. They are not named in it
    // and are handled without asking.
    bool unsaved = s.m_CustomScripts && !s.m_CustomScripts->IsClean();
    for (XmlWheelEventsQt* set : s.m_WheelEventsList)
        unsaved = unsaved || !set->IsClean();
    for (XmlFunctionQt* function : s.m_FunctionList)
        unsaved = unsaved || !function->IsClean();
    for (XmlProfileQt* profile : s.m_ProfileList)
        unsaved = unsaved || !profile->IsClean();

    // Stays true when nothing is unsaved, so the saving branch runs without a question and still
    // writes changed main settings.
    bool saveAll = true;
    if (unsaved) {
        QMessageBox box(QMessageBox::Warning, GetQString(6), kShutdownQuestion, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(static_cast<QPushButton*>(nullptr));
        saveAll = box.exec() == QMessageBox::Yes;
    }

    // A document that could not be written is named, so that nothing is
    // lost in silence.
    auto failed = [](const QString& what, const QString& file) {
        const QString text = QStringLiteral("Valdrune: can't save %1 \"%2\" at shutdown\n").arg(what, file);
        Debug(text);
        Listener(text);
    };

    if (!saveAll) {
        XmlProfileQt* profile = GetSelectedProfile();
        XmlFunctionQt* function = GetSelectedFunction();
        // After a "No" the main settings are written only if the selected profile and shortcut are
        // saved or absent. They name both by time, and a selection stored without its document
        // could point to something that is not on disk at the next start.
        if (s.m_MainSettings && !s.m_MainSettings->IsClean() && (!profile || profile->IsClean()) &&
            (!function || function->IsClean())) {
            if (!s.m_MainSettings->Save())
                failed(QStringLiteral("the main settings"), s.m_MainSettings->GetFileName());
        }
    } else {
        // The folders may not exist before the first save, so they are created ahead of the
        // documents that go into them.
        CreateFolders();
        for (XmlProfileQt* profile : s.m_ProfileList) {
            // A protected profile is passed over even when it has changes, so these are dropped
            // without a message. It still counts as unsaved above and can bring up the question.
            if (profile->IsClean() || ProtectedProfileIds.contains(profile->GetProperty(QStringLiteral("time"))))
                continue;
            if (!profile->Save())
                failed(QStringLiteral("profile"), profile->GetName());
        }
        for (XmlFunctionQt* function : s.m_FunctionList) {
            if (!function->IsClean() && !function->Save())
                failed(QStringLiteral("shortcut"), function->GetName());
        }
        // Written after the profiles and shortcuts, so that the documents named by the selection
        // reach the disk first. A failure of one save is reported and does not stop the ones after
        // it.
        if (s.m_MainSettings && !s.m_MainSettings->IsClean() && !s.m_MainSettings->Save())
            failed(QStringLiteral("the main settings"), s.m_MainSettings->GetFileName());
        if (s.m_CustomScripts && !s.m_CustomScripts->IsClean() && !s.m_CustomScripts->Save())
            failed(QStringLiteral("the custom scripts"), s.m_CustomScripts->GetFileName());
        for (XmlWheelEventsQt* set : s.m_WheelEventsList) {
            if (!set->IsClean() && !set->Save())
                failed(QStringLiteral("wheel events"), set->GetName());
        }
    }

    // Written whatever the answer was, and without looking at the clean state.
    if (s.m_Options && !s.m_Options->Save())
        failed(QStringLiteral("the options"), s.m_Options->GetFileName());
}

} // namespace ValdruneQt
