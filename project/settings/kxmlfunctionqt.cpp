/*
 * Reads, edits, converts and exports the XML of one shortcut, where an input element can hold two
 * parallel records: action elements that carry mode, selection, press and modifiers as attributes,
 * and a nested tree of modes, mode, selection, modifiers and press. Only equal names and numbers
 * join the two, so the paste methods first make the path with GetOrCreatePress and then place the
 * action with AddAction. Exact reads go through FindAction to an index filled per input and mode
 * on demand, which edits drop through InvalidateLookups; the other searches walk the document.
 * Conversion works on a second document, creates missing paths there, renames old input types and
 * copies the result back only at the end.
 */
#include "kxmlfunctionqt.h"

#include <algorithm>

#include <QDomDocument>
#include <QDomNodeList>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <memory>

#include "kfunctions.h"
#include "ksettingsfolders.h"
#include "kvaldrune.h"
#include "kvaldruneaction.h"
#include "kxmlcustomscripts.h"

namespace ValdruneQt {

namespace {

// Base-10 integer of an attribute text; missing or not a number reads as 0.
int ToInt(const QString& text)
{
    // Short runs of plain digits, the usual case, are read here; anything
    // else (signs, blanks, long numbers) goes through the full conversion.
    const int length = text.size();
    // Nine digits are the limit because the largest such number, 999999999, still fits a 32-bit
    // int, while ten digits might not. The loop below therefore needs no overflow check.
    if (length > 0 && length <= 9) {
        int value = 0;
        bool digits = true;
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u < '0' || u > '9') {
                digits = false;
                break;
            }
            // Each digit shifts the earlier ones up by a decimal place: "042" runs through 0, 4
            // and 42, so leading zeros do no harm.
            value = value * 10 + int(u - '0');
        }
        if (digits)
            return value;
    }
    bool ok = false;
    // A signed text such as "-1" is read here. A number outside the int range, such as
    // "2147483648", makes the conversion fail and so reads as 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// A missing attribute and one that says "0" give the same result here. Callers for which the
// difference matters test hasAttribute first.
int IntAttribute(const QDomElement& element, const QString& name)
{
    return ToInt(element.attribute(name));
}

// The element `levels` steps above node; null when the chain ends before.
QDomElement Ancestor(const QDomNode& node, int levels)
{
    // With 0 levels the node itself comes back. In the variant tree a modifiers element has its
    // selection 1 level up, its mode 2, the modes element 3 and the input 4; a press element sits
    // one level deeper, so each of its distances is one more.
    QDomNode n = node;
    for (int i = 0; i < levels && !n.isNull(); ++i)
        n = n.parentNode();
    // The document node above the root is not an element, so a climb that reaches it gives null as
    // well.
    return n.toElement();
}

// The attribute must be present, so a request for an empty type does not match an element that has
// no type at all. FindInput and ActionsOf compare the text alone and do not make this difference.
bool HasTypeEqual(const QDomElement& element, const QString& type)
{
    return !element.isNull() && element.hasAttribute(FUNCTION_ATTR_TYPE) &&
           element.attribute(FUNCTION_ATTR_TYPE) == type;
}

// The action's parent when it is an element named "input", else null.
QDomElement ParentInput(const QDomElement& action)
{
    // Only the direct parent counts: an action wrapped in some other element inside an input is
    // not one of that input's actions.
    const QDomElement parent = action.parentNode().toElement();
    if (parent.isNull() || parent.tagName() != FUNCTION_ELEMENT_INPUT)
        return QDomElement();
    return parent;
}

// Every element named tag below root (root itself excluded), in document
// order, as a list that stays valid while the tree is edited.
QList<QDomElement> Descendants(const QDomNode& root, const QString& tag)
{
    QList<QDomElement> found;
    if (root.isNull())
        return found;
    // A walk without recursion: down to the first child where there is one, else on to the next
    // sibling, else up until an ancestor has a next sibling. Parents are thus visited before their
    // children, which gives document order.
    QDomNode n = root.firstChild();
    while (!n.isNull()) {
        if (n.isElement() && n.nodeName() == tag)
            found.append(n.toElement());
        // The children of a matching element are searched too, so a match nested in another match
        // is also listed.
        if (n.hasChildNodes()) {
            n = n.firstChild();
            continue;
        }
        // Climbs from a finished branch. With root holding a and c, and b inside a, the walk goes
        // from b up to a, whose next sibling c comes next. The test against root keeps the climb
        // from leaving the subtree.
        while (!n.isNull() && n != root && n.nextSibling().isNull())
            n = n.parentNode();
        if (n.isNull() || n == root)
            break;
        n = n.nextSibling();
    }
    return found;
}

// Copies the matches into a plain list, because a QDomNodeList is live and follows the document:
// removing an element while stepping through it by index would shift the rest and skip some. The
// copied elements are handles to the same nodes, so editing them edits the document.
QList<QDomElement> ElementsOf(const QDomDocument& document, const QString& tag)
{
    QList<QDomElement> found;
    const QDomNodeList list = document.elementsByTagName(tag);
    const int count = list.count();
    found.reserve(count);
    for (int i = 0; i < count; ++i)
        found.append(list.item(i).toElement());
    return found;
}

// The first element of the tag, in document order, that match accepts, in
// node; node is null when none does.
template <typename Match>
bool FindFirst(const QDomDocument& document, const QString& tag, QDomNode& node, Match match)
{
    // The candidates are all collected before the first test, so a search costs a walk of the
    // whole document even when the first one matches.
    for (const QDomElement& candidate : ElementsOf(document, tag)) {
        if (match(candidate)) {
            node = candidate;
            return true;
        }
    }
    // Clears what the caller passed in, so that a node from an earlier search is not taken for a
    // result of this one.
    node = QDomNode();
    return false;
}

// Whether a "modifiers" element is the one of the input, mode, selection and
// modifier flags.
bool IsModifiersOf(const QDomElement& candidate, const QString& input, const QString& mode, int selection,
                   int modifiers)
{
    // The chain tested is input, modes, mode, selection, modifiers. Level 3, the modes element, is
    // passed over without a look at its tag.
    const QDomElement selectionElement = Ancestor(candidate, 1);
    const QDomElement modeElement = Ancestor(candidate, 2);
    // Numbers are compared as integers, so a modifiers or selection element without a name counts
    // as number 0. The mode name and the input type are compared as text.
    return IntAttribute(candidate, FUNCTION_ATTR_NAME) == modifiers && !selectionElement.isNull() &&
           IntAttribute(selectionElement, FUNCTION_ATTR_NAME) == selection && !modeElement.isNull() &&
           modeElement.attribute(FUNCTION_ATTR_NAME) == mode && HasTypeEqual(Ancestor(candidate, 4), input);
}

const QString kTemplateDeclaration = QStringLiteral("version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"");

} // namespace

// Stands in the namespace of LookupKey because the hash container finds it through the type of its
// argument.
uint qHash(const XmlFunctionQt::LookupKey& key, uint seed)
{
    uint h = ::qHash(key.input, seed);
    // Multiplying before each addition makes the place of a field count: from the same start,
    // selection 1 with press 2 adds 33 in those two steps, while selection 2 with press 1 adds 63.
    // Overflow merely wraps, as the arithmetic is unsigned.
    h = h * 31u + ::qHash(key.mode, seed);
    h = h * 31u + uint(key.selection);
    h = h * 31u + uint(key.press);
    h = h * 31u + uint(key.modifiers);
    return h;
}

// ---- Construction and format ---------------------------------------------

XmlFunctionQt::XmlFunctionQt(const QString& fileName, QIODevice* content) : XmlDocumentQt(fileName, nullptr)
{
    // The base was given no device, so the content is read once, here. A document that was given
    // content does not fall back to the template, even when the read keeps nothing.
    if (content) {
        // Read here rather than by the base, so that the read counts the
        // input tags for the first lookup.
        int inputTags = -1;
        // The count stays at -1 unless the read supplies one, and BuildLookups takes a negative
        // count as unknown.
        LoadContent(content, QLatin1String("input"), &inputTags);
        // Has to follow the read, since it stores the revision and the root element that the read
        // left behind.
        NoteInputTags(inputTags);
        return;
    }
    // Built node by node: a parse would drop the whitespace-only texts of the
    // template.
    QDomDocument document;
    // The declaration is the first node appended, because XML allows nothing before it.
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"), kTemplateDeclaration));
    QDomElement root = document.createElement(PEXIL_XML_FUNCTION);
    document.appendChild(root);
    root.appendChild(document.createTextNode(QStringLiteral("\t")));
    QDomElement properties = document.createElement(FUNCTION_ELEMENT_PROPERTIES);
    properties.setAttribute(FUNCTION_PROP_NAME, QStringLiteral("my function"));
    properties.setAttribute(FUNCTION_PROP_VERSION, FUNCTION_VERSION_TEMPLATE);
    properties.setAttribute(FUNCTION_PROP_ID, QStringLiteral("000000"));
    properties.setAttribute(FUNCTION_PROP_TIME, QStringLiteral(" "));
    properties.appendChild(document.createTextNode(QStringLiteral(" ")));
    root.appendChild(properties);
    // QDomDocument is a shared handle, so this takes over the tree just built without copying it.
    // No lookup has run yet during construction, so there is no index to drop.
    m_Document = document;
}

XmlFunctionQt::~XmlFunctionQt() = default;

bool XmlFunctionQt::Save()
{
    // A failed write is a failure, whatever the clean flag says.
    return SaveInFolder(SettingsFolders::GetFunctionsDir());
}

QString XmlFunctionQt::GetName() const
{
    return GetProperty(FUNCTION_PROP_NAME);
}

QString XmlFunctionQt::GetId() const
{
    return GetProperty(FUNCTION_PROP_ID);
}

QString XmlFunctionQt::GetVersion() const
{
    return GetProperty(FUNCTION_PROP_VERSION);
}

// A missing or unreadable value reads as 0, which UpgradeDependent turns into the legacy context
// kind.
int XmlFunctionQt::GetDependent() const
{
    return ToInt(GetProperty(FUNCTION_PROP_DEPENDENT));
}

bool XmlFunctionQt::SetDependent(int kind)
{
    return SetProperty(FUNCTION_PROP_DEPENDENT, QString::number(kind));
}

// Not const, because reading a missing or empty value also writes the default "0" into the
// document. The answer still comes from the text read before that write, so it is false in that
// case.
bool XmlFunctionQt::GetForceVi()
{
    const QString value = GetProperty(FUNCTION_PROP_FORCEVI);
    if (value.isEmpty())
        SetForceVi(false);
    // Only the exact text "1" means true; "true" or "01" read as false.
    return value == QLatin1String("1");
}

bool XmlFunctionQt::SetForceVi(bool forceVi)
{
    return SetProperty(FUNCTION_PROP_FORCEVI, forceVi ? QStringLiteral("1") : QStringLiteral("0"));
}

// Works the kind out from the content and does not look at the stored number that GetDependent
// returns.
int XmlFunctionQt::GetFunctionKind() const
{
    // Inputs are counted at any depth, and none at all gives the context kind just as two or more
    // do.
    if (m_Document.elementsByTagName(FUNCTION_ELEMENT_INPUT).count() != 1)
        return FUNCTION_KIND_CONTEXT;
    for (const QDomElement& press : ElementsOf(m_Document, FUNCTION_ELEMENT_PRESS)) {
        // From a press element the modifiers element is 1 level up and the selection 2.
        const QDomElement selection = Ancestor(press, 2);
        // One press other than number 1, or one selection other than 0, settles the kind. For
        // example, presses 1 and 2 under selection 0 make a multi-tap shortcut, whereas press 1
        // alone leaves it single-tap.
        if (IntAttribute(press, FUNCTION_ATTR_NAME) != 1 || IntAttribute(selection, FUNCTION_ATTR_NAME) != 0)
            return FUNCTION_KIND_MULTI_TAP;
    }
    // Also reached when the only input has no press elements at all.
    return FUNCTION_KIND_SINGLE_TAP;
}

// The group decides first and the macro id only afterwards. An action in the custom code or
// original key group keeps that kind even when a macro id is still set on it.
ActionKind XmlFunctionQt::GetActionKind(const QDomNode& action)
{
    const QDomElement element = action.toElement();
    const QString group = element.attribute(FUNCTION_ATTR_GROUP);
    // A node that is null or not an element has no attributes and ends here too.
    if (group.isEmpty())
        return ACTION_KIND_EMPTY;
    if (group == ACTION_GROUP_CUSTOM_CODE)
        return ACTION_KIND_CUSTOM_CODE;
    if (group == ACTION_GROUP_ORIGINAL_KEY)
        return ACTION_KIND_ORIGINAL_KEY;
    // The presence of the macro id is enough; its value is not looked at, so an empty one counts
    // as a macro as well.
    return element.hasAttribute(FUNCTION_ATTR_MACRO_ID) ? ACTION_KIND_MACRO : ACTION_KIND_HOST_ACTION;
}

// ---- Lookup index ----------------------------------------------------------

void XmlFunctionQt::NoteInputTags(int inputTags)
{
    // The count, the revision and the root belong together: BuildLookups believes the count only
    // while the other two still match, so any edit that moves the revision on retires it.
    m_InputTags = inputTags;
    m_InputTagsRevision = Revision();
    m_InputTagsRoot = m_Document.documentElement();
}

void XmlFunctionQt::InvalidateLookups() const
{
    // Only the flag drops here. The old tables stay in memory until BuildLookups clears them,
    // which keeps a long run of edits cheap.
    m_LookupsValid = false;
    // The new revision also makes the tag count kept by NoteInputTags out of date.
    XmlDocumentQt::InvalidateLookups();
}

bool XmlFunctionQt::LookupsCurrent() const
{
    // The tests run from cheap to costly: the flag, then the identity of the root, then the shape
    // of its children.
    if (!m_LookupsValid)
        return false;
    // Content that was replaced as a whole brings a new root element, so comparing the node
    // itself, not its name, reveals it. An attribute changed directly in the DOM shows in none of
    // these tests, which is why ScanForAction also checks what it finds with StillMatches.
    const QDomNode root = m_Document.documentElement();
    if (root != m_LookupRoot)
        return false;
    // The inputs under the root, each with its first and last child: a
    // replaced input or an element appended to one shows here.
    return HasChildShape(root, true, m_LookupShape);
}

// Indexes the actions of one input and mode, so that the first lookup after
// a load or an edit reads only the attributes of that input's actions. The
// shape of the root and the input elements are taken when the index starts
// afresh.
void XmlFunctionQt::BuildLookups(const QString& input, const QString& mode) const
{
    // A stale index is thrown away for all inputs and modes, not only for the pair asked for. The
    // other pairs are filled again when someone asks for them.
    if (!LookupsCurrent()) {
        m_Lookups.clear();
        // Has to be cleared along with the table: a pair still listed here would count as indexed,
        // and its actions would be reported as missing.
        m_LookupModes.clear();
        m_LookupRoot = m_Document.documentElement();
        // Taken together with the root, so that LookupsCurrent later compares with the tree as it
        // was when the index began.
        TakeChildShape(m_LookupRoot, true, m_LookupShape);
        m_LookupInputElements.clear();
        // Straight after a read, the read's count of input tags tells whether
        // the inputs under the root are all there are; then the tree needs no
        // walk (a walk of a freshly read tree is most of a first lookup).
        bool all = false;
        // Three conditions make the count usable: it is known, no edit has moved the revision on
        // since the read, and the root is still the one that was read.
        if (m_InputTags >= 0 && m_InputTagsRevision == Revision() && m_InputTagsRoot == m_LookupRoot) {
            for (QDomElement child = m_LookupRoot.firstChildElement(FUNCTION_ELEMENT_INPUT); !child.isNull();
                 child = child.nextSiblingElement(FUNCTION_ELEMENT_INPUT))
                m_LookupInputElements.append(child);
            // The text never has fewer input tags than the tree has input elements, so equal
            // numbers prove that no input lies deeper. With 3 tags and only 2 inputs directly
            // under the root, the third may be elsewhere and the walk below is needed.
            all = m_LookupInputElements.size() == m_InputTags;
        }
        if (!all) {
            // Drops the partial list gathered above, which would otherwise put the inputs under
            // the root in twice.
            m_LookupInputElements.clear();
            const QDomNodeList inputs = m_Document.elementsByTagName(FUNCTION_ELEMENT_INPUT);
            const int inputCount = inputs.count();
            m_LookupInputElements.reserve(inputCount);
            for (int i = 0; i < inputCount; ++i)
                m_LookupInputElements.append(inputs.item(i).toElement());
        }
        // Valid here means that the input list and the shape are current. Which pairs have their
        // actions indexed is recorded separately in m_LookupModes.
        m_LookupsValid = true;
    }
    const QPair<QString, QString> part(input, mode);
    if (m_LookupModes.contains(part))
        return;
    // Recorded before anything is found, so a pair without actions is remembered as well and
    // asking for it again does not scan again.
    m_LookupModes.insert(part);
    auto index = [this, &input, &mode](const QDomElement& action) {
        if (action.attribute(FUNCTION_ATTR_MODE) != mode)
            return;
        // Missing numbers read as 0 and go into the key that way: an action with selection 0 and
        // press 1 but no modifiers attribute is found by asking for modifiers 0.
        LookupKey key{input, mode, IntAttribute(action, FUNCTION_ATTR_SELECTION),
                      IntAttribute(action, FUNCTION_ATTR_PRESS), IntAttribute(action, FUNCTION_ATTR_MODIFIERS)};
        // The first in document order wins.
        if (m_Lookups.find(key) == m_Lookups.end())
            m_Lookups.insert(key, action);
    };
    // Only actions whose parent is an input of this type can match.
    QDomElement only;
    // Counts the inputs of this type to choose between the short way through one input's children
    // and the full scan. When there is just one, only holds it.
    int matching = 0;
    for (const QDomElement& candidate : m_LookupInputElements) {
        if (candidate.attribute(FUNCTION_ATTR_TYPE) == input) {
            only = candidate;
            ++matching;
        }
    }
    // With a single input of the type its direct child actions are all the candidates, because an
    // action belongs to an input only as its direct child. Child order is document order, so the
    // first-wins rule still holds.
    if (matching == 1) {
        for (QDomElement action = only.firstChildElement(FUNCTION_ELEMENT_ACTION); !action.isNull();
             action = action.nextSiblingElement(FUNCTION_ELEMENT_ACTION))
            index(action);
        return;
    }
    // Nothing to index, but the pair is already on record, so later lookups of it fail quickly.
    if (matching == 0)
        return;
    // Several inputs of the type (one may even lie inside another): all
    // actions in document order.
    const QDomNodeList actions = m_Document.elementsByTagName(FUNCTION_ELEMENT_ACTION);
    const int count = actions.count();
    for (int i = 0; i < count; ++i) {
        const QDomElement action = actions.item(i).toElement();
        // The direct parent decides, so when one input lies inside another, an action of the inner
        // one is not credited to the outer one.
        const QDomElement parent = ParentInput(action);
        if (!parent.isNull() && parent.attribute(FUNCTION_ATTR_TYPE) == input)
            index(action);
    }
}

bool XmlFunctionQt::StillMatches(const QDomElement& action, const LookupKey& key) const
{
    // Reads every part of the key again from the element itself, since an attribute may have been
    // changed without a call to InvalidateLookups.
    const QDomElement input = ParentInput(action);
    if (input.isNull() || input.attribute(FUNCTION_ATTR_TYPE) != key.input ||
        action.attribute(FUNCTION_ATTR_MODE) != key.mode ||
        IntAttribute(action, FUNCTION_ATTR_SELECTION) != key.selection ||
        IntAttribute(action, FUNCTION_ATTR_PRESS) != key.press ||
        IntAttribute(action, FUNCTION_ATTR_MODIFIERS) != key.modifiers)
        return false;
    // Still part of this document.
    QDomNode top = input;
    // An action that was removed, or whose input was, keeps its attributes and would pass the
    // tests above. The climb tells them apart: a detached branch ends at its own top node, a live
    // one at the document.
    while (!top.parentNode().isNull())
        top = top.parentNode();
    return top == m_Document;
}

QDomElement XmlFunctionQt::ScanForAction(const QString& input, const QString& mode, int selection, int press,
                                         int modifiers) const
{
    const LookupKey key{input, mode, selection, press, modifiers};
    // The current index is used as it stands when it already covers this pair; otherwise
    // BuildLookups adds the pair or starts over.
    if (!LookupsCurrent() || !m_LookupModes.contains(qMakePair(input, mode)))
        BuildLookups(input, mode);
    auto it = m_Lookups.constFind(key);
    // A miss is believed without a second scan. Code that adds or alters actions directly in the
    // DOM therefore has to call InvalidateLookups, or its actions stay unseen.
    if (it == m_Lookups.constEnd())
        return QDomElement();
    if (StillMatches(it.value(), key))
        return it.value();
    // Edited behind the index's back: read the document again.
    m_LookupsValid = false;
    // The flag has to be down before this call: with a valid index BuildLookups would see the pair
    // on record and return at once, leaving the stale entry in place.
    BuildLookups(input, mode);
    it = m_Lookups.constFind(key);
    // This entry was read from the document a moment ago, so it is not checked again.
    return it == m_Lookups.constEnd() ? QDomElement() : it.value();
}

// ---- Variant choice ----------------------------------------------------------

QDomNode XmlFunctionQt::FindAction(const QString& input, const QString& mode, int selection, int press,
                                   int modifiers) const
{
    // Exact match on all five parts, through the index. FindActionOrInput is the looser search: it
    // lets missing attributes match and falls back to the input or the root.
    return ScanForAction(input, mode, selection, press, modifiers);
}

bool XmlFunctionQt::HasAction(const QString& input, const QString& mode, int selection, int press,
                              int modifiers) const
{
    return !FindAction(input, mode, selection, press, modifiers).isNull();
}

bool XmlFunctionQt::HasAssignment(const QString& input, const QString& mode, int selection, int modifiers,
                                  QDomNode& action) const
{
    // Cleared first, so that each way out with false leaves the caller a null node.
    action = QDomNode();
    for (const QDomElement& candidate : ElementsOf(m_Document, FUNCTION_ELEMENT_ACTION)) {
        const QDomElement parent = ParentInput(candidate);
        if (parent.isNull())
            continue;
        // An input without a type ends the whole search, not just this candidate, so a match
        // further down is not reached. A missing mode, selection or modifiers attribute on a
        // candidate that got this far does the same.
        if (!parent.hasAttribute(FUNCTION_ATTR_TYPE))
            return false;
        if (parent.attribute(FUNCTION_ATTR_TYPE) != input)
            continue;
        if (!candidate.hasAttribute(FUNCTION_ATTR_MODE))
            return false;
        if (candidate.attribute(FUNCTION_ATTR_MODE) != mode)
            continue;
        // A negative selection or modifiers value means "any": the first action of the input and
        // mode is then the answer, and both numbers are ignored even if only one is negative. The
        // press number plays no part in this method.
        if (selection < 0 || modifiers < 0) {
            action = candidate;
            return true;
        }
        if (!candidate.hasAttribute(FUNCTION_ATTR_SELECTION))
            return false;
        if (IntAttribute(candidate, FUNCTION_ATTR_SELECTION) != selection)
            continue;
        if (!candidate.hasAttribute(FUNCTION_ATTR_MODIFIERS))
            return false;
        if (IntAttribute(candidate, FUNCTION_ATTR_MODIFIERS) == modifiers) {
            action = candidate;
            return true;
        }
    }
    return false;
}

QDomNode XmlFunctionQt::FindActionOrInput(const QString& input, const QString& mode, int selection, int press,
                                          int modifiers) const
{
    // The result can be an action, an input, the function root or null, and callers tell them
    // apart by node name. This search does not use the index, because the index cannot express
    // attributes that are missing.
    for (const QDomElement& candidate : ElementsOf(m_Document, FUNCTION_ELEMENT_ACTION)) {
        if (candidate.isNull())
            continue;
        const QDomElement parent = ParentInput(candidate);
        if (parent.isNull())
            continue;
        // An input without a type, or a candidate without a mode, stops the search with null, and
        // the fallbacks at the end are not tried.
        if (!parent.hasAttribute(FUNCTION_ATTR_TYPE))
            return QDomNode();
        if (parent.attribute(FUNCTION_ATTR_TYPE) != input)
            continue;
        if (!candidate.hasAttribute(FUNCTION_ATTR_MODE))
            return QDomNode();
        if (candidate.attribute(FUNCTION_ATTR_MODE) != mode)
            continue;
        // A missing attribute matches its own part and every part after it.
        const bool matches =
            selection < 0 || !candidate.hasAttribute(FUNCTION_ATTR_SELECTION) ||
            (IntAttribute(candidate, FUNCTION_ATTR_SELECTION) == selection &&
             (!candidate.hasAttribute(FUNCTION_ATTR_PRESS) ||
              (IntAttribute(candidate, FUNCTION_ATTR_PRESS) == press &&
               (!candidate.hasAttribute(FUNCTION_ATTR_MODIFIERS) ||
                IntAttribute(candidate, FUNCTION_ATTR_MODIFIERS) == modifiers))));
        // For example, an action with selection 1 and no press matches a request for selection 1,
        // press 2, modifiers 3. One with selection 1 and press 1 does not, because press is
        // present and differs. A negative selection takes the first action of the input and mode.
        if (matches)
            return candidate;
    }
    // No action fits, so the place where one could be added is returned instead.
    QDomNode inputNode;
    if (FindInput(input, inputNode))
        return inputNode;
    // Tells the caller that the input itself is still to be created. It is null when the document
    // has no root element of that name.
    return m_Document.firstChildElement(PEXIL_XML_FUNCTION);
}

bool XmlFunctionQt::GetInputGlobal(const QString& input, bool& present) const
{
    QDomNode node;
    if (!FindInput(input, node) || !node.toElement().hasAttribute(FUNCTION_ATTR_GLOBAL)) {
        // present separates an input that is missing or unmarked from one marked as not global;
        // the return value is false in both cases.
        present = false;
        return false;
    }
    present = true;
    return IntAttribute(node.toElement(), FUNCTION_ATTR_GLOBAL) == 1;
}

bool XmlFunctionQt::GetActionAttribute(const QString& input, const QString& mode, int selection, int press,
                                       int modifiers, const QString& attribute, QString& value) const
{
    const QDomElement action = FindAction(input, mode, selection, press, modifiers).toElement();
    // On failure value keeps what the caller had in it, so a default set beforehand survives.
    if (action.isNull() || !action.hasAttribute(attribute))
        return false;
    value = action.attribute(attribute);
    return true;
}

bool XmlFunctionQt::GetActionGroup(const QString& input, const QString& mode, int selection, int press,
                                   int modifiers, QString& value) const
{
    return GetActionAttribute(input, mode, selection, press, modifiers, FUNCTION_ATTR_GROUP, value);
}

bool XmlFunctionQt::GetActionCategory(const QString& input, const QString& mode, int selection, int press,
                                      int modifiers, QString& value) const
{
    return GetActionAttribute(input, mode, selection, press, modifiers, FUNCTION_ATTR_CATEGORY, value);
}

bool XmlFunctionQt::GetActionMaxScript(const QString& input, const QString& mode, int selection, int press,
                                       int modifiers, QString& value) const
{
    return GetActionAttribute(input, mode, selection, press, modifiers, FUNCTION_ATTR_MAXSCRIPT, value);
}

bool XmlFunctionQt::GetHostAction(const QString& input, const QString& mode, int selection, int press,
                                  int modifiers, QString& action, int& tableId, int& actionId) const
{
    const QDomElement element = FindAction(input, mode, selection, press, modifiers).toElement();
    if (element.isNull())
        return false;
    // Once the action is found, the outputs are filled even if the method goes on to return false:
    // missing text becomes empty and missing numbers become -1. Without an action they are left
    // untouched.
    action = element.attribute(FUNCTION_ATTR_ACTION, QString(""));
    const bool hasActionId = element.hasAttribute(FUNCTION_ATTR_ACTION_ID);
    const bool hasTableId = element.hasAttribute(FUNCTION_ATTR_TABLE_ID);
    actionId = hasActionId ? IntAttribute(element, FUNCTION_ATTR_ACTION_ID) : -1;
    tableId = hasTableId ? IntAttribute(element, FUNCTION_ATTR_TABLE_ID) : -1;
    // True only when all three attributes are there, so false can still come with usable partial
    // data.
    return element.hasAttribute(FUNCTION_ATTR_ACTION) && hasActionId && hasTableId;
}

bool XmlFunctionQt::GetMacro(const QString& input, const QString& mode, int selection, int press, int modifiers,
                             QString& action, int& macroId, QString& macroCategory, QString& macroName,
                             QString& macroInternalCategory, QString& macroFileName) const
{
    const QDomElement element = FindAction(input, mode, selection, press, modifiers).toElement();
    if (element.isNull())
        return false;
    bool all = true;
    // Reads one text attribute and remembers whether it was there. A missing one lowers all for
    // good but does not stop the reading of the others.
    auto text = [&](const QString& name, QString& out) {
        all = element.hasAttribute(name) && all;
        out = element.attribute(name, QString(""));
    };
    text(FUNCTION_ATTR_ACTION, action);
    const bool hasMacroId = element.hasAttribute(FUNCTION_ATTR_MACRO_ID);
    all = hasMacroId && all;
    // The value -1 marks a missing id, since IntAttribute alone would give 0, which could be taken
    // for a real one.
    macroId = hasMacroId ? IntAttribute(element, FUNCTION_ATTR_MACRO_ID) : -1;
    text(FUNCTION_ATTR_MACRO_CATEGORY, macroCategory);
    text(FUNCTION_ATTR_MACRO_NAME, macroName);
    text(FUNCTION_ATTR_MACRO_INTERNAL_CATEGORY, macroInternalCategory);
    text(FUNCTION_ATTR_MACRO_FILE_NAME, macroFileName);
    return all;
}

ValdruneAction* XmlFunctionQt::CreateAction(int kind, const QString& id, const QString& input,
                                            const QString& mode, int selection, int press, int modifiers) const
{
    // The variant is found by its key alone; kind and id from the caller are not used, and the new
    // object gets the document's own values.
    Q_UNUSED(kind);
    Q_UNUSED(id);
    const QDomNode action = FindAction(input, mode, selection, press, modifiers);
    if (action.isNull())
        return nullptr;
    // The object is created on the heap and no pointer to it is kept here, so it passes to the
    // caller.
    return new ValdruneAction(GetDependent(), GetId(), input, action);
}

bool XmlFunctionQt::FindInput(const QString& type, QDomNode& input) const
{
    // Compares the text only, so an empty type finds the first input whose type is empty or
    // missing.
    return FindFirst(m_Document, FUNCTION_ELEMENT_INPUT, input, [&](const QDomElement& candidate) {
        return candidate.attribute(FUNCTION_ATTR_TYPE) == type;
    });
}

bool XmlFunctionQt::FindModes(const QString& input, QDomNode& modes) const
{
    // Unlike FindInput, the lookups of the tree levels go through HasTypeEqual and need a type
    // that is really there. The input lies 1 level above modes, 2 above mode, 3 above selection
    // and 4 above modifiers.
    return FindFirst(m_Document, FUNCTION_ELEMENT_MODES, modes, [&](const QDomElement& candidate) {
        return HasTypeEqual(Ancestor(candidate, 1), input);
    });
}

bool XmlFunctionQt::FindMode(const QString& input, const QString& mode, QDomNode& node) const
{
    return FindFirst(m_Document, FUNCTION_ELEMENT_MODE, node, [&](const QDomElement& candidate) {
        return candidate.attribute(FUNCTION_ATTR_NAME) == mode && HasTypeEqual(Ancestor(candidate, 2), input);
    });
}

bool XmlFunctionQt::GetModeNames(const QString& input, QStringList& names) const
{
    // Names are added to whatever the list already holds, with repeats kept and in document order.
    // The result therefore tells whether this call added something, not whether the list is
    // filled.
    bool appended = false;
    for (const QDomElement& candidate : ElementsOf(m_Document, FUNCTION_ELEMENT_MODE)) {
        if (HasTypeEqual(Ancestor(candidate, 2), input)) {
            names.append(candidate.attribute(FUNCTION_ATTR_NAME));
            appended = true;
        }
    }
    return appended;
}

bool XmlFunctionQt::FindSelection(const QString& input, const QString& mode, int selection, QDomNode& node) const
{
    // A selection element without a name is read as number 0 and can be found as such.
    return FindFirst(m_Document, FUNCTION_ELEMENT_SELECTION, node, [&](const QDomElement& candidate) {
        const QDomElement parent = Ancestor(candidate, 1);
        return IntAttribute(candidate, FUNCTION_ATTR_NAME) == selection && !parent.isNull() &&
               parent.attribute(FUNCTION_ATTR_NAME) == mode && HasTypeEqual(Ancestor(candidate, 3), input);
    });
}

bool XmlFunctionQt::FindModifiers(const QString& input, const QString& mode, int selection, int modifiers,
                                  QDomNode& node) const
{
    return FindFirst(m_Document, FUNCTION_ELEMENT_MODIFIERS, node, [&](const QDomElement& candidate) {
        return IsModifiersOf(candidate, input, mode, selection, modifiers);
    });
}

bool XmlFunctionQt::FindPress(const QString& input, const QString& mode, int selection, int modifiers, int press,
                              QDomNode& node) const
{
    // Finds the modifiers element first and then looks only among its direct children. If the
    // press is not there, later modifiers elements with the same key are tried too, so a path that
    // stands twice is searched in full.
    for (const QDomElement& candidate : ElementsOf(m_Document, FUNCTION_ELEMENT_MODIFIERS)) {
        if (!IsModifiersOf(candidate, input, mode, selection, modifiers))
            continue;
        for (QDomElement p = candidate.firstChildElement(FUNCTION_ELEMENT_PRESS); !p.isNull();
             p = p.nextSiblingElement(FUNCTION_ELEMENT_PRESS)) {
            if (IntAttribute(p, FUNCTION_ATTR_NAME) == press) {
                node = p;
                return true;
            }
        }
    }
    node = QDomNode();
    return false;
}

bool XmlFunctionQt::HasSelections(const QString& input, const QString& mode) const
{
    // Requires the name attribute, so an unnamed selection, which FindSelection takes for number
    // 0, does not count here.
    for (const QDomElement& candidate : ElementsOf(m_Document, FUNCTION_ELEMENT_SELECTION)) {
        const QDomElement parent = Ancestor(candidate, 1);
        if (candidate.hasAttribute(FUNCTION_ATTR_NAME) && !parent.isNull() &&
            parent.attribute(FUNCTION_ATTR_NAME) == mode && HasTypeEqual(Ancestor(candidate, 3), input))
            return true;
    }
    return false;
}

// ---- Editing: helpers ------------------------------------------------------------

QDomElement XmlFunctionQt::FunctionRoot() const
{
    // A root with another name gives null. AppendNewElement refuses a null parent, so no inputs
    // are ever added to a foreign document.
    const QDomElement root = m_Document.documentElement();
    return (!root.isNull() && root.tagName() == PEXIL_XML_FUNCTION) ? root : QDomElement();
}

// Removes node from its parent; a removal that changed the document clears
// the clean flag.
bool XmlFunctionQt::RemoveFromParent(QDomNode node)
{
    if (node.isNull())
        return false;
    QDomNode parent = node.parentNode();
    // A node that has already been taken out reports false and leaves the clean flag and the
    // revision as they are.
    if (parent.isNull())
        return false;
    // Done before the removal; if the removal then fails, the only cost is an index that is built
    // again.
    InvalidateLookups();
    if (parent.removeChild(node).isNull())
        return false;
    SetClean(false);
    return true;
}

// The actions whose parent input has the type and whose mode is the mode, in
// document order.
QList<QDomElement> XmlFunctionQt::ActionsOf(const QString& input, const QString& mode) const
{
    // The result is a list of its own, so callers can remove the actions from the document while
    // they go through it.
    QList<QDomElement> found;
    for (const QDomElement& action : ElementsOf(m_Document, FUNCTION_ELEMENT_ACTION)) {
        const QDomElement parent = ParentInput(action);
        if (!parent.isNull() && parent.attribute(FUNCTION_ATTR_TYPE) == input &&
            action.attribute(FUNCTION_ATTR_MODE) == mode)
            found.append(action);
    }
    return found;
}

// One attribute of a found action: created empty and written when missing,
// left alone when it already has the value, else overwritten.
bool XmlFunctionQt::SetActionAttribute(QDomElement action, const QString& name, const QString& value)
{
    if (!action.hasAttribute(name)) {
        // The attribute comes into being empty and is then given its value. With an empty value
        // the second step finds nothing to change.
        if (!AddEmptyAttribute(action, name))
            return false;
        return SetAttributeValue(action, name, value);
    }
    // An equal value returns before the invalidation, so setting the same value again leaves the
    // document clean and its index usable.
    if (action.attribute(name) == value)
        return true;
    InvalidateLookups();
    action.setAttribute(name, value);
    SetClean(false);
    return true;
}

// ---- Editing: the variant tree -----------------------------------------------

// Appends to parent a new element of the tag, with the attribute set when one
// is named, and hands it back in node.
bool XmlFunctionQt::AppendNewElement(QDomNode parent, const QString& tag, const QString& attribute,
                                     const QString& value, QDomNode& node)
{
    // This is how a missing shortcut root travels down the GetOrCreate chain: each level gets
    // false from the one above and passes it on.
    if (parent.isNull())
        return false;
    // Created by this document, so the element can be appended without an import.
    QDomElement element = m_Document.createElement(tag);
    // The modes element is the one created with an empty attribute name; it is a mere container
    // and carries nothing.
    if (!attribute.isEmpty())
        element.setAttribute(attribute, value);
    InvalidateLookups();
    if (parent.appendChild(element).isNull())
        return false;
    // Assigned only once the append has succeeded, so node does not point to an element outside
    // the tree.
    node = element;
    SetClean(false);
    return true;
}

bool XmlFunctionQt::GetOrCreateInput(const QString& type, QDomNode& input)
{
    // Each GetOrCreate method looks for its own level first and asks the level above for a parent
    // only when that fails. An existing path is thus reused without touching the document.
    if (FindInput(type, input))
        return true;
    return AppendNewElement(FunctionRoot(), FUNCTION_ELEMENT_INPUT, FUNCTION_ATTR_TYPE, type, input);
}

bool XmlFunctionQt::GetOrCreateModes(const QString& input, QDomNode& modes)
{
    if (FindModes(input, modes))
        return true;
    QDomNode parent;
    if (!GetOrCreateInput(input, parent))
        return false;
    return AppendNewElement(parent, FUNCTION_ELEMENT_MODES, QString(), QString(), modes);
}

bool XmlFunctionQt::GetOrCreateMode(const QString& input, const QString& mode, QDomNode& node)
{
    if (FindMode(input, mode, node))
        return true;
    QDomNode parent;
    if (!GetOrCreateModes(input, parent))
        return false;
    return AppendNewElement(parent, FUNCTION_ELEMENT_MODE, FUNCTION_ATTR_NAME, mode, node);
}

bool XmlFunctionQt::GetOrCreateSelection(const QString& input, const QString& mode, int selection, QDomNode& node)
{
    if (FindSelection(input, mode, selection, node))
        return true;
    QDomNode parent;
    if (!GetOrCreateMode(input, mode, parent))
        return false;
    return AppendNewElement(parent, FUNCTION_ELEMENT_SELECTION, FUNCTION_ATTR_NAME, QString::number(selection),
                            node);
}

bool XmlFunctionQt::GetOrCreateModifiers(const QString& input, const QString& mode, int selection, int modifiers,
                                         QDomNode& node)
{
    if (FindModifiers(input, mode, selection, modifiers, node))
        return true;
    QDomNode parent;
    if (!GetOrCreateSelection(input, mode, selection, parent))
        return false;
    return AppendNewElement(parent, FUNCTION_ELEMENT_MODIFIERS, FUNCTION_ATTR_NAME, QString::number(modifiers),
                            node);
}

bool XmlFunctionQt::GetOrCreatePress(const QString& input, const QString& mode, int selection, int modifiers,
                                     int press, QDomNode& node)
{
    // On a document that has only its root, this call creates six elements, from the outside in:
    // input, modes, mode, selection, modifiers and press. If the path exists up to the selection,
    // only modifiers and press are added.
    if (FindPress(input, mode, selection, modifiers, press, node))
        return true;
    QDomNode parent;
    if (!GetOrCreateModifiers(input, mode, selection, modifiers, parent))
        return false;
    return AppendNewElement(parent, FUNCTION_ELEMENT_PRESS, FUNCTION_ATTR_NAME, QString::number(press), node);
}

// ---- Editing: variants and targets -------------------------------------------

bool XmlFunctionQt::AddAction(const QString& input, const QString& mode, int selection, int press, int modifiers,
                              QDomNode action)
{
    if (action.isNull())
        return false;
    QDomElement element = action.toElement();
    if (element.isNull())
        return false;
    // Never share nodes with another document: a clipboard element that
    // belongs to another shortcut is copied into this one.
    if (element.ownerDocument() != m_Document) {
        // The deep copy belongs to this document and is not yet attached anywhere. The caller's
        // element stays unchanged in its own document.
        element = m_Document.importNode(element, true).toElement();
        if (element.isNull())
            return false;
    }
    InvalidateLookups();
    QDomNode node = FindActionOrInput(input, mode, selection, press, modifiers);
    // An action already in the place is replaced. As missing attributes match in this search, an
    // incomplete action can be the one that goes. The new one is appended at the end of the same
    // input, not at the old position.
    if (!node.isNull() && node.nodeName() == FUNCTION_ELEMENT_ACTION) {
        // The parent is fetched before the removal, because a removed node no longer has one.
        QDomNode parent = node.parentNode();
        parent.removeChild(node);
        node = parent;
        SetClean(false);
    } else if (!node.isNull() && node.nodeName() == PEXIL_XML_FUNCTION) {
        // The input does not exist yet.
        QDomNode created;
        GetOrCreateInput(input, created);
        SetClean(false);
        // Asked again after the input was created: the search now ends at the new input instead of
        // the root.
        node = FindActionOrInput(input, mode, selection, press, modifiers);
    }
    // Stops when there was no shortcut root to create the input under, or when the search was cut
    // short by an input without a type or an action without a mode.
    if (node.isNull() || node.nodeName() != FUNCTION_ELEMENT_INPUT)
        return false;
    // The key is written over whatever the element brought along, so a pasted action takes on its
    // new place. Its other attributes, such as group and macro id, are kept.
    element.setAttribute(FUNCTION_ATTR_MODE, mode);
    element.setAttribute(FUNCTION_ATTR_SELECTION, QString::number(selection));
    element.setAttribute(FUNCTION_ATTR_PRESS, QString::number(press));
    element.setAttribute(FUNCTION_ATTR_MODIFIERS, QString::number(modifiers));
    // An element that already stood elsewhere in this document is moved by the append, not
    // duplicated.
    if (node.appendChild(element).isNull())
        return false;
    SetClean(false);
    return true;
}

bool XmlFunctionQt::NewEmptyAction(const QString& input, const QString& mode, int selection, int press,
                                   int modifiers)
{
    // The input the new variant would go into must carry that type.
    const QDomNode found = FindActionOrInput(input, mode, selection, press, modifiers);
    // Stays null when the search gave the root or nothing; AddAction then creates the input or
    // fails by itself.
    QDomElement target;
    if (found.nodeName() == FUNCTION_ELEMENT_ACTION)
        target = found.parentNode().toElement();
    else if (found.nodeName() == FUNCTION_ELEMENT_INPUT)
        target = found.toElement();
    // The search can come up with an input that has no type when an empty type is asked for. Such
    // an input is turned down here, before an existing action is removed.
    if (!target.isNull() && !HasTypeEqual(target, input))
        return false;
    // An action that already holds this key is replaced by the empty one, so its group, target and
    // script are lost.
    return AddAction(input, mode, selection, press, modifiers, m_Document.createElement(FUNCTION_ELEMENT_ACTION));
}

bool XmlFunctionQt::NewAction(const QString& input, const QString& mode, int selection, int press, int modifiers,
                              const QString& group)
{
    // The result is not used: the search that follows decides whether there is an action to give
    // the group to.
    NewEmptyAction(input, mode, selection, press, modifiers);
    QDomElement action = FindActionOrInput(input, mode, selection, press, modifiers).toElement();
    if (action.isNull() || action.tagName() != FUNCTION_ELEMENT_ACTION)
        return false;
    InvalidateLookups();
    action.setAttribute(FUNCTION_ATTR_GROUP, group);
    SetClean(false);
    return true;
}

bool XmlFunctionQt::DeleteAction(const QString& input, const QString& mode, int selection, int press,
                                 int modifiers)
{
    // Removes the action only. The press and modifiers elements that describe its path stay in the
    // tree.
    return RemoveFromParent(FindAction(input, mode, selection, press, modifiers));
}

bool XmlFunctionQt::SetActionGroup(const QString& input, const QString& mode, int selection, int press,
                                   int modifiers, const QString& value)
{
    const QDomElement action = FindAction(input, mode, selection, press, modifiers).toElement();
    return !action.isNull() && SetActionAttribute(action, FUNCTION_ATTR_GROUP, value);
}

bool XmlFunctionQt::SetActionCategory(const QString& input, const QString& mode, int selection, int press,
                                      int modifiers, const QString& value)
{
    const QDomElement action = FindAction(input, mode, selection, press, modifiers).toElement();
    return !action.isNull() && SetActionAttribute(action, FUNCTION_ATTR_CATEGORY, value);
}

bool XmlFunctionQt::SetActionMaxScript(const QString& input, const QString& mode, int selection, int press,
                                       int modifiers, const QString& value)
{
    QDomElement action = FindAction(input, mode, selection, press, modifiers).toElement();
    if (action.isNull())
        return false;
    if (!action.hasAttribute(FUNCTION_ATTR_MAXSCRIPT))
        return SetAttributeValue(action, FUNCTION_ATTR_MAXSCRIPT, value);
    return SetActionAttribute(action, FUNCTION_ATTR_MAXSCRIPT, value);
}

bool XmlFunctionQt::SetHostAction(const QString& input, const QString& mode, int selection, int press,
                                  int modifiers, const QString& action, int tableId, int actionId)
{
    const QDomElement element = FindAction(input, mode, selection, press, modifiers).toElement();
    if (element.isNull())
        return false;
    // In the lines below each setter stands left of the &&, so it runs even after an earlier one
    // failed. The result is true only if all of them succeeded.
    bool all = SetActionAttribute(element, FUNCTION_ATTR_ACTION, action);
    all = SetActionAttribute(element, FUNCTION_ATTR_TABLE_ID, QString::number(tableId)) && all;
    // A macro id left on the element is not removed here, and GetActionKind would go on reporting
    // a macro. ClearActionTarget takes it off when an action changes from macro to host action.
    all = SetActionAttribute(element, FUNCTION_ATTR_ACTION_ID, QString::number(actionId)) && all;
    return all;
}

bool XmlFunctionQt::SetMacro(const QString& input, const QString& mode, int selection, int press, int modifiers,
                             const QString& action, int macroId, const QString& macroCategory,
                             const QString& macroName, const QString& macroInternalCategory,
                             const QString& macroFileName)
{
    const QDomElement element = FindAction(input, mode, selection, press, modifiers).toElement();
    if (element.isNull())
        return false;
    // Writes exactly the attributes that GetMacro requires, so a fully successful call makes
    // GetMacro return true. The group is left to SetActionGroup.
    bool all = SetActionAttribute(element, FUNCTION_ATTR_ACTION, action);
    all = SetActionAttribute(element, FUNCTION_ATTR_MACRO_ID, QString::number(macroId)) && all;
    all = SetActionAttribute(element, FUNCTION_ATTR_MACRO_CATEGORY, macroCategory) && all;
    all = SetActionAttribute(element, FUNCTION_ATTR_MACRO_NAME, macroName) && all;
    all = SetActionAttribute(element, FUNCTION_ATTR_MACRO_INTERNAL_CATEGORY, macroInternalCategory) && all;
    all = SetActionAttribute(element, FUNCTION_ATTR_MACRO_FILE_NAME, macroFileName) && all;
    return all;
}

void XmlFunctionQt::ClearActionTarget(const QString& input, const QString& mode, int selection, int press,
                                      int modifiers)
{
    QDomElement action = FindAction(input, mode, selection, press, modifiers).toElement();
    if (action.isNull())
        return;
    // Mode, selection, press, modifiers and group are not in this list, so the emptied action is
    // still found under its key and stays in its group.
    static const QString* const targets[] = {
        &FUNCTION_ATTR_MACRO_ID,       &FUNCTION_ATTR_TABLE_ID,
        &FUNCTION_ATTR_ACTION_ID,      &FUNCTION_ATTR_ACTION,
        &FUNCTION_ATTR_MAXSCRIPT,      &FUNCTION_ATTR_MACRO_CATEGORY,
        &FUNCTION_ATTR_MACRO_INTERNAL_CATEGORY, &FUNCTION_ATTR_MACRO_FILE_NAME,
        &FUNCTION_ATTR_MACRO_NAME,     &FUNCTION_ATTR_CATEGORY,
    };
    InvalidateLookups();
    for (const QString* name : targets)
        action.removeAttribute(*name);
    // Set even when none of the attributes was there, as removing a missing attribute does nothing
    // and is not reported.
    SetClean(false);
}

bool XmlFunctionQt::AddEmptyAttribute(QDomNode element, const QString& name)
{
    QDomElement e = element.toElement();
    if (e.isNull())
        return false;
    // An attribute that already has text is blanked, whereas one that is already empty is left
    // alone and the document stays clean.
    if (!e.hasAttribute(name) || !e.attribute(name).isEmpty()) {
        InvalidateLookups();
        e.setAttribute(name, QString(""));
        SetClean(false);
    }
    return e.hasAttribute(name);
}

bool XmlFunctionQt::SetAttributeValue(QDomNode element, const QString& name, const QString& value)
{
    QDomElement e = element.toElement();
    // Writes only a real change, so the clean flag and the index survive a repeated value.
    if (!e.isNull() && (!e.hasAttribute(name) || e.attribute(name) != value)) {
        InvalidateLookups();
        e.setAttribute(name, value);
        SetClean(false);
    }
    // True is also the answer for a node that is not an element, so the result does not tell
    // whether something was written.
    return true;
}

// ---- Editing: removal --------------------------------------------------------------

bool XmlFunctionQt::RemovePress(const QString& input, const QString& mode, int selection, int modifiers, int press)
{
    // Takes the press out of the variant tree only. An action with the same numbers stays until
    // DeleteAction removes it.
    QDomNode node;
    if (!FindPress(input, mode, selection, modifiers, press, node))
        return false;
    return RemoveFromParent(node);
}

bool XmlFunctionQt::DelSelectionModifier(const QString& input, const QString& mode, int selection, int modifiers)
{
    // The actions go first, then their path in the tree. Every press number is covered, since only
    // selection and modifiers are compared.
    for (const QDomElement& action : ActionsOf(input, mode)) {
        if (IntAttribute(action, FUNCTION_ATTR_SELECTION) == selection &&
            IntAttribute(action, FUNCTION_ATTR_MODIFIERS) == modifiers)
            RemoveFromParent(action);
    }
    QDomNode modifiersNode;
    if (FindModifiers(input, mode, selection, modifiers, modifiersNode)) {
        // Remembered before the removal, which cuts the link to the parent.
        const QDomNode selectionNode = modifiersNode.parentNode();
        RemoveFromParent(modifiersNode);
        // Text nodes count as children, so a selection that still holds whitespace is kept here.
        // If no modifiers are left in the whole mode, the clean-up below removes it.
        if (!selectionNode.hasChildNodes())
            RemoveFromParent(selectionNode);
    }
    QDomNode modeNode;
    // Without modifiers elements the selections still in the mode lead nowhere. They are removed
    // and one fresh path is made. If selection 2 held the last modifiers element, the mode ends up
    // with selection 2, modifiers 3, press 1.
    if (FindMode(input, mode, modeNode) && modeNode.toElement().elementsByTagName(FUNCTION_ELEMENT_MODIFIERS).isEmpty()) {
        // A mode never ends up without a variant path.
        for (const QDomElement& s : Descendants(modeNode, FUNCTION_ELEMENT_SELECTION))
            RemoveFromParent(s);
        QDomNode press;
        GetOrCreatePress(input, mode, selection, 3, 1, press);
    }
    // True even when nothing matched; the result does not say whether something was deleted.
    return true;
}

bool XmlFunctionQt::DeleteInput(const QString& type)
{
    QDomNode input;
    if (!FindInput(type, input))
        return false;
    // The actions and the variant tree lie inside the input and go with it. Only the first input
    // of the type is removed.
    return RemoveFromParent(input);
}

// ---- Editing: block paste ------------------------------------------------------------

bool XmlFunctionQt::PasteActions(const QString& input, const QString& mode, int selection, int modifiers,
                                 QDomNode clip)
{
    if (clip.isNull() || !clip.hasChildNodes() || clip.firstChild().nodeName() == FUNCTION_ELEMENT_VOICE_COMMAND)
        return false;
    // Work on this document's own copy of the clip.
    const QDomNode copy = m_Document.importNode(clip, true);
    if (copy.isNull())
        return false;
    QDomNode target;
    // Makes the path even if the clip turns out to hold no actions, and ends the paste early when
    // the document has no shortcut root.
    if (!GetOrCreateModifiers(input, mode, selection, modifiers, target))
        return false;
    // AddAction moves each action out of the copy and into the document, so the list has to be
    // complete before the loop starts.
    for (const QDomElement& action : Descendants(copy, FUNCTION_ELEMENT_ACTION)) {
        // Only the press number comes from the clip; selection and modifiers are those of the
        // destination. Two clip actions with press 1 but different modifiers land on the same key,
        // and the later one replaces the earlier.
        const int press = IntAttribute(action, FUNCTION_ATTR_PRESS);
        QDomNode pressNode;
        GetOrCreatePress(input, mode, selection, modifiers, press, pressNode);
        AddAction(input, mode, selection, press, modifiers, action);
    }
    return true;
}

bool XmlFunctionQt::PasteSelection(const QString& input, const QString& mode, int selection, QDomNode clip)
{
    // The copy is made before anything is deleted, so a clip taken from this very selection
    // survives the clearing below.
    const QDomNode copy = clip.isNull() ? QDomNode() : m_Document.importNode(clip, true);
    const QList<QDomElement> pasted = Descendants(copy, FUNCTION_ELEMENT_ACTION);

    QList<int> masks;
    for (const QDomElement& action : ActionsOf(input, mode)) {
        if (IntAttribute(action, FUNCTION_ATTR_SELECTION) != selection)
            continue;
        // Noted so that the matching modifiers elements can be removed afterwards. A number may
        // appear several times, one for each press.
        masks.append(IntAttribute(action, FUNCTION_ATTR_MODIFIERS));
        RemoveFromParent(action);
    }
    for (int mask : masks) {
        QDomNode node;
        // For a repeated number the search usually finds nothing the second time, and the step is
        // skipped.
        if (FindModifiers(input, mode, selection, mask, node))
            RemoveFromParent(node);
    }
    // Sweeps up modifiers elements of this selection that had no action and so gave no number
    // above.
    for (const QDomElement& m : ElementsOf(m_Document, FUNCTION_ELEMENT_MODIFIERS)) {
        const QDomElement selectionElement = Ancestor(m, 1);
        const QDomElement modeElement = Ancestor(m, 2);
        if (!selectionElement.isNull() && IntAttribute(selectionElement, FUNCTION_ATTR_NAME) == selection &&
            !modeElement.isNull() && modeElement.attribute(FUNCTION_ATTR_NAME) == mode &&
            HasTypeEqual(Ancestor(m, 4), input))
            RemoveFromParent(m);
    }

    // A clip without actions, a null one included, means clearing the selection. If the mode then
    // has no named selection left, it gets the path selection 0, modifiers 3, press 1, so that it
    // does not stay empty.
    if (pasted.isEmpty()) {
        QDomNode selectionNode;
        if (FindSelection(input, mode, selection, selectionNode))
            RemoveFromParent(selectionNode);
        if (!HasSelections(input, mode)) {
            QDomNode press;
            GetOrCreatePress(input, mode, 0, 3, 1, press);
        }
        return true;
    }

    QList<int> pastedMasks;
    for (const QDomElement& action : pasted)
        pastedMasks.append(IntAttribute(action, FUNCTION_ATTR_MODIFIERS));
    // Sorted and made unique, so the new modifiers elements are appended in rising order, one for
    // each number: 5, 3, 5 becomes 3, 5.
    std::sort(pastedMasks.begin(), pastedMasks.end());
    pastedMasks.erase(std::unique(pastedMasks.begin(), pastedMasks.end()), pastedMasks.end());
    for (int mask : pastedMasks) {
        QDomNode node;
        GetOrCreateModifiers(input, mode, selection, mask, node);
    }
    // The destination gives input, mode and selection, while press and modifiers are kept from the
    // clip. Each path is made before its action is placed.
    for (const QDomElement& action : pasted) {
        const int press = IntAttribute(action, FUNCTION_ATTR_PRESS);
        const int mask = IntAttribute(action, FUNCTION_ATTR_MODIFIERS);
        QDomNode pressNode;
        GetOrCreatePress(input, mode, selection, mask, press, pressNode);
        AddAction(input, mode, selection, press, mask, action);
    }
    return true;
}

bool XmlFunctionQt::PasteMode(const QString& input, const QString& mode, QDomNode clip)
{
    // Copied before the mode is cleared, so pasting a mode onto itself does not lose its actions.
    const QDomNode copy = clip.isNull() ? QDomNode() : m_Document.importNode(clip, true);
    const QList<QDomElement> pasted = Descendants(copy, FUNCTION_ELEMENT_ACTION);

    QList<int> selections;
    for (const QDomElement& action : ActionsOf(input, mode)) {
        // One entry for each action, so numbers can repeat. A repeat finds its selection already
        // gone.
        selections.append(IntAttribute(action, FUNCTION_ATTR_SELECTION));
        RemoveFromParent(action);
    }
    std::sort(selections.begin(), selections.end());
    for (int number : selections) {
        QDomNode node;
        if (FindSelection(input, mode, number, node))
            RemoveFromParent(node);
    }
    // Removes the selections of the mode that no action pointed to.
    for (const QDomElement& s : ElementsOf(m_Document, FUNCTION_ELEMENT_SELECTION)) {
        const QDomElement modeElement = Ancestor(s, 1);
        if (!modeElement.isNull() && modeElement.attribute(FUNCTION_ATTR_NAME) == mode &&
            HasTypeEqual(Ancestor(s, 3), input))
            RemoveFromParent(s);
    }

    // Without actions to paste the mode element goes too; the path made next brings it back,
    // fresh, at the end of its modes element.
    if (pasted.isEmpty()) {
        QDomNode modeNode;
        if (FindMode(input, mode, modeNode))
            RemoveFromParent(modeNode);
        if (!HasSelections(input, mode)) {
            // The number of the default selection depends on the input: 1 for the type without a
            // modifier, 0 for the others.
            const int selection = input == INPUT_TYPE_NO_MODIFIER ? 1 : 0;
            QDomNode press;
            GetOrCreatePress(input, mode, selection, 3, 1, press);
        }
        return true;
    }

    // An input that exists already loses its global mark before variants are pasted into one of
    // its modes.
    SetInputGlobal(input, false);
    // Here selection, modifiers and press all come from the clip, and only input and mode are
    // those of the destination. The paste can therefore fill several selections at once.
    for (const QDomElement& action : pasted) {
        const int selection = IntAttribute(action, FUNCTION_ATTR_SELECTION);
        const int mask = IntAttribute(action, FUNCTION_ATTR_MODIFIERS);
        const int press = IntAttribute(action, FUNCTION_ATTR_PRESS);
        QDomNode pressNode;
        GetOrCreatePress(input, mode, selection, mask, press, pressNode);
        AddAction(input, mode, selection, press, mask, action);
    }
    return true;
}

// ---- Editing: renaming and marks -----------------------------------------------------

bool XmlFunctionQt::RenameGlobalMode(const QString& input, const QString& name)
{
    QDomNode modeNode;
    if (!FindMode(input, MODE_NAME_GLOBAL, modeNode))
        return false;
    // Renames the mode in the tree; the loop below makes the actions follow, because the two are
    // joined only by the name.
    SetNodeAttribute(modeNode, FUNCTION_ATTR_NAME, name);
    bool allChanged = true;
    // All actions of inputs with this type get the new name, whatever mode they were in. It is
    // meant for an input whose only mode is the global one.
    for (const QDomElement& action : ElementsOf(m_Document, FUNCTION_ELEMENT_ACTION)) {
        const QDomElement parent = ParentInput(action);
        if (parent.isNull() || parent.attribute(FUNCTION_ATTR_TYPE) != input)
            continue;
        // The call stands left of the &&, so one failure does not keep the remaining actions from
        // being changed.
        allChanged = SetNodeAttribute(action, FUNCTION_ATTR_MODE, name) && allChanged;
    }
    return allChanged;
}

bool XmlFunctionQt::SetModeSelection(const QString& input, const QString& mode, int selection)
{
    QDomNode selectionNode;
    // Only selection 0 can be renumbered; without one nothing changes and the result is false.
    if (!FindSelection(input, mode, 0, selectionNode))
        return false;
    const QString number = QString::number(selection);
    SetNodeAttribute(selectionNode, FUNCTION_ATTR_NAME, number);
    bool allChanged = true;
    // All actions of the mode get the number, not just those in selection 0, so that they agree
    // with the renamed element.
    for (const QDomElement& action : ActionsOf(input, mode))
        allChanged = SetNodeAttribute(action, FUNCTION_ATTR_SELECTION, number) && allChanged;
    return allChanged;
}

bool XmlFunctionQt::RenameInput(const QString& from, const QString& to)
{
    QDomNode node;
    if (!FindInput(from, node))
        return false;
    InvalidateLookups();
    // Only the first input of the type is renamed. Its actions and its tree refer to it by
    // position alone, so nothing inside it has to change.
    node.toElement().setAttribute(FUNCTION_ATTR_TYPE, to);
    SetClean(false);
    return true;
}

bool XmlFunctionQt::SetInputGlobal(const QString& type, bool global)
{
    QDomNode node;
    // An input is not created for the sake of the mark; callers that need one create it first.
    if (!FindInput(type, node))
        return false;
    InvalidateLookups();
    node.toElement().setAttribute(FUNCTION_ATTR_GLOBAL, global ? QStringLiteral("1") : QStringLiteral("0"));
    SetClean(false);
    return true;
}

// ---- Inline scripts ---------------------------------------------------------------------

bool XmlFunctionQt::CollectScripts(QList<ScriptRecord>& scripts) const
{
    // Holds the next free number for each input type, starting at 0.
    QMap<QString, int> numbers;
    for (const QDomElement& action : ElementsOf(m_Document, FUNCTION_ELEMENT_ACTION)) {
        const QString text = action.attribute(FUNCTION_ATTR_MAXSCRIPT);
        if (text.isEmpty())
            continue;
        // The parent needs a type but is not tested for its tag, unlike in the searches that use
        // ParentInput.
        const QDomElement parent = action.parentNode().toElement();
        if (parent.isNull() || !parent.hasAttribute(FUNCTION_ATTR_TYPE))
            continue;
        // An action with an incomplete key is left out before the counter moves, so it leaves no
        // gap in the numbering.
        if (!action.hasAttribute(FUNCTION_ATTR_MODE) || !action.hasAttribute(FUNCTION_ATTR_SELECTION) ||
            !action.hasAttribute(FUNCTION_ATTR_PRESS) || !action.hasAttribute(FUNCTION_ATTR_MODIFIERS))
            continue;
        const QString type = parent.attribute(FUNCTION_ATTR_TYPE);
        const int number = numbers.value(type, 0);
        numbers.insert(type, number + 1);
        ScriptRecord record;
        record.input = type;
        record.mode = action.attribute(FUNCTION_ATTR_MODE);
        record.selection = IntAttribute(action, FUNCTION_ATTR_SELECTION);
        record.press = IntAttribute(action, FUNCTION_ATTR_PRESS);
        record.modifiers = IntAttribute(action, FUNCTION_ATTR_MODIFIERS);
        // The second script of an input type T is named "script T 1", as counting starts at 0. The
        // number follows document order, so a script inserted earlier shifts the names after it.
        record.name = QStringLiteral("script ") + type + QStringLiteral(" ") + QString::number(number);
        record.text = text;
        scripts.append(record);
    }
    // Records are appended to the caller's list and the whole list is tested, so entries from
    // before the call make the result true as well.
    return !scripts.isEmpty();
}

// ---- Versions, conversion and export ---------------------------------------

namespace {

// String ids of the exported package: the element that holds a shortcut and
// its scripts, and the leading text (the XML declaration).
constexpr int kExportPackageTextId = 51;
constexpr int kExportLeadTextId = 52;

// ConvertToCurrentVersion marks the inputs of these types as global for one legacy kind, and
// EnsureDefaultModes gives them a default path.
const QString kModifierInputTypes[] = {INPUT_TYPE_EDITABLE_POLY, INPUT_TYPE_EDIT_POLY, INPUT_TYPE_UNWRAP_UVW};

// The action elements of the document whose parent is an input (of the type,
// when one is given), in document order.
QList<QDomElement> InputActions(const QDomDocument& document, const QString* type = nullptr)
{
    // Gathered into a separate list, so callers may move or change the actions while they loop.
    // The type goes in by pointer so that null can mean any input.
    QList<QDomElement> actions;
    const QDomNodeList all = document.elementsByTagName(FUNCTION_ELEMENT_ACTION);
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement action = all.item(i).toElement();
        const QDomElement parent = action.parentNode().toElement();
        if (parent.isNull() || parent.tagName() != FUNCTION_ELEMENT_INPUT)
            continue;
        if (type && parent.attribute(FUNCTION_ATTR_TYPE) != *type)
            continue;
        actions.append(action);
    }
    return actions;
}

// Modifiers come before press here and in GetOrCreatePress, while FindAction and AddAction take
// press first. All are plain ints, so the compiler does not notice a swap.
bool CreatePath(XmlFunctionQt& function, const QString& input, const QString& mode, int selection, int modifiers,
                int press)
{
    QDomNode node;
    return function.GetOrCreatePress(input, mode, selection, modifiers, press, node);
}

// Every input of type from gets type to (RenameInput renames the first one
// each time); false when there was none. An old single-input shortcut whose
// input stands more than once keeps all its variants under the new type: a
// copy left with the old type would hold variants the current kinds never
// ask for, with no tree of their own, and a second conversion would make one.
bool RenameEveryInput(XmlFunctionQt& function, const QString& from, const QString& to)
{
    bool renamed = false;
    // Each round leaves one input less with the old type, which is what ends the loop; from and to
    // must therefore differ.
    while (function.RenameInput(from, to))
        renamed = true;
    return renamed;
}

} // namespace

