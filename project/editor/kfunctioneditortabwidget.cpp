/*
 * Shows one mode of the selected shortcut at a time, with a header for stepping through, adding
 * and copying modes above a tree with the mode's content. m_ModeIndex picks the mode, and
 * RefreshTab carries it into the header, the tree and the buttons. The add menu is rebuilt each
 * time it opens and its entries carry string ids that ModeMenuTriggered switches on. The context
 * menu of the picture and caption goes through PrepareBlockMenu, RunMenu and RunBlockCommand, with
 * the copied block held in the data of the shared copy action.
 */
#include "kfunctioneditortabwidget.h"

#include <QAction>
#include <QDomDocument>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "kbelongfunctionsmodelitems.h"
#include "keditingoperations.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctions.h"
#include "krecipienteventqt.h"
#include "ksharedcopymenu.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

namespace {
FunctionEditorTabWidget::MenuHandler menuHandler = nullptr;

// Block copies live in a document of their own, so they outlive the
// shortcut they came from.
QDomDocument& ClipboardDocument()
{
    static QDomDocument document;
    return document;
}

// An installed handler replaces the blocking exec() and its result is used as the choice. Either
// way the result may be null when nothing was chosen, which RunBlockCommand accepts.
QAction* RunMenu(QMenu* menu, const QPoint& at)
{
    if (menuHandler)
        return menuHandler(menu);
    return menu->exec(at);
}
} // namespace

// Applies to all tabs, as the handler is shared by the whole file. Passing null brings the real
// menu back.
void FunctionEditorTabWidget::SetMenuHandler(MenuHandler handler)
{
    menuHandler = handler;
}

FunctionEditorTabWidget::FunctionEditorTabWidget(const QString& inputType) : FunctionTabWidgetBase(inputType)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionEditorTabWidget"));
    // The mode on show, its caption and picture.
    m_ModeIndex = 0;
    // The modes have to be loaded before the widgets are built, because BuildWidgets reads the
    // level name and word at m_ModeIndex. ApplyButtonFlags comes last since it needs the buttons
    // to exist.
    InitModes(Valdrune::GetSelectedFunction());
    // 8. Widgets; 9. buttons.
    BuildWidgets();
    ApplyButtonFlags();
}

FunctionEditorTabWidget::~FunctionEditorTabWidget()
{
    // Child widgets are deleted by the base class after this body has run, when the tab's own part
    // is already gone. Cutting the connections now keeps a late signal from calling a lambda on
    // it.
    disconnect(m_prevButton, nullptr, this, nullptr);
    disconnect(m_nextButton, nullptr, this, nullptr);
    disconnect(m_ModeMenu, nullptr, this, nullptr);
    disconnect(&m_Picture, nullptr, this, nullptr);
    disconnect(&m_Caption, nullptr, this, nullptr);
    // The tree points back to this tab: it goes first.
    delete m_Tree;
    m_Tree = nullptr;
}

