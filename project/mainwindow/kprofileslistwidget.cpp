#include "kprofileslistwidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "kdialogseam.h"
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

constexpr int kDocumentRole = Qt::UserRole + 4;
const QString kIconFolder = QStringLiteral(":/Icons/24x24/UI/Icons/");
const QString kTime = QStringLiteral("time");

bool IsProtected(const XmlProfileQt* profile)
{
    return ProtectedProfileIds.contains(profile->GetProperty(kTime));
}

bool InQuickSlot(const XmlProfileQt* profile)
{
    for (int slot = 0; slot < 6; ++slot) {
        if (Valdrune::GetQuickProfile(slot) == profile)
            return true;
    }
    return false;
}

QToolButton* RowButton(const QString& objectName, const QString& file, bool hoverImage, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    QIcon icon;
    icon.addFile(kIconFolder + file, QSize(), QIcon::Normal);
    if (hoverImage) {
        QString active = file;
        active.insert(active.size() - 4, QLatin1Char('a'));
        icon.addFile(kIconFolder + active, QSize(), QIcon::Active);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("background:transparent"));
    return button;
}

QString LayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

const QStringList kHeaders{QStringLiteral("Edit"), QStringLiteral("Status"), QStringLiteral("Name"),
                           QStringLiteral("Manage"), QStringLiteral("Type")};

} // namespace

