/*
 * Decides which shared menu entries suit a clicked row, runs the menu and carries out the chosen
 * command. Show calls PrepareEntries, waits for a choice, then calls RunCommand, which checks the
 * row again because it may have changed meanwhile. The clipboards live in the data of the shared
 * actions: copy holds an action's node and paste the row's texts, parentblockcopy holds a block
 * and parentblockpaste a marker. Clear and remove edit the selected shortcut directly, pasting a
 * stored node posts WM_FUNCTION_CHANGED with a clone of it, and script commands go to the row's
 * buttons widget.
 */
#include "kvarianttreemenu.h"

#include <QAction>
#include <QMap>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QStandardItem>

#include "kbelongfunctionsmodelitems.h"
#include "kcatalogue.h"
#include "kfunctioneditorcombobox.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctions.h"
#include "kmodelitemsinrow.h"
#include "krecipienteventqt.h"
#include "kscriptbuttonswidget.h"
#include "ksharedcopymenu.h"
#include "ktreemodel.h"
#include "ktreeviewcustom.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

namespace {

using Tree = FunctionEditorTreeWidget;

VariantTreeMenu::MenuHandler menuHandler;

// A slot that holds a null node still counts as stored, unlike the int 0 of an unused one;
// StoredNode returns a null node for both.
bool Stored(const QVariant& data)
{
    return !(data.userType() == QMetaType::Int && data.toInt() == 0);
}

QDomNode StoredNode(const QVariant& data)
{
    return Stored(data) && data.canConvert<QDomNode>() ? data.value<QDomNode>() : QDomNode();
}

QAction* Entry(const char* word)
{
    return SharedCopyMenu::Create()->Entry(QString::fromLatin1(word));
}

QStandardItem* FirstItem(Tree* tree, const QModelIndex& index)
{
    TreeModel* model = tree->GetModel();
    if (!model || index.model() != model)
        return nullptr;
    return model->itemFromIndex(index.sibling(index.row(), 0));
}

// The row's kind: 0 no usable row, 1 tap row, 2 heading row.
int RowKind(Tree* tree, const QModelIndex& index)
{
    if (!index.isValid() || index.column() == 0)
        return 0;
    QStandardItem* first = FirstItem(tree, index);
    if (!first)
        return 0;
    if (first->hasChildren())
        return first->child(0, 0) ? 2 : 0;
    return 1;
}

void PostListChanged(XmlFunctionQt* function)
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_LIST_CHANGED, QVariant(false),
                                                    QVariant::fromValue<QObject*>(function), QVariant(-1),
                                                    QVariant(-1));
}

void PostSelectInput(const BelongFunctionsModelItems& place)
{
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_SELECT_FUNCTION_INPUT, QVariant(place.input),
                                                    QVariant(place.mode), QVariant(place.selection),
                                                    QVariant(place.modifiers));
}

// Indexes the row's cells without a size test, so the caller has to pass at least eColumnCount
// items. The cells change even with no shortcut selected; only the deletion and the message need
// one.
void ClearRow(const QList<QStandardItem*>& items, ScriptButtonsWidget* buttons, const BelongFunctionsModelItems& place)
{
    const QString none = GetQString(17);
    items[Tree::eColumnGroup]->setText(none);
    items[Tree::eColumnCategory]->setText(none);
    items[Tree::eColumnAction]->setText(none);
    items[Tree::eColumnScript]->setText(QString());
    if (buttons)
        buttons->setEnabled(false);
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function)
        return;
    function->DeleteAction(place.input, place.mode, place.selection, place.press, place.modifiers);
    PostListChanged(function);
}

// The name records the level a block was copied from, and PrepareEntries enables block paste only
// where its own name for the row matches. The caption test comes first. Otherwise selection 2,
// press -1, modifiers -1 gives "block copy selection", and selection 2, press -1, modifiers 4
// gives "block copy modifiers".
QString BlockName(const QString& caption, const BelongFunctionsModelItems& place)
{
    if (caption.contains(GetQString(19)))
        return QStringLiteral("block copy leaf");
    if (place.press < 0 && place.modifiers < 0)
        return QStringLiteral("block copy selection");
    return QStringLiteral("block copy modifiers");
}

} // namespace

void VariantTreeMenu::SetMenuHandler(MenuHandler handler)
{
    menuHandler = std::move(handler);
}

// Owner document for copied nodes. It lives as long as the process, so a copy does not depend on
// the shortcut it came from.
QDomDocument& VariantTreeMenu::ClipboardDocument()
{
    static QDomDocument document(QStringLiteral("ValdruneClipboard"));
    return document;
}

