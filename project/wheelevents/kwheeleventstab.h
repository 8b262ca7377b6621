// The wheel-events page of the main window (" WheelCtrl"): the card that
// chooses, renames, saves, exports, creates, deletes and imports wheel-event
// sets, and one tab per category of the selected set.
#pragma once

#include <QWidget>

class QComboBox;
class QTabWidget;

namespace ValdruneQt {

class WheelEventsTabCardWidget;

class WheelEventsTab : public QWidget {
    Q_OBJECT
public:
    explicit WheelEventsTab(QWidget* parent = nullptr);

    // Makes sure a set is selected (a new one when none is loaded, else the
    // last one), shows its name, refills the list and rebuilds the tabs.
    void ReInitTab();
    // One tab per category of the selected set, made anew.
    void RebuildCategoryTabs();
    // Takes every category tab out and deletes it, so that nothing shown
    // points into a set's event table any more.
    void ClearCategoryTabs();

    WheelEventsTabCardWidget* GetCard() const { return m_EditorCardWidget; }
    QTabWidget* GetCategoryTabs() const { return m_categoryTabs; }
    QComboBox* GetWheelEventsCombobox() const;

private:
    void SetupUi();

    WheelEventsTabCardWidget* m_EditorCardWidget = nullptr;
    QTabWidget* m_categoryTabs = nullptr;
};

} // namespace ValdruneQt