ProfilesListWidget::ProfilesListWidget(QWidget* parent) : QWidget(parent)
{
    m_Table = new ProfilesManagerList(this);
    m_Table->setObjectName(QStringLiteral("ProfilesManagerList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Table);
    m_Table->setColumnCount(5);
    m_Table->setHorizontalHeaderLabels(kHeaders);
    FillRows(true);
    // Both cell signals whatever the table holds now: a rename later must
    // know the name it replaces.
    connect(m_Table, &QTableWidget::cellDoubleClicked, this, &ProfilesListWidget::CellDoubleClicked);
    ConnectCellChanged(true);
}

ProfilesListWidget::~ProfilesListWidget() = default;

QTableWidget* ProfilesListWidget::GetTable() const
{
    return m_Table;
}

void ProfilesListWidget::EnsureIcons()
{
    if (m_LockIcon.isNull()) {
        m_LockIcon.addFile(kIconFolder + QStringLiteral("ValdruneLockRed-24x24.png"), QSize(), QIcon::Normal);
        m_LockIcon.addFile(kIconFolder + QStringLiteral("ValdruneLockGreen-24x24.png"), QSize(), QIcon::Disabled);
    }
    if (m_StatusIcon.isNull()) {
        m_StatusIcon.addFile(kIconFolder + QStringLiteral("ValdruneState-24x24_n.png"), QSize(), QIcon::Normal);
        m_StatusIcon.addFile(kIconFolder + QStringLiteral("ValdruneState-24x24_a.png"), QSize(), QIcon::Disabled);
    }
}

QPixmap ProfilesListWidget::StatusPixmap(const XmlProfileQt* profile, int extent)
{
    EnsureIcons();
    const QPixmap pixmap =
        m_StatusIcon.pixmap(QSize(extent, extent), InQuickSlot(profile) ? QIcon::Normal : QIcon::Disabled);
    return pixmap.scaled(extent, extent, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

QPixmap ProfilesListWidget::LockPixmap(const XmlProfileQt* profile, int extent)
{
    EnsureIcons();
    return m_LockIcon.pixmap(QSize(extent, extent), IsProtected(profile) ? QIcon::Normal : QIcon::Disabled);
}

void ProfilesListWidget::ConnectCellChanged(bool on)
{
    if (on && !m_CellChangedConnected)
        connect(m_Table, &QTableWidget::cellChanged, this, &ProfilesListWidget::CellChanged);
    else if (!on && m_CellChangedConnected)
        disconnect(m_Table, &QTableWidget::cellChanged, this, &ProfilesListWidget::CellChanged);
    m_CellChangedConnected = on;
}

void ProfilesListWidget::ReInitList()
{
    m_Table->clearContents();
    while (m_Table->rowCount() > 0)
        m_Table->removeRow(0);
    m_Table->setColumnCount(5);
    m_Table->setHorizontalHeaderLabels(kHeaders);
    m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ConnectCellChanged(false);
    FillRows(false);
    ConnectCellChanged(true);
}

void ProfilesListWidget::FillRows(bool hoverImages)
{
    QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    if (!list)
        return;
    std::sort(list->begin(), list->end(),
              [](const XmlProfileQt* a, const XmlProfileQt* b) { return ProfileLessThan(a, b); });
    if (list->isEmpty())
        return;
    const bool wasConnected = m_CellChangedConnected;
    ConnectCellChanged(false);
    m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_Table->verticalHeader()->setDefaultSectionSize(ScaleToScreen(20));
    m_Table->setRowCount(list->size());
    for (int row = 0; row < list->size(); ++row)
        m_Table->setItem(row, 2, new QTableWidgetItem);
    EnsureIcons();
    const int extent = ScaleToScreen(18);
    for (int row = 0; row < list->size(); ++row) {
        XmlProfileQt* profile = list->at(row);
        QTableWidgetItem* name = m_Table->item(row, 2);
        name->setText(profile->GetName());
        name->setData(kDocumentRole, QVariant::fromValue<QObject*>(profile));

        auto* status = new QLabel;
        status->setAlignment(Qt::AlignCenter);
        status->setPixmap(StatusPixmap(profile, extent));
        m_Table->setCellWidget(row, 1, status);

        QToolButton* edit = RowButton(QStringLiteral("m_Edit"), QStringLiteral("ValdruneEdit-24x24.png"),
                                      hoverImages, nullptr);
        connect(edit, &QToolButton::clicked, this, [this, edit] { EditButton(edit); });
        m_Table->setCellWidget(row, 0, edit);

        auto* type = new QWidget;
        auto* typeLayout = new QHBoxLayout(type);
        typeLayout->setContentsMargins(0, 0, 0, 0);
        auto* lock = new QLabel(type);
        lock->setObjectName(QStringLiteral("ManagerProfileTypeLabel"));
        lock->setPixmap(LockPixmap(profile, extent));
        lock->setAlignment(Qt::AlignCenter);
        lock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* title = new QLabel(profile->GetProperty(kTime) == HostDefaultProfileId ? QStringLiteral("3dsMax")
                                                                                       : QStringLiteral("Valdrune"),
                                 type);
        title->setObjectName(QStringLiteral("ManagerProfileTitleLabel"));
        title->setAlignment(Qt::AlignCenter);
        title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        typeLayout->addWidget(lock);
        typeLayout->addWidget(title);
        typeLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Expanding));
        m_Table->setCellWidget(row, 4, type);

        auto* manage = new QWidget;
        manage->setObjectName(QStringLiteral("m_ManageWidget"));
        auto* manageLayout = new QHBoxLayout(manage);
        manageLayout->setContentsMargins(0, 0, 0, 0);
        manageLayout->setSpacing(0);
        struct Entry {
            const char* name;
            const char* file;
            void (ProfilesListWidget::*handler)(QObject*);
        };
        const Entry entries[] = {{"m_Clone", "ValdruneClone-24x24.png", &ProfilesListWidget::CloneButton},
                                 {"m_Save", "ValdruneSave-24x24.png", &ProfilesListWidget::SaveButton},
                                 {"m_Export", "ValdruneExport-24x24.png", &ProfilesListWidget::ExportButton},
                                 {"m_Delete", "ValdruneDel-24x24.png", &ProfilesListWidget::DeleteButton}};
        for (const Entry& entry : entries) {
            QToolButton* button =
                RowButton(QLatin1String(entry.name), QLatin1String(entry.file), hoverImages, manage);
            auto handler = entry.handler;
            connect(button, &QToolButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
            manageLayout->addWidget(button);
        }
        m_Table->setCellWidget(row, 3, manage);
    }
    m_Table->verticalHeader()->hide();
    m_Table->hide();
    m_Table->resizeColumnsToContents();
    m_Table->show();
    m_Table->setSelectionMode(QAbstractItemView::NoSelection);
    m_Table->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_Table->setFocusPolicy(Qt::NoFocus);
    m_Table->viewport()->setFocusPolicy(Qt::NoFocus);
    m_Table->setMouseTracking(false);
    m_Table->viewport()->setMouseTracking(false);
    m_Table->setAttribute(Qt::WA_Hover, false);
    m_Table->viewport()->setAttribute(Qt::WA_Hover, false);
    QHeaderView* header = m_Table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::Stretch);
    ConnectCellChanged(wasConnected);
}

void ProfilesListWidget::UpdateRow(XmlProfileQt* profile)
{
    if (!profile)
        return;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        QTableWidgetItem* name = m_Table->item(row, 2);
        if (!name || ProfilesManagerList::ProfileOfItem(name) != profile)
            continue;
        QWidget* type = m_Table->cellWidget(row, 4);
        if (auto* lock = type ? type->findChild<QLabel*>(QStringLiteral("ManagerProfileTypeLabel")) : nullptr) {
            const QPixmap current = lock->pixmap(Qt::ReturnByValue);
            const int extent = !current.isNull() ? current.width() : ScaleToScreen(18);
            lock->setPixmap(LockPixmap(profile, extent));
            if (name->text() != profile->GetName()) {
                const QSignalBlocker blocker(m_Table);
                name->setText(profile->GetName());
            }
        }
        if (auto* title = type ? type->findChild<QLabel*>(QStringLiteral("ManagerProfileTitleLabel")) : nullptr)
            title->setText(profile->GetProperty(kTime) == HostDefaultProfileId ? QStringLiteral("3dsMax")
                                                                                 : QStringLiteral("Valdrune"));
        if (auto* status = qobject_cast<QLabel*>(m_Table->cellWidget(row, 1))) {
            const QPixmap current = status->pixmap(Qt::ReturnByValue);
            const int extent = !current.isNull() ? current.width() : ScaleToScreen(18);
            status->setPixmap(StatusPixmap(profile, extent));
        }
    }
}

XmlProfileQt* ProfilesListWidget::ProfileOfRow(int row) const
{
    return ProfilesManagerList::ProfileOfItem(m_Table->item(row, 2));
}

int ProfilesListWidget::RowOfCellWidget(const QObject* widget) const
{
    if (!widget)
        return -1;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        for (int column = 0; column < m_Table->columnCount(); ++column) {
            if (m_Table->cellWidget(row, column) == widget)
                return row;
        }
    }
    return -1;
}

