/*
 * Each setting is an attribute of a DOM element in m_Document, and the getters and setters look
 * that element up by tag name on every call, so no value is cached here. Load or LoadTemplate must
 * run first, because the selection and quick-slot setters only alter attributes that already
 * exist. An edit changes the tree in memory, clears m_Clean and calls Touch; it goes to the
 * settings folder when Save is called. The two window switches differ from the rest: reading one
 * that is absent creates it.
 */
#include "kxmlvaldruneqt.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QFile>

#include "ksettingsfolders.h"

namespace ValdruneQt {

namespace {

const QString kFileName = QStringLiteral("Pexil.xml");
const QString kRoot = QStringLiteral("PEXIL_XML_PEXIL");
const QString kProfiles = QStringLiteral("profiles");
const QString kFunctions = QStringLiteral("functions");
const QString kWheelEvents = QStringLiteral("wheelevents");
const QString kQuick = QStringLiteral("quick");
const QString kName = QStringLiteral("name");
const QString kSelected = QStringLiteral("selected");
const QString kActive = QStringLiteral("active");
const QString kMainTopmost = QStringLiteral("main_topmost");
const QString kMainTabsSync = QStringLiteral("main_tabssync");
// Valid slots are 0 to 5. The template must hold exactly this many quick elements, since
// FindQuickSlot rejects a document with any other count.
constexpr int kQuickSlots = 6;

// A fresh settings document: no selections, six empty quick slots, the main
// window not on top. Tab sync has no element of its own until first asked.
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><PEXIL_XML_PEXIL>\t<properties> </properties>"
    "\t<profiles selected=\"0\">"
    "\t\t<quick name=\"0\" selected=\"0\" active=\"0\" />"
    "\t\t<quick name=\"1\" selected=\"0\" active=\"0\" />"
    "\t\t<quick name=\"2\" selected=\"0\" active=\"0\" />"
    "\t\t<quick name=\"3\" selected=\"0\" active=\"0\" />"
    "\t\t<quick name=\"4\" selected=\"0\" active=\"0\" />"
    "\t\t<quick name=\"5\" selected=\"0\" active=\"0\" />"
    "\t</profiles>\t<functions selected=\"0\">\t</functions>\t<layouts selected=\"QWERTY US\">\t</layouts>"
    "\t<voice_language selected=\"en-US\">\t</voice_language>\t<wheelevents selected=\"0\">\t</wheelevents>"
    "\t<position posx=\"60\" posy=\"60\" posw=\"1404\" posh=\"744\"/>\t<main_topmost selected=\"0\"/></PEXIL_XML_PEXIL>";

} // namespace

XmlValdruneQt::XmlValdruneQt() : XmlDocumentQt(kFileName, nullptr) {}

XmlValdruneQt::~XmlValdruneQt() = default;

QString XmlValdruneQt::Template()
{
    return QString::fromUtf8(kTemplate);
}

QString XmlValdruneQt::GetFullPath() const
{
    return PathIn(SettingsFolders::GetSettingsDir());
}

bool XmlValdruneQt::Load()
{
    QFile file(GetFullPath());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LoadContent(&file);
        return true;
    }
    // The template supplies the profiles, functions, wheelevents and quick elements, so later
    // setter calls have attributes to write to.
    LoadTemplate();
    return false;
}

void XmlValdruneQt::LoadTemplate()
{
    LoadContent(Template());
}

bool XmlValdruneQt::Save()
{
    return SaveInFolder(SettingsFolders::GetSettingsDir());
}

QString XmlValdruneQt::GetSelected(const QString& element) const
{
    // The search covers the whole tree in document order and the first match wins. With no match,
    // item(0) is a null node and toElement turns it into a null element, so no separate size check
    // is needed.
    const QDomElement found = m_Document.elementsByTagName(element).item(0).toElement();
    if (found.isNull())
        return QString("");
    // An absent attribute reads as an empty string, the same answer as an absent element.
    return found.attribute(kSelected, QString(""));
}

void XmlValdruneQt::SetSelected(const QString& element, const QString& value)
{
    // QDomElement is a handle to a shared node, so setting an attribute on this local variable
    // changes m_Document itself.
    QDomElement found = m_Document.elementsByTagName(element).item(0).toElement();
    if (!found.isNull() && found.hasAttribute(kSelected))
        found.setAttribute(kSelected, value);
    m_Clean = false;
    Touch();
}

QString XmlValdruneQt::GetSelectedProfile() const
{
    return GetSelected(kProfiles);
}

void XmlValdruneQt::SetSelectedProfile(const QString& time)
{
    SetSelected(kProfiles, time);
}

QString XmlValdruneQt::GetSelectedFunction() const
{
    return GetSelected(kFunctions);
}

void XmlValdruneQt::SetSelectedFunction(const QString& time)
{
    SetSelected(kFunctions, time);
}

