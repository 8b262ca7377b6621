/*
 * Shows a script's text in a dialog and, on Close, writes it back to the script it came from or
 * stores it as a new one. The constructor decides the starting point from its text and isNew,
 * disables the host window and its accelerators, and copies the row's place for later. Close then
 * goes by whether the row's id has a name, and for a new script it updates store, name map, row
 * and variant in that order. RestoreHost undoes the hold on the host and runs from both closeEvent
 * and the destructor.
 */
#include "kscripteditorqt.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "kactioncelledit.h"
#include "kcatalogue.h"
#include "kfunctions.h"
#include "kmainwindowqt.h"
#include "krecipienteventqt.h"
#include "krenamedlgqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmlcustomscripts.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {

const int kRoleScriptId = Qt::UserRole + 6;
const int kRolePlace = Qt::UserRole + 7;

HWND HostWindow()
{
    Interface* core = GetCOREInterface();
    return core ? core->GetMAXHWnd() : nullptr;
}

// The item of a column of the cell's row, while the row exists.
QStandardItem* RowItem(const QPersistentModelIndex& cell, int column)
{
    if (!cell.isValid())
        return nullptr;
    const auto* model = qobject_cast<const QStandardItemModel*>(cell.model());
    if (!model)
        return nullptr;
    return model->itemFromIndex(cell.sibling(cell.row(), column));
}

} // namespace

ScriptEditorQt::ScriptEditorQt(const QModelIndex& cell, void* unused, const QString& text, bool isNew)
    : QWidget(mainWindow), m_Cell(cell), m_GivenText(text.isNull() ? QString(QLatin1String("")) : text),
      m_IsNew(isNew)
{
    (void)unused;
    setObjectName(QStringLiteral("ValdruneQt::ScriptEditorQt"));
    if (Interface* core = GetCOREInterface()) {
        // The state is remembered so that RestoreHost does not switch on accelerators that were
        // off before.
        m_AcceleratorsWereOn = core->AcceleratorsEnabled();
        if (m_AcceleratorsWereOn)
            core->DisableAccelerators();
    }
    // Copied now, because the row may be gone by the time Close needs to know which variant to
    // change.
    if (cell.isValid())
        m_Place = cell.data(kRolePlace).value<BelongFunctionsModelItems>();

    m_TextEdit = new QTextEdit(this);
    m_TextEdit->setObjectName(QStringLiteral("m_TextEdit"));
    m_TextEdit->setAcceptRichText(false);
    m_CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    m_CloseButton->setObjectName(QStringLiteral("m_CloseButton"));
    m_EvaluateButton = new QPushButton(QStringLiteral("&Evaluate All"), this);
    m_EvaluateButton->setObjectName(QStringLiteral("m_EvaluateButton"));
    connect(m_CloseButton, &QPushButton::clicked, this, &ScriptEditorQt::Close);
    connect(m_EvaluateButton, &QPushButton::clicked, this, &ScriptEditorQt::EvaluateAll);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_TextEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_EvaluateButton);
    buttons->addWidget(m_CloseButton);
    layout->addLayout(buttons);

    // The customised frame asks for a title bar but no close button, which leads the user to the
    // Close button, the way that stores the text.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Custom Code"));
    setWindowModality(Qt::WindowModal);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    resize(ScaleToScreen(640), ScaleToScreen(420));

    if (!m_GivenText.isEmpty() || m_IsNew) {
        // The row no longer names its old script: closing stores the text as
        // a new one.
        MarkRowWithoutScript();
        m_TextEdit->setPlainText(m_GivenText);
    } else {
        const QString id = CellScriptId();
        XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
        if (id != GetQString(17) && scripts) {
            QString name;
            // Close compares the text with this body to tell whether anything changed, so a failed
            // read has to leave it empty, like the text shown.
            if (!scripts->GetScript(id, name, m_LoadedBody))
                m_LoadedBody.clear();
        }
        m_TextEdit->setPlainText(m_LoadedBody);
    }

    if (Interface* core = GetCOREInterface()) {
        if (core->AcceleratorsEnabled())
            core->DisableAccelerators();
    }
    if (HWND host = HostWindow())
        EnableWindow(host, FALSE);
}

ScriptEditorQt::~ScriptEditorQt()
{
    RestoreHost();
}

