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

QAction* RunMenu(QMenu* menu, const QPoint& at)
{
    if (menuHandler)
        return menuHandler(menu);
    return menu->exec(at);
}
} // namespace

void FunctionEditorTabWidget::SetMenuHandler(MenuHandler handler)
{
    menuHandler = handler;
}

FunctionEditorTabWidget::FunctionEditorTabWidget(const QString& inputType) : QWidget(nullptr), m_InputType(inputType)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionEditorTabWidget"));
    // 1. State and tables.
    m_Unwrap = m_InputType == INPUT_TYPE_UNWRAP_UVW;
    m_ModeIndex = 0;
    m_ModeList = new ModeList;
    struct Level {
        int index;
        const QString& name;
        const QString& words;
        int caption;
        const char* icon;
    };
    const QString global = MODE_NAME_GLOBAL;
    const QString objects = MODE_NAME_OBJECTS;
    const QString deflt = MODE_NAME_DEFAULT;
    const Level levels[] = {
        {0, MODE_NAME_VERTEX, MODE_WORD_VERTICES, 26, "ValdrunePolyVertex-32x32"},
        {1, MODE_NAME_EDGE, MODE_WORD_EDGES, 25, "ValdrunePolyEdge-32x32"},
        {2, MODE_NAME_POLYGON, MODE_WORD_POLYGONS, 27, "ValdrunePolyFace-32x32"},
        {3, MODE_NAME_BORDER, MODE_WORD_BORDERS, 28, "ValdrunePolyBorder-32x32"},
        {4, MODE_NAME_ELEMENT, MODE_WORD_ELEMENTS, 29, "ValdrunePolyElement-32x32"},
        {5, objects, objects, 30, "ValdruneObjects-32x32"},
        {6, global, global, 30, "ValdruneOverride-32x32"},
        {7, global, global, 31, "ValdruneOverride-32x32"},
        {8, deflt, deflt, 24, "ValdruneOverride-32x32"},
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

    // 3. to 5. The mode on show.
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    MakeModesList(function);
    m_ModeIndex = m_CurrentMode ? m_NameTable.value(m_CurrentMode->name, 0) : 0;
    bool emptyCaption = false;
    // The rules apply one after the other: a global "No modifier" input
    // shows its "global" mode, not "objects".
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
    // 6. Caption.
    if (!emptyCaption)
        m_Caption.setText(GetQString(m_CaptionTable.value(m_ModeIndex, 30)));
    // 7. Picture.
    QStringList icons = {QStringLiteral("ValdrunePolyVertex-32x32"), QStringLiteral("ValdrunePolyEdge-32x32"),
                         QStringLiteral("ValdrunePolyFace-32x32")};
    if (!m_Unwrap)
        icons << QStringLiteral("ValdrunePolyBorder-32x32") << QStringLiteral("ValdrunePolyElement-32x32")
              << QStringLiteral("ValdruneObjects-32x32");
    icons << QStringLiteral("ValdruneOverride-32x32");
    m_Picture.LoadIcons(QStringLiteral(":/Icons/32x32/UI/Icons/"), icons, QStringLiteral("png"));
    m_Picture.SetState(m_ModeIndex);
    // 8. Widgets; 9. buttons.
    BuildWidgets();
    ApplyButtonFlags();
}

