/*
 * Feeds drags from the profile table: a cell is resolved to its profile in the store, and the
 * payload then carries the profile's file name and "time" property while its name is handed back
 * as the drag text.
 */
#include "kprofilesmanagerlist.h"

#include <QMimeData>

#include "kprofilemimedata.h"
#include "kvaldrune.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

ProfilesManagerList::ProfilesManagerList(QWidget* parent) : ManagerList(parent) {}

ProfilesManagerList::~ProfilesManagerList() = default;

XmlProfileQt* ProfilesManagerList::ProfileOfItem(const QTableWidgetItem* item)
{
    return DocumentOfItem(item, Valdrune::GetProfilesList());
}

QMimeData* ProfilesManagerList::DragPayload(const QTableWidgetItem* item, QString& text) const
{
    XmlProfileQt* profile = ProfileOfItem(item);
    if (!profile)
        return nullptr;
    text = profile->GetName();
    return ProfileMimeData::Create(profile->GetFileName(), profile->GetProperty(QStringLiteral("time")));
}

} // namespace ValdruneQt
