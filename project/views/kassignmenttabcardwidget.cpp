/*
 * Runs the shortcut list of an assignment page and its new, delete and import buttons. Picks by
 * the user and selections made by code both arrive in FunctionsComboboxCurrentIndexChanged, which
 * updates the page and, if the list is visible, also writes the assignment to the selected
 * profile. List items carry the shortcut as a QObject pointer, and lookups go by that pointer
 * rather than by name. An import settles id, name and file name first, then registers, saves,
 * lists and selects the shortcut, in that order.
 */
#include "kassignmenttabcardwidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "kassignmenttab.h"
#include "kcardlayout.h"
#include "kcatalogue.h"
#include "kdialogseam.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kfunctionstabcardwidget.h"
#include "kiconcache.h"
#include "kimports.h"
#include "kmainwindowqt.h"
#include "krecipienteventqt.h"
#include "krenamedlgqt.h"
#include "kshortcutlistcombobox.h"
#include "kshortcutswidget.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

namespace {

const QString kIcons = QStringLiteral(":/Icons/18x18/UI/Icons/");

QToolButton* MakeToolButton(QWidget* parent, const QString& stem)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(QCoreApplication::translate("WindowQt", "..."));
    // Every page shows the same three icons: each is read once.
    button->setIcon(IconCache::Get(kIcons + stem + QStringLiteral("n.png"), kIcons + stem + QStringLiteral("p.png"),
                                   QSize()));
    button->setIconSize(QSize(ScaleToScreen(18), ScaleToScreen(18)));
    return button;
}

// Without a current layout the views are rebuilt for "QWERTY US".
QString LayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

} // namespace

AssignmentTabCardWidget::AssignmentTabCardWidget(AssignmentTab* page) : QWidget(page), m_page(page)
{
    SetupUi();
}

