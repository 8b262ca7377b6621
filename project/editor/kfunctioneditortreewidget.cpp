/*
 * Builds the tree of one input of the selected shortcut, as rows for mode, selection count,
 * modifier mask and tap count, and answers clicks and menu requests on it. The constructor and
 * Rekey both hand the input and mode to the owner tab and then run FillTree, which reads the
 * stored elements, makes a fresh model and puts it into the one lasting view. A fill that stops
 * early leaves the model and delegate of the last full fill in place. Each row carries its place
 * in the shortcut as item data. Clicks and menu requests start from a view index, which must
 * belong to the current model for a row to open.
 */
#include "kfunctioneditortreewidget.h"

#include <QAction>
#include <QBrush>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItem>
#include <QVBoxLayout>
#include <algorithm>

#include "kbelongfunctionsmodelitems.h"
#include "kcatalogue.h"
#include "kfunctioneditordelegate.h"
#include "kfunctioneditortabwidget.h"
#include "kfunctions.h"
#include "kmodelitemsinrow.h"
#include "kplusbuttonwidget.h"
#include "kscriptbuttonswidget.h"
#include "ksharedcopymenu.h"
#include "ktreemodel.h"
#include "ktreeviewcustom.h"
#include "kvaldrune.h"
#include "kvarianttreemenu.h"
#include "kxmlfunctionqt.h"
#include "pcolors.h"

