/*
 * Stores which shortcut belongs to which key as "assignment" elements of an XML document, next to
 * the profile's properties and its visual-interface key. Questions about one key are answered from
 * hash indexes over these elements, built on demand and checked against the document at each use;
 * questions across all keys scan the document. The setters edit the elements directly and then
 * either extend the index or drop it, depending on whether a key id or the set of elements
 * changed. SetAssignment and RemoveAssignment also post a message so that the shortcut list can
 * refresh its row.
 */
#include "kxmlprofileqt.h"

#include <QDomElement>
#include <QDomNodeList>

#include "krecipienteventqt.h"
#include "ksettingsfolders.h"

namespace ValdruneQt {

namespace {

const QString kProfileRoot = QStringLiteral("PEXIL_XML_PROFILE");
const QString kAssignment = QStringLiteral("assignment");
const QString kVisualAssignment = QStringLiteral("visualassignment");
const QString kKeyId = QStringLiteral("key_id");
const QString kVirt = QStringLiteral("virt");
const QString kFunction = QStringLiteral("function");
const QString kOpen = QStringLiteral("open");
const QString kLearning = QStringLiteral("learning");
const QString kName = QStringLiteral("name");
const QString kLayout = QStringLiteral("layout");
// Empty but not null, as the lookups have always answered.
const QString kEmptyText = QStringLiteral("");

// A new profile has the layout "QWERTY US", an empty name and no assignments. Its root already has
// the name that IsValid and ProfileRoot look for, so assignments can be added at once.
const char* const kProfileTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<PEXIL_XML_PROFILE><properties name=\"\" layout=\"QWERTY US\" time=\" \"> \t</properties></PEXIL_XML_PROFILE>";

// Decimal attribute; missing or not a number reads as 0.
int IntAttribute(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toInt();
}

// The shortcut list shows which keys a shortcut is assigned to; tell it that
// this shortcut's row is out of date. The shortcut travels as its id, so a
// shortcut removed before delivery is simply not found.
void AnnounceFunctionChanged(const QString& functionId)
{
    // Without a recipient only the message is dropped; the change to the profile has already been
    // made and stands.
    if (!EnsureRecipient())
        return;
    RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_LIST_CHANGED, QVariant(0), QVariant(functionId),
                                                QVariant(-1), QVariant(-1));
}

} // namespace

// The template is loaded only without a device, so that it does not replace what the base was
// given to read.
XmlProfileQt::XmlProfileQt(const QString& fileName, QIODevice* device) : XmlDocumentQt(fileName, device)
{
    if (!device)
        LoadContent(Template());
}

XmlProfileQt::~XmlProfileQt() = default;

QString XmlProfileQt::Template()
{
    return QString::fromUtf8(kProfileTemplate);
}

QString XmlProfileQt::GetName() const
{
    return GetProperty(kName);
}

bool XmlProfileQt::SetName(const QString& name)
{
    return SetProperty(kName, name);
}

QString XmlProfileQt::GetLayout() const
{
    return GetProperty(kLayout);
}

// Accepts the element at any depth, whereas ProfileRoot wants it as the document's top element.
bool XmlProfileQt::IsValid() const
{
    return !m_Document.elementsByTagName(kProfileRoot).isEmpty();
}

QString XmlProfileQt::GetFilePath() const
{
    return PathIn(SettingsFolders::GetProfilesDir());
}

bool XmlProfileQt::Save()
{
    return SaveInFolder(SettingsFolders::GetProfilesDir());
}

// Null for an empty document or a root of another name. The setters that append elements then
// return false and leave the document as it was.
QDomElement XmlProfileQt::ProfileRoot() const
{
    const QDomElement root = m_Document.documentElement();
    if (root.isNull() || root.tagName() != kProfileRoot)
        return QDomElement();
    return root;
}

// ---- Lookup index ----------------------------------------------------------

void XmlProfileQt::InvalidateLookups() const
{
    m_LookupsValid = false;
    XmlDocumentQt::InvalidateLookups();
}

