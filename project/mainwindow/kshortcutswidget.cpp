#include "kshortcutswidget.h"

#include <QTableWidget>
#include <QVBoxLayout>

#include "kvaldrune.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

ShortCutsWidget::ShortCutsWidget(QWidget* parent) : QWidget(parent)
{
    m_Table = new QTableWidget(this);
    m_Table->setColumnCount(1);
    m_Table->setHorizontalHeaderLabels({QStringLiteral("Name")});
    m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Table);
}

void ShortCutsWidget::ReInitList()
{
    m_Table->clearContents();
    const QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    m_Table->setRowCount(list ? list->size() : 0);
    if (!list)
        return;
    for (int row = 0; row < list->size(); ++row) {
        auto* item = new QTableWidgetItem(list->at(row)->GetName());
        item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(list->at(row)));
        m_Table->setItem(row, 0, item);
    }
}

} // namespace ValdruneQt
