#include "kfunctionviewertabwidget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "kfunctions.h"
#include "kfunctionviewertreewidget.h"

namespace ValdruneQt {

FunctionViewerTabWidget::FunctionViewerTabWidget(XmlFunctionQt* shortcut, const QString& inputType)
    : QWidget(nullptr), m_InputType(inputType), m_Shortcut(shortcut)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionViewerTabWidget"));
    m_Unwrap = m_InputType == INPUT_TYPE_UNWRAP_UVW;
    m_ModeList = new ModeList;
    struct Level {
        int index;
        const QString& name;
        const QString& words;
        int caption;
    };
    const QString global = MODE_NAME_GLOBAL;
    const QString objects = MODE_NAME_OBJECTS;
    const QString deflt = MODE_NAME_DEFAULT;
    const Level levels[] = {
        {0, MODE_NAME_VERTEX, MODE_WORD_VERTICES, 26}, {1, MODE_NAME_EDGE, MODE_WORD_EDGES, 25},
        {2, MODE_NAME_POLYGON, MODE_WORD_POLYGONS, 27}, {3, MODE_NAME_BORDER, MODE_WORD_BORDERS, 28},
        {4, MODE_NAME_ELEMENT, MODE_WORD_ELEMENTS, 29}, {5, objects, objects, 30},
        {6, global, global, 30},                        {7, global, global, 31},
        {8, deflt, deflt, 24},
    };
    for (const Level& level : levels) {
        if (m_Unwrap && (level.index == 3 || level.index == 4))
            continue;
        m_LevelNames[level.index] = level.name;
        m_LevelWords[level.index] = level.words;
        m_CaptionTable[level.index] = level.caption;
        if (level.index != 6)
            m_NameTable[level.name] = level.index;
    }

    XmlFunctionQt* function = GetShortcut();
    MakeModesList(function);
    m_ModeIndex = m_CurrentMode ? m_NameTable.value(m_CurrentMode->name, 0) : 0;
    bool emptyCaption = false;
    // The rules apply one after the other, as in the editor's tab: a global
    // "No modifier" input shows its "global" mode, not "objects".
    if (m_InputType == INPUT_TYPE_NO_MODIFIER)
        m_ModeIndex = 5;
    if (m_InputType == INPUT_TYPE_SINGLE_TAP || m_InputType == INPUT_TYPE_MULTI_TAP) {
        m_ModeIndex = 6;
        emptyCaption = true;
    }
    if (function) {
        QDomNode node;
        const int kind = function->GetDependent();
        if (m_InputType == INPUT_TYPE_OVERRIDE_MODE)
            m_ModeIndex = 7;
        else if (kind >= FUNCTION_KIND_SINGLE_TAP && kind <= FUNCTION_KIND_GLOBAL)
            m_ModeIndex = 6;
        else if (kind == FUNCTION_KIND_CONTEXT && function->FindMode(m_InputType, MODE_NAME_GLOBAL, node))
            m_ModeIndex = 6;
    }
    if (!emptyCaption)
        m_Caption.setText(GetQString(m_CaptionTable.value(m_ModeIndex, 30)));
    QStringList icons = {QStringLiteral("ValdrunePolyVertex-32x32"), QStringLiteral("ValdrunePolyEdge-32x32"),
                         QStringLiteral("ValdrunePolyFace-32x32")};
    if (!m_Unwrap)
        icons << QStringLiteral("ValdrunePolyBorder-32x32") << QStringLiteral("ValdrunePolyElement-32x32")
              << QStringLiteral("ValdruneObjects-32x32");
    icons << QStringLiteral("ValdruneOverride-32x32");
    m_Picture.LoadIcons(QStringLiteral(":/Icons/32x32/UI/Icons/"), icons, QStringLiteral("png"));
    m_Picture.SetState(m_ModeIndex);
    BuildWidgets();
    ApplyButtonStates();
}

FunctionViewerTabWidget::~FunctionViewerTabWidget()
{
    // The grid points back to this tab: it goes first.
    delete m_Tree;
    m_Tree = nullptr;
    delete m_ModeList;
}

