// The list of the Profile Manager page: one row per loaded profile with its
// edit button, its status (in a quick profile slot or not), its name
// (renamed in place), its clone, save, export and delete buttons and its
// type with the lock of a protected profile. UI thread only.
#pragma once

#include <QIcon>

#include "kmanagerlistwidget.h"

namespace ValdruneQt {

class XmlProfileQt;

class ProfilesListWidget : public ManagerListWidget {
    Q_OBJECT
public:
    explicit ProfilesListWidget(QWidget* parent = nullptr);
    ~ProfilesListWidget() override;

    // Rebuilds the table from the core store's profile list (sorted in place
    // by name, then "time"); the rows the table has are kept and show the
    // profiles from there on.
    void ReInitList();
    // Refreshes the lock, the type, the name and the status of its rows.
    void UpdateRow(XmlProfileQt* profile);

    void CellChanged(int row, int column) override;
    void EditButton(QObject* button) override;
    void CloneButton(QObject* button) override;
    void SaveButton(QObject* button) override;
    void ExportButton(QObject* button) override;
    void DeleteButton(QObject* button) override;

    QPixmap StatusPixmap(const XmlProfileQt* profile, int extent);
    QPixmap LockPixmap(const XmlProfileQt* profile, int extent);

private:
    void FillRows(bool hoverImages);
    void SetRowWidgets(int row) override;
    // The row's type widget shows the profile's lock and title; one the row
    // has is kept.
    void SetTypeWidget(int row, const XmlProfileQt* profile, int extent);
    static QString TypeTitle(const XmlProfileQt* profile);
    void EnsureIcons();
    XmlProfileQt* ProfileOfRow(int row) const;

    // Whether the last fill's row buttons show their active images while
    // hovered (the constructor's do, a refill's do not).
    bool m_HoverImages = true;
    QIcon m_LockIcon;
    QIcon m_StatusIcon;
};

} // namespace ValdruneQt