void FunctionEditorTabWidget::BuildWidgets()
{
    const int s = ScaleToScreen(26);
    m_Tree = new FunctionEditorTreeWidget(m_InputType, m_LevelNames.value(m_ModeIndex),
                                          m_LevelWords.value(m_ModeIndex), this);
    m_Tree->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("FunctionEditorTabMainLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(7, 6, 0, 0);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->setContentsMargins(0, 0, 0, 0);
    m_addButton = MakeHeaderButton(QStringLiteral("m_addButton"), ":/Icons/26x26/UI/Icons/ValdrunePls-26x26.png");
    m_prevButton = MakeHeaderButton(QStringLiteral("m_prevButton"), ":/Icons/26x26/UI/Icons/ValdruneBck-26x26.png");
    m_nextButton = MakeHeaderButton(QStringLiteral("m_nextButton"), ":/Icons/26x26/UI/Icons/ValdruneFrw-26x26.png");
    // InstantPopup makes a plain click on the add button open this menu. It starts empty and is
    // filled on aboutToShow, so it reflects the shortcut selected at that moment.
    m_ModeMenu = new QMenu(this);
    m_addButton->setMenu(m_ModeMenu);
    m_addButton->setPopupMode(QToolButton::InstantPopup);
    m_Picture.setParent(this);
    m_Caption.setParent(this);
    m_Spacer = new QSpacerItem(s, s, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    header->addWidget(m_addButton);
    header->addWidget(m_prevButton);
    header->addWidget(m_nextButton);
    header->addWidget(&m_Picture);
    header->addWidget(&m_Caption);
    header->addItem(m_Spacer);
    layout->addLayout(header);
    layout->addWidget(m_Tree);

    connect(m_prevButton, &QToolButton::clicked, this, [this] { on_prevButton_clicked(); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { on_nextButton_clicked(); });
    connect(m_ModeMenu, &QMenu::aboutToShow, this, [this] { FillModeMenu(); });
    connect(m_ModeMenu, &QMenu::triggered, this, [this](QAction* action) { ModeMenuTriggered(action); });
    m_Picture.setContextMenuPolicy(Qt::CustomContextMenu);
    m_Caption.setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the coordinates of the widget that was clicked, so each of the two
    // maps it to the screen itself before the shared slot runs.
    connect(&m_Picture, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { slotCustomMenuRequested(m_Picture.mapToGlobal(position)); });
    connect(&m_Caption, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { slotCustomMenuRequested(m_Caption.mapToGlobal(position)); });
}

void FunctionEditorTabWidget::ApplyButtonFlags()
{
    m_addButton->setVisible(m_AddVisible);
    m_addButton->setEnabled(m_AddEnabled);
    m_prevButton->setVisible(m_PrevNextVisible);
    m_nextButton->setVisible(m_PrevNextVisible);
}

// A name missing from the table leaves the current index as it is, so the result is the index in
// force and no proof that the mode was found.
int FunctionEditorTabWidget::SetMode(const QString& mode)
{
    if (m_NameTable.contains(mode))
        m_ModeIndex = m_NameTable.value(mode);
    return m_ModeIndex;
}

// Wraps around at the front: with modes A, B, C and A current, the answer is C. A list of one
// gives that same mode back, and without a current mode the name is cleared.
void FunctionEditorTabWidget::GetPreviousMode(QString& mode) const
{
    if (!m_CurrentMode) {
        mode.clear();
        return;
    }
    ModeList::Node* previous = m_CurrentMode->prev ? m_CurrentMode->prev : m_ModeList->Tail();
    mode = previous ? previous->name : QString();
}

// The tree must know its input type, mode name and mode word before FillTree, which is why they
// are set first. ApplyButtonFlags runs at the end because m_PrevNextVisible may still change on
// the way.
void FunctionEditorTabWidget::RefreshTab(int selection, int modifiers)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    ShowModeHeader(function);
    if (function) {
        QStringList names;
        function->GetModeNames(m_InputType, names);
        // A shortcut whose single mode is the global one has nothing to step to, so both arrows
        // are hidden.
        if (names.size() == 1 && m_LevelNames.value(m_ModeIndex) == MODE_NAME_GLOBAL)
            m_PrevNextVisible = false;
    }
    const QString level = m_LevelNames.value(m_ModeIndex);
    m_Tree->SetInputType(m_InputType);
    m_Tree->SetModeName(level);
    m_Tree->SetModeWord(m_LevelWords.value(m_ModeIndex));
    SetInputType(m_InputType);
    SetMode(level);
    m_Tree->FillTree(selection, modifiers);
    ApplyButtonFlags();
}

void FunctionEditorTabWidget::on_prevButton_clicked()
{
    // The arrows refresh only if the step succeeded, and pass -1 for both selection and modifiers.
    if (StepMode(-1))
        RefreshTab(-1, -1);
}

void FunctionEditorTabWidget::on_nextButton_clicked()
{
    if (StepMode(+1))
        RefreshTab(-1, -1);
}

// Offers one of two sets. A global shortcut, or a context one that still has a global mode for
// this input, gets the entries that first convert that mode. Otherwise the entries that simply add
// a mode are shown, and those already present are disabled. Entry 24 closes both sets.
void FunctionEditorTabWidget::FillModeMenu()
{
    m_ModeMenu->clear();
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    auto add = [this](int id, bool enabled) {
        QAction* action = m_ModeMenu->addAction(GetQString(id));
        action->setData(id);
        action->setEnabled(enabled);
    };
    QDomNode node;
    const int kind = function ? function->GetDependent() : 0;
    const bool change = function && (kind == FUNCTION_KIND_GLOBAL ||
                                     (kind == FUNCTION_KIND_CONTEXT &&
                                      function->FindMode(m_InputType, MODE_NAME_GLOBAL, node)));
    if (change) {
        for (int id : {72, 71, 73})
            add(id, true);
        // m_Unwrap leaves out the border and element modes, here as 107 and 108 and in the other
        // set as 28 and 29.
        if (!m_Unwrap) {
            add(107, true);
            add(108, true);
        }
    } else {
        // Without a selected shortcut the entries show, disabled.
        const struct {
            int id;
            const QString& mode;
        } levels[] = {{26, MODE_NAME_VERTEX}, {25, MODE_NAME_EDGE}, {27, MODE_NAME_POLYGON},
                      {28, MODE_NAME_BORDER}, {29, MODE_NAME_ELEMENT}};
        for (const auto& level : levels) {
            if (m_Unwrap && (level.id == 28 || level.id == 29))
                continue;
            add(level.id, function && !HasMode(m_InputType, level.mode));
        }
    }
    QStringList names;
    if (function)
        function->GetModeNames(m_InputType, names);
    // The default mode can be added only while neither it nor the global mode is there, so the two
    // are not offered side by side.
    add(24, function && (names.isEmpty() ||
                         (!names.contains(MODE_NAME_DEFAULT) && !names.contains(MODE_NAME_GLOBAL))));
}

// Ids 24 to 29 add a mode directly. Ids 71 to 73, 107 and 108 change the input to the default mode
// first and then add: 107, for instance, ends with a default and a border mode. The order matters,
// as the conversion is meant for the mode that was there before the new one. An id added to
// FillModeMenu needs a case here or it does nothing.
void FunctionEditorTabWidget::ModeMenuTriggered(QAction* action)
{
    if (!action)
        return;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (!ok)
        return;
    const QString& input = m_InputType;
    switch (id) {
    case 24: AddMode(input, MODE_NAME_DEFAULT); break;
    case 25: AddMode(input, MODE_NAME_EDGE); break;
    case 26: AddMode(input, MODE_NAME_VERTEX); break;
    case 27: AddMode(input, MODE_NAME_POLYGON); break;
    case 28: AddMode(input, MODE_NAME_BORDER); break;
    case 29: AddMode(input, MODE_NAME_ELEMENT); break;
    case 71: ChangeInputMode(input, MODE_NAME_DEFAULT); AddMode(input, MODE_NAME_EDGE); break;
    case 72: ChangeInputMode(input, MODE_NAME_DEFAULT); AddMode(input, MODE_NAME_VERTEX); break;
    case 73: ChangeInputMode(input, MODE_NAME_DEFAULT); AddMode(input, MODE_NAME_POLYGON); break;
    case 107: ChangeInputMode(input, MODE_NAME_DEFAULT); AddMode(input, MODE_NAME_BORDER); break;
    case 108: ChangeInputMode(input, MODE_NAME_DEFAULT); AddMode(input, MODE_NAME_ELEMENT); break;
    default: break;
    }
}

// Returns the whatsThis texts of the visible entries, and an empty list means no menu should open.
// That is the case for the global and objects modes, for a default mode that has other modes
// beside it, and for the override input type, which hides all entries.
QStringList FunctionEditorTabWidget::PrepareBlockMenu(bool* pasteEnabled)
{
    const QString input = m_Tree->GetInputType();
    const QString mode = m_Tree->GetModeName();
    if (mode == MODE_NAME_GLOBAL || mode == MODE_NAME_OBJECTS)
        return {};
    if (mode == MODE_NAME_DEFAULT) {
        XmlFunctionQt* function = Valdrune::GetSelectedFunction();
        QStringList names;
        if (function)
            function->GetModeNames(input, names);
        if (names.size() > 1)
            return {};
    }
    SharedCopyMenu* shared = SharedCopyMenu::Create();
    if (!m_BlockMenu)
        m_BlockMenu = new QMenu(this);
    m_BlockMenu->clear();
    // The menu borrows the shared actions and does not own them, so the clear() above takes them
    // out without deleting them. Their visible and enabled states are set on the shared objects
    // and therefore show wherever else they are used.
    m_BlockMenu->addActions(shared->actions());
    QStringList shown;
    for (QAction* action : shared->actions()) {
        const bool visible = input != INPUT_TYPE_OVERRIDE_MODE && action->whatsThis().contains(QLatin1String("parent"));
        action->setVisible(visible);
        if (visible && !action->isSeparator())
            shown.append(action->whatsThis());
    }
    QAction* copy = shared->Entry(QStringLiteral("parentblockcopy"));
    QAction* paste = shared->Entry(QStringLiteral("parentblockpaste"));
    const QVariant copied = copy->data();
    // An integer 0 stands for an empty clipboard. Beyond that the data must be a non-null node
    // named "block copy leaf", the name the copy command gives its block, so a node copied under
    // another name does not enable this paste.
    const bool pasteable = !(copied.userType() == QMetaType::Int && copied.toInt() == 0) &&
                           copied.canConvert<QDomNode>() && !copied.value<QDomNode>().isNull() &&
                           copied.value<QDomNode>().nodeName() == QLatin1String("block copy leaf");
    paste->setEnabled(pasteable);
    if (pasteEnabled)
        *pasteEnabled = pasteable;
    return shown;
}

void FunctionEditorTabWidget::slotCustomMenuRequested(const QPoint& globalPosition)
{
    if (PrepareBlockMenu().isEmpty())
        return;
    RunBlockCommand(RunMenu(m_BlockMenu, globalPosition));
}

// The commands act on the whole mode shown in the tree, which is why the place carries -1 for its
// last three values. Copy fills the shared actions, paste only posts a message with the data, and
// the third command changes the shortcut directly before telling the views.
void FunctionEditorTabWidget::RunBlockCommand(QAction* chosen)
{
    if (!chosen)
        return;
    SharedCopyMenu* shared = SharedCopyMenu::Create();
    const QString input = m_Tree->GetInputType();
    const QString mode = m_Tree->GetModeName();
    const BelongFunctionsModelItems place(input, mode, -1, -1, -1);
    QAction* copy = shared->Entry(QStringLiteral("parentblockcopy"));
    QAction* paste = shared->Entry(QStringLiteral("parentblockpaste"));
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    switch (SharedCopyMenu::Command(chosen->whatsThis())) {
    case 11: {
        // The paste action receives keys 0 to 9 with empty texts. The paste command refuses an
        // empty map, so this is what arms it.
        QMap<int, QString> map;
        for (int i = 0; i <= 9; ++i)
            map.insert(i, QString());
        paste->setData(QVariant::fromValue(map));
        if (!function)
            break;
        QDomNode first;
        // Any assignment of the mode will do, since it only serves to reach the parent node that
        // holds the actions of this input.
        if (!function->HasAssignment(input, mode, -1, -1, first) || first.isNull())
            break;
        const QDomNode inputCopy = first.parentNode().cloneNode(true);
        // The copy lives in a document of its own, so it outlives the shortcut.
        QDomDocument& holder = ClipboardDocument();
        QDomElement block = holder.createElement(QStringLiteral("block copy leaf"));
        for (QDomElement action = inputCopy.firstChildElement(FUNCTION_ELEMENT_ACTION); !action.isNull();
             action = action.nextSiblingElement(FUNCTION_ELEMENT_ACTION)) {
            // The parent may hold actions of several modes, so they are filtered: with actions for
            // default, edge and edge, copying edge yields a block of two. importNode adds a
            // duplicate and leaves inputCopy whole; moving the element itself would break the walk
            // to its next sibling.
            if (action.attribute(FUNCTION_ATTR_MODE) == mode)
                block.appendChild(holder.importNode(action, true));
        }
        copy->setData(QVariant::fromValue(QDomNode(block)));
        break;
    }
    case 12: {
        const QMap<int, QString> map = chosen->data().value<QMap<int, QString>>();
        if (map.isEmpty())
            break;
        const QVariant copied = copy->data();
        if (copied.userType() == QMetaType::Int && copied.toInt() == 0)
            break;
        // Each paste sends its own deep copy, so the stored block stays unchanged and can be
        // pasted again.
        const QDomNode block = copied.value<QDomNode>().cloneNode(true);
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_CHANGED, QVariant::fromValue(map),
                                                        QVariant::fromValue(block), QVariant(0),
                                                        QVariant::fromValue(place));
        break;
    }
    case 13: {
        if (!function)
            break;
        // A null node in place of a block empties the mode.
        function->PasteMode(input, mode, QDomNode());
        if (!EnsureRecipient())
            break;
        QString next;
        GetPreviousMode(next);
        QStringList names;
        function->GetModeNames(input, names);
        // If that was the last mode of the input, a global one is built from the outside in: mode,
        // selection 0, modifiers 3, press 1. Each step runs only if the one before succeeded, and
        // the global mode then replaces the neighbour as the one to show.
        if (names.isEmpty()) {
            QDomNode node;
            if (function->GetOrCreateMode(input, MODE_NAME_GLOBAL, node) &&
                function->GetOrCreateSelection(input, MODE_NAME_GLOBAL, 0, node) &&
                function->GetOrCreateModifiers(input, MODE_NAME_GLOBAL, 0, 3, node))
                function->GetOrCreatePress(input, MODE_NAME_GLOBAL, 0, 3, 1, node);
            next = MODE_NAME_GLOBAL;
        }
        // The first message names the mode to show, the second reports the changed shortcut.
        RecipientEventQt::postEventWMWithParameters(WM_SELECT_FUNCTION_INPUT, QVariant(input), QVariant(next),
                                                    QVariant(-1), QVariant(-1));
        RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_LIST_CHANGED, QVariant(0),
                                                    QVariant::fromValue<QObject*>(function), QVariant(-1),
                                                    QVariant(-1));
        break;
    }
    default:
        break;
    }
}

} // namespace ValdruneQt