int FunctionViewerTabWidget::KindRulesIndex(XmlFunctionQt* function, int index) const
{
    if (m_InputType == INPUT_TYPE_OVERRIDE_MODE)
        return 7;
    if (m_InputType == INPUT_TYPE_NO_MODIFIER)
        index = 5;
    if (m_InputType == INPUT_TYPE_SINGLE_TAP || m_InputType == INPUT_TYPE_MULTI_TAP ||
        m_InputType == INPUT_TYPE_MULTI_TAP_MODE)
        index = 6;
    if (function) {
        const int kind = function->GetDependent();
        QDomNode node;
        if (kind >= FUNCTION_KIND_SINGLE_TAP && kind <= FUNCTION_KIND_GLOBAL)
            index = 6;
        else if (kind == FUNCTION_KIND_CONTEXT && function->FindMode(m_InputType, MODE_NAME_GLOBAL, node))
            index = 6;
    }
    return index;
}

void FunctionViewerTabWidget::MakeModesList(XmlFunctionQt* function)
{
    m_ModeList->Clear();
    m_CurrentMode = nullptr;
    QStringList names;
    if (function)
        function->GetModeNames(m_InputType, names);
    static const char* const keys[] = {"default", "vertex", "edge", "polygon", "border", "element"};
    for (const char* key : keys) {
        for (const QString& name : names) {
            if (name.toLower().contains(QLatin1String(key)))
                m_ModeList->Append(name);
        }
    }
    m_CurrentMode = m_ModeList->Find(m_LevelNames.value(m_ModeIndex));
    if (!m_CurrentMode) {
        m_ModeIndex = KindRulesIndex(function, 0);
        m_CurrentMode = m_ModeList->Head();
    }
}

QStringList FunctionViewerTabWidget::ModeNames() const
{
    QStringList names;
    for (ModeList::Node* node = m_ModeList->Head(); node; node = node->next)
        names.append(node->name);
    return names;
}

