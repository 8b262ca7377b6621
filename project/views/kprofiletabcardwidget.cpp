#include "kprofiletabcardwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "klineedit.h"
#include "kvaldrune.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

ProfileTabCardWidget::ProfileTabCardWidget(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ValdruneQt::ProfileTabCardWidget"));
    m_Name = new LineEdit(this);
    m_Profiles = new QComboBox(this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_Name);
    layout->addWidget(m_Profiles);
    setMinimumHeight(120);
}

void ProfileTabCardWidget::SetProfileNameText(const QString& name)
{
    m_Name->setText(name);
}

void ProfileTabCardWidget::UpdateComboboxItemText(XmlProfileQt* profile)
{
    const int index = m_Profiles->findData(QVariant::fromValue<QObject*>(profile));
    if (index < 0)
        return;
    const QSignalBlocker blocker(m_Profiles);
    m_Profiles->setItemText(index, profile->GetName());
}

void ProfileTabCardWidget::FillProfiles()
{
    const QSignalBlocker blocker(m_Profiles);
    m_Profiles->clear();
    XmlProfileQt* selected = Valdrune::GetSelectedProfile();
    if (const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList()) {
        for (XmlProfileQt* profile : *list)
            m_Profiles->addItem(profile->GetName(), QVariant::fromValue<QObject*>(profile));
    }
    m_Profiles->setCurrentIndex(selected ? m_Profiles->findData(QVariant::fromValue<QObject*>(selected)) : -1);
    m_Name->setText(selected ? selected->GetName() : QString());
}

} // namespace ValdruneQt