bool XmlFunctionQt::HasNoModifierMode(const QString& mode) const
{
    const QDomNodeList all = m_Document.elementsByTagName(FUNCTION_ELEMENT_ACTION);
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement action = all.item(i).toElement();
        const QDomElement parent = action.parentNode().toElement();
        if (parent.isNull() || parent.tagName() != FUNCTION_ELEMENT_INPUT)
            continue;
        // An input without a type, or an action without a mode in the right input, ends the search
        // with false even if a match follows.
        if (!parent.hasAttribute(FUNCTION_ATTR_TYPE))
            return false;
        if (parent.attribute(FUNCTION_ATTR_TYPE) != INPUT_TYPE_NO_MODIFIER)
            continue;
        if (!action.hasAttribute(FUNCTION_ATTR_MODE))
            return false;
        if (action.attribute(FUNCTION_ATTR_MODE) == mode)
            return true;
    }
    return false;
}

void XmlFunctionQt::UpgradeDependent()
{
    switch (GetDependent()) {
    case FUNCTION_KIND_LEGACY_GLOBAL: {
        QDomNode input;
        // Nothing is done unless at least one action really uses the "objects" mode, so an
        // up-to-date document is not marked as changed.
        if (!FindInput(INPUT_TYPE_NO_MODIFIER, input) || !HasNoModifierMode(MODE_NAME_OBJECTS))
            return;
        // Only the actions change mode here. The mode elements of the tree are renamed by
        // RenameObjectsModeToGlobal during conversion.
        for (const QDomElement& action : InputActions(m_Document, &INPUT_TYPE_NO_MODIFIER)) {
            if (action.attribute(FUNCTION_ATTR_MODE) == MODE_NAME_OBJECTS)
                SetNodeAttribute(action, FUNCTION_ATTR_MODE, MODE_NAME_GLOBAL);
        }
        InvalidateLookups();
        return;
    }
    // A document without the property arrives here as well, because GetDependent reads a missing
    // value as 0.
    case 0:
        SetDependent(FUNCTION_KIND_LEGACY_CONTEXT);
        return;
    default:
        // 1102 and the current kinds need no repair.
        return;
    }
}

