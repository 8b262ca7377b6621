#include "kwheeleventstab.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "kvaldrune.h"
#include "kxmlwheeleventsqt.h"

namespace ValdruneQt {

WheelEventsTab::WheelEventsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ValdruneQt::WheelEventsTab"));
    m_Sets = new QComboBox(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Sets);
    layout->addStretch(1);
}

void WheelEventsTab::ReInitTab()
{
    const QSignalBlocker blocker(m_Sets);
    m_Sets->clear();
    if (const QVector<XmlWheelEventsQt*>* list = Valdrune::GetWheelEventsList()) {
        for (XmlWheelEventsQt* set : *list)
            m_Sets->addItem(set->GetName(), QVariant::fromValue<QObject*>(set));
    }
    m_Sets->setCurrentIndex(Valdrune::IndexOfSelectedWheelEvents());
}

} // namespace ValdruneQt
