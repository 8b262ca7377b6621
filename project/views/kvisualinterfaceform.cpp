/*
 * Shows what a key would do in the current selection context, and offers each tap variant as a
 * clickable button. The constructor reads the grid description, switches the host's accelerators
 * off and builds hidden widgets from the records. Each SetModeKeySignal then reaches
 * SetModeKeySlot, which clears the texts, has FillForKey work out context, mode, count and
 * actions, and copies the results into the widgets. Losing focus posts a hide message, while
 * TimerDestroy gives back the accelerators and the global registrations before the form is
 * deleted. Those global states are shared with the host and the keyboard hook, so every way out
 * has to release them.
 */
#include "kvisualinterfaceform.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "kcatalogue.h"
#include "kcontextobject.h"
#include "kfunctions.h"
#include "khookprocs.h"
#include "kinputguards.h"
#include "kgutility.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kvisualinerfacebuttonqt.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "pmax.h"
#include "pscene.h"

namespace ValdruneQt {

namespace {

// A QPointer turns null by itself when the form is destroyed, so Live cannot hand out a dangling
// pointer.
QPointer<VisualInterfaceForm> liveForm;

// Assignments are looked up for at most this selection count; larger selections share the entry
// for 3.
constexpr int kMaxSelection = 3;
const QString kGroupCustomCode = QStringLiteral("Custom Code");
const QString kGroupOriginal = QStringLiteral("Original key behavior");

// The context of an object: its code (also the string id of the input's
// name); "No modifier" for any other class, a missing interface or level 0.
int Classify(BaseObject* object)
{
    int level = 0;
    const int code = ContextObject::Classify(object, level);
    return level != 0 ? code : ContextObject::kNoModifier;
}

QString ContextName(int code)
{
    switch (code) {
    case 38:
        return INPUT_TYPE_EDITABLE_POLY;
    case 39:
        return INPUT_TYPE_EDIT_POLY;
    case 40:
        return INPUT_TYPE_UNWRAP_UVW;
    default:
        return INPUT_TYPE_NO_MODIFIER;
    }
}

bool Counted(const BitArray& bits, int i)
{
    return bits[i];
}

// Distinct borders of the selected edges, or elements of the selected faces.
int CountGroups(const MNMesh& mesh, bool borders)
{
    BitArray selected;
    if (borders)
        mesh.GetEdgeSelection(selected);
    else
        mesh.GetFaceSelection(selected);
    // Marks everything that belongs to a group already counted, so each group counts once however
    // many of its members are selected. With edges 2, 5 and 9 selected, and 2 and 5 on one border,
    // edge 2 counts that border, 5 is skipped and 9 adds a second: the result is 2.
    BitArray covered(selected.GetSize());
    int groups = 0;
    for (int i = 0; i < selected.GetSize(); ++i) {
        if (!Counted(selected, i) || covered[i])
            continue;
        BitArray group;
        if (borders)
            mesh.BorderFromEdge(i, group);
        else
            mesh.ElementFromFace(i, group);
        ++groups;
        covered |= group;
        covered.Set(i);
    }
    return groups;
}

// Mode and count of a poly level on one mesh; false for a level without a
// mode. Borders are counted as edges on Editable Poly (countBorders false).
bool PolyLevel(const MNMesh* mesh, int level, bool countGroups, QString& mode, int& count)
{
    // A null mesh is allowed: the mode is still set and the result is still true, with a count of
    // 0. FillForKey uses this to name the mode before it adds up the nodes. With countGroups
    // false, elements are counted as faces, just as borders are counted as edges.
    BitArray bits;
    count = 0;
    switch (level) {
    case 1:
        mode = MODE_NAME_VERTEX;
        if (mesh)
            mesh->GetVertexSelection(bits);
        count = bits.NumberSet();
        return true;
    case 2:
    case 3:
        mode = level == 2 ? MODE_NAME_EDGE : MODE_NAME_BORDER;
        if (mesh && level == 3 && countGroups) {
            count = CountGroups(*mesh, true);
        } else if (mesh) {
            mesh->GetEdgeSelection(bits);
            count = bits.NumberSet();
        }
        return true;
    case 4:
    case 5:
        mode = level == 4 ? MODE_NAME_POLYGON : MODE_NAME_ELEMENT;
        if (mesh && level == 5 && countGroups) {
            count = CountGroups(*mesh, false);
        } else if (mesh) {
            mesh->GetFaceSelection(bits);
            count = bits.NumberSet();
        }
        return true;
    default:
        return false;
    }
}

int Capped(int count)
{
    // 2 stays 2 and 7 becomes 3. This is for lookups only; the number on display stays uncapped.
    return count > kMaxSelection ? kMaxSelection : count;
}

QString ActionAttribute(const QDomNode& action, const QString& name, bool* present = nullptr)
{
    // A node that is no element converts to a null element, which yields an empty string. The
    // present flag lets callers tell a missing attribute from an empty one.
    const QDomElement element = action.toElement();
    if (present)
        *present = element.hasAttribute(name);
    return element.attribute(name);
}

} // namespace

VisualInterfaceForm* VisualInterfaceForm::Live()
{
    return liveForm.data();
}

VisualInterfaceForm::VisualInterfaceForm() : QWidget(nullptr)
{
    liveForm = this;
    setMinimumSize(ScaleToScreen(800), ScaleToScreen(300));
    setWindowFlags(Qt::WindowFlags(0x813));
#ifdef Q_OS_WIN
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
#else
    // Elsewhere a see-through top-level window needs a compositing manager
    // and shows black without one: the pop-up gets a plain panel instead.
    setAutoFillBackground(true);
#endif
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_MouseTracking, true);

