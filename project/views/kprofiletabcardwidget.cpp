/*
 * Shows the selected profile's name in an edit field above a combobox of the stored profiles, and
 * runs save, export, import, add and delete. The store's selected profile is the shared state:
 * commands read it afresh when they start, and a row change writes it before the views are
 * rebuilt. Rows carry the profile pointer, so they are matched by object and not by name, which
 * may repeat. Refills block the combobox's signals, or filling it would itself select profiles. An
 * archive import settles the profile first, then the shortcuts, then the scripts, and saves the
 * profile last, because the shortcuts can change its assignments.
 */
#include "kprofiletabcardwidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>

#include "kcardlayout.h"
#include "kcatalogue.h"
#include "kdialogseam.h"
#include "kfunctions.h"
#include "kfunctionversions.h"
#include "kimports.h"
#include "klineedit.h"
#include "kmainwindowqt.h"
#include "kprofilearchivereader.h"
#include "kprofilearchivewriter.h"
#include "kprofiletab.h"
#include "kquickprofilewidget.h"
#include "krecipienteventqt.h"
#include "krenamedlgqt.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmldocumentqt.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"

namespace ValdruneQt {

namespace {

// Property names used on the documents. "time" acts as a profile's identity: quick slots and the
// protected list refer to it. "id" is a shortcut's identity, which a profile's key assignments
// name.
const QString kName = QStringLiteral("name");
const QString kTime = QStringLiteral("time");
const QString kId = QStringLiteral("id");
const QString kLayout = QStringLiteral("layout");

// Stored as a plain QObject pointer because the row lookups read it back with value<QObject*>();
// the type put in and the type taken out must stay the same.
QVariant ProfileData(XmlProfileQt* profile)
{
    return QVariant::fromValue<QObject*>(profile);
}

// Gives null when the data holds no object or an object of another class, so the caller has to
// test the result.
XmlProfileQt* ProfileOf(const QVariant& data)
{
    return qobject_cast<XmlProfileQt*>(data.value<QObject*>());
}

// Protection goes by the "time" property, not by name or file, so renaming a profile does not
// change it. A null profile counts as unprotected; callers that need a profile test for null
// themselves.
bool IsProtected(const XmlProfileQt* profile)
{
    return profile && ProtectedProfileIds.contains(profile->GetProperty(kTime));
}

// Falls back to "QWERTY US" when no layout is current, so a view rebuild is always given a layout
// name.
QString CurrentLayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

QString Desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Two pictures per button: the "n" file for the normal state and the "p" file for the active one,
// which Qt uses while the pointer is over an auto-raised button.
QToolButton* ToolButton(const QString& objectName, const QString& icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    QIcon pictures;
    pictures.addFile(QStringLiteral(":/Icons/18x18/UI/Icons/") + icon + QStringLiteral("-18x18n.png"), QSize(18, 18),
                     QIcon::Normal, QIcon::Off);
    pictures.addFile(QStringLiteral(":/Icons/18x18/UI/Icons/") + icon + QStringLiteral("-18x18p.png"), QSize(18, 18),
                     QIcon::Active, QIcon::Off);
    button->setIcon(pictures);
    button->setText(QCoreApplication::translate("WindowQt", "..."));
    return button;
}

// The store's documents in the order of its maps (by file name).
template <typename Document>
QVector<Document*> InFileNameOrder(const QVector<Document*>* list)
{
    // Works on a copy, so the store's own order is untouched, and a null list gives an empty one.
    // The stable sort keeps list order among equal file names, which makes the choice of the first
    // namesake repeatable.
    QVector<Document*> sorted = list ? *list : QVector<Document*>();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Document* a, const Document* b) { return a->GetFileName() < b->GetFileName(); });
    return sorted;
}

// Moves each key of the profile that calls one shortcut id over to another. With keys 30 and 48 on
// "A", a call from "A" to "B" leaves both on "B" and other keys as they were.
void RetargetAssignments(XmlProfileQt* profile, const QString& from, const QString& to)
{
    if (!profile || from == to)
        return;
    for (int key : profile->GetKeysOfFunction(from))
        profile->SetAssignmentFunction(key, to);
}

// The slots that named the old time name the new one.
void RewriteQuickSlots(const QString& oldTime, const QString& newTime)
{
    XmlValdruneQt* settings = Valdrune::GetMainSettings();
    // An empty old time is refused because it would match slots that name no profile and fill them
    // with the new one.
    if (!settings || oldTime.isEmpty() || oldTime == newTime)
        return;
    for (int slot = 0; slot < 6; ++slot) {
        if (settings->GetQuickProfile(slot) == oldTime)
            settings->SetQuickProfile(slot, newTime);
    }
}

// The first parameter tells the two uses apart: 0 for a name change while typing, 1 once a
// finished edit has gone through the duplicate-name check. Nothing is posted without a recipient.
void PostProfileListChanged(int whole, XmlProfileQt* profile)
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_PROFILE_LIST_CHANGED, QVariant(whole),
                                                    QVariant::fromValue<QObject*>(profile), QVariant(-1),
                                                    QVariant(-1));
}

} // namespace

