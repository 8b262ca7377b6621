// The wheel-events page of the main window (" WheelCtrl"): the list of
// wheel-event sets. Its level tabs and buttons come with the wheel events.
#pragma once

#include <QWidget>

class QComboBox;

namespace ValdruneQt {

class WheelEventsTab : public QWidget {
    Q_OBJECT
public:
    explicit WheelEventsTab(QWidget* parent = nullptr);

    // Refills the list of sets and selects the selected one.
    void ReInitTab();
    QComboBox* GetWheelEventsCombobox() const { return m_Sets; }

private:
    QComboBox* m_Sets = nullptr;
};

} // namespace ValdruneQt
