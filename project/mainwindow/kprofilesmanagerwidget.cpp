/*
 * Builds the page header and turns its three buttons into actions. Adding emits a signal on the
 * global main window, the folder button shows the profiles directory, and opening asks for a path
 * and hands it to ImportProfile.
 */
#include "kprofilesmanagerwidget.h"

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
    QVBoxLayout* layout = ManagerHeader::Layout(this, 10);
    m_Title = ManagerHeader::AddTitle(layout, QStringLiteral("Profile Manager"), this);
    ManagerHeader::AddFileButtons(layout, QSizePolicy::Minimum, this, m_AddButton, m_DirButton, m_OpenButton);

    // The lambdas drop the returned bool; only direct callers learn whether the action went
    // through.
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
    const QString path = DialogSeam::GetOpenXmlFileName(this, QStringLiteral("Open Valdrune Profile"));
    // An empty path stands for a cancelled dialog, so nothing reaches ImportProfile.
    if (path.isEmpty())
        return false;
    return ImportProfile(path);
}

} // namespace ValdruneQt
