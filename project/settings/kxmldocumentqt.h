// Base of every settings document: one parsed DOM document, the bare name of
// the file it belongs to and a clean flag (true while the document holds no
// edit that is not in its file).
#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QObject>
#include <QString>
#include <QVector>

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

    // True when reading stopped early at damage and what came before it was
    // kept: the document holds only part of its file.
    bool WasReadInPart() const { return m_ReadError && !m_Document.firstChildElement().isNull(); }
    // True when the last load met damage (kept in part or nothing at all).
    bool HadReadError() const { return m_ReadError; }

    // The first element named "properties" in document order; null if none.
    QDomElement GetPropertiesElement() const;

    // Names of the files of every live document, so that new names never
    // repeat one that is in use.
    static bool IsFileNameInUse(const QString& fileName);

    // Deepest element nesting a settings file may have; see the source.
    static const int kMaxDepth;

    // Reads settings-file bytes into document (no namespace processing). A
    // streaming pass goes first: a file nested deeper than kMaxDepth is
    // refused whole (the document stays empty), and reading stops at the
    // first damage it finds, keeping what came before it, as the tree reader
    // does at its own errors. The tree is built by the same token reader a
    // save is checked with, so what is kept can always be saved. Returns true
    // only when the whole file was read. With countedName and counted, the
    // same pass counts the start tags of that name in the text: no fewer
    // than the elements of that name in the tree; -1 when the text has a
    // declaration (its entities could make elements no tag shows).
    static bool ReadXml(const QByteArray& bytes, QDomDocument& document, QString* error = nullptr,
                        int* line = nullptr, int* column = nullptr, QLatin1String countedName = QLatin1String(),
                        int* counted = nullptr);
    static bool ReadXml(const QString& text, QDomDocument& document, QString* error = nullptr,
                        int* line = nullptr, int* column = nullptr, QLatin1String countedName = QLatin1String(),
                        int* counted = nullptr);
    // The streaming pass alone: false for damage or too deep a nesting.
    static bool CheckXml(const QByteArray& bytes, QString* error = nullptr, qint64* line = nullptr,
                         qint64* column = nullptr);

    // Drops what a document class derived from its content (lookup tables);
    // called whenever the base changes or replaces the content. Overrides
    // call this one too: it moves the revision on.
    virtual void InvalidateLookups() const { Touch(); }

    // A number that changes with every edit of the document: every editing
    // member, the base's included, moves it on, and so does
    // InvalidateLookups(), which code that edits the DOM directly must call.
    // Numbers are drawn from one clock for all documents, so no two
    // documents, even one made where another was freed, ever share one.
    quint64 Revision() const { return m_Revision; }

protected:
    // Moves the revision on; every editing member calls it.
    void Touch() const { m_Revision = NextRevision(); }
    static quint64 NextRevision();

    // Parses the device (no namespace processing), or the bare declaration
    // when there is none. Subclasses call it with their template. countedName
    // and counted: as for ReadXml.
    void LoadContent(QIODevice* content, QLatin1String countedName = QLatin1String(), int* counted = nullptr);
    void LoadContent(const QString& text);

    // The document as the file holds it (UTF-8), or false when it would not
    // read back whole: too deep, or text XML cannot carry.
    bool Serialize(QByteArray& bytes) const;
    // The same for any tree, written with indent; for documents that keep a
    // tree of their own.
    static bool Serialize(const QDomDocument& document, int indent, QByteArray& bytes);
    // Writes bytes to path through a temporary file that is committed (a
    // failed write leaves the old file whole); 0 on success, else the file
    // error code. Creates no folder.
    static int WriteBytes(const QString& path, const QByteArray& bytes);

    // The path of the document's file in folder.
    QString PathIn(const QString& folder) const { return folder + "/" + m_FileName; }
    // SaveToFile of the document's file in folder; a write that succeeds
    // marks the document clean, a failed one leaves the flag alone.
    bool SaveInFolder(const QString& folder);

    // The shape of the tree under root that a lookup table is built from:
    // each child of root, followed by its first child when withFirstChild,
    // then by its last child. A replaced child, or an element appended to
    // one, changes it.
    static void TakeChildShape(const QDomNode& root, bool withFirstChild, QVector<QDomNode>& shape);
    static bool HasChildShape(const QDomNode& root, bool withFirstChild, const QVector<QDomNode>& shape);

    QDomDocument m_Document;
    QString m_FileName;
    bool m_Clean = true;
    bool m_ReadError = false;
    mutable quint64 m_Revision = NextRevision();
};

} // namespace ValdruneQt
