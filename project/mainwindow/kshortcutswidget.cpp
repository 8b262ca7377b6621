#include "kshortcutswidget.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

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

const QString kIconFolder = QStringLiteral(":/Icons/24x24/UI/Icons/");

// The image of the active mode: "a" before ".png".
QString ActiveImage(const QString& file)
{
    QString active = file;
    active.insert(active.size() - 4, QLatin1Char('a'));
    return active;
}

// The icon of a row button: its image, and the active image while hovered.
QIcon RowButtonIcon(const QString& file, const QSize& size)
{
    QIcon icon;
    icon.addFile(kIconFolder + file, size, QIcon::Normal);
    icon.addFile(kIconFolder + ActiveImage(file), size, QIcon::Active);
    return icon;
}

QToolButton* RowButton(const QString& objectName, const QIcon& icon, const QSize& size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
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

ShortCutsWidget::ShortCutsWidget(QWidget* parent) : ManagerListWidget(parent)
{
    SetTable(new ShortCutsFunctionsList(this), QStringLiteral("ShortCutsFunctions"));
    m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    EnsureIcons();
    FillRows();
    // Both cell signals whatever the table holds now: a rename later must
    // know the name it replaces.
    ConnectCellSignals();
}

ShortCutsWidget::~ShortCutsWidget() = default;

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

void ShortCutsWidget::ReInitList()
{
    ClearTable();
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
    const bool wasConnected = IsCellChangedConnected();
    ConnectCellChanged(false);
    EnsureIcons();
    SetRowCount(list->size());
    const int extent = ScaleToScreen(18);
    // Every row shows the same few button images: each file is read once
    // for the widget and its icon shared by the rows.
    const RowButtonMaker rowButton = [this](const QString& objectName, const QString& file, QWidget* parent) {
        const QSize size(ScaleToScreen(18), ScaleToScreen(18));
        const QString key = file + QLatin1Char('@') + QString::number(size.width());
        auto it = m_RowButtonIcons.find(key);
        if (it == m_RowButtonIcons.end())
            it = m_RowButtonIcons.insert(key, RowButtonIcon(file, size));
        return RowButton(objectName, it.value(), size, parent);
    };
    for (int row = 0; row < list->size(); ++row) {
        XmlFunctionQt* shortcut = list->at(row);
        auto* name = new QTableWidgetItem(shortcut->GetName());
        name->setData(ManagerList::kDocumentRole, QVariant::fromValue<QObject*>(shortcut));
        m_Table->setItem(row, 2, name);

        SetEditButton(row, rowButton);

        auto* status = new QLabel;
        status->setAlignment(Qt::AlignCenter);
        status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        status->setPixmap(StatusPixmap(shortcut, extent));
        m_Table->setCellWidget(row, 1, status);

        m_Table->setCellWidget(row, 3, MakeManageWidget(rowButton));
        m_Table->setCellWidget(row, 4, MakeTypeWidget(shortcut));
    }
    ApplyTableSettings();
    ConnectCellChanged(wasConnected);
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

void ShortCutsWidget::UpdateRow(XmlFunctionQt* shortcut)
{
    if (!shortcut || !m_Table)
        return;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        QTableWidgetItem* name = m_Table->item(row, 2);
        if (!name || ShortCutsFunctionsList::FunctionOfItem(name) != shortcut)
            continue;
        if (auto* status = qobject_cast<QLabel*>(m_Table->cellWidget(row, 1))) {
            status->setPixmap(StatusPixmap(shortcut, PixmapExtent(status)));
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

void ShortCutsWidget::CellChanged(int row, int column)
{
    Q_UNUSED(column);
    XmlFunctionQt* shortcut = FunctionOfRow(row);
    QString text;
    QString oldName;
    // An empty name is refused: the stored one comes back at once.
    if (!TakeRename(row, shortcut, shortcut ? shortcut->GetName() : QString(), false, text, oldName))
        return;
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
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfManageButton(button));
    if (!shortcut)
        return;
    Valdrune::DuplicateFunction(shortcut);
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
    XmlFunctionQt temporary{QString()};
    ExportDocument(temporary, QStringLiteral("Export Current Shortcut"),
                   [shortcut] { return GetExportText(*shortcut, Valdrune::GetCustomScripts()); });
}

void ShortCutsWidget::DeleteButton(QObject* button)
{
    XmlFunctionQt* shortcut = FunctionOfRow(RowOfManageButton(button));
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
