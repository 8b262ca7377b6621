/*
 * Fills a table with the store's shortcuts and acts on them. FillRows sorts the store's list and
 * supplies the names and kinds; SetRowWidgets gives a row its buttons, status and type, and
 * UpdateRow refreshes the rows of one shortcut. Each button handler goes from the clicked widget
 * to a row, then through the name cell in column 2 to the shortcut, and does nothing when that
 * yields null. Cloning and deleting change the store and then refill the table.
 */
#include "kshortcutswidget.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

#include "kddshortcutstabmimedata.h"
#include "kdragseam.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kfunctionversions.h"
#include "kmainwindowqt.h"
#include "krecipienteventqt.h"
#include "kshortcutsfunctionslist.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

namespace {

QString LayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    // With no current layout, the views are rebuilt under this default name.
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

bool AssignedInSelectedProfile(const XmlFunctionQt* shortcut)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    // Without a selected profile every shortcut counts as unassigned.
    return profile && !profile->GetKeysOfFunction(shortcut->GetProperty(QStringLiteral("id"))).isEmpty();
}

} // namespace

ShortCutsWidget::ShortCutsWidget(QWidget* parent) : ManagerListWidget(parent)
{
    SetTable(new ShortCutsFunctionsList(this), QStringLiteral("ShortCutsFunctions"));
    m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    EnsureIcons();
    // Rows are filled before the signals are connected, so filling is not taken for the user's
    // edits.
    FillRows();
    // Both cell signals whatever the table holds now: a rename later must
    // know the name it replaces.
    ConnectCellSignals();
}

ShortCutsWidget::~ShortCutsWidget() = default;

void ShortCutsWidget::EnsureIcons()
{
    if (m_StatusIcon.isNull()) {
        m_StatusIcon.addFile(IconFolder() + QStringLiteral("ValdruneState-24x24_n.png"), QSize(), QIcon::Normal,
                             QIcon::Off);
        m_StatusIcon.addFile(IconFolder() + QStringLiteral("ValdruneState-24x24_a.png"), QSize(), QIcon::Disabled,
                             QIcon::Off);
    }
    if (m_TypeIcons.isEmpty()) {
        const QSize size(ScaleToScreen(18), ScaleToScreen(18));
        const QMap<int, QString> files{{1105, QStringLiteral("ValdruneSingle-24x24.png")},
                                       {1106, QStringLiteral("ValdruneMulti-24x24.png")},
                                       {1108, QStringLiteral("ValdruneContext-24x24.png")}};
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QIcon icon;
            // The button that shows this icon is disabled, so the Disabled picture is the one
            // painted.
            icon.addFile(IconFolder() + it.value(), size, QIcon::Disabled);
            icon.addFile(IconFolder() + ActiveImage(it.value()), size, QIcon::Active);
            m_TypeIcons.insert(it.key(), icon);
        }
    }
}