FunctionEditorTabWidget::~FunctionEditorTabWidget()
{
    disconnect(m_prevButton, nullptr, this, nullptr);
    disconnect(m_nextButton, nullptr, this, nullptr);
    disconnect(m_ModeMenu, nullptr, this, nullptr);
    disconnect(&m_Picture, nullptr, this, nullptr);
    disconnect(&m_Caption, nullptr, this, nullptr);
    // The tree points back to this tab: it goes first.
    delete m_Tree;
    m_Tree = nullptr;
    delete m_ModeList;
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
    m_addButton = makeButton(QStringLiteral("m_addButton"), ":/Icons/26x26/UI/Icons/ValdrunePls-26x26.png");
    m_prevButton = makeButton(QStringLiteral("m_prevButton"), ":/Icons/26x26/UI/Icons/ValdruneBck-26x26.png");
    m_nextButton = makeButton(QStringLiteral("m_nextButton"), ":/Icons/26x26/UI/Icons/ValdruneFrw-26x26.png");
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

QStringList FunctionEditorTabWidget::ModeNames() const
{
    QStringList names;
    for (ModeList::Node* node = m_ModeList->Head(); node; node = node->next)
        names.append(node->name);
    return names;
}

int FunctionEditorTabWidget::KindRulesIndex(XmlFunctionQt* function, int index) const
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

void FunctionEditorTabWidget::MakeModesList(XmlFunctionQt* function)
{
    m_ModeList->Clear();
    m_CurrentMode = nullptr;
    QStringList names;
    if (function)
        function->GetModeNames(m_InputType, names);
    if (!names.isEmpty()) {
        static const char* const keys[] = {"default", "vertex", "edge", "polygon", "border", "element"};
        for (const char* key : keys) {
            for (const QString& name : names) {
                if (name.toLower().contains(QLatin1String(key)))
                    m_ModeList->Append(name);
            }
        }
    }
    m_CurrentMode = m_ModeList->Find(m_LevelNames.value(m_ModeIndex));
    if (!m_CurrentMode) {
        m_ModeIndex = KindRulesIndex(function, 0);
        m_CurrentMode = m_ModeList->Head();
    }
}

int FunctionEditorTabWidget::SetMode(const QString& mode)
{
    if (m_NameTable.contains(mode))
        m_ModeIndex = m_NameTable.value(mode);
    return m_ModeIndex;
}

void FunctionEditorTabWidget::GetPreviousMode(QString& mode) const
{
    if (!m_CurrentMode) {
        mode.clear();
        return;
    }
    ModeList::Node* previous = m_CurrentMode->prev ? m_CurrentMode->prev : m_ModeList->Tail();
    mode = previous ? previous->name : QString();
}

void FunctionEditorTabWidget::RefreshTab(int selection, int modifiers)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    const int kind = function ? function->GetDependent() : 0;
    const bool tapInput = m_InputType == INPUT_TYPE_SINGLE_TAP || m_InputType == INPUT_TYPE_MULTI_TAP ||
                          m_InputType == INPUT_TYPE_MULTI_TAP_MODE;
    if (!tapInput && !(kind >= FUNCTION_KIND_SINGLE_TAP && kind <= FUNCTION_KIND_GLOBAL))
        m_Caption.setText(GetQString(m_CaptionTable.value(m_ModeIndex, 30)));
    m_Picture.SetState(m_ModeIndex);
    if (function) {
        QStringList names;
        function->GetModeNames(m_InputType, names);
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
    if (!m_CurrentMode)
        return;
    m_CurrentMode = m_CurrentMode->prev ? m_CurrentMode->prev : m_ModeList->Tail();
    m_ModeIndex = m_NameTable.value(m_CurrentMode->name, 0);
    RefreshTab(-1, -1);
}

void FunctionEditorTabWidget::on_nextButton_clicked()
{
    if (!m_CurrentMode)
        return;
    m_CurrentMode = m_CurrentMode->next ? m_CurrentMode->next : m_ModeList->Head();
    m_ModeIndex = m_NameTable.value(m_CurrentMode->name, 0);
    RefreshTab(-1, -1);
}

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
    add(24, function && (names.isEmpty() ||
                         (!names.contains(MODE_NAME_DEFAULT) && !names.contains(MODE_NAME_GLOBAL))));
}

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
        QMap<int, QString> map;
        for (int i = 0; i <= 9; ++i)
            map.insert(i, QString());
        paste->setData(QVariant::fromValue(map));
        if (!function)
            break;
        QDomNode first;
        if (!function->HasAssignment(input, mode, -1, -1, first) || first.isNull())
            break;
        const QDomNode inputCopy = first.parentNode().cloneNode(true);
        // The copy lives in a document of its own, so it outlives the shortcut.
        QDomDocument& holder = ClipboardDocument();
        QDomElement block = holder.createElement(QStringLiteral("block copy leaf"));
        for (QDomElement action = inputCopy.firstChildElement(FUNCTION_ELEMENT_ACTION); !action.isNull();
             action = action.nextSiblingElement(FUNCTION_ELEMENT_ACTION)) {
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
        function->PasteMode(input, mode, QDomNode());
        if (!EnsureRecipient())
            break;
        QString next;
        GetPreviousMode(next);
        QStringList names;
        function->GetModeNames(input, names);
        if (names.isEmpty()) {
            QDomNode node;
            if (function->GetOrCreateMode(input, MODE_NAME_GLOBAL, node) &&
                function->GetOrCreateSelection(input, MODE_NAME_GLOBAL, 0, node) &&
                function->GetOrCreateModifiers(input, MODE_NAME_GLOBAL, 0, 3, node))
                function->GetOrCreatePress(input, MODE_NAME_GLOBAL, 0, 3, 1, node);
            next = MODE_NAME_GLOBAL;
        }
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