bool XmlFunctionQt::RenameObjectsModeToGlobal()
{
    const QDomNodeList modes = m_Document.elementsByTagName(FUNCTION_ELEMENT_MODE);
    for (int i = 0; i < modes.size(); ++i) {
        const QDomElement mode = modes.item(i).toElement();
        // A mode lies inside modes, which lies inside the input, hence two steps up.
        const QDomElement input = mode.parentNode().parentNode().toElement();
        if (input.isNull() || input.attribute(FUNCTION_ATTR_TYPE) != INPUT_TYPE_NO_MODIFIER)
            continue;
        if (mode.attribute(FUNCTION_ATTR_NAME) != MODE_NAME_OBJECTS)
            continue;
        SetNodeAttribute(mode, FUNCTION_ATTR_NAME, MODE_NAME_GLOBAL);
        // Only the first matching mode element is renamed. Paths for variants that lie elsewhere
        // are made one by one in the loop below.
        break;
    }

    // Every variant in mode "objects" moves, not only the first: the current
    // kinds ask for "global" only, and a variant left behind would never run
    // again. A "global" variant of the same key that stood earlier would now
    // shadow the moved one, so the moved one goes in front of it: the key
    // keeps doing what it did.
    for (QDomElement action : InputActions(m_Document, &INPUT_TYPE_NO_MODIFIER)) {
        if (action.attribute(FUNCTION_ATTR_MODE) != MODE_NAME_OBJECTS)
            continue;
        SetNodeAttribute(action, FUNCTION_ATTR_MODE, MODE_NAME_GLOBAL);
        InvalidateLookups();
        // The search has to see the action under its new mode, so it follows the change and the
        // invalidation. It returns the first holder of the key in document order, which may be
        // another action.
        const QDomNode first =
            FindAction(INPUT_TYPE_NO_MODIFIER, MODE_NAME_GLOBAL, IntAttribute(action, FUNCTION_ATTR_SELECTION),
                       IntAttribute(action, FUNCTION_ATTR_PRESS), IntAttribute(action, FUNCTION_ATTR_MODIFIERS));
        if (!first.isNull() && first != action) {
            // insertBefore moves the action. With a "global" action A standing before a former
            // "objects" action B of the same key, the order becomes B, A, and the lookup returns
            // B.
            first.parentNode().insertBefore(action, first);
            InvalidateLookups();
        }
        // Its place in the variant tree: under the renamed mode when that
        // held it; a tree whose "objects" paths lie elsewhere (a second
        // "No modifier" input, a damaged file) gets the "global" path.
        if (action.hasAttribute(FUNCTION_ATTR_SELECTION) && action.hasAttribute(FUNCTION_ATTR_PRESS) &&
            action.hasAttribute(FUNCTION_ATTR_MODIFIERS))
            CreatePath(*this, INPUT_TYPE_NO_MODIFIER, MODE_NAME_GLOBAL, IntAttribute(action, FUNCTION_ATTR_SELECTION),
                       IntAttribute(action, FUNCTION_ATTR_MODIFIERS), IntAttribute(action, FUNCTION_ATTR_PRESS));
    }
    return true;
}

