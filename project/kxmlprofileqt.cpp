/*
 * Keeps a key profile as an XML document, in which assignment elements tie a key id to a function
 * and visualassignment elements mark a key. Every query scans the document afresh, so no index has
 * to be kept in step with it. Lookups find elements by tag name at any depth, while new ones are
 * appended directly under the profile root. Edits clear m_Clean and a successful Save sets it;
 * SetAssignment and RemoveAssignment also post an event for the shortcut list.
 */
#include "kxmlprofileqt.h"

#include <QDomElement>
#include <QDomNodeList>

#include "krecipienteventqt.h"
#include "kvaldrune.h"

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

const char* const kProfileTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<PEXIL_XML_PROFILE><properties name=\"\" layout=\"QWERTY US\" time=\" \"> \t</properties></PEXIL_XML_PROFILE>";

// Decimal attribute; missing or not a number reads as 0.
int IntAttribute(const QDomElement& element, const QString& name)
{
    // Because of this fallback, an assignment without a readable key_id is found under key 0.
    return element.attribute(name).toInt();
}

// The shortcut list shows which keys a shortcut is assigned to; tell it that
// this shortcut's row is out of date. The shortcut travels as its id, so a
// shortcut removed before delivery is simply not found.
void AnnounceFunctionChanged(const QString& functionId)
{
    // Without a recipient the notice is dropped, but the edit that led here stands.
    if (!EnsureRecipient())
        return;
    RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_LIST_CHANGED, QVariant(0), QVariant(functionId),
                                                QVariant(-1), QVariant(-1));
}

} // namespace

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

// Accepts the profile element at any depth, whereas ProfileRoot wants it as the document element.
bool XmlProfileQt::IsValid() const
{
    return !m_Document.elementsByTagName(kProfileRoot).isEmpty();
}

QString XmlProfileQt::GetFilePath() const
{
    QString folder;
    Valdrune::GetProfilesDir(folder);
    return folder + "/" + m_FileName;
}

bool XmlProfileQt::Save()
{
    // Zero means written. On failure the clean flag keeps its value, so unsaved edits still show
    // as unsaved.
    if (SaveToFile(GetFilePath()) != 0)
        return false;
    m_Clean = true;
    return true;
}

// Gives a null element when the document has another root or none; callers test for that before
// appending.
QDomElement XmlProfileQt::ProfileRoot() const
{
    const QDomElement root = m_Document.documentElement();
    if (root.isNull() || root.tagName() != kProfileRoot)
        return QDomElement();
    return root;
}

// The first match in document order wins if a key occurs twice. The returned element shares its
// node with the document, so setting attributes on it edits the profile.
QDomElement XmlProfileQt::FindAssignment(int keyId) const
{
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    for (int i = 0; i < assignments.size(); ++i) {
        const QDomElement element = assignments.item(i).toElement();
        if (IntAttribute(element, kKeyId) == keyId)
            return element;
    }
    return QDomElement();
}

bool XmlProfileQt::HasAssignment(int keyId) const
{
    // Negative ids are refused without a search; 0 still goes through.
    if (keyId < 0)
        return false;
    return !FindAssignment(keyId).isNull();
}

// An empty result means either no assignment or one with an empty function; HasAssignment tells
// the two apart.
QString XmlProfileQt::GetFunctionOfKey(int keyId) const
{
    const QDomElement element = FindAssignment(keyId);
    if (element.isNull())
        return QString("");
    return element.attribute(kFunction, QString(""));
}

// Keys come in document order, repeated if stored repeatedly. An empty functionId matches
// assignments that lack the function attribute.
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
        // Drops negative ids and the 0 that stands for a missing or unreadable key_id.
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
        // Only the value 1 counts as open; a missing attribute reads as 0 and is left out.
        if (IntAttribute(element, kOpen) == 1)
            keys.append(IntAttribute(element, kKeyId));
    }
    return keys;
}

// Updates the key's first assignment or appends a new one. An existing element keeps its stored
// virt, since that argument is used only on creation. Both paths set learning to 1.
bool XmlProfileQt::SetAssignment(int keyId, int virt, const QString& functionId, int open)
{
    QDomElement element = FindAssignment(keyId);
    if (!element.isNull()) {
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
        // A created element is not part of the profile until appended, so failing here leaves the
        // document and the clean flag unchanged.
        if (root.appendChild(element).isNull())
            return false;
    }
    m_Clean = false;
    AnnounceFunctionChanged(functionId);
    return true;
}

bool XmlProfileQt::RemoveAssignment(int keyId)
{
    QDomElement element = FindAssignment(keyId);
    if (element.isNull())
        return false;
    // Read before the removal, because afterwards the key can no longer be looked up for the
    // notice.
    const QString functionId = GetFunctionOfKey(keyId);
    element.parentNode().removeChild(element);
    m_Clean = false;
    AnnounceFunctionChanged(functionId);
    return true;
}

// Changes every assignment of the key, not just the first. An unknown key changes nothing and
// leaves the clean flag alone.
void XmlProfileQt::SetOpen(int keyId, bool open)
{
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    for (int i = 0; i < assignments.size(); ++i) {
        QDomElement element = assignments.item(i).toElement();
        if (IntAttribute(element, kKeyId) != keyId)
            continue;
        element.setAttribute(kOpen, open ? QStringLiteral("1") : QStringLiteral("0"));
        m_Clean = false;
    }
}

// Like SetOpen, reaches all assignments of the key and creates none; open, virt and learning stay
// as stored. No list event is posted.
void XmlProfileQt::SetFunctionOfKey(int keyId, const QString& functionId)
{
    const QDomNodeList assignments = m_Document.elementsByTagName(kAssignment);
    for (int i = 0; i < assignments.size(); ++i) {
        QDomElement element = assignments.item(i).toElement();
        if (IntAttribute(element, kKeyId) != keyId)
            continue;
        element.setAttribute(kFunction, functionId);
        m_Clean = false;
    }
}

bool XmlProfileQt::HasVisualAssignment(int keyId) const
{
    const QDomNodeList visuals = m_Document.elementsByTagName(kVisualAssignment);
    for (int i = 0; i < visuals.size(); ++i) {
        if (IntAttribute(visuals.item(i).toElement(), kKeyId) == keyId)
            return true;
    }
    return false;
}

// Moves the existing mark instead of adding a second: setting key 5 and then key 9 leaves one
// element with key_id 9.
bool XmlProfileQt::SetVisualAssignment(int keyId)
{
    // With no such element, item(0) is a null node and converts to a null element, which leads to
    // the creation below.
    QDomElement first = m_Document.elementsByTagName(kVisualAssignment).item(0).toElement();
    if (!first.isNull()) {
        first.setAttribute(kKeyId, QString::number(keyId));
        m_Clean = false;
        return true;
    }
    QDomElement root = ProfileRoot();
    if (root.isNull())
        return false;
    QDomElement element = m_Document.createElement(kVisualAssignment);
    element.setAttribute(kKeyId, QString::number(keyId));
    if (root.appendChild(element).isNull())
        return false;
    m_Clean = false;
    return true;
}

// Removes all marks of the key, where RemoveAssignment takes only the first match. Without a match
// it returns false and the clean flag stays.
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
    return !matches.isEmpty();
}

} // namespace ValdruneQt