void ScriptEditorQt::RestoreHost()
{
    if (HWND host = HostWindow())
        EnableWindow(host, TRUE);
    // The accelerators go back as they were found, so the host's keys and
    // the plug-in's own work again once the editor is gone.
    if (m_AcceleratorsWereOn) {
        // Cleared first, so the second of the two calls does not enable them again.
        m_AcceleratorsWereOn = false;
        if (Interface* core = GetCOREInterface())
            core->EnableAccelerators();
    }
}

QString ScriptEditorQt::CellScriptId() const
{
    return m_Cell.isValid() ? m_Cell.data(kRoleScriptId).toString() : QString();
}

void ScriptEditorQt::MarkRowWithoutScript()
{
    for (int column : {8, 9}) {
        if (QStandardItem* item = RowItem(m_Cell, column))
            item->setData(-1, kRoleScriptId);
    }
    if (QStandardItem* item = RowItem(m_Cell, 9))
        item->setText(GetQString(17));
}

void ScriptEditorQt::SetRowScript(const QString& id, const QString& name)
{
    for (int column : {8, 9}) {
        if (QStandardItem* item = RowItem(m_Cell, column))
            item->setData(id, kRoleScriptId);
    }
    if (QStandardItem* item = RowItem(m_Cell, 9))
        item->setText(name);
}

void ScriptEditorQt::EvaluateAll()
{
    // The wide string is a local so that the pointer from c_str stays valid during the call. The
    // text runs as typed and is not saved by this.
    const std::wstring text = m_TextEdit->toPlainText().toStdWString();
    ExecuteMAXScriptScript(text.c_str(), false, nullptr, true);
}

void ScriptEditorQt::Close()
{
    const QString none = GetQString(17);
    const QString id = m_IsNew ? none : CellScriptId();
    QString name = GetCustomScriptName(id);
    // A name equal to entry 17 means that the row has no script yet, so one has to be named and
    // added.
    const bool needName = name == none;
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    if (needName) {
        name = GetQString(49);
        QVariant initial(name);
        auto* dialog = new RenameDlgQt(QStringLiteral("Script name: "), eRenameScript, scripts, this, &initial,
                                       QString());
        const int answer = dialog->exec();
        dialog->close();
        delete dialog;
        // The text is stored only after an accepted dialog; a cancel closes the editor without
        // adding a script.
        if (answer == QDialog::Accepted && scripts) {
            // scriptName outlives the dialog, so it can be read after the delete; if it is empty,
            // the default from entry 49 stays.
            if (!scriptName.isEmpty())
                name = scriptName;
            const QString body = m_TextEdit->toPlainText();
            QString newId;
            if (!scripts->AddScript(name, body, newId)) {
                QMessageBox::warning(nullptr, GetQString(61),
                                     QStringLiteral("Can't add the script. Changes ignored."), QMessageBox::Ok);
            } else {
                scripts->Save();
                RebuildCustomScriptsMap();
                SetRowScript(newId, name);
                // The row's variant runs the new script.
                ActionCellEdit edit;
                edit.column = ActionCellEdit::eColumnScript;
                edit.text = name;
                edit.group = ACTION_GROUP_CUSTOM_CODE;
                edit.scriptId = newId;
                edit.place = m_Place;
                // With a negative press there is no variant to edit; the message below is posted
                // all the same.
                if (m_Place.press >= 0)
                    edit.Apply();
                if (EnsureRecipient())
                    RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_ACTION_EDITED, QVariant(9), QVariant(name),
                                                                QVariant(0), QVariant::fromValue(m_Place));
            }
        }
    } else {
        const QString body = m_TextEdit->toPlainText();
        if (body != m_LoadedBody) {
            if (scripts) {
                if (scripts->SetScript(id, name, body))
                    scripts->Save();
            } else {
                QMessageBox::warning(nullptr, GetQString(61), QStringLiteral("Can't find script XML. Changes ignored."),
                                     QMessageBox::Ok);
            }
        }
    }
    // close runs closeEvent and so frees the host right away. The delete has to wait, because this
    // slot is called from the click of a button that is a child of this widget.
    close();
    deleteLater();
}

void ScriptEditorQt::closeEvent(QCloseEvent* event)
{
    // A window closed in another way than by its button also gets here: the host is released, but
    // nothing is stored, as that is done in Close.
    RestoreHost();
    QWidget::closeEvent(event);
}

} // namespace ValdruneQt