bool XmlFunctionQt::ConvertToCurrentVersion()
{
    const int kind = GetDependent();

    // All steps run on this second document, so an early return leaves the original exactly as it
    // was.
    auto copy = std::make_unique<XmlFunctionQt>();
    copy->SetFileName(GetFileName());
    copy->CopyContent(this);
    // Without a shortcut root no path can be created, even when there is no
    // input to create one for: nothing was converted, and saying so keeps an
    // empty or foreign file from passing as a converted shortcut.
    if (copy->FunctionRoot().isNull())
        return false;

    // The inputs are listed from the original while the edits go to the copy, so the live list
    // stays steady during the loop.
    const QDomNodeList inputs = m_Document.elementsByTagName(FUNCTION_ELEMENT_INPUT);
    for (int i = 0; i < inputs.size(); ++i) {
        const QString type = inputs.item(i).toElement().attribute(FUNCTION_ATTR_TYPE);
        // An input without a type (or with an empty one) names no context:
        // it is kept as it is. A tree made for it would be made under the
        // first such input, which FindInput("") finds and the tree's own
        // lookups do not, so a new one at each conversion.
        if (type.isEmpty())
            continue;
        if (kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL)
            copy->SetInputGlobal(type, true);
        QDomNode modes;
        // A type that stands more than once needs only one modes element: later rounds find the
        // one made earlier.
        if (!copy->FindModes(type, modes) && !copy->GetOrCreateModes(type, modes))
            return false;
        const QList<QDomElement> actions = InputActions(m_Document, &type);
        for (const QDomElement& action : actions) {
            // An action with an incomplete key is carried over unchanged but gets no path, since
            // its missing numbers would have to be invented.
            if (!action.hasAttribute(FUNCTION_ATTR_MODE) || !action.hasAttribute(FUNCTION_ATTR_SELECTION) ||
                !action.hasAttribute(FUNCTION_ATTR_PRESS) || !action.hasAttribute(FUNCTION_ATTR_MODIFIERS))
                continue;
            CreatePath(*copy, type, action.attribute(FUNCTION_ATTR_MODE), IntAttribute(action, FUNCTION_ATTR_SELECTION),
                       IntAttribute(action, FUNCTION_ATTR_MODIFIERS), IntAttribute(action, FUNCTION_ATTR_PRESS));
        }
        // An input without actions still needs something in its tree: it gets mode "global",
        // selection 0, modifiers 3 and press 1, and is marked as global.
        if (actions.isEmpty()) {
            CreatePath(*copy, type, MODE_NAME_GLOBAL, 0, 3, 1);
            copy->SetInputGlobal(type, true);
        }
    }

    copy->SetProperty(FUNCTION_PROP_VERSION, FUNCTION_VERSION_CURRENT);

    // Runs after the paths are made. They lie inside the input elements, so renaming an input
    // takes its new tree along.
    switch (kind) {
    case FUNCTION_KIND_CLASSIC:
        RenameEveryInput(*copy, INPUT_TYPE_CLASSIC, INPUT_TYPE_NO_MODIFIER);
        copy->SetInputGlobal(INPUT_TYPE_NO_MODIFIER, true);
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    case FUNCTION_KIND_MULTI_PRESS:
        // The multi-tap type is tried only when no multi-press input was found, so a document that
        // has both keeps its multi-tap input under that name.
        if (!RenameEveryInput(*copy, INPUT_TYPE_MULTI_PRESS, INPUT_TYPE_NO_MODIFIER))
            RenameEveryInput(*copy, INPUT_TYPE_MULTI_TAP, INPUT_TYPE_NO_MODIFIER);
        copy->SetInputGlobal(INPUT_TYPE_NO_MODIFIER, true);
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    case FUNCTION_KIND_MULTI_TAP:
        RenameEveryInput(*copy, INPUT_TYPE_MULTI_TAP, INPUT_TYPE_NO_MODIFIER);
        copy->SetInputGlobal(INPUT_TYPE_NO_MODIFIER, true);
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    case FUNCTION_KIND_LEGACY_GLOBAL:
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    case FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL: {
        for (const QString& type : kModifierInputTypes)
            copy->SetInputGlobal(type, true);
        QDomNode input;
        // Only this kind moves its "objects" mode to "global", and only when it has an input
        // without a modifier.
        if (copy->FindInput(INPUT_TYPE_NO_MODIFIER, input)) {
            copy->SetInputGlobal(INPUT_TYPE_NO_MODIFIER, true);
            copy->RenameObjectsModeToGlobal();
        }
        copy->SetDependent(FUNCTION_KIND_GLOBAL);
        break;
    }
    case FUNCTION_KIND_LEGACY_CONTEXT:
        copy->SetDependent(FUNCTION_KIND_CONTEXT);
        break;
    // Other kinds keep their number; they still gain the missing paths and the current version.
    default:
        break;
    }

    // The original is overwritten only now, when every step that can give up has been passed.
    CopyContent(copy.get());
    // The content now differs from the file: it must be saved, and a later
    // save at shutdown must not skip it.
    SetClean(false);
    return true;
}