// The card is built without a parent widget and keeps only a plain pointer to its tab, which may
// be null: uses of m_Owner are guarded, and without a tab the slot upkeep and view rebuilds are
// skipped.
ProfileTabCardWidget::ProfileTabCardWidget(ProfileTab* owner) : QWidget(nullptr), m_Owner(owner)
{
    m_CardWidgetLayout = CardLayout::Outer(this, QStringLiteral("m_CardWidgetLayout"), 3, QMargins(4, 10, 0, 7));
    m_inCardMainLayout = CardLayout::Column(QStringLiteral("m_inCardMainLayout"), 3);
    m_CardWidgetLayout->addLayout(m_inCardMainLayout);

    m_LineEditLbl = CardLayout::Caption(GetQString(33), QStringLiteral("m_LineEditLbl"), this);
    m_inCardMainLayout->addWidget(m_LineEditLbl);

    m_inCardEditLayout = CardLayout::Row(QStringLiteral("m_inCardEditLayout"));
    m_LineEdit = new LineEdit(this);
    m_LineEdit->setObjectName(QStringLiteral("m_LineEdit"));
    m_LineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_LineEdit->setMinimumWidth(250);
    m_LineEdit->setText(QString());
    m_inCardEditLayout->addWidget(m_LineEdit);
    m_inCardEditLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_Save = ToolButton(QStringLiteral("m_Save"), QStringLiteral("ValdruneSve"), this);
    m_Export = ToolButton(QStringLiteral("m_Export"), QStringLiteral("ValdruneExp"), this);
    m_ZipExport = ToolButton(QStringLiteral("m_ZipExport"), QStringLiteral("ValdruneImp"), this);
    m_inCardEditLayout->addWidget(m_Save);
    m_inCardEditLayout->addWidget(m_Export);
    m_inCardEditLayout->addWidget(m_ZipExport);
    m_inCardEditLayout->addItem(new QSpacerItem(600, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    m_inCardMainLayout->addLayout(m_inCardEditLayout);

    m_ComboboxLbl = CardLayout::Caption(GetQString(45), QStringLiteral("m_ComboboxLbl"), this);
    m_inCardMainLayout->addWidget(m_ComboboxLbl);

    m_inCardComboboxLayout = CardLayout::Row(QStringLiteral("m_inCardComboboxLayout"));
    m_Combobox = new QComboBox(this);
    m_Combobox->setObjectName(QStringLiteral("m_Combobox"));
    m_Combobox->setMinimumWidth(250);
    m_Combobox->setSizeIncrement(200, 0);
    m_Combobox->setBaseSize(150, 20);
    m_inCardComboboxLayout->addWidget(m_Combobox);
    m_inCardComboboxLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_Plus = ToolButton(QStringLiteral("m_Plus"), QStringLiteral("ValdrunePls"), this);
    m_Delete = ToolButton(QStringLiteral("m_Delete"), QStringLiteral("ValdruneDel"), this);
    m_Open = ToolButton(QStringLiteral("m_Open"), QStringLiteral("ValdruneOpn"), this);
    m_inCardComboboxLayout->addWidget(m_Plus);
    m_inCardComboboxLayout->addWidget(m_Delete);
    m_inCardComboboxLayout->addWidget(m_Open);
    m_inCardComboboxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_inCardMainLayout->addLayout(m_inCardComboboxLayout);

    // The initial fill.
    const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    // The fill runs before the signals are connected. The first addItem makes row 0 current, and
    // with the slot already connected that would select the first profile in the store and rebuild
    // the views.
    if (!list || list->isEmpty()) {
        m_LineEdit->setText(QString());
    } else {
        for (XmlProfileQt* profile : *list)
            m_Combobox->addItem(profile->GetProperty(kName), ProfileData(profile));
        XmlProfileQt* selected = Valdrune::GetSelectedProfile();
        // A selection that is null or not in the list is replaced by the last profile and written
        // back, so the field, the combobox and the store start from a listed profile.
        if (!list->contains(selected)) {
            selected = list->last();
            Valdrune::SetSelectedProfile(selected);
        }
        m_LineEdit->setText(selected->GetName());
        m_Combobox->setCurrentText(selected->GetName());
    }

    connect(m_Save, &QToolButton::clicked, this, &ProfileTabCardWidget::SaveProfile);
    connect(m_Export, &QToolButton::clicked, this, &ProfileTabCardWidget::SaveDialog);
    connect(m_ZipExport, &QToolButton::clicked, this, &ProfileTabCardWidget::ZipExportDialog);
    connect(m_Plus, &QToolButton::clicked, this, &ProfileTabCardWidget::AddNewDialog);
    connect(m_Open, &QToolButton::clicked, this, &ProfileTabCardWidget::LoadDialog);
    connect(m_Delete, &QToolButton::clicked, this, &ProfileTabCardWidget::DeleteDialog);
    connect(m_Combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ProfileTabCardWidget::ProfileComboboxCurrentIndexChanged);
    // textEdited is raised by the user's typing but not by setText, so the card can set the field
    // from code without renaming the selected profile.
    connect(m_LineEdit, &QLineEdit::textEdited, this, &ProfileTabCardWidget::ProfileNameEditChanged);
    connect(m_LineEdit, &QLineEdit::editingFinished, this, &ProfileTabCardWidget::ProfileNameEditFinished);
}

// Catches a name edit still open when the card goes away. The condition is the reverse of the
// early return in ProfileNameEditFinished: the check is requested unless the text noted at
// focus-in is non-empty and still equals the profile's name. The posted event carries that text
// along with the profile.
ProfileTabCardWidget::~ProfileTabCardWidget()
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    const QString focusText = m_LineEdit->m_focus_in_text;
    if (profile && (focusText.isEmpty() || focusText != profile->GetName()) && EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_PROFILE_RENAME_CHECK, QVariant(0),
                                                    QVariant::fromValue<QObject*>(profile), QVariant(focusText),
                                                    QVariant(-1));
}

QLineEdit* ProfileTabCardWidget::GetNameEdit() const
{
    return m_LineEdit;
}

// Compares pointers, so two profiles with the same name still give different rows. Returns -1 for
// null or for a profile that has no row; SelectProfile relies on that to leave everything
// unchanged.
int ProfileTabCardWidget::RowOfProfile(const XmlProfileQt* profile) const
{
    if (!profile)
        return -1;
    for (int row = 0; row < m_Combobox->count(); ++row) {
        if (m_Combobox->itemData(row).value<QObject*>() == profile)
            return row;
    }
    return -1;
}

// ---- list upkeep ---------------------------------------------------------------

void ProfileTabCardWidget::UpdateProfileCombobox()
{
    // The previous blocking state is kept and restored on both exits, so a caller that had already
    // blocked the signals stays blocked afterwards.
    const bool blocked = m_Combobox->blockSignals(true);
    // A list position works as a row number here because the rows are refilled in list order just
    // below.
    const int selected = Valdrune::IndexOfProfile(Valdrune::GetSelectedProfile());
    m_Combobox->clear();
    const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    if (!list || list->isEmpty()) {
        m_Combobox->blockSignals(blocked);
        return;
    }
    for (XmlProfileQt* profile : *list)
        m_Combobox->addItem(profile->GetProperty(kName), ProfileData(profile));
    m_Combobox->setCurrentIndex(selected);
    {
        const QSignalBlocker fieldBlocker(m_LineEdit);
        // Takes the text of the row just made current, so the field and the combobox agree; if no
        // row is current the field becomes empty.
        m_LineEdit->setText(m_Combobox->currentText());
    }
    m_Combobox->blockSignals(blocked);
}

// Changes the display only. The store's selected profile is not touched, and with the signals
// blocked the row-change slot does not run either, so the caller has to select the profile itself,
// as AddNewDialog does before it tells the tab.
void ProfileTabCardWidget::ShowAddedProfile(XmlProfileQt* profile)
{
    if (!profile)
        return;
    // Refilled from the store rather than appended: the store keeps its list
    // sorted, and rows are found by the list's positions.
    const bool blocked = m_Combobox->blockSignals(true);
    m_Combobox->clear();
    if (const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList()) {
        for (XmlProfileQt* listed : *list)
            m_Combobox->addItem(listed->GetProperty(kName), ProfileData(listed));
    }
    m_Combobox->setCurrentIndex(RowOfProfile(profile));
    m_LineEdit->setText(m_Combobox->currentText());
    m_Combobox->blockSignals(blocked);
}

// Renames the row in place, wherever it is, without moving the current row. The text comes from
// the profile's property, so the property has to be set before the call.
void ProfileTabCardWidget::UpdateComboboxItemText(XmlProfileQt* profile)
{
    const QSignalBlocker blocker(m_Combobox);
    for (int row = 0; row < m_Combobox->count(); ++row) {
        if (m_Combobox->itemData(row).value<QObject*>() == profile)
            m_Combobox->setItemText(row, profile->GetProperty(kName));
    }
}

// Sets the field alone: neither the profile's name nor the combobox text follows, since setText
// does not raise textEdited.
void ProfileTabCardWidget::SetProfileNameText(const QString& name)
{
    m_LineEdit->setText(name);
}

// Selects from code. The combobox is blocked so that its slot does not rebuild the views;
// WM_PROFILE_CHANGED is posted instead, after the store, the row and the field agree. A profile
// without a row, null included, changes nothing and posts nothing.
void ProfileTabCardWidget::SelectProfile(XmlProfileQt* profile)
{
    const int row = RowOfProfile(profile);
    if (row < 0)
        return;
    Valdrune::SetSelectedProfile(profile);
    {
        const QSignalBlocker blocker(m_Combobox);
        m_Combobox->setCurrentIndex(row);
        m_LineEdit->setText(m_Combobox->itemText(row));
    }
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_PROFILE_CHANGED);
}

