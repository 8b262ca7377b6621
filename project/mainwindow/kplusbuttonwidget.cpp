/*
 * Fills a drop-down menu from the place of its tree row when the menu is about to show, and
 * carries out the chosen entry on the selected shortcut. The followed row index yields input,
 * mode, selection and modifiers through a model role; BuildMenu and Triggered both read them
 * afresh, so no place is kept between showing and choosing. The text id stored in an action links
 * the two: Triggered maps it back to a selection number, a modifier mask or a tap count. Turning a
 * global input context-sensitive checks its conditions, changes the shortcut and finally posts a
 * message.
 */
#include "kplusbuttonwidget.h"

#include <QAction>
#include <QDomNode>
#include <QIcon>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "kbelongfunctionsmodelitems.h"
#include "keditingoperations.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kiconcache.h"
#include "kmainwindowqt.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

namespace {

// The row's model has to answer this role with a BelongFunctionsModelItems; a variant of an
// unrelated type would read as a default-constructed one.
constexpr int kPlaceRole = Qt::UserRole + 7;
const QString kNoModifier = QStringLiteral("No modifier");
const QString kGlobal = QStringLiteral("global");
const QString kDefault = QStringLiteral("default");
const QString kObjects = QStringLiteral("objects");

// Level 1 entries and their masks (3, plus 4 Shift, 8 Ctrl, 16 Alt).
const int kModifierEntries[][2] = {{96, 3}, {97, 7}, {98, 11}, {99, 19}, {100, 15}, {104, 23}, {105, 27}, {106, 31}};
// Level 2 entries and their tap counts.
const int kPressEntries[][2] = {{92, 1}, {93, 2}, {94, 3}, {95, 4}};

// Without a shortcut the input counts as not global. The present flag is only there for the call
// and is dropped.
bool InputIsGlobal(const XmlFunctionQt* function, const QString& input)
{
    bool present = false;
    return function && function->GetInputGlobal(input, present);
}

} // namespace

PlusButtonWidget::PlusButtonWidget(QWidget* owner) : QWidget(nullptr), m_Owner(owner)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setObjectName(QStringLiteral("standard"));
    m_Layout = new QVBoxLayout(this);
    m_Layout->setObjectName(QStringLiteral("m_PlusButtonWidgetLayout"));
    m_Layout->setSpacing(0);
    m_Layout->setContentsMargins(0, 0, 0, 0);
    m_Plus = new QToolButton(this);
    m_Plus->setObjectName(QStringLiteral("m_Plus"));
    const QSize size(ScaleToScreen(20), ScaleToScreen(20));
    // Every heading of a tree shows this button: its images are read once.
    m_Plus->setIcon(IconCache::Get(QStringLiteral(":/Icons/20x20/UI/Icons/ValdrunePls-20x20_n.png"),
                                   QStringLiteral(":/Icons/20x20/UI/Icons/ValdrunePls-20x20_a.png"), size));
    m_Plus->setIconSize(size);
    m_Plus->setAutoRaise(true);
    m_Plus->setText(QStringLiteral("..."));
    m_Plus->setPopupMode(QToolButton::InstantPopup);
    m_Menu = new QMenu(this);
    m_Plus->setMenu(m_Menu);
    m_Layout->addWidget(m_Plus);
    // The entries depend on what the shortcut holds at that moment, so they are made at each
    // opening and not once here.
    connect(m_Menu, &QMenu::aboutToShow, this, [this] { BuildMenu(); });
    connect(m_Menu, &QMenu::triggered, this, [this](QAction* action) { Triggered(action); });
}

PlusButtonWidget::~PlusButtonWidget() = default;

// On false the place keeps its defaults. True only says that the row still exists: input and mode
// may be empty, which SelectedFunctionAt and HasSelection check themselves.
bool PlusButtonWidget::ReadPlace(Place& place) const
{
    if (!m_RowIndex.isValid() || m_RowIndex.row() < 0 || m_RowIndex.column() < 0 || !m_RowIndex.model())
        return false;
    const BelongFunctionsModelItems items = m_RowIndex.data(kPlaceRole).value<BelongFunctionsModelItems>();
    place.input = items.input;
    place.mode = items.mode;
    place.selection = items.selection;
    place.modifiers = items.modifiers;
    return true;
}

XmlFunctionQt* PlusButtonWidget::SelectedFunctionAt(Place& place) const
{
    if (!ReadPlace(place) || place.input.isEmpty() || place.mode.isEmpty())
        return nullptr;
    return Valdrune::GetSelectedFunction();
}

// The id serves twice, as the key of the visible text and as the action's data, by which Triggered
// recognises the entry.
QAction* PlusButtonWidget::AddEntry(int id, bool enabled)
{
    QAction* action = m_Menu->addAction(GetQString(id));
    action->setData(id);
    action->setEnabled(enabled);
    return action;
}