void AssignmentTabCardWidget::SetupUi()
{
    m_CardWidgetLayout = CardLayout::Outer(this, QString(), 3, QMargins(7, 10, 0, 7));
    m_inCardMainLayout = CardLayout::Column(QString(), 3);
    m_CardWidgetLayout->addLayout(m_inCardMainLayout);
    m_CardWidgetLayout->addItem(new QSpacerItem(ScaleToScreen(20), ScaleToScreen(20), QSizePolicy::MinimumExpanding,
                                                QSizePolicy::MinimumExpanding));
    m_ComboboxLbl = CardLayout::Caption(GetQString(34), QString(), this);
    m_inCardMainLayout->addWidget(m_ComboboxLbl);
    m_inCardComboboxLayout = CardLayout::Row(QString());
    m_inCardMainLayout->addLayout(m_inCardComboboxLayout);
    m_Combobox = new ShortcutListComboBox(this);
    m_Combobox->setMinimumSize(ScaleToScreen(250), 0);
    m_Combobox->setSizeIncrement(ScaleToScreen(200), 0);
    m_Combobox->setBaseSize(ScaleToScreen(150), ScaleToScreen(20));
    m_inCardComboboxLayout->addWidget(m_Combobox);
    m_inCardComboboxLayout->addItem(
        new QSpacerItem(ScaleToScreen(20), ScaleToScreen(20), QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_Plus = MakeToolButton(this, QStringLiteral("ValdrunePls-18x18"));
    m_Delete = MakeToolButton(this, QStringLiteral("ValdruneDel-18x18"));
    m_Open = MakeToolButton(this, QStringLiteral("ValdruneOpn-18x18"));
    m_inCardComboboxLayout->addWidget(m_Plus);
    m_inCardComboboxLayout->addWidget(m_Delete);
    m_inCardComboboxLayout->addWidget(m_Open);
    m_inCardComboboxLayout->addItem(
        new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (const QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList())
        m_Combobox->AppendShortcuts(*list);
    // Qt selects the first item added to an empty list, so the selection is cleared again. The
    // handler is connected only below, so neither step reaches it.
    m_Combobox->setCurrentIndex(-1);
    connect(m_Plus, &QToolButton::clicked, this, &AssignmentTabCardWidget::AddNewDialog);
    connect(m_Delete, &QToolButton::clicked, this, &AssignmentTabCardWidget::DeleteDialog);
    connect(m_Open, &QToolButton::clicked, this, &AssignmentTabCardWidget::LoadDialog);
    connect(m_Combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AssignmentTabCardWidget::FunctionsComboboxCurrentIndexChanged);
}

QComboBox* AssignmentTabCardWidget::GetCombobox() const
{
    return m_Combobox;
}

// Finds the entry by the shortcut's pointer, so it works after the name has changed and cannot hit
// a namesake. A shortcut that is not listed changes nothing.
void AssignmentTabCardWidget::UpdateComboboxItemText(XmlFunctionQt* shortcut)
{
    if (!shortcut)
        return;
    const bool wasBlocked = m_Combobox->blockSignals(true);
    for (int i = 0; i < m_Combobox->count(); ++i) {
        if (m_Combobox->itemData(i).value<QObject*>() == shortcut)
            m_Combobox->setItemText(i, shortcut->GetName());
    }
    m_Combobox->blockSignals(wasBlocked);
}

// Null or an unlisted shortcut gives index -1 and clears the selection. Signals stay on, so a
// changed index runs the handler and, on a visible page, assigns the shortcut to the key.
void AssignmentTabCardWidget::SelectFunction(XmlFunctionQt* shortcut)
{
    m_Combobox->setCurrentIndex(shortcut ? m_Combobox->findData(QVariant::fromValue<QObject*>(shortcut)) : -1);
}

// Signals are not blocked here: the first item added to an empty list becomes the current one and
// runs the handler.
void AssignmentTabCardWidget::AddComboboxItem(XmlFunctionQt* shortcut)
{
    if (shortcut)
        m_Combobox->addItem(shortcut->GetName(), QVariant::fromValue<QObject*>(shortcut));
}

void AssignmentTabCardWidget::FunctionsComboboxCurrentIndexChanged(int index)
{
    auto* shortcut =
        index < 0 ? nullptr : qobject_cast<XmlFunctionQt*>(m_Combobox->itemData(index).value<QObject*>());
    // Visibility decides whether a selection counts as an assignment. When SetKeyId selects a
    // shortcut on a page that is still hidden, the page and its tabs follow, but the profile is
    // not written and no message is posted.
    const bool shown = m_Combobox->isVisible();
    if (shortcut && m_page) {
        // Selecting the shortcut the page already has must not write the assignment again.
        if (shortcut == m_page->GetCurrentFunction())
            return;
        // Set before the rebuild, which takes the inputs to show from the page's current shortcut.
        m_page->SetCurrentFunction(shortcut);
        m_page->RebuildViewerTabs();
        XmlProfileQt* profile = Valdrune::GetSelectedProfile();
        if (shown && profile) {
            profile->SetAssignment(m_page->GetKeyId(), m_page->GetKeyCode(), shortcut->GetId(), 1);
            // Posted after SetAssignment, so that the profile already holds the new assignment
            // when the message is handled.
            if (EnsureRecipient())
                RecipientEventQt::postEventWMWithParameters(WM_PROFILE_CHANGED, -1, -1, -1, -1);
        }
        if (!shown)
            return;
    }
    // A cleared selection comes straight here. The page keeps its current shortcut, and the tabs
    // are rebuilt only if there are some.
    if (m_page && m_page->GetViewerTab())
        m_page->RebuildViewerTabs();
}

// Only emits the signal; the new shortcut is made by whatever is connected to it. False means
// there is no main window.
bool AssignmentTabCardWidget::AddNewDialog()
{
    if (!mainWindow)
        return false;
    emit mainWindow->AddNewFunctionSignal();
    return true;
}

// Returns false without a page, selected profile or main window, but true when the page has no
// shortcut, as there is nothing to delete.
bool AssignmentTabCardWidget::DeleteDialog()
{
    if (!m_page || !Valdrune::GetSelectedProfile() || !mainWindow)
        return false;
    XmlFunctionQt* shortcut = m_page->GetCurrentFunction();
    if (!shortcut)
        return true;
    // The editor list and the assignment pages are dealt with while the shortcut is still
    // registered. After RemoveFunction the pointer is not used again, and the views are rebuilt
    // from what remains.
    MainWindowQt::RemoveFunctionFromEditorCombobox(shortcut);
    MainWindowQt::ClearFunctionFromAssignmentTabs(shortcut);
    Valdrune::RemoveFunction(shortcut);
    MainWindowQt::ReInitViews(LayoutName(), eReInitAll);
    return true;
}

bool AssignmentTabCardWidget::LoadDialog()
{
    const QString path =
        DialogSeam::GetOpenFileName(this, QStringLiteral("Open Valdrune Shortcut"),
                                    QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                    QStringLiteral("Xml files (*.xml)"));
    // Cancelling the file dialog counts as success; false is kept for an import that did not go
    // through.
    if (path.isEmpty())
        return true;
    return ImportFunctionFile(path);
}

// Takes one of three ways: with no shortcuts loaded it registers the new one at once, with a
// namesake it may overwrite that one, and otherwise it registers under a free name. The unique_ptr
// owns the shortcut until AddFunction takes it, so an early return destroys it and leaves the
// loaded shortcuts and scripts as they were.
bool AssignmentTabCardWidget::ImportFunctionFile(const QString& path)
{
    QDomDocument scriptBlock;
    std::unique_ptr<XmlFunctionQt> shortcut = ReadFunctionFile(path, scriptBlock, this);
    if (!shortcut)
        return false;
    // The package's scripts go in only once the import is accepted.
    auto mergeScripts = [&scriptBlock] {
        XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
        const QDomElement block = scriptBlock.documentElement();
        if (scripts && !block.isNull()) {
            scripts->ImportScripts(block);
            RebuildCustomScriptsMap();
        }
    };
    // A shortcut registered as new needs an id no loaded one bears.
    auto freeId = [&shortcut] {
        const QString id = shortcut->GetId();
        if (id.isEmpty() || Valdrune::GetFunctionById(id))
            shortcut->SetProperty(QStringLiteral("id"), GetUniqueFileName(shortcut.get(), true));
    };

    XmlFunctionQt* finished = nullptr;
    bool registered = false;
    const QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    // With nothing loaded, neither name nor file name can clash, so no question is asked.
    if (!list || list->isEmpty()) {
        freeId();
        mergeScripts();
        // Taken before release(), which empties the unique_ptr.
        finished = shortcut.get();
        Valdrune::AddFunction(shortcut.release());
        registered = true;
    } else {
        XmlFunctionQt* namesake = FirstNamed<XmlFunctionQt>(Valdrune::GetFunctionsList(), shortcut->GetName());
        // Answering No does not end the import: the name is still taken, so the branch below asks
        // for another.
        if (namesake && QMessageBox::warning(nullptr, GetQString(13),
                                             QStringLiteral("Override existing function with the same name? [Yes][No]"),
                                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            // The loaded shortcut keeps its id: profiles assign it by that id.
            const QString id = namesake->GetId();
            namesake->CopyContent(shortcut.get());
            namesake->SetProperty(QStringLiteral("id"), id);
            mergeScripts();
            // The namesake is already registered, so registered stays false and no second list
            // entry is added. The shortcut read from the file is destroyed on return.
            finished = namesake;
        } else {
            for (XmlFunctionQt* other : *list) {
                // Shortcuts are saved in one folder under their file names, so a shared name would
                // make two of them use the same file.
                if (other->GetFileName() == shortcut->GetFileName())
                    shortcut->SetFileName(GetUniqueFileName(shortcut.get()));
            }
            // The name is read again after each dialog. With "A" and "B" loaded, an imported "A"
            // renamed to "B" is asked about once more. Cancelling ends the import before anything
            // is registered or merged.
            while (FirstNamed<XmlFunctionQt>(Valdrune::GetFunctionsList(), shortcut->GetName())) {
                auto* dialog = new RenameDlgQt(
                    QStringLiteral("The function with same name already exists. Please rename this one"),
                    eRenameFunction, shortcut.get(), this, nullptr, QStringLiteral("copy"));
                const int result = dialog->exec();
                dialog->close();
                delete dialog;
                if (result != QDialog::Accepted)
                    return false;
            }
            freeId();
            mergeScripts();
            finished = shortcut.get();
            Valdrune::AddFunction(shortcut.release());
            registered = true;
        }
    }
    // Saving comes after registration and a failure does not undo it, so a false result can also
    // mean that the shortcut is loaded but its file was not written.
    const bool saved = finished->Save();
    if (registered) {
        if (mainWindow && mainWindow->GetFunctionsTab() && mainWindow->GetFunctionsTab()->GetCard()) {
            QComboBox* editorList = mainWindow->GetFunctionsTab()->GetCard()->GetFunctionsCombobox();
            if (editorList)
                editorList->addItem(finished->GetName(), QVariant::fromValue<QObject*>(finished));
        }
        AddComboboxItem(finished);
    }
    if (mainWindow && mainWindow->GetShortCutsWidget())
        mainWindow->GetShortCutsWidget()->ReInitList();
    // Comes after the entry was added, since only a listed shortcut can be found. On a visible
    // page this also assigns the imported shortcut to the page's key.
    SelectFunction(finished);
    if (!saved) {
        // The shortcut stays loaded and unsaved (the shutdown question offers
        // it again); the user learns now that its file was not written.
        const QString where = Valdrune::GetFunctionsDir() + QLatin1Char('/') + finished->GetFileName();
        QMessageBox::critical(this, GetQString(50),
                              QStringLiteral("Can't save Shortcut: ") + finished->GetName() + QLatin1Char('\n') + where,
                              QMessageBox::Ok);
        return false;
    }
    return true;
}

} // namespace ValdruneQt
