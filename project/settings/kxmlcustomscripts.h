// The custom scripts document "PexilCustomScripts.xml": the MAXScript texts
// that "Custom Code" variants run, each under an id, and the block in which
// scripts travel inside exported shortcut files.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>
#include <QStringList>

#include "kxmldocumentqt.h"

namespace ValdruneQt {

// Custom-script id -> name, shared by the script choosers.
extern QMap<QString, QString> CustomScriptNameMap;

// False when the text holds a character that an XML 1.0 document cannot
// carry (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, lone surrogates). Such a text would make the stored file
// unreadable from that point on.
bool IsStorableXmlText(const QString& text);

class XmlCustomScripts : public XmlDocumentQt {
    Q_OBJECT
public:
    // File name "PexilCustomScripts.xml", template content.
    XmlCustomScripts();
    ~XmlCustomScripts() override;

    QString GetFullPath() const;
    // Reads the stored file (UTF-8) over the content when it can be opened;
    // returns whether it could. Otherwise the content stays as it was.
    bool Load();
    // True on success (the document is then clean); false when the file
    // could not be written, with the clean flag unchanged.
    bool Save();

    bool GetScript(const QString& id, QString& name, QString& body) const;
    // False, with nothing changed, when the document has no scripts root or
    // the id, name or body holds a character that cannot be stored.
    bool SetScript(const QString& id, const QString& name, const QString& body);
    // Adds a script under a new id, written into id (also on failure).
    bool AddScript(const QString& name, const QString& body, QString& id);
    bool CollectScriptNames() const;

    // A block holding a copy of every script whose id is listed, in this
    // document's order.
    QDomDocument ExportScripts(const QStringList& ids) const;
    // Copies the scripts of a block into this document; false when the block
    // is null or some script could not be taken (the others are taken).
    bool ImportScripts(const QDomElement& block);
    // Copies this document's scripts into the global scripts document by the
    // rules of ImportScripts; false at once when global is null.
    bool MergeIntoGlobalScripts(XmlCustomScripts* global) const;
    // The same into the store's custom scripts document; false when the
    // store holds none.
    bool MergeIntoGlobalScripts() const;

    static QString Template();
    static QString ExportBlockTemplate();

private:
    QDomElement FindScript(const QString& id) const;
    bool AppendScript(const QString& id, const QString& name, const QString& body);
    bool CopyScriptsInto(const QDomElement& from, XmlCustomScripts& target, const QString& documentName) const;
};

} // namespace ValdruneQt
