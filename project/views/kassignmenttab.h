// One assignment page of the main window: which shortcut one opened key of
// the selected profile runs, its card and one read-only viewer tab per
// input of that shortcut.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QTabWidget;

namespace ValdruneQt {

class AssignmentTabCardWidget;
class XmlFunctionQt;

// Virtual-key codes of the key ids of the keyboard grids (side-neutral
// Shift, Ctrl and Alt); 105 entries.
extern const int AssignmentKeyCodes[105];

class AssignmentTab : public QWidget {
public:
    AssignmentTab();

    void SetProfileTime(const QString& time);
    // Stores the key id and its virtual key, then selects the shortcut that
    // the selected profile assigns to the key. An id outside the table keeps
    // no code and selects nothing.
    void SetKeyId(int keyId);
    void SetKeyCode(int keyCode);
    // Refills the shortcut list, selects the shortcut assigned to the key
    // and makes it the page's current shortcut.
    void UpdateFunctionsCombobox();
    void RebuildViewerTabs();

    const QString& GetProfileTime() const { return m_profileTime; }
    int GetKeyId() const { return m_keyId; }
    int GetKeyCode() const { return m_keyCode; }
    XmlFunctionQt* GetCurrentFunction() const { return m_function; }
    void SetCurrentFunction(XmlFunctionQt* function) { m_function = function; }
    QComboBox* GetFunctionsCombobox() const;
    AssignmentTabCardWidget* GetCard() const { return m_ViewerCardWidget; }
    QTabWidget* GetViewerTabs() const { return m_viewerTabs; }
    QWidget* GetViewerTab() const { return m_viewerTab; }

private:
    void SetupUi();

    QWidget* m_viewerTab = nullptr;
    AssignmentTabCardWidget* m_ViewerCardWidget = nullptr;
    QTabWidget* m_viewerTabs = nullptr;
    XmlFunctionQt* m_function = nullptr;
    int m_keyId = -1;
    int m_keyCode = 0;
    QString m_profileTime;
};

} // namespace ValdruneQt
