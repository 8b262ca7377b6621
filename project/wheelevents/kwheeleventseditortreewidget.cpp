/*
 * Turns one level of the selected wheel-event set into nested rows of a QStandardItemModel and
 * shows them in a QTreeView. The constructor and Rebuild both end in Build, which reads the host
 * colours and the event table, fills rows from level through class and action down to one row per
 * modifier, and then swaps the new model and delegate for the old ones. Modifier rows carry raw
 * pointers into the set's event table and into m_RowItems, so the tree has to go, or be built
 * again, before that table is replaced.
 */
#include "kwheeleventseditortreewidget.h"

#include <QColor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cmath>

#include "kbelongwheeleventsmodelitems.h"
#include "kmodelitemsinrow.h"
#include "kpicturemulti.h"
#include "kvaldrune.h"
#include "kwheeleventseditordelegate.h"
#include "kwheeleventseditortabwidget.h"
#include "kxmlwheeleventsqt.h"
#include "pcolors.h"

namespace ValdruneQt {

namespace {

int Clamp(int channel)
{
    return std::clamp(channel, 0, 255);
}

struct Channels {
    int r, g, b;
};

Channels ChannelsOf(COLORREF color)
{
    return {GetRValue(color), GetGValue(color), GetBValue(color)};
}

// A colour derived channel by channel; channels that leave 0..255 on very
// light or very dark host themes are clamped.
template <typename F>
QColor Derived(const Channels& c, F f)
{
    return QColor(Clamp(f(c.r)), Clamp(f(c.g)), Clamp(f(c.b)));
}

struct RowColours {
    QColor background;
    QColor text;
};

struct TreeColours {
    RowColours top, level, cls, action, odd, even;
};

// Derives all shades from two host colours, so the tree follows the host theme at each build.
// Without a colour manager both count as black.
TreeColours ReadColours()
{
    IColorManager* manager = GetColorManager();
    const Channels a = ChannelsOf(manager ? manager->GetColor(0) : 0);
    const Channels b = ChannelsOf(manager ? manager->GetColor(20) : 0);
    const QColor base = Derived(a, [](int c) { return c; });
    const QColor text = Derived(b, [](int c) { return c; });
    TreeColours colours;
    colours.top = {base, text};
    // Integer arithmetic turns a dark base into a light row: a channel of 68 gives 255 - 136 / 3 =
    // 255 - 45 = 210.
    colours.level = {Derived(a, [](int c) { return 255 - (2 * c) / 3; }), text};
    // A bright channel would fall below zero here, so the sign is dropped: 68 gives 255 - 102 =
    // 153, while 240 gives |255 - 360| = 105. The text is the base darkened by 30, and a channel
    // under 30 ends at 0.
    colours.cls = {Derived(a, [](int c) { return std::abs(255 - (3 * c) / 2); }),
                   Derived(a, [](int c) { return c - 30; })};
    colours.action = {Derived(a, [](int c) { return std::abs(255 - (5 * c) / 3); }),
                      Derived(a, [](int c) { return c - 20; })};
    // Alternating modifier rows lie 10 below and 10 above the base: 68 gives 58 and 78, while 250
    // gives 240 and, clamped, 255.
    colours.odd = {Derived(a, [](int c) { return c - 10; }), text};
    colours.even = {Derived(a, [](int c) { return c + 10; }), text};
    return colours;
}

// Columns 0, 1 and 13 stay uncoloured. The new items belong to nobody until appendRow hands them
// to a parent item or to the model.
QList<QStandardItem*> MakeRow(const RowColours& colours)
{
    QList<QStandardItem*> row;
    for (int column = 0; column < WheelEventsEditorTreeWidget::ColumnCount; ++column) {
        auto* item = new QStandardItem;
        if (column >= 2 && column <= 12) {
            item->setBackground(colours.background);
            item->setForeground(colours.text);
        }
        row.append(item);
    }
    return row;
}

// Six significant digits without trailing zeros: 100.0 becomes "100", 0.25 stays "0.25" and
// 1234567 becomes "1.23457e+06".
QString Number(float value)
{
    return QString::asprintf("%g", double(value));
}

} // namespace

WheelEventsEditorTreeWidget::WheelEventsEditorTreeWidget(WheelEventsEditorTabWidget* tab, const QString& category,
                                                         const QString& level)
    : QWidget(nullptr), m_Tab(tab), m_Category(category), m_Level(level)
{
    Build();
}

// m_RowItems is freed as a member before QWidget deletes the child model, so the pointers in the
// item data must have no user left by then.
WheelEventsEditorTreeWidget::~WheelEventsEditorTreeWidget()
{
    // The view goes first, with any editor still open on the model.
    delete m_View;
    m_View = nullptr;
}

void WheelEventsEditorTreeWidget::Rebuild(const QString& category, const QString& level)
{
    m_Category = category;
    m_Level = level;
    Build();
}

// Makes the view and its layout once; later builds find both and reuse them.
void WheelEventsEditorTreeWidget::EnsureView()
{
    if (!m_View)
        m_View = new QTreeView(this);
    if (!m_Layout) {
        m_Layout = new QHBoxLayout(this);
        m_Layout->setSpacing(6);
        m_Layout->setContentsMargins(0, 0, 0, 10);
        m_Layout->setObjectName(QStringLiteral("wheelEventsMainLayout"));
        m_Layout->addWidget(m_View);
    }
}

void WheelEventsEditorTreeWidget::Build()
{
    const TreeColours colours = ReadColours();

    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    WheelEventsTable* table = set ? set->GetEventTable() : nullptr;
    // Looking up with a null default leaves the table unchanged when the category is missing.
    WheelEventsCategory* category = table && !table->isEmpty() ? table->value(m_Category, nullptr) : nullptr;
    if (!category || category->subcategories.isEmpty()) {
        // Nothing to show: the tree stays as it was (an empty one at first).
        if (!m_View)
            EnsureView();
        return;
    }

    if (m_Tab)
        m_Tab->GetCaption()->setText(m_Level);

    QList<QStandardItem*> top = MakeRow(colours.top);

    if (m_Tab) {
        // The icon key is category and level joined without a separator: category "A" with level
        // "Edges" looks up "AEdges".
        const QString icon = set->GetCategoryIcons().value(m_Category + m_Level);
        if (!icon.isEmpty() && icon != QLatin1String("undefined")) {
            // An icon name the tab doesn't know falls back to state 0. The state reaches the
            // picture at once, while SetPictureShown just stores a flag in the tab.
            m_Tab->SetPictureState(m_Tab->GetPictureIndex().value(icon, 0));
            m_Tab->SetPictureShown(true);
        } else {
            m_Tab->SetPictureShown(false);
        }
    }

    // Collected apart from m_RowItems, because the old model and its editors still use the old
    // lists while the new rows are made.
    std::vector<std::unique_ptr<ModelItemsInRow>> rowItems;
    if (WheelEventsSubcategory* level = category->subcategories.value(m_Level, nullptr)) {
        QList<QStandardItem*> levelRow = MakeRow(colours.level);
        levelRow[2]->setText(m_Level);
        for (WheelEventsClass* cls : level->classes) {
            QList<QStandardItem*> classRow = MakeRow(colours.cls);
            classRow[2]->setText(cls->name);
            for (WheelEventsAction* action : cls->actions) {
                QList<QStandardItem*> actionRow = MakeRow(colours.action);
                actionRow[2]->setText(action->id);
                // Grouped by property (sorted), then alt, ctrl, shift.
                QMap<QString, QList<QPair<QString, WheelEventsLimits*>>> byAttrib;
                // The map sorts the groups by property, and within a group the records keep the
                // order in which the modifiers are iterated.
                for (auto it = action->modifiers.cbegin(); it != action->modifiers.cend(); ++it)
                    byAttrib[it.value()->attrib].append({it.key(), it.value()});
                // Counts across all properties of one action, so the stripes run on from group to
                // group and start afresh with the next action.
                int count = 0;
                for (const auto& records : byAttrib) {
                    for (const auto& entry : records) {
                        const WheelEventsLimits* limits = entry.second;
                        // The first row has count 0 and takes the odd colour; three rows come out
                        // odd, even, odd.
                        QList<QStandardItem*> row = MakeRow(count % 2 == 0 ? colours.odd : colours.even);
                        ++count;
                        row[2]->setText(limits->attrib);
                        row[3]->setText(QStringLiteral("ModKey"));
                        row[4]->setText(entry.first.toUpper());
                        row[5]->setText(QStringLiteral("UnitType"));
                        row[6]->setText(limits->unit == 1 ? QStringLiteral("SCREEN") : QStringLiteral("WORLD"));
                        row[7]->setText(QStringLiteral("LowerLimit"));
                        row[8]->setText(Number(limits->lowerLimit));
                        row[9]->setText(QStringLiteral("UpperLimit"));
                        row[10]->setText(Number(limits->upperLimit));
                        row[11]->setText(QStringLiteral("Increment"));
                        row[12]->setText(Number(limits->increment));
                        // The list lives on the heap, so the pointer stored in the items stays
                        // valid when the unique_ptr moves into the vector and when the vector
                        // grows.
                        auto list = std::make_unique<ModelItemsInRow>();
                        list->items = row;
                        BelongWheelEventsModelItems belong;
                        belong.action = action;
                        // Each of the 14 items gets the data, so an index in whichever column
                        // leads to the whole row and its action.
                        for (QStandardItem* item : row) {
                            item->setData(QVariant::fromValue(list.get()), ItemsRole);
                            item->setData(QVariant::fromValue(belong), ActionRole);
                        }
                        rowItems.push_back(std::move(list));
                        // Children hang on the item in column 0, since QTreeView shows a row's
                        // children from its first column.
                        actionRow[0]->appendRow(row);
                    }
                }
                classRow[0]->appendRow(actionRow);
            }
            levelRow[0]->appendRow(classRow);
        }
        top[0]->appendRow(levelRow);
    }

    // The old model goes with every editor open on it.
    if (m_View) {
        m_View->setModel(nullptr);
        m_View->setItemDelegate(nullptr);
    }
    delete m_Model;
    delete m_Delegate;
    m_Model = nullptr;
    m_Delegate = nullptr;
    // Replaced after the old model and delegate are deleted; earlier, an open editor could reach a
    // freed list.
    m_RowItems = std::move(rowItems);
    EnsureView();
    // The sheet goes on before the model, so that its polish of the view
    // and its header meets no sections yet; a rebuild keeps the view and
    // its sheet, which would only be polished again.
    const QString sheet = QStringLiteral("QTreeView::item:hover{background: transparent;}");
    if (m_View->styleSheet() != sheet)
        m_View->setStyleSheet(sheet);

    m_Model = new QStandardItemModel(this);
    m_Model->setColumnCount(ColumnCount);
    m_Model->appendRow(top);
    m_View->setModel(m_Model);
    m_Delegate = new WheelEventsEditorDelegate(m_View);
    m_View->setItemDelegate(m_Delegate);
    // The level row becomes the root, so neither it nor the top row is drawn and the classes are
    // the outermost visible rows. If the level was not found, this index is invalid and the view
    // shows the top row.
    m_View->setRootIndex(m_Model->index(0, 0, m_Model->index(0, 0)));

    QHeaderView* header = m_View->header();
    // The style's minimum would keep the narrow columns wider.
    header->setMinimumSectionSize(1);
    // Needs the model in place, since the header has no sections without it. Stretch goes on all
    // sections first and the narrow ones are then fixed one by one.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    // Column 2 holds the names at every depth; its width is measured from a long sample text in
    // the view's own font.
    header->resizeSection(2, m_View->fontMetrics().horizontalAdvance(
                                 QStringLiteral(" vertexExtrudeHeight+extrudeVertexHeight   ")));
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 30);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, 1);
    m_View->setColumnHidden(1, true);
    m_View->setHeaderHidden(true);
    m_View->setSelectionMode(QAbstractItemView::NoSelection);
    // With selection off, a click goes straight to editing through the delegate.
    m_View->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Expanding acts on the rows present now, so it follows setModel and is repeated by each
    // build.
    m_View->expandAll();
    for (int section = 3; section <= 13; ++section)
        header->setSectionResizeMode(section, QHeaderView::Stretch);
    header->setStretchLastSection(true);
}

} // namespace ValdruneQt
