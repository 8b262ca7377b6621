#include "kxmlmaxkbdx.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QFile>

#include "ksettingsfolders.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {
const QString kShortcut = QStringLiteral("shortcut");
// Spelled so in the host's format.
const QString kAcceleratorKey = QStringLiteral("accleleratorKey");
const QString kFlags = QStringLiteral("fVirt");
} // namespace

XmlMaxKbdx::XmlMaxKbdx(const QString& fileName) : XmlDocumentQt(fileName, nullptr) {}

XmlMaxKbdx::~XmlMaxKbdx() = default;

bool XmlMaxKbdx::Load()
{
    // The hotkey file the host uses now; its default file when it names none.
    QString path;
    if (Interface* core = GetCOREInterface()) {
        if (IActionManager* actions = core->GetActionManager()) {
            if (const MCHAR* current = actions->GetKeyboardFile())
                path = QString::fromWCharArray(current);
        }
    }
    if (path.isEmpty())
        SettingsFolders::GetHostHotkeyFile(path);
    return LoadFile(path);
}

bool XmlMaxKbdx::LoadFile(const QString& path)
{
    m_Document = QDomDocument();
    m_Bindings.clear();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Parsed from the device, so the file's own encoding declaration counts.
    LoadContent(&file);
    file.close();
    CollectBindings();
    return true;
}

void XmlMaxKbdx::CollectBindings()
{
    const QDomNodeList shortcuts = m_Document.elementsByTagName(kShortcut);
    for (int i = 0; i < shortcuts.size(); ++i) {
        const QDomElement shortcut = shortcuts.item(i).toElement();
        m_Bindings.insert(qMakePair(shortcut.attribute(kAcceleratorKey).toInt(), shortcut.attribute(kFlags).toInt()));
    }
}

bool XmlMaxKbdx::HasShortcut(int key, int fVirt) const
{
    return m_Bindings.contains(qMakePair(key, fVirt));
}

} // namespace ValdruneQt