void XmlFunctionQt::EnsureOverrideMode()
{
    QDomNode input, modes;
    // When both are there, the method leaves without an edit and the document stays clean.
    if (FindInput(INPUT_TYPE_OVERRIDE_MODE, input) && FindModes(INPUT_TYPE_OVERRIDE_MODE, modes))
        return;
    GetOrCreateInput(INPUT_TYPE_OVERRIDE_MODE, input);
    SetInputGlobal(INPUT_TYPE_OVERRIDE_MODE, true);
    // The second search confirms that the input exists, for without a shortcut root the call above
    // created nothing. The path then fills the new modes element with a global mode.
    if (FindInput(INPUT_TYPE_OVERRIDE_MODE, input) && GetOrCreateModes(INPUT_TYPE_OVERRIDE_MODE, modes))
        CreatePath(*this, INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0, 3, 1);
}

void XmlFunctionQt::EnsureDefaultModes()
{
    for (const QString& type : kModifierInputTypes) {
        QDomNode input, modes;
        // Inputs are not created here; only one that exists without a variant tree gets the
        // default path.
        if (FindInput(type, input) && !FindModes(type, modes))
            CreatePath(*this, type, MODE_NAME_DEFAULT, 0, 3, 1);
    }
}

QString XmlFunctionQt::GetExportText() const
{
    return GetExportText(Valdrune::GetCustomScripts());
}

