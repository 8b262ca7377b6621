#include "kfunctionstab.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "kfunctionstabcardwidget.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

FunctionsTab::FunctionsTab() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionsTab"));
    m_Card = new FunctionsTabCardWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Card);
    layout->addStretch(1);
}

void FunctionsTab::ReInitTab()
{
    if (m_InReInit)
        return;
    m_InReInit = true;
    const QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    XmlFunctionQt* selected = Valdrune::GetSelectedFunction();
    if (!selected && list && !list->isEmpty()) {
        selected = list->last();
        Valdrune::SetSelectedFunction(selected);
    }
    m_Card->SetFunctionNameText(selected ? selected->GetName() : QString());
    QComboBox* combo = m_Card->GetFunctionsCombobox();
    {
        const QSignalBlocker blocker(combo);
        combo->clear();
        if (list) {
            for (XmlFunctionQt* function : *list)
                combo->addItem(function->GetName(), QVariant::fromValue<QObject*>(function));
        }
        combo->setCurrentIndex(selected ? combo->findData(QVariant::fromValue<QObject*>(selected)) : -1);
    }
    m_InReInit = false;
}

} // namespace ValdruneQt
