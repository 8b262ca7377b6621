/*
 * Builds the page that ties one key of the selected profile to a shortcut, with the card on top
 * and viewer tabs below. SetKeyId and UpdateFunctionsCombobox look up the key's shortcut in the
 * profile and select it in the card; a changed selection comes back through the card's handler,
 * which sets the current shortcut and calls RebuildViewerTabs. The tabs are derived from
 * m_function, so it has to be set before they are rebuilt.
 */
#include "kassignmenttab.h"

#include <QComboBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kassignmenttabcardwidget.h"
#include "kfunctions.h"
#include "kfunctionviewertabwidget.h"
#include "kshortcutlistcombobox.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

// The position is the key id: id 1 gives 112, the code of F1. Codes such as 16 stand at two ids,
// so a code does not lead back to a single id.
const int AssignmentKeyCodes[105] = {
    27,  112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 44,  145, 19,  192, 49,  50,  51,  52,
    53,  54,  55,  56,  57,  48,  189, 187, 8,   9,   81,  87,  69,  82,  84,  89,  85,  73,  79,  80,  219,
    221, 220, 20,  65,  83,  68,  70,  71,  72,  74,  75,  76,  186, 222, 13,  16,  90,  88,  67,  86,  66,
    78,  77,  188, 190, 191, 16,  17,  91,  18,  32,  18,  92,  93,  17,  45,  36,  33,  46,  35,  34,  37,
    38,  40,  39,  144, 111, 106, 109, 107, 13,  103, 104, 105, 100, 101, 102, 97,  98,  99,  96,  110, 163};

AssignmentTab::AssignmentTab() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("ValdruneQt::AssignmentTab"));
    // Made before SetupUi, whose call of RebuildViewerTabs already uses it.
    m_viewerTabs = new QTabWidget(this);
    SetupUi();
}

void AssignmentTab::SetupUi()
{
    m_ViewerCardWidget = new AssignmentTabCardWidget(this);
    m_ViewerCardWidget->setObjectName(QStringLiteral("m_ViewerCardWidget"));
    m_ViewerCardWidget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_ViewerCardWidget->setMinimumSize(0, ScaleToScreen(122));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("AssignmentTabMainLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ViewerCardWidget);
    RebuildViewerTabs();
    layout->addWidget(m_viewerTabs);
}

QComboBox* AssignmentTab::GetFunctionsCombobox() const
{
    return m_ViewerCardWidget->GetCombobox();
}

void AssignmentTab::SetProfileTime(const QString& time)
{
    m_profileTime = time;
    m_ViewerCardWidget->setEnabled(!ProtectedProfileIds.contains(time));
}

void AssignmentTab::SetKeyId(int keyId)
{
    m_keyId = keyId;
    // The id comes from a profile file: one outside the table names no key.
    const bool known = keyId >= 0 && keyId < int(sizeof(AssignmentKeyCodes) / sizeof(AssignmentKeyCodes[0]));
    m_keyCode = known ? AssignmentKeyCodes[keyId] : 0;
    if (!known)
        return;
    // The id and code are stored by now, because a changed selection can run the card's handler,
    // which reads both for the assignment.
    if (XmlProfileQt* profile = Valdrune::GetSelectedProfile())
        m_ViewerCardWidget->SelectFunction(Valdrune::GetFunctionById(profile->GetFunctionOfKey(keyId)));
}

void AssignmentTab::SetKeyCode(int keyCode)
{
    m_keyCode = keyCode;
}

void AssignmentTab::UpdateFunctionsCombobox()
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return;
    XmlFunctionQt* shortcut = Valdrune::GetFunctionById(profile->GetFunctionOfKey(m_keyId));
    ShortcutListComboBox* combo = m_ViewerCardWidget->GetShortcutList();
    // Clearing and refilling move the current index; unblocked, each move would run the card's
    // handler and could write a passing selection into the profile.
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    if (const QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList())
        combo->AppendShortcuts(*list);
    combo->blockSignals(wasBlocked);
    m_ViewerCardWidget->SelectFunction(shortcut);
    // Set here too, since the handler does not run when the index stays the same, and leaves the
    // current shortcut alone when the selection is cleared.
    m_function = shortcut;
    RebuildViewerTabs();
}

void AssignmentTab::RebuildViewerTabs()
{
    while (m_viewerTabs->count() > 0) {
        QWidget* page = m_viewerTabs->widget(0);
        m_viewerTabs->removeTab(0);
        // removeTab only detaches the page, so it has to be deleted separately.
        page->deleteLater();
    }
    m_viewerTab = nullptr;
    if (!m_function || m_function->GetDocument().documentElement().isNull())
        return;
    QStringList inputs;
    // The named kinds get one fixed tab without a search; other kinds get a tab for each listed
    // input the shortcut contains, in list order.
    switch (m_function->GetDependent()) {
    case FUNCTION_KIND_SINGLE_TAP:
        inputs << INPUT_TYPE_SINGLE_TAP;
        break;
    case FUNCTION_KIND_MULTI_TAP:
        inputs << INPUT_TYPE_MULTI_TAP;
        break;
    case FUNCTION_KIND_CLASSIC:
    case FUNCTION_KIND_MULTI_PRESS:
        inputs << INPUT_TYPE_OVERRIDE_MODE;
        break;
    default:
        for (const QString& input : {INPUT_TYPE_EDITABLE_POLY, INPUT_TYPE_EDIT_POLY, INPUT_TYPE_UNWRAP_UVW,
                                     INPUT_TYPE_NO_MODIFIER, INPUT_TYPE_OVERRIDE_MODE}) {
            QDomNode node;
            if (m_function->FindInput(input, node))
                inputs << input;
        }
        break;
    }
    for (const QString& input : inputs) {
        // The read-only viewer of the shortcut's variants for this input.
        auto* viewer = new FunctionViewerTabWidget(m_function, input);
        m_viewerTabs->addTab(viewer, input == INPUT_TYPE_NO_MODIFIER ? GetQString(30) : input);
        // Ends as the last tab added, or null when there is none.
        m_viewerTab = viewer;
    }
}

} // namespace ValdruneQt