void ProfilesListWidget::CellDoubleClicked(int row, int column)
{
    if (m_Table->rowCount() == 0 || column != 2)
        return;
    if (QTableWidgetItem* item = m_Table->item(row, column))
        m_RememberedName = item->text();
}

void ProfilesListWidget::CellChanged(int row, int column)
{
    Q_UNUSED(column);
    if (m_Table->rowCount() == 0)
        return;
    QTableWidgetItem* item = m_Table->item(row, 2);
    if (!item)
        return;
    XmlProfileQt* profile = ProfileOfRow(row);
    if (!profile) {
        const QSignalBlocker blocker(m_Table);
        item->setText(QString());
        return;
    }
    const QString stored = profile->GetName();
    const QString text = item->text();
    // A protected profile keeps its name, and an empty name is refused: the
    // stored name comes back at once, and nothing is posted.
    if (IsProtected(profile) || text.isEmpty()) {
        const QSignalBlocker blocker(m_Table);
        item->setText(stored);
        return;
    }
    if (text == stored)
        return;
    const QString oldName = m_RememberedName.isEmpty() ? stored : m_RememberedName;
    profile->SetName(text);
    if (!EnsureRecipient())
        return;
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
    Valdrune::SetSelectedProfile(profile);
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_PROFILE_CHANGED);
    if (mainWindow && mainWindow->GetMainTabWidget() && mainWindow->GetProfileTab())
        mainWindow->GetMainTabWidget()->setCurrentWidget(mainWindow->GetProfileTab());
}

void ProfilesListWidget::CloneButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfCellWidget(button ? button->parent() : nullptr));
    if (!profile)
        return;
    Valdrune::DuplicateProfile(profile);
    ReInitList();
}

void ProfilesListWidget::SaveButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfCellWidget(button ? button->parent() : nullptr));
    if (!profile)
        return;
    profile->Save();
    UpdateRow(profile);
}

void ProfilesListWidget::ExportButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfCellWidget(button ? button->parent() : nullptr));
    if (!profile)
        return;
    auto temporary = std::make_unique<XmlProfileQt>(QString());
    const QString path = DialogSeam::GetSaveFileName(
        this, QStringLiteral("Export Current Profile"),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QStringLiteral("Xml files (*.xml)"));
    if (path.isEmpty())
        return;
    temporary->SetContent(profile->ToString());
    temporary->SaveToFile(path);
}

void ProfilesListWidget::DeleteButton(QObject* button)
{
    XmlProfileQt* profile = ProfileOfRow(RowOfCellWidget(button ? button->parent() : nullptr));
    if (!profile || IsProtected(profile))
        return;
    const bool selected = Valdrune::GetSelectedProfile() == profile;
    // The Profile page lets go of it first, while it is still listed: the
    // card drops its row (and shows the next profile when it was the
    // selected one), a slot that showed it is unchecked and emptied.
    if (mainWindow && mainWindow->GetProfileTab())
        mainWindow->GetProfileTab()->RemoveProfileItem(profile);
    // Slots that name it in the settings without showing it let go too.
    if (XmlValdruneQt* settings = Valdrune::GetMainSettings()) {
        const QString time = profile->GetProperty(kTime);
        for (int slot = 0; slot < 6; ++slot) {
            if (settings->GetQuickProfile(slot) == time) {
                settings->SetQuickProfileActive(slot, false);
                settings->SetQuickProfile(slot, QStringLiteral("0"));
            }
        }
    }
    Valdrune::RemoveProfile(profile);
    ReInitList();
    MainWindowQt::ReInitViews(LayoutName(), eReInitAll);
    // Without a selected profile the refresh keeps the pages of the deleted
    // one's keys: they go as well.
    if (selected)
        MainWindowQt::RebuildAssignmentTabs();
    if (mainWindow && mainWindow->GetProfileTab())
        mainWindow->GetProfileTab()->UpdateQuickProfileCombos();
}

} // namespace ValdruneQt
