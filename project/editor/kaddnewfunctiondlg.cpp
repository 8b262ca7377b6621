/*
 * Asks which kind of shortcut to add and answers through the dialog's result code. Each button
 * ends the dialog with its own kind value, which a caller using exec() receives as the return
 * value. Closing the window instead passes through closeEvent, which enables the host's main
 * window.
 */
#include "kaddnewfunctiondlg.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "kfunctions.h"
#include "kxmlfunctionqt.h"
#include "pmax.h"
#include "pwin.h"

namespace ValdruneQt {

AddNewFunctionDlg::AddNewFunctionDlg() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("ValdruneQt::AddNewFunctionDlg"));
    resize(ScaleToScreen(300), ScaleToScreen(400));
    // The buttons start without a parent; setLayout below hands them to the dialog, which then
    // deletes them.
    m_SingleTap = new QPushButton(tr("&Single Tap"));
    m_MultiTap = new QPushButton(tr("&Multi Tap"));
    m_Context = new QPushButton(tr("&Conext Sensitive"));
    connect(m_SingleTap, &QPushButton::clicked, this, &AddNewFunctionDlg::SingleTapPress);
    connect(m_MultiTap, &QPushButton::clicked, this, &AddNewFunctionDlg::MultiTapPress);
    connect(m_Context, &QPushButton::clicked, this, &AddNewFunctionDlg::ContextTapPress);
    auto* layout = new QVBoxLayout;
    layout->addWidget(m_SingleTap);
    layout->addWidget(m_MultiTap);
    layout->addWidget(m_Context);
    setLayout(layout);
    // CustomizeWindowHint drops the default title-bar hints, so the title and close button must be
    // asked for explicitly.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("Add New Shortcut"));
    setWindowModality(Qt::WindowModal);
    // A push button's height is fixed by default; expanding lets the three fill the dialog.
    for (QPushButton* button : {m_SingleTap, m_MultiTap, m_Context})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AddNewFunctionDlg::SingleTapPress()
{
    done(FUNCTION_KIND_SINGLE_TAP);
}

void AddNewFunctionDlg::MultiTapPress()
{
    done(FUNCTION_KIND_MULTI_TAP);
}

void AddNewFunctionDlg::ContextTapPress()
{
    done(FUNCTION_KIND_CONTEXT);
}

void AddNewFunctionDlg::closeEvent(QCloseEvent* event)
{
    if (Interface* core = GetCOREInterface())
        EnableWindow(core->GetMAXHWnd(), TRUE);
    QDialog::closeEvent(event);
}

} // namespace ValdruneQt
