/*
 * Shows one input of a shortcut as a header with mode buttons above a grid, which has up and down
 * buttons at its side. The constructor picks the mode, builds the widgets and then applies the
 * visibility flags, in that order, since the grid is made for the chosen mode and the flags act on
 * finished widgets. Prev and next change the mode and refresh header, grid and buttons. Up and
 * down keep the mode and shift the grid's first selection.
 */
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
    : FunctionTabWidgetBase(inputType), m_Shortcut(shortcut)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionViewerTabWidget"));
    InitModes(GetShortcut());
    BuildWidgets();
    ApplyButtonStates();
}

FunctionViewerTabWidget::~FunctionViewerTabWidget()
{
    // The grid points back to this tab: it goes first.
    delete m_Tree;
    m_Tree = nullptr;
}

void FunctionViewerTabWidget::BuildWidgets()
{
    const int s = ScaleToScreen(26);
    m_MainLayout = new QVBoxLayout(this);
    m_MainLayout->setObjectName(QStringLiteral("FunctionAssignmentTabMainLayout"));
    m_MainLayout->setSpacing(6);
    m_MainLayout->setContentsMargins(0, 5, 0, 0);

    m_prevButton = MakeHeaderButton(QStringLiteral("m_prevButton"), ":/Icons/26x26/UI/Icons/ValdruneBck-26x26.png");
    m_nextButton = MakeHeaderButton(QStringLiteral("m_nextButton"), ":/Icons/26x26/UI/Icons/ValdruneFrw-26x26.png");
    m_upButton = MakeHeaderButton(QStringLiteral("m_upButton"), ":/Icons/26x26/UI/Icons/ValdruneUp-26x26.png");
    m_dwnButton = MakeHeaderButton(QStringLiteral("m_dwnButton"), ":/Icons/26x26/UI/Icons/ValdruneDwn-26x26.png");
    m_prevButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_nextButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("FunctionAssignmentTabHeader"));
    header->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    header->setMaximumHeight(ScaleToScreen(40));
    m_HeaderLayout = new QHBoxLayout(header);
    m_HeaderLayout->setSpacing(6);
    m_HeaderLayout->setContentsMargins(0, 0, 0, 0);
    // The layout takes ownership of this spacer once it is added; the member stays so that
    // ApplyButtonStates can resize it.
    m_HeaderSpacer = new QSpacerItem(ScaleToScreen(32), s, QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Picture and caption are members of the base class, not heap objects. They are destroyed
    // before QWidget deletes its remaining children, so the header is never left to delete them.
    m_Picture.setParent(header);
    m_Caption.setParent(header);
    m_HeaderLayout->addItem(m_HeaderSpacer);
    m_HeaderLayout->addWidget(m_prevButton);
    m_HeaderLayout->addWidget(m_nextButton);
    m_HeaderLayout->addWidget(&m_Picture);
    m_HeaderLayout->addWidget(&m_Caption);
    // Takes up the spare width, which keeps the buttons, picture and caption at the left.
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
    // The down flag alone decides the width of the side column; the up flag only shows or hides
    // its button. When it is off, the header gap and the column's spacer shrink to width 0.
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
    // Qt layouts cache their size data, so a resized spacer needs the layout invalidated to take
    // effect.
    m_HeaderLayout->invalidate();
    m_SideLayout->invalidate();
}

void FunctionViewerTabWidget::RefreshTab()
{
    ShowModeHeader(GetShortcut());
    m_Tree->SetInputMode(m_InputType, m_LevelNames.value(m_ModeIndex), m_LevelWords.value(m_ModeIndex));
    ApplyButtonStates();
}

void FunctionViewerTabWidget::on_prevButton_clicked()
{
    // False means that no mode is on show, and the tab then stays as it is.
    if (StepMode(-1))
        RefreshTab();
}

void FunctionViewerTabWidget::on_nextButton_clicked()
{
    if (StepMode(+1))
        RefreshTab();
}

void FunctionViewerTabWidget::MoveWindow(int step)
{
    XmlFunctionQt* function = GetShortcut();
    if (!function)
        return;
    const int kind = function->GetDependent();
    // For these kinds the up and down buttons do nothing, just as without a shortcut.
    if (kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL ||
        kind == FUNCTION_KIND_CLASSIC || kind == FUNCTION_KIND_MULTI_PRESS)
        return;
    m_Tree->SetFirstSelection(m_Tree->GetFirstSelection() + step);
    // The row count depends on the first selection, so that is set first and then read back. From
    // 2 with step -1, the setter gets 1 and RowCountFor gets what the grid then reports.
    m_Tree->SetRowCount(FunctionViewerTreeWidget::RowCountFor(m_Tree->GetFirstSelection()));
    // The mode is the same as before; the call comes last, when the new first selection and row
    // count are in place.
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
