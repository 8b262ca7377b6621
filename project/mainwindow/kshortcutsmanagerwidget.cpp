#include "kshortcutsmanagerwidget.h"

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

ShortCutsManagerWidget::ShortCutsManagerWidget(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("m_VerticalLayout"));
    layout->setSpacing(2);
    layout->addItem(
        new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_Title = ManagerHeader::Label(QStringLiteral("scmMainLabel"), QStringLiteral("Shortcut Manager"), 14, this);
    layout->addLayout(ManagerHeader::LabelRow(m_Title));
    m_Hint = ManagerHeader::Label(QStringLiteral("scmInformationLabel"),
                                  QStringLiteral("Shortcuts Can Be Directly Drag N Drop To Any Visual KeyBoard Key"),
                                  7, this);
    layout->addLayout(ManagerHeader::LabelRow(m_Hint));

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("m_HorizontalLayout"));
    buttons->setSpacing(10);
    buttons->addItem(new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding,
                                     QSizePolicy::MinimumExpanding));
    m_AddButton = ManagerHeader::Button(QStringLiteral("addNewButton"), QStringLiteral("ValdrunePls"), this);
    m_DirButton = ManagerHeader::Button(QStringLiteral("dirButton"), QStringLiteral("ValdruneDir"), this);
    m_OpenButton = ManagerHeader::Button(QStringLiteral("openButton"), QStringLiteral("ValdruneLoad"), this);
    buttons->addWidget(m_AddButton);
    buttons->addWidget(m_DirButton);
    buttons->addWidget(m_OpenButton);
    buttons->addItem(
        new QSpacerItem(ScaleToScreen(20), ScaleToScreen(20), QSizePolicy::Fixed, QSizePolicy::MinimumExpanding));
    layout->addLayout(buttons);

    connect(m_AddButton, &QToolButton::clicked, this, [this] { AddNewButton(); });
    connect(m_DirButton, &QToolButton::clicked, this, [this] { DirButton(); });
    connect(m_OpenButton, &QToolButton::clicked, this, [this] { OpenButton(); });
}

ShortCutsManagerWidget::~ShortCutsManagerWidget() = default;

void ShortCutsManagerWidget::AddNewButton()
{
    if (mainWindow)
        emit mainWindow->AddNewFunctionSignal();
}

void ShortCutsManagerWidget::DirButton()
{
    ShowInExplorer(Valdrune::GetFunctionsDir());
}

bool ShortCutsManagerWidget::OpenButton()
{
    const QString path = DialogSeam::GetOpenFileName(
        this, QStringLiteral("Open Valdrune Shortcut"),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QStringLiteral("Xml files (*.xml)"));
    if (path.isEmpty())
        return false;
    return ImportFunction(path);
}

} // namespace ValdruneQt