void ProfileTabCardWidget::DeleteProfileFromCombobox(XmlProfileQt* profile)
{
    if (!profile)
        return;
    // By the row's document: the same as the list position while the rows
    // follow the list, and still right if they do not.
    int row = RowOfProfile(profile);
    if (row < 0)
        row = Valdrune::IndexOfProfile(profile);
    // Signals are left on: when the removed row was the current one, the combobox moves to another
    // row and ProfileComboboxCurrentIndexChanged selects that row's profile in the store.
    if (row >= 0)
        m_Combobox->removeItem(row);
}

// ---- commands ------------------------------------------------------------------

bool ProfileTabCardWidget::SaveProfile()
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile || IsProtected(profile))
        return false;
    if (profile->Save())
        return true;
    QMessageBox::critical(this, GetQString(50), QStringLiteral("Can't save profile: ") + profile->GetFilePath(),
                          QMessageBox::Ok);
    return false;
}

// Writes the selected profile to a file of the user's choice. Dismissing the file dialog counts as
// success and returns true, while a protected profile is refused only after a path has been
// chosen.
bool ProfileTabCardWidget::SaveDialog()
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return false;
    const QString path = DialogSeam::GetSaveFileName(this, QStringLiteral("Export Current Profile"), Desktop(),
                                                     QStringLiteral("Xml files (*.xml)"));
    if (path.isEmpty())
        return true;
    if (IsProtected(profile))
        return false;
    // SaveToFile reports success as 0, unlike Save, which returns true.
    if (profile->SaveToFile(path) == 0)
        return true;
    QMessageBox::critical(this, GetQString(50), QStringLiteral("Can't write file: ") + path, QMessageBox::Ok);
    return false;
}

