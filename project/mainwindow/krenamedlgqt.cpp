/*
 * Asks for a name and writes it back. The constructor gathers a base name and the names in use for
 * the mode, fills the edit with a proposal, then switches off the 3ds Max accelerators and
 * disables the host window. Ok stores the text by mode and accepts. RestoreHost undoes the host
 * changes and runs from both closeEvent and the destructor, so closing or deleting the dialog is
 * what gives the host back.
 */
#include "krenamedlgqt.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "kfunctions.h"
#include "kscripteditorqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmlprofileqt.h"
#include "kxmlwheeleventsqt.h"
#include "pmax.h"
#include "pwin.h"

namespace ValdruneQt {

namespace {
HWND HostWindow()
{
    Interface* core = GetCOREInterface();
    return core ? core->GetMAXHWnd() : nullptr;
}
} // namespace

RenameDlgQt::RenameDlgQt(const QString& title, int mode, XmlDocumentQt* document, QWidget* parent,
                         QVariant* initialText, const QString& suffix)
    : QDialog(parent), m_Mode(mode), m_Document(document)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    // Without a parent nothing else may change the document while the
    // question is open.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setMinimumSize(ScaleToScreen(600), ScaleToScreen(50));
    setWindowTitle(title);

    m_Edit = new QLineEdit(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Edit);
    auto* row = new QHBoxLayout;
    m_OkButton = new QPushButton(tr("&Ok"), this);
    row->addWidget(m_OkButton);
    // In eRenameScript there is no Cancel button: m_CancelButton and GetCancelButton() stay null.
    if (mode != eRenameScript) {
        m_CancelButton = new QPushButton(tr("&Cancel"), this);
        row->addWidget(m_CancelButton);
        connect(m_CancelButton, &QPushButton::clicked, this, &RenameDlgQt::Cancel);
    }
    layout->addLayout(row);
    connect(m_OkButton, &QPushButton::clicked, this, &RenameDlgQt::Ok);

    QString base;
    QStringList taken;
    if (mode == eRenameProfile) {
        if (auto* profile = qobject_cast<XmlProfileQt*>(document))
            base = profile->GetName();
        // If the document is itself in the list, its own name counts as taken, so without a suffix
        // it is offered with a number.
        for (XmlProfileQt* profile : *Valdrune::GetProfilesList())
            taken << profile->GetName();
    } else if (mode == eRenameFunction) {
        if (auto* function = qobject_cast<XmlFunctionQt*>(document))
            base = function->GetName();
        for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
            taken << function->GetProperty(QStringLiteral("name"));
    } else if (mode == eRenameWheelEvents) {
        if (auto* set = qobject_cast<XmlWheelEventsQt*>(document))
            base = set->GetName();
        for (XmlWheelEventsQt* set : *Valdrune::GetWheelEventsList())
            taken << set->GetName();
    }

    if (mode == eRenameScript) {
        QString proposal = GetQString(49);
        if (!Valdrune::GetCustomScripts()) {
            QMessageBox::critical(nullptr, GetQString(50), QStringLiteral("Error reading file"), QMessageBox::Ok);
            // reject() here cannot stop a later exec(), which would show the dialog again; exec()
            // checks m_Refused for that. The constructor carries on, so even a refused dialog
            // disables the host until it is closed or deleted.
            m_Refused = true;
            reject();
        } else if (initialText) {
            proposal = initialText->toString() + suffix;
        }
        m_Edit->setText(proposal);
    } else {
        // The suffix joins the base before the clash check: base "Move" with suffix "copy"
        // proposes "Move copy", or "Move copy 1" if that is taken.
        if (!suffix.isEmpty())
            base += QLatin1Char(' ') + suffix;
        m_Edit->setText(ProposeName(base, taken));
    }

    if (Interface* core = GetCOREInterface()) {
        // The state found is remembered, so accelerators that were already off are not switched on
        // by RestoreHost.
        m_AcceleratorsWereOn = core->AcceleratorsEnabled();
        if (m_AcceleratorsWereOn)
            core->DisableAccelerators();
    }
    if (HWND host = HostWindow())
        EnableWindow(host, FALSE);
}

RenameDlgQt::~RenameDlgQt()
{
    RestoreHost();
}

QString RenameDlgQt::ProposeName(const QString& base, const QStringList& taken)
{
    QString proposal = base;
    int n = 0;
    // With base "Move" and both "Move" and "Move 1" taken, the loop stops at "Move 2". The
    // comparison is case-sensitive.
    while (taken.contains(proposal))
        proposal = base + QLatin1Char(' ') + QString::number(++n);
    return proposal;
}

int RenameDlgQt::exec()
{
    if (m_Refused) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void RenameDlgQt::Ok()
{
    const QString text = m_Edit->text();
    switch (m_Mode) {
    case eRenameProfile:
        // A null document or one of another type is skipped, yet the dialog still accepts.
        if (auto* profile = qobject_cast<XmlProfileQt*>(m_Document))
            profile->SetName(text);
        accept();
        break;
    case eRenameFunction:
        if (m_Document)
            m_Document->SetProperty(QStringLiteral("name"), text);
        accept();
        break;
    case eRenameWheelEvents:
        if (auto* set = qobject_cast<XmlWheelEventsQt*>(m_Document))
            set->SetRootAttribute(QStringLiteral("name"), text);
        accept();
        break;
    case eRenameScript:
        // The default text is not taken as a name: Ok does nothing and the dialog stays open until
        // the text is changed.
        if (text == GetQString(49))
            return;
        if (auto* editor = qobject_cast<ScriptEditorQt*>(parentWidget()))
            editor->scriptName = text;
        accept();
        break;
    default:
        accept();
        break;
    }
}

void RenameDlgQt::Cancel()
{
    reject();
}

void RenameDlgQt::closeEvent(QCloseEvent* event)
{
    RestoreHost();
    QDialog::closeEvent(event);
}

void RenameDlgQt::RestoreHost()
{
    if (HWND host = HostWindow())
        EnableWindow(host, TRUE);
    // Put the accelerators back as they were found, so the host's and the
    // plug-in's keys work again after the question.
    if (m_AcceleratorsWereOn) {
        // Cleared before enabling so that a second call, from the destructor after a close, leaves
        // the accelerators alone.
        m_AcceleratorsWereOn = false;
        if (Interface* core = GetCOREInterface())
            core->EnableAccelerators();
    }
}

} // namespace ValdruneQt
