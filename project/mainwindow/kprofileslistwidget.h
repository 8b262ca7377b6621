// The list of the Profile Manager page: one row per loaded profile with its
// edit button, its status (in a quick profile slot or not), its name
// (renamed in place), its clone, save, export and delete buttons and its
// type with the lock of a protected profile. UI thread only.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QTableWidget;

namespace ValdruneQt {

class ProfilesManagerList;
class XmlProfileQt;

class ProfilesListWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProfilesListWidget(QWidget* parent = nullptr);
    ~ProfilesListWidget() override;

    // Rebuilds the table from the core store's profile list (sorted in place
    // by name, then "time").
    void ReInitList();
    // Refreshes the lock, the type, the name and the status of its rows.
    void UpdateRow(XmlProfileQt* profile);
    QTableWidget* GetTable() const;

    void CellDoubleClicked(int row, int column);
    void CellChanged(int row, int column);
    // The row buttons' handlers get the button that was clicked.
    void EditButton(QObject* button);
    void CloneButton(QObject* button);
    void SaveButton(QObject* button);
    void ExportButton(QObject* button);
    void DeleteButton(QObject* button);

    QPixmap StatusPixmap(const XmlProfileQt* profile, int extent);
    QPixmap LockPixmap(const XmlProfileQt* profile, int extent);
    const QString& GetRememberedName() const { return m_RememberedName; }

private:
    void FillRows(bool hoverImages);
    void ConnectCellChanged(bool on);
    void EnsureIcons();
    int RowOfCellWidget(const QObject* widget) const;
    XmlProfileQt* ProfileOfRow(int row) const;

    ProfilesManagerList* m_Table = nullptr;
    QIcon m_LockIcon;
    QIcon m_StatusIcon;
    QString m_RememberedName;
    bool m_CellChangedConnected = false;
};

} // namespace ValdruneQt
