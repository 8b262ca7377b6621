/*
 * Shows the selected shortcut as one tab per input found in its document and turns tab and menu
 * actions into edits of that document. ReInitTab brings the card in line with the store and then
 * calls RebuildInputTabs, which deletes the pages and makes new ones, so tab pointers do not
 * outlive a rebuild. Adding, closing, pasting and clearing change the shortcut first and then post
 * a message through the recipient, from which other views learn of the change. Copied inputs live
 * as data on the actions of one process-wide menu, which lets a copy move between tabs and
 * shortcuts.
 */
#include "kfunctionstab.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QDomElement>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "kbelongfunctionsmodelitems.h"
#include "kfunctioneditortabwidget.h"
#include "kfunctions.h"
#include "kfunctionstabcardwidget.h"
#include "kiconcache.h"
#include "krecipienteventqt.h"
#include "kshortcutlistcombobox.h"
#include "kvaldrune.h"
#include "kvarianttreemenu.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

namespace {

// One host context: its input type, with the string ids of its entry in the add menu and of its
// tab caption, both resolved through GetQString.
struct InputRow {
    int menuText;
    const QString& type;
    int caption;
};

// The order here is the order of the add menu and of the tabs. The index is not checked and must
// be 0 to 3; the loops over these rows count to a literal 4, so a new row means changing them too.
const InputRow& Row(int index)
{
    static const InputRow rows[] = {
        {43, INPUT_TYPE_EDITABLE_POLY, 38},
        {101, INPUT_TYPE_EDIT_POLY, 39},
        {102, INPUT_TYPE_UNWRAP_UVW, 40},
        {103, INPUT_TYPE_NO_MODIFIER, 30},
    };
    return rows[index];
}

// Made by the first InputClipboard call and shared by every FunctionsTab in the process.
QMenu* inputClipboard = nullptr;
// Null means the tab-bar menu is really shown.
FunctionsTab::MenuHandler menuHandler = nullptr;

// Without a recipient the message is dropped and the edit itself still stands.
void PostListChanged(XmlFunctionQt* function)
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_LIST_CHANGED, QVariant(false),
                                                    QVariant::fromValue<QObject*>(function), QVariant(-1),
                                                    QVariant(-1));
}

// Whether the list's entries are those shortcuts, one each, in that order;
// the card fills the list when it is made, and a refresh mostly finds it
// as it left it.
bool ListsInOrder(const QComboBox* combo, const QVector<XmlFunctionQt*>* list)
{
    // A null list counts as empty, so it matches an empty combo box.
    const int count = list ? list->size() : 0;
    if (combo->count() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        // Compared by pointer, not by name: a renamed shortcut still matches and needs just a new
        // text, while entries A, B against a list B, A fail at index 0 and lead to a refill.
        if (combo->itemData(i).value<QObject*>() != list->at(i))
            return false;
    }
    return true;
}

// Asks by message for an input, mode, selection and modifier mask to be shown. The work happens
// when the message is handled, not during this call.
void PostSelectInput(const QString& type, const QString& mode, int selection, int modifiers)
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_SELECT_FUNCTION_INPUT, QVariant(type), QVariant(mode),
                                                    QVariant(selection), QVariant(modifiers));
}

} // namespace

// Null brings the real menu back.
void FunctionsTab::SetMenuHandler(MenuHandler handler)
{
    menuHandler = handler;
}

// The whatsThis words identify the actions, so the visible texts can change without breaking the
// lookups. The actions also store the clipboard: "inputblockcopy" holds the place copied from,
// "inputblockpaste" the copied node.
QMenu* FunctionsTab::InputClipboard()
{
    if (!inputClipboard) {
        inputClipboard = new QMenu;
        QAction* copy = inputClipboard->addAction(QStringLiteral("Copy all"));
        copy->setWhatsThis(QStringLiteral("inputblockcopy"));
        QAction* paste = inputClipboard->addAction(QStringLiteral("Paste all"));
        paste->setWhatsThis(QStringLiteral("inputblockpaste"));
        inputClipboard->addSeparator()->setWhatsThis(QStringLiteral("inputblockremoveseparator"));
        inputClipboard->addAction(QStringLiteral("Clear all (Default)"))->setWhatsThis(QStringLiteral("inputblockremove"));
    }
    return inputClipboard;
}

