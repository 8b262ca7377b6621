/*
 * Runs the card of the selected shortcut: its name, the list to pick from, and the buttons that
 * save, export, add, import and delete. User actions go straight to the store, and other views
 * learn of them through posted messages or MainWindowQt::ReInitViews. A name travels in two steps:
 * each keystroke is written to the shortcut at once, and the end of editing settles clashes with
 * other names. The list and the check box have slots that write to the store, so code that sets
 * them usually blocks their signals first.
 */
#include "kfunctionstabcardwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "kaddnewfunctiondlg.h"
#include "kcardlayout.h"
#include "kcatalogue.h"
#include "kdialogseam.h"
#include "kfunctions.h"
#include "kimports.h"
#include "kfunctionstab.h"
#include "kfunctionversions.h"
#include "kiconcache.h"
#include "klineedit.h"
#include "kmainwindowqt.h"
#include "krecipienteventqt.h"
#include "krenamedlgqt.h"
#include "kshortcutlistcombobox.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"

namespace ValdruneQt {

namespace {

const QString kIcons = QStringLiteral(":/Icons/18x18/UI/Icons/");
const QString kClashTitle = QStringLiteral("The function with same name already exists. Please rename this one");
// Shared by all cards of the process, so an add begun from a second card is refused as well while
// one is running.
bool addNewBusy = false;

// The layout name handed to ReInitViews, with a fixed default while no layout is current.
QString LayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

QString DesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Posts a message with two values and fills the other two with -1. Without a recipient it does
// nothing.
void Post(int code, const QVariant& v1, const QVariant& v2)
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(code, v1, v2, QVariant(-1), QVariant(-1));
}

void PostListChanged(XmlFunctionQt* function)
{
    Post(WM_FUNCTION_LIST_CHANGED, QVariant(false), QVariant::fromValue<QObject*>(function));
}

// Whether a file name is taken in the shortcuts folder: by a loaded
// shortcut or by a file on disk (the folder scan may have skipped it).
bool FileNameTaken(const XmlFunctionQt* function, const QString& fileName)
{
    // Case is ignored, since Windows treats "Move.xml" and "move.xml" as one file. The shortcut
    // being tested is skipped, or it would clash with itself.
    for (XmlFunctionQt* other : *Valdrune::GetFunctionsList()) {
        if (other != function && other->GetFileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    const QDir folder(Valdrune::GetFunctionsDir());
    // Hidden and system files are asked for explicitly, because a plain file listing leaves them
    // out though they occupy the name too. A missing folder lists nothing.
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An empty id never counts as taken, so shortcuts without one do not clash. Unlike file names, ids
// are compared with case.
bool IdTaken(const XmlFunctionQt* function, const QString& id)
{
    if (id.isEmpty())
        return false;
    for (XmlFunctionQt* other : *Valdrune::GetFunctionsList()) {
        if (other != function && other->GetId() == id)
            return true;
    }
    return false;
}

} // namespace

FunctionsTabCardWidget::FunctionsTabCardWidget(FunctionsTab* owner) : QWidget(nullptr), m_Owner(owner)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionsTabCardWidget"));
    BuildUi();
}

// Asks for a name check when the card goes away with an edit that may be unsettled: a shortcut now
// named "Move2" with focus text "Move" posts, while "Move" with "Move" does not. An empty focus
// text also posts. The line edit is still alive here, since Qt deletes child widgets after this
// body.
FunctionsTabCardWidget::~FunctionsTabCardWidget()
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (function && Valdrune::GetFunctionsList() &&
        (function->GetName() != m_LineEdit->m_focus_in_text || m_LineEdit->m_focus_in_text.isEmpty()))
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_RENAME_CHECK, QVariant(0),
                                                        QVariant::fromValue<QObject*>(function),
                                                        QVariant(m_LineEdit->m_focus_in_text), QVariant(-1));
}

