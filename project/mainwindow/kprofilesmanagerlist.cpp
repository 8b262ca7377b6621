#include "kprofilesmanagerlist.h"

#include <QDrag>
#include <QMouseEvent>

#include "kdragseam.h"
#include "kprofilemimedata.h"
#include "kvaldrune.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

ProfilesManagerList::ProfilesManagerList(QWidget* parent) : QTableWidget(parent) {}

ProfilesManagerList::~ProfilesManagerList() = default;

XmlProfileQt* ProfilesManagerList::ProfileOfItem(const QTableWidgetItem* item)
{
    if (!item)
        return nullptr;
    auto* profile = qobject_cast<XmlProfileQt*>(item->data(Qt::UserRole + 4).value<QObject*>());
    const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    return (profile && list && list->contains(profile)) ? profile : nullptr;
}

void ProfilesManagerList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    XmlProfileQt* profile = ProfileOfItem(item(index.row(), index.column()));
    if (!profile)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(ProfileMimeData::Create(profile->GetFileName(), profile->GetProperty(QStringLiteral("time"))));
    drag->setPixmap(DragSeam::TextPixmap(profile->GetName(), this, false));
    DragSeam::Exec(drag);
    QTableWidget::mousePressEvent(event);
}

} // namespace ValdruneQt
