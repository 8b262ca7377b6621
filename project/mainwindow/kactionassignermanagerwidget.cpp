#include "kactionassignermanagerwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "kfunctions.h"
#include "kmanagerheader.h"

namespace ValdruneQt {

ActionAssignerManagerWidget::ActionAssignerManagerWidget(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("m_VerticalLayout"));
    layout->setSpacing(2);
    layout->addItem(
        new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_Title = ManagerHeader::Label(QStringLiteral("scmMainLabel"), QStringLiteral("Action Assigner"), 14, this);
    layout->addLayout(ManagerHeader::LabelRow(m_Title));
    m_Hint = ManagerHeader::Label(QStringLiteral("scmInformationLabel"),
                                  QStringLiteral("Actions Can Be Directly Drag N Drop To Any Shortcut Editor Fields"),
                                  7, this);
    layout->addLayout(ManagerHeader::LabelRow(m_Hint));
    layout->addItem(
        new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, QSizePolicy::Expanding));
}

ActionAssignerManagerWidget::~ActionAssignerManagerWidget() = default;

} // namespace ValdruneQt