// Makes the menu if needed. An unknown word gives null, so callers that use the result unchecked
// must pass one of the words set in InputClipboard.
QAction* FunctionsTab::InputClipboardAction(const QString& word)
{
    for (QAction* action : InputClipboard()->actions()) {
        if (action->whatsThis() == word)
            return action;
    }
    return nullptr;
}

// The add button, its menu and the input actions must exist before BuildLayout runs, because that
// calls RebuildInputTabs, which enables and disables them.
FunctionsTab::FunctionsTab() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionsTab"));
    const int s = ScaleToScreen(17);
    m_TabWidget = new QTabWidget(this);
    auto* corner = new QWidget(this);
    corner->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    corner->setMinimumSize(s, s);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(1, 1, 0, 0);
    m_AddButton = new QToolButton(corner);
    m_AddButton->setObjectName(QStringLiteral("m_addButtonFunctionTabs"));
    m_AddButton->setIcon(IconCache::Get(QStringLiteral(":/Icons/12x12/UI/Icons/ValdrunePls-12x12.png")));
    m_AddButton->setMinimumSize(s, s);
    m_AddButton->setAutoRaise(true);
    m_AddButton->setText(QStringLiteral("..."));
    m_AddMenu = new QMenu(this);
    m_AddButton->setMenu(m_AddMenu);
    m_AddButton->setPopupMode(QToolButton::InstantPopup);
    cornerLayout->addWidget(m_AddButton);
    // The loop index ties each action to its row: whatsThis carries the input type and
    // m_ActionIndex the row number that modeActionsGroupClicked later needs for the caption.
    for (int i = 0; i < 4; ++i) {
        auto* action = new QAction(GetQString(Row(i).menuText), this);
        action->setWhatsThis(Row(i).type);
        m_AddMenu->addAction(action);
        m_InputActions.append(action);
        m_ActionIndex.insert(action, i);
    }
    connect(m_AddMenu, &QMenu::triggered, this, &FunctionsTab::modeActionsGroupClicked);
    m_TabWidget->setCornerWidget(corner, Qt::TopRightCorner);
    BuildLayout();
    // Qt emits customContextMenuRequested only under this policy.
    m_TabWidget->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_TabWidget->tabBar(), &QWidget::customContextMenuRequested, this, &FunctionsTab::slotCustomMenuRequested);
}

FunctionsTab::~FunctionsTab()
{
    disconnect(m_TabWidget->tabBar(), &QWidget::customContextMenuRequested, this,
               &FunctionsTab::slotCustomMenuRequested);
    // The menu has no parent, so it is deleted by hand. Its actions belong to the clipboard menu
    // and survive.
    delete m_TabBarMenu;
}