namespace ValdruneQt {

namespace {

const QString kBlanks = QStringLiteral("       ");
// Bits 1 and 2 are set in each mask; 4 adds Shift, 8 Ctrl and 16 Alt. So 3 is a plain tap, 15 is
// Shift with Ctrl (3 + 4 + 8) and 31 is all three. The order here is the order of the rows under a
// selection: plain, single modifiers, pairs, then all.
const int kMasks[] = {3, 7, 11, 19, 15, 23, 27, 31};

// Keeps a derived channel within what QColor accepts. The press row rules can leave the range at
// either end: a channel of 5 less 10 gives -5 and becomes 0, and 250 plus 10 becomes 255.
int Clamp(int value)
{
    return std::max(0, std::min(255, value));
}

// One channel rule applied to the three channels of a Windows colour.
template <typename Rule>
QColor Derive(unsigned color, Rule rule)
{
    return QColor(Clamp(rule(GetRValue(color))), Clamp(rule(GetGValue(color))), Clamp(rule(GetBValue(color))));
}

// Read anew at each call, so a change of the setting counts from the next fill or click. While it
// is set, a fill opens every row and a click closes no other branch.
bool AllCategories()
{
    return allCategoriesCached.load();
}

// Cells start read-only because Qt makes a new item editable by default. FillTree turns editing on
// again for four cells of a tap row, so heading rows can't be edited.
QList<QStandardItem*> NewRow()
{
    QList<QStandardItem*> row;
    for (int column = 0; column < FunctionEditorTreeWidget::eColumnCount; ++column) {
        auto* item = new QStandardItem;
        item->setEditable(false);
        row.append(item);
    }
    return row;
}

// The row colours of one fill as brushes, made once so that every item of a
// row kind shares them.
struct RowBrushes {
    explicit RowBrushes(const FunctionEditorTreeWidget::RowColors& colors)
        : modeBack(colors.modeBack), selectionBack(colors.selectionBack), modifiersBack(colors.modifiersBack),
          oddPressBack(colors.oddPressBack), evenPressBack(colors.evenPressBack), modeText(colors.modeText),
          selectionText(colors.selectionText), modifiersText(colors.modifiersText), pressText(colors.pressText)
    {
    }
    QBrush modeBack, selectionBack, modifiersBack, oddPressBack, evenPressBack;
    QBrush modeText, selectionText, modifiersText, pressText;
};

// Column 0 and whatever follows column 9 are left unpainted and show the view's own background.
// The row must hold at least ten items, since the columns are indexed without a check.
void PaintRow(const QList<QStandardItem*>& row, const QBrush& back, const QBrush& text)
{
    for (int column = 1; column <= 9; ++column) {
        row[column]->setBackground(back);
        row[column]->setForeground(text);
    }
}

// Every cell gets the place, not just the first, so it can be read from whichever column an index
// points to.
void SetPlace(const QList<QStandardItem*>& row, const BelongFunctionsModelItems& place)
{
    const QVariant value = QVariant::fromValue(place);
    for (QStandardItem* item : row)
        item->setData(value, FunctionEditorTreeWidget::eRolePlace);
}

// Looks at direct children only and compares the name attribute as text with the plain decimal
// form of the number, so "3" matches 3 but "03" does not. Gives a null element when nothing
// matches; of duplicates, the first wins.
QDomElement NamedChild(const QDomNode& parent, const QString& tag, int number)
{
    const QString name = QString::number(number);
    for (QDomElement child = parent.firstChildElement(tag); !child.isNull(); child = child.nextSiblingElement(tag)) {
        if (child.attribute(FUNCTION_ATTR_NAME) == name)
            return child;
    }
    return QDomElement();
}

} // namespace

// Derives all row colours from two theme colours, channel by channel. With a base channel of 68
// the mode row gets 68, the selection row 255 - 45 = 210, the modifiers row 255 - 102 = 153, odd
// presses 78 and even presses 58. The absolute value matters for light bases: 255 would give 255 -
// 382 = -127, which becomes 127 instead of being clamped to black. Selection and modifiers rows
// take their text from the dark end of the same scale, as their backgrounds are inverted.
FunctionEditorTreeWidget::RowColors FunctionEditorTreeWidget::MakeRowColors(unsigned base, unsigned text)
{
    RowColors colors;
    colors.modeBack = Derive(base, [](int c) { return c; });
    colors.selectionBack = Derive(base, [](int c) { return 255 - 2 * c / 3; });
    colors.modifiersBack = Derive(base, [](int c) { return std::abs(255 - 3 * c / 2); });
    colors.oddPressBack = Derive(base, [](int c) { return c + 10; });
    colors.evenPressBack = Derive(base, [](int c) { return c - 10; });
    colors.modeText = Derive(text, [](int c) { return c; });
    colors.selectionText = colors.modeBack;
    colors.modifiersText = colors.oddPressBack;
    colors.pressText = colors.modeText;
    return colors;
}

// Mask 23 (3 + 4 + 16) gives "Shift + Alt + ", and mask 3 gives an empty string. The trailing plus
// lets the caller append "Tap" or a tap name directly.
QString FunctionEditorTreeWidget::ModifierPrefix(int mask)
{
    QString prefix;
    if (mask & 4)
        prefix += QStringLiteral("Shift + ");
    if (mask & 8)
        prefix += QStringLiteral("Ctrl + ");
    if (mask & 16)
        prefix += QStringLiteral("Alt + ");
    return prefix;
}

FunctionEditorTreeWidget::FunctionEditorTreeWidget(const QString& inputType, const QString& modeName,
                                                   const QString& modeWord, FunctionEditorTabWidget* owner)
    : QWidget(nullptr), m_InputType(inputType), m_ModeName(modeName), m_ModeWord(modeWord), m_Owner(owner)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionEditorTreeWidget"));
    // The input type goes to the owner before the mode, and both before the fill, because FillTree
    // asks the owner whether it has a current mode.
    if (m_Owner) {
        m_Owner->SetInputType(m_InputType);
        m_Owner->SetMode(m_ModeName);
    }
    SharedCopyMenu* shared = SharedCopyMenu::Create();
    m_ContextMenu = new QMenu(this);
    // The entries are shared: adding an action to a menu does not pass ownership, so they outlive
    // this menu.
    m_ContextMenu->addActions(shared->actions());
    connect(m_ContextMenu, &QMenu::aboutToShow, this, &FunctionEditorTreeWidget::CopyDropMenu);
    connect(m_ContextMenu, &QMenu::triggered, this, &FunctionEditorTreeWidget::CopyDropMenuActionClicked);
    connect(this, &FunctionEditorTreeWidget::SignalShowPopupMenu, this, &FunctionEditorTreeWidget::SlotShowPopupMenu);

