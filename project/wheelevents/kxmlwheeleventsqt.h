// One wheel-event set: for each host object class and operation, which
// numeric property a turn of the mouse wheel changes while Ctrl, Shift or Alt
// is held, between which limits and by which step. The set keeps its own DOM
// document (root "events") and its own clean flag; the selected set is handed
// to the host-side scripts through a fixed export file.
#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QMap>
#include <QString>

#include "kxmldocumentqt.h"

class QIODevice;

namespace ValdruneQt {

// One modifier of an action: the property it changes and its limits.
struct WheelEventsLimits {
    QString attrib;
    int unit = 0; // 0 world units, 1 screen pixels
    float increment = 0.0f;
    float lowerLimit = 0.0f;
    float upperLimit = 0.0f;
};

// One operation of an object class; node is the action element, through
// which the editors write.
struct WheelEventsAction {
    WheelEventsAction() = default;
    WheelEventsAction(const WheelEventsAction&) = delete;
    WheelEventsAction& operator=(const WheelEventsAction&) = delete;
    ~WheelEventsAction();

    QString id;
    QDomNode node;
    // "alt", "ctrl", "shift" -> limits (owned)
    QMap<QString, WheelEventsLimits*> modifiers;
};

struct WheelEventsClass {
    WheelEventsClass() = default;
    WheelEventsClass(const WheelEventsClass&) = delete;
    WheelEventsClass& operator=(const WheelEventsClass&) = delete;
    ~WheelEventsClass();

    QString name;
    QMap<QString, WheelEventsAction*> actions; // action id -> action (owned)
};

struct WheelEventsSubcategory {
    WheelEventsSubcategory() = default;
    WheelEventsSubcategory(const WheelEventsSubcategory&) = delete;
    WheelEventsSubcategory& operator=(const WheelEventsSubcategory&) = delete;
    ~WheelEventsSubcategory();

    QString name;
    QMap<QString, WheelEventsClass*> classes; // class element name -> class (owned)
};

struct WheelEventsCategory {
    WheelEventsCategory() = default;
    WheelEventsCategory(const WheelEventsCategory&) = delete;
    WheelEventsCategory& operator=(const WheelEventsCategory&) = delete;
    ~WheelEventsCategory();

    QString name;
    QMap<QString, WheelEventsSubcategory*> subcategories; // owned
};

// Category text -> category; every level is visited in key order. The table
// owns all records.
class WheelEventsTable : public QMap<QString, WheelEventsCategory*> {
public:
    WheelEventsTable() = default;
    WheelEventsTable(const WheelEventsTable&) = delete;
    WheelEventsTable& operator=(const WheelEventsTable&) = delete;
    ~WheelEventsTable();

    // Deletes every record and empties the table.
    void Clear();
    // Number of limit records in the table.
    int CountLimits() const;
};

class XmlWheelEventsQt : public XmlDocumentQt {
    Q_OBJECT
public:
    // An empty file name draws a unique one. The content comes from the
    // device when one is given (the set is then clean), else from the export
    // file when it holds a set (an "events" element), else from the built-in
    // template (the set is then unsaved).
    explicit XmlWheelEventsQt(const QString& fileName = QString(), QIODevice* device = nullptr);
    ~XmlWheelEventsQt() override;

    // The root's "name"; when missing, "Official WheelEvents" is written and
    // returned. "" without an "events" element.
    QString GetName();
    QString GetRootAttribute(const QString& name) const;
    // Adds or changes an attribute of the first "events" element (the set is
    // then unsaved when something changed); false without one.
    bool SetRootAttribute(const QString& name, const QString& value);
    bool IsActive() const;
    bool HasEventsRoot() const;
    // Rebuilds the event table; false when entries with the same path were
    // dropped (the first in document order wins).
    bool ParseEvents();

    // Writes the set (indent 1, UTF-8) to the path; 0 on success, else the
    // file error code. Leaves the clean flag alone and creates no folder. A
    // document without an "events" element writes nothing (WriteError).
    int SaveToFile(const QString& path) const;
    // Writes the set to its file in the wheel-events folder; true on success
    // (the set is then clean), else the clean flag as it was.
    bool Save();

    // The set's own clean flag.
    bool IsClean() const { return m_EventsClean; }
    void SetClean(bool clean);

    // Switches one limit element between world units (true) and screen
    // pixels (false).
    void SetAttribute(QDomNode& node, const bool worldUnits);

    const QDomDocument& GetEventsDocument() const { return m_Events; }
    QDomDocument& GetEventsDocument() { return m_Events; }
    // Category + subcategory -> icon name of the level.
    const QMap<QString, QString>& GetCategoryIcons() const { return m_CategoryIcons; }

    virtual QString GetFolder() const;
    virtual QString GetFullPath() const;
    // SaveToFile of GetFullPath, then "valdruneUserSet.updateWheelEvents()";
    // true when both succeeded.
    virtual bool Update();
    virtual WheelEventsTable* GetEventTable();
    virtual void SetModified();

    // The built-in set.
    static QString Template();

private:
    QDomElement EventsElement() const;

    QMap<QString, QString> m_CategoryIcons;
    QDomDocument m_Events;
    WheelEventsTable m_Table;
    bool m_EventsClean = true;
};

} // namespace ValdruneQt
