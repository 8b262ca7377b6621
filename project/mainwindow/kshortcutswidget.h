// The list of the Shortcut Manager page: one row per loaded shortcut. Its
// editing buttons and the drag of a shortcut onto a key come with the page;
// for now it lists the shortcuts by name.
#pragma once

#include <QWidget>

class QTableWidget;

namespace ValdruneQt {

class ShortCutsWidget : public QWidget {
    Q_OBJECT
public:
    explicit ShortCutsWidget(QWidget* parent = nullptr);

    // Rebuilds the table from the core store's shortcut list.
    void ReInitList();
    QTableWidget* GetTable() const { return m_Table; }

private:
    QTableWidget* m_Table = nullptr;
};

} // namespace ValdruneQt