    // The view exists from the start, so its connections hold whatever the
    // first fill finds.
    m_View = new TreeViewCustom(this);
    m_View->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_View, &QWidget::customContextMenuRequested, this, &FunctionEditorTreeWidget::onCustomContextMenu);
    connect(m_View, &QAbstractItemView::clicked, this, &FunctionEditorTreeWidget::TableClicked);
    m_Layout = new QVBoxLayout(this);
    m_Layout->setObjectName(QStringLiteral("profileMainLayout"));
    m_Layout->setSpacing(6);
    m_Layout->setContentsMargins(0, 0, 0, 0);
    m_Layout->addWidget(m_View);

    // The first fill comes last because it needs the view and the owner's state. It asks for the
    // plain tap row (mask 3) under one selected object for the input without modifiers, and under
    // selection 0 for the others.
    FillTree(m_InputType == INPUT_TYPE_NO_MODIFIER ? 1 : 0, 3);
}

FunctionEditorTreeWidget::~FunctionEditorTreeWidget()
{
    // The menu and the view are child widgets and are destroyed only after this body, by the
    // QWidget base. Cutting their connections first keeps a late signal from reaching a slot of a
    // half-destroyed tree.
    disconnect(m_ContextMenu, nullptr, this, nullptr);
    disconnect(this, &FunctionEditorTreeWidget::SignalShowPopupMenu, this, nullptr);
    disconnect(m_View, nullptr, this, nullptr);
    // The view goes with the tree; the model and delegate it showed last
    // are the tree's.
    m_View->ReplaceModel(nullptr);
    m_View->setItemDelegate(nullptr);
    delete m_Model.data();
    delete m_Delegate.data();
}

// Points the existing widget at another input or mode without rebuilding the view, its connections
// or the menu. The steps mirror the constructor: owner first, then the fill, with the caller
// choosing which rows to open.
void FunctionEditorTreeWidget::Rekey(const QString& inputType, const QString& modeName, const QString& modeWord,
                                     int selection, int modifiers)
{
    m_InputType = inputType;
    m_ModeName = modeName;
    m_ModeWord = modeWord;
    if (m_Owner) {
        m_Owner->SetInputType(m_InputType);
        m_Owner->SetMode(m_ModeName);
    }
    FillTree(selection, modifiers);
}

// The checks run from the broadest case to the narrowest: kinds and inputs that ignore the
// selection first, then the fixed text of the older global kinds, and only then the count.
// effectiveMode is the mode FillTree worked out, which can differ from m_ModeName. Counts 0 and 1
// take their word from m_ModeName, 2 and above from m_ModeWord. For an input with modifiers in the
// default mode, selection 1 reads "If 1 element selected" and selection 2 "If 2 elements
// selected".
QString FunctionEditorTreeWidget::SelectionCaption(int kind, bool inputGlobal, const QString& effectiveMode,
                                                   int selection) const
{
    const bool anySelection =
        kind == FUNCTION_KIND_SINGLE_TAP || kind == FUNCTION_KIND_MULTI_TAP || kind == FUNCTION_KIND_GLOBAL ||
        (kind == FUNCTION_KIND_CONTEXT &&
         (m_InputType == INPUT_TYPE_OVERRIDE_MODE || inputGlobal ||
          (m_InputType == INPUT_TYPE_NO_MODIFIER && effectiveMode == MODE_NAME_GLOBAL)));
    if (anySelection)
        return GetQString(20);
    if (kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL ||
        kind == FUNCTION_KIND_CLASSIC || kind == FUNCTION_KIND_MULTI_PRESS)
        return QStringLiteral("Global [Not context sensitive]");
    const bool objects = m_InputType == INPUT_TYPE_NO_MODIFIER;
    switch (selection) {
    case 0:
    case 1: {
        const QString word =
            objects ? GetQString(16) : (m_ModeName == MODE_NAME_DEFAULT ? QStringLiteral("element") : m_ModeName);
        return QStringLiteral("If %1 %2 selected").arg(selection).arg(word);
    }
    case 2: {
        const QString word =
            objects ? GetQString(15) : (m_ModeWord == MODE_NAME_DEFAULT ? QStringLiteral("elements") : m_ModeWord);
        return QStringLiteral("If 2 %1 selected").arg(word);
    }
    default:
        return objects ? QStringLiteral("If more than 2 objects selected")
                       : QStringLiteral("If more than 2 %1 selected").arg(m_ModeWord);
    }
}

