// The main settings document "Pexil.xml": the selected profile, shortcut and
// wheel-event set, six quick profile slots and two main-window switches.
#pragma once

#include <QString>

#include "kxmldocumentqt.h"

namespace ValdruneQt {

class XmlValdruneQt : public XmlDocumentQt {
public:
    // File name "Pexil.xml"; no content until Load.
    XmlValdruneQt();
    ~XmlValdruneQt() override;

    QString GetFullPath() const;
    // Parses the stored file, or the template when the file cannot be opened.
    // Returns whether the file could be opened. The clean flag stays.
    bool Load();
    // Replaces the content with the template; the clean flag stays.
    void LoadTemplate();
    // True on success (the document is then clean); false when the file
    // could not be written, with the clean flag unchanged.
    bool Save();

    QString GetSelectedProfile() const;
    void SetSelectedProfile(const QString& time);
    QString GetSelectedFunction() const;
    void SetSelectedFunction(const QString& time);
    QString GetSelectedWheelEvents() const;
    void SetSelectedWheelEvents(const QString& time);

    QString GetQuickProfile(int slot) const;
    void SetQuickProfile(int slot, const QString& time);
    bool IsQuickProfileActive(int slot) const;
    void SetQuickProfileActive(int slot, bool active);
    QString GetActiveQuickProfile() const;

    bool GetMainTopmost();
    void SetMainTopmost(bool topmost);
    bool GetMainTabsSync();
    void SetMainTabsSync(bool sync);

    static QString Template();

private:
    QString GetSelected(const QString& element) const;
    void SetSelected(const QString& element, const QString& value);
    QDomElement FindQuickSlot(int slot) const;
    bool GetSwitch(const QString& element);
    void SetSwitch(const QString& element, bool on);
};

} // namespace ValdruneQt