    if (qApp) {
        // The filter goes on the application because the focus loss it waits for may be delivered
        // to another object, which eventFilter recognises by its object name.
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }

    QFile file(QStringLiteral(":/VisualInterface/Resources/visual_interface_grid.xml"));
    // Without the grid description the form stays bare: no layout is built, the accelerators are
    // left alone and the mode signal is not connected.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QDomDocument document;
    // Whatever parsed before an error is used.
    document.setContent(&file);
    file.close();
    const QDomNodeList elements = document.elementsByTagName(QStringLiteral("button"));
    // A list of fewer than 12 buttons is ignored as a whole. The widget map then stays empty,
    // which is why later code checks each widget it looks up.
    if (elements.count() >= 12) {
        for (int i = 0; i < elements.count(); ++i) {
            const QDomElement element = elements.at(i).toElement();
            VisualGridButton record;
            record.type = element.attribute(QStringLiteral("type"));
            record.column = element.attribute(QStringLiteral("column")).toInt();
            record.row = element.attribute(QStringLiteral("row")).toInt();
            record.rowspan = element.attribute(QStringLiteral("rowspan")).toInt();
            record.columnspan = element.attribute(QStringLiteral("columnspan")).toInt();
            record.group = element.attribute(QStringLiteral("group")).toInt();
            record.minwidth = element.attribute(QStringLiteral("minwidth")).toInt();
            record.minheight = element.attribute(QStringLiteral("minheight")).toInt();
            m_buttonRecords.insert(record.type, record);
        }
    }
    Interface* core = GetCOREInterface();
    // Accelerators are switched off only if they were on, and the flag remembers it. Otherwise
    // closing the pop-up would enable them for a user who had them disabled.
    if (core && core->AcceleratorsEnabled()) {
        m_acceleratorsWereOn = true;
        core->DisableAccelerators();
    }
    BuildLayout();
    connect(this, &VisualInterfaceForm::SetModeKeySignal, this, &VisualInterfaceForm::SetModeKeySlot);
}

VisualInterfaceForm::~VisualInterfaceForm()
{
    // Both calls may already have run in TimerDestroy. Each clears its own flags, so the second
    // run changes nothing.
    RestoreAccelerators();
    ReleaseGlobals();
}