void FunctionEditorTreeWidget::FillTree(int selectionToOpen, int modifiersToOpen)
{
    // 1. Colours.
    IColorManager* colorManager = GetColorManager();
    const RowBrushes brushes(MakeRowColors(colorManager ? colorManager->GetColor(0) : RGB(68, 68, 68),
                                           colorManager ? colorManager->GetColor(20) : RGB(220, 220, 220)));

    // 2. The selected shortcut.
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function)
        return;

    // 3. Kind and effective mode.
    const int kind = function->GetDependent();
    // This range test relies on the numeric order of the kind constants: everything from single
    // tap to context counts as a new kind.
    const bool newKind = kind >= FUNCTION_KIND_SINGLE_TAP && kind <= FUNCTION_KIND_CONTEXT;
    // The effective mode is the name used for lookups through the function and for the places
    // stored in rows. The tree's own m_ModeName is kept beside it, because the mode element in
    // step 8 is searched by that name.
    QString mode = m_ModeName;
    if (m_InputType == INPUT_TYPE_NO_MODIFIER && !newKind)
        mode = MODE_NAME_OBJECTS;
    if (m_InputType == INPUT_TYPE_OVERRIDE_MODE || kind == FUNCTION_KIND_SINGLE_TAP ||
        kind == FUNCTION_KIND_MULTI_TAP || kind == FUNCTION_KIND_GLOBAL)
        mode = MODE_NAME_GLOBAL;
    const QString& input = m_InputType;

    // 4. The owner tab's header and the stop rules.
    const bool hasSelections = function->HasSelections(input, mode);
    // For the new kinds the owner's header is set before the stop test, so an input with nothing
    // stored still gets the right buttons. Previous and next appear only for a context shortcut
    // outside the global mode, and adding is disabled for the two tap kinds. The visibility and
    // enabled setters only record flags on the tab. An override input goes on even without
    // selections; any other stops here.
    if (newKind) {
        if (input != INPUT_TYPE_NO_MODIFIER && input != INPUT_TYPE_OVERRIDE_MODE) {
            if (m_Owner) {
                if (mode == MODE_NAME_GLOBAL)
                    m_Owner->SetCaptionText(GetQString(37));
                m_Owner->SetPrevNextVisible(kind == FUNCTION_KIND_CONTEXT && mode != MODE_NAME_GLOBAL);
                m_Owner->SetAddVisible(true);
                m_Owner->SetAddEnabled(kind != FUNCTION_KIND_SINGLE_TAP && kind != FUNCTION_KIND_MULTI_TAP);
            }
        } else if (m_Owner) {
            if (input == INPUT_TYPE_OVERRIDE_MODE)
                m_Owner->SetCaptionText(GetQString(36));
            m_Owner->SetAddVisible(false);
            m_Owner->SetPrevNextVisible(false);
            m_Owner->SetPictureState(input == INPUT_TYPE_OVERRIDE_MODE ? 6 : 5);
        }
        if (input != INPUT_TYPE_OVERRIDE_MODE && !hasSelections)
            return;
    } else if (!m_Owner || m_Owner->HasCurrentMode()) {
        if (m_Owner && !hasSelections)
            m_Owner->SetCaptionText(GetQString(m_Owner->CurrentCaptionId()));
    } else if (input != INPUT_TYPE_NO_MODIFIER && input != INPUT_TYPE_CLASSIC && input != INPUT_TYPE_MULTI_PRESS) {
        m_Owner->SetPrevNextVisible(false);
        if (kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_CLASSIC ||
            kind == FUNCTION_KIND_MULTI_PRESS) {
            m_Owner->SetAddVisible(false);
        } else {
            if (kind == FUNCTION_KIND_LEGACY_CONTEXT && !hasSelections)
                m_Owner->SetCaptionText(GetQString(37));
            return;
        }
    }

    // 5. The input element.
    QDomNode inputNode;
    if (!function->FindInput(input, inputNode))
        return;
    bool globalPresent = false;
    const bool inputGlobal = function->GetInputGlobal(input, globalPresent);

    // 6. The groups that a stored group is recognised among.
    QStringList groups = {GetQString(17), ACTION_GROUP_CUSTOM_CODE, ACTION_GROUP_ORIGINAL_KEY, GetQString(21)};
    {
        QVector<CatalogueContext> contexts;
        GetActionContexts(contexts);
        std::sort(contexts.begin(), contexts.end(), ContextNameLessThan);
        for (const CatalogueContext& context : contexts)
            groups.append(context.name);
    }
    QSet<QString> knownGroups;
    // Names are stored in lower case and looked up the same way, so a stored group that differs
    // only in case is still recognised and shown in its own spelling.
    for (const QString& group : groups)
        knownGroups.insert(group.toLower());

    // 8. The mode element, by the tree's own mode name.
    QDomElement modeElement;
    {
        const QDomElement modes = inputNode.firstChildElement(FUNCTION_ELEMENT_MODES);
        for (QDomElement candidate = modes.firstChildElement(FUNCTION_ELEMENT_MODE); !candidate.isNull();
             candidate = candidate.nextSiblingElement(FUNCTION_ELEMENT_MODE)) {
            if (candidate.attribute(FUNCTION_ATTR_NAME) == m_ModeName) {
                modeElement = candidate;
                break;
            }
        }
    }
    if (modeElement.isNull())
        return;

    // 7. The mode row (built once the fill is sure to go on).
    auto* model = new TreeModel;
    const QList<QStandardItem*> modeRow = NewRow();
    modeRow[1]->setText(kBlanks + GetQString(19));
    PaintRow(modeRow, brushes.modeBack, brushes.modeText);
    // A level the row does not reach is marked -1. The arguments run input, mode, selection,
    // press, mask, so a modifiers row has its mask set but -1 for the press.
    SetPlace(modeRow, BelongFunctionsModelItems(input, mode, -1, -1, -1));
    model->appendRow(modeRow);

    struct Heading {
        QStandardItem* item;
        int kind; // 0 mode, 1 selection, 2 modifiers
    };
    QList<Heading> headings = {{modeRow[1], 0}};
    QList<QStandardItem*> scriptCells;
    // Both stay null when the shortcut has no such level; the end of the fill then opens the whole
    // tree instead.
    QStandardItem* openSelection = nullptr;
    QStandardItem* openModifiers = nullptr;

    const QString none = GetQString(17);
    const QString unknown = GetQString(21);
    static const char* const tapNames[] = {"Single Tap", "Double Tap", "Triple Tap", "Quadra Tap"};

    // 9. Levels, depth first.
    for (int selection = 0; selection <= 3; ++selection) {
        QDomNode found;
        if (!function->FindSelection(input, mode, selection, found))
            continue;
        const QDomElement selectionElement = NamedChild(modeElement, FUNCTION_ELEMENT_SELECTION, selection);
        if (selectionElement.isNull())
            continue;
        const QList<QStandardItem*> selectionRow = NewRow();
        selectionRow[1]->setText(kBlanks + SelectionCaption(kind, inputGlobal, mode, selection));
        PaintRow(selectionRow, brushes.selectionBack, brushes.selectionText);
        SetPlace(selectionRow, BelongFunctionsModelItems(input, mode, selection, -1, -1));
        // Children hang on the item in column 0 because a tree view shows only the children of
        // that column. Captions and plus buttons sit in column 1, which is why headings keep that
        // item.
        modeRow[0]->appendRow(selectionRow);
        headings.append({selectionRow[1], 1});
        if (selection == selectionToOpen)
            openSelection = selectionRow[0];

        for (int mask : kMasks) {
            QDomNode modifiersNode;
            if (!function->FindModifiers(input, mode, selection, mask, modifiersNode) ||
                NamedChild(selectionElement, FUNCTION_ELEMENT_MODIFIERS, mask).isNull())
                continue;
            const QString prefix = ModifierPrefix(mask);
            const QList<QStandardItem*> modifiersRow = NewRow();
            modifiersRow[1]->setText(kBlanks + prefix + QStringLiteral("Tap"));
            PaintRow(modifiersRow, brushes.modifiersBack, brushes.modifiersText);
            SetPlace(modifiersRow, BelongFunctionsModelItems(input, mode, selection, -1, mask));
            selectionRow[0]->appendRow(modifiersRow);
            headings.append({modifiersRow[1], 2});
            if (selection == selectionToOpen && mask == modifiersToOpen)
                openModifiers = modifiersRow[0];

            for (int press = 1; press <= 4; ++press) {
                QDomNode pressNode;
                if (!function->FindPress(input, mode, selection, mask, press, pressNode))
                    continue;
                const QList<QStandardItem*> row = NewRow();
                row[1]->setText(prefix + QString::fromLatin1(tapNames[press - 1]));
                row[2]->setText(QStringLiteral("Group:          "));
                row[4]->setText(QStringLiteral("Category:       "));
                row[6]->setText(QStringLiteral("Action:         "));
                row[8]->setText(QStringLiteral("MaxScript       "));
                // The shade follows the press number, not the row's position: if a shortcut holds
                // only presses 1 and 3, two rows of the same shade stand next to each other.
                PaintRow(row, press % 2 ? brushes.oddPressBack : brushes.evenPressBack, brushes.pressText);

                QString group;
                const bool hasGroup = function->GetActionGroup(input, mode, selection, press, mask, group);
                QString category;
                const bool hasCategory = function->GetActionCategory(input, mode, selection, press, mask, category);
                // Group cell.
                QString groupText;
                // The three texts depend on each other from left to right. With no group, all
                // three cells show the text for none. An unrecognised group shows the unknown text
                // in all three. A custom code group without a category shows its own placeholder,
                // string 22, as both category and action.
                if (!hasGroup || group.isEmpty())
                    groupText = none;
                else if (!knownGroups.contains(group.toLower()))
                    groupText = unknown;
                else
                    groupText = group;
                // The group's placeholder.
                QString placeholder = none;
                if (group == ACTION_GROUP_ORIGINAL_KEY)
                    placeholder = GetQString(18);
                else if (group == ACTION_GROUP_CUSTOM_CODE)
                    placeholder = GetQString(22);
                // Category cell.
                QString categoryText;
                QString actionText;
                if (group.isEmpty() || group == none)
                    categoryText = none;
                else if (groupText == unknown)
                    categoryText = unknown;
                else if (hasCategory)
                    categoryText = category;
                else
                    categoryText = placeholder;
                // Action cell.
                if (groupText == unknown || (hasCategory && category == unknown)) {
                    actionText = unknown;
                } else if (group.isEmpty() || group == none || !hasCategory || category == placeholder) {
                    actionText = placeholder;
                } else {
                    QString action;
                    int tableId = -1;
                    int actionId = -1;
                    int macroId = -1;
                    QString macroCategory, macroName, macroInternal, macroFile;
                    // The host action is tried first and the macro only if that fails. Both write
                    // their result into the same variable, so the cell shows whichever was found,
                    // or the placeholder if neither was.
                    if (function->GetHostAction(input, mode, selection, press, mask, action, tableId, actionId) ||
                        function->GetMacro(input, mode, selection, press, mask, action, macroId, macroCategory,
                                           macroName, macroInternal, macroFile))
                        actionText = action;
                    else
                        actionText = placeholder;
                }
                row[eColumnGroup]->setText(groupText);
                row[eColumnCategory]->setText(categoryText);
                row[eColumnAction]->setText(actionText);
                // Script cell.
                QString scriptId;
                const bool customCode = group == ACTION_GROUP_CUSTOM_CODE;
                const bool hasScript =
                    customCode && function->GetActionMaxScript(input, mode, selection, press, mask, scriptId);
                // The script role has three states: an id for custom code with a script, -1 for
                // any other group, and no data at all for custom code that has no script yet.
                if (hasScript) {
                    row[eColumnScript]->setText(GetCustomScriptName(scriptId));
                    row[8]->setData(scriptId, eRoleScriptId);
                    row[eColumnScript]->setData(scriptId, eRoleScriptId);
                } else if (!customCode) {
                    row[8]->setData(-1, eRoleScriptId);
                    row[eColumnScript]->setData(-1, eRoleScriptId);
                }
                for (int column : {int(eColumnGroup), int(eColumnCategory), int(eColumnAction), int(eColumnScript)})
                    row[column]->setEditable(true);

                // The record gives every cell of a tap row access to its neighbours. Cells hold a
                // pointer to it, not a copy, so it must live as long as they do.
                ModelItemsInRow* record = model->NewRowRecord();
                record->items = row;
                const QVariant recordValue = QVariant::fromValue(record);
                for (QStandardItem* item : row)
                    item->setData(recordValue, eRoleRowItems);
                SetPlace(row, BelongFunctionsModelItems(input, mode, selection, press, mask));
                modifiersRow[0]->appendRow(row);
                scriptCells.append(row[8]);
            }
        }
    }

    // 10. Replace model and delegate: detach the old ones from the view
    // first, and delete them once nothing of theirs can still be running (an
    // open cell editor, a queued delegate call).
    TreeModel* oldModel = m_Model.data();
    FunctionEditorDelegate* oldDelegate = m_Delegate.data();
    m_View->setItemDelegate(nullptr);
    m_View->ReplaceModel(nullptr);
    if (oldModel)
        oldModel->deleteLater();
    if (oldDelegate)
        oldDelegate->deleteLater();

    m_Model = model;
    m_Delegate = new FunctionEditorDelegate(m_View);
    m_View->ReplaceModel(model);
    model->SetView(m_View);
    m_View->setItemDelegate(m_Delegate);

    // Widgets in cells. The plus buttons go into column 1 of every heading
    // row; they go with the model (the view releases them when it changes
    // models). The script buttons come with their own work.
    const bool modePlusEnabled = [&] {
        switch (kind) {
        case FUNCTION_KIND_SINGLE_TAP:
        case FUNCTION_KIND_MULTI_TAP:
            return false;
        case FUNCTION_KIND_GLOBAL:
            return input == INPUT_TYPE_NO_MODIFIER && mode == MODE_NAME_GLOBAL;
        case FUNCTION_KIND_CONTEXT:
            return mode != MODE_NAME_GLOBAL || input == INPUT_TYPE_NO_MODIFIER;
        default:
            return true;
        }
    }();
    // While the widgets go in and the rows are laid out, a showing viewport
    // is hidden: a widget placed into it is then not shown at once, and the
    // layout shows only the widgets of open rows, instead of every widget
    // being shown and those of closed rows hidden again.
    QWidget* viewport = m_View->viewport();
    // During the constructor's fill the tree is not on screen yet, so nothing is hidden and the
    // final show is skipped too.
    const bool viewportShown = viewport->isVisible();
    if (viewportShown)
        viewport->hide();
    for (const Heading& heading : headings) {
        auto* plus = new PlusButtonWidget(this);
        plus->SetLevel(heading.kind);
        plus->SetRowIndex(heading.item->index());
        if (heading.kind == 0)
            plus->setEnabled(modePlusEnabled);
        m_View->setIndexWidget(heading.item->index(), plus);
    }
    // The script buttons of every tap row; they act only for custom code.
    for (QStandardItem* cell : scriptCells) {
        // Created without a parent because setIndexWidget hands the widget to the view. Whether it
        // is enabled depends on the text in the group cell, so that cell must be filled first.
        auto* buttons = new ScriptButtonsWidget;
        buttons->SetModelIndex(cell->index());
        const QStandardItem* group = model->itemFromIndex(cell->index().sibling(cell->row(), eColumnGroup));
        buttons->setEnabled(group && group->text() == ACTION_GROUP_CUSTOM_CODE);
        m_View->setIndexWidget(cell->index(), buttons);
    }

    ApplyHeader();

    // Open rows. The new model's layout is still pending here, so opening a
    // row only records it; the rows are laid out once, below.
    if (AllCategories()) {
        m_View->expandAll();
    } else {
        for (int row = 0; row < model->rowCount(); ++row)
            m_View->expand(model->index(row, 0));
    }
    // The modifiers row wins over its selection row, since opening it opens its ancestors as well.
    // If the requested levels don't exist, everything is opened so that the tree never comes up
    // closed.
    if (openModifiers)
        ExpandToIndex(openModifiers->index());
    else if (openSelection)
        ExpandToIndex(openSelection->index());
    else
        m_View->expandAll();
    // The fill ends with the rows, the cell widgets and the column widths in
    // place, as the next paint shows them.
    m_View->LayOutNow();
    if (viewportShown)
        viewport->show();
}

