/*
 * Carries out the user's actions on wheel-event sets: rename, save, export, create, delete and
 * import. Each entry of the list holds its set as a QObject pointer, and a change of entry selects
 * that set in the Valdrune store, which writes the export file, and then has the page rebuild its
 * tabs. Failed writes are gathered as texts and shown in one message after the page is up to date.
 * Category tabs point into a set's event table, so they are cleared before a set is deleted or its
 * table is parsed anew.
 */
#include "kwheeleventstabcardwidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "kcardlayout.h"
#include "kdialogseam.h"
#include "kfunctions.h"
#include "kiconcache.h"
#include "krecipienteventqt.h"
#include "krenamedlgqt.h"
#include "kvaldrune.h"
#include "kwheeleventstab.h"
#include "kxmlwheeleventsqt.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {

const QString kIconFolder = QStringLiteral(":/Icons/18x18/UI/Icons/");
const QString kXmlFilter = QStringLiteral("Xml files (*.xml)");

// The picture name selects two files, one ending in "-18x18n.png" and one in "-18x18p.png", which
// the cache joins into one icon.
QToolButton* CardButton(const QString& name, const QString& picture, bool withText, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(IconCache::Get(kIconFolder + picture + QStringLiteral("-18x18n.png"),
                                   kIconFolder + picture + QStringLiteral("-18x18p.png"), QSize(18, 18)));
    button->setIconSize(QSize(18, 18));
    if (withText)
        button->setText(QCoreApplication::translate("WindowQt", "..."));
    return button;
}

QString DesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// The set in a list entry's data, when the store still holds it.
XmlWheelEventsQt* SetOf(const QVariant& data)
{
    // This pointer is just compared with the store's entries and not followed, so an entry whose
    // set has left the store yields null.
    QObject* object = data.value<QObject*>();
    if (!object)
        return nullptr;
    const QVector<XmlWheelEventsQt*>* list = Valdrune::GetWheelEventsList();
    // The cast makes both sides QObject addresses, as the list entries were stored.
    for (XmlWheelEventsQt* set : *list)
        if (static_cast<QObject*>(set) == object)
            return set;
    return nullptr;
}

// A name from outside as a bare file name of the wheel-events folder; empty
// when nothing usable is left.
QString BareFileName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    // Where the platform doesn't treat a backslash as a separator, QFileInfo leaves it in, so it
    // is cut here: "C:\sets\a.xml" ends as "a.xml", and "sets\" as an empty name.
    const int backslash = name.lastIndexOf(QLatin1Char('\\'));
    if (backslash >= 0)
        name = name.mid(backslash + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    // Control characters and colons reject the whole name instead of being dropped from it:
    // "a:b.xml" gives an empty name.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char(':'))
            return QString();
    return name;
}

// The text of a failed write of the export file the host-side scripts read.
QString ExportFailure(int error)
{
    QString exportPath;
    Valdrune::GetWheelEventsExportFile(exportPath);
    return QStringLiteral("Can't export the wheel events to %1 (error %2).")
        .arg(QDir::toNativeSeparators(exportPath))
        .arg(error);
}

// Selects the set through the store (export file written, host script
// run); a failed export adds its text to the failures.
void SelectSet(XmlWheelEventsQt* set, QStringList& failures)
{
    // The store answers 0 when the export was written.
    const int error = Valdrune::SetSelectedWheelEvents(set);
    if (error != 0)
        failures.append(ExportFailure(error));
}

} // namespace

// The card has no parent at first; the page's layout adopts it when the card is added. Until then
// m_page is its link to the page.
WheelEventsTabCardWidget::WheelEventsTabCardWidget(WheelEventsTab* page) : QWidget(nullptr), m_page(page)
{
    SetupUi();
}

