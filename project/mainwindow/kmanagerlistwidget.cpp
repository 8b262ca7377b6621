/*
 * Fills a five-column table with one row per document and leads clicks and renames back to the row
 * they belong to. SetTable has to run first, since the other methods use m_Table. FillTableRows
 * then keeps the existing rows, updates their name cells and makes cell widgets for the rows that
 * need them now; MakeRowsInSight makes the others when scrolling, resizing or showing brings them
 * up. The name cell in column 2 carries the document, and the click handlers look up their row at
 * the time of the click, so a kept row can show another document without new connections.
 */
#include "kmanagerlistwidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

#include "kdialogseam.h"
#include "kfunctions.h"
#include "kiconcache.h"
#include "kmanagerlist.h"
#include "kxmldocumentqt.h"

namespace ValdruneQt {

namespace {

// The order is fixed by the column numbers used below: 0 edit button, 1 status label, 2 name item,
// 3 manage widget. Moving a header means changing those numbers too.
const QStringList kHeaders{QStringLiteral("Edit"), QStringLiteral("Status"), QStringLiteral("Name"),
                           QStringLiteral("Manage"), QStringLiteral("Type")};

} // namespace

ManagerListWidget::ManagerListWidget(QWidget* parent) : QWidget(parent) {}

ManagerListWidget::~ManagerListWidget()
{
    // The rows' widgets are made by the list that is already gone.
    if (m_Table)
        m_Table->SetSightChanged(nullptr);
}

QTableWidget* ManagerListWidget::GetTable() const
{
    return m_Table;
}

const QString& ManagerListWidget::IconFolder()
{
    static const QString folder = QStringLiteral(":/Icons/24x24/UI/Icons/");
    return folder;
}

// Puts an "a" before the extension: "ValdruneEdit-24x24.png" has 22 characters, so the letter goes
// in at 18 and gives "ValdruneEdit-24x24a.png". The extension must be four characters long with
// its dot.
QString ManagerListWidget::ActiveImage(const QString& file)
{
    QString active = file;
    active.insert(active.size() - 4, QLatin1Char('a'));
    return active;
}

QIcon ManagerListWidget::RowButtonMaker::Icon(const QString& file) const
{
    return IconCache::Get(IconFolder() + file, m_Look.hoverImage ? IconFolder() + ActiveImage(file) : QString(),
                          m_Look.iconSize);
}

QToolButton* ManagerListWidget::RowButtonMaker::Make(const QString& objectName, const QString& file,
                                                     QWidget* parent) const
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    if (m_Look.fixedSize)
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setIcon(Icon(file));
    // Without a valid size in the look the button keeps the icon size of its style.
    if (m_Look.iconSize.isValid())
        button->setIconSize(m_Look.iconSize);
    button->setAutoRaise(true);
    // Polished once with the plain style first: the sheet then polishes it
    // once more, instead of the button working out its sheet's rules for the
    // style change and again, from scratch, when it is first shown.
    button->ensurePolished();
    button->setStyleSheet(QStringLiteral("background:transparent"));
    return button;
}

bool ManagerListWidget::RowButtonMaker::Made(const QToolButton* button, const QString& file) const
{
    // The icons are shared from the widget's cache: the same icon, the same key.
    return button && button->icon().cacheKey() == Icon(file).cacheKey();
}

void ManagerListWidget::SetTable(ManagerList* table, const QString& objectName)
{
    m_Table = table;
    m_Table->setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the table to the layout also makes it a child of this widget, which then owns it.
    layout->addWidget(m_Table);
    m_Table->setColumnCount(5);
    m_Table->setHorizontalHeaderLabels(kHeaders);
    m_Table->SetSightChanged([this] { MakeRowsInSight(); });
}

// Meant to be called once: a second call would connect cellDoubleClicked again, whereas
// ConnectCellChanged guards itself with its flag.
void ManagerListWidget::ConnectCellSignals()
{
    connect(m_Table, &QTableWidget::cellDoubleClicked, this, &ManagerListWidget::CellDoubleClicked);
    ConnectCellChanged(true);
}

