// The "Configurations" window: one check box per general option of the
// options document, the tap window in milliseconds, and buttons that write a
// keyboard chart of the selected profile, load and save options files and
// reset the options. Changes go into the options document at once (the tap
// window also into the value the key engine uses); closing saves the
// options, installs or removes the hooks to match "deactivate", brings the
// selected wheel-event set in line with "wheelevents" and has the window
// deleted. While it is open the host window is disabled and the host
// accelerators are off. UI thread only.
#pragma once

#include <QWidget>

class QTabWidget;
class QTableWidget;
class QPushButton;

namespace ValdruneQt {

class OptionsWidget : public QWidget {
    Q_OBJECT
public:
    explicit OptionsWidget(QWidget* parent = nullptr);
    ~OptionsWidget() override;

    // Builds or rebuilds the options table.
    void FillOptionsTable();
    QTableWidget* GetTable() const { return m_Table; }

    // The row colours for a host base colour and text colour (Windows
    // colour values); each channel kept within 0..255.
    static QColor EvenRowColor(unsigned base);
    static QColor OddRowColor(unsigned base);

public slots:
    void CheckBoxStateChanged(int state);
    void SpinSetValue(int value);
    void ChartButton();
    void LoadButton();
    void SaveButton();
    void ResetButton();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Turns the accelerators back on (when they were on) and enables the
    // host window, once.
    void RestoreHost();

    QTabWidget* m_Tabs = nullptr;
    QTableWidget* m_Table = nullptr;
    bool m_AcceleratorsWereOn = false;
    bool m_HostRestored = false;
};

} // namespace ValdruneQt