void WheelEventsTabCardWidget::SetupUi()
{
    m_CardWidgetLayout = CardLayout::Outer(this, QStringLiteral("m_CardWidgetLayout"), 3, QMargins(7, 10, 0, 7));

    m_inCardMainLayout = CardLayout::Column(QStringLiteral("m_inCardMainLayout"), 3);

    m_LineEditLbl = CardLayout::Caption(GetQString(138), QStringLiteral("m_LineEditLbl"), this);

    m_inCardEditLayout = CardLayout::Row(QStringLiteral("m_inCardEditLayout"));
    m_LineEdit = new QLineEdit(this);
    m_LineEdit->setObjectName(QStringLiteral("m_LineEdit"));
    m_LineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_LineEdit->setMinimumSize(QSize(250, 0));
    m_EditSpacer = new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_Save = CardButton(QStringLiteral("m_Save"), QStringLiteral("ValdruneSve"), true, this);
    m_Export = CardButton(QStringLiteral("m_Export"), QStringLiteral("ValdruneExp"), false, this);
    m_EditEndSpacer = new QSpacerItem(600, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    m_inCardEditLayout->addWidget(m_LineEdit);
    m_inCardEditLayout->addItem(m_EditSpacer);
    m_inCardEditLayout->addWidget(m_Save);
    m_inCardEditLayout->addWidget(m_Export);
    m_inCardEditLayout->addItem(m_EditEndSpacer);

    m_ComboboxLbl = CardLayout::Caption(GetQString(139), QStringLiteral("m_ComboboxLbl"), this);

    m_inCardComboboxLayout = CardLayout::Row(QStringLiteral("m_inCardComboboxLayout"));
    m_Combobox = new QComboBox(this);
    m_Combobox->setObjectName(QStringLiteral("m_Combobox"));
    m_Combobox->setMinimumSize(QSize(250, 0));
    m_Combobox->setSizeIncrement(QSize(200, 0));
    m_Combobox->setBaseSize(QSize(150, 20));
    m_ComboboxSpacer = new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_Plus = CardButton(QStringLiteral("m_Plus"), QStringLiteral("ValdrunePls"), true, this);
    m_Delete = CardButton(QStringLiteral("m_Delete"), QStringLiteral("ValdruneDel"), true, this);
    m_Open = CardButton(QStringLiteral("m_Open"), QStringLiteral("ValdruneOpn"), true, this);
    m_ComboboxEndSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_inCardComboboxLayout->addWidget(m_Combobox);
    m_inCardComboboxLayout->addItem(m_ComboboxSpacer);
    m_inCardComboboxLayout->addWidget(m_Plus);
    m_inCardComboboxLayout->addWidget(m_Delete);
    m_inCardComboboxLayout->addWidget(m_Open);
    m_inCardComboboxLayout->addItem(m_ComboboxEndSpacer);

    m_inCardMainLayout->addWidget(m_LineEditLbl);
    m_inCardMainLayout->addLayout(m_inCardEditLayout);
    m_inCardMainLayout->addWidget(m_ComboboxLbl);
    m_inCardMainLayout->addLayout(m_inCardComboboxLayout);
    m_CardWidgetLayout->addLayout(m_inCardMainLayout);
    m_CardWidgetLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));

    // The initial content, before the connections: filling runs no slot.
    const QVector<XmlWheelEventsQt*>* list = Valdrune::GetWheelEventsList();
    // Held back until the connections are made, so the card is complete when the message appears.
    int exportError = 0;
    if (list && !list->isEmpty()) {
        for (XmlWheelEventsQt* set : *list)
            m_Combobox->addItem(set->GetName(), QVariant::fromValue<QObject*>(set));
        const int position = Valdrune::IndexOfSelectedWheelEvents();
        // Without a selection, or with a position past the end, such as 3 in a list of three sets,
        // the last set is selected.
        if (!Valdrune::GetSelectedWheelEvents() || position >= list->size())
            exportError = Valdrune::SetSelectedWheelEvents(list->last());
        if (XmlWheelEventsQt* selected = Valdrune::GetSelectedWheelEvents()) {
            m_LineEdit->setText(selected->GetName());
            m_Combobox->setCurrentIndex(m_Combobox->findText(selected->GetName()));
        }
    } else {
        m_LineEdit->clear();
    }

    connect(m_Save, &QToolButton::clicked, this, &WheelEventsTabCardWidget::SaveWheelEvents);
    connect(m_Export, &QToolButton::clicked, this, &WheelEventsTabCardWidget::SaveDialog);
    connect(m_Plus, &QToolButton::clicked, this, &WheelEventsTabCardWidget::AddNewDialog);
    connect(m_Delete, &QToolButton::clicked, this, &WheelEventsTabCardWidget::DeleteDialog);
    connect(m_Open, &QToolButton::clicked, this, &WheelEventsTabCardWidget::LoadDialog);
    connect(m_Combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WheelEventsTabCardWidget::WheelEventsComboboxCurrentIndexChanged);
    // textEdited reports typing but not setText, so names filled in by code are not written back
    // into a set.
    connect(m_LineEdit, &QLineEdit::textEdited, this, &WheelEventsTabCardWidget::WheelEventsNameEditChanged);
    ReportExportFailure(exportError);
}

