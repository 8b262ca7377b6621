// One keyboard layout file: for every key of the on-screen keyboard its key
// id, label, second text and Windows virtual-key code. Layout files are read
// only.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

class QIODevice;

namespace ValdruneQt {

// Key id -> key label of the layout filled last.
extern QMap<int, QString> KeyTextTable;

class XmlLayoutQt : public QObject {
    Q_OBJECT
public:
    // Parses the opened device; what was read before a parse error stays.
    XmlLayoutQt(QIODevice* device, const QString& fileName);
    ~XmlLayoutQt() override;

    virtual QString GetName() const;
    virtual QString GetKeyText(int keyId) const;
    virtual QString GetKeyExt(int keyId) const;
    virtual int GetType() const;
    // -1 when no key has the id.
    virtual int GetVirtByKeyId(int keyId) const;
    // -1 when no key has the code.
    virtual int GetKeyIdByVirt(int virt) const;

    QString GetProperty(const QString& name) const;
    void FillKeyTexts() const;

    // True when the document holds a PEXIL_KBD_LAYOUT element; the loader
    // keeps only such layouts.
    bool IsValid() const;
    const QString& GetFileName() const { return m_FileName; }
    const QDomDocument& GetDocument() const { return m_Document; }

private:
    QDomElement FindKey(int keyId) const;
    void BuildKeyIndex();

    QDomDocument m_Document;
    QString m_FileName;
    // The layout never changes after it is read, so its keys are indexed
    // once: the first key of each id and the id of the first key of each
    // code, in document order. The keyboard hook asks for every event.
    QHash<int, QDomElement> m_KeysById;
    QHash<int, int> m_KeyIdsByVirt;
};

// Copies the shipped layout files ("*.xml" of sourceFolder, by default the
// embedded ":/layouts") into the layouts folder of the host's install root,
// creating it when needed. A file already there is replaced only when
// overwrite is set. Returns the number of files that are in place afterwards,
// or -1 when the folder could not be created.
int InstallKeyboardLayouts(const QString& sourceFolder = QStringLiteral(":/layouts"), bool overwrite = false);

} // namespace ValdruneQt