QString XmlValdruneQt::GetSelectedWheelEvents() const
{
    return GetSelected(kWheelEvents);
}

void XmlValdruneQt::SetSelectedWheelEvents(const QString& time)
{
    SetSelected(kWheelEvents, time);
}

// Finds a slot by its name attribute, not by its position, so the quick elements may stand in any
// order: slot 2 matches name="2" wherever it is. The result is a null element for a slot outside 0
// to 5, a wrong element count or an unmatched name, and callers must test for that.
QDomElement XmlValdruneQt::FindQuickSlot(int slot) const
{
    if (slot < 0 || slot >= kQuickSlots)
        return QDomElement();
    const QDomNodeList quickSlots = m_Document.elementsByTagName(kQuick);
    if (quickSlots.size() != kQuickSlots)
        return QDomElement();
    const QString name = QString::number(slot);
    for (int i = 0; i < quickSlots.size(); ++i) {
        const QDomElement element = quickSlots.item(i).toElement();
        if (element.attribute(kName) == name)
            return element;
    }
    return QDomElement();
}

QString XmlValdruneQt::GetQuickProfile(int slot) const
{
    const QDomElement element = FindQuickSlot(slot);
    if (element.isNull())
        return QString("");
    return element.attribute(kSelected, QString(""));
}

void XmlValdruneQt::SetQuickProfile(int slot, const QString& time)
{
    QDomElement element = FindQuickSlot(slot);
    if (element.isNull())
        return;
    if (element.hasAttribute(kSelected))
        element.setAttribute(kSelected, time);
    m_Clean = false;
    Touch();
}

bool XmlValdruneQt::IsQuickProfileActive(int slot) const
{
    const QDomElement element = FindQuickSlot(slot);
    if (element.isNull())
        return false;
    // A missing or non-numeric attribute converts to 0 and so reads as inactive.
    return element.attribute(kActive).toInt() != 0;
}

// Changes this slot alone. Other active slots stay active, so a caller that wants a single active
// slot must switch the others off itself.
void XmlValdruneQt::SetQuickProfileActive(int slot, bool active)
{
    QDomElement element = FindQuickSlot(slot);
    if (element.isNull())
        return;
    if (element.hasAttribute(kActive))
        element.setAttribute(kActive, active ? QStringLiteral("1") : QStringLiteral("0"));
    m_Clean = false;
    Touch();
}

// If several slots are active, the first in document order decides, whatever its name. An empty
// result means that no slot is active or that the active one holds no selection.
QString XmlValdruneQt::GetActiveQuickProfile() const
{
    const QDomNodeList quickSlots = m_Document.elementsByTagName(kQuick);
    for (int i = 0; i < quickSlots.size(); ++i) {
        const QDomElement element = quickSlots.item(i).toElement();
        if (element.attribute(kActive) == QLatin1String("1"))
            return element.attribute(kSelected, QString(""));
    }
    return QString("");
}

// Not const, because a missing switch is created as on and the document then counts as edited. An
// existing element is on only when its value is exactly "1", so one without the attribute reads as
// off.
bool XmlValdruneQt::GetSwitch(const QString& name)
{
    const QDomElement element = m_Document.elementsByTagName(name).item(0).toElement();
    if (element.isNull()) {
        SetSwitch(name, true);
        return true;
    }
    return element.attribute(kSelected) == QLatin1String("1");
}

void XmlValdruneQt::SetSwitch(const QString& name, bool on)
{
    const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
    QDomElement element = m_Document.elementsByTagName(name).item(0).toElement();
    if (!element.isNull()) {
        // A switch element that lost its value takes it again, so the
        // user's choice is kept.
        element.setAttribute(kSelected, value);
        m_Clean = false;
        Touch();
        return;
    }
    // A new switch goes directly under the expected root; an empty document or one with another
    // root is left as it is.
    QDomElement root = m_Document.documentElement();
    if (root.isNull() || root.tagName() != kRoot)
        return;
    QDomElement created = m_Document.createElement(name);
    created.setAttribute(kSelected, value);
    // appendChild returns a null node on failure, so the document is marked as edited only when
    // the element was really added.
    if (!root.appendChild(created).isNull()) {
        m_Clean = false;
        Touch();
    }
}

bool XmlValdruneQt::GetMainTopmost()
{
    return GetSwitch(kMainTopmost);
}

void XmlValdruneQt::SetMainTopmost(bool topmost)
{
    SetSwitch(kMainTopmost, topmost);
}

// The template has no element for this switch, so the first call on a fresh document returns true
// and adds main_tabssync with selected="1", leaving a change to be saved.
bool XmlValdruneQt::GetMainTabsSync()
{
    return GetSwitch(kMainTabsSync);
}

void XmlValdruneQt::SetMainTabsSync(bool sync)
{
    SetSwitch(kMainTabsSync, sync);
}

} // namespace ValdruneQt
