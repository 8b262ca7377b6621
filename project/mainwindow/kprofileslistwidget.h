// The list of the Profile Manager page: one row per loaded profile. Its
// editing buttons and the drag of a profile onto a quick slot come with the
// page; for now it lists the profiles by name.
#pragma once

#include <QWidget>

class QTableWidget;

namespace ValdruneQt {

class ProfilesListWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProfilesListWidget(QWidget* parent = nullptr);

    // Rebuilds the table from the core store's profile list.
    void ReInitList();
    QTableWidget* GetTable() const { return m_Table; }

private:
    QTableWidget* m_Table = nullptr;
};

} // namespace ValdruneQt
