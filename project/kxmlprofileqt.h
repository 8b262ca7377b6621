// One profile: the shortcuts assigned to keys of the on-screen keyboard, the
// keys whose assignment page is open, and the profile's visual-interface key.
#pragma once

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

    bool HasVisualAssignment(int keyId) const;
    bool SetVisualAssignment(int keyId);
    bool RemoveVisualAssignment(int keyId);

    // The text a new profile starts from.
    static QString Template();

private:
    QDomElement FindAssignment(int keyId) const;
    QDomElement ProfileRoot() const;
};

} // namespace ValdruneQt
