// The options document "PexilOptions.xml": the on/off switches of the group
// "general" and the tap window of the key engine.
#pragma once

#include <QDomElement>
#include <QMap>
#include <QString>

#include "kxmldocumentqt.h"

class QIODevice;

namespace ValdruneQt {

// Title of each built-in option -> its name.
extern const QMap<QString, QString> OptionNamesByTitle;

class XmlOptionsQt : public XmlDocumentQt {
    Q_OBJECT
public:
    // An empty file name draws a new unique one; without a device the
    // document starts from the options template.
    explicit XmlOptionsQt(const QString& fileName = QString(), QIODevice* device = nullptr);
    ~XmlOptionsQt() override;

    // Back to the built-in options (the clean flag stays).
    void ResetToDefaults();
    QString GetFullPath() const;
    // Parses the stored file over the content when it can be opened; returns
    // whether it could. Otherwise the content stays as it was.
    bool Load();
    // True on success (the document is then clean); false when the file
    // could not be written, with the clean flag unchanged.
    bool Save();

    bool GetOptionActive(const QString& group, const QString& name) const;
    bool GetOptionActiveByTitle(const QString& group, const QString& title) const;
    bool HasOption(const QString& group, const QString& name) const;
    bool HasOptionByTitle(const QString& group, const QString& title) const;
    bool IsDeactivated() const;
    bool IsWheelEventsDeactivated() const;
    void SetOptionActiveByTitle(const QString& group, const QString& title, bool active);

    // Milliseconds, 300 when not stored, always within 50..1000.
    int GetTapThreshold() const;
    void SetTapThreshold(int milliseconds);

    // Every option of the group "general" by its title (a later one with the
    // same title wins); the options dialog lists its rows from it.
    const QMap<QString, QDomElement>& GetOptionElementsByTitle() const { return m_OptionElementsByTitle; }

    static QString Template();

private:
    QDomElement FindOption(const QString& group, const QString& attribute, const QString& value) const;
    void RebuildTitleMap();

    QMap<QString, QDomElement> m_OptionElementsByTitle;
};

} // namespace ValdruneQt