// The flag keeps the connection single however often this is called. Connected twice, one edit
// would reach CellChanged twice.
void ManagerListWidget::ConnectCellChanged(bool on)
{
    if (on && !m_CellChangedConnected)
        connect(m_Table, &QTableWidget::cellChanged, this, &ManagerListWidget::CellChanged);
    else if (!on && m_CellChangedConnected)
        disconnect(m_Table, &QTableWidget::cellChanged, this, &ManagerListWidget::CellChanged);
    m_CellChangedConnected = on;
}

void ManagerListWidget::PrepareRefill()
{
    // A name typed into a row that is about to show another document must
    // not rename that one.
    m_Table->DropEdit();
    m_Table->setCurrentIndex(QModelIndex());
    m_Table->scrollToTop();
    m_Table->setColumnCount(5);
    m_Table->setHorizontalHeaderLabels(kHeaders);
    // This holds for every column until ApplyTableSettings sets columns 2 and 4 to stretch.
    m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// Rows beyond the new count go with their items and widgets, new ones are added empty at the end,
// and the rest keep what they have. With the fixed mode the row height comes from the default size
// and not from measuring the contents.
void ManagerListWidget::SetRowCount(int rows)
{
    m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_Table->verticalHeader()->setDefaultSectionSize(ScaleToScreen(20));
    m_Table->setRowCount(rows);
}

void ManagerListWidget::SetNameItems(int rows, const std::function<std::pair<QString, QObject*>(int row)>& shown)
{
    // The table tells its views of each cell that changes, and they answer
    // each on their own: the cells change quietly and the views hear of the
    // changed rows once.
    int first = -1;
    int last = -1;
    {
        const QSignalBlocker quiet(m_Table->model());
        for (int row = 0; row < rows; ++row) {
            const auto [name, document] = shown(row);
            const QTableWidgetItem* kept = m_Table->item(row, 2);
            // Name and document must both match, as two documents may bear the same name.
            if (kept && kept->text() == name && kept->data(ManagerList::kDocumentRole).value<QObject*>() == document)
                continue;
            auto* item = new QTableWidgetItem(name);
            item->setData(ManagerList::kDocumentRole, QVariant::fromValue(document));
            // The table takes ownership of the item and deletes the one it replaces.
            m_Table->setItem(row, 2, item);
            if (first < 0)
                first = row;
            last = row;
        }
    }
    // The blocker's scope has ended, so this signal gets through. If rows 2 and 5 changed, it
    // reports 2 to 5 in one go; with first still -1 nothing changed and nothing is sent.
    if (first >= 0)
        emit m_Table->model()->dataChanged(m_Table->model()->index(first, 2), m_Table->model()->index(last, 2));
}

// Reuses the label that stands in the cell; fixedSize therefore counts just when the label is
// made.
void ManagerListWidget::SetStatusLabel(int row, const QPixmap& pixmap, bool fixedSize)
{
    auto* status = qobject_cast<QLabel*>(m_Table->cellWidget(row, 1));
    if (!status) {
        status = new QLabel(m_Table->viewport());
        status->setAlignment(Qt::AlignCenter);
        if (fixedSize)
            status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        status->setPixmap(pixmap);
        m_Table->setCellWidget(row, 1, status);
        return;
    }
    ShowPixmap(status, pixmap);
}

void ManagerListWidget::ShowPixmap(QLabel* label, const QPixmap& pixmap)
{
    // Equal cache keys mean the same pixmap, and skipping it spares the label a new layout and
    // repaint.
    if (label->pixmap(Qt::ReturnByValue).cacheKey() != pixmap.cacheKey())
        label->setPixmap(pixmap);
}

void ManagerListWidget::SetEditButton(int row, const RowButtonMaker& make)
{
    const QString file = QStringLiteral("ValdruneEdit-24x24.png");
    auto* kept = qobject_cast<QToolButton*>(m_Table->cellWidget(row, 0));
    if (kept && kept->objectName() == QLatin1String("m_Edit") && make.Made(kept, file))
        return;
    // Its handler finds the row, and so the document, when it is clicked.
    QToolButton* edit = make.Make(QStringLiteral("m_Edit"), file, m_Table->viewport());
    connect(edit, &QToolButton::clicked, this, [this, edit] { EditButton(edit); });
    // The table takes over the new button and removes the one that stood there.
    m_Table->setCellWidget(row, 0, edit);
}

namespace {

struct ManageEntry {
    const char* name;
    const char* file;
};
// The order counts: MakeManageWidget pairs entry i with handler i, so "m_Delete" at 3 goes with
// DeleteButton, and SetManageWidget compares the kept buttons in the same order. Change this table
// and the handlers together.
const ManageEntry kManageEntries[] = {{"m_Clone", "ValdruneClone-24x24.png"},
                                      {"m_Save", "ValdruneSave-24x24.png"},
                                      {"m_Export", "ValdruneExport-24x24.png"},
                                      {"m_Delete", "ValdruneDel-24x24.png"}};

} // namespace

// Keeps the cell's widget if it has the right number of buttons and each matches its entry in name
// and icon. One difference is enough to rebuild the whole cell.
void ManagerListWidget::SetManageWidget(int row, const RowButtonMaker& make)
{
    if (QWidget* kept = m_Table->cellWidget(row, 3); kept && kept->objectName() == QLatin1String("m_ManageWidget")) {
        const QList<QToolButton*> buttons = kept->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        bool alike = buttons.size() == int(std::size(kManageEntries));
        for (int i = 0; alike && i < buttons.size(); ++i)
            alike = buttons[i]->objectName() == QLatin1String(kManageEntries[i].name) &&
                    make.Made(buttons[i], QLatin1String(kManageEntries[i].file));
        if (alike)
            return;
    }
    m_Table->setCellWidget(row, 3, MakeManageWidget(make));
}

QWidget* ManagerListWidget::MakeManageWidget(const RowButtonMaker& make)
{
    auto* manage = new QWidget(m_Table->viewport());
    manage->setObjectName(QStringLiteral("m_ManageWidget"));
    auto* layout = new QHBoxLayout(manage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    void (ManagerListWidget::*const handlers[])(QObject*) = {
        &ManagerListWidget::CloneButton, &ManagerListWidget::SaveButton, &ManagerListWidget::ExportButton,
        &ManagerListWidget::DeleteButton};
    for (int i = 0; i < int(std::size(kManageEntries)); ++i) {
        QToolButton* button =
            make.Make(QLatin1String(kManageEntries[i].name), QLatin1String(kManageEntries[i].file), manage);
        // The handler finds the row by the manage widget when it is clicked.
        auto handler = handlers[i];
        // The handler is captured by value because the local array is gone by the time of the
        // click.
        connect(button, &QToolButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
        layout->addWidget(button);
    }
    return manage;
}

void ManagerListWidget::ApplyTableSettings()
{
    m_Table->verticalHeader()->hide();
    // Not painted while its columns are resized. Hiding and showing it
    // instead would hide and show every cell widget of every row.
    m_Table->setUpdatesEnabled(false);
    m_Table->resizeColumnsToContents();
    m_Table->setUpdatesEnabled(true);
    ManagerList::MakeStill(m_Table);
    // The double-click that opens the editor also lets CellDoubleClicked remember the name before
    // it is changed.
    m_Table->setEditTriggers(QAbstractItemView::DoubleClicked);
    QHeaderView* header = m_Table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::Stretch);
}

bool ManagerListWidget::IsRowMade(int row) const
{
    // Every row's edit button stands in the first column.
    return m_Table->cellWidget(row, 0) != nullptr;
}

// Gives the first and last row in sight, both inclusive. An empty table yields 0 and -1, so a loop
// from first to last does not run.
std::pair<int, int> ManagerListWidget::RowsInSight() const
{
    const int rows = m_Table->rowCount();
    if (rows == 0)
        return {0, -1};
    int height = m_Table->viewport()->height();
    // A table not shown yet has no height of its own: as many rows as its
    // screen can show are made, so that it opens with every row in sight.
    if (!m_Table->isVisible()) {
        const QScreen* screen = m_Table->screen();
        height = qMax(height, screen ? screen->availableGeometry().height() : 1080);
    }
    const int first = qMax(0, m_Table->rowAt(0));
    // rowAt gives -1 below the last row, which then counts as the end: five rows of 20 pixels in a
    // viewport of 300 give 0 to 4, while a viewport of 60 scrolled to the top gives 0 to 2.
    const int last = m_Table->rowAt(qMax(0, height - 1));
    return {first, last < 0 ? rows - 1 : last};
}

void ManagerListWidget::MakeRowsInSight()
{
    if (m_SightPaused)
        return;
    const SightPause pause(this);
    const auto [first, last] = RowsInSight();
    // Rows already made are skipped, so repeated calls while scrolling cost little.
    for (int row = first; row <= last; ++row) {
        if (!IsRowMade(row))
            SetRowWidgets(row);
    }
}

void ManagerListWidget::FillRowWidgets(const std::function<QString(int row)>& typeText)
{
    const auto [first, last] = RowsInSight();
    const bool allRowsMeasured = !m_Table->isVisible();
    QSet<QString> typesMade;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        // Rows made earlier are set again even out of sight, since they may show another document
        // now. The others wait for MakeRowsInSight.
        bool make = (row >= first && row <= last) || IsRowMade(row);
        if (allRowsMeasured) {
            const QString type = typeText(row);
            // Before the table is shown, the first row of each type is made as well, so the column
            // measuring that follows meets widgets of every type. With types A, A, B, A and the
            // first two rows in sight, row 2 is made too and row 3 is not.
            make = make || !typesMade.contains(type);
            if (make)
                typesMade.insert(type);
        }
        if (make)
            SetRowWidgets(row);
    }
}

void ManagerListWidget::FillTableRows(int rows, const std::function<std::pair<QString, QObject*>(int row)>& shown,
                                      const std::function<QString(int row)>& typeText)
{
    // Filling changes name cells from code, which CellChanged must not take for a rename by the
    // user. The former state is restored at the end, so a caller that had the signal disconnected
    // finds it so.
    const bool wasConnected = IsCellChangedConnected();
    ConnectCellChanged(false);
    // The rows the table has are kept: each shows its document from here on
    // (its buttons find their document through the row's name cell).
    SetRowCount(rows);
    SetNameItems(rows, shown);
    FillRowWidgets(typeText);
    // Comes after the rows are filled, because it sizes the columns by what they hold.
    ApplyTableSettings();
    ConnectCellChanged(wasConnected);
}

int ManagerListWidget::RowOfCellWidget(const QObject* widget) const
{
    // cellWidget gives null for a cell without a widget, so a null argument would match the first
    // such cell.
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
    // The cell holds the manage widget and not the button, so the search goes by the button's
    // parent.
    return RowOfCellWidget(button ? button->parent() : nullptr);
}

void ManagerListWidget::CellDoubleClicked(int row, int column)
{
    if (m_Table->rowCount() == 0 || column != 2)
        return;
    if (QTableWidgetItem* item = m_Table->item(row, column))
        m_RememberedName = item->text();
}

// Decides whether an edited name cell is a rename. True means text holds the new name and oldName
// the one before; on false oldName is left untouched. Without a document the cell is emptied, and
// with keepName or an empty entry the stored name is put back. For example, stored "Default",
// typed "Game" and nothing remembered give "Game" and "Default".
bool ManagerListWidget::TakeRename(int row, const QObject* document, const QString& stored, bool keepName,
                                   QString& text, QString& oldName) const
{
    if (m_Table->rowCount() == 0)
        return false;
    QTableWidgetItem* item = m_Table->item(row, 2);
    if (!item)
        return false;
    if (!document) {
        // Blocks the table and not its model: cellChanged stays silent, so this does not come back
        // as another edit, while the view still hears from the model and repaints.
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
    // The text is produced after a path has been chosen, so a cancelled dialog costs nothing and
    // leaves the temporary document as it was.
    temporary.SetContent(text());
    temporary.SaveToFile(path);
}

void ManagerListWidget::SetNameQuietly(QTableWidgetItem* item, const QString& name)
{
    if (item->text() == name)
        return;
    const QSignalBlocker blocker(m_Table);
    item->setText(name);
}

// The label's present pixmap sets the width for a later one; a label without a pixmap falls back
// to 18 scaled.
int ManagerListWidget::PixmapExtent(const QLabel* label)
{
    const QPixmap current = label->pixmap(Qt::ReturnByValue);
    return !current.isNull() ? current.width() : ScaleToScreen(18);
}

} // namespace ValdruneQt