void FunctionsTab::BuildLayout()
{
    // Making the card can select the last loaded shortcut in the store, so it comes before
    // RebuildInputTabs, which reads that selection.
    m_Card = new FunctionsTabCardWidget(this);
    m_Card->setParent(this);
    m_Card->setObjectName(QStringLiteral("m_EditorCardWidget"));
    m_Card->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_Card->setMinimumSize(0, ScaleToScreen(125));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("FunctionsTabMainLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Card);
    RebuildInputTabs();
    layout->addWidget(m_TabWidget);
    if (m_LastTab) {
        // The lambdas capture the tab itself, and the tab is also the context object of both
        // connections, so Qt drops them when the tab is deleted.
        FunctionEditorTabWidget* tab = m_LastTab;
        connect(this, &FunctionsTab::SetModeSignal, tab, [tab](const QString& mode) { tab->SetMode(mode); });
        connect(this, &FunctionsTab::MakeModesListSignal, tab,
                [tab](XmlFunctionQt* function) { tab->MakeModesList(function); });
    }
    connect(this, &FunctionsTab::AddNewFunctionSignal, m_Card, &FunctionsTabCardWidget::AddNewDialog);
}

// The cast relies on the pages being made by MakeTab. An index out of range, such as the -1 of an
// empty tab widget, gives null.
FunctionEditorTabWidget* FunctionsTab::TabAt(int index) const
{
    return static_cast<FunctionEditorTabWidget*>(m_TabWidget->widget(index));
}

// The tab widget takes ownership of the page. Disabling the matching add action is left to the
// caller.
FunctionEditorTabWidget* FunctionsTab::MakeTab(const QString& inputType, const QString& caption)
{
    auto* tab = new FunctionEditorTabWidget(inputType);
    m_TabWidget->addTab(tab, caption);
    m_LastTab = tab;
    return tab;
}

// Recreates the tabs from the selected shortcut. The add actions are enabled first and those whose
// input exists are disabled again, so the menu offers what is missing.
void FunctionsTab::RebuildInputTabs()
{
    for (QAction* action : m_InputActions)
        action->setEnabled(true);
    // Deleting a page removes it from the tab widget and shifts the later ones down. Counting from
    // the end, 2, 1, 0 for three tabs, meets each page once; counting up would skip the page that
    // moved into slot 0.
    for (int i = m_TabWidget->count() - 1; i >= 0; --i)
        delete m_TabWidget->widget(i);
    m_TabWidget->clear();
    // Reset before the early return below, since the pages these pointed to are gone even when no
    // shortcut is selected.
    m_OverrideTab = nullptr;
    m_LastTab = nullptr;
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function) {
        m_AddButton->setEnabled(false);
        return;
    }
    // Undone here and made again at the end, so repeated rebuilds leave one connection. Otherwise
    // a single close click would run the slot once per rebuild.
    disconnect(m_TabWidget, &QTabWidget::tabCloseRequested, this, &FunctionsTab::tabCloseRequested);
    m_AddButton->setEnabled(true);
    const int kind = function->GetProperty(FUNCTION_PROP_DEPENDENT).toInt();
    QDomNode node;
    // Classic and multi-press shortcuts get the override tab alone, whether or not the document
    // has that input. Other kinds get a tab for each input found, with the override tab last and
    // only if its input exists.
    if (kind != FUNCTION_KIND_CLASSIC && kind != FUNCTION_KIND_MULTI_PRESS) {
        for (int i = 0; i < 4; ++i) {
            if (!function->FindInput(Row(i).type, node))
                continue;
            MakeTab(Row(i).type, GetQString(Row(i).caption));
            m_InputActions[i]->setEnabled(false);
        }
        if (function->FindInput(INPUT_TYPE_OVERRIDE_MODE, node))
            m_OverrideTab = MakeTab(INPUT_TYPE_OVERRIDE_MODE, GetQString(44));
    } else {
        m_OverrideTab = MakeTab(INPUT_TYPE_OVERRIDE_MODE, GetQString(44));
    }
    // Comes before the loop below because this call creates the close buttons that the loop looks
    // up.
    m_TabWidget->setTabsClosable(true);
    for (int i = 0; i < m_TabWidget->count(); ++i) {
        // The override input cannot be closed.
        if (TabAt(i) == m_OverrideTab) {
            if (QWidget* button = m_TabWidget->tabBar()->tabButton(i, QTabBar::RightSide))
                button->hide();
        }
    }
    connect(m_TabWidget, &QTabWidget::tabCloseRequested, this, &FunctionsTab::tabCloseRequested);
}

// Brings the card and the tabs in line with the store. The steps are ordered: choose the
// selection, fill the card, then build the tabs from that selection.
void FunctionsTab::ReInitTab()
{
    // A call that arrives while a refresh is running does nothing.
    if (m_InReInit)
        return;
    m_InReInit = true;
    // Signals that the caller had already blocked stay blocked on return.
    const bool wasBlocked = signalsBlocked();
    if (!wasBlocked)
        blockSignals(true);
    QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    XmlFunctionQt* selected = Valdrune::GetSelectedFunction();
    // A null or empty list leaves nothing selected; the name is then cleared, the check box
    // cleared and the tabs removed.
    if (!selected && list && !list->isEmpty()) {
        selected = list->last();
        Valdrune::SetSelectedFunction(selected);
    }
    bool forceVi = false;
    if (selected) {
        m_Card->SetFunctionNameText(selected->GetName());
        forceVi = selected->GetForceVi();
    } else {
        m_Card->SetFunctionNameText(QString());
    }
    QComboBox* combo = m_Card->GetFunctionsCombobox();
    {
        // Unblocked, a changed index would run the card's slot, which selects a shortcut and
        // rebuilds the tabs in the middle of this refresh.
        const QSignalBlocker blocker(combo);
        const int position = Valdrune::IndexOfFunction(selected);
        if (!ListsInOrder(combo, list)) {
            combo->clear();
            if (list)
                m_Card->GetShortcutList()->AppendShortcuts(*list);
        } else if (list) {
            // The same shortcuts in the same order: only names may differ.
            for (int i = 0; i < list->size(); ++i) {
                const QString name = list->at(i)->GetName();
                if (combo->itemText(i) != name)
                    combo->setItemText(i, name);
            }
        }
        // Set after the entries are final, because a refill clears the current index.
        if (list && !list->isEmpty())
            combo->setCurrentIndex(position);
    }
    {
        // Unblocked, the check box would call SetForceVi on the selected shortcut, turning a
        // refresh into a write.
        const QSignalBlocker blocker(m_Card->GetLearningCheckBox());
        m_Card->GetLearningCheckBox()->setChecked(forceVi);
    }
    RebuildInputTabs();
    if (!wasBlocked)
        blockSignals(false);
    m_InReInit = false;
}