bool VariantTreeMenu::PrepareEntries(Tree* tree, const QModelIndex& index)
{
    const int kind = RowKind(tree, index);
    if (kind == 0)
        return false;
    const BelongFunctionsModelItems place = index.data(Tree::eRolePlace).value<BelongFunctionsModelItems>();
    SharedCopyMenu* shared = SharedCopyMenu::Create();
    const QList<QAction*> actions = shared->actions();
    if (kind == 1) {
        auto* record = index.data(Tree::eRoleRowItems).value<ModelItemsInRow*>();
        if (!record || record->items.size() < Tree::eColumnCount)
            return false;
        // Script entries replace the plain ones only in the script column of a row whose group
        // text is GetQString(48); elsewhere on a tap row copy, paste, clear and remove show.
        const bool scripts = index.column() == Tree::eColumnScript &&
                             record->items[Tree::eColumnGroup]->text() == GetQString(48);
        for (QAction* action : actions) {
            const QString word = action->whatsThis();
            const bool script = word.contains(QLatin1String("script"));
            const bool parent = word.contains(QLatin1String("parent"));
            action->setVisible(scripts ? (script && !parent) : (!script && !parent));
        }
        if (!scripts) {
            QAction* paste = Entry("paste");
            paste->setText(QStringLiteral("Paste"));
            // A row copied without an action leaves a null node, so paste is disabled then just as
            // it is before the first copy.
            paste->setEnabled(!StoredNode(Entry("copy")->data()).isNull());
        }
        return true;
    }
    const QString caption = tree->GetModel()->itemFromIndex(index.sibling(index.row(), 1))
                                ? tree->GetModel()->itemFromIndex(index.sibling(index.row(), 1))->text()
                                : QString();
    const bool modeRow = place.selection < 0 && place.press < 0 && place.modifiers < 0;
    // On such mode rows every entry is hidden, so Show opens no menu at all.
    const bool hidden = modeRow && (place.input == INPUT_TYPE_OVERRIDE_MODE || place.mode == MODE_NAME_GLOBAL);
    for (QAction* action : actions)
        action->setVisible(!hidden && action->whatsThis().contains(QLatin1String("parent")));
    const QDomNode block = StoredNode(Entry("parentblockcopy")->data());
    // Must yield the same names as BlockName. A mode row without the leaf caption gets no name, so
    // block paste stays disabled on it.
    QString fits;
    if (caption.contains(GetQString(19)))
        fits = QStringLiteral("block copy leaf");
    else if (place.selection >= 0 && place.press < 0 && place.modifiers < 0)
        fits = QStringLiteral("block copy selection");
    else if (place.selection >= 0 && place.modifiers >= 0 && place.press < 0)
        fits = QStringLiteral("block copy modifiers");
    Entry("parentblockpaste")->setEnabled(!block.isNull() && block.isElement() && !fits.isEmpty() &&
                                         block.nodeName() == fits);
    return true;
}

bool VariantTreeMenu::AnyEntryVisible()
{
    for (QAction* action : SharedCopyMenu::Create()->actions()) {
        if (action->isVisible() && !action->isSeparator())
            return true;
    }
    return false;
}

void VariantTreeMenu::Show(Tree* tree, const QModelIndex& index, const QPoint& globalPosition)
{
    if (!tree->GetView() || !PrepareEntries(tree, index) || !AnyEntryVisible())
        return;
    // The rows may be rebuilt while the menu is open: the index tells.
    const QPersistentModelIndex kept(index);
    QMenu* menu = tree->GetContextMenu();
    QAction* chosen = nullptr;
    if (menuHandler) {
        // exec would emit this signal itself; with a handler in its place it is emitted by hand so
        // that connected slots still run.
        emit menu->aboutToShow();
        chosen = menuHandler(menu);
    } else {
        chosen = menu->exec(globalPosition);
    }
    if (!chosen || !kept.isValid())
        return;
    RunCommand(tree, kept, chosen);
}

