/*
 * Keeps custom scripts as "script" elements under one root, with id, name and body as attributes,
 * and finds them by walking the elements. Edits pass a character check, change the DOM in memory
 * and clear the clean flag; the disk is touched only by Load and Save. Import and merge share one
 * copy routine that writes through the target's SetScript, so they follow the same checks and
 * replace scripts whose id is already there. Export goes the other way and builds a separate
 * document from chosen ids.
 */
#include "kxmlcustomscripts.h"

#include <QDomNodeList>
#include <QFile>
#include <QTextStream>

#include "kfunctions.h"
#include "ksettingsfolders.h"
#include "kvaldrune.h"

namespace ValdruneQt {

QMap<QString, QString> CustomScriptNameMap;

namespace {

const QString kFileName = QStringLiteral("PexilCustomScripts.xml");
const QString kRoot = QStringLiteral("PEXIL_XML_CUSTOMSCRIPTS");
const QString kScript = QStringLiteral("script");
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kBody = QStringLiteral("body");

const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><PEXIL_XML_CUSTOMSCRIPTS></PEXIL_XML_CUSTOMSCRIPTS>";
const char* const kExportBlockTemplate = "<PEXIL_XML_EXPORTSCRIPTS>\t</PEXIL_XML_EXPORTSCRIPTS>";

// Text shown for a script that came without a name.
constexpr int kUnnamedScriptTextId = 49;

} // namespace

// Walks UTF-16 units, not characters, so a character above U+FFFF is checked as a pair: D83D DE00
// passes, while D83D at the end of the text or before a letter fails. Empty text passes.
bool IsStorableXmlText(const QString& text)
{
    const int length = text.size();
    for (int i = 0; i < length; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < 0x20) {
            if (c != 0x9 && c != 0xA && c != 0xD)
                return false;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= length || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            // Steps over the low half just accepted; the next round would otherwise take it for a
            // lone surrogate.
            ++i;
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
    }
    return true;
}

XmlCustomScripts::XmlCustomScripts() : XmlDocumentQt(kFileName, nullptr)
{
    // Gives the document its root from the start, so scripts can be added even when no stored file
    // could be opened.
    LoadContent(Template());
}

XmlCustomScripts::~XmlCustomScripts() = default;

QString XmlCustomScripts::Template()
{
    return QString::fromUtf8(kTemplate);
}

QString XmlCustomScripts::ExportBlockTemplate()
{
    return QString::fromUtf8(kExportBlockTemplate);
}

QString XmlCustomScripts::GetFullPath() const
{
    return PathIn(SettingsFolders::GetSettingsDir());
}

bool XmlCustomScripts::Load()
{
    QFile file(GetFullPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    // Without this, a Qt 5 text stream decodes with the system locale and garbles non-ASCII script
    // text.
    stream.setCodec("UTF-8");
    const QString text = stream.readAll();
    file.close();
    LoadContent(text);
    return true;
}

bool XmlCustomScripts::Save()
{
    return SaveInFolder(SettingsFolders::GetSettingsDir());
}

// Returns the first match in document order, or a null element. A QDomElement is a handle to the
// node, so attributes set on the result change this document.
QDomElement XmlCustomScripts::FindScript(const QString& id) const
{
    const QDomNodeList scripts = m_Document.elementsByTagName(kScript);
    for (int i = 0; i < scripts.size(); ++i) {
        const QDomElement script = scripts.item(i).toElement();
        if (script.attribute(kId) == id)
            return script;
    }
    return QDomElement();
}

bool XmlCustomScripts::GetScript(const QString& id, QString& name, QString& body) const
{
    // For an unknown id the body comes back empty, while name keeps what the caller had in it.
    body = QString("");
    const QDomElement script = FindScript(id);
    if (script.isNull())
        return false;
    name = script.attribute(kName);
    body = script.attribute(kBody);
    return true;
}

bool XmlCustomScripts::SetScript(const QString& id, const QString& name, const QString& body)
{
    // All three texts are checked before any attribute is set, so a refused call cannot leave a
    // new name beside an old body.
    if (!IsStorableXmlText(id) || !IsStorableXmlText(name) || !IsStorableXmlText(body))
        return false;
    QDomElement script = FindScript(id);
    if (!script.isNull()) {
        script.setAttribute(kName, name);
        script.setAttribute(kBody, body);
        m_Clean = false;
        return true;
    }
    return AppendScript(id, name, body);
}

bool XmlCustomScripts::AddScript(const QString& name, const QString& body, QString& id)
{
    const QString bodyCopy = body;
    id = GetUniqueFileName(&bodyCopy, true);
    // An id already in use is a failure here; going through SetScript would overwrite that script.
    if (!FindScript(id).isNull())
        return false;
    if (!IsStorableXmlText(name) || !IsStorableXmlText(body))
        return false;
    return AppendScript(id, name, body);
}

// A new script element at the end of the scripts root; false when there is
// no such root.
bool XmlCustomScripts::AppendScript(const QString& id, const QString& name, const QString& body)
{
    QDomElement root = m_Document.documentElement();
    if (root.isNull() || root.tagName() != kRoot)
        return false;
    QDomElement script = m_Document.createElement(kScript);
    script.setAttribute(kId, id);
    script.setAttribute(kName, name);
    script.setAttribute(kBody, body);
    if (root.appendChild(script).isNull())
        return false;
    m_Clean = false;
    return true;
}

// Adds to the shared map without emptying it: a known id gets the new name and other entries stay.
// The result tells whether the map holds anything, including names from earlier calls.
bool XmlCustomScripts::CollectScriptNames() const
{
    const QDomNodeList scripts = m_Document.elementsByTagName(kScript);
    for (int i = 0; i < scripts.size(); ++i) {
        const QDomElement script = scripts.item(i).toElement();
        const QString id = script.attribute(kId);
        if (!id.isEmpty())
            CustomScriptNameMap.insert(id, script.attribute(kName));
    }
    return !CustomScriptNameMap.isEmpty();
}

QDomDocument XmlCustomScripts::ExportScripts(const QStringList& ids) const
{
    QDomDocument block;
    block.setContent(ExportBlockTemplate(), false);
    QDomElement blockRoot = block.documentElement();
    const QDomNodeList scripts = m_Document.elementsByTagName(kScript);
    for (int i = 0; i < scripts.size(); ++i) {
        const QDomElement script = scripts.item(i).toElement();
        const QString id = script.attribute(kId);
        if (id.isEmpty() || !ids.contains(id))
            continue;
        // The element is created by the block's own document and receives just these three
        // attributes. Listed ids that match no script are passed over silently.
        QDomElement copy = block.createElement(kScript);
        copy.setAttribute(kId, id);
        copy.setAttribute(kName, script.attribute(kName));
        copy.setAttribute(kBody, script.attribute(kBody));
        blockRoot.appendChild(copy);
    }
    return block;
}

// Takes what it can and reports false if any script with an id was refused. Generated names count
// per call, and the number is used up before the body is checked: of two nameless scripts where
// the first has no body, the first is skipped and the second is stored with the number 2.
bool XmlCustomScripts::CopyScriptsInto(const QDomElement& from, XmlCustomScripts& target,
                                       const QString& documentName) const
{
    bool result = true;
    int unnamed = 1;
    // Collected first: the source may be the target's own content.
    QList<QDomElement> scripts;
    const QDomNodeList found = from.elementsByTagName(kScript);
    for (int i = 0; i < found.size(); ++i)
        scripts.append(found.item(i).toElement());
    for (const QDomElement& script : scripts) {
        const QString id = script.attribute(kId);
        // A script without an id is passed over and leaves the result true, unlike one with an
        // empty body.
        if (id.isEmpty())
            continue;
        QString name = script.attribute(kName);
        const QString body = script.attribute(kBody);
        if (name.isEmpty()) {
            name = GetQString(kUnnamedScriptTextId) + " " + documentName + " " + QString::number(unnamed);
            ++unnamed;
        }
        if (body.isEmpty()) {
            result = false;
            continue;
        }
        if (!target.SetScript(id, name, body))
            result = false;
    }
    return result;
}

bool XmlCustomScripts::ImportScripts(const QDomElement& block)
{
    if (block.isNull())
        return false;
    return CopyScriptsInto(block, *this, m_FileName);
}

bool XmlCustomScripts::MergeIntoGlobalScripts(XmlCustomScripts* global) const
{
    if (!global)
        return false;
    // Nameless scripts are labelled with this document's file name, not the global one's, so their
    // source stays visible after the merge. The global document is changed in memory and still has
    // to be saved.
    return CopyScriptsInto(m_Document.documentElement(), *global, m_FileName);
}

bool XmlCustomScripts::MergeIntoGlobalScripts() const
{
    return MergeIntoGlobalScripts(Valdrune::GetCustomScripts());
}

} // namespace ValdruneQt
