/*
 * Sets up the page header and connects its buttons. Adding a shortcut is left to whatever listens
 * to the main window's signal; the other two work from here, one showing the functions directory
 * and the other passing a chosen path to ImportFunction.
 */
#include "kshortcutsmanagerwidget.h"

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
    QVBoxLayout* layout = ManagerHeader::Layout(this, 2);
    m_Title = ManagerHeader::AddTitle(layout, QStringLiteral("Shortcut Manager"), this);
    m_Hint = ManagerHeader::AddHint(
        layout, QStringLiteral("Shortcuts Can Be Directly Drag N Drop To Any Visual KeyBoard Key"), this);
    ManagerHeader::AddFileButtons(layout, QSizePolicy::MinimumExpanding, this, m_AddButton, m_DirButton,
                                  m_OpenButton);

    connect(m_AddButton, &QToolButton::clicked, this, [this] { AddNewButton(); });
    connect(m_DirButton, &QToolButton::clicked, this, [this] { DirButton(); });
    connect(m_OpenButton, &QToolButton::clicked, this, [this] { OpenButton(); });
}

ShortCutsManagerWidget::~ShortCutsManagerWidget() = default;

void ShortCutsManagerWidget::AddNewButton()
{
    // Without a main window the click has no effect, and the caller is not told.
    if (mainWindow)
        emit mainWindow->AddNewFunctionSignal();
}

void ShortCutsManagerWidget::DirButton()
{
    ShowInExplorer(Valdrune::GetFunctionsDir());
}

bool ShortCutsManagerWidget::OpenButton()
{
    const QString path = DialogSeam::GetOpenXmlFileName(this, QStringLiteral("Open Valdrune Shortcut"));
    // A cancelled dialog gives an empty path and ends here; otherwise the result is whatever the
    // import reports.
    if (path.isEmpty())
        return false;
    return ImportFunction(path);
}

} // namespace ValdruneQt