// Adds the chosen input with one default variant, then its tab. An input that already exists is
// left alone.
void FunctionsTab::modeActionsGroupClicked(QAction* action)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function || !action || !m_ActionIndex.contains(action))
        return;
    const QString type = action->whatsThis();
    QDomNode node;
    if (function->FindInput(type, node))
        return;
    // The no-modifier input starts in the objects mode with selection count 1 and is not global.
    // The others start in the global mode with selection count 0 and are marked global. Both get
    // modifier mask 3 and tap count 1.
    const bool noModifier = type == INPUT_TYPE_NO_MODIFIER;
    const QString mode = noModifier ? MODE_NAME_OBJECTS : MODE_NAME_GLOBAL;
    const int selection = noModifier ? 1 : 0;
    // Each level hangs under the one before, so the order is fixed. The first failure ends the
    // chain, and then no tab is made and no message posted.
    bool ok = function->GetOrCreateInput(type, node) && function->GetOrCreateMode(type, mode, node) &&
              function->GetOrCreateSelection(type, mode, selection, node) &&
              function->GetOrCreateModifiers(type, mode, selection, 3, node) &&
              function->GetOrCreatePress(type, mode, selection, 3, 1, node) &&
              function->SetInputGlobal(type, !noModifier);
    if (ok && noModifier)
        function->SetDependent(FUNCTION_KIND_CONTEXT);
    if (!ok)
        return;
    const int i = m_ActionIndex.value(action);
    // The tab is appended at the end, behind an override tab if there is one; the next rebuild
    // puts it in row order.
    FunctionEditorTabWidget* tab = MakeTab(Row(i).type, GetQString(Row(i).caption));
    m_TabWidget->setCurrentWidget(tab);
    action->setEnabled(false);
    PostListChanged(function);
}

// Deletes the input along with its tab. The override tab is refused, and without an override tab
// nothing is closed. The input's add action stays disabled until the next RebuildInputTabs.
void FunctionsTab::tabCloseRequested(int index)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    FunctionEditorTabWidget* tab = TabAt(index);
    if (!function || !m_OverrideTab || !tab || tab == m_OverrideTab)
        return;
    // The type is read from the tab, so this precedes the tab's deletion.
    function->DeleteInput(tab->GetInputType());
    if (m_LastTab == tab)
        m_LastTab = nullptr;
    delete tab;
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_INPUT_REMOVED, QVariant(0), QVariant(0), QVariant(0),
                                                    QVariant(0));
}