bool ProfileTabCardWidget::AddNewDialog()
{
    // Shared by all cards, not held per object: while one call runs, a second returns false before
    // it creates another profile. The button is disabled for the same span and enabled again at
    // the end.
    static bool running = false;
    m_Plus->setEnabled(false);
    if (running)
        return false;
    running = true;
    XmlProfileQt* profile = Valdrune::AddNewProfile();
    if (profile) {
        // The new profile is selected before the tab is told, because adding the row only changes
        // the display. The views are rebuilt last, with the new profile's own layout rather than
        // the current one.
        Valdrune::SetSelectedProfile(profile);
        if (m_Owner)
            m_Owner->AddProfileItem(profile);
        const QString layout = profile->GetProperty(kLayout);
        if (mainWindow)
            MainWindowQt::ReInitViews(layout, eReInitProfile);
    }
    running = false;
    m_Plus->setEnabled(true);
    return true;
}

bool ProfileTabCardWidget::LoadDialog()
{
    const QString path = DialogSeam::GetOpenFileName(this, QStringLiteral("LoadXml(ExportZip)"), Desktop(),
                                                     QStringLiteral("Xml, Zip files (*.xml;*.zip)"));
    if (path.isEmpty())
        return true;
    // Lower-cased first, so "Backup.ZIP" goes to the archive import just as "backup.zip" does. Any
    // other suffix returns false.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("zip")) {
        // The import reports its own errors to the user, so its result is dropped; true here means
        // that the file was handed on, not that it was imported.
        ImportZip(path);
        return true;
    }
    if (suffix == QLatin1String("xml")) {
        LoadXml(path);
        return true;
    }
    return false;
}

bool ProfileTabCardWidget::ZipImportDialog()
{
    const QString path = DialogSeam::GetOpenFileName(this, QStringLiteral("ZipImport Profile with used Shortcuts"),
                                                     Desktop(), QStringLiteral("Zip files (*.zip)"));
    if (path.isEmpty())
        return true;
    // Tested again after the dialog, since a name filter only limits what is listed and a typed
    // name can have another suffix.
    if (QFileInfo(path).suffix().toLower() != QLatin1String("zip"))
        return false;
    ImportZip(path);
    return true;
}

// Deletes the selected profile. True also covers the case with nothing selected; false means that
// the profile is protected and everything was left as it was. No confirmation is asked here.
bool ProfileTabCardWidget::DeleteDialog()
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return true;
    if (IsProtected(profile))
        return false;
    if (m_Owner) {
        // The slot lists drop the profile while the store still has it; they should not go on
        // offering a profile that is gone.
        for (QuickProfileWidget* quick : m_Owner->GetQuickProfiles())
            quick->RemoveProfileItem(profile);
    }
    // Found before RemoveProfile, because the fallback to the list position works only while the
    // profile is still in the list.
    int row = RowOfProfile(profile);
    if (row < 0)
        row = Valdrune::IndexOfProfile(profile);
    Valdrune::RemoveProfile(profile);
    // Not blocked on purpose of upkeep: if the current row goes, the combobox settles on another
    // one and its slot makes that profile the selected one before the views are rebuilt below.
    if (row >= 0)
        m_Combobox->removeItem(row);
    if (m_Combobox->count() == 0)
        m_LineEdit->setText(QString());
    if (m_Owner && mainWindow)
        MainWindowQt::ReInitViews(CurrentLayoutName(), eReInitProfile);
    return true;
}

