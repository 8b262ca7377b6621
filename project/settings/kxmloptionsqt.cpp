/*
 * Keeps the on/off switches and the tap window as elements of an XML document and answers
 * questions about them. Lookups by name or title go through a hash index of the option elements,
 * which is built on demand and built again once the document's shape or the found element no
 * longer fits it. The index holds handles to the live elements, so a switch's state is read from
 * the document itself and can change without a rebuild. The title map for the group "general" is a
 * second, separate structure: whatever replaces the content or adds an option has to rebuild it,
 * which also drops the index.
 */
#include "kxmloptionsqt.h"

#include <QDomNodeList>
#include <QFile>

#include "kfunctions.h"
#include "ksettingsfolders.h"

namespace ValdruneQt {

namespace {

const QString kOptions = QStringLiteral("options");
const QString kOption = QStringLiteral("option");
const QString kName = QStringLiteral("name");
const QString kTitle = QStringLiteral("title");
const QString kActive = QStringLiteral("active");
const QString kTime = QStringLiteral("time");
const QString kGeneral = QStringLiteral("general");
const QString kTapThreshold = QStringLiteral("tapthreshold");
// The same value as the "time" in the template below, so a document without a stored window acts
// like a fresh one.
constexpr int kDefaultTapWindow = 300;
// The two limits are applied when the window is read, not when it is stored.
constexpr int kMinTapWindow = 50;
constexpr int kMaxTapWindow = 1000;

// The titles are lookup keys and must equal those in OptionNamesByTitle character for character.
// The group "tapthreshold" holds no option elements, only its own "time" attribute, so neither the
// index nor the title map has an entry for it.
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><OPTIONS_XML_PEXIL>\t<options name=\"general\">"
    "\t\t<option name=\"learningoff\" title=\"Deactivate Learning mode for all functions\" active=\"0\"/>"
    "\t\t<option name=\"override\" title=\"Override Existing Max Shortcut if a Shortcut is assigned to key\" "
    "active=\"1\"/>"
    "\t\t<option name=\"deactivate\" title=\"Deactivate Project Valdrune\" active=\"0\"/>"
    "\t\t<option name=\"allcategories\" title=\"Open All Categories\" active=\"0\"/>"
    "\t\t<option name=\"noverbosity\" title=\"No Verbosity in listener\" active=\"0\"/>"
    "\t\t<option name=\"wheelevents\" title=\"Deactivate MouseWheel + ModifierKey Events\" active=\"0\"/>"
    "\t</options>\t\t<options name=\"tapthreshold\" time=\"300\"/></OPTIONS_XML_PEXIL>";

// The parent's group name; an option in a group without a name belongs to
// no group.
bool InGroup(const QDomElement& option, const QString& group)
{
    const QDomElement parent = option.parentNode().toElement();
    return !parent.isNull() && parent.hasAttribute(kName) && parent.attribute(kName) == group;
}

} // namespace

// Supplies the name when SetOptionActiveByTitle has to create an option. With a title that differs
// from this table the new option gets an empty name, and a lookup by name, such as IsDeactivated,
// would not find it.
const QMap<QString, QString> OptionNamesByTitle = {
    {QStringLiteral("Deactivate Learning mode for all functions"), QStringLiteral("learningoff")},
    {QStringLiteral("Override Existing Max Shortcut if a Shortcut is assigned to key"), QStringLiteral("override")},
    {QStringLiteral("Deactivate Project Valdrune"), QStringLiteral("deactivate")},
    {QStringLiteral("Open All Categories"), QStringLiteral("allcategories")},
    {QStringLiteral("No Verbosity in listener"), QStringLiteral("noverbosity")},
    {QStringLiteral("Deactivate MouseWheel + ModifierKey Events"), QStringLiteral("wheelevents")},
};

// The template is loaded only without a device, so that it does not replace what the base was
// given to read. The title map is built in both cases, because it has to describe whichever
// content is now there.
XmlOptionsQt::XmlOptionsQt(const QString& fileName, QIODevice* device) : XmlDocumentQt(fileName, device)
{
    if (!device)
        LoadContent(Template());
    RebuildTitleMap();
}

XmlOptionsQt::~XmlOptionsQt() = default;

QString XmlOptionsQt::Template()
{
    return QString::fromUtf8(kTemplate);
}

void XmlOptionsQt::ResetToDefaults()
{
    if (m_FileName.isEmpty())
        SetFileName(GetUniqueFileName(this, false));
    LoadContent(Template());
    // The map must not keep elements of the content just replaced.
    RebuildTitleMap();
}

QString XmlOptionsQt::GetFullPath() const
{
    return PathIn(SettingsFolders::GetSettingsDir());
}

// The title map is rebuilt after the parse, since its elements would otherwise still belong to the
// previous content. When the file cannot be opened the function leaves before touching anything,
// so map and content still fit together.
bool XmlOptionsQt::Load()
{
    QFile file(GetFullPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    LoadContent(&file);
    file.close();
    RebuildTitleMap();
    return true;
}

// Writes to the folder that GetFullPath names, so a later Load looks in the same place.
bool XmlOptionsQt::Save()
{
    return SaveInFolder(SettingsFolders::GetSettingsDir());
}

// Drops the index first, then fills the map from the group "general" alone. The map stores element
// handles, not copies: a later change of "active" shows through it without another rebuild. An
// option without a title is filed under the empty string.
void XmlOptionsQt::RebuildTitleMap()
{
    InvalidateLookups();
    m_OptionElementsByTitle.clear();
    const QDomNodeList options = m_Document.elementsByTagName(kOption);
    for (int i = 0; i < options.size(); ++i) {
        const QDomElement option = options.item(i).toElement();
        if (InGroup(option, kGeneral))
            m_OptionElementsByTitle.insert(option.attribute(kTitle), option);
    }
}

// Walks the document in order, for attributes that the index does not cover. The presence check
// matters for an empty value: a missing attribute also reads as empty and would otherwise count as
// a match.
QDomElement XmlOptionsQt::ScanForOption(const QString& group, const QString& attribute, const QString& value) const
{
    const QDomNodeList options = m_Document.elementsByTagName(kOption);
    for (int i = 0; i < options.size(); ++i) {
        const QDomElement option = options.item(i).toElement();
        if (InGroup(option, group) && option.hasAttribute(attribute) && option.attribute(attribute) == value)
            return option;
    }
    return QDomElement();
}

// ---- Lookup index ----------------------------------------------------------

uint qHash(const XmlOptionsQt::OptionKey& key, uint seed)
{
    return qHash(key.group, seed) ^ qHash(key.value, seed * 31u + 7u) ^ (key.byTitle ? 0x9e3779b9u : 0u);
}

void XmlOptionsQt::InvalidateLookups() const
{
    m_LookupsValid = false;
    XmlDocumentQt::InvalidateLookups();
}

// Node comparison in Qt's DOM is by identity, not by content, so a replaced document or root fails
// here even if its text is the same. An attribute edit passes; StillMatches catches that for the
// element found.
bool XmlOptionsQt::LookupsCurrent() const
{
    if (!m_LookupsValid || m_Document != m_LookupDocument)
        return false;
    const QDomNode root = m_Document.documentElement();
    if (root != m_LookupRoot)
        return false;
    // The groups under the root, each with its last child: a replaced group
    // or an option appended to one shows here.
    return HasChildShape(root, false, m_LookupShape);
}

// Files an option up to twice, once by name and once by title. From the template, "learningoff"
// gives {general, by name, "learningoff"} and {general, by title, "Deactivate Learning mode for
// all functions"}; the six options together give twelve entries.
void XmlOptionsQt::BuildLookups() const
{
    m_Lookups.clear();
    m_LookupDocument = m_Document;
    m_LookupRoot = m_Document.documentElement();
    TakeChildShape(m_LookupRoot, false, m_LookupShape);
    const QDomNodeList options = m_Document.elementsByTagName(kOption);
    for (int i = 0; i < options.size(); ++i) {
        const QDomElement option = options.item(i).toElement();
        const QDomElement parent = option.parentNode().toElement();
        // An option in a group without a name belongs to no group.
        if (parent.isNull() || !parent.hasAttribute(kName))
            continue;
        const QString group = parent.attribute(kName);
        // The first in document order wins.
        if (option.hasAttribute(kName)) {
            const OptionKey key{group, false, option.attribute(kName)};
            if (!m_Lookups.contains(key))
                m_Lookups.insert(key, IndexedOption{option, parent});
        }
        if (option.hasAttribute(kTitle)) {
            const OptionKey key{group, true, option.attribute(kTitle)};
            if (!m_Lookups.contains(key))
                m_Lookups.insert(key, IndexedOption{option, parent});
        }
    }
    // Set last, once the entries and the remembered shape belong to the same document.
    m_LookupsValid = true;
}

// Compares the element with the key it was filed under, as its name, title or group may have been
// edited since. "active" is left out on purpose: it is not part of the key, and callers read it
// from the element.
bool XmlOptionsQt::StillMatches(const IndexedOption& indexed, const OptionKey& key) const
{
    const QDomElement& option = indexed.option;
    const QDomElement& group = indexed.group;
    const QString& attribute = key.byTitle ? kTitle : kName;
    // A missing attribute reads as empty: an empty name or value needs the
    // attribute's presence checked too.
    if (option.parentNode() != group || group.attribute(kName) != key.group ||
        (key.group.isEmpty() && !group.hasAttribute(kName)) || option.attribute(attribute) != key.value ||
        (key.value.isEmpty() && !option.hasAttribute(attribute)))
        return false;
    // Still part of this document: a group among the root's children (the
    // shape the caller checked) is.
    const QDomNode parent = group.parentNode();
    if (!parent.isNull() && parent == m_LookupRoot)
        return true;
    // A group nested deeper than the root's children is followed up to its topmost node. For a
    // detached branch that node is not the document, and the entry is refused.
    QDomNode top = group;
    for (QDomNode up = parent; !up.isNull(); up = up.parentNode())
        top = up;
    return top == m_Document;
}

// An entry is checked before it is returned, but a miss is taken at its word. If unindexed code
// renames an option to the wanted name without changing the shape, the lookup finds nothing until
// InvalidateLookups is called.
QDomElement XmlOptionsQt::FindOption(const QString& group, const QString& attribute, const QString& value) const
{
    const bool byTitle = attribute == kTitle;
    if (!byTitle && attribute != kName)
        return ScanForOption(group, attribute, value);
    const OptionKey key{group, byTitle, value};
    if (!LookupsCurrent())
        BuildLookups();
    auto it = m_Lookups.constFind(key);
    if (it == m_Lookups.constEnd())
        return QDomElement();
    if (StillMatches(it.value(), key))
        return it.value().option;
    // Edited behind the index's back: read the document again.
    BuildLookups();
    // Fresh from the document, so no second check is needed; a key that is gone gives a null
    // element.
    return m_Lookups.value(key).option;
}

// Only the exact text "1" counts as on. A missing option, a missing "active" or a text such as
// "true" reads as off, so callers that must tell "off" from "absent" need HasOption.
bool XmlOptionsQt::GetOptionActive(const QString& group, const QString& name) const
{
    const QDomElement option = FindOption(group, kName, name);
    return !option.isNull() && option.attribute(kActive) == QLatin1String("1");
}

bool XmlOptionsQt::GetOptionActiveByTitle(const QString& group, const QString& title) const
{
    const QDomElement option = FindOption(group, kTitle, title);
    return !option.isNull() && option.attribute(kActive) == QLatin1String("1");
}

bool XmlOptionsQt::HasOption(const QString& group, const QString& name) const
{
    return !FindOption(group, kName, name).isNull();
}

bool XmlOptionsQt::HasOptionByTitle(const QString& group, const QString& title) const
{
    return !FindOption(group, kTitle, title).isNull();
}

bool XmlOptionsQt::IsDeactivated() const
{
    return GetOptionActive(kGeneral, QStringLiteral("deactivate"));
}

bool XmlOptionsQt::IsWheelEventsDeactivated() const
{
    return GetOptionActive(kGeneral, QStringLiteral("wheelevents"));
}

void XmlOptionsQt::SetOptionActiveByTitle(const QString& group, const QString& title, bool active)
{
    const QString value = active ? QStringLiteral("1") : QStringLiteral("0");
    QDomElement option = FindOption(group, kTitle, title);
    if (!option.isNull()) {
        // The index and the title map hold this same element, so neither has to be rebuilt for a
        // new state.
        option.setAttribute(kActive, value);
        m_Clean = false;
        Touch();
        return;
    }
    option = m_Document.createElement(kOption);
    option.setAttribute(kTitle, title);
    // A title outside the built-in table gets an empty name and can then be found by its title
    // only.
    option.setAttribute(kName, OptionNamesByTitle.value(title, QString("")));
    option.setAttribute(kActive, value);

    QDomElement groupElement;
    const QDomNodeList groups = m_Document.elementsByTagName(kOptions);
    for (int i = 0; i < groups.size(); ++i) {
        const QDomElement candidate = groups.item(i).toElement();
        if (candidate.hasAttribute(kName) && candidate.attribute(kName) == group) {
            groupElement = candidate;
            break;
        }
    }
    // The group is created when missing. It goes below the root, or becomes the root itself in an
    // empty document, as a document can have only one top element.
    if (groupElement.isNull()) {
        groupElement = m_Document.createElement(kOptions);
        groupElement.setAttribute(kName, group);
        QDomElement root = m_Document.documentElement();
        if (root.isNull())
            m_Document.appendChild(groupElement);
        else
            root.appendChild(groupElement);
    }
    groupElement.appendChild(option);
    m_Clean = false;
    Touch();
    // Needed after the append: the new option must enter the title map, and the index must not go
    // on answering that it does not exist.
    RebuildTitleMap();
}

int XmlOptionsQt::GetTapThreshold() const
{
    const QDomNodeList groups = m_Document.elementsByTagName(kOptions);
    if (groups.isEmpty())
        return kDefaultTapWindow;
    int value = kDefaultTapWindow;
    for (int i = 0; i < groups.size(); ++i) {
        const QDomElement element = groups.item(i).toElement();
        // Text that is not a number converts to 0 and ends up at the lower limit: "abc" gives 50,
        // "300" stays 300 and "2000" gives 1000.
        if (element.attribute(kName) == kTapThreshold && element.hasAttribute(kTime))
            value = element.attribute(kTime).toInt();
    }
    if (value < kMinTapWindow)
        return kMinTapWindow;
    if (value > kMaxTapWindow)
        return kMaxTapWindow;
    return value;
}

// Stores the number as given. After SetTapThreshold(20) the document holds "20", while
// GetTapThreshold returns 50. Changing the time of an existing group leaves the index alone, since
// only option elements are indexed.
void XmlOptionsQt::SetTapThreshold(int milliseconds)
{
    const QDomNodeList groups = m_Document.elementsByTagName(kOptions);
    for (int i = 0; i < groups.size(); ++i) {
        QDomElement element = groups.item(i).toElement();
        if (element.attribute(kName) == kTapThreshold) {
            element.setAttribute(kTime, QString::number(milliseconds));
            m_Clean = false;
            Touch();
            return;
        }
    }
    QDomElement element = m_Document.createElement(kOptions);
    element.setAttribute(kName, kTapThreshold);
    element.setAttribute(kTime, QString::number(milliseconds));
    // A new group changes the root's children, from which the index takes its shape. The title map
    // can stay, because this group brings no option elements.
    InvalidateLookups();
    QDomElement root = m_Document.documentElement();
    if (root.isNull())
        m_Document.appendChild(element);
    else
        root.appendChild(element);
    m_Clean = false;
    Touch();
}

} // namespace ValdruneQt