QPixmap ShortCutsWidget::StatusPixmap(const XmlFunctionQt* shortcut, int extent)
{
    EnsureIcons();
    const QIcon::Mode mode = (shortcut && AssignedInSelectedProfile(shortcut)) ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = m_StatusIcon.pixmap(QSize(extent, extent), mode, QIcon::Off);
    // QIcon does not enlarge: a 24-pixel picture asked for at 36 comes back at 24, and the scaling
    // brings it to 36.
    return pixmap.scaled(extent, extent, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

void ShortCutsWidget::ReInitList()
{
    if (!m_Table)
        return;
    const SightPause pause(this);
    PrepareRefill();
    // Filling changes cells, and CellChanged would read each change as a rename, so the signal is
    // off until the rows are in place.
    ConnectCellChanged(false);
    FillRows();
    ConnectCellChanged(true);
}

void ShortCutsWidget::FillRows()
{
    const SightPause pause(this);
    QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    // This reorders the store's own list, not a copy, and the row callbacks below index it, so row
    // n is filled from entry n.
    if (list)
        SortByNameAndTime(*list);
    if (!list || list->isEmpty()) {
        m_Table->setRowCount(0);
        return;
    }
    EnsureIcons();
    FillTableRows(
        list->size(),
        [list](int row) { return std::pair<QString, QObject*>(list->at(row)->GetName(), list->at(row)); },
        [list](int row) { return KindText(list->at(row)->GetFunctionKind()); });
}

// Needs the row's name cell to lead to a shortcut already; a row whose shortcut is gone is left as
// it is.
void ShortCutsWidget::SetRowWidgets(int row)
{
    const XmlFunctionQt* shortcut = FunctionOfRow(row);
    if (!shortcut)
        return;
    const int extent = ScaleToScreen(18);
    const RowButtonMaker rowButton = RowButtons({QSize(extent, extent), true, false});
    SetEditButton(row, rowButton);
    SetStatusLabel(row, StatusPixmap(shortcut, extent), true);
    SetManageWidget(row, rowButton);
    SetTypeWidget(row, shortcut);
}

void ShortCutsWidget::SetTypeWidget(int row, const XmlFunctionQt* shortcut)
{
    QWidget* type = m_Table->cellWidget(row, 4);
    auto* icon = type ? type->findChild<QToolButton*>(QStringLiteral("m_TypeIcon")) : nullptr;
    auto* label = type ? type->findChild<QLabel*>() : nullptr;
    // A widget in column 4 is reused only if it has the expected name, icon button and label;
    // otherwise a new one replaces it, and setCellWidget deletes the old.
    if (!icon || !label || type->objectName() != QLatin1String("m_TypeWidget")) {
        m_Table->setCellWidget(row, 4, MakeTypeWidget(shortcut));
        return;
    }
    const int kind = shortcut->GetFunctionKind();
    const QIcon kindIcon = m_TypeIcons.value(kind);
    // Copies of one QIcon share a cache key, so an unchanged kind skips setting the icon again.
    if (icon->icon().cacheKey() != kindIcon.cacheKey())
        icon->setIcon(kindIcon);
    label->setText(KindText(kind));
}

QString ShortCutsWidget::KindText(int kind)
{
    // 1105 gives string 92, 1106 gives 145, and every other kind, such as 1108, gives 146.
    return GetQString(kind == 1105 ? 92 : kind == 1106 ? 145 : 146);
}

QWidget* ShortCutsWidget::MakeTypeWidget(const XmlFunctionQt* shortcut)
{
    auto* type = new QWidget(m_Table->viewport());
    type->setObjectName(QStringLiteral("m_TypeWidget"));
    auto* layout = new QHBoxLayout(type);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QToolButton(type);
    icon->setObjectName(QStringLiteral("m_TypeIcon"));
    icon->setEnabled(false);
    icon->setAutoRaise(true);
    // Polished before its sheet is set, as the row buttons are.
    icon->ensurePolished();
    icon->setStyleSheet(QStringLiteral("background:transparent"));
    icon->setIconSize(QSize(ScaleToScreen(18), ScaleToScreen(18)));
    const int kind = shortcut->GetFunctionKind();
    icon->setIcon(m_TypeIcons.value(kind));
    layout->addWidget(icon);
    auto* label = new QLabel(KindText(kind), type);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    layout->addWidget(label);
    return type;
}

void ShortCutsWidget::UpdateRow(XmlFunctionQt* shortcut)
{
    if (!shortcut || !m_Table)
        return;
    // The scan goes on after a match, so a shortcut shown in several rows is refreshed in all of
    // them.
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        QTableWidgetItem* name = m_Table->item(row, 2);
        if (!name || ShortCutsFunctionsList::FunctionOfItem(name) != shortcut)
            continue;
        // A row not seen yet gets its widgets, up to date, when it is; its
        // name is brought up to date now, as a row seen before has it.
        if (!IsRowMade(row)) {
            SetNameQuietly(name, shortcut->GetName());
            continue;
        }
        if (auto* status = qobject_cast<QLabel*>(m_Table->cellWidget(row, 1))) {
            status->setPixmap(StatusPixmap(shortcut, PixmapExtent(status)));
            SetNameQuietly(name, shortcut->GetName());
        }
        SetTypeWidget(row, shortcut);
    }
}

XmlFunctionQt* ShortCutsWidget::FunctionOfRow(int row) const
{
    return ShortCutsFunctionsList::FunctionOfItem(m_Table->item(row, 2));
}

void ShortCutsWidget::CellChanged(int row, int column)
{
    Q_UNUSED(column);
    XmlFunctionQt* shortcut = FunctionOfRow(row);
    QString text;
    QString oldName;
    // An empty name is refused: the stored one comes back at once.
    if (!TakeRename(row, shortcut, shortcut ? shortcut->GetName() : QString(), false, text, oldName))
        return;
    // The name is stored before the recipient is checked, so the rename stands even if no event
    // can be posted.
    shortcut->SetProperty(QStringLiteral("name"), text);
    if (!EnsureRecipient())
        return;
    // The document already holds the new name, so the old one has to travel in the event, beside
    // the id.
    RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_RENAMED, QVariant(0),
                                                QVariant(shortcut->GetProperty(QStringLiteral("id"))),
                                                QVariant(oldName), QVariant(-1));
}

void ShortCutsWidget::EditButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfCellWidget(button));
    if (!shortcut)
        return;
    // Selected first, so that the rebuilt views and the tab opened below can find the new
    // selection.
    Valdrune::SetSelectedFunction(shortcut);
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_REINIT_VIEWS);
    if (mainWindow && mainWindow->GetMainTabWidget() && mainWindow->GetFunctionsTab())
        mainWindow->GetMainTabWidget()->setCurrentWidget(mainWindow->GetFunctionsTab());
}

void ShortCutsWidget::CloneButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfManageButton(button));
    if (!shortcut)
        return;
    Valdrune::DuplicateFunction(shortcut);
    // A refill rather than UpdateRow, because the copy needs a row of its own at its sorted place.
    ReInitList();
}

void ShortCutsWidget::SaveButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfManageButton(button));
    if (!shortcut)
        return;
    shortcut->Save();
    UpdateRow(shortcut);
}

void ShortCutsWidget::ExportButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfManageButton(button));
    if (!shortcut)
        return;
    // The shortcut is only read: its text, with the custom scripts it names, is made in the
    // callback, and a separate empty document is passed for the export.
    XmlFunctionQt temporary{QString()};
    ExportDocument(temporary, QStringLiteral("Export Current Shortcut"),
                   [shortcut] { return GetExportText(*shortcut, Valdrune::GetCustomScripts()); });
}

void ShortCutsWidget::DeleteButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfManageButton(button));
    if (!shortcut)
        return;
    // The editor's combobox and the assignment tabs let go of the shortcut while it is still in
    // the store; after RemoveFunction the pointer is not used again. The table is then refilled
    // and the views rebuilt from what is left.
    MainWindowQt::RemoveFunctionFromEditorCombobox(shortcut);
    MainWindowQt::ClearFunctionFromAssignmentTabs(shortcut);
    Valdrune::RemoveFunction(shortcut);
    ReInitList();
    MainWindowQt::ReInitViews(LayoutName(), eReInitAll);
}

void ShortCutsWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // QWidget's handler ignores the press, so Qt offers it to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(DDShortcutsTabMimeData::Create());
    drag->setPixmap(DragSeam::TextPixmap(QStringLiteral("Shortcuts"), this, false));
    DragSeam::Exec(drag);
}

} // namespace ValdruneQt
