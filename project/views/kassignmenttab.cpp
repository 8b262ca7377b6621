#include "kassignmenttab.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

AssignmentTab::AssignmentTab() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("ValdruneQt::AssignmentTab"));
    m_Functions = new QComboBox(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Functions);
    layout->addStretch(1);
    UpdateFunctionsCombobox();
}

void AssignmentTab::SetProfileTime(const QString& time)
{
    m_ProfileTime = time;
}

void AssignmentTab::SetKeyId(int keyId)
{
    m_KeyId = keyId;
    if (XmlLayoutQt* layout = Valdrune::GetCurrentLayout())
        SetKeyCode(layout->GetVirtByKeyId(keyId));
    SelectAssigned();
}

void AssignmentTab::SetKeyCode(int keyCode)
{
    m_KeyCode = keyCode;
}

void AssignmentTab::UpdateFunctionsCombobox()
{
    {
        const QSignalBlocker blocker(m_Functions);
        m_Functions->clear();
        if (const QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList()) {
            for (XmlFunctionQt* function : *list)
                m_Functions->addItem(function->GetName(), QVariant::fromValue<QObject*>(function));
        }
    }
    SelectAssigned();
}

void AssignmentTab::SelectAssigned()
{
    XmlFunctionQt* assigned = nullptr;
    if (XmlProfileQt* profile = Valdrune::GetSelectedProfile()) {
        if (m_KeyId >= 0 && profile->HasAssignment(m_KeyId))
            assigned = Valdrune::GetFunctionById(profile->GetFunctionOfKey(m_KeyId));
    }
    const QSignalBlocker blocker(m_Functions);
    m_Functions->setCurrentIndex(assigned ? m_Functions->findData(QVariant::fromValue<QObject*>(assigned)) : -1);
    m_CurrentFunction = assigned;
}

} // namespace ValdruneQt