// Without a recipient the event is dropped.
void WheelEventsTabCardWidget::PostChanged()
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_WHEEL_EVENTS_CHANGED, QVariant(0), QVariant(0), QVariant(0),
                                                    QVariant(0));
}

// Puts one failure on each line of a single box, and opens no box for an empty list.
void WheelEventsTabCardWidget::ReportWriteFailures(const QStringList& failures)
{
    if (failures.isEmpty())
        return;
    QMessageBox::warning(this, GetQString(13), failures.join(QLatin1Char('\n')), QMessageBox::Ok);
}

bool WheelEventsTabCardWidget::SaveOwnFile(XmlWheelEventsQt* set, QStringList& failures)
{
    // Save answers with the clean flag when the write fails; with the set
    // marked unsaved first, its answer is the write's own.
    const bool wasClean = set->IsClean();
    set->SetModified();
    const bool saved = set->Save();
    if (!saved) {
        // Nothing in the set changed, so a failed write gives it back the clean state it had on
        // entry.
        if (wasClean)
            set->SetClean(true);
        failures.append(QStringLiteral("Can't save the wheel events \"%1\" to %2.")
                            .arg(set->GetName(), QDir::toNativeSeparators(set->GetFullPath())));
    }
    return saved;
}

void WheelEventsTabCardWidget::ReportExportFailure(int error)
{
    if (error != 0)
        ReportWriteFailures({ExportFailure(error)});
}

// Writes a copy to a path of the user's choice and leaves the set's own file alone. The selection
// is read after the dialog closes, so it is the one valid at that moment.
void WheelEventsTabCardWidget::SaveDialog()
{
    const QString path = DialogSeam::GetSaveFileName(this, QStringLiteral("SaveXml"), DesktopFolder(), kXmlFilter);
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    if (path.isEmpty() || !set)
        return;
    const int error = set->SaveToFile(path);
    if (error != 0)
        ReportWriteFailures({QStringLiteral("Can't export the wheel events to %1 (error %2).")
                                 .arg(QDir::toNativeSeparators(path))
                                 .arg(error)});
}

// Three steps in a fixed order: write the export file, run the host script, then save the set's
// own file. A failure in one doesn't stop the next.
bool WheelEventsTabCardWidget::SaveWheelEvents()
{
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    if (!set)
        return false;
    QString exportPath;
    Valdrune::GetWheelEventsExportFile(exportPath);
    // The folder of the export file may not exist yet, and writing the file doesn't rely on it
    // being there.
    QDir().mkpath(QFileInfo(exportPath).absolutePath());
    const int exportError = set->SaveToFile(exportPath);

    FPValue result;
    // Runs after the export so that it finds the new content. Its outcome goes to the debug output
    // and not into the message for the user.
    const std::wstring script = QStringLiteral("valdruneUserSet.updateWheelEvents()").toStdWString();
    const bool ran = ExecuteMAXScriptScript(script.c_str(), false, &result, true);
    qDebug() << "ExecuteMAXScriptScript   ---   " << ran;

    QStringList failures;
    if (exportError != 0)
        failures.append(ExportFailure(exportError));
    const bool saved = SaveOwnFile(set, failures);
    ReportWriteFailures(failures);
    // The answer stands for the set's own file alone: with a failed export and a good save the
    // user sees a message, yet the result is true.
    return saved;
}

