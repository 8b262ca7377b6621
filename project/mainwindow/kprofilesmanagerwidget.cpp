#include "kprofilesmanagerwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "kdialogseam.h"
#include "kfunctions.h"
#include "kimports.h"
#include "kmainwindowqt.h"
#include "kmanagerheader.h"
#include "kvaldrune.h"

namespace ValdruneQt {

ProfilesManagerWidget::ProfilesManagerWidget(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("m_VerticalLayout"));
    layout->setSpacing(10);
    layout->addItem(
        new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_Title = ManagerHeader::Label(QStringLiteral("scmMainLabel"), QStringLiteral("Profile Manager"), 14, this);
    layout->addLayout(ManagerHeader::LabelRow(m_Title));

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("m_HorizontalLayout"));
    buttons->setSpacing(10);
    buttons->addItem(
        new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_AddButton = ManagerHeader::Button(QStringLiteral("addNewButton"), QStringLiteral("ValdrunePls"), this);
    m_DirButton = ManagerHeader::Button(QStringLiteral("dirButton"), QStringLiteral("ValdruneDir"), this);
    m_OpenButton = ManagerHeader::Button(QStringLiteral("openButton"), QStringLiteral("ValdruneLoad"), this);
    buttons->addWidget(m_AddButton);
    buttons->addWidget(m_DirButton);
    buttons->addWidget(m_OpenButton);
    buttons->addItem(new QSpacerItem(ScaleToScreen(20), ScaleToScreen(20), QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addLayout(buttons);

    connect(m_AddButton, &QToolButton::clicked, this, [this] { AddNewButton(); });
    connect(m_DirButton, &QToolButton::clicked, this, [this] { DirButton(); });
    connect(m_OpenButton, &QToolButton::clicked, this, [this] { OpenButton(); });
}

ProfilesManagerWidget::~ProfilesManagerWidget() = default;

bool ProfilesManagerWidget::AddNewButton()
{
    if (!mainWindow)
        return false;
    emit mainWindow->AddNewProfileSignal();
    return true;
}

void ProfilesManagerWidget::DirButton()
{
    ShowInExplorer(Valdrune::GetProfilesDir());
}

bool ProfilesManagerWidget::OpenButton()
{
    const QString path = DialogSeam::GetOpenFileName(
        this, QStringLiteral("Open Valdrune Profile"),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QStringLiteral("Xml files (*.xml)"));
    if (path.isEmpty())
        return false;
    return ImportProfile(path);
}

} // namespace ValdruneQt
