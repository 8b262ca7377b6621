// The Profile page of the main window: the profile card above the
// on-screen keyboard. The quick-profile slots, the key buttons and the
// card's dialogs come with the profile views.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace ValdruneQt {

class KeyboardLayoutQt;
class ProfileTabCardWidget;

class ProfileTab : public QWidget {
    Q_OBJECT
public:
    explicit ProfileTab(QWidget* parent = nullptr);

    // Refreshes the comboboxes and rebuilds the keyboard from the current
    // layout and the key-text table.
    void ReInitTab();
    void UpdateQuickProfileCombos();
    // Replaces the keyboard by a new one of that type labelled from the
    // texts. A call made while one runs does nothing.
    void RebuildKeyboardLayout(int layoutType, const QMap<int, QString>& keyTexts);

    ProfileTabCardWidget* GetCard() const { return m_Card; }
    KeyboardLayoutQt* GetKeyboard() const { return m_Keyboard; }

signals:
    void LoadProfileSignal();
    void ZipExportProfile();
    void AddNewProfileSignal();
    void ZipImportProfile();

private:
    ProfileTabCardWidget* m_Card = nullptr;
    KeyboardLayoutQt* m_Keyboard = nullptr;
    QVBoxLayout* m_Layout = nullptr;
    bool m_Rebuilding = false;
};

} // namespace ValdruneQt