void VisualInterfaceForm::RestoreAccelerators()
{
    if (!m_acceleratorsWereOn)
        return;
    // Cleared before enabling, so the accelerators are given back once, however many exit paths
    // call this.
    m_acceleratorsWereOn = false;
    if (Interface* core = GetCOREInterface())
        core->EnableAccelerators();
}

// Whatever the way the pop-up ends, the hook stops handing keys to it.
void VisualInterfaceForm::ReleaseGlobals()
{
    if (m_filterInstalled && qApp)
        qApp->removeEventFilter(this);
    m_filterInstalled = false;
    // The comparison with this keeps an old form that is dying late from wiping the registration
    // of a newer one. The same holds for liveForm below.
    if (viFormDlg == this) {
        viFormDlg = nullptr;
        SetVisualInterfaceWindowHandle(nullptr);
    }
    if (liveForm == this)
        liveForm = nullptr;
}

void VisualInterfaceForm::BuildLayout()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("visualInterfaceForm"));
    // The form has two stacked parts: a grid whose cells come from the records, and a bottom row
    // for group 4. Widgets are stored in m_buttons under their record type, and that string is how
    // all later code finds them.
    auto* vertical = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setMargin(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    auto* bottom = new QHBoxLayout;
    // One small filler in each of the 24 columns gives every column a minimum width and the same
    // stretch policy, so spans keep their proportions even where no button starts.
    for (int column = 0; column < 24; ++column) {
        auto* filler = new QWidget(this);
        filler->setMinimumSize(2, 4);
        filler->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
        grid->addWidget(filler, 13, column, 1, 1);
    }
    auto* transparent = new QWidget(this);
    transparent->setStyleSheet(QStringLiteral("background:transparent"));
    transparent->setMinimumSize(1, 12);
    transparent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    bottom->addWidget(transparent);
    bottom->addItem(new QSpacerItem(12, 14, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    bottom->addItem(new QSpacerItem(12, 14, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    for (auto it = m_buttonRecords.constBegin(); it != m_buttonRecords.constEnd(); ++it) {
        const VisualGridButton& record = it.value();
        QWidget* widget = nullptr;
        if (record.type.contains(QLatin1String("press"))) {
            auto* press = new VisualInerfaceButtonQt(this);
            // The type string carries the variant. "press_3_override" has its digit at index 6,
            // giving press 3, and contains "override", giving true; "press_3" gives press 3 and
            // false.
            press->SetPress(record.type.mid(6, 1).toInt(), record.type.contains(QLatin1String("override")));
            widget = press;
        } else {
            auto* button = new QPushButton(this);
            button->setFlat(true);
            button->setAttribute(Qt::WA_StyledBackground);
            button->setAutoFillBackground(true);
            button->setFocusPolicy(Qt::NoFocus);
            widget = button;
        }
        widget->setObjectName(QStringLiteral("pushButton_") + record.type);
        widget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        widget->setMinimumSize(record.minwidth, record.minheight);
        // Group 4 widgets ignore their row and column. They are limited to an eighth of the width
        // the form has at this moment, which a later resize does not update, and they start
        // hidden.
        if (record.group == 4) {
            widget->setMaximumWidth(width() / 8);
            bottom->addWidget(widget);
            widget->hide();
        } else {
            grid->addWidget(widget, record.row, record.column, record.rowspan, record.columnspan);
        }
        m_buttons.insert(record.type, widget);
    }
    bottom->addItem(new QSpacerItem(12, 14, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    bottom->addItem(new QSpacerItem(12, 14, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    if (auto* selection = qobject_cast<QPushButton*>(m_buttons.value(QStringLiteral("selection")))) {
        selection->setText(QStringLiteral("0"));
        selection->setWindowFlags(selection->windowFlags() | Qt::FramelessWindowHint);
        selection->setStyleSheet(QStringLiteral("background:transparent"));
        selection->update();
    }
    // The stretch factors share the height about 6 to 1 between grid and bottom row, as far as
    // minimum sizes allow.
    vertical->addLayout(grid, 6);
    vertical->addLayout(bottom, 1);
    // These have nothing to show until a key arrives; SetModeKeySlot later decides on each one.
    // Types absent from the grid description are skipped.
    for (const QString& type : {QStringLiteral("press_1"), QStringLiteral("press_2"), QStringLiteral("press_3"),
                                QStringLiteral("press_4"), QStringLiteral("press_1_override"),
                                QStringLiteral("press_2_override"), QStringLiteral("press_3_override"),
                                QStringLiteral("press_4_override"), QStringLiteral("input"), QStringLiteral("mode")}) {
        if (QWidget* widget = m_buttons.value(type))
            widget->hide();
    }
    const QPair<QString, QString> texts[] = {{QStringLiteral("ctrl"), QStringLiteral("Ctrl")},
                                             {QStringLiteral("alt"), QStringLiteral("Alt")},
                                             {QStringLiteral("shift"), QStringLiteral("Shift")}};
    for (const auto& text : texts) {
        if (auto* button = qobject_cast<QPushButton*>(m_buttons.value(text.first)))
            button->setText(text.second);
    }
}

// Works in stages: find the context object, find the key's function, read mode and count, let the
// function's kind adjust them, then look up the two rows of actions. It appends to the text and
// visibility lists, so the caller must empty them first. A false result before the rows are read
// leaves the lists empty.
bool VisualInterfaceForm::FillForKey(int vkCode, int modifiers, const QString& keyText)
{
    // Stored before any check can fail, because SetModeKeySlot falls back on it when a later
    // signal brings no key of its own.
    m_vkCode = vkCode;
    Interface* core = GetCOREInterface();
    if (!core)
        return false;
    QString mode;
    QString input;
    int count = 0;
    bool detected = false;
    m_selection = 0;

    // The object that gives the context: the one the modify panel edits, or
    // the common world-state object of the selected nodes.
    BaseObject* edited = GetCurEditObject(core);
    const int nodes = GetSelNodeCount(core);
    BaseObject* source = nullptr;
    if (edited && nodes >= 1) {
        source = edited;
    } else if (nodes >= 1) {
        // Without an edited object, the selected nodes must agree on one class after their
        // modifiers are evaluated at the current time. Two objects of class A and one of class B
        // have nothing in common, so source stays null; the loop stops at the first mismatch or
        // missing object.
        const TimeValue t = core->GetTime();
        Object* first = GetSelNode(core, 0)->EvalWorldState(t).obj;
        bool common = first != nullptr;
        for (int i = 1; common && i < nodes; ++i) {
            Object* other = GetSelNode(core, i)->EvalWorldState(t).obj;
            common = other && other->ClassID() == first->ClassID();
        }
        if (common)
            source = first;
    }
    // No source object means code 42, which ContextName turns into the "no modifier" input and the
    // switch below handles as plain object selection.
    const int contextCode = source ? Classify(source) : 42;
    input = ContextName(contextCode);

    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    if (!profile || !layout)
        return false;
    // The chain runs from virtual key to layout key id to function id to function. A break at any
    // link means there is nothing to offer for this key.
    const int keyId = layout->GetKeyIdByVirt(vkCode);
    if (keyId < 0 || !profile->HasAssignment(keyId))
        return false;
    XmlFunctionQt* function = Valdrune::GetFunctionById(profile->GetFunctionOfKey(keyId));
    if (!function)
        return false;
    const int kind = function->GetDependent();

    // Sub-object mode and count, read from the object that gave the context
    // (never from a missing edited object).
    switch (contextCode) {
    case 38: {
        EditablePolyInterface* poly = ContextObject::EditablePolyOf(source);
        if (poly)
            detected = PolyLevel(poly->GetMesh(), poly->GetSelectionLevel(), false, mode, count);
        break;
    }
    case 39: {
        EditPolyInterface* editPoly = ContextObject::EditPolyOf(source);
        if (!editPoly)
            break;
        const int level = editPoly->GetSelectionLevel();
        int total = 0;
        // This first call has no mesh: it only checks the level and sets the mode, so the mode is
        // known even if no node yields a mesh. The loop then adds up the nodes, counting borders
        // and elements as groups: one border on the first node and two on the second make 3.
        detected = PolyLevel(nullptr, level, true, mode, count);
        for (int i = 0; detected && i < nodes; ++i) {
            int one = 0;
            if (const MNMesh* mesh = editPoly->GetMeshOfNode(GetSelNode(core, i))) {
                PolyLevel(mesh, level, true, mode, one);
                total += one;
            }
        }
        count = total;
        break;
    }
    case 40: {
        UnwrapInterface* unwrap = nullptr;
        UnwrapInterface2* unwrap2 = nullptr;
        if (!ContextObject::UnwrapOf(source, unwrap, unwrap2))
            break;
        const int level = unwrap->GetTextureSubObjectLevel();
        // Only levels 1 to 3 have a mode. At others detected stays false, so the function's kind
        // must supply a mode or the lookup is given up.
        if (level < 1 || level > 3)
            break;
        mode = level == 1 ? MODE_NAME_VERTEX : level == 2 ? MODE_NAME_EDGE : MODE_NAME_POLYGON;
        // The texture selection is kept per node, so the count is the sum over all selected nodes.
        for (int i = 0; i < nodes; ++i) {
            INode* node = GetSelNode(core, i);
            const BitArray bits = level == 1   ? unwrap2->GetSelectedTextureVertices(node)
                                  : level == 2 ? unwrap2->GetSelectedTextureEdges(node)
                                               : unwrap2->GetSelectedTextureFaces(node);
            count += bits.NumberSet();
        }
        detected = true;
        break;
    }
    default:
        // Also reached when the selection is empty or mixed; the count is then simply the number
        // of selected nodes, which may be 0.
        mode = MODE_NAME_OBJECTS;
        count = nodes;
        detected = true;
        break;
    }

    bool present = false;
    const bool global = function->GetInputGlobal(GetQString(contextCode), present);
    // Stays 0 for kinds that do not depend on how much is selected. The kind may also replace the
    // mode and input found above, and may set detected where the context gave no mode.
    int lookupSelection = 0;
    switch (kind) {
    case FUNCTION_KIND_LEGACY_GLOBAL:
    case FUNCTION_KIND_SINGLE_TAP:
    case FUNCTION_KIND_MULTI_TAP:
    case FUNCTION_KIND_GLOBAL:
        detected = true;
        mode = MODE_NAME_GLOBAL;
        break;
    case FUNCTION_KIND_CLASSIC:
        detected = true;
        mode = MODE_NAME_GLOBAL;
        input = INPUT_TYPE_CLASSIC;
        break;
    case FUNCTION_KIND_MULTI_PRESS:
        detected = true;
        mode = MODE_NAME_GLOBAL;
        input = INPUT_TYPE_MULTI_PRESS;
        break;
    case FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL:
        // The detected mode is kept, but the lookup uses count 0, so the same entry serves a
        // selection of any size.
        break;
    case FUNCTION_KIND_CONTEXT:
        // With no modifier context, the input's global flag chooses between the global and the
        // object mode. In the other contexts the detected mode stays, and the flag only sets the
        // lookup count to 0. Five selected vertices thus look up 3 normally and 0 when the input
        // is global.
        if (contextCode == 42) {
            detected = true;
            mode = global ? MODE_NAME_GLOBAL : MODE_NAME_OBJECTS;
        }
        lookupSelection = global ? 0 : Capped(count);
        break;
    default:
        lookupSelection = Capped(count);
        break;
    }
    // The full count is kept for display, while lookupSelection may be capped or 0. These members
    // are stored before the detected test, so input and selection are shown even if no action can
    // be looked up.
    m_selection = count;
    m_modifiers = modifiers;
    m_mode = mode;
    m_input = input;
    m_keyText = keyText;
    if (!detected)
        return false;

    // The regular row.
    QDomNode any;
    if (!function->HasAssignment(input, mode, lookupSelection, m_modifiers, any)) {
        // Four blanks keep the lists aligned, with press p at index p - 1.
        for (int p = 0; p < 4; ++p) {
            m_pressTexts.append(QString());
            m_pressVisible.append(false);
        }
    } else {
        for (int p = 1; p <= 4; ++p) {
            QString text;
            bool visible = false;
            const QDomNode action = function->FindAction(input, mode, lookupSelection, p, m_modifiers);
            bool hasGroup = false;
            const QString group = action.isNull() ? QString() : ActionAttribute(action, QStringLiteral("group"), &hasGroup);
            // An action without a group attribute stays hidden. One with a group shows its script
            // name, the text for original behavior or its action name. If the group is empty or
            // the action cannot be resolved, the button still appears, with string 21 as its text.
            if (!action.isNull() && hasGroup) {
                if (group == kGroupCustomCode) {
                    bool hasScript = false;
                    const QString id = ActionAttribute(action, QStringLiteral("maxscript"), &hasScript);
                    // Visibility depends only on the script attribute being there, not on whether
                    // a name was found for it. The override row is stricter.
                    visible = hasScript;
                    text = GetCustomScriptName(id);
                } else if (group == kGroupOriginal) {
                    visible = true;
                    text = GetQString(18);
                } else if (!group.isEmpty() &&
                           ResolveFunctionAction(function, input, mode, lookupSelection, m_modifiers, p)) {
                    bool hasAction = false;
                    text = ActionAttribute(action, QStringLiteral("action"), &hasAction);
                    visible = hasAction;
                } else {
                    visible = true;
                    text = GetQString(21);
                }
            }
            m_pressTexts.append(text);
            m_pressVisible.append(visible);
        }
    }

    // The "Override Mode" row.
    if (!function->HasAssignment(INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0, m_modifiers, any)) {
        // Blanks again, so both rows can be read with the same index.
        for (int p = 0; p < 4; ++p) {
            m_overrideTexts.append(QString());
            m_overrideVisible.append(false);
        }
    } else {
        // An override script whose name comes back as this string is hidden rather than shown
        // under a placeholder. Other override actions show their action attribute without being
        // resolved first, and are hidden if it is empty.
        const QString unknownScript = GetQString(17);
        for (int p = 1; p <= 4; ++p) {
            QString text;
            bool visible = false;
            const QDomNode action = function->FindAction(INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0, p, m_modifiers);
            if (!action.isNull()) {
                const QString group = ActionAttribute(action, QStringLiteral("group"));
                if (group == kGroupCustomCode) {
                    bool hasScript = false;
                    const QString name = GetCustomScriptName(ActionAttribute(action, QStringLiteral("maxscript"), &hasScript));
                    visible = hasScript && name != unknownScript;
                    text = name == unknownScript ? QString() : name;
                } else if (group == kGroupOriginal) {
                    visible = true;
                    text = GetQString(18);
                } else {
                    text = ActionAttribute(action, QStringLiteral("action"));
                    visible = !text.isEmpty();
                }
            }
            m_overrideTexts.append(text);
            m_overrideVisible.append(visible);
        }
    }
    return true;
}

void VisualInterfaceForm::SetModeKeySlot(const int& vkCode, const int& modifiers, const int& count, const int& sequence)
{
    (void)count;
    (void)sequence;
    // 65535 stands for "same key as before", so a signal can report changed modifiers without
    // naming the key again.
    const int key = vkCode == 65535 ? m_vkCode : vkCode;
    // FillForKey only appends; without this, entries of the previous key would stay in front and
    // be shown for the new one.
    m_pressTexts.clear();
    m_pressVisible.clear();
    m_overrideTexts.clear();
    m_overrideVisible.clear();
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    const QString keyText = layout ? layout->GetKeyText(layout->GetKeyIdByVirt(key)) : QString();
    // The result can be ignored: after an early failure the lists are empty, and the loop at the
    // end hides every press button.
    FillForKey(key, modifiers, keyText);
    // Set again because FillForKey may return before it stores the modifiers, and both the switch
    // below and the press buttons need them.
    m_modifiers = modifiers;

    auto plain = [this](const QString& type) { return qobject_cast<QPushButton*>(m_buttons.value(type)); };
    if (QPushButton* button = plain(QStringLiteral("key"))) {
        button->setText(m_keyText);
        // This button only displays, so the mouse passes through it instead of pressing it.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (QPushButton* button = plain(QStringLiteral("selection")))
        button->setText(QString::number(m_selection));
    const QPair<QString, QString> shown[] = {{QStringLiteral("input"), m_input}, {QStringLiteral("mode"), m_mode}};
    for (const auto& entry : shown) {
        if (QPushButton* button = plain(entry.first)) {
            button->setText(entry.second);
            button->show();
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
            button->setWindowFlags(button->windowFlags() | Qt::FramelessWindowHint);
            button->setStyleSheet(QStringLiteral("background:transparent"));
        }
    }
    // The handled values are 3 plus 4 for Shift, 8 for Ctrl and 16 for Alt. So 27 is 3 + 8 + 16
    // and shows Ctrl and Alt. Any value not listed shows no modifier.
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    switch (m_modifiers) {
    case 7: shift = true; break;
    case 11: ctrl = true; break;
    case 15: shift = ctrl = true; break;
    case 19: alt = true; break;
    case 23: shift = alt = true; break;
    case 27: ctrl = alt = true; break;
    case 31: shift = ctrl = alt = true; break;
    default: break;
    }
    const QPair<QString, bool> held[] = {
        {QStringLiteral("shift"), shift}, {QStringLiteral("ctrl"), ctrl}, {QStringLiteral("alt"), alt}};
    for (const auto& entry : held) {
        if (QWidget* button = m_buttons.value(entry.first))
            button->setVisible(entry.second);
    }
    // Each press number feeds two widgets, the regular one and its override, from the matching
    // list.
    for (int p = 1; p <= 4; ++p) {
        const QString type = QStringLiteral("press_%1").arg(p);
        const struct {
            QString type;
            const QList<QString>& texts;
            const QList<bool>& visible;
        } rows[] = {{type, m_pressTexts, m_pressVisible},
                    {type + QStringLiteral("_override"), m_overrideTexts, m_overrideVisible}};
        for (const auto& row : rows) {
            auto* press = qobject_cast<VisualInerfaceButtonQt*>(m_buttons.value(row.type));
            if (!press)
                continue;
            // Handed over on every update, because TapPress sends these values with the click;
            // stale ones would trigger the variant for the previous key or modifiers.
            press->m_vkCode = m_vkCode;
            press->m_modifiers = m_modifiers;
            // The size checks cover lists left empty by an early return: the text becomes empty
            // and the button is hidden.
            press->SetText(row.texts.size() >= p ? row.texts.at(p - 1) : QString());
            press->setVisible(row.visible.size() >= p && row.visible.at(p - 1));
        }
    }
}

bool VisualInterfaceForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched &&
        watched->objectName() == QLatin1String("visualInterfaceFormWindow")) {
        // The hiding is posted as a message rather than done here, so the form is not torn down
        // while the focus event is still being delivered.
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_TIMER_HIDE_VISUAL_INTERFACE_DLG, 0, 0, 0, 0);
    }
    // The filter only observes. It sees the events of the whole application, so returning true
    // would swallow them for their real receivers.
    return false;
}

void VisualInterfaceForm::TimerDestroy()
{
    hide();
    // Done now and not left to the destructor, because deleteLater waits for the event loop. Until
    // then the form would still be registered with the hook and the accelerators would stay off.
    RestoreAccelerators();
    ReleaseGlobals();
    deleteLater();
}

} // namespace ValdruneQt