// Compares node identities, which is cheap enough for every lookup but sees only the two ends of
// the root's children. An element inserted between them goes unnoticed, so code that does this
// must call InvalidateLookups. An empty document compares null with null and stays current once
// indexed.
bool XmlProfileQt::LookupsCurrent() const
{
    if (!m_LookupsValid || m_Document != m_LookupDocument)
        return false;
    const QDomElement root = m_Document.documentElement();
    return root == m_LookupRoot && root.firstChild() == m_LookupFirst && root.lastChild() == m_LookupLast;
}

// An assignment whose "key_id" is missing or not a number is filed under 0. With several elements
// for one key only the first is reachable through the index; the scanning methods still see the
// others.
void XmlProfileQt::BuildLookups() const
{
    m_AssignmentIndex.clear();
    m_VisualIndex.clear();
    m_LookupDocument = m_Document;
    const QDomElement root = m_Document.documentElement();
    m_LookupRoot = root;
    m_LookupFirst = root.firstChild();
    m_LookupLast = root.lastChild();
    m_PropertiesIndex = XmlDocumentQt::GetPropertiesElement();
    // The first in document order wins, as a scan would find it.
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    const int count = assignments.size();
    m_AssignmentIndex.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDomElement element = assignments.item(i).toElement();
        const int keyId = IntAttribute(element, kKeyId);
        if (!m_AssignmentIndex.contains(keyId))
            m_AssignmentIndex.insert(keyId, element);
    }
    const QDomNodeList visuals = m_Document.elementsByTagName(kVisualAssignment);
    for (int i = 0; i < visuals.size(); ++i) {
        const QDomElement element = visuals.item(i).toElement();
        const int keyId = IntAttribute(element, kKeyId);
        if (!m_VisualIndex.contains(keyId))
            m_VisualIndex.insert(keyId, element);
    }
    // Set last, when indexes and remembered shape describe the same document.
    m_LookupsValid = true;
}

// Climbs to the topmost node, which is the document only for a node still in its tree. A removed
// element ends at itself or at the top of the branch it was removed with.
bool XmlProfileQt::Attached(const QDomNode& node) const
{
    if (node.isNull())
        return false;
    QDomNode top = node;
    for (QDomNode parent = top.parentNode(); !parent.isNull(); parent = parent.parentNode())
        top = parent;
    return top == m_Document;
}

// The key id is compared first because an edited "key_id" makes the entry wrong even where the
// element has not moved. The climb through the parents is left for elements that are not direct
// children of the root.
bool XmlProfileQt::StillIndexed(const QDomElement& element, const QString& tag, int keyId) const
{
    if (IntAttribute(element, kKeyId) != keyId)
        return false;
    // A child of the root (whose shape the caller checked) is still part of
    // the document.
    if (!m_LookupRoot.isNull() && element.parentNode() == m_LookupRoot)
        return true;
    if (element.tagName() != tag)
        return false;
    return Attached(element);
}

// The element of the key in one of the indexes, whose elements are named tag.
QDomElement XmlProfileQt::FindIndexed(QHash<int, QDomElement> XmlProfileQt::*index, const QString& tag,
                                      int keyId) const
{
    // The member pointer lets both indexes share one procedure: bring the index up to date, look
    // up, check the hit, and rebuild once if the hit is stale. A miss is not checked again, so an
    // id written directly into an element stays unknown until the index is dropped.
    if (!LookupsCurrent())
        BuildLookups();
    auto it = (this->*index).constFind(keyId);
    if (it == (this->*index).constEnd())
        return QDomElement();
    if (StillIndexed(it.value(), tag, keyId))
        return it.value();
    // Edited behind the index's back: read the document again.
    BuildLookups();
    // Just rebuilt, so the answer needs no further check; an absent key gives a null element.
    return (this->*index).value(keyId);
}

QDomElement XmlProfileQt::FindAssignment(int keyId) const
{
    return FindIndexed(&XmlProfileQt::m_AssignmentIndex, kAssignment, keyId);
}

QDomElement XmlProfileQt::FindVisualAssignment(int keyId) const
{
    return FindIndexed(&XmlProfileQt::m_VisualIndex, kVisualAssignment, keyId);
}

