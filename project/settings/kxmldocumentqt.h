// Base of every settings document: one parsed DOM document, the bare name of
// the file it belongs to and a clean flag (true while the document holds no
// edit that is not in its file).
#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QObject>
#include <QString>

class QIODevice;

namespace ValdruneQt {

enum DocType {
    DOC_TYPE_UNKNOWN = -1,
    DOC_TYPE_PROFILE = 1,
    DOC_TYPE_FUNCTION = 2,
    DOC_TYPE_3 = 3,
    DOC_TYPE_CUSTOM_SCRIPTS = 4,
    DOC_TYPE_OPTIONS = 5,
    DOC_TYPE_6 = 6,
    DOC_TYPE_FUNCTION_EXPORT = 7,
};

class XmlDocumentQt : public QObject {
    Q_OBJECT
public:
    // An empty file name draws a new unique one. Without content the document
    // holds only the XML declaration (no root element).
    explicit XmlDocumentQt(const QString& fileName = QString(), QIODevice* content = nullptr);
    ~XmlDocumentQt() override;

    QString GetProperty(const QString& name) const;
    bool SetProperty(const QString& name, const QString& value);
    bool SetNodeAttribute(QDomNode node, const QString& name, const QString& value);
    int GetDocType() const;
    // Writes the document to path; 0 on success, else the file error code.
    // Leaves the clean flag alone.
    int SaveToFile(const QString& path) const;
    QString ToString() const;
    QDomNode GetRootElement() const;
    bool SetContent(const QString& text);
    bool CopyContent(const XmlDocumentQt* source);
    void DeleteDocFile();

    const QString& GetFileName() const { return m_FileName; }
    void SetFileName(const QString& fileName);
    bool IsClean() const { return m_Clean; }
    void SetClean(bool clean) { m_Clean = clean; }
    QDomDocument& GetDocument() { return m_Document; }
    const QDomDocument& GetDocument() const { return m_Document; }

    // The first element named "properties" in document order; null if none.
    QDomElement GetPropertiesElement() const;

    // Names of the files of every live document, so that new names never
    // repeat one that is in use.
    static bool IsFileNameInUse(const QString& fileName);

    // Drops what a document class derived from its content (lookup tables);
    // called whenever the base changes or replaces the content.
    virtual void InvalidateLookups() const {}

protected:
    // Parses the device (no namespace processing), or the bare declaration
    // when there is none. Subclasses call it with their template.
    void LoadContent(QIODevice* content);
    void LoadContent(const QString& text);

    QDomDocument m_Document;
    QString m_FileName;
    bool m_Clean = true;
};

} // namespace ValdruneQt