// Must run after the model is in the view, because a header has sections only for the columns of
// its model. Group, category, action and script keep the stretch mode and share the free width;
// the label columns between them shrink to their text, and columns 0 and 10 stay at 60 pixels.
void FunctionEditorTreeWidget::ApplyHeader()
{
    // The fixed sections are sized before any section sizes to its contents:
    // a resize that meets such a section measures every row first.
    QHeaderView* header = m_View->header();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 60);
    header->setSectionResizeMode(10, QHeaderView::Fixed);
    header->resizeSection(10, 60);
    m_View->setHeaderHidden(true);
    m_View->setSelectionMode(QAbstractItemView::NoSelection);
    m_View->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int column = 1; column <= 9; ++column) {
        if (column != eColumnGroup && column != eColumnCategory && column != eColumnAction && column != eColumnScript)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    header->setStretchLastSection(true);
}

// Turns an index from any column into the row's first cell, the one that holds the children and
// the open state. Gives null for an index of another model, such as one kept from before a refill,
// and for a row without children, such as a tap row. Use first only when the result is not null.
QStandardItem* FunctionEditorTreeWidget::BranchItem(const QModelIndex& index, QModelIndex& first) const
{
    if (!m_Model || index.model() != m_Model)
        return nullptr;
    first = index.sibling(index.row(), 0);
    QStandardItem* item = m_Model->itemFromIndex(first);
    return item && item->hasChildren() ? item : nullptr;
}