// Only the element is indexed. The attribute is read at each call, so a changed value shows
// without a rebuild.
QString XmlProfileQt::GetProperty(const QString& name) const
{
    if (!LookupsCurrent())
        BuildLookups();
    // A remembered element that was renamed or taken out of the document must not answer any more.
    // The root's children are tested first, as this spares the climb through the parents.
    if (!m_PropertiesIndex.isNull() &&
        (m_PropertiesIndex.tagName() != QLatin1String("properties") ||
         !((!m_LookupRoot.isNull() && m_PropertiesIndex.parentNode() == m_LookupRoot) || Attached(m_PropertiesIndex))))
        BuildLookups();
    if (m_PropertiesIndex.isNull())
        return kEmptyText;
    return m_PropertiesIndex.attribute(name, kEmptyText);
}

bool XmlProfileQt::HasAssignment(int keyId) const
{
    // Negative ids are refused before the lookup, even if the document should hold one. Id 0 is
    // let through and matches an assignment without a readable "key_id".
    if (keyId < 0)
        return false;
    return !FindAssignment(keyId).isNull();
}

// Gives the same empty text for a key without assignment and for an assignment without "function";
// HasAssignment tells the two apart.
QString XmlProfileQt::GetFunctionOfKey(int keyId) const
{
    const QDomElement element = FindAssignment(keyId);
    if (element.isNull())
        return kEmptyText;
    return element.attribute(kFunction, kEmptyText);
}

// Scans the document, as the index is by key and not by shortcut. With key 30 on "a", 31 on "b"
// and 48 on "a", asking for "a" gives 30 and 48, in document order. An empty id also matches
// assignments that lack the attribute.
QList<int> XmlProfileQt::GetKeysOfFunction(const QString& functionId) const
{
    QList<int> keys;
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    for (int i = 0; i < assignments.size(); ++i) {
        const QDomElement element = assignments.item(i).toElement();
        if (element.attribute(kFunction) == functionId)
            keys.append(IntAttribute(element, kKeyId));
    }
    return keys;
}

QVector<int> XmlProfileQt::GetAssignedKeys() const
{
    QVector<int> keys;
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    for (int i = 0; i < assignments.size(); ++i) {
        const int keyId = IntAttribute(assignments.item(i).toElement(), kKeyId);
        // Leaves out 0, which is what a missing or unreadable id turns into.
        if (keyId > 0)
            keys.append(keyId);
    }
    return keys;
}

QVector<int> XmlProfileQt::GetOpenKeys() const
{
    QVector<int> keys;
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    for (int i = 0; i < assignments.size(); ++i) {
        const QDomElement element = assignments.item(i).toElement();
        // Only the number 1 means open; a missing attribute reads as 0 and counts as closed.
        if (IntAttribute(element, kOpen) == 1)
            keys.append(IntAttribute(element, kKeyId));
    }
    return keys;
}

// Changes the key's first assignment or appends a new one. An existing element keeps its stored
// "virt"; the argument is used only for a new one. False means that nothing was added, and then
// neither the clean flag changes nor a message goes out.
bool XmlProfileQt::SetAssignment(int keyId, int virt, const QString& functionId, int open)
{
    QDomElement element = FindAssignment(keyId);
    // FindAssignment left the index current.
    const bool indexed = m_LookupsValid;
    if (!element.isNull()) {
        // The index is filed by key id, which stays the same here, so it remains valid.
        element.setAttribute(kFunction, functionId);
        element.setAttribute(kOpen, QString::number(open));
        element.setAttribute(kLearning, QStringLiteral("1"));
    } else {
        QDomElement root = ProfileRoot();
        if (root.isNull())
            return false;
        element = m_Document.createElement(kAssignment);
        element.setAttribute(kKeyId, QString::number(keyId));
        element.setAttribute(kVirt, QString::number(virt));
        element.setAttribute(kFunction, functionId);
        element.setAttribute(kOpen, QString::number(open));
        element.setAttribute(kLearning, QStringLiteral("1"));
        // A null result means the element was not attached. The index is dropped as a precaution,
        // so the next lookup reads the document again.
        if (root.appendChild(element).isNull()) {
            InvalidateLookups();
            return false;
        }
        if (indexed) {
            // The key had no assignment; the new one is now the root's last
            // child.
            m_AssignmentIndex.insert(keyId, element);
            // Both ends are taken again because the new element can be both, when the root was
            // empty. Without this LookupsCurrent would see a foreign last child and force a full
            // rebuild after each added key.
            m_LookupFirst = root.firstChild();
            m_LookupLast = root.lastChild();
        } else {
            InvalidateLookups();
        }
    }
    m_Clean = false;
    Touch();
    AnnounceFunctionChanged(functionId);
    return true;
}

