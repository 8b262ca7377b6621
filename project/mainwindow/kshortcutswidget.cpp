#include "kshortcutswidget.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "kddshortcutstabmimedata.h"
#include "kdialogseam.h"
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

constexpr int kDocumentRole = Qt::UserRole + 4;
const QString kIconFolder = QStringLiteral(":/Icons/24x24/UI/Icons/");

// The image of the active mode: "a" before ".png".
QString ActiveImage(const QString& file)
{
    QString active = file;
    active.insert(active.size() - 4, QLatin1Char('a'));
    return active;
}

QToolButton* RowButton(const QString& objectName, const QString& file, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    QIcon icon;
    const QSize size(ScaleToScreen(18), ScaleToScreen(18));
    icon.addFile(kIconFolder + file, size, QIcon::Normal);
    icon.addFile(kIconFolder + ActiveImage(file), size, QIcon::Active);
    button->setIcon(icon);
    button->setIconSize(size);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("background:transparent"));
    return button;
}

QString LayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

bool AssignedInSelectedProfile(const XmlFunctionQt* shortcut)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    return profile && !profile->GetKeysOfFunction(shortcut->GetProperty(QStringLiteral("id"))).isEmpty();
}

} // namespace

ShortCutsWidget::ShortCutsWidget(QWidget* parent) : QWidget(parent)
{
    m_Table = new ShortCutsFunctionsList(this);
    m_Table->setObjectName(QStringLiteral("ShortCutsFunctions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Table);
    m_Table->setColumnCount(5);
    m_Table->setHorizontalHeaderLabels({QStringLiteral("Edit"), QStringLiteral("Status"), QStringLiteral("Name"),
                                        QStringLiteral("Manage"), QStringLiteral("Type")});
    m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    EnsureIcons();
    FillRows();
    // Both cell signals whatever the table holds now: a rename later must
    // know the name it replaces.
    connect(m_Table, &QTableWidget::cellDoubleClicked, this, &ShortCutsWidget::CellDoubleClicked);
    ConnectCellChanged(true);
}

ShortCutsWidget::~ShortCutsWidget() = default;

QTableWidget* ShortCutsWidget::GetTable() const
{
    return m_Table;
}

void ShortCutsWidget::EnsureIcons()
{
    if (m_StatusIcon.isNull()) {
        m_StatusIcon.addFile(kIconFolder + QStringLiteral("ValdruneState-24x24_n.png"), QSize(), QIcon::Normal,
                             QIcon::Off);
        m_StatusIcon.addFile(kIconFolder + QStringLiteral("ValdruneState-24x24_a.png"), QSize(), QIcon::Disabled,
                             QIcon::Off);
    }
    if (m_TypeIcons.isEmpty()) {
        const QSize size(ScaleToScreen(18), ScaleToScreen(18));
        const QMap<int, QString> files{{1105, QStringLiteral("ValdruneSingle-24x24.png")},
                                       {1106, QStringLiteral("ValdruneMulti-24x24.png")},
                                       {1108, QStringLiteral("ValdruneContext-24x24.png")}};
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QIcon icon;
            icon.addFile(kIconFolder + it.value(), size, QIcon::Disabled);
            icon.addFile(kIconFolder + ActiveImage(it.value()), size, QIcon::Active);
            m_TypeIcons.insert(it.key(), icon);
        }
    }
}

QPixmap ShortCutsWidget::StatusPixmap(const XmlFunctionQt* shortcut, int extent)
{
    EnsureIcons();
    const QIcon::Mode mode = (shortcut && AssignedInSelectedProfile(shortcut)) ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = m_StatusIcon.pixmap(QSize(extent, extent), mode, QIcon::Off);
    return pixmap.scaled(extent, extent, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

void ShortCutsWidget::ConnectCellChanged(bool on)
{
    if (on && !m_CellChangedConnected)
        connect(m_Table, &QTableWidget::cellChanged, this, &ShortCutsWidget::CellChanged);
    else if (!on && m_CellChangedConnected)
        disconnect(m_Table, &QTableWidget::cellChanged, this, &ShortCutsWidget::CellChanged);
    m_CellChangedConnected = on;
}

void ShortCutsWidget::ReInitList()
{
    if (!m_Table)
        return;
    m_Table->clearContents();
    while (m_Table->rowCount() > 0)
        m_Table->removeRow(0);
    m_Table->setColumnCount(5);
    m_Table->setHorizontalHeaderLabels({QStringLiteral("Edit"), QStringLiteral("Status"), QStringLiteral("Name"),
                                        QStringLiteral("Manage"), QStringLiteral("Type")});
    m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ConnectCellChanged(false);
    FillRows();
    ConnectCellChanged(true);
}

void ShortCutsWidget::FillRows()
{
    QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    if (!list)
        return;
    std::sort(list->begin(), list->end(),
              [](const XmlFunctionQt* a, const XmlFunctionQt* b) { return FunctionLessThan(a, b); });
    if (list->isEmpty())
        return;
    const bool wasConnected = m_CellChangedConnected;
    ConnectCellChanged(false);
    EnsureIcons();
    m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_Table->verticalHeader()->setDefaultSectionSize(ScaleToScreen(20));
    m_Table->setRowCount(list->size());
    const int extent = ScaleToScreen(18);
    for (int row = 0; row < list->size(); ++row) {
        XmlFunctionQt* shortcut = list->at(row);
        auto* name = new QTableWidgetItem(shortcut->GetName());
        name->setData(kDocumentRole, QVariant::fromValue<QObject*>(shortcut));
        m_Table->setItem(row, 2, name);

        QToolButton* edit = RowButton(QStringLiteral("m_Edit"), QStringLiteral("ValdruneEdit-24x24.png"), nullptr);
        connect(edit, &QToolButton::clicked, this, [this, edit] { EditButton(edit); });
        m_Table->setCellWidget(row, 0, edit);

        auto* status = new QLabel;
        status->setAlignment(Qt::AlignCenter);
        status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        status->setPixmap(StatusPixmap(shortcut, extent));
        m_Table->setCellWidget(row, 1, status);

        m_Table->setCellWidget(row, 3, MakeManageWidget());
        m_Table->setCellWidget(row, 4, MakeTypeWidget(shortcut));
    }
    ApplyTableSettings();
    ConnectCellChanged(wasConnected);
}

QWidget* ShortCutsWidget::MakeManageWidget()
{
    auto* manage = new QWidget;
    manage->setObjectName(QStringLiteral("m_ManageWidget"));
    auto* layout = new QHBoxLayout(manage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    struct Entry {
        const char* name;
        const char* file;
        void (ShortCutsWidget::*handler)(QObject*);
    };
    const Entry entries[] = {{"m_Clone", "ValdruneClone-24x24.png", &ShortCutsWidget::CloneButton},
                             {"m_Save", "ValdruneSave-24x24.png", &ShortCutsWidget::SaveButton},
                             {"m_Export", "ValdruneExport-24x24.png", &ShortCutsWidget::ExportButton},
                             {"m_Delete", "ValdruneDel-24x24.png", &ShortCutsWidget::DeleteButton}};
    for (const Entry& entry : entries) {
        QToolButton* button = RowButton(QLatin1String(entry.name), QLatin1String(entry.file), manage);
        auto handler = entry.handler;
        connect(button, &QToolButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
        layout->addWidget(button);
    }
    return manage;
}

QWidget* ShortCutsWidget::MakeTypeWidget(const XmlFunctionQt* shortcut)
{
    auto* type = new QWidget;
    type->setObjectName(QStringLiteral("m_TypeWidget"));
    auto* layout = new QHBoxLayout(type);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QToolButton(type);
    icon->setObjectName(QStringLiteral("m_TypeIcon"));
    icon->setEnabled(false);
    icon->setAutoRaise(true);
    icon->setStyleSheet(QStringLiteral("background:transparent"));
    icon->setIconSize(QSize(ScaleToScreen(18), ScaleToScreen(18)));
    const int kind = shortcut->GetFunctionKind();
    icon->setIcon(m_TypeIcons.value(kind));
    layout->addWidget(icon);
    auto* label = new QLabel(GetQString(kind == 1105 ? 92 : kind == 1106 ? 145 : 146), type);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    layout->addWidget(label);
    return type;
}

void ShortCutsWidget::ApplyTableSettings()
{
    m_Table->verticalHeader()->hide();
    m_Table->hide();
    m_Table->resizeColumnsToContents();
    m_Table->show();
    m_Table->setSelectionMode(QAbstractItemView::NoSelection);
    m_Table->setMouseTracking(false);
    m_Table->setAttribute(Qt::WA_Hover, false);
    m_Table->setFocusPolicy(Qt::NoFocus);
    m_Table->viewport()->setFocusPolicy(Qt::NoFocus);
    m_Table->viewport()->setMouseTracking(false);
    m_Table->viewport()->setAttribute(Qt::WA_Hover, false);
    m_Table->setEditTriggers(QAbstractItemView::DoubleClicked);
    QHeaderView* header = m_Table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::Stretch);
}

void ShortCutsWidget::UpdateRow(XmlFunctionQt* shortcut)
{
    if (!shortcut || !m_Table)
        return;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        QTableWidgetItem* name = m_Table->item(row, 2);
        if (!name || ShortCutsFunctionsList::FunctionOfItem(name) != shortcut)
            continue;
        if (auto* status = qobject_cast<QLabel*>(m_Table->cellWidget(row, 1))) {
            const QPixmap current = status->pixmap(Qt::ReturnByValue);
            const int extent = !current.isNull() ? current.width() : ScaleToScreen(18);
            status->setPixmap(StatusPixmap(shortcut, extent));
            if (name->text() != shortcut->GetName()) {
                const QSignalBlocker blocker(m_Table);
                name->setText(shortcut->GetName());
            }
        }
        // setCellWidget destroys the old type widget.
        m_Table->setCellWidget(row, 4, MakeTypeWidget(shortcut));
    }
}

XmlFunctionQt* ShortCutsWidget::FunctionOfRow(int row) const
{
    return ShortCutsFunctionsList::FunctionOfItem(m_Table->item(row, 2));
}

int ShortCutsWidget::RowOfCellWidget(const QObject* widget) const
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

void ShortCutsWidget::CellDoubleClicked(int row, int column)
{
    if (m_Table->rowCount() == 0 || column != 2)
        return;
    if (QTableWidgetItem* item = m_Table->item(row, column))
        m_RememberedName = item->text();
}

void ShortCutsWidget::CellChanged(int row, int column)
{
    Q_UNUSED(column);
    if (m_Table->rowCount() == 0)
        return;
    QTableWidgetItem* item = m_Table->item(row, 2);
    if (!item)
        return;
    XmlFunctionQt* shortcut = FunctionOfRow(row);
    if (!shortcut) {
        const QSignalBlocker blocker(m_Table);
        item->setText(QString());
        return;
    }
    const QString stored = shortcut->GetName();
    const QString text = item->text();
    if (text.isEmpty()) {
        // An empty name is refused: the stored one comes back at once.
        const QSignalBlocker blocker(m_Table);
        item->setText(stored);
        return;
    }
    if (text == stored)
        return;
    // The name the rename replaces: the one seen at the double click, else
    // the stored one, so a refused clash never leaves an empty name.
    const QString oldName = m_RememberedName.isEmpty() ? stored : m_RememberedName;
    shortcut->SetProperty(QStringLiteral("name"), text);
    if (!EnsureRecipient())
        return;
    RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_RENAMED, QVariant(0),
                                                QVariant(shortcut->GetProperty(QStringLiteral("id"))),
                                                QVariant(oldName), QVariant(-1));
}

void ShortCutsWidget::EditButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfCellWidget(button));
    if (!shortcut)
        return;
    Valdrune::SetSelectedFunction(shortcut);
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_REINIT_VIEWS);
    if (mainWindow && mainWindow->GetMainTabWidget() && mainWindow->GetFunctionsTab())
        mainWindow->GetMainTabWidget()->setCurrentWidget(mainWindow->GetFunctionsTab());
}

