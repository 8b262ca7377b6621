#include "kshortcutsfunctionslist.h"

#include <QDrag>
#include <QMouseEvent>

#include "kdragseam.h"
#include "kfunctionmimedata.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

ShortCutsFunctionsList::ShortCutsFunctionsList(QWidget* parent) : QTableWidget(parent) {}

ShortCutsFunctionsList::~ShortCutsFunctionsList() = default;

XmlFunctionQt* ShortCutsFunctionsList::FunctionOfItem(const QTableWidgetItem* item)
{
    if (!item)
        return nullptr;
    auto* function = qobject_cast<XmlFunctionQt*>(item->data(Qt::UserRole + 4).value<QObject*>());
    const QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    return (function && list && list->contains(function)) ? function : nullptr;
}

void ShortCutsFunctionsList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    if (!Valdrune::GetSelectedProfile())
        return;
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    XmlFunctionQt* function = FunctionOfItem(item(index.row(), index.column()));
    if (!function)
        return;
    const QString name = function->GetName();
    auto* drag = new QDrag(this);
    drag->setMimeData(FunctionMimeData::Create(-1, function->GetProperty(QStringLiteral("id")), name));
    drag->setPixmap(DragSeam::TextPixmap(name, this, false));
    DragSeam::Exec(drag);
    QTableWidget::mousePressEvent(event);
}

} // namespace ValdruneQt
