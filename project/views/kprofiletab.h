// The Profile page of the main window: the profile card, the on-screen
// keyboard of the current layout and the six quick profile slots, and the
// operations that keep their lists in step with the store's profiles.
#pragma once

#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QResizeEvent;
class QVBoxLayout;

namespace ValdruneQt {

class KeyboardLayoutQt;
class ProfileTabCardWidget;
class QuickProfileWidget;
class XmlProfileQt;

class ProfileTab : public QWidget {
    Q_OBJECT
public:
    explicit ProfileTab(QWidget* parent = nullptr);
    ~ProfileTab() override;

    // Refreshes the comboboxes and rebuilds the keyboard from the current
    // layout and the key-text table; no keyboard without either.
    void ReInitTab();
    // Refills the card's list and the six slot lists from the store.
    void UpdateQuickProfileCombos();
    // Replaces the keyboard by a new one of that type labelled from the
    // texts. A call made while one runs does nothing.
    void RebuildKeyboardLayout(int layoutType, const QMap<int, QString>& keyTexts);
    // A profile just added to the store, and one about to leave it (still
    // in the store's list).
    void AddProfileItem(XmlProfileQt* profile);
    void RemoveProfileItem(XmlProfileQt* profile);
    // Unchecks every slot but the one to keep; -1 unchecks all six and
    // writes them inactive.
    void UncheckQuickProfiles(int keep);

    QRect GetCardRect() const;
    QPoint GetCardPos() const;

    ProfileTabCardWidget* GetCard() const { return m_Card; }
    KeyboardLayoutQt* GetKeyboard() const { return m_Keyboard; }
    const QMap<int, QuickProfileWidget*>& GetQuickProfiles() const { return m_QuickProfiles; }

signals:
    void LoadProfileSignal();
    void ZipExportProfile();
    void AddNewProfileSignal();
    void ZipImportProfile();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ProfileTabCardWidget* m_Card = nullptr;
    QVBoxLayout* m_Layout = nullptr;
    KeyboardLayoutQt* m_Keyboard = nullptr;
    QMap<int, QuickProfileWidget*> m_QuickProfiles;
    QLabel* m_Caption = nullptr;
};

} // namespace ValdruneQt