void VariantTreeMenu::RunCommand(Tree* tree, const QModelIndex& index, QAction* chosen)
{
    const int kind = RowKind(tree, index);
    if (!chosen || kind == 0)
        return;
    const int command = SharedCopyMenu::Command(chosen->whatsThis());
    if (command < 0)
        return;
    const BelongFunctionsModelItems place = index.data(Tree::eRolePlace).value<BelongFunctionsModelItems>();
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    TreeModel* model = tree->GetModel();

    QList<QStandardItem*> items;
    ScriptButtonsWidget* buttons = nullptr;
    if (kind == 1) {
        auto* record = index.data(Tree::eRoleRowItems).value<ModelItemsInRow*>();
        if (!record || record->items.size() < Tree::eColumnCount)
            return;
        items = record->items;
        buttons = qobject_cast<ScriptButtonsWidget*>(tree->GetView()->indexWidget(index.sibling(index.row(), 8)));
    }
    // Commands 0 to 10 need a tap row and 11 to 13 a heading row. Command 10 on a heading compares
    // true with false and ends here.
    const bool rowCommand = command <= 10;
    if (rowCommand != (kind == 1))
        return;

    switch (command) {
    case 0: { // copy
        QMap<int, QString> map;
        for (int column = 0; column < items.size(); ++column)
            map.insert(column, items[column]->text());
        // Replaces the script name put in by the loop with the script's id, so that paste can look
        // up the name the script has at that time.
        map.insert(Tree::eColumnScript, items[Tree::eColumnScript]->data(Tree::eRoleScriptId).toString());
        if (!map.isEmpty())
            Entry("paste")->setData(QVariant::fromValue(map));
        if (function) {
            const QDomNode action =
                function->FindAction(place.input, place.mode, place.selection, place.press, place.modifiers);
            // The copy belongs to the clipboard, not to the shortcut.
            const QDomNode copy = action.isNull() ? QDomNode() : ClipboardDocument().importNode(action, true);
            Entry("copy")->setData(QVariant::fromValue(copy));
        }
        break;
    }
    case 1: { // paste
        const QMap<int, QString> clip = Entry("paste")->data().value<QMap<int, QString>>();
        if (clip.isEmpty())
            break;
        const QVariant copied = Entry("copy")->data();
        // Texts can be stored without a node when the copy was made with no shortcut selected;
        // paste then empties the row.
        if (!Stored(copied)) {
            ClearRow(items, buttons, place);
            break;
        }
        // A QDomNode is a shared handle, so the receiver gets a clone; inserting the stored node
        // itself in a shortcut could pull it out of the clipboard and spoil a second paste.
        const QDomNode element = StoredNode(copied).cloneNode(true);
        QString name = GetCustomScriptName(clip.value(9));
        if (name == GetQString(17))
            name.clear();
        items[Tree::eColumnGroup]->setText(clip.value(3));
        items[Tree::eColumnCategory]->setText(clip.value(5));
        items[Tree::eColumnAction]->setText(clip.value(7));
        items[Tree::eColumnScript]->setText(name);
        const int column = index.column();
        // A combo box placed over the clicked cell keeps its own text, so it is set to the pasted
        // one as well.
        if (column == 3 || column == 5 || column == 7 || column == 9) {
            QWidget* widget = tree->GetView()->indexWidget(index);
            if (auto* combo = qobject_cast<FunctionEditorComboBox*>(widget)) {
                if (combo->objectName() == QLatin1String("FunctionEditorComboBox"))
                    combo->setCurrentText(column == 9 ? name : clip.value(column));
            }
        }
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_CHANGED, QVariant::fromValue(clip),
                                                        QVariant::fromValue(element), QVariant(0),
                                                        QVariant::fromValue(place));
        break;
    }
    // Only signals are sent: the work is left to the slots connected to the row's buttons widget,
    // and a row without one ignores these commands.
    case 2: if (buttons) emit buttons->SignalNewDialog(); break;
    case 3: if (buttons) emit buttons->SignalOpenDialog(); break;
    case 4: if (buttons) emit buttons->SignalEditDialog(); break;
    case 6: if (buttons) emit buttons->SignalCopyDialog(); break;
    case 7: if (buttons) emit buttons->SignalPasteDialog(); break;
    case 8: if (buttons) emit buttons->SignalDeleteDialog(); break;
    case 5: { // scriptrename
        if (!buttons)
            break;
        // The name is read after this emit because directly connected slots have returned by then,
        // so a finished rename can already be in the map.
        emit buttons->SignalRenameDialog();
        const QString id = items[Tree::eColumnScript]->data(Tree::eRoleScriptId).toString();
        items[Tree::eColumnScript]->setText(CustomScriptNameMap.value(id));
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_REINIT_SELECTED_FUNCTION_TABS, QVariant(0), QVariant(0),
                                                        QVariant(0), QVariant(0));
        break;
    }
    case 9: // clear
        ClearRow(items, buttons, place);
        break;
    case 10: { // remove
        if (!function)
            break;
        QDomNode modifiers;
        // When the modifiers level has a single child, the whole level goes, so no empty level
        // stays behind. In every other case, also when no such level is found, just this press and
        // its action go.
        if (function->FindModifiers(place.input, place.mode, place.selection, place.modifiers, modifiers) &&
            modifiers.childNodes().count() == 1) {
            function->DelSelectionModifier(place.input, place.mode, place.selection, place.modifiers);
        } else {
            // The argument order differs: RemovePress takes modifiers before press, DeleteAction
            // press before modifiers.
            function->RemovePress(place.input, place.mode, place.selection, place.modifiers, place.press);
            function->DeleteAction(place.input, place.mode, place.selection, place.press, place.modifiers);
        }
        PostSelectInput(place);
        PostListChanged(function);
        break;
    }
    case 11: { // parentblockcopy
        // Ten empty texts under keys 0 to 9. Only their presence matters here: block paste stops
        // on an empty map, and the map fills the place in the message that row paste uses for its
        // texts.
        QMap<int, QString> marker;
        for (int i = 0; i <= 9; ++i)
            marker.insert(i, QString());
        Entry("parentblockpaste")->setData(QVariant::fromValue(marker));
        QDomNode first;
        if (!function || !function->HasAssignment(place.input, place.mode, place.selection, place.modifiers, first) ||
            first.isNull())
            break;
        QStandardItem* captionItem = model->itemFromIndex(index.sibling(index.row(), 1));
        QDomDocument& holder = ClipboardDocument();
        QDomElement block = holder.createElement(BlockName(captionItem ? captionItem->text() : QString(), place));
        const QString selection = QString::number(place.selection);
        const QString mask = QString::number(place.modifiers);
        // Starts from the parent of the first match and filters its action elements down to the
        // heading's level. With selection 2 and modifiers -1, actions of selection 2 are taken
        // whatever their modifiers and those of selection 3 are not; with selection -1 the whole
        // mode is taken.
        for (QDomElement action = first.parentNode().firstChildElement(FUNCTION_ELEMENT_ACTION); !action.isNull();
             action = action.nextSiblingElement(FUNCTION_ELEMENT_ACTION)) {
            if (action.attribute(FUNCTION_ATTR_MODE) != place.mode)
                continue;
            const bool sameSelection = action.attribute(FUNCTION_ATTR_SELECTION) == selection;
            const bool sameMask = action.attribute(FUNCTION_ATTR_MODIFIERS) == mask;
            // importNode makes a deep copy; appending the action itself would move it out of the
            // shortcut.
            if ((sameSelection && sameMask) || place.selection < 0 || (sameSelection && place.modifiers < 0))
                block.appendChild(holder.importNode(action, true));
        }
        // Stored as QDomNode, not QDomElement, because StoredNode asks the variant for that type.
        Entry("parentblockcopy")->setData(QVariant::fromValue(QDomNode(block)));
        break;
    }
    case 12: { // parentblockpaste
        const QMap<int, QString> marker = Entry("parentblockpaste")->data().value<QMap<int, QString>>();
        if (marker.isEmpty())
            break;
        const QVariant copied = Entry("parentblockcopy")->data();
        if (!Stored(copied))
            break;
        const QDomNode block = StoredNode(copied).cloneNode(true);
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_CHANGED, QVariant::fromValue(marker),
                                                        QVariant::fromValue(block), QVariant(0),
                                                        QVariant::fromValue(place));
        break;
    }
    case 13: { // parentblockremove
        if (!function)
            break;
        QDomNode level;
        // An exact modifiers level is deleted directly; higher rows pass a null node in place of a
        // block. The selection test has to come before the modifiers test, since a mode row has
        // modifiers -1 too: selection -1 leads to PasteMode, selection 2 with modifiers -1 to
        // PasteSelection.
        if (function->FindModifiers(place.input, place.mode, place.selection, place.modifiers, level)) {
            function->DelSelectionModifier(place.input, place.mode, place.selection, place.modifiers);
        } else if (place.selection < 0) {
            function->PasteMode(place.input, place.mode, QDomNode());
        } else if (place.modifiers < 0) {
            function->PasteSelection(place.input, place.mode, place.selection, QDomNode());
        }
        // A modifiers row whose level is gone removes nothing.
        PostSelectInput(place);
        PostListChanged(function);
        break;
    }
    default:
        break;
    }
}

} // namespace ValdruneQt
