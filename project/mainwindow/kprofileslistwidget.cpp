/*
 * Shows the loaded profiles as table rows and carries renames and button clicks back to the
 * profile objects. A fill sorts the core store's list in place and hands names and objects to the
 * shared table code, while SetRowWidgets supplies a row's status, buttons and type. Handlers find
 * their profile through the name item in column 2, not through the row's position in the list.
 * Clone and delete change the store and then refill the table; rename and edit post
 * WM_PROFILE_CHANGED.
 */
#include "kprofileslistwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTabWidget>
#include <QToolButton>

#include "kfunctions.h"
#include "kmainwindowqt.h"
#include "kprofilesmanagerlist.h"
#include "kprofiletab.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"

namespace ValdruneQt {

namespace {

const QString kTime = QStringLiteral("time");

// Protection goes by the "time" id, not by the name. The profile must not be null, here and in
// InQuickSlot.
bool IsProtected(const XmlProfileQt* profile)
{
    return ProtectedProfileIds.contains(profile->GetProperty(kTime));
}

// Compares objects, not names, over slots 0 to 5, so a profile with the same name in a slot does
// not count.
bool InQuickSlot(const XmlProfileQt* profile)
{
    for (int slot = 0; slot < 6; ++slot) {
        if (Valdrune::GetQuickProfile(slot) == profile)
            return true;
    }
    return false;
}

QString LayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

} // namespace

ProfilesListWidget::ProfilesListWidget(QWidget* parent) : ManagerListWidget(parent)
{
    SetTable(new ProfilesManagerList(this), QStringLiteral("ProfilesManagerList"));
    // Filled before the cell signals are connected, so that names written by the fill are not
    // taken for renames.
    FillRows(true);
    // Both cell signals whatever the table holds now: a rename later must
    // know the name it replaces.
    ConnectCellSignals();
}

ProfilesListWidget::~ProfilesListWidget() = default;

// Loads the images at first use; a non-null icon is not loaded again. Each icon carries two states
// as icon modes: Normal is the protected lock or the profile in a quick slot, Disabled the
// opposite. Nothing is really disabled.
void ProfilesListWidget::EnsureIcons()
{
    if (m_LockIcon.isNull()) {
        m_LockIcon.addFile(IconFolder() + QStringLiteral("ValdruneLockRed-24x24.png"), QSize(), QIcon::Normal);
        m_LockIcon.addFile(IconFolder() + QStringLiteral("ValdruneLockGreen-24x24.png"), QSize(), QIcon::Disabled);
    }
    if (m_StatusIcon.isNull()) {
        m_StatusIcon.addFile(IconFolder() + QStringLiteral("ValdruneState-24x24_n.png"), QSize(), QIcon::Normal);
        m_StatusIcon.addFile(IconFolder() + QStringLiteral("ValdruneState-24x24_a.png"), QSize(), QIcon::Disabled);
    }
}

QPixmap ProfilesListWidget::StatusPixmap(const XmlProfileQt* profile, int extent)
{
    EnsureIcons();
    const QPixmap pixmap =
        m_StatusIcon.pixmap(QSize(extent, extent), InQuickSlot(profile) ? QIcon::Normal : QIcon::Disabled);
    // An icon may deliver a smaller pixmap than asked for, since it does not enlarge its images: a
    // 24 pixel image asked for at 30 stays 24. The scaling brings it up to the wanted extent.
    return pixmap.scaled(extent, extent, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

QPixmap ProfilesListWidget::LockPixmap(const XmlProfileQt* profile, int extent)
{
    EnsureIcons();
    return m_LockIcon.pixmap(QSize(extent, extent), IsProtected(profile) ? QIcon::Normal : QIcon::Disabled);
}

void ProfilesListWidget::ReInitList()
{
    const SightPause pause(this);
    PrepareRefill();
    // The fill writes names into cells, which CellChanged would otherwise treat as renames by the
    // user. The signal has to come back on afterwards, or later renames are lost.
    ConnectCellChanged(false);
    FillRows(false);
    ConnectCellChanged(true);
}

void ProfilesListWidget::FillRows(bool hoverImages)
{
    const SightPause pause(this);
    QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    // This reorders the store's own list, not a copy, so other users of the list see the new order
    // too.
    if (list)
        SortByNameAndTime(*list);
    if (!list || list->isEmpty()) {
        m_Table->setRowCount(0);
        return;
    }
    EnsureIcons();
    // Rows whose buttons look otherwise (the constructor's hover images)
    // get new ones.
    m_HoverImages = hoverImages;
    // SetRowWidgets reads m_HoverImages, so the member is set before rows are filled. Row r stands
    // for list entry r, which holds only because the sort is already done.
    FillTableRows(
        list->size(),
        [list](int row) { return std::pair<QString, QObject*>(list->at(row)->GetName(), list->at(row)); },
        [list](int row) { return TypeTitle(list->at(row)); });
}

void ProfilesListWidget::SetRowWidgets(int row)
{
    const XmlProfileQt* profile = ProfileOfRow(row);
    if (!profile)
        return;
    const int extent = ScaleToScreen(18);
    // Both hover settings come from the last fill, so a row that gets its widgets later matches
    // the others.
    const RowButtonMaker rowButton = RowButtons({QSize(), m_HoverImages, m_HoverImages});
    SetStatusLabel(row, StatusPixmap(profile, extent), false);
    SetEditButton(row, rowButton);
    SetTypeWidget(row, profile, extent);
    SetManageWidget(row, rowButton);
}

void ProfilesListWidget::SetTypeWidget(int row, const XmlProfileQt* profile, int extent)
{
    const QString titleText = TypeTitle(profile);
    QWidget* type = m_Table->cellWidget(row, 4);
    auto* lock = type ? type->findChild<QLabel*>(QStringLiteral("ManagerProfileTypeLabel")) : nullptr;
    auto* title = type ? type->findChild<QLabel*>(QStringLiteral("ManagerProfileTitleLabel")) : nullptr;
    // Labels found by their object names are reused, so repeated calls do not pile up widgets.
    // UpdateRow looks for the same names: changing one here alone would leave its rows stale.
    if (lock && title) {
        ShowPixmap(lock, LockPixmap(profile, extent));
        title->setText(titleText);
        return;
    }
    type = new QWidget(m_Table->viewport());
    auto* typeLayout = new QHBoxLayout(type);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    lock = new QLabel(type);
    lock->setObjectName(QStringLiteral("ManagerProfileTypeLabel"));
    lock->setPixmap(LockPixmap(profile, extent));
    lock->setAlignment(Qt::AlignCenter);
    lock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    title = new QLabel(titleText, type);
    title->setObjectName(QStringLiteral("ManagerProfileTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    typeLayout->addWidget(lock);
    typeLayout->addWidget(title);
    // The expanding spacer takes up the spare width and keeps lock and title at the left.
    typeLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Expanding));
    // The table takes ownership of the widget and drops the one the cell had before.
    m_Table->setCellWidget(row, 4, type);
}

// Only the profile with the host default's id gets the host title, whatever its name is.
QString ProfilesListWidget::TypeTitle(const XmlProfileQt* profile)
{
    return profile->GetProperty(kTime) == HostDefaultProfileId ? QStringLiteral("3dsMax") : QStringLiteral("Valdrune");
}

void ProfilesListWidget::UpdateRow(XmlProfileQt* profile)
{
    if (!profile)
        return;
    // The search goes on after a match, so further rows of the same profile would be refreshed
    // too.
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        QTableWidgetItem* name = m_Table->item(row, 2);
        if (!name || ProfilesManagerList::ProfileOfItem(name) != profile)
            continue;
        // A row not seen yet gets its widgets, up to date, when it is; its
        // name is brought up to date now, as a row seen before has it.
        if (!IsRowMade(row)) {
            SetNameQuietly(name, profile->GetName());
            continue;
        }
        QWidget* type = m_Table->cellWidget(row, 4);
        if (auto* lock = type ? type->findChild<QLabel*>(QStringLiteral("ManagerProfileTypeLabel")) : nullptr) {
            // The size comes from the label that is already there, not from a newly scaled value
            // as in SetRowWidgets.
            lock->setPixmap(LockPixmap(profile, PixmapExtent(lock)));
            SetNameQuietly(name, profile->GetName());
        }
        if (auto* title = type ? type->findChild<QLabel*>(QStringLiteral("ManagerProfileTitleLabel")) : nullptr)
            title->setText(TypeTitle(profile));
        if (auto* status = qobject_cast<QLabel*>(m_Table->cellWidget(row, 1)))
            status->setPixmap(StatusPixmap(profile, PixmapExtent(status)));
    }
}

// Gives the profile behind the name item; the callers check the result for null before they use
// it.
XmlProfileQt* ProfilesListWidget::ProfileOfRow(int row) const
{
    return ProfilesManagerList::ProfileOfItem(m_Table->item(row, 2));
}

void ProfilesListWidget::CellChanged(int row, int column)
{
    Q_UNUSED(column);
    XmlProfileQt* profile = ProfileOfRow(row);
    QString text;
    QString oldName;
    // A protected profile keeps its name, and an empty name is refused: the
    // stored name comes back at once, and nothing is posted.
    if (!TakeRename(row, profile, profile ? profile->GetName() : QString(), profile && IsProtected(profile), text,
                    oldName))
        return;
    // Reached only when TakeRename accepts the edit; it must refuse a row without a profile,
    // because the pointer is used unchecked from here.
    profile->SetName(text);
    if (!EnsureRecipient())
        return;
    // The profile already has its new name, so the message carries the old one along, with the
    // "time" id to tell which profile it was.
    RecipientEventQt::postEventWMWithParameters(WM_PROFILE_CHANGED, QVariant(0), QVariant(profile->GetProperty(kTime)),
                                                QVariant(oldName), QVariant(-1));
}

void ProfilesListWidget::EditButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfCellWidget(button));
    if (!profile)
        return;
    // The profile is chosen here, not through a slot: no slot stays active.
    if (mainWindow && mainWindow->GetProfileTab())
        mainWindow->GetProfileTab()->UncheckQuickProfiles(-1);
    // The message below has no parameters to name the profile, so the selection is stored before
    // it is posted. The page is switched last.
    Valdrune::SetSelectedProfile(profile);
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_PROFILE_CHANGED);
    if (mainWindow && mainWindow->GetMainTabWidget() && mainWindow->GetProfileTab())
        mainWindow->GetMainTabWidget()->setCurrentWidget(mainWindow->GetProfileTab());
}