// Creates and selects a set, then posts the change. The list and the tabs are not touched here.
bool WheelEventsTabCardWidget::AddNewDialog()
{
    XmlWheelEventsQt* set = Valdrune::AddNewWheelEvents();
    if (!set)
        return false;
    ReportExportFailure(Valdrune::SetSelectedWheelEvents(set));
    PostChanged();
    return true;
}

// Also answers true when no set is selected, as there is nothing to delete.
bool WheelEventsTabCardWidget::DeleteDialog()
{
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    if (!set)
        return true;
    // Read before the removal, while the set can still be found in the store. The list entry at
    // the same position is the one taken out below.
    const int position = Valdrune::IndexOfSelectedWheelEvents();
    // Nothing shown may point into the set once it is gone.
    m_page->ClearCategoryTabs();
    const int exportError = Valdrune::RemoveWheelEvents(set);
    const int before = m_Combobox->count();
    // A change of entry selects (and exports) again and shows its own
    // failure; without one the store's selection and its export stand.
    bool reselected = false;
    // Connected after the card's own slot, so it notes a change that the slot has already handled.
    const QMetaObject::Connection watch =
        connect(m_Combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [&reselected](int) { reselected = true; });
    // Removing the current entry makes the list move to another one, or to -1 when it was the
    // last, and that signal runs the selection slot. A position outside the list removes nothing.
    if (position >= 0 && position < before)
        m_Combobox->removeItem(position);
    // The lambda refers to a local variable, so the connection must not outlive this call.
    disconnect(watch);
    // The list's own change of entry rebuilt the tabs; when it made none,
    // the tabs follow the selection here.
    if (m_Combobox->count() == before || m_Combobox->count() == 0)
        m_page->RebuildCategoryTabs();
    if (!reselected)
        ReportExportFailure(exportError);
    if (m_Combobox->count() == 0)
        m_LineEdit->clear();
    PostChanged();
    return true;
}

bool WheelEventsTabCardWidget::LoadDialog()
{
    const QString path = DialogSeam::GetOpenFileName(this, QStringLiteral("Open Valdrune WheelEvents"), DesktopFolder(),
                                                     kXmlFilter);
    if (path.isEmpty())
        return false;
    return ImportWheelEventsFile(path);
}

