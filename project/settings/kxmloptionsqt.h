// The options document "PexilOptions.xml": the on/off switches of the group
// "general" and the tap window of the key engine.
#pragma once

#include <QDomElement>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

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

    // The option lookups answer from an index of the option elements (the
    // keyboard hook asks for "override" on every key-down). Every member
    // keeps it in step; code that edits this document's DOM directly calls
    // this afterwards. (Replacing the document, adding or removing a group,
    // appending an option to a group, and changing or removing an indexed
    // option are also noticed on their own.) An option's "active"
    // is always read from its element.
    void InvalidateLookups() const override;

private:
    struct OptionKey {
        QString group;
        bool byTitle;
        QString value;
        bool operator==(const OptionKey& other) const
        {
            return byTitle == other.byTitle && value == other.value && group == other.group;
        }
    };
    friend uint qHash(const OptionKey& key, uint seed);
    // An indexed option with the group element it was found in.
    struct IndexedOption {
        QDomElement option;
        QDomElement group;
    };

    QDomElement FindOption(const QString& group, const QString& attribute, const QString& value) const;
    QDomElement ScanForOption(const QString& group, const QString& attribute, const QString& value) const;
    void RebuildTitleMap();
    bool LookupsCurrent() const;
    void BuildLookups() const;
    bool StillMatches(const IndexedOption& indexed, const OptionKey& key) const;

    QMap<QString, QDomElement> m_OptionElementsByTitle;

    // Lookup index: the first option of each group and name, and of each
    // group and title, in document order; and the shape of the document it
    // was built from (the root's children, each with its last child).
    mutable bool m_LookupsValid = false;
    mutable QHash<OptionKey, IndexedOption> m_Lookups;
    mutable QDomDocument m_LookupDocument;
    mutable QDomNode m_LookupRoot;
    mutable QVector<QDomNode> m_LookupShape;
};

} // namespace ValdruneQt