// The icon argument is the stem of two images: "ValdruneSve-18x18" becomes
// "ValdruneSve-18x18n.png" and "ValdruneSve-18x18p.png" under kIcons, so both resources must exist
// for a new button.
QToolButton* FunctionsTabCardWidget::MakeButton(const QString& name, const QString& icon)
{
    const int s18 = ScaleToScreen(18);
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setAutoRaise(true);
    button->setIcon(IconCache::Get(kIcons + icon + QStringLiteral("n.png"), kIcons + icon + QStringLiteral("p.png"),
                                   QSize(s18, s18)));
    button->setIconSize(QSize(s18, s18));
    return button;
}

// Creates the widgets, fills them from the store and connects them last. That order matters,
// because the slots write to the store.
void FunctionsTabCardWidget::BuildUi()
{
    const int s20 = ScaleToScreen(20);
    m_CardWidgetLayout = CardLayout::Outer(this, QStringLiteral("m_CardWidgetLayout"), 10, QMargins(7, 16, 0, 7));
    m_inCardMainLayout = CardLayout::Column(QStringLiteral("m_inCardMainLayout"), 10);

    m_LineEditLbl = CardLayout::Caption(GetQString(32), QStringLiteral("m_LineEditLbl"), this);
    m_inCardMainLayout->addWidget(m_LineEditLbl);

    m_inCardEditLayout = CardLayout::Row(QStringLiteral("m_inCardEditLayout"));
    m_LineEdit = new LineEdit(this);
    m_LineEdit->setObjectName(QStringLiteral("m_LineEdit"));
    m_LineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_LineEdit->setMinimumSize(ScaleToScreen(250), 0);
    m_inCardEditLayout->addWidget(m_LineEdit);
    m_inCardEditLayout->addItem(new QSpacerItem(s20, s20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_Save = MakeButton(QStringLiteral("m_Save"), QStringLiteral("ValdruneSve-18x18"));
    m_Export = MakeButton(QStringLiteral("m_Export"), QStringLiteral("ValdruneExp-18x18"));
    m_inCardEditLayout->addWidget(m_Save);
    m_inCardEditLayout->addWidget(m_Export);
    m_inCardEditLayout->addItem(
        new QSpacerItem(ScaleToScreen(600), s20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    m_inCardMainLayout->addLayout(m_inCardEditLayout);

    m_ComboboxLbl = CardLayout::Caption(GetQString(34), QStringLiteral("m_ComboboxLbl"), this);
    m_inCardMainLayout->addWidget(m_ComboboxLbl);

    m_inCardComboboxLayout = CardLayout::Row(QStringLiteral("m_inCardComboboxLayout"));
    // Filled in one insertion, as the assignment cards' lists are.
    m_Combobox = new ShortcutListComboBox(this);
    m_Combobox->setObjectName(QStringLiteral("m_Combobox"));
    m_Combobox->setMinimumSize(ScaleToScreen(250), 0);
    m_Combobox->setSizeIncrement(ScaleToScreen(200), 0);
    m_Combobox->setBaseSize(ScaleToScreen(150), s20);
    m_inCardComboboxLayout->addWidget(m_Combobox);
    m_inCardComboboxLayout->addItem(new QSpacerItem(s20, s20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_Plus = MakeButton(QStringLiteral("m_Plus"), QStringLiteral("ValdrunePls-18x18"));
    m_Delete = MakeButton(QStringLiteral("m_Delete"), QStringLiteral("ValdruneDel-18x18"));
    // The folder button shares its object name with the export button.
    m_Folder = MakeButton(QStringLiteral("m_Export"), QStringLiteral("ValdruneDir-18x18"));
    m_Open = MakeButton(QStringLiteral("m_Open"), QStringLiteral("ValdruneOpn-18x18"));
    m_inCardComboboxLayout->addWidget(m_Plus);
    m_inCardComboboxLayout->addWidget(m_Delete);
    m_inCardComboboxLayout->addWidget(m_Folder);
    m_inCardComboboxLayout->addWidget(m_Open);
    // Keeps the check box and its label together with no gap, while the holder stretches as one
    // item of the row.
    auto* holder = new QWidget(this);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setSpacing(0);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_LearningCheckBox = new QCheckBox(holder);
    m_LearningCheckBox->setObjectName(QStringLiteral("m_LearningCheckBox"));
    m_LearningCheckBox->setMinimumSize(s20, s20);
    m_LearningCheckBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_LearningLbl = new QLabel(GetQString(149), holder);
    m_LearningLbl->setObjectName(QStringLiteral("m_LearningLbl"));
    m_LearningLbl->setAlignment(Qt::AlignCenter);
    m_LearningLbl->setContentsMargins(0, 0, 0, 0);
    m_LearningLbl->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    holderLayout->addWidget(m_LearningCheckBox);
    holderLayout->addWidget(m_LearningLbl);
    holderLayout->addItem(new QSpacerItem(s20, s20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_inCardComboboxLayout->addWidget(holder);
    m_inCardComboboxLayout->addItem(new QSpacerItem(ScaleToScreen(40), s20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_inCardMainLayout->addLayout(m_inCardComboboxLayout);
    m_inCardMainLayout->addItem(new QSpacerItem(s20, s20, QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_CardWidgetLayout->addLayout(m_inCardMainLayout);
    m_CardWidgetLayout->addItem(new QSpacerItem(s20, s20, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));

    // Filled before it is connected, so the fill runs no slot.
    QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    if (!list || list->isEmpty()) {
        m_LineEdit->clear();
        m_LearningCheckBox->setChecked(false);
    } else {
        m_Combobox->AppendShortcuts(*list);
        XmlFunctionQt* selected = Valdrune::GetSelectedFunction();
        // A selection that is missing from the list is replaced by the last loaded shortcut, in
        // the store as well: with three shortcuts and position -1, the one at index 2 becomes
        // selected. Building the card can thus change the selection.
        const int position = Valdrune::IndexOfFunction(selected);
        if (position < 0 || position >= list->size()) {
            selected = list->last();
            Valdrune::SetSelectedFunction(selected);
        }
        m_LineEdit->setText(selected->GetName());
        m_Combobox->setCurrentIndex(m_Combobox->findText(selected->GetName()));
        m_LearningCheckBox->setChecked(selected->GetForceVi());
    }

    connect(m_Export, &QToolButton::clicked, this, &FunctionsTabCardWidget::SaveDialog);
    connect(m_Save, &QToolButton::clicked, this, &FunctionsTabCardWidget::SaveFunction);
    connect(m_Plus, &QToolButton::clicked, this, &FunctionsTabCardWidget::AddNewDialog);
    connect(m_Open, &QToolButton::clicked, this, &FunctionsTabCardWidget::LoadDialog);
    connect(m_Delete, &QToolButton::clicked, this, &FunctionsTabCardWidget::DeleteDialog);
    connect(m_Folder, &QToolButton::clicked, this, &FunctionsTabCardWidget::OpenFunctionsDirectory);
    connect(m_Combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FunctionsTabCardWidget::FunctionsComboboxCurrentIndexChanged);
    // textEdited fires for typing but not for setText, so names set by code do not come back as
    // renames.
    connect(m_LineEdit, &QLineEdit::textEdited, this, &FunctionsTabCardWidget::FunctionNameEditChanged);
    connect(m_LineEdit, &QLineEdit::editingFinished, this, &FunctionsTabCardWidget::FunctionNameEditingFinished);
    connect(m_LearningCheckBox, &QCheckBox::stateChanged, this, &FunctionsTabCardWidget::CheckBoxStateChanged);
}

QComboBox* FunctionsTabCardWidget::GetFunctionsCombobox() const
{
    return m_Combobox;
}

// Changes the shown text alone; the shortcut's name is untouched.
void FunctionsTabCardWidget::SetFunctionNameText(const QString& name)
{
    m_LineEdit->setText(name);
}

// Finds the entry by pointer, so two shortcuts with equal names are not confused.
void FunctionsTabCardWidget::UpdateComboboxItemText(XmlFunctionQt* function)
{
    if (!function)
        return;
    const QSignalBlocker blocker(m_Combobox);
    for (int i = 0; i < m_Combobox->count(); ++i) {
        if (m_Combobox->itemData(i).value<QObject*>() == function)
            m_Combobox->setItemText(i, function->GetName());
    }
}

// The list message is posted even when saving fails; the result tells the caller which it was.
bool FunctionsTabCardWidget::SaveFunction()
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function)
        return false;
    const bool ok = function->Save();
    PostListChanged(function);
    return ok;
}

// Exports to a chosen file, with the custom scripts handed along; ImportFunctionFile looks for
// them in such a package. A cancelled dialog gives false, as a failed export may.
bool FunctionsTabCardWidget::SaveDialog()
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function)
        return false;
    const QString path = DialogSeam::GetSaveFileName(this, QStringLiteral("Export Current Shortcut"), DesktopFolder(),
                                                     QStringLiteral("Xml files (*.xml)"));
    if (path.isEmpty())
        return false;
    return ExportFunctionToFile(*function, Valdrune::GetCustomScripts(), path);
}

// Asks for a kind, then adds a shortcut of that kind, selects it and brings the editor page to the
// front. False means that another add was still running.
bool FunctionsTabCardWidget::AddNewDialog()
{
    int result = 0;
    {
        auto* dialog = new AddNewFunctionDlg;
        result = dialog->exec();
        dialog->close();
        delete dialog;
    }
    // The dialog's result doubles as the kind. A value outside the range, such as a cancel, adds
    // nothing and still returns true.
    if (result < FUNCTION_KIND_LEGACY_GLOBAL || result > FUNCTION_KIND_CONTEXT)
        return true;
    const bool wasBlocked = signalsBlocked();
    if (!wasBlocked)
        blockSignals(true);
    m_Plus->setEnabled(false);
    // This early way out must undo both changes made above, the blocked signals and the disabled
    // button.
    if (addNewBusy) {
        if (!wasBlocked)
            blockSignals(false);
        m_Plus->setEnabled(true);
        return false;
    }
    addNewBusy = true;
    if (XmlFunctionQt* function = Valdrune::AddNewFunction(result)) {
        // Selected before the views are rebuilt, because they show the store's selection.
        Valdrune::SetSelectedFunction(function);
        AddFunctionToCombobox(function, true);
        if (mainWindow) {
            MainWindowQt::ReInitViews(LayoutName(), eReInitFunctions);
            // Tested again because ReInitViews has run since the first test.
            if (mainWindow && mainWindow->GetMainTabWidget() && mainWindow->GetFunctionsTab())
                mainWindow->GetMainTabWidget()->setCurrentWidget(mainWindow->GetFunctionsTab());
        }
    }
    addNewBusy = false;
    m_Plus->setEnabled(true);
    if (!wasBlocked)
        blockSignals(false);
    return true;
}

bool FunctionsTabCardWidget::LoadDialog()
{
    const QString path = DialogSeam::GetOpenFileName(this, QStringLiteral("Open Valdrune Shortcut"), DesktopFolder(),
                                                     QStringLiteral("Xml files (*.xml)"));
    if (path.isEmpty())
        return false;
    return ImportFunctionFile(path);
}

// Loads a shortcut from an outside file, either a plain shortcut or an exported package with
// scripts. It becomes a new shortcut or replaces the content of a loaded one with the same name.
// Until that is decided the store stays untouched, so the early returns leave nothing behind. True
// means that the final upgrade also succeeded, so false can come with the shortcut already loaded.
bool FunctionsTabCardWidget::ImportFunctionFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Only the bare file name of the outside file is kept.
    auto shortcut = std::make_unique<XmlFunctionQt>(QFileInfo(path).fileName());
    // The content is read while the file is open, which is why the file can be closed before the
    // package is used.
    auto package = std::make_unique<XmlDocumentQt>(QString(), &file);
    file.close();

    QDomElement scripts;
    const int kind = package->GetDocType();
    if (kind == DOC_TYPE_FUNCTION_EXPORT) {
        // A package without scripts gives a null element here, and the merge below then does
        // nothing.
        scripts = package->GetDocument().elementsByTagName(GetQString(59)).item(0).toElement();
        const QDomElement root = package->GetDocument().elementsByTagName(GetQString(54)).item(0).toElement();
        if (!root.isNull()) {
            QDomDocument& target = shortcut->GetDocument();
            // A node of one document has to be imported into another before it can be placed
            // there, so the shortcut receives its own copy of the root.
            target.replaceChild(target.importNode(root, true), target.documentElement());
            shortcut->InvalidateLookups();
        }
    } else if (kind == DOC_TYPE_FUNCTION) {
        shortcut->CopyContent(package.get());
        shortcut->InvalidateLookups();
    } else {
        QMessageBox::critical(this, GetQString(50), QStringLiteral("Error reading file"), QMessageBox::Ok);
        return false;
    }
    shortcut->SetProperty(FUNCTION_PROP_TIME, GetUniqueId());

    // The scripts of a package are merged only once the import is accepted.
    auto mergeScripts = [&scripts] {
        XmlCustomScripts* custom = Valdrune::GetCustomScripts();
        // The scripts map is rebuilt right after the merge, so that it includes the new scripts.
        if (!scripts.isNull() && custom) {
            custom->ImportScripts(scripts);
            RebuildCustomScriptsMap();
        }
    };
    XmlFunctionQt* finished = nullptr;
    QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    XmlFunctionQt* namesake = nullptr;
    // Looks for the first loaded shortcut with the imported name, which is the one offered for
    // overriding.
    for (XmlFunctionQt* loaded : *list) {
        if (loaded->GetName() == shortcut->GetName()) {
            namesake = loaded;
            break;
        }
    }
    // Answering No does not cancel the import: it goes on as a new shortcut, and the loop below
    // then asks for another name.
    if (namesake &&
        QMessageBox::warning(nullptr, GetQString(13), QStringLiteral("Override existing function with the same name? [Yes][No]"),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // The loaded shortcut takes the content and keeps its file and its
        // id, so the keys bound to it stay bound.
        if (!list->contains(namesake))
            return false;
        // Read before CopyContent, which would otherwise leave the imported id in its place.
        const QString id = namesake->GetId();
        namesake->CopyContent(shortcut.get());
        namesake->InvalidateLookups();
        if (!id.isEmpty())
            namesake->SetProperty(FUNCTION_PROP_ID, id);
        namesake->SetClean(false);
        finished = namesake;
    } else {
        // Settles the file name apart from the shown name: a free name can still come with a file
        // name that is in use.
        if (FileNameTaken(shortcut.get(), shortcut->GetFileName()))
            shortcut->SetFileName(GetUniqueFileName(shortcut.get()));
        // Asks again until the name is free. With "Move" and "Scale" loaded, renaming an imported
        // "Move" to "Scale" brings the dialog back.
        while (FirstNamed<XmlFunctionQt>(Valdrune::GetFunctionsList(), shortcut->GetName(), shortcut.get())) {
            auto* dialog = new RenameDlgQt(kClashTitle, eRenameFunction, shortcut.get(), nullptr, nullptr,
                                           QStringLiteral("copy"));
            const int result = dialog->exec();
            dialog->close();
            delete dialog;
            // Cancelling drops the import: the unique pointer frees the shortcut, and neither it
            // nor its scripts have reached the store.
            if (result != QDialog::Accepted)
                return false;
        }
        // A taken id would bind the keys of another shortcut to this one.
        if (IdTaken(shortcut.get(), shortcut->GetId()))
            shortcut->SetProperty(FUNCTION_PROP_ID, GetUniqueFileName(shortcut.get(), true));
        // From here the store holds the shortcut, so the local pointer has to let go of it.
        finished = shortcut.release();
        Valdrune::AddFunction(finished);
    }
    mergeScripts();
    // Comes before ReInitViews, which shows whatever the store has selected.
    Valdrune::SetSelectedFunction(finished);
    // The same upgrade as an archive import, then the save.
    const bool upgraded = UpgradeImportedFunction(*finished);
    {
        // The box is just showing the imported value; unblocked, its slot would write that value
        // back to the shortcut.
        const QSignalBlocker blocker(m_LearningCheckBox);
        m_LearningCheckBox->setChecked(finished->GetForceVi());
    }
    if (mainWindow)
        MainWindowQt::ReInitViews(LayoutName(), eReInitFunctions);
    if (upgraded)
        return true;
    // The shortcut stays loaded and marked unsaved, so it can be saved
    // again (and is asked about at shutdown); the user is told now.
    const QString where = Valdrune::GetFunctionsDir() + QLatin1Char('/') + finished->GetFileName();
    // The unsaved mark tells the two failures apart: a clean shortcut is reported as not
    // converted, one still marked unsaved as not saved, with the path it was meant for.
    const QString text = finished->IsClean()
                             ? QStringLiteral("Can't convert Shortcut: ") + finished->GetName()
                             : QStringLiteral("Can't save Shortcut: ") + finished->GetName() + QLatin1Char('\n') + where;
    QMessageBox::critical(this, GetQString(50), text, QMessageBox::Ok);
    return false;
}

// Removes the selected shortcut from the assignments, the store and the list, in that order. It
// shows no question of its own.
bool FunctionsTabCardWidget::DeleteDialog()
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function)
        return true;
    // Looked up before the removal, while the pointer still stands for a loaded shortcut.
    const int index = m_Combobox->findData(QVariant::fromValue<QObject*>(function));
    // The assignment tabs let go of the shortcut while it still exists.
    if (mainWindow)
        MainWindowQt::ClearFunctionFromAssignmentTabs(function);
    Valdrune::RemoveFunction(function);
    if (index >= 0) {
        // Removing the current entry moves the index, and unblocked that would select a neighbour
        // and rebuild the tabs halfway through the deletion.
        const QSignalBlocker blocker(m_Combobox);
        m_Combobox->removeItem(index);
    }
    // Everything is refreshed rather than the shortcuts alone, because assignments may have
    // changed too.
    if (mainWindow)
        MainWindowQt::ReInitViews(LayoutName(), eReInitAll);
    return true;
}

bool FunctionsTabCardWidget::OpenFunctionsDirectory()
{
    ShowInExplorer(Valdrune::GetFunctionsDir());
    return true;
}

// Appends one entry and, if asked, shows it in the whole card. Selecting it in the store is the
// caller's task.
void FunctionsTabCardWidget::AddFunctionToCombobox(XmlFunctionQt* function, bool select)
{
    if (!function)
        return;
    // Not yet blocked: in an empty list Qt makes the first entry current, and the index slot then
    // runs for it.
    m_Combobox->addItem(function->GetName(), QVariant::fromValue<QObject*>(function));
    if (!select)
        return;
    const QSignalBlocker blocker(m_Combobox);
    // The new entry is the last one, so with five entries it sits at index 4.
    m_Combobox->setCurrentIndex(m_Combobox->count() - 1);
    m_LineEdit->setText(m_Combobox->currentText());
    const QSignalBlocker boxBlocker(m_LearningCheckBox);
    m_LearningCheckBox->setChecked(function->GetForceVi());
}

// Signals stay on here, unlike in DeleteDialog: removing the current entry lets the index slot
// select the one that takes its place.
void FunctionsTabCardWidget::DeleteFunctionFromCombobox(XmlFunctionQt* function)
{
    if (!function)
        return;
    const int index = m_Combobox->findData(QVariant::fromValue<QObject*>(function));
    if (index >= 0)
        m_Combobox->removeItem(index);
}

// Makes the picked entry the store's selection and then has the owner rebuild its tabs. That order
// is needed, as RebuildInputTabs reads the selection from the store.
void FunctionsTabCardWidget::FunctionsComboboxCurrentIndexChanged(int index)
{
    const bool wasBlocked = signalsBlocked();
    if (!wasBlocked)
        blockSignals(true);
    // Index -1, as after clearing the list, has no data and gives null. The name and the check box
    // are then cleared, while the store's selection stays as it was.
    auto* function = qobject_cast<XmlFunctionQt*>(m_Combobox->itemData(index).value<QObject*>());
    // Only a shortcut the store still holds.
    if (function && !Valdrune::GetFunctionsList()->contains(function))
        function = nullptr;
    bool forceVi = false;
    if (function) {
        m_LineEdit->setText(function->GetName());
        Valdrune::SetSelectedFunction(function);
        forceVi = function->GetForceVi();
    } else {
        m_LineEdit->clear();
    }
    {
        const QSignalBlocker blocker(m_LearningCheckBox);
        m_LearningCheckBox->setChecked(forceVi);
    }
    if (m_Owner)
        m_Owner->RebuildInputTabs();
    if (!wasBlocked)
        blockSignals(false);
}

// Runs on each keystroke and writes the text to the shortcut at once, even if another has that
// name; FunctionNameEditingFinished deals with clashes. Without a selected shortcut the typed text
// is thrown away.
void FunctionsTabCardWidget::FunctionNameEditChanged(const QString& text)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function) {
        m_LineEdit->clear();
        return;
    }
    // Takes the current entry to be the selected shortcut, so the list and the store's selection
    // have to agree.
    if (m_Combobox->currentIndex() >= 0)
        m_Combobox->setItemText(m_Combobox->currentIndex(), text);
    function->SetProperty(FUNCTION_PROP_NAME, text);
    // Without a selected profile the name is still stored, but no message goes out.
    if (Valdrune::GetSelectedProfile()) {
        Post(WM_FUNCTION_NAME_CHANGED, QVariant(function->GetId()), QVariant(text));
        PostListChanged(function);
    }
}

// Settles a name clash once the edit is finished. A name that is not empty and equals the focus
// text counts as unchanged and ends it here.
void FunctionsTabCardWidget::FunctionNameEditingFinished()
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function)
        return;
    const QString focusText = m_LineEdit->m_focus_in_text;
    if (!function->GetName().isEmpty() && function->GetName() == focusText)
        return;
    // The rename dialog takes the focus from the edit, which makes it finish again and would enter
    // this slot a second time. The last line connects it again, so a return in between would leave
    // later edits unchecked.
    disconnect(m_LineEdit, &QLineEdit::editingFinished, this, &FunctionsTabCardWidget::FunctionNameEditingFinished);
    QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    if (!list->isEmpty() && FirstNamed<XmlFunctionQt>(Valdrune::GetFunctionsList(), function->GetName(), function)) {
        // A shared file name is replaced as well, or two shortcuts would be saved to the same
        // file.
        for (XmlFunctionQt* other : *list) {
            if (other != function && other->GetFileName() == function->GetFileName())
                function->SetFileName(GetUniqueFileName(function));
        }
        bool cancelled = false;
        // The dialog runs an event loop, so the shortcut may be gone when it closes. Membership is
        // tested first because the name lookup behind it uses the pointer.
        while (list->contains(function) &&
               FirstNamed<XmlFunctionQt>(Valdrune::GetFunctionsList(), function->GetName(), function)) {
            auto* dialog = new RenameDlgQt(kClashTitle, eRenameFunction, function, this, nullptr,
                                           QStringLiteral("copy"));
            const int result = dialog->exec();
            dialog->close();
            delete dialog;
            if (result != QDialog::Accepted) {
                cancelled = true;
                break;
            }
        }
        if (list->contains(function)) {
            // Typing has already stored the clashing name, so cancelling must put the old one
            // back. With focus text "Move" and a typed "Scale" that another shortcut has, the
            // property, the list entry and the edit return to "Move".
            if (cancelled) {
                function->SetProperty(FUNCTION_PROP_NAME, focusText);
                UpdateComboboxItemText(function);
                m_LineEdit->setText(focusText);
            } else {
                m_LineEdit->setText(function->GetName());
                // setText does not fire textEdited, so the slot is called directly to carry the
                // accepted name to the list and the shortcut.
                FunctionNameEditChanged(function->GetName());
            }
            // Sent after a cancel too, since the keystrokes may have announced the name now
            // withdrawn. Unlike those messages, it does not depend on a selected profile.
            Post(WM_FUNCTION_NAME_CHANGED, QVariant(function->GetId()), QVariant(function->GetName()));
            PostListChanged(function);
        }
    }
    connect(m_LineEdit, &QLineEdit::editingFinished, this, &FunctionsTabCardWidget::FunctionNameEditingFinished);
}

void FunctionsTabCardWidget::CheckBoxStateChanged(int)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function) {
        // Clearing the box would fire this slot again without the blocker.
        const QSignalBlocker blocker(m_LearningCheckBox);
        m_LearningCheckBox->setChecked(false);
        return;
    }
    function->SetForceVi(m_LearningCheckBox->isChecked());
}

} // namespace ValdruneQt