void ProfileTabCardWidget::ProfileComboboxCurrentIndexChanged(int row)
{
    if (m_Combobox->count() == 0) {
        m_LineEdit->setText(QString());
        return;
    }
    QString layout = CurrentLayoutName();
    QString name;
    // A row of -1, or one whose data is no profile, leaves the store's selection alone: the field
    // is emptied and the views are rebuilt with the current layout.
    XmlProfileQt* profile = row < 0 ? nullptr : ProfileOf(m_Combobox->itemData(row));
    if (profile) {
        name = profile->GetName();
        // Selected before ReInitViews, so that the rebuild finds the new profile when it asks the
        // store.
        Valdrune::SetSelectedProfile(profile);
        layout = profile->GetProperty(kLayout);
    }
    m_LineEdit->setText(name);
    if (m_Owner && mainWindow)
        MainWindowQt::ReInitViews(layout, eReInitProfile);
}

// Runs at each keystroke and renames at once, without looking for duplicates; a half-typed name
// may match another profile for a moment. ProfileNameEditFinished settles that when the edit ends.
void ProfileTabCardWidget::ProfileNameEditChanged(const QString& text)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile) {
        m_LineEdit->setText(QString());
        return;
    }
    if (IsProtected(profile)) {
        // Typing into a protected profile's field is undone by putting its name back. setText
        // raises no textEdited, so this does not call the slot again.
        m_LineEdit->setText(profile->GetName());
        return;
    }
    // The current row is taken to be the selected profile's; only its text changes, so no
    // row-change signal follows.
    if (m_Combobox->currentIndex() >= 0)
        m_Combobox->setItemText(m_Combobox->currentIndex(), text);
    profile->SetName(text);
    PostProfileListChanged(0, profile);
}

void ProfileTabCardWidget::ProfileNameEditFinished()
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile) {
        m_LineEdit->setText(QString());
        return;
    }
    const QString focusText = m_LineEdit->m_focus_in_text;
    // Nothing to do when the name is the one noted at focus-in. An empty noted text does not count
    // as unchanged, so the duplicate check still runs then.
    if (!focusText.isEmpty() && focusText == profile->GetName())
        return;
    // A rename dialog takes the focus from the field, and losing focus raises editingFinished
    // again; while connected, this slot would re-enter itself and open a second dialog. Any return
    // added between here and the connect at the end would leave the field unchecked from then on.
    disconnect(m_LineEdit, &QLineEdit::editingFinished, this, &ProfileTabCardWidget::ProfileNameEditFinished);
    const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    if (list && !list->isEmpty() && FirstNamed<XmlProfileQt>(list, profile->GetName(), profile)) {
        bool cancelled = false;
        // Asked again until the name is free or the user gives up: if "Work" is taken and the user
        // enters "Home", which is taken too, the question returns. The profile is passed along
        // because it is in the searched list itself.
        while (FirstNamed<XmlProfileQt>(Valdrune::GetProfilesList(), profile->GetName(), profile)) {
            if (!RenameAccepted(QStringLiteral("The profile with same name already exists. Please rename this one"),
                                eRenameProfile, profile, this)) {
                cancelled = true;
                break;
            }
        }
        if (cancelled) {
            // Giving up restores the name from before the edit. The keystrokes had already changed
            // the profile and its row, so the property, the row and the field are all set back.
            profile->SetProperty(kName, focusText);
            UpdateComboboxItemText(profile);
            m_LineEdit->setText(focusText);
        } else {
            m_LineEdit->setText(profile->GetName());
            // Called directly because setText does not raise textEdited; it brings the row text up
            // to date and posts the change.
            ProfileNameEditChanged(profile->GetName());
        }
        PostProfileListChanged(1, profile);
    }
    connect(m_LineEdit, &QLineEdit::editingFinished, this, &ProfileTabCardWidget::ProfileNameEditFinished);
}

bool ProfileTabCardWidget::LoadXml(const QString& path)
{
    // The import of one profile file, by the rules every profile import
    // keeps (the namesake's identity on override, free file names).
    const bool imported = ImportProfile(path);
    // Done whether or not the import succeeded. The slots are unchecked first, then the card's
    // list and the slot lists are refilled from the store.
    if (m_Owner) {
        m_Owner->UncheckQuickProfiles(-1);
        m_Owner->UpdateQuickProfileCombos();
    }
    return imported;
}

// ---- archives ------------------------------------------------------------------