// Reads the file into a new set and then either pours its document into a loaded set of the same
// name or adds it to the store as a set of its own. The new set belongs to this method until the
// store accepts it, so each early exit deletes it.
bool WheelEventsTabCardWidget::ImportWheelEventsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString fileName = BareFileName(path);
    // A file whose name can't be used is parsed under "-" and gets a unique file name further
    // down.
    auto* imported = new XmlWheelEventsQt(fileName.isEmpty() ? QStringLiteral("-") : fileName, &file);
    file.close();
    // Checked before the store or the page is touched, so a file of another kind changes nothing.
    if (!imported->HasEventsRoot()) {
        delete imported;
        return false;
    }
    if (fileName.isEmpty())
        imported->SetFileName(GetUniqueFileName(imported, false));
    // Set before the document is copied below, so an overridden set takes over the fresh id as
    // well.
    imported->SetRootAttribute(QStringLiteral("time"), GetUniqueId());

    const QVector<XmlWheelEventsQt*>* list = Valdrune::GetWheelEventsList();
    const QString name = imported->GetName();
    XmlWheelEventsQt* target = nullptr;
    bool rebuildTabs = false;
    for (XmlWheelEventsQt* loaded : *list) {
        if (loaded->GetName() != name)
            continue;
        // Asked once, for the first set with this name. No leaves the target null, and the import
        // goes on as a new set that needs another name.
        const int answer =
            QMessageBox::warning(nullptr, GetQString(13),
                                 QStringLiteral("Override existing wheelEvents with the same name? [Yes][No]"),
                                 QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // The trees of a shown set point into its table, which is built
            // anew: they go before it, and come back once the set, under
            // its new identity, is selected again below.
            rebuildTabs = loaded == Valdrune::GetSelectedWheelEvents();
            if (rebuildTabs)
                m_page->ClearCategoryTabs();
            loaded->GetEventsDocument() = imported->GetEventsDocument();
            // Its file no longer holds what it shows until the save below.
            loaded->SetModified();
            // The table is built from the document, so this has to follow the assignment above.
            loaded->ParseEvents();
            delete imported;
            imported = nullptr;
            target = loaded;
        }
        break;
    }

    // Reached when no name matched and also when the user declined to override.
    if (!target) {
        // A different set name can still come with the same file name, and saving would then write
        // over the other set's file.
        for (XmlWheelEventsQt* loaded : *list) {
            if (loaded->GetFileName() == imported->GetFileName()) {
                imported->SetFileName(GetUniqueFileName(imported, false));
                break;
            }
        }
        auto nameTaken = [list](const QString& candidate) {
            for (XmlWheelEventsQt* loaded : *list)
                if (loaded->GetName() == candidate)
                    return true;
            return false;
        };
        // The name is tested again after each accepted dialog, so choosing another taken name
        // brings the dialog back. Cancelling drops the import before it reaches the store.
        while (nameTaken(imported->GetName())) {
            RenameDlgQt dialog(QStringLiteral("The wheelEvents with name : already exists.Please rename the imported one"),
                               eRenameWheelEvents, imported, this, nullptr, QStringLiteral("copy"));
            if (dialog.exec() != QDialog::Accepted) {
                delete imported;
                return false;
            }
        }
        // On refusal the set still belongs to this method and is deleted; after success the store
        // holds it.
        if (!Valdrune::AddWheelEvents(imported)) {
            delete imported;
            return false;
        }
        target = imported;
    }

    m_LineEdit->setText(target->GetName());
    // One message for the set's own file and the export, once the page
    // shows the set.
    QStringList failures;
    // The set's own file is saved before the selection writes the export, and both failures land
    // in the same list.
    SaveOwnFile(target, failures);
    SelectSet(target, failures);
    if (rebuildTabs)
        m_page->RebuildCategoryTabs();
    ReportWriteFailures(failures);
    PostChanged();
    // True means the set is in the store; a failed write is told in the message and doesn't change
    // the answer.
    return true;
}

void WheelEventsTabCardWidget::WheelEventsComboboxCurrentIndexChanged(int index)
{
    // The index is -1 once the list is empty. That case, and an entry whose set is gone, clear the
    // name and leave the store's selection as it is.
    XmlWheelEventsQt* set = index >= 0 ? SetOf(m_Combobox->itemData(index)) : nullptr;
    QStringList failures;
    if (set) {
        m_LineEdit->setText(set->GetName());
        SelectSet(set, failures);
    } else {
        m_LineEdit->clear();
    }
    // The tabs follow the store's selection and not the index, so this has to come after
    // SelectSet.
    m_page->RebuildCategoryTabs();
    // Shown once the page shows the chosen set.
    ReportWriteFailures(failures);
}

// Runs at each keystroke and changes the name in memory; the file gets it with the next save.
void WheelEventsTabCardWidget::WheelEventsNameEditChanged(const QString& text)
{
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    if (!set) {
        m_LineEdit->clear();
        return;
    }
    // Changing an entry's text leaves the current index alone, so typing doesn't select and export
    // the set again.
    if (m_Combobox->currentIndex() >= 0)
        m_Combobox->setItemText(m_Combobox->currentIndex(), text);
    set->SetRootAttribute(QStringLiteral("name"), text);
}

} // namespace ValdruneQt