QString XmlFunctionQt::GetExportText(const XmlCustomScripts* scripts) const
{
    QStringList ids;
    if (!GetVersion().isEmpty()) {
        // Versionless shortcuts keep script text here, not ids.
        const QDomNodeList actions = m_Document.elementsByTagName(FUNCTION_ELEMENT_ACTION);
        for (int i = 0; i < actions.size(); ++i) {
            const QString id = actions.item(i).toElement().attribute(FUNCTION_ATTR_MAXSCRIPT);
            // Ids are gathered in document order and an id used by several actions is listed
            // several times.
            if (!id.isEmpty())
                ids.append(id);
        }
    }

    QDomDocument exported;
    // Has to come first, because setContent replaces whatever the document holds. The lead text
    // then stands in front of the element appended below.
    exported.setContent(GetQString(kExportLeadTextId), false);
    const QDomNode root = GetRootElement();
    if (root.isNull())
        return QString();

    if (ids.isEmpty()) {
        // A node belongs to one document, so a deep copy is imported and the shortcut itself keeps
        // its tree.
        exported.appendChild(exported.importNode(root, true));
        return exported.toString(1);
    }

    // Without the scripts the package would name scripts it does not carry.
    const QString packageName = GetQString(kExportPackageTextId);
    // An empty text is the sign of failure here, as it is for a document without a root.
    if (!scripts || packageName.isEmpty())
        return QString();
    // XML allows a single root element, so the shortcut and its scripts go side by side into one
    // package element, the shortcut first.
    QDomElement package = exported.createElement(packageName);
    package.appendChild(exported.importNode(root, true));
    // Only the root element of the script block is taken over. A declaration of its own would not
    // be allowed in the middle of the package.
    const QDomDocument block = scripts->ExportScripts(ids);
    package.appendChild(exported.importNode(block.documentElement(), true));
    exported.appendChild(package);
    return exported.toString(1);
}

} // namespace ValdruneQt
