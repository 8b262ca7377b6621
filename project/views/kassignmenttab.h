// One assignment page of the main window: the shortcut assigned to one
// opened key of the selected profile. The card's buttons and the viewer tabs
// come with the assignment views; for now the page lists the shortcuts and
// shows the assigned one.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;

namespace ValdruneQt {

class XmlFunctionQt;

class AssignmentTab : public QWidget {
    Q_OBJECT
public:
    AssignmentTab();

    void SetProfileTime(const QString& time);
    // Stores the key id and its virtual key, then selects the shortcut that
    // the selected profile assigns to the key.
    void SetKeyId(int keyId);
    void SetKeyCode(int keyCode);
    // Refills the shortcut list, selects the shortcut assigned to the key
    // and makes it the page's current shortcut.
    void UpdateFunctionsCombobox();

    const QString& GetProfileTime() const { return m_ProfileTime; }
    int GetKeyId() const { return m_KeyId; }
    int GetKeyCode() const { return m_KeyCode; }
    XmlFunctionQt* GetCurrentFunction() const { return m_CurrentFunction; }
    void SetCurrentFunction(XmlFunctionQt* function) { m_CurrentFunction = function; }
    QComboBox* GetFunctionsCombobox() const { return m_Functions; }

private:
    void SelectAssigned();

    QString m_ProfileTime;
    int m_KeyId = -1;
    int m_KeyCode = 0;
    XmlFunctionQt* m_CurrentFunction = nullptr;
    QComboBox* m_Functions = nullptr;
};

} // namespace ValdruneQt
