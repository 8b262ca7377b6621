/*
 * Shows one category of the selected wheel-event set, one level at a time, with two buttons that
 * step through the levels in a ring. The constructor takes the subcategory names from the event
 * table, orders them and links them into a list whose current node decides what the tree shows.
 * Stepping moves that node and has the tree rebuilt for it. Without a set, table or category the
 * list stays empty, the level is an empty string and the buttons stay without effect.
 */
#include "kwheeleventseditortabwidget.h"

#include <QCoreApplication>
#include <algorithm>
#include <QHBoxLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "kiconcache.h"
#include "kvaldrune.h"
#include "kwheeleventseditortreewidget.h"
#include "kxmlwheeleventsqt.h"

namespace ValdruneQt {

namespace {

// The order here is the order in which levels are stepped through; words are matched as lower-case
// parts of a name.
const QStringList kLevelWords = {QStringLiteral("vert"),    QStringLiteral("edge"),     QStringLiteral("border"),
                                 QStringLiteral("poly"),    QStringLiteral("element"),  QStringLiteral("geometry"),
                                 QStringLiteral("subdivision")};

// Equal minimum and maximum sizes fix the button at 26 by 26. The x offset holds only until a
// layout places the button.
QToolButton* StepButton(const QString& name, const QString& icon, int x, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(QRect(x, 0, 26, 26));
    button->setIcon(IconCache::Get(icon));
    button->setIconSize(QSize(26, 26));
    button->setMinimumSize(QSize(26, 26));
    button->setMaximumSize(QSize(26, 26));
    button->setStyleSheet(QStringLiteral("background:transparent"));
    button->setText(QCoreApplication::translate("MainWindowQt", "..."));
    return button;
}

} // namespace

const QStringList& WheelEventsEditorTabWidget::PictureNames()
{
    // A name's position is also its picture state, as the constructor maps each name to its index;
    // reordering the list changes both together.
    static const QStringList names = {QStringLiteral("ValdrunePolyVertex-32x32"),  QStringLiteral("ValdrunePolyEdge-32x32"),
                                      QStringLiteral("ValdrunePolyFace-32x32"),    QStringLiteral("ValdrunePolyBorder-32x32"),
                                      QStringLiteral("ValdrunePolyElement-32x32"), QStringLiteral("ValdrunePolyGeometry-32x32")};
    return names;
}

QStringList WheelEventsEditorTabWidget::OrderLevels(const QStringList& names)
{
    QStringList ordered;
    if (names.isEmpty())
        return ordered;
    // The outer loop runs over the words, so their order wins over that of the names: "Object",
    // "Edge", "Vertex" comes out as "Vertex", "Edge", "Object". The last has no known word and is
    // added by the second loop, which keeps the incoming order.
    for (const QString& word : kLevelWords)
        for (const QString& name : names)
            if (name.toLower().contains(word))
                ordered.append(name);
    for (const QString& name : names) {
        const QString lower = name.toLower();
        const bool hasWord =
            std::any_of(kLevelWords.cbegin(), kLevelWords.cend(), [&](const QString& word) { return lower.contains(word); });
        if (!hasWord)
            ordered.append(name);
    }
    return ordered;
}

WheelEventsEditorTabWidget::WheelEventsEditorTabWidget(const QString& category)
    : QWidget(nullptr), m_Category(category)
{
    const QStringList& pictures = PictureNames();
    for (int i = 0; i < pictures.size(); ++i)
        m_PictureIndex.insert(pictures.at(i), i);
    m_Picture.LoadIcons(QStringLiteral(":/Icons/32x32/UI/Icons/"), pictures, QStringLiteral("png"));
    m_Picture.SetState(0);

    QStringList names;
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    WheelEventsTable* table = set ? set->GetEventTable() : nullptr;
    if (table && !table->isEmpty()) {
        if (WheelEventsCategory* entry = table->value(category, nullptr))
            names = entry->subcategories.keys();
    }
    for (const QString& name : OrderLevels(names))
        AppendLevel(name);
    m_Current = m_Head;
    // Stepping makes sense only with a second level to go to.
    if (names.size() > 1) {
        m_ShowPrev = true;
        m_ShowNext = true;
    }
    // Comes last because it hands the current level to the new tree and applies the visibility
    // flags set above.
    SetupLayout();
}

WheelEventsEditorTabWidget::~WheelEventsEditorTabWidget()
{
    // The tree writes into the picture and the caption: it goes first.
    delete m_Tree;
    m_Tree = nullptr;
}

void WheelEventsEditorTabWidget::AppendLevel(const QString& name)
{
    auto node = std::make_unique<LevelNode>();
    node->name = name;
    // The links are plain pointers; m_Nodes owns the nodes. They stay valid as it grows, since
    // only the unique_ptr moves, not the node. The tail must be taken before std::move empties the
    // local pointer.
    node->previous = m_Tail;
    if (m_Tail)
        m_Tail->next = node.get();
    else
        m_Head = node.get();
    m_Tail = node.get();
    m_Nodes.push_back(std::move(node));
}

QString WheelEventsEditorTabWidget::CurrentLevel() const
{
    return m_Current ? m_Current->name : QString();
}

QStringList WheelEventsEditorTabWidget::Levels() const
{
    QStringList levels;
    // The walk ends because the last node's next is null; the ring exists only in the two step
    // methods.
    for (const LevelNode* node = m_Head; node; node = node->next)
        levels.append(node->name);
    return levels;
}

void WheelEventsEditorTabWidget::SetupLayout()
{
    m_Tree = new WheelEventsEditorTreeWidget(this, m_Category, CurrentLevel());

    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(6);
    mainLayout->setContentsMargins(7, 6, 0, 0);
    mainLayout->setObjectName(QStringLiteral("WheelEventsEditorTabMainLayout"));

    auto* row = new QHBoxLayout;
    m_prevButton = StepButton(QStringLiteral("m_prevButton"), QStringLiteral(":/Icons/26x26/UI/Icons/ValdruneBck-26x26.png"),
                              0, this);
    m_nextButton = StepButton(QStringLiteral("m_nextButton"), QStringLiteral(":/Icons/26x26/UI/Icons/ValdruneFrw-26x26.png"),
                              28, this);
    row->addWidget(m_prevButton);
    row->addWidget(m_nextButton);
    row->addWidget(&m_Picture);
    row->addWidget(&m_Caption);
    // The spacer takes the spare width, which keeps buttons, picture and caption together at the
    // left.
    m_Spacer = new QSpacerItem(26, 26, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    row->addItem(m_Spacer);
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);

    mainLayout->addLayout(row);
    mainLayout->addWidget(m_Tree);

    QObject::connect(m_prevButton, &QToolButton::clicked, this, [this] { PreviousLevel(); });
    QObject::connect(m_nextButton, &QToolButton::clicked, this, [this] { NextLevel(); });
    ApplyVisibility();
}

void WheelEventsEditorTabWidget::ApplyVisibility()
{
    m_prevButton->setVisible(m_ShowPrev);
    m_nextButton->setVisible(m_ShowNext);
    m_Picture.setVisible(m_PictureShown);
    m_Caption.setVisible(true);
}

void WheelEventsEditorTabWidget::PreviousLevel()
{
    if (!m_Current)
        return;
    // From the first level this wraps to the last; a lone level leads back to itself and is still
    // rebuilt.
    m_Current = m_Current->previous ? m_Current->previous : m_Tail;
    Refresh();
}

void WheelEventsEditorTabWidget::NextLevel()
{
    if (!m_Current)
        return;
    m_Current = m_Current->next ? m_Current->next : m_Head;
    Refresh();
}

void WheelEventsEditorTabWidget::Refresh()
{
    // Visibility is applied after the rebuild, so the flags are read as they stand once the tree
    // has been filled.
    m_Tree->Rebuild(m_Category, CurrentLevel());
    ApplyVisibility();
}

} // namespace ValdruneQt
