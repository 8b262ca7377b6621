/*
 * Loads the host catalogue into one item model and shows it through three chained filter proxies.
 * The constructor builds the widgets, fills the model through CollectCategories, links the proxies
 * and connects the signals last. After that the model stays as it is: a change of group, category
 * or text only replaces the pattern of its own proxy. A change of group also rebuilds the category
 * list, which resets the category filter through the combobox's own signal.
 */
#include "kactionassignerwidget.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegExp>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

#include "kactionassignerinfo.h"
#include "kactionassignerlist.h"
#include "kcatalogue.h"
#include "klineedit.h"
#include "kmanagerlist.h"

namespace ValdruneQt {

namespace {

// ActionAssignerList reads the same role number on a mouse press, so the two must change together.
constexpr int kInfoRole = Qt::UserRole + 4;
// These two texts must stay the first entries of their comboboxes, because ExactPattern recognises
// "no filter" by index and not by text.
const QString kAllGroups = QStringLiteral("All Groups");
const QString kAllCategories = QStringLiteral("All Categories");

QStandardItem* TextItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    // The tooltip keeps the full text readable when the column is too narrow for it.
    item->setToolTip(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

// An exact, literal match of the combobox's text; empty for its first entry.
QString ExactPattern(const QComboBox* combo, int index)
{
    // Index -1, which a combobox reports while it is being cleared, counts as "no filter" too.
    if (index <= 0)
        return QString();
    // The anchors and the escaping make the match whole and literal: "Edit (Poly)" becomes ^Edit
    // \(Poly\)$, which doesn't match "Edit (Poly) Tools".
    return QLatin1Char('^') + QRegExp::escape(combo->currentText()) + QLatin1Char('$');
}

} // namespace

ActionAssignerWidget::ActionAssignerWidget(QWidget* parent) : QWidget(parent)
{
    ActionAssignerInfo::Register();
    auto* layout = new QVBoxLayout(this);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 10, 0, 0);
    m_GroupLabel = new QLabel(QStringLiteral("Group:"), this);
    m_GroupLabel->setObjectName(QStringLiteral("m_ComboboxGroupLbl"));
    m_GroupLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_GroupLabel->setContentsMargins(3, 0, 0, 0);
    m_GroupCombobox = new QComboBox(this);
    m_GroupCombobox->setObjectName(QStringLiteral("m_ComboboxGroup"));
    m_GroupCombobox->setMinimumWidth(250);
    m_GroupCombobox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_CategoryLabel = new QLabel(QStringLiteral("Category:"), this);
    m_CategoryLabel->setObjectName(QStringLiteral("m_ComboboxCategoryLbl"));
    m_CategoryLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_CategoryLabel->setContentsMargins(3, 0, 0, 0);
    m_CategoryCombobox = new QComboBox(this);
    m_CategoryCombobox->setObjectName(QStringLiteral("m_ComboboxCategory"));
    m_CategoryCombobox->setMinimumWidth(250);
    m_CategoryCombobox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(m_GroupLabel, 0, 0);
    grid->addWidget(m_GroupCombobox, 0, 1, 1, 5, Qt::AlignLeft);
    grid->addWidget(m_CategoryLabel, 1, 0);
    grid->addWidget(m_CategoryCombobox, 1, 1, 1, 5, Qt::AlignLeft);
    layout->addLayout(grid);

    auto* editRow = new QHBoxLayout;
    editRow->setObjectName(QStringLiteral("m_inCardEditLayout"));
    editRow->setContentsMargins(0, 10, 0, 5);
    m_Filter = new LineEdit(this);
    m_Filter->setObjectName(QStringLiteral("m_LineEdit"));
    m_Filter->setMinimumWidth(250);
    editRow->addWidget(m_Filter);
    editRow->addItem(new QSpacerItem(20, 20));
    layout->addLayout(editRow);

    m_Table = new ActionAssignerList(this);
    m_Table->setObjectName(QStringLiteral("ActionAssigner"));
    layout->addWidget(m_Table);

    m_Model = new QStandardItemModel(0, 4, this);
    m_Model->setHorizontalHeaderLabels(
        {QStringLiteral("Action"), QStringLiteral("Hotkey"), QStringLiteral("Group"), QStringLiteral("Category")});

    // The whole catalogue once; the categories of every context.
    const QStringList categories = CollectCategories(QString(), true);
    // CollectCategories has just filled m_Groups, so it must run first. Both comboboxes are filled
    // before their signals are connected, because the handlers use proxies that don't exist yet.
    m_GroupCombobox->addItems(m_Groups);
    m_CategoryCombobox->addItems(categories);

    // Rows pass from the model through the group, category and text proxies in turn, so a visible
    // row satisfies all three. The key columns 2, 3 and 0 are those of the model, since the
    // proxies filter rows and keep the columns.
    m_GroupFilter = new QSortFilterProxyModel(this);
    m_GroupFilter->setSourceModel(m_Model);
    m_GroupFilter->setFilterKeyColumn(2);
    m_CategoryFilter = new QSortFilterProxyModel(this);
    m_CategoryFilter->setSourceModel(m_GroupFilter);
    m_CategoryFilter->setFilterKeyColumn(3);
    m_TextFilter = new QSortFilterProxyModel(this);
    m_TextFilter->setSourceModel(m_CategoryFilter);
    m_TextFilter->setFilterKeyColumn(0);
    m_Table->setModel(m_TextFilter);

