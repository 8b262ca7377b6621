/*
 * Parses a layout document once, at construction, and then answers lookups between key ids, labels
 * and virtual-key codes. The constructor reads the device and builds two hash indexes, which the
 * key getters use; properties and validity are searched in the document itself. FillKeyTexts
 * copies the labels into a global table, replacing those of the layout filled before. Separately,
 * InstallKeyboardLayouts copies layout files into the layouts folder.
 */
#include "kxmllayoutqt.h"

#include <QDir>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include "ksettingsfolders.h"
#include "kxmldocumentqt.h"

namespace ValdruneQt {

QMap<int, QString> KeyTextTable;

namespace {

const QString kLayoutRoot = QStringLiteral("PEXIL_KBD_LAYOUT");
const QString kProperties = QStringLiteral("properties");
const QString kKey = QStringLiteral("key");
const QString kId = QStringLiteral("id");
const QString kText = QStringLiteral("text");
const QString kExt = QStringLiteral("ext");
const QString kVirt = QStringLiteral("virt");

// Base 10; a missing or non-numeric attribute gives 0, so a key without an id is indexed under id
// 0.
int IntAttribute(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toInt();
}

} // namespace

XmlLayoutQt::XmlLayoutQt(QIODevice* device, const QString& fileName) : QObject(nullptr), m_FileName(fileName)
{
    // Through the settings documents' reader: a file nested beyond its bound
    // is refused whole (the tree's own reader and its teardown recurse once
    // per level), and at damage what came before it stays.
    if (device)
        XmlDocumentQt::ReadXml(device->readAll(), m_Document);
    // Also runs without a device or after a partial read: the indexes then hold just the keys that
    // were parsed, possibly none.
    BuildKeyIndex();
}

void XmlLayoutQt::BuildKeyIndex()
{
    m_KeysById.clear();
    m_KeyIdsByVirt.clear();
    const QDomNodeList keys = m_Document.elementsByTagName(kKey);
    for (int i = 0; i < keys.size(); ++i) {
        const QDomElement key = keys.item(i).toElement();
        const int id = IntAttribute(key, kId);
        const int virt = IntAttribute(key, kVirt);
        // QHash::insert would replace an earlier entry, so the check is what lets the first key
        // win.
        if (!m_KeysById.contains(id))
            m_KeysById.insert(id, key);
        if (!m_KeyIdsByVirt.contains(virt))
            m_KeyIdsByVirt.insert(virt, id);
    }
}

XmlLayoutQt::~XmlLayoutQt() = default;

QString XmlLayoutQt::GetProperty(const QString& name) const
{
    const QDomElement properties = m_Document.elementsByTagName(kProperties).item(0).toElement();
    if (properties.isNull())
        return QString("");
    return properties.attribute(name, QString(""));
}

QString XmlLayoutQt::GetName() const
{
    return GetProperty(QStringLiteral("name"));
}

int XmlLayoutQt::GetType() const
{
    return GetProperty(QStringLiteral("type")).toInt();
}

// The element may sit at any depth; it need not be the document's root.
bool XmlLayoutQt::IsValid() const
{
    return !m_Document.elementsByTagName(kLayoutRoot).isEmpty();
}

// An unknown id gives a null element, which the callers test for.
QDomElement XmlLayoutQt::FindKey(int keyId) const
{
    return m_KeysById.value(keyId);
}

QString XmlLayoutQt::GetKeyText(int keyId) const
{
    const QDomElement key = FindKey(keyId);
    return key.isNull() ? QString("") : key.attribute(kText, QString(""));
}

QString XmlLayoutQt::GetKeyExt(int keyId) const
{
    const QDomElement key = FindKey(keyId);
    return key.isNull() ? QString("") : key.attribute(kExt, QString(""));
}

// A key that exists without a code gives 0, not -1.
int XmlLayoutQt::GetVirtByKeyId(int keyId) const
{
    const QDomElement key = FindKey(keyId);
    return key.isNull() ? -1 : IntAttribute(key, kVirt);
}

int XmlLayoutQt::GetKeyIdByVirt(int virt) const
{
    return m_KeyIdsByVirt.value(virt, -1);
}

void XmlLayoutQt::FillKeyTexts() const
{
    KeyTextTable.clear();
    const QDomNodeList keys = m_Document.elementsByTagName(kKey);
    for (int i = 0; i < keys.size(); ++i) {
        const QDomElement key = keys.item(i).toElement();
        // For a repeated id the last label stays in this table, whereas GetKeyText returns the
        // first.
        KeyTextTable.insert(IntAttribute(key, kId), key.attribute(kText, QString("")));
    }
}

int InstallKeyboardLayouts(const QString& sourceFolder, bool overwrite)
{
    QString target;
    SettingsFolders::GetLayoutsDir(target);
    QDir targetDir(target);
    if (!targetDir.exists() && !QDir().mkpath(target))
        return -1;
    // Counts skipped files as well as copied ones: with three source files, one already there and
    // overwrite off, the result is 3. A failed copy is not counted.
    int inPlace = 0;
    const QDir source(sourceFolder);
    const QStringList files = source.entryList(QStringList() << QStringLiteral("*.xml"), QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString to = targetDir.filePath(name);
        if (QFileInfo::exists(to)) {
            if (!overwrite) {
                ++inPlace;
                continue;
            }
            // Windows refuses to delete a read-only file, and QFile::copy never overwrites, so the
            // old file is made writable and removed first.
            QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
            QFile::remove(to);
        }
        if (QFile::copy(source.filePath(name), to)) {
            // Copies out of the resources are read-only; the folder's owner
            // may want to replace them later.
            QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
            ++inPlace;
        }
    }
    return inPlace;
}

} // namespace ValdruneQt
