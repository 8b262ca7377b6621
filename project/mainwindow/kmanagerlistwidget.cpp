#include "kmanagerlistwidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "kdialogseam.h"
#include "kfunctions.h"
#include "kmanagerlist.h"
#include "kxmldocumentqt.h"

namespace ValdruneQt {

namespace {

const QStringList kHeaders{QStringLiteral("Edit"), QStringLiteral("Status"), QStringLiteral("Name"),
                           QStringLiteral("Manage"), QStringLiteral("Type")};

} // namespace

ManagerListWidget::ManagerListWidget(QWidget* parent) : QWidget(parent) {}

ManagerListWidget::~ManagerListWidget() = default;

QTableWidget* ManagerListWidget::GetTable() const
{
    return m_Table;
}

void ManagerListWidget::SetTable(QTableWidget* table, const QString& objectName)
{
    m_Table = table;
    m_Table->setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Table);
    m_Table->setColumnCount(5);
    m_Table->setHorizontalHeaderLabels(kHeaders);
}

void ManagerListWidget::ConnectCellSignals()
{
    connect(m_Table, &QTableWidget::cellDoubleClicked, this, &ManagerListWidget::CellDoubleClicked);
    ConnectCellChanged(true);
}

void ManagerListWidget::ConnectCellChanged(bool on)
{
    if (on && !m_CellChangedConnected)
        connect(m_Table, &QTableWidget::cellChanged, this, &ManagerListWidget::CellChanged);
    else if (!on && m_CellChangedConnected)
        disconnect(m_Table, &QTableWidget::cellChanged, this, &ManagerListWidget::CellChanged);
    m_CellChangedConnected = on;
}

void ManagerListWidget::ClearTable()
{
    m_Table->clearContents();
    while (m_Table->rowCount() > 0)
        m_Table->removeRow(0);
    m_Table->setColumnCount(5);
    m_Table->setHorizontalHeaderLabels(kHeaders);
    m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void ManagerListWidget::SetRowCount(int rows)
{
    m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_Table->verticalHeader()->setDefaultSectionSize(ScaleToScreen(20));
    m_Table->setRowCount(rows);
}

void ManagerListWidget::SetEditButton(int row, const RowButtonMaker& make)
{
    QToolButton* edit = make(QStringLiteral("m_Edit"), QStringLiteral("ValdruneEdit-24x24.png"), nullptr);
    connect(edit, &QToolButton::clicked, this, [this, edit] { EditButton(edit); });
    m_Table->setCellWidget(row, 0, edit);
}

QWidget* ManagerListWidget::MakeManageWidget(const RowButtonMaker& make)
{
    auto* manage = new QWidget;
    manage->setObjectName(QStringLiteral("m_ManageWidget"));
    auto* layout = new QHBoxLayout(manage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    struct Entry {
        const char* name;
        const char* file;
        void (ManagerListWidget::*handler)(QObject*);
    };
    const Entry entries[] = {{"m_Clone", "ValdruneClone-24x24.png", &ManagerListWidget::CloneButton},
                             {"m_Save", "ValdruneSave-24x24.png", &ManagerListWidget::SaveButton},
                             {"m_Export", "ValdruneExport-24x24.png", &ManagerListWidget::ExportButton},
                             {"m_Delete", "ValdruneDel-24x24.png", &ManagerListWidget::DeleteButton}};
    for (const Entry& entry : entries) {
        QToolButton* button = make(QLatin1String(entry.name), QLatin1String(entry.file), manage);
        auto handler = entry.handler;
        connect(button, &QToolButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
        layout->addWidget(button);
    }
    return manage;
}

void ManagerListWidget::ApplyTableSettings()
{
    m_Table->verticalHeader()->hide();
    m_Table->hide();
    m_Table->resizeColumnsToContents();
    m_Table->show();
    ManagerList::MakeStill(m_Table);
    m_Table->setEditTriggers(QAbstractItemView::DoubleClicked);
    QHeaderView* header = m_Table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::Stretch);
}

int ManagerListWidget::RowOfCellWidget(const QObject* widget) const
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

int ManagerListWidget::RowOfManageButton(const QObject* button) const
{
    return RowOfCellWidget(button ? button->parent() : nullptr);
}

void ManagerListWidget::CellDoubleClicked(int row, int column)
{
    if (m_Table->rowCount() == 0 || column != 2)
        return;
    if (QTableWidgetItem* item = m_Table->item(row, column))
        m_RememberedName = item->text();
}

bool ManagerListWidget::TakeRename(int row, const QObject* document, const QString& stored, bool keepName,
                                   QString& text, QString& oldName) const
{
    if (m_Table->rowCount() == 0)
        return false;
    QTableWidgetItem* item = m_Table->item(row, 2);
    if (!item)
        return false;
    if (!document) {
        const QSignalBlocker blocker(m_Table);
        item->setText(QString());
        return false;
    }
    text = item->text();
    if (keepName || text.isEmpty()) {
        const QSignalBlocker blocker(m_Table);
        item->setText(stored);
        return false;
    }
    if (text == stored)
        return false;
    oldName = m_RememberedName.isEmpty() ? stored : m_RememberedName;
    return true;
}

void ManagerListWidget::ExportDocument(XmlDocumentQt& temporary, const QString& caption,
                                       const std::function<QString()>& text)
{
    const QString path = DialogSeam::GetSaveXmlFileName(this, caption);
    if (path.isEmpty())
        return;
    temporary.SetContent(text());
    temporary.SaveToFile(path);
}

int ManagerListWidget::PixmapExtent(const QLabel* label)
{
    const QPixmap current = label->pixmap(Qt::ReturnByValue);
    return !current.isNull() ? current.width() : ScaleToScreen(18);
}

} // namespace ValdruneQt