    // The hotkey column is hidden in the view but stays in the model, so group and category keep
    // the column numbers 2 and 3.
    m_Table->setColumnHidden(1, true);
    m_Table->verticalHeader()->hide();
    // For a font height of 16 this gives 26.4, cut to 26. Equal minimum, maximum and default sizes
    // then hold every row at that height.
    const int rowHeight = int(1.65 * QFontMetrics(m_Table->viewport()->font()).height());
    m_Table->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_Table->verticalHeader()->setMaximumSectionSize(rowHeight);
    m_Table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ManagerList::MakeStill(m_Table);
    m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_Table->setStyleSheet(QStringLiteral("QTableView::item:hover{background: transparent;}"));
    QHeaderView* header = m_Table->horizontalHeader();
    // This is also the limit ActionAssignerList checks before it takes width from the next column.
    header->setMinimumSectionSize(100);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);

    connect(m_GroupCombobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ActionAssignerWidget::GroupComboboxCurrentIndexChanged);
    connect(m_CategoryCombobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ActionAssignerWidget::CategoryComboboxCurrentIndexChanged);
    connect(m_Filter, &QLineEdit::textEdited, this, &ActionAssignerWidget::FilterTextEdited);
    // Connected last, so the header setup above doesn't trigger the width trading.
    m_Table->ConnectResize(true);
}

ActionAssignerWidget::~ActionAssignerWidget() = default;

// Serves two callers. The constructor passes rows as true to fill the model and the group list
// along with the categories; the group handler passes false and gets only the names, leaving the
// model alone.
QStringList ActionAssignerWidget::CollectCategories(const QString& group, bool rows)
{
    if (rows)
        m_Groups = QStringList{kAllGroups};
    QStringList categories;
    QVector<CatalogueContext> contexts;
    GetActionContexts(contexts);
    std::sort(contexts.begin(), contexts.end(), ContextNameLessThan);
    for (const CatalogueContext& context : contexts) {
        // Contexts are matched by name, so several contexts sharing a name all contribute.
        if (!group.isEmpty() && context.name != group)
            continue;
        if (rows)
            m_Groups.append(context.name);
        QVector<CatalogueGroup> entries;
        GetActionTableNames(context.id, entries);
        // Macro categories are requested only for the context with id 0, into the same list as its
        // action tables, so that both are sorted together.
        if (context.id == 0)
            GetMacroCategories(entries);
        std::sort(entries.begin(), entries.end(), GroupNameLessThan);
        for (const CatalogueGroup& entry : entries) {
            categories.append(entry.name);
            if (!rows)
                continue;
            QVector<CatalogueAction> records;
            if (entry.table)
                GetActionTableActions(entry.table, records);
            // Looked up by name for every entry, with or without a table; the results share one
            // list with the table's actions and are sorted with them.
            GetKestraboxCategoryActions(entry.name, records);
            std::sort(records.begin(), records.end(), ActionTextLessThan);
            for (const CatalogueAction& record : records) {
                ActionAssignerInfo info;
                info.group = context.name;
                info.category = entry.name;
                info.macro = record.isMacro;
                info.action = record.text;
                info.tableId = record.tableId;
                info.actionId = record.actionId;
                info.macroId = record.macroId;
                QStandardItem* action = TextItem(record.text);
                // Only the action cell carries the record, which is why a drag starts from that
                // column and not from group or category.
                action->setData(QVariant::fromValue(info), kInfoRole);
                action->setData(record.text, Qt::UserRole);
                auto* hotkey = new QStandardItem;
                hotkey->setEditable(false);
                m_Model->appendRow({action, hotkey, TextItem(context.name), TextItem(entry.name)});
            }
        }
    }
    // Sorted across all the contexts taken, and the catch-all entry is added afterwards so that it
    // stays at index 0.
    std::sort(categories.begin(), categories.end());
    categories.prepend(kAllCategories);
    return categories;
}

void ActionAssignerWidget::GroupComboboxCurrentIndexChanged(int index)
{
    const QString pattern = ExactPattern(m_GroupCombobox, index);
    m_GroupFilter->setFilterRegExp(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp2));
    const QStringList categories = CollectCategories(index <= 0 ? QString() : m_GroupCombobox->currentText(), false);
    // Clearing reports index -1 and adding the first item makes index 0 current, so
    // CategoryComboboxCurrentIndexChanged runs and lifts the old category filter. Without that, a
    // category of the previous group could hide every row.
    m_CategoryCombobox->clear();
    m_CategoryCombobox->addItems(categories);
    m_CategoryCombobox->setCurrentIndex(0);
}

void ActionAssignerWidget::CategoryComboboxCurrentIndexChanged(int index)
{
    const QString pattern = ExactPattern(m_CategoryCombobox, index);
    m_CategoryFilter->setFilterRegExp(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp2));
}

void ActionAssignerWidget::FilterTextEdited(const QString& text)
{
    // No anchors here, so the text may occur anywhere in the action name: "mov" finds "Remove".
    // Escaping keeps a typed dot or bracket literal, and an empty text lets every row through.
    m_TextFilter->setFilterRegExp(QRegExp(QRegExp::escape(text), Qt::CaseInsensitive, QRegExp::RegExp));
}

} // namespace ValdruneQt