void PlusButtonWidget::BuildMenu()
{
    Place place;
    if (!ReadPlace(place))
        return;
    m_Menu->clear();
    switch (m_Level) {
    case 0: {
        XmlFunctionQt* function = Valdrune::GetSelectedFunction();
        const bool global = InputIsGlobal(function, place.input);
        const bool noModifierGlobal = place.input == kNoModifier && place.mode == kGlobal;
        const bool isDefault = place.mode == kDefault;
        // For an input that is not global, entries 84, 83, 85 and 86 stand for selections 0, 1, 2
        // and 3, greyed out when the mode has them already. The default mode counts as having
        // selection 0, so its first entry is the disabled 82.
        if (!global && !noModifierGlobal) {
            if (isDefault)
                AddEntry(82, false);
            else
                AddEntry(84, !HasSelection(0));
            AddEntry(83, !HasSelection(1));
            AddEntry(85, !HasSelection(2));
            AddEntry(86, !HasSelection(3));
        } else {
            // A global input offers the change to context-sensitive instead: 74 to 77 mean
            // selections 0 to 3. In the default mode 81 takes the place of 74 and stays disabled,
            // so Triggered needs no case for it.
            AddEntry(isDefault ? 81 : 74, !isDefault);
            for (int id : {75, 76, 77})
                AddEntry(id, true);
        }
        break;
    }
    case 1:
        for (const auto& entry : kModifierEntries)
            AddEntry(entry[0], !HasModifiers(place.input, place.mode, place.selection, entry[1]));
        break;
    case 2:
        for (const auto& entry : kPressEntries)
            AddEntry(entry[0], !HasPress(place.input, place.mode, place.selection, place.modifiers, entry[1]));
        break;
    default:
        break;
    }
}

void PlusButtonWidget::Triggered(QAction* action)
{
    Place place;
    if (!action || !ReadPlace(place))
        return;
    const int id = action->data().toInt();
    switch (id) {
    case 74:
        SetGlobalModeSelection(0);
        return;
    case 75:
    case 76:
    case 77: {
        // Entry 76, for example, gives n = 2. In the default mode the input is converted with
        // selection 0, and n is then added beside it; in another mode the conversion itself gets
        // n. The first call renames only a "global" mode, so AddSelection still finds "default"
        // under the same name.
        const int n = id - 74;
        if (place.mode == kDefault) {
            if (SetGlobalModeSelection(0))
                AddSelection(n);
        } else {
            SetGlobalModeSelection(n);
        }
        return;
    }
    case 84:
        AddSelection(0);
        return;
    case 83:
        AddSelection(1);
        return;
    case 85:
        AddSelection(2);
        return;
    case 86:
        AddSelection(3);
        return;
    default:
        break;
    }
    // The ids of both tables are distinct from each other and from the cases above, so the order
    // of the searches does not matter. An id found nowhere does nothing.
    for (const auto& entry : kModifierEntries) {
        if (entry[0] == id) {
            AddModifiers(place.input, place.mode, place.selection, entry[1]);
            return;
        }
    }
    for (const auto& entry : kPressEntries) {
        if (entry[0] == id) {
            AddPress(place.input, place.mode, place.selection, place.modifiers, entry[1]);
            return;
        }
    }
}

bool PlusButtonWidget::HasSelection(int n) const
{
    Place place;
    if (!ReadPlace(place) || place.input.isEmpty() || place.mode.isEmpty())
        return false;
    // Selection 0 of the default mode is reported as there without a look into the shortcut, even
    // when none is selected.
    if (n == 0 && place.mode == kDefault)
        return true;
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    QDomNode node;
    return function && function->FindMode(place.input, place.mode, node) &&
           function->FindSelection(place.input, place.mode, n, node);
}

bool PlusButtonWidget::AddSelection(int n)
{
    Place place;
    XmlFunctionQt* function = SelectedFunctionAt(place);
    if (!function)
        return false;
    QDomNode node;
    // Only the "No modifier" input gets a missing mode created. The search below then serves both
    // paths: it refuses other inputs without the mode and notices a creation that failed.
    if (place.input == kNoModifier && !function->FindMode(place.input, place.mode, node))
        function->GetOrCreateMode(place.input, place.mode, node);
    if (!function->FindMode(place.input, place.mode, node))
        return false;
    if (!function->GetOrCreateSelection(place.input, place.mode, n, node))
        return false;
    // Mask 3 is the combination without Shift, Ctrl or Alt. The result is that of AddModifiers, so
    // false can also come back after the selection was made.
    return AddModifiers(place.input, place.mode, n, 3);
}

bool PlusButtonWidget::SetGlobalModeSelection(int n)
{
    Place place;
    XmlFunctionQt* function = SelectedFunctionAt(place);
    if (!function)
        return false;
    const int kind = function->GetDependent();
    // Kind 1108, which is set below, is accepted as well, so a further global input of the same
    // shortcut can be converted later.
    if (kind != 1107 && kind != 1108)
        return false;
    const bool noModifierGlobal = place.input == kNoModifier && place.mode == kGlobal;
    if (!InputIsGlobal(function, place.input) && !noModifierGlobal)
        return false;
    // Every further condition before the first change: the mode with its
    // selection 0, and for the "No modifier" input's "global" mode a free
    // "objects" name.
    QDomNode node;
    if (!function->FindMode(place.input, place.mode, node) ||
        !function->FindSelection(place.input, place.mode, 0, node))
        return false;
    if (noModifierGlobal && function->FindMode(place.input, kObjects, node))
        return false;

    function->SetDependent(1108);
    QString mode = place.mode;
    if (noModifierGlobal) {
        // The rename comes before SetModeSelection, which is called with the new name.
        function->RenameGlobalMode(place.input, kObjects);
        mode = kObjects;
        // The owner tree follows the new mode name (its SetModeName).
        if (m_Owner)
            QMetaObject::invokeMethod(m_Owner.data(), "SetModeName", Qt::DirectConnection, Q_ARG(QString, kObjects));
        if (mainWindow && mainWindow->GetFunctionsTab())
            emit mainWindow->GetFunctionsTab()->SetModeSignal(kObjects);
    }
    // From here on mode is the name after a possible rename, while place.mode still holds the old
    // one; the message below needs the new one too.
    function->SetModeSelection(place.input, mode, n);
    function->SetInputGlobal(place.input, false);
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_SELECT_FUNCTION_INPUT, QVariant(place.input), QVariant(mode),
                                                    QVariant(n), QVariant(3));
    return true;
}

} // namespace ValdruneQt