QString ProfileTabCardWidget::WriteArchive(XmlProfileQt* profile, const QString& path, QStringList& unsaved)
{
    ProfileArchiveWriter writer(path);
    if (!writer.Open())
        return QStringLiteral("Can't create zip file");
    if (!writer.AddFile(profile->GetFileName(), profile->GetFilePath()))
        return QStringLiteral("Can't create zip file");
    const QString functionsDir = Valdrune::GetFunctionsDir();
    // The assigned keys leave out id 0, which is the Escape key: its
    // shortcut goes into the archive as well.
    QVector<int> keys = profile->GetAssignedKeys();
    if (!profile->GetFunctionOfKey(0).isEmpty())
        keys.prepend(0);
    for (int key : keys) {
        // Keys whose id matches no shortcut in the store are skipped. A shortcut on several keys
        // is added once per key; the import keeps one per file name.
        XmlFunctionQt* shortcut = Valdrune::GetFunctionById(profile->GetFunctionOfKey(key));
        if (!shortcut)
            continue;
        // Entries are read from disk, so pending changes are written first. The second IsClean
        // test is how a failed save is noticed.
        if (!shortcut->IsClean())
            shortcut->Save();
        if (!shortcut->IsClean()) {
            unsaved << QStringLiteral("Error: Can't save Shortcut: ") + shortcut->GetProperty(kName) +
                           QStringLiteral("\n");
            continue;
        }
        if (!writer.AddFile(shortcut->GetFileName(), functionsDir + QStringLiteral("/") + shortcut->GetFileName()))
            return QStringLiteral("Can't create zip file");
    }
    if (XmlCustomScripts* scripts = Valdrune::GetCustomScripts()) {
        // The scripts are also saved when clean but without a file yet, since AddFile needs one to
        // read. Save runs only if one of the two holds, and its failure ends the export.
        if ((!scripts->IsClean() || !QFileInfo::exists(scripts->GetFullPath())) && !scripts->Save())
            return QStringLiteral("Can't create zip file");
        if (!writer.AddFile(scripts->GetFileName(), scripts->GetFullPath()))
            return QStringLiteral("Can't create zip file");
    }
    if (!writer.Commit())
        return QStringLiteral("Can't create zip file");
    return QString();
}

bool ProfileTabCardWidget::ZipExportDialog()
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return false;
    bool saved = true;
    // Only a changed profile has to be saved first. A protected one with changes is refused before
    // the dialog opens, while an unchanged protected profile can still be exported.
    if (!profile->IsClean()) {
        if (IsProtected(profile))
            return false;
        saved = profile->Save();
        XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
        if (scripts && !scripts->IsClean())
            scripts->Save();
    }
    const QString path =
        DialogSeam::GetSaveFileName(this, QStringLiteral("ZipExport Current Profile with used Shortcuts"), Desktop(),
                                    QStringLiteral("Zip files (*.zip)"));
    if (path.isEmpty())
        return false;
    QStringList unsaved;
    // The profile's entry comes from its file: a profile that could not be
    // saved would go out stale.
    const QString failure = saved ? WriteArchive(profile, path, unsaved) : QStringLiteral("Can't create zip file");
    if (!failure.isEmpty()) {
        QMessageBox::critical(this, GetQString(50), failure, QMessageBox::Ok);
        return false;
    }
    // The archive has been written by now; this only lists the shortcuts left out of it, and the
    // export still counts as done.
    if (!unsaved.isEmpty())
        QMessageBox::warning(this, GetQString(50), unsaved.join(QString()), QMessageBox::Ok);
    return true;
}