// Works on the tab under the pointer, made current first, or on the current tab when the click
// lands beside the tabs. Override and no-modifier inputs get no menu, nor does an input without
// child nodes.
void FunctionsTab::slotCustomMenuRequested(const QPoint& position)
{
    QTabBar* bar = m_TabWidget->tabBar();
    const int under = bar->tabAt(position);
    if (under >= 0)
        m_TabWidget->setCurrentIndex(under);
    FunctionEditorTabWidget* tab = TabAt(m_TabWidget->currentIndex());
    if (!tab)
        return;
    const QString type = tab->GetInputType();
    if (type == INPUT_TYPE_OVERRIDE_MODE || type == INPUT_TYPE_NO_MODIFIER)
        return;
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    QDomNode input;
    if (!function || !function->FindInput(type, input) || !input.hasChildNodes())
        return;
    QMenu* clipboard = InputClipboard();
    // One tab-bar menu, reused: the shared actions are the clipboard's.
    if (!m_TabBarMenu)
        m_TabBarMenu = new QMenu;
    // Takes the shared actions out without deleting them, as the clipboard menu owns them.
    m_TabBarMenu->clear();
    m_TabBarMenu->addActions(clipboard->actions());
    QAction* copyAction = InputClipboardAction(QStringLiteral("inputblockcopy"));
    QAction* pasteAction = InputClipboardAction(QStringLiteral("inputblockpaste"));
    // Paste is offered only while the action holds a node that is not null.
    pasteAction->setEnabled(pasteAction->data().canConvert<QDomNode>() &&
                            !pasteAction->data().value<QDomNode>().isNull());
    QAction* chosen = menuHandler ? menuHandler(m_TabBarMenu) : m_TabBarMenu->exec(bar->mapToGlobal(position));
    if (!chosen)
        return;
    const QString word = chosen->whatsThis();
    const BelongFunctionsModelItems place(type, tab->GetCurrentModeName(), 0, -1, -1);
    if (word == QLatin1String("inputblockcopy")) {
        copyAction->setData(QVariant::fromValue(place));
        // The copy belongs to the clipboard document, not to the shortcut:
        // it stays whole when the shortcut is edited, closed or deleted.
        pasteAction->setData(QVariant::fromValue(VariantTreeMenu::ClipboardDocument().importNode(input, true)));
    } else if (word == QLatin1String("inputblockpaste")) {
        const BelongFunctionsModelItems copied = copyAction->data().value<BelongFunctionsModelItems>();
        // A clone, so the type change below leaves the clipboard as it was and the same copy can
        // be pasted again.
        QDomElement copy = pasteAction->data().value<QDomNode>().cloneNode(true).toElement();
        if (copy.isNull())
            return;
        // The input may have been copied from another context. An Edit Poly copy pasted on the
        // Editable Poly tab takes the Editable Poly type; with its old type, lookups for this tab
        // would miss it.
        copy.setAttribute(FUNCTION_ATTR_TYPE, type);
        const QDomNode imported = function->GetDocument().importNode(copy, true);
        input.parentNode().replaceChild(imported, input);
        // A direct edit of the document: lookups and the unsaved mark follow.
        function->InvalidateLookups();
        function->SetClean(false);
        function->SetDependent(FUNCTION_KIND_CONTEXT);
        // The type is that of the target tab; mode, selection and modifiers come from the place
        // copied.
        PostSelectInput(type, copied.mode, copied.selection, copied.modifiers);
        PostListChanged(function);
    } else if (word == QLatin1String("inputblockremove")) {
        // Clearing does not leave the input missing: it is created again at once with the default
        // variant of a new global input, mask 3 and tap count 1.
        function->DeleteInput(type);
        QDomNode node;
        if (function->GetOrCreateInput(type, node) && function->GetOrCreateMode(type, MODE_NAME_GLOBAL, node) &&
            function->GetOrCreateSelection(type, MODE_NAME_GLOBAL, 0, node) &&
            function->GetOrCreateModifiers(type, MODE_NAME_GLOBAL, 0, 3, node) &&
            function->GetOrCreatePress(type, MODE_NAME_GLOBAL, 0, 3, 1, node))
            function->SetInputGlobal(type, true);
        PostSelectInput(type, place.mode, 0, -1);
        PostListChanged(function);
    }
}

// An unknown input type changes nothing. An unknown mode still brings the tab to the front but
// keeps the mode it had.
void FunctionsTab::SetCurrentInputMode(const QString& inputType, const QString& mode)
{
    for (int i = 0; i < m_TabWidget->count(); ++i) {
        FunctionEditorTabWidget* tab = TabAt(i);
        if (!tab || tab->GetInputType() != inputType)
            continue;
        m_TabWidget->setCurrentIndex(i);
        tab->SetInputType(inputType);
        if (tab->GetNameTable().contains(mode))
            tab->SetModeIndex(tab->GetNameTable().value(mode));
        return;
    }
}

void FunctionsTab::RefreshCurrentTab(int selection, int modifiers)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    FunctionEditorTabWidget* tab = TabAt(m_TabWidget->currentIndex());
    if (!function || !tab)
        return;
    // The mode list is renewed before the rows, so the refresh works with the modes the shortcut
    // has now.
    tab->MakeModesList(function);
    tab->RefreshTab(selection, modifiers);
}

} // namespace ValdruneQt
