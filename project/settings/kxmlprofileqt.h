// One profile: the shortcuts assigned to keys of the on-screen keyboard, the
// keys whose assignment page is open, and the profile's visual-interface key.
#pragma once

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include "kxmldocumentqt.h"

class QIODevice;

namespace ValdruneQt {

class XmlProfileQt : public XmlDocumentQt {
    Q_OBJECT
public:
    // An empty file name draws a new unique one; without a device the
    // document starts from the profile template.
    explicit XmlProfileQt(const QString& fileName = QString(), QIODevice* device = nullptr);
    ~XmlProfileQt() override;

    QString GetName() const;
    bool SetName(const QString& name);
    QString GetLayout() const;
    // True when the document holds a PEXIL_XML_PROFILE element.
    bool IsValid() const;
    QString GetFilePath() const;
    // Writes the profile into the profiles folder. True on success (the
    // document is then clean); false when the file could not be written,
    // with the clean flag unchanged.
    bool Save();

    bool HasAssignment(int keyId) const;
    QString GetFunctionOfKey(int keyId) const;
    QList<int> GetKeysOfFunction(const QString& functionId) const;
    QVector<int> GetAssignedKeys() const;
    QVector<int> GetOpenKeys() const;

    bool SetAssignment(int keyId, int virt, const QString& functionId, int open);
    bool RemoveAssignment(int keyId);
    void SetOpen(int keyId, bool open);
    void SetFunctionOfKey(int keyId, const QString& functionId);
    // The shortcut id of every assignment of the key becomes functionId
    // (the attribute is added where missing); the profile becomes unsaved.
    void SetAssignmentFunction(int keyId, const QString& functionId);
    // The out-parameter forms the views use.
    void GetName(QString& name) const { name = GetName(); }
    void GetFunctionOfKey(QString& functionId, int keyId) const { functionId = GetFunctionOfKey(keyId); }

    bool HasVisualAssignment(int keyId) const;
    bool SetVisualAssignment(int keyId);
    bool RemoveVisualAssignment(int keyId);

    // The first "properties" element's attribute, as the base reads it, but
    // answered from the lookup index (the keyboard hook asks for "time" on
    // every event).
    QString GetProperty(const QString& name) const;

    // The assignment and visual-assignment lookups and GetProperty answer
    // from an index of the document. Every member above keeps it in step;
    // code that edits this document's DOM directly calls this afterwards.
    // (Replacing the document or its root, adding or removing the root's
    // first or last child, and changing or removing an indexed element are
    // also noticed on their own.)
    void InvalidateLookups() const override;

    // The text a new profile starts from.
    static QString Template();

private:
    QDomElement FindAssignment(int keyId) const;
    QDomElement FindVisualAssignment(int keyId) const;
    QDomElement FindIndexed(QHash<int, QDomElement> XmlProfileQt::*index, const QString& tag, int keyId) const;
    QDomElement ProfileRoot() const;

    bool LookupsCurrent() const;
    void BuildLookups() const;
    bool StillIndexed(const QDomElement& element, const QString& tag, int keyId) const;
    bool Attached(const QDomNode& node) const;

    // Lookup index: the first assignment and visual assignment of each key
    // id in document order, the first "properties" element, and the shape of
    // the document it was built from.
    mutable bool m_LookupsValid = false;
    mutable QHash<int, QDomElement> m_AssignmentIndex;
    mutable QHash<int, QDomElement> m_VisualIndex;
    mutable QDomElement m_PropertiesIndex;
    mutable QDomDocument m_LookupDocument;
    mutable QDomNode m_LookupRoot;
    mutable QDomNode m_LookupFirst;
    mutable QDomNode m_LookupLast;
};

} // namespace ValdruneQt
