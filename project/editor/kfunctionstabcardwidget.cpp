#include "kfunctionstabcardwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "klineedit.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

FunctionsTabCardWidget::FunctionsTabCardWidget(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionsTabCardWidget"));
    m_Name = new LineEdit(this);
    m_Functions = new QComboBox(this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_Name);
    layout->addWidget(m_Functions);
}

void FunctionsTabCardWidget::SetFunctionNameText(const QString& name)
{
    m_Name->setText(name);
}

void FunctionsTabCardWidget::UpdateComboboxItemText(XmlFunctionQt* function)
{
    const int index = m_Functions->findData(QVariant::fromValue<QObject*>(function));
    if (index < 0)
        return;
    const QSignalBlocker blocker(m_Functions);
    m_Functions->setItemText(index, function->GetName());
}

} // namespace ValdruneQt
