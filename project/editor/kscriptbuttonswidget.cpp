/*
 * Turns clicks and emitted signals into operations on the custom script whose id sits in the row
 * of m_Index. Creating, editing, loading and pasting all end in ShowEditor, and the editor then
 * stores the result itself; renaming, copying and deleting work on the script document here.
 * Renaming and deleting also bring the name map in line, and a deletion further resets the row's
 * items and posts WM_REINIT_VIEWS.
 */
#include "kscriptbuttonswidget.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextStream>
#include <QToolButton>

#include "kcatalogue.h"
#include "kdialogseam.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kiconcache.h"
#include "kmainwindowqt.h"
#include "krecipienteventqt.h"
#include "krenamedlgqt.h"
#include "kscripteditorqt.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"

namespace ValdruneQt {

namespace {
// ScriptEditorQt uses the same role number on the same items, so both constants have to change
// together.
const int kRoleScriptId = Qt::UserRole + 6;

// Null once the row is gone, or when the cell's model is not a QStandardItemModel; callers test
// for it before they write.
QStandardItem* RowItem(const QPersistentModelIndex& cell, int column)
{
    if (!cell.isValid())
        return nullptr;
    const auto* model = qobject_cast<const QStandardItemModel*>(cell.model());
    return model ? model->itemFromIndex(cell.sibling(cell.row(), column)) : nullptr;
}
} // namespace

ScriptButtonsWidget::ScriptButtonsWidget() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("standard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    BuildUi();
}

void ScriptButtonsWidget::BuildUi()
{
    m_Layout = new QHBoxLayout(this);
    m_Layout->setObjectName(QStringLiteral("m_ScripBtnWidgetLayout"));
    m_Layout->setSpacing(0);
    m_Layout->setContentsMargins(0, 0, 0, 0);
    m_Spacer = new QSpacerItem(ScaleToScreen(70), ScaleToScreen(18), QSizePolicy::MinimumExpanding,
                               QSizePolicy::Minimum);
    m_Layout->addItem(m_Spacer);
    const int size = ScaleToScreen(16);
    auto makeButton = [&](const char* name, const char* file) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        // Every bar of every tree shows the same five images.
        const QString path = QStringLiteral(":/Icons/16x16/UI/Icons/") + QString::fromLatin1(file);
        button->setIcon(IconCache::Get(path, path, QSize(size, size)));
        button->setIconSize(QSize(size, size));
        m_Layout->addWidget(button);
        return button;
    };
    m_Edit = makeButton("m_Edit", "ValdruneScriptSave-16x16.png");
    m_Open = makeButton("m_Open", "ValdruneScriptLoad-16x16.png");
    m_Copy = makeButton("m_Copy", "ValdruneScriptCopy-16x16.png");
    m_Paste = makeButton("m_Paste", "ValdruneScriptPaste-16x16.png");
    m_Delete = makeButton("m_Delete", "ValdruneScriptDel-16x16.png");
    connect(m_Edit, &QToolButton::clicked, this, &ScriptButtonsWidget::EditDialog);
    connect(m_Open, &QToolButton::clicked, this, &ScriptButtonsWidget::OpenDialog);
    connect(m_Copy, &QToolButton::clicked, this, &ScriptButtonsWidget::CopyDialog);
    connect(m_Paste, &QToolButton::clicked, this, &ScriptButtonsWidget::PasteDialog);
    connect(m_Delete, &QToolButton::clicked, this, &ScriptButtonsWidget::DeleteDialog);

    // Emitting one of these runs the slot at once, as both ends are this object in one thread; the
    // slot's bool is lost on the way. New and rename have no button and are reached only through
    // their signal or a direct call.
    connect(this, &ScriptButtonsWidget::SignalNewDialog, this, &ScriptButtonsWidget::NewDialog);
    connect(this, &ScriptButtonsWidget::SignalEditDialog, this, &ScriptButtonsWidget::EditDialog);
    connect(this, &ScriptButtonsWidget::SignalRenameDialog, this, &ScriptButtonsWidget::RenameDialog);
    connect(this, &ScriptButtonsWidget::SignalOpenDialog, this, &ScriptButtonsWidget::OpenDialog);
    connect(this, &ScriptButtonsWidget::SignalCopyDialog, this, &ScriptButtonsWidget::CopyDialog);
    connect(this, &ScriptButtonsWidget::SignalPasteDialog, this, &ScriptButtonsWidget::PasteDialog);
    connect(this, &ScriptButtonsWidget::SignalDeleteDialog, this, &ScriptButtonsWidget::DeleteDialog);
}

// Empty when the cell is gone. A row marked as having no script yields the text -1.
QString ScriptButtonsWidget::ScriptId() const
{
    return m_Index.isValid() ? m_Index.data(kRoleScriptId).toString() : QString();
}