void ShortCutsWidget::CloneButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfCellWidget(button ? button->parent() : nullptr));
    if (!shortcut)
        return;
    Valdrune::DuplicateFunction(shortcut);
    ReInitList();
}

void ShortCutsWidget::SaveButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfCellWidget(button ? button->parent() : nullptr));
    if (!shortcut)
        return;
    shortcut->Save();
    UpdateRow(shortcut);
}

void ShortCutsWidget::ExportButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfCellWidget(button ? button->parent() : nullptr));
    if (!shortcut)
        return;
    auto temporary = std::make_unique<XmlFunctionQt>(QString());
    const QString path = DialogSeam::GetSaveFileName(
        this, QStringLiteral("Export Current Shortcut"),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QStringLiteral("Xml files (*.xml)"));
    if (path.isEmpty())
        return;
    temporary->SetContent(GetExportText(*shortcut, Valdrune::GetCustomScripts()));
    temporary->SaveToFile(path);
}

void ShortCutsWidget::DeleteButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfCellWidget(button ? button->parent() : nullptr));
    if (!shortcut)
        return;
    MainWindowQt::RemoveFunctionFromEditorCombobox(shortcut);
    MainWindowQt::ClearFunctionFromAssignmentTabs(shortcut);
    Valdrune::RemoveFunction(shortcut);
    ReInitList();
    MainWindowQt::ReInitViews(LayoutName(), eReInitAll);
}

void ShortCutsWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(DDShortcutsTabMimeData::Create());
    drag->setPixmap(DragSeam::TextPixmap(QStringLiteral("Shortcuts"), this, false));
    DragSeam::Exec(drag);
}

} // namespace ValdruneQt