void FunctionViewerTabWidget::BuildWidgets()
{
    const int s = ScaleToScreen(26);
    m_MainLayout = new QVBoxLayout(this);
    m_MainLayout->setObjectName(QStringLiteral("FunctionAssignmentTabMainLayout"));
    m_MainLayout->setSpacing(6);
    m_MainLayout->setContentsMargins(0, 5, 0, 0);

    auto makeButton = [&](const QString& name, const char* icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setMinimumSize(s, s);
        button->setMaximumSize(s, s);
        button->setIconSize(QSize(s, s));
        button->setText(QStringLiteral("..."));
        button->setStyleSheet(QStringLiteral("background:transparent"));
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        return button;
    };
    m_prevButton = makeButton(QStringLiteral("m_prevButton"), ":/Icons/26x26/UI/Icons/ValdruneBck-26x26.png");
    m_nextButton = makeButton(QStringLiteral("m_nextButton"), ":/Icons/26x26/UI/Icons/ValdruneFrw-26x26.png");
    m_upButton = makeButton(QStringLiteral("m_upButton"), ":/Icons/26x26/UI/Icons/ValdruneUp-26x26.png");
    m_dwnButton = makeButton(QStringLiteral("m_dwnButton"), ":/Icons/26x26/UI/Icons/ValdruneDwn-26x26.png");
    m_prevButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_nextButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("FunctionAssignmentTabHeader"));
    header->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    header->setMaximumHeight(ScaleToScreen(40));
    m_HeaderLayout = new QHBoxLayout(header);
    m_HeaderLayout->setSpacing(6);
    m_HeaderLayout->setContentsMargins(0, 0, 0, 0);
    m_HeaderSpacer = new QSpacerItem(ScaleToScreen(32), s, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_Picture.setParent(header);
    m_Caption.setParent(header);
    m_HeaderLayout->addItem(m_HeaderSpacer);
    m_HeaderLayout->addWidget(m_prevButton);
    m_HeaderLayout->addWidget(m_nextButton);
    m_HeaderLayout->addWidget(&m_Picture);
    m_HeaderLayout->addWidget(&m_Caption);
    m_HeaderLayout->addItem(new QSpacerItem(26, 26, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));

    m_BodyLayout = new QHBoxLayout;
    m_SideLayout = new QVBoxLayout;
    m_SideLayout->setSpacing(6);
    m_SideLayout->setContentsMargins(0, 0, 0, 0);
    m_SideLayout->addWidget(m_upButton);
    m_SideLayout->addWidget(m_dwnButton);
    m_SideSpacer = new QSpacerItem(s, s, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    m_SideLayout->addItem(m_SideSpacer);
    m_BodyLayout->addLayout(m_SideLayout);

    m_Tree = new FunctionViewerTreeWidget(m_InputType, m_LevelNames.value(m_ModeIndex),
                                          m_LevelWords.value(m_ModeIndex), this);
    m_BodyLayout->addWidget(m_Tree);

    m_MainLayout->addWidget(header);
    m_MainLayout->addLayout(m_BodyLayout);

    connect(m_prevButton, &QToolButton::clicked, this, &FunctionViewerTabWidget::on_prevButton_clicked);
    connect(m_nextButton, &QToolButton::clicked, this, &FunctionViewerTabWidget::on_nextButton_clicked);
    connect(m_upButton, &QToolButton::clicked, this, &FunctionViewerTabWidget::on_upButton_clicked);
    connect(m_dwnButton, &QToolButton::clicked, this, &FunctionViewerTabWidget::on_dwnButton_clicked);
}

void FunctionViewerTabWidget::ApplyButtonStates()
{
    const int s = ScaleToScreen(26);
    m_prevButton->setVisible(m_PrevVisible);
    m_nextButton->setVisible(m_NextVisible);
    m_upButton->setVisible(m_UpVisible);
    m_dwnButton->setVisible(m_DownVisible);
    if (m_DownVisible) {
        m_HeaderSpacer->changeSize(ScaleToScreen(32), s, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
        m_upButton->setMinimumSize(s, s);
        m_dwnButton->setMinimumSize(s, s);
        m_SideSpacer->changeSize(s, s, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    } else {
        m_HeaderSpacer->changeSize(0, s, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
        m_upButton->setMinimumSize(0, s);
        m_dwnButton->setMinimumSize(0, s);
        m_SideSpacer->changeSize(0, s, QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    m_HeaderLayout->invalidate();
    m_SideLayout->invalidate();
}

void FunctionViewerTabWidget::RefreshTab()
{
    XmlFunctionQt* function = GetShortcut();
    const int kind = function ? function->GetDependent() : 0;
    const bool tapInput = m_InputType == INPUT_TYPE_SINGLE_TAP || m_InputType == INPUT_TYPE_MULTI_TAP ||
                          m_InputType == INPUT_TYPE_MULTI_TAP_MODE;
    if (!tapInput && !(kind >= FUNCTION_KIND_SINGLE_TAP && kind <= FUNCTION_KIND_GLOBAL))
        m_Caption.setText(GetQString(m_CaptionTable.value(m_ModeIndex, 30)));
    m_Picture.SetState(m_ModeIndex);
    m_Tree->SetInputMode(m_InputType, m_LevelNames.value(m_ModeIndex), m_LevelWords.value(m_ModeIndex));
    ApplyButtonStates();
}

void FunctionViewerTabWidget::on_prevButton_clicked()
{
    if (!m_CurrentMode)
        return;
    m_CurrentMode = m_CurrentMode->prev ? m_CurrentMode->prev : m_ModeList->Tail();
    m_ModeIndex = m_NameTable.value(m_CurrentMode->name, 0);
    RefreshTab();
}

void FunctionViewerTabWidget::on_nextButton_clicked()
{
    if (!m_CurrentMode)
        return;
    m_CurrentMode = m_CurrentMode->next ? m_CurrentMode->next : m_ModeList->Head();
    m_ModeIndex = m_NameTable.value(m_CurrentMode->name, 0);
    RefreshTab();
}

void FunctionViewerTabWidget::MoveWindow(int step)
{
    XmlFunctionQt* function = GetShortcut();
    if (!function)
        return;
    const int kind = function->GetDependent();
    if (kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL ||
        kind == FUNCTION_KIND_CLASSIC || kind == FUNCTION_KIND_MULTI_PRESS)
        return;
    m_Tree->SetFirstSelection(m_Tree->GetFirstSelection() + step);
    m_Tree->SetRowCount(FunctionViewerTreeWidget::RowCountFor(m_Tree->GetFirstSelection()));
    m_Tree->SetInputMode(m_InputType, m_LevelNames.value(m_ModeIndex), m_LevelWords.value(m_ModeIndex));
}

void FunctionViewerTabWidget::on_upButton_clicked()
{
    MoveWindow(-1);
}

void FunctionViewerTabWidget::on_dwnButton_clicked()
{
    MoveWindow(+1);
}

} // namespace ValdruneQt
