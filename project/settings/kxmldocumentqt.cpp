#include "kxmldocumentqt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTextStream>

#include "kfunctions.h"
#include "kxmlcustomscripts.h"
#include "kvaldrune.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {

const char* const kBareDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// File names of the live documents with a use count.
QHash<QString, int>& FileNamesInUse()
{
    static QHash<QString, int> names;
    return names;
}

void ClaimFileName(const QString& name)
{
    if (!name.isEmpty())
        ++FileNamesInUse()[name];
}

void ReleaseFileName(const QString& name)
{
    auto& names = FileNamesInUse();
    auto it = names.find(name);
    if (it == names.end())
        return;
    if (--it.value() <= 0)
        names.erase(it);
}

} // namespace

XmlDocumentQt::XmlDocumentQt(const QString& fileName, QIODevice* content)
    : QObject(nullptr), m_FileName(fileName), m_Clean(true)
{
    if (m_FileName.isEmpty())
        m_FileName = GetUniqueFileName(this, false);
    ClaimFileName(m_FileName);
    LoadContent(content);
}

XmlDocumentQt::~XmlDocumentQt()
{
    ReleaseFileName(m_FileName);
}

void XmlDocumentQt::SetFileName(const QString& fileName)
{
    if (fileName == m_FileName)
        return;
    ReleaseFileName(m_FileName);
    m_FileName = fileName;
    ClaimFileName(m_FileName);
}

bool XmlDocumentQt::IsFileNameInUse(const QString& fileName)
{
    return FileNamesInUse().contains(fileName);
}

void XmlDocumentQt::LoadContent(QIODevice* content)
{
    m_Document = QDomDocument();
    if (content) {
        // A parse error keeps what was read before it.
        m_Document.setContent(content, false);
    } else {
        m_Document.setContent(QString::fromLatin1(kBareDeclaration), false);
    }
}

void XmlDocumentQt::LoadContent(const QString& text)
{
    m_Document = QDomDocument();
    m_Document.setContent(text, false);
}

QDomElement XmlDocumentQt::GetPropertiesElement() const
{
    static const QString properties = QStringLiteral("properties");
    // In document order the root comes first and its first child element
    // second, which is where every document of ours keeps its properties.
    const QDomElement root = m_Document.firstChildElement();
    if (root.isNull())
        return QDomElement();
    if (root.tagName() == properties)
        return root;
    const QDomElement first = root.firstChildElement();
    if (!first.isNull() && first.tagName() == properties)
        return first;
    return m_Document.elementsByTagName(properties).item(0).toElement();
}

QString XmlDocumentQt::GetProperty(const QString& name) const
{
    const QDomElement properties = GetPropertiesElement();
    if (properties.isNull())
        return QString("");
    return properties.attribute(name, QString(""));
}

bool XmlDocumentQt::SetProperty(const QString& name, const QString& value)
{
    QDomElement properties = GetPropertiesElement();
    if (properties.isNull())
        return false;
    // A value the XML file cannot carry would make the saved document
    // unreadable from that point on: refused.
    if (!IsStorableXmlText(value))
        return false;
    if (!properties.hasAttribute(name) || properties.attribute(name) != value) {
        properties.setAttribute(name, value);
        m_Clean = false;
    }
    return true;
}

bool XmlDocumentQt::SetNodeAttribute(QDomNode node, const QString& name, const QString& value)
{
    QDomElement element = node.toElement();
    if (element.isNull())
        return false;
    if (element.hasAttribute(name) && element.attribute(name) == value)
        return false;
    element.setAttribute(name, value);
    m_Clean = false;
    InvalidateLookups();
    return true;
}

int XmlDocumentQt::GetDocType() const
{
    struct Kind {
        int stringId;
        int kind;
    };
    static const Kind kinds[] = {
        {53, DOC_TYPE_PROFILE}, {54, DOC_TYPE_FUNCTION},       {51, DOC_TYPE_FUNCTION_EXPORT},
        {57, DOC_TYPE_CUSTOM_SCRIPTS}, {55, DOC_TYPE_3},       {56, DOC_TYPE_OPTIONS},
        {58, DOC_TYPE_6},
    };
    const QDomElement root = m_Document.firstChildElement();
    if (root.isNull())
        return DOC_TYPE_UNKNOWN;
    const QString rootName = root.tagName();
    for (const Kind& k : kinds) {
        const QString text = GetQString(k.stringId);
        if (!text.isEmpty() && text == rootName)
            return k.kind;
    }
    return DOC_TYPE_UNKNOWN;
}

int XmlDocumentQt::SaveToFile(const QString& path) const
{
    Valdrune::CreateFolders();
    // Written to a temporary file and committed, so a failed write leaves the
    // old file whole and is reported.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        const int error = file.error();
        return error != QFileDevice::NoError ? error : int(QFileDevice::OpenError);
    }
    {
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        m_Document.save(stream, 4, QDomNode::EncodingFromTextStream);
        stream.flush();
        if (stream.status() != QTextStream::Ok) {
            file.cancelWriting();
        }
    }
    if (!file.commit()) {
        const int error = file.error();
        return error != QFileDevice::NoError ? error : int(QFileDevice::WriteError);
    }
    return 0;
}

QString XmlDocumentQt::ToString() const
{
    return m_Document.toString(1);
}

QDomNode XmlDocumentQt::GetRootElement() const
{
    return m_Document.firstChildElement();
}

bool XmlDocumentQt::SetContent(const QString& text)
{
    if (text.isEmpty())
        return false;
    QDomDocument parsed;
    parsed.setContent(text, true);
    m_Document = parsed;
    InvalidateLookups();
    return true;
}

bool XmlDocumentQt::CopyContent(const XmlDocumentQt* source)
{
    if (!source)
        return false;
    const QString text = source->ToString();
    QDomDocument parsed;
    parsed.setContent(text, false);
    m_Document = parsed;
    InvalidateLookups();
    return true;
}

void XmlDocumentQt::DeleteDocFile()
{
    QString folder;
    switch (GetDocType()) {
    case DOC_TYPE_PROFILE:
        Valdrune::GetProfilesDir(folder);
        break;
    case DOC_TYPE_FUNCTION:
        Valdrune::GetFunctionsDir(folder);
        break;
    default:
        return;
    }
    const QString path = QFileInfo(folder + "/" + m_FileName).absoluteFilePath();
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    file.remove();
    DebugPrint(L"Valdrune: delete %s: error %d\n", reinterpret_cast<const wchar_t*>(path.toStdWString().c_str()),
               int(file.error()));
}

} // namespace ValdruneQt