// Opens the row and then its ancestors up to the mode row, as an open row stays invisible under a
// closed parent. With all categories on, the ancestors are skipped because the fill has already
// opened everything.
void FunctionEditorTreeWidget::ExpandToIndex(const QModelIndex& index)
{
    QModelIndex first;
    if (!BranchItem(index, first))
        return;
    m_View->expand(first);
    if (first.parent().isValid() && !AllCategories()) {
        for (QModelIndex ancestor = first.parent(); ancestor.isValid(); ancestor = ancestor.parent())
            m_View->expand(ancestor);
    }
}

// Clicking a tap row does nothing, as it has no children. A click on the mode row, or any click
// with all categories on, only toggles that row.
void FunctionEditorTreeWidget::TableClicked(const QModelIndex& index)
{
    QModelIndex first;
    QStandardItem* item = BranchItem(index, first);
    if (!item)
        return;
    const bool wasExpanded = m_View->isExpanded(first);
    m_View->setExpanded(first, !wasExpanded);
    if (!first.parent().isValid() || AllCategories())
        return;
    // Only the path to the clicked row stays open.
    QStandardItem* kept = item;
    for (QModelIndex ancestor = first.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        CollapseItemTree(ancestor, kept, m_View);
        kept = m_Model->itemFromIndex(ancestor);
    }
}

// Runs just before the menu opens, so the entries match the row under the mouse at that moment.
// The cursor is mapped to the viewport because indexAt expects its coordinates; over empty space
// the index is invalid.
void FunctionEditorTreeWidget::CopyDropMenu()
{
    if (m_View)
        VariantTreeMenu::PrepareEntries(this, m_View->indexAt(m_View->viewport()->mapFromGlobal(QCursor::pos())));
}

void FunctionEditorTreeWidget::CopyDropMenuActionClicked(QAction* action)
{
    (void)action;
}

void FunctionEditorTreeWidget::SlotShowPopupMenu()
{
    if (!m_View)
        return;
    // The cursor is read once, so the row looked up and the spot where the menu opens agree even
    // if the mouse moves meanwhile.
    const QPoint at = QCursor::pos();
    VariantTreeMenu::Show(this, m_View->indexAt(m_View->viewport()->mapFromGlobal(at)), at);
}

// Passes the request on through the signal that the constructor ties to SlotShowPopupMenu. The
// given position is not used, as that slot reads the cursor itself.
void FunctionEditorTreeWidget::onCustomContextMenu(const QPoint& position)
{
    (void)position;
    if (m_View)
        emit SignalShowPopupMenu();
}

} // namespace ValdruneQt