bool XmlProfileQt::RemoveAssignment(int keyId)
{
    QDomElement element = FindAssignment(keyId);
    if (element.isNull())
        return false;
    // Read before the removal, because afterwards the key no longer leads to this element and the
    // message would carry the wrong shortcut.
    const QString functionId = GetFunctionOfKey(keyId);
    element.parentNode().removeChild(element);
    // The index may hold only the first of several assignments of this key; the rebuild lets the
    // next one take its place.
    InvalidateLookups();
    m_Clean = false;
    AnnounceFunctionChanged(functionId);
    return true;
}

// Reaches every assignment of the key, not just the first, so duplicates stay alike. "open" is not
// indexed and the index can stay. For an unknown key nothing happens, and the clean flag keeps its
// value.
void XmlProfileQt::SetOpen(int keyId, bool open)
{
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    for (int i = 0; i < assignments.size(); ++i) {
        QDomElement element = assignments.item(i).toElement();
        if (IntAttribute(element, kKeyId) != keyId)
            continue;
        element.setAttribute(kOpen, open ? QStringLiteral("1") : QStringLiteral("0"));
        m_Clean = false;
        Touch();
    }
}

// Scans for the same reason as SetOpen and never creates an assignment. It posts no list message,
// unlike SetAssignment.
void XmlProfileQt::SetFunctionOfKey(int keyId, const QString& functionId)
{
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    for (int i = 0; i < assignments.size(); ++i) {
        QDomElement element = assignments.item(i).toElement();
        if (IntAttribute(element, kKeyId) != keyId)
            continue;
        element.setAttribute(kFunction, functionId);
        m_Clean = false;
        Touch();
    }
}

void XmlProfileQt::SetAssignmentFunction(int keyId, const QString& functionId)
{
    SetFunctionOfKey(keyId, functionId);
}

bool XmlProfileQt::HasVisualAssignment(int keyId) const
{
    return !FindVisualAssignment(keyId).isNull();
}

// Moves the existing element to the new key instead of adding another. With key 3 stored,
// SetVisualAssignment(5) turns that element's id into 5, and the profile still has one visual key.
bool XmlProfileQt::SetVisualAssignment(int keyId)
{
    QDomElement first = m_Document.elementsByTagName(kVisualAssignment).item(0).toElement();
    if (!first.isNull()) {
        first.setAttribute(kKeyId, QString::number(keyId));
        // Needed because the id is the index key: the old entry would be found stale, but a lookup
        // of the new id would simply miss.
        InvalidateLookups();
        m_Clean = false;
        return true;
    }
    QDomElement root = ProfileRoot();
    if (root.isNull())
        return false;
    QDomElement element = m_Document.createElement(kVisualAssignment);
    element.setAttribute(kKeyId, QString::number(keyId));
    const bool appended = !root.appendChild(element).isNull();
    // Dropped before the result is examined, so both outcomes leave an index that will be read
    // anew.
    InvalidateLookups();
    if (!appended)
        return false;
    m_Clean = false;
    return true;
}

// Removes every element with this id, so a duplicate cannot keep the key marked. The result tells
// whether there was one; if not, the clean flag and the index are left alone.
bool XmlProfileQt::RemoveVisualAssignment(int keyId)
{
    // The node list is live: collect first, then remove.
    QList<QDomElement> matches;
    const QDomNodeList visuals = m_Document.elementsByTagName(kVisualAssignment);
    for (int i = 0; i < visuals.size(); ++i) {
        const QDomElement element = visuals.item(i).toElement();
        if (IntAttribute(element, kKeyId) == keyId)
            matches.append(element);
    }
    for (QDomElement& element : matches) {
        element.parentNode().removeChild(element);
        m_Clean = false;
    }
    if (!matches.isEmpty())
        InvalidateLookups();
    return !matches.isEmpty();
}

} // namespace ValdruneQt
