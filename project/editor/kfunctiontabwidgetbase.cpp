/*
 * Works out which mode level a tab for one input shows and puts it in the header. One mode index
 * ties it together: it is the key to the level names, words and captions, and the state of the
 * picture. MakeModesList rebuilds the mode list from the shortcut, and the index comes either from
 * the current mode's name or from rules on input type and shortcut kind. A derived tab calls
 * InitModes before it reads the index; later StepMode changes the index and ShowModeHeader
 * displays it.
 */
#include "kfunctiontabwidgetbase.h"

#include <QDomNode>
#include <QIcon>
#include <QToolButton>

#include "kfunctions.h"
#include "kiconcache.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

FunctionTabWidgetBase::FunctionTabWidgetBase(const QString& inputType) : QWidget(nullptr), m_InputType(inputType)
{
    m_Unwrap = m_InputType == INPUT_TYPE_UNWRAP_UVW;
    m_ModeList = new ModeList;
    struct Level {
        int index;
        const QString& name;
        const QString& words;
        int caption;
    };
    // Level holds references, so these strings are named locals that live until the loop has
    // copied them into the maps.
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
        // Indices 6 and 7 share a name. By name it leads to 7, while 6 is set only by the input
        // and kind rules.
        if (level.index != 6)
            m_NameTable[level.name] = level.index;
    }
}

FunctionTabWidgetBase::~FunctionTabWidgetBase()
{
    delete m_ModeList;
}

void FunctionTabWidgetBase::InitModes(XmlFunctionQt* function)
{
    MakeModesList(function);
    // Replaces the index MakeModesList left with the one for the mode's name. No mode, or a name
    // outside the table, gives 0, and the rules below can still override it.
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
    if (!emptyCaption)
        m_Caption.setText(GetQString(m_CaptionTable.value(m_ModeIndex, 30)));
    QStringList icons = {QStringLiteral("ValdrunePolyVertex-32x32"), QStringLiteral("ValdrunePolyEdge-32x32"),
                         QStringLiteral("ValdrunePolyFace-32x32")};
    if (!m_Unwrap)
        icons << QStringLiteral("ValdrunePolyBorder-32x32") << QStringLiteral("ValdrunePolyElement-32x32")
              << QStringLiteral("ValdruneObjects-32x32");
    // Outside unwrap this is position 6, so the list follows the mode indices from vertex 0
    // through objects 5 to override 6.
    icons << QStringLiteral("ValdruneOverride-32x32");
    m_Picture.LoadIcons(QStringLiteral(":/Icons/32x32/UI/Icons/"), icons, QStringLiteral("png"));
    m_Picture.SetState(m_ModeIndex);
}

// Works without changing the tab. Override input gives 7 at once; otherwise a later match replaces
// an earlier one. Called with 0, a multi-tap-mode input gives 6 even without a shortcut, and an
// input that no rule matches gets its 0 back.
int FunctionTabWidgetBase::KindRulesIndex(XmlFunctionQt* function, int index) const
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

void FunctionTabWidgetBase::MakeModesList(XmlFunctionQt* function)
{
    m_ModeList->Clear();
    m_CurrentMode = nullptr;
    QStringList names;
    if (function)
        function->GetModeNames(m_InputType, names);
    static const char* const keys[] = {"default", "vertex", "edge", "polygon", "border", "element"};
    // The outer loop over the keys sets the order, so Polygon, Vertex becomes Vertex, Polygon.
    // Case is ignored, and a name that contains none of the keys is not listed.
    for (const char* key : keys) {
        for (const QString& name : names) {
            if (name.toLower().contains(QLatin1String(key)))
                m_ModeList->Append(name);
        }
    }
    // The index still holds the level from before the rebuild, which is how the mode on show is
    // found again in the new list.
    m_CurrentMode = m_ModeList->Find(m_LevelNames.value(m_ModeIndex));
    if (!m_CurrentMode) {
        m_ModeIndex = KindRulesIndex(function, 0);
        m_CurrentMode = m_ModeList->Head();
    }
}

QStringList FunctionTabWidgetBase::ModeNames() const
{
    QStringList names;
    for (ModeList::Node* node = m_ModeList->Head(); node; node = node->next)
        names.append(node->name);
    return names;
}

// Moves only the mode and its index; the caller refreshes the widgets. A list of one mode wraps to
// itself and still gives true.
bool FunctionTabWidgetBase::StepMode(int step)
{
    if (!m_CurrentMode)
        return false;
    if (step < 0)
        m_CurrentMode = m_CurrentMode->prev ? m_CurrentMode->prev : m_ModeList->Tail();
    else
        m_CurrentMode = m_CurrentMode->next ? m_CurrentMode->next : m_ModeList->Head();
    m_ModeIndex = m_NameTable.value(m_CurrentMode->name, 0);
    return true;
}

void FunctionTabWidgetBase::ShowModeHeader(XmlFunctionQt* function)
{
    const int kind = function ? function->GetDependent() : 0;
    const bool tapInput = m_InputType == INPUT_TYPE_SINGLE_TAP || m_InputType == INPUT_TYPE_MULTI_TAP ||
                          m_InputType == INPUT_TYPE_MULTI_TAP_MODE;
    // For taps and these kinds the caption keeps its earlier text; the picture is updated in
    // either case.
    if (!tapInput && !(kind >= FUNCTION_KIND_SINGLE_TAP && kind <= FUNCTION_KIND_GLOBAL))
        m_Caption.setText(GetQString(m_CaptionTable.value(m_ModeIndex, 30)));
    m_Picture.SetState(m_ModeIndex);
}

QToolButton* FunctionTabWidgetBase::MakeHeaderButton(const QString& name, const char* icon)
{
    const int s = ScaleToScreen(26);
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setMinimumSize(s, s);
    button->setMaximumSize(s, s);
    button->setIconSize(QSize(s, s));
    button->setText(QStringLiteral("..."));
    button->setStyleSheet(QStringLiteral("background:transparent"));
    button->setIcon(IconCache::Get(QString::fromLatin1(icon)));
    return button;
}

} // namespace ValdruneQt