// Returns false only when the archive cannot be opened. Problems with single entries are collected
// and shown together at the end. Without a profile entry nothing is taken over, even if there are
// shortcuts or scripts, though the closing refresh still runs.
bool ProfileTabCardWidget::ImportZip(const QString& path)
{
    ProfileArchiveReader reader(path);
    if (!reader.Open()) {
        QMessageBox::critical(this, GetQString(50), QStringLiteral("Can't open zip file"), QMessageBox::Ok);
        return false;
    }
    bool truncated = false;
    const QVector<ProfileArchiveReader::Entry> entries = reader.ReadEntries(&truncated);
    reader.Close();

    QStringList problems;
    std::unique_ptr<XmlProfileQt> imported;
    std::unique_ptr<XmlCustomScripts> importedScripts;
    // Shortcut entries by file name: a later entry of the same name replaces
    // an earlier one (the export repeats a shortcut on several keys).
    std::map<QString, std::unique_ptr<XmlFunctionQt>> importedShortcuts;
    for (const ProfileArchiveReader::Entry& entry : entries) {
        if (entry.status != ProfileArchiveReader::eEntryRead) {
            problems << QStringLiteral("\"%1\": %2").arg(entry.name, ProfileArchiveReader::StatusText(entry.status));
            continue;
        }
        // Parsed as a plain document first, since the content and not the file name decides the
        // type; the matching class then copies it. With several profile or script entries the last
        // one wins, and unknown types are passed over silently.
        XmlDocumentQt plain(entry.fileName);
        plain.SetContent(QString::fromUtf8(entry.bytes));
        switch (plain.GetDocType()) {
        case DOC_TYPE_PROFILE:
            imported = std::make_unique<XmlProfileQt>(entry.fileName);
            imported->CopyContent(&plain);
            break;
        case DOC_TYPE_CUSTOM_SCRIPTS:
            importedScripts = std::make_unique<XmlCustomScripts>();
            importedScripts->CopyContent(&plain);
            importedScripts->SetFileName(entry.fileName);
            break;
        case DOC_TYPE_FUNCTION: {
            auto shortcut = std::make_unique<XmlFunctionQt>(entry.fileName);
            shortcut->CopyContent(&plain);
            importedShortcuts[entry.fileName] = std::move(shortcut);
            break;
        }
        default:
            break;
        }
    }
    if (truncated)
        problems << QStringLiteral("the archive holds more entries or bytes than are read");

    XmlProfileQt* target = nullptr;  // the profile whose assignments follow the shortcuts
    XmlProfileQt* stored = nullptr;  // the same when it is in the store
    if (imported) {
        Valdrune::CreateFolders();
        const QString profilesDir = Valdrune::GetProfilesDir();
        // A fresh time keeps the import from sharing an identity with a stored profile, which
        // quick slots could not tell apart.
        imported->SetProperty(kTime, GetUniqueId());
        QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
        target = imported.get();
        if (!list || list->isEmpty()) {
            MakeFileNameFree(imported.get(), list, profilesDir, false);
            // Taken before release() empties the unique_ptr. From AddProfile on the store holds
            // the object, and stored and target are plain pointers to it.
            stored = imported.get();
            Valdrune::AddProfile(imported.release());
            Valdrune::SetSelectedProfile(stored);
            if (m_Owner)
                m_Owner->UncheckQuickProfiles(-1);
        } else {
            MakeFileNameFree(imported.get(), list, profilesDir, false);
            XmlProfileQt* namesake = nullptr;
            for (XmlProfileQt* profile : InFileNameOrder<XmlProfileQt>(list)) {
                if (profile->GetProperty(kName) == imported->GetProperty(kName)) {
                    namesake = profile;
                    break;
                }
            }
            // A "No" and a protected namesake both lead to the rename branch, so a protected
            // profile is never overwritten here.
            if (namesake && AskYesNo(QStringLiteral("Override existing profile with the same name? [Yes][No]")) &&
                !IsProtected(namesake)) {
                // Read before CopyContent, which replaces it. If a slot names "100" and the import
                // has "200", the slot is rewritten from "100" to "200" and keeps pointing at this
                // profile.
                const QString oldTime = namesake->GetProperty(kTime);
                namesake->CopyContent(imported.get());
                namesake->SetClean(false);
                // The loaded profile takes the imported time: the quick
                // slots that named it follow.
                RewriteQuickSlots(oldTime, namesake->GetProperty(kTime));
                imported.reset();
                // The imported copy has just been destroyed, so target must move to the namesake
                // before the shortcuts retarget their keys through it.
                stored = target = namesake;
                Valdrune::SetSelectedProfile(stored);
                if (m_Owner)
                    m_Owner->UncheckQuickProfiles(-1);
            } else {
                bool cancelled = false;
                while (FirstNamed<XmlProfileQt>(Valdrune::GetProfilesList(), imported->GetProperty(kName), nullptr)) {
                    if (!RenameAccepted(
                            QStringLiteral("The profile with name: already exists. Please rename the imported one"),
                            eRenameProfile, imported.get(), this)) {
                        cancelled = true;
                        break;
                    }
                }
                if (!cancelled) {
                    stored = imported.get();
                    Valdrune::AddProfile(imported.release());
                    Valdrune::SetSelectedProfile(stored);
                    if (m_Owner)
                        m_Owner->UncheckQuickProfiles(-1);
                }
                // A cancelled profile stays out of the store and is not
                // written; its shortcuts and scripts still come in.
            }
        }

        if (!importedShortcuts.empty()) {
            const QString functionsDir = Valdrune::GetFunctionsDir();
            const QVector<XmlFunctionQt*>* functions = Valdrune::GetFunctionsList();
            bool override = !functions || functions->isEmpty();
            // One answer covers all shortcuts, and it is asked only if at least one name is
            // already taken. "No" leads to a rename dialog for each clash.
            if (!override) {
                bool common = false;
                for (const auto& item : importedShortcuts) {
                    if (FirstNamed<XmlFunctionQt>(functions, item.second->GetProperty(kName), nullptr))
                        common = true;
                }
                if (common)
                    override = AskYesNo(QStringLiteral("Override existing functions with the same names? [Yes][No]"));
            }
            // Functions already overwritten in this import. With two stored shortcuts named "Copy"
            // and two more in the archive, each import replaces a different one; without the set
            // the second would overwrite the first again.
            QSet<XmlFunctionQt*> overridden;
            auto saveScripts = [] {
                XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
                if (scripts && !scripts->IsClean())
                    scripts->Save();
            };
            // A failure is noted but does not stop the import: the shortcut still goes into the
            // store, or stays there if it was overwritten.
            auto upgradeAndSave = [&problems](XmlFunctionQt* shortcut) {
                if (!UpgradeImportedFunction(*shortcut) || !shortcut->IsClean())
                    problems << QStringLiteral("Error: Can't save Shortcut: ") + shortcut->GetProperty(kName);
            };
            for (auto& item : importedShortcuts) {
                std::unique_ptr<XmlFunctionQt> shortcut = std::move(item.second);
                shortcut->SetProperty(kTime, GetUniqueId());
                // Fetched again for each shortcut, because the previous round may have added to
                // the store or filled a list that was empty.
                functions = Valdrune::GetFunctionsList();
                if (!functions || functions->isEmpty()) {
                    MakeFileNameFree(shortcut.get(), functions, functionsDir, false);
                    upgradeAndSave(shortcut.get());
                    Valdrune::AddFunction(shortcut.release());
                    saveScripts();
                    continue;
                }
                for (XmlFunctionQt* loaded : *functions) {
                    // A stored function already uses this id. The import gets a new id and a file
                    // name to match, and the profile's keys follow; otherwise they would call the
                    // stored function, which may be a different one.
                    if (loaded->GetProperty(kId) == shortcut->GetProperty(kId)) {
                        const QString oldId = shortcut->GetProperty(kId);
                        const QString newId = GetUniqueFileName(shortcut.get(), true);
                        shortcut->SetProperty(kId, newId);
                        shortcut->SetFileName(newId + QStringLiteral(".xml"));
                        RetargetAssignments(target, oldId, newId);
                        break;
                    }
                }
                if (override) {
                    XmlFunctionQt* namesake = nullptr;
                    for (XmlFunctionQt* loaded : InFileNameOrder<XmlFunctionQt>(functions)) {
                        if (!overridden.contains(loaded) &&
                            loaded->GetProperty(kName) == shortcut->GetProperty(kName)) {
                            namesake = loaded;
                            break;
                        }
                    }
                    if (namesake) {
                        overridden.insert(namesake);
                        const QString oldId = shortcut->GetProperty(kId);
                        // The import takes the namesake's id before the copy, so keys of other
                        // profiles that call the namesake stay valid. The imported profile's keys
                        // follow in turn: an id "A" that clashed and became "B" ends as the
                        // namesake's "N".
                        shortcut->SetProperty(kId, namesake->GetProperty(kId));
                        RetargetAssignments(target, oldId, namesake->GetProperty(kId));
                        namesake->CopyContent(shortcut.get());
                        // The namesake was changed in place, without the store adding or removing
                        // anything, so its lookups are dropped before the upgrade runs.
                        Valdrune::InvalidateLookups();
                        upgradeAndSave(namesake);
                    } else {
                        MakeFileNameFree(shortcut.get(), functions, functionsDir, false);
                        upgradeAndSave(shortcut.get());
                        Valdrune::AddFunction(shortcut.release());
                    }
                } else {
                    bool cancelled = false;
                    while (FirstNamed<XmlFunctionQt>(Valdrune::GetFunctionsList(), shortcut->GetProperty(kName),
                                                     nullptr)) {
                        if (!RenameAccepted(
                                QStringLiteral("The function with same name already exists. Please rename this one"),
                                eRenameFunction, shortcut.get(), nullptr)) {
                            cancelled = true;
                            break;
                        }
                    }
                    // A shortcut whose rename was given up is discarded with its unique_ptr at the
                    // end of this round; the others still come in.
                    if (!cancelled) {
                        MakeFileNameFree(shortcut.get(), Valdrune::GetFunctionsList(), functionsDir, false);
                        upgradeAndSave(shortcut.get());
                        Valdrune::AddFunction(shortcut.release());
                    }
                }
                saveScripts();
            }
        }

        // The scripts map is rebuilt after a merge even if saving failed, as the merged scripts
        // are in memory by then.
        if (importedScripts && importedScripts->MergeIntoGlobalScripts()) {
            if (XmlCustomScripts* scripts = Valdrune::GetCustomScripts()) {
                if (!scripts->Save())
                    problems << QStringLiteral("Can't save the custom scripts");
            }
            RebuildCustomScriptsMap();
        }

        // Saved once its assignments name the shortcuts' final ids.
        if (stored && !stored->Save())
            problems << QStringLiteral("Can't save profile: ") + stored->GetFilePath();
    }

    Valdrune::MigrateFunctions();
    // Sorted before the comboboxes are refilled, since their rows follow the list's positions. The
    // import message is posted last, when the store and the lists agree.
    Valdrune::SortLists();
    if (m_Owner)
        m_Owner->UpdateQuickProfileCombos();
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_PROFILE_IMPORTED, QVariant(0), QVariant(0), QVariant(0),
                                                    QVariant(0));
    if (!problems.isEmpty())
        QMessageBox::warning(this, GetQString(50),
                             QStringLiteral("Some entries of the archive were not imported:\n") +
                                 problems.join(QLatin1Char('\n')),
                             QMessageBox::Ok);
    return true;
}

} // namespace ValdruneQt