void ProfilesListWidget::CloneButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfManageButton(button));
    if (!profile)
        return;
    Valdrune::DuplicateProfile(profile);
    // A refill, not an added row, puts the copy at its place in the sort order.
    ReInitList();
}

void ProfilesListWidget::SaveButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfManageButton(button));
    if (!profile)
        return;
    profile->Save();
    // Saving does not change which profiles are listed, so refreshing this profile's row is
    // enough.
    UpdateRow(profile);
}

void ProfilesListWidget::ExportButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfManageButton(button));
    if (!profile)
        return;
    // The export works on an empty temporary document and gets the text from the listed profile
    // through ToString.
    XmlProfileQt temporary{QString()};
    ExportDocument(temporary, QStringLiteral("Export Current Profile"), [profile] { return profile->ToString(); });
}

void ProfilesListWidget::DeleteButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfManageButton(button));
    // Protected profiles are refused here as well, whatever state the button is in.
    if (!profile || IsProtected(profile))
        return;
    // Noted before anything is removed, because the steps below can change the selection and the
    // answer is needed at the end.
    const bool selected = Valdrune::GetSelectedProfile() == profile;
    // The Profile page lets go of it first, while it is still listed: the
    // card drops its row (and shows the next profile when it was the
    // selected one), a slot that showed it is unchecked and emptied.
    if (mainWindow && mainWindow->GetProfileTab())
        mainWindow->GetProfileTab()->RemoveProfileItem(profile);
    // Slots that name it in the settings without showing it let go too.
    if (XmlValdruneQt* settings = Valdrune::GetMainSettings()) {
        // Settings name a slot's profile by its "time" id, and "0" marks an empty slot. If slots 1
        // and 4 both hold this id, both are switched off and emptied, since the loop does not stop
        // at the first match.
        const QString time = profile->GetProperty(kTime);
        for (int slot = 0; slot < 6; ++slot) {
            if (settings->GetQuickProfile(slot) == time) {
                settings->SetQuickProfileActive(slot, false);
                settings->SetQuickProfile(slot, QStringLiteral("0"));
            }
        }
    }
    // The page and the settings have let go by now. The pointer must not be used after this call;
    // what is still needed was read into selected beforehand.
    Valdrune::RemoveProfile(profile);
    // The table is refilled only after the removal, since it is built from the store's list and
    // would otherwise show the profile again.
    ReInitList();
    MainWindowQt::ReInitViews(LayoutName(), eReInitAll);
    // Without a selected profile the refresh keeps the pages of the deleted
    // one's keys: they go as well.
    if (selected)
        MainWindowQt::RebuildAssignmentTabs();
    // The combos come last, when neither the store nor the slot settings name the deleted profile.
    if (mainWindow && mainWindow->GetProfileTab())
        mainWindow->GetProfileTab()->UpdateQuickProfileCombos();
}

} // namespace ValdruneQt
