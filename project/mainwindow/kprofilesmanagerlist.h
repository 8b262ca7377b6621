// The table of the Profile Manager page. A left press on a profile's name
// drags that profile (ProfileMimeData) onto a quick profile slot; a left
// press anywhere else in the table is ignored.
#pragma once

#include "kmanagerlist.h"

namespace ValdruneQt {

class XmlProfileQt;

class ProfilesManagerList : public ManagerList {
public:
    explicit ProfilesManagerList(QWidget* parent = nullptr);
    ~ProfilesManagerList() override;

    // The profile a cell carries (only the name column carries one); null
    // when none or the store no longer holds it.
    static XmlProfileQt* ProfileOfItem(const QTableWidgetItem* item);

protected:
    QMimeData* DragPayload(const QTableWidgetItem* item, QString& text) const override;
};

} // namespace ValdruneQt