// The editor frees itself in its Close, and show returns at once, so a caller is back before the
// user has typed anything. Non-empty text or isNew detaches the row from its script; empty text
// without isNew makes the editor load the script that the row names.
void ScriptButtonsWidget::ShowEditor(const QString& text, bool isNew)
{
    auto* editor = new ScriptEditorQt(m_Index, nullptr, text, isNew);
    editor->show();
}

bool ScriptButtonsWidget::NewDialog()
{
    ShowEditor(QString(), true);
    return true;
}

bool ScriptButtonsWidget::EditDialog()
{
    ShowEditor(QString(), false);
    return true;
}

bool ScriptButtonsWidget::OpenDialog()
{
    // Qt's own dialog separates the patterns of a filter with blanks.
    const QString path = DialogSeam::GetOpenFileName(this, QStringLiteral("Open Script"), QStringLiteral("/"),
                                                     QStringLiteral("Script files (*.mcr *.ms)"));
    // A cancelled dialog counts as done, not as failed; only a file that cannot be opened gives
    // false.
    if (path.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    ShowEditor(text, false);
    return true;
}

bool ScriptButtonsWidget::CopyDialog()
{
    // Starts empty and is copied in any case, so a row without a stored script empties the
    // clipboard text.
    QString text = QStringLiteral("");
    const QString id = ScriptId();
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    if (id != GetQString(17) && scripts) {
        QString name, body;
        if (scripts->GetScript(id, name, body))
            text = body;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text, QClipboard::Clipboard);
        if (clipboard->supportsSelection())
            clipboard->setText(text, QClipboard::Selection);
    }
    return true;
}

bool ScriptButtonsWidget::PasteDialog()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return true;
    ShowEditor(clipboard->text(), false);
    return true;
}

bool ScriptButtonsWidget::RenameDialog()
{
    const QString id = ScriptId();
    const QString name = GetCustomScriptName(id);
    // The text of entry 17 stands for no script, so there is nothing to rename.
    if (name == GetQString(17))
        return false;
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    QVariant initial(name);
    auto* dialog = new RenameDlgQt(QStringLiteral("Script name: "), eRenameScript, scripts, this, &initial, QString());
    const int answer = dialog->exec();
    const QString newName = dialog->GetLineEdit() ? dialog->GetLineEdit()->text() : QString();
    dialog->close();
    delete dialog;
    if (answer != QDialog::Accepted)
        return false;
    if (!scripts) {
        QMessageBox::warning(nullptr, GetQString(61), QStringLiteral("Can't find script XML. Changes ignored."),
                             QMessageBox::Ok);
        return true;
    }
    QString storedName, body;
    // A script that the document does not hold is not made here.
    if (!scripts->GetScript(id, storedName, body))
        return false;
    if (storedName == newName)
        return false;
    if (!scripts->SetScript(id, newName, body))
        return false;
    scripts->Save();
    // One entry is enough here, because only this name changed; a deletion rebuilds the whole map.
    CustomScriptNameMap[id] = newName;
    return true;
}

bool ScriptButtonsWidget::DeleteDialog()
{
    if (QMessageBox::question(nullptr, GetQString(6), QStringLiteral("Delete source script?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return true;
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    if (!scripts)
        return true;
    // Read before the row is reset below; afterwards the cell would give -1.
    const QString id = ScriptId();
    QDomElement root = scripts->GetDocument().documentElement();
    for (QDomElement script = root.firstChildElement(QStringLiteral("script")); !script.isNull();
         script = script.nextSiblingElement(QStringLiteral("script"))) {
        // The element is removed directly in the DOM, so the store is told that it changed and
        // that its lookups are stale. The loop has to stop here: a removed element has no next
        // sibling to go on with.
        if (script.attribute(QStringLiteral("id")) == id) {
            root.removeChild(script);
            scripts->SetClean(false);
            scripts->InvalidateLookups();
            break;
        }
    }
    RebuildCustomScriptsMap();
    // Both cells carry the id: column 8 holds the bar and column 9 shows the script's name. The
    // row is reset even when no element matched.
    for (int column : {9, 8}) {
        if (QStandardItem* item = RowItem(m_Index, column))
            item->setData(-1, kRoleScriptId);
    }
    if (QStandardItem* item = RowItem(m_Index, 9))
        item->setText(GetQString(17));
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_REINIT_VIEWS, QVariant(-1), QVariant(-1), QVariant(-1),
                                                    QVariant(-1));
    if (mainWindow) {
        QTabWidget* tabs = mainWindow->GetMainTabWidget();
        FunctionsTab* page = mainWindow->GetFunctionsTab();
        // indexOf is -1 while the page is not in the tab widget, and then the current tab stays.
        if (tabs && page && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    }
    return true;
}

} // namespace ValdruneQt
