// The visual-interface pop-up: for one key, the tap variants of its shortcut
// in the host context of this moment (four presses of the context and four
// of "Override Mode"), with the context, the sub-object mode, the counted
// selection, the key's caption and the held modifiers. The engine's message
// handling makes, re-targets and ends it; at most one exists (viFormDlg).
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

namespace ValdruneQt {

struct VisualGridButton {
    QString type;
    int minwidth = 0;
    int minheight = 0;
    int group = 0;
    int row = 0;
    int column = 0;
    int rowspan = 0;
    int columnspan = 0;
};

class VisualInterfaceForm : public QWidget {
    Q_OBJECT
public:
    VisualInterfaceForm();
    ~VisualInterfaceForm() override;

    // Detects the host context and fills the members for the key; true when
    // the press rows were computed. The widgets are left alone.
    bool FillForKey(int vkCode, int modifiers, const QString& keyText);

    // The pop-up that exists now, if any (null after TimerDestroy).
    static VisualInterfaceForm* Live();

    int GetVkCode() const { return m_vkCode; }
    int GetModifiers() const { return m_modifiers; }
    const QString& GetMode() const { return m_mode; }
    const QString& GetInput() const { return m_input; }
    int GetSelection() const { return m_selection; }
    const QString& GetKeyText() const { return m_keyText; }
    const QList<QString>& GetPressTexts() const { return m_pressTexts; }
    const QList<bool>& GetPressVisible() const { return m_pressVisible; }
    const QList<QString>& GetOverrideTexts() const { return m_overrideTexts; }
    const QList<bool>& GetOverrideVisible() const { return m_overrideVisible; }
    QWidget* GetButton(const QString& type) const { return m_buttons.value(type); }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void SetModeKeySignal(int vkCode, int modifiers, int count, int sequence);

public slots:
    // Ends the pop-up: hidden at once, the accelerators as it found them,
    // its filter off the application, viFormDlg cleared, and the object
    // deleted when control is back in the event loop.
    void TimerDestroy();
    void SetModeKeySlot(const int& vkCode, const int& modifiers, const int& count, const int& sequence);

private:
    void BuildLayout();
    void RestoreAccelerators();
    void ReleaseGlobals();

    QMap<QString, VisualGridButton> m_buttonRecords;
    QMap<QString, QWidget*> m_buttons;
    int m_vkCode = 0;
    int m_modifiers = 3;
    QString m_mode;
    QString m_input;
    int m_selection = 0;
    QString m_keyText;
    QList<QString> m_pressTexts;
    QList<bool> m_pressVisible;
    QList<QString> m_overrideTexts;
    QList<bool> m_overrideVisible;
    bool m_acceleratorsWereOn = false;
    bool m_filterInstalled = false;
};

} // namespace ValdruneQt
