// Editing a shortcut: paths, variants, targets, removal, block pastes,
// renaming, marks and inline scripts. Results are read back through the DOM
// and the clean flag is checked after each operation.
#include "shortcut_support.h"

using shortcut_test::ActionKeys;
using shortcut_test::Paths;
using ValdruneQt::XmlFunctionQt;

namespace {

// Each press path under the modes has one action with the same key, so a test can tell a change to
// the levels from a change to the actions. Two text forms are compared below: Paths gives
// selection/modifiers/press, such as 0/7/1, and ActionKeys gives
// mode/selection/press/modifiers:action, such as vertex/0/1/7:B. The calls differ in the same way:
// GetOrCreatePress and RemovePress take modifiers before press, the action calls take press before
// modifiers. The script action has no action attribute, so its key ends at the colon.
const char* kEditFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<PEXIL_XML_FUNCTION>
  <properties name="Edit" id="e1" time="1" dependent="1108"/>
  <input type="Edit Poly">
    <modes>
      <mode name="vertex">
        <selection name="0">
          <modifiers name="3"><press name="1"/><press name="2"/></modifiers>
          <modifiers name="7"><press name="1"/></modifiers>
        </selection>
        <selection name="1"><modifiers name="3"><press name="1"/></modifiers></selection>
      </mode>
      <mode name="edge"><selection name="0"><modifiers name="3"><press name="1"/></modifiers></selection></mode>
    </modes>
    <action mode="vertex" selection="0" press="1" modifiers="3" group="Main UI" category="Tools" action="A" tableId="1" actionId="1"><voiceCommand type="en"/></action>
    <action mode="vertex" selection="0" press="2" modifiers="3" group="Custom Code" maxscript="s1"/>
    <action mode="vertex" selection="0" press="1" modifiers="7" group="Main UI" action="B" tableId="1" actionId="2"/>
    <action mode="vertex" selection="1" press="1" modifiers="3" group="Edit Poly" action="C" macroId="5" macroName="m" macroCategory="c" macroInternalCategory="i" macroFileName="f"/>
    <action mode="edge" selection="0" press="1" modifiers="3" group="Main UI" action="D" tableId="1" actionId="4"/>
  </input>
  <input type="No modifier" global="1">
    <modes><mode name="global"><selection name="1"><modifiers name="3"><press name="1"/></modifiers></selection></mode></modes>
    <action mode="global" selection="1" press="1" modifiers="3" group="Main UI" action="N" tableId="1" actionId="9"/>
  </input>
</PEXIL_XML_FUNCTION>
)";

// Every test gets its own parsed copy of the fixture, so edits cannot leak from one test into the
// next.
class EditingTest : public shortcut_test::TestBase {
protected:
    void SetUp() override
    {
        // The base set-up runs before the document is loaded; an override that left it out would
        // skip whatever the shared base prepares.
        shortcut_test::TestBase::SetUp();
        m_Doc = shortcut_test::FromText(kEditFixture);
        // Loading must not count as an edit. If it did, the later checks for a dropped clean flag
        // would pass without the operation doing anything.
        ASSERT_TRUE(m_Doc->IsClean());
    }
    // Gives a null element when no action has this key. Otherwise the element is a handle on the
    // live node, not a copy, so writing through it changes m_Doc.
    QDomElement Action(const QString& input, const QString& mode, int selection, int press, int modifiers) const
    {
        return m_Doc->FindAction(input, mode, selection, press, modifiers).toElement();
    }
    std::unique_ptr<XmlFunctionQt> m_Doc;
};

// ---- paths ---------------------------------------------------------------

TEST_F(EditingTest, GetOrCreatePressBuildsTheMissingLevels)
{
    QDomNode press;
    // The fixture has no such input, so one call has to make the input, mode, selection 2,
    // modifiers 11 and press 3.
    ASSERT_TRUE(m_Doc->GetOrCreatePress("Unwrap UVW", "edge", 2, 11, 3, press));
    EXPECT_FALSE(m_Doc->IsClean());
    EXPECT_EQ(Paths(*m_Doc, "Unwrap UVW", "edge"), QStringList({"2/11/3"}));
    QDomNode input;
    ASSERT_TRUE(m_Doc->FindInput("Unwrap UVW", input));
    EXPECT_FALSE(input.toElement().hasAttribute("global"));
    // QDomNode equality means the same node, not equal content, so this pins the position of the
    // new input under the root.
    EXPECT_EQ(input, m_Doc->GetRootElement().lastChild()); // appended last
    EXPECT_TRUE(ActionKeys(*m_Doc, "Unwrap UVW").isEmpty()); // a path carries no action

    // The flag is reset so that the second call can prove it changed nothing: it has to return the
    // very node made before and leave the document clean.
    m_Doc->SetClean(true);
    QDomNode again;
    ASSERT_TRUE(m_Doc->GetOrCreatePress("Unwrap UVW", "edge", 2, 11, 3, again));
    EXPECT_EQ(again, press);
    EXPECT_TRUE(m_Doc->IsClean());
}

// With another root tag there is no place for an input, so each creating call must fail before it
// writes. The final clean check shows that no half-built path was left behind.
TEST_F(EditingTest, NoNewInputWithoutAShortcutRoot)
{
    auto doc = shortcut_test::FromText("<PEXIL_XML_PROFILE><properties/></PEXIL_XML_PROFILE>");
    QDomNode node;
    EXPECT_FALSE(doc->GetOrCreateInput("Edit Poly", node));
    EXPECT_FALSE(doc->GetOrCreatePress("Edit Poly", "global", 0, 3, 1, node));
    EXPECT_FALSE(doc->NewAction("Edit Poly", "global", 0, 1, 3, "Main UI"));
    EXPECT_TRUE(doc->IsClean());
}

// ---- variants and targets --------------------------------------------------

TEST_F(EditingTest, AddActionCreatesTheInputAndWritesTheKey)
{
    // The element belongs to m_Doc's own document, so AddAction can insert this node itself. The
    // identity check further down relies on that.
    QDomElement element = m_Doc->GetDocument().createElement("action");
    element.setAttribute("group", "Main UI");
    // A leftover key attribute must be overwritten by the arguments. If stale survived, the lookup
    // under polygon would not find the element.
    element.setAttribute("mode", "stale");
    ASSERT_TRUE(m_Doc->AddAction("Editable Poly", "polygon", 2, 3, 19, element));
    EXPECT_FALSE(m_Doc->IsClean());
    QDomNode input;
    ASSERT_TRUE(m_Doc->FindInput("Editable Poly", input));
    EXPECT_FALSE(input.toElement().hasAttribute("global"));
    EXPECT_EQ(Action("Editable Poly", "polygon", 2, 3, 19), element);
    EXPECT_EQ(element.attribute("group"), "Main UI");
    // A null node is refused even though an action with this key exists by now.
    EXPECT_FALSE(m_Doc->AddAction("Editable Poly", "polygon", 2, 3, 19, QDomNode()));
}

// Replacing means removing the old action and appending the new one. A stood first in the input,
// yet New comes last in the expected list, and the count stays at five.
TEST_F(EditingTest, AddActionReplacesTheVariant)
{
    QDomElement element = m_Doc->GetDocument().createElement("action");
    element.setAttribute("action", "New");
    ASSERT_TRUE(m_Doc->AddAction("Edit Poly", "vertex", 0, 1, 3, element));
    EXPECT_EQ(ActionKeys(*m_Doc, "Edit Poly"),
              QStringList({"vertex/0/2/3:", "vertex/0/1/7:B", "vertex/1/1/3:C", "edge/0/1/3:D", "vertex/0/1/3:New"}));
    EXPECT_FALSE(m_Doc->IsClean());
}

// The old action has no press attribute and so stands for any press of selection 0 with modifiers
// 3. Adding press 4 must remove it, or two actions would answer for the same key.
TEST_F(EditingTest, AddActionReplacesAnActionWithoutPressForAnyPress)
{
    auto doc = shortcut_test::FromText("<PEXIL_XML_FUNCTION><properties/><input type=\"Edit Poly\">"
                                       "<action mode=\"global\" selection=\"0\" modifiers=\"3\" action=\"Old\"/>"
                                       "</input></PEXIL_XML_FUNCTION>");
    QDomElement element = doc->GetDocument().createElement("action");
    element.setAttribute("action", "New");
    ASSERT_TRUE(doc->AddAction("Edit Poly", "global", 0, 4, 3, element));
    EXPECT_EQ(ActionKeys(*doc, "Edit Poly"), QStringList({"global/0/4/3:New"}));
}

TEST_F(EditingTest, AddActionImportsAnElementOfAnotherDocument)
{
    // Declared outside the block so that the handle outlives the source document object, and the
    // checks after the block run once that object is destroyed.
    QDomElement foreign;
    {
        auto source = shortcut_test::FromText(kEditFixture);
        foreign = source->FindAction("Edit Poly", "vertex", 0, 1, 3).cloneNode(true).toElement();
        ASSERT_TRUE(m_Doc->AddAction("No modifier", "global", 1, 2, 3, foreign));
    } // the source document is gone
    const QDomElement added = Action("No modifier", "global", 1, 2, 3);
    ASSERT_FALSE(added.isNull());
    // The added node has to belong to the target document. The child element is checked as well,
    // because a shallow import would lose voiceCommand.
    EXPECT_EQ(added.ownerDocument(), m_Doc->GetDocument());
    EXPECT_EQ(added.attribute("action"), "A");
    EXPECT_EQ(added.firstChildElement("voiceCommand").attribute("type"), "en");
}

// The old action A had a category, an action name, ids and a voiceCommand child. Exactly four key
// attributes and the group may remain, so nothing of the old target shows through.
TEST_F(EditingTest, NewActionReplacesWithAnEmptyActionAndItsGroup)
{
    ASSERT_TRUE(m_Doc->NewAction("Edit Poly", "vertex", 0, 1, 3, "Original key behavior"));
    const QDomElement action = Action("Edit Poly", "vertex", 0, 1, 3);
    EXPECT_EQ(shortcut_test::AttributeNames(action), QStringList({"group", "mode", "modifiers", "press", "selection"}));
    EXPECT_EQ(action.attribute("group"), "Original key behavior");
    EXPECT_FALSE(action.hasChildNodes());
    EXPECT_FALSE(m_Doc->IsClean());
}

// An empty type must not match the input that has no type attribute. The refusal leaves no action
// element behind, while the same call with a real type creates the missing input and succeeds.
TEST_F(EditingTest, NewEmptyActionRefusesAnUntypedInput)
{
    auto doc = shortcut_test::FromText("<PEXIL_XML_FUNCTION><properties/><input/></PEXIL_XML_FUNCTION>");
    EXPECT_FALSE(doc->NewEmptyAction("", "global", 0, 1, 3));
    EXPECT_TRUE(doc->IsClean());
    EXPECT_TRUE(doc->GetDocument().elementsByTagName("action").isEmpty());
    EXPECT_TRUE(doc->NewEmptyAction("Edit Poly", "global", 0, 1, 3));
    EXPECT_TRUE(doc->HasAction("Edit Poly", "global", 0, 1, 3));
}

TEST_F(EditingTest, DeleteAction)
{
    // There is no selection 3 in vertex. A failed delete reports false and must not mark the
    // document edited.
    EXPECT_FALSE(m_Doc->DeleteAction("Edit Poly", "vertex", 3, 1, 3));
    EXPECT_TRUE(m_Doc->IsClean());
    ASSERT_TRUE(m_Doc->DeleteAction("Edit Poly", "vertex", 0, 1, 7));
    EXPECT_FALSE(m_Doc->HasAction("Edit Poly", "vertex", 0, 1, 7));
    EXPECT_FALSE(m_Doc->IsClean());
    // Path 0/7/1 is still listed although its only action is gone. Deleting an action and removing
    // its press are separate operations.
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "vertex"), QStringList({"0/3/1", "0/3/2", "0/7/1", "1/3/1"})); // levels stay
}

// The setters return true when the action exists, whether or not the value changes, so the result
// alone does not say that something was written. The clean flag does. The flag is reset between
// the steps so that each one is judged by itself.
TEST_F(EditingTest, SettersCreateChangeOrKeep)
{
    EXPECT_TRUE(m_Doc->SetActionGroup("Edit Poly", "vertex", 0, 1, 3, "Main UI"));
    EXPECT_TRUE(m_Doc->IsClean()); // same value
    EXPECT_TRUE(m_Doc->SetActionGroup("Edit Poly", "vertex", 0, 1, 3, "Edit Poly"));
    EXPECT_FALSE(m_Doc->IsClean());
    EXPECT_EQ(Action("Edit Poly", "vertex", 0, 1, 3).attribute("group"), "Edit Poly");

    m_Doc->SetClean(true);
    // The edge action has no category in the fixture, so this covers creating the attribute, where
    // the group call above covered changing one.
    EXPECT_TRUE(m_Doc->SetActionCategory("Edit Poly", "edge", 0, 1, 3, "Selection"));
    EXPECT_EQ(Action("Edit Poly", "edge", 0, 1, 3).attribute("category"), "Selection");
    EXPECT_FALSE(m_Doc->IsClean());

    m_Doc->SetClean(true);
    EXPECT_TRUE(m_Doc->SetActionMaxScript("Edit Poly", "edge", 0, 1, 3, "id-2"));
    EXPECT_EQ(Action("Edit Poly", "edge", 0, 1, 3).attribute("maxscript"), "id-2");
    EXPECT_FALSE(m_Doc->IsClean());

    m_Doc->SetClean(true);
    // With no action at this key the setters return false and do not create one; creation is left
    // to AddAction and NewAction.
    EXPECT_FALSE(m_Doc->SetActionGroup("Edit Poly", "vertex", 3, 1, 3, "x"));
    EXPECT_FALSE(m_Doc->SetActionMaxScript("Edit Poly", "vertex", 3, 1, 3, "x"));
    EXPECT_TRUE(m_Doc->IsClean());
}

// The target is C, a macro action without tableId and actionId. The call has to create both ids
// and replace the action name, while macroId 5 stays. Code that reads such an action can therefore
// meet both kinds of attributes at once.
TEST_F(EditingTest, SetHostActionKeepsTheMacroAttributes)
{
    ASSERT_TRUE(m_Doc->SetHostAction("Edit Poly", "vertex", 1, 1, 3, "Host", 12, 34));
    const QDomElement action = Action("Edit Poly", "vertex", 1, 1, 3);
    EXPECT_EQ(action.attribute("action"), "Host");
    EXPECT_EQ(action.attribute("tableId"), "12");
    EXPECT_EQ(action.attribute("actionId"), "34");
    EXPECT_EQ(action.attribute("macroId"), "5");
    EXPECT_FALSE(m_Doc->IsClean());
    EXPECT_FALSE(m_Doc->SetHostAction("Edit Poly", "vertex", 3, 1, 3, "Host", 1, 2));
}

// D starts without macro attributes, so all but the action name are created. The strings are
// passed in the order category, name, internal category, file, and GetMacro returns them in that
// order. Distinct values make a swapped pair fail the comparison.
TEST_F(EditingTest, SetMacroWritesSixAttributes)
{
    ASSERT_TRUE(m_Doc->SetMacro("Edit Poly", "edge", 0, 1, 3, "Mac", 77, "Cat", "Name", "Internal", "file"));
    QString action, category, name, internal, file;
    int id = 0;
    EXPECT_TRUE(m_Doc->GetMacro("Edit Poly", "edge", 0, 1, 3, action, id, category, name, internal, file));
    EXPECT_EQ(QStringList({action, QString::number(id), category, name, internal, file}),
              QStringList({"Mac", "77", "Cat", "Name", "Internal", "file"}));
    EXPECT_FALSE(m_Doc->IsClean());
}

// C carries an action name and five macro attributes, and all six must go. The key and the group
// stay, so the action is still found and can be given a new target.
TEST_F(EditingTest, ClearActionTargetKeepsKeyAndGroup)
{
    m_Doc->ClearActionTarget("Edit Poly", "vertex", 1, 1, 3);
    EXPECT_EQ(shortcut_test::AttributeNames(Action("Edit Poly", "vertex", 1, 1, 3)),
              QStringList({"group", "mode", "modifiers", "press", "selection"}));
    EXPECT_FALSE(m_Doc->IsClean());

    m_Doc->SetClean(true);
    // The call returns nothing, so the clean flag is the only sign that a missing action was left
    // alone.
    m_Doc->ClearActionTarget("Edit Poly", "vertex", 3, 1, 3);
    EXPECT_TRUE(m_Doc->IsClean());
}

TEST_F(EditingTest, AttributeHelpers)
{
    QDomElement action = Action("Edit Poly", "edge", 0, 1, 3);
    EXPECT_TRUE(m_Doc->AddEmptyAttribute(action, "category"));
    EXPECT_TRUE(action.hasAttribute("category"));
    // The fallback text tells an empty attribute from an absent one: an absent attribute would
    // read as missing, a present empty one reads as an empty string.
    EXPECT_EQ(action.attribute("category", "missing"), "");
    // The action attribute already holds D here, so the call also empties an existing value and
    // does not merely add what is absent.
    EXPECT_TRUE(m_Doc->AddEmptyAttribute(action, "action"));
    EXPECT_EQ(action.attribute("action", "missing"), "");
    EXPECT_FALSE(m_Doc->AddEmptyAttribute(QDomNode(), "x"));
    EXPECT_TRUE(m_Doc->SetAttributeValue(action, "action", "Z"));
    EXPECT_EQ(action.attribute("action"), "Z");
    EXPECT_FALSE(m_Doc->IsClean());
}

// ---- removal -----------------------------------------------------------------

TEST_F(EditingTest, RemovePressMarksTheDocumentEdited)
{
    // Modifiers 3 exist under selection 0 but press 4 does not, so the call fails at the last
    // level. The next call removes press 2 and must leave press 1 beside it.
    EXPECT_FALSE(m_Doc->RemovePress("Edit Poly", "vertex", 0, 3, 4));
    EXPECT_TRUE(m_Doc->IsClean());
    ASSERT_TRUE(m_Doc->RemovePress("Edit Poly", "vertex", 0, 3, 2));
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "vertex"), QStringList({"0/3/1", "0/7/1", "1/3/1"}));
    EXPECT_FALSE(m_Doc->IsClean()); // the removal is an edit to save
}

// Edge has a single path, 0/3/1, and the default path made after the removal looks exactly the
// same. The path list alone cannot show that anything happened; the missing action and the dropped
// clean flag do.
TEST_F(EditingTest, DelSelectionModifierOfTheOnlyCombinationLeavesTheDefaultPath)
{
    ASSERT_TRUE(m_Doc->DelSelectionModifier("Edit Poly", "edge", 0, 3));
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "edge"), QStringList({"0/3/1"}));
    EXPECT_FALSE(m_Doc->HasAction("Edit Poly", "edge", 0, 1, 3));
    EXPECT_FALSE(m_Doc->IsClean());
}

TEST_F(EditingTest, DelSelectionModifierOfOneOfSeveralCombinations)
{
    // Selection 0 holds masks 3 and 7. Only mask 7 and its action B go. Other paths remain in the
    // mode, so no default path is needed.
    ASSERT_TRUE(m_Doc->DelSelectionModifier("Edit Poly", "vertex", 0, 7));
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "vertex"), QStringList({"0/3/1", "0/3/2", "1/3/1"}));
    EXPECT_FALSE(m_Doc->HasAction("Edit Poly", "vertex", 0, 1, 7));
    EXPECT_TRUE(m_Doc->HasAction("Edit Poly", "vertex", 0, 1, 3));
    EXPECT_FALSE(m_Doc->IsClean()); // only removals, still an edit

    // Nothing to remove: true, and nothing changes.
    m_Doc->SetClean(true);
    EXPECT_TRUE(m_Doc->DelSelectionModifier("Edit Poly", "vertex", 0, 31));
    EXPECT_TRUE(m_Doc->IsClean());
}

// Mask 3 is the only one under selection 1, so removing it leaves no path there. Selection 0 still
// has its three paths, and the default path is not added.
TEST_F(EditingTest, DelSelectionModifierDropsAnEmptiedSelection)
{
    ASSERT_TRUE(m_Doc->DelSelectionModifier("Edit Poly", "vertex", 1, 3));
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "vertex"), QStringList({"0/3/1", "0/3/2", "0/7/1"}));
    EXPECT_FALSE(m_Doc->IsClean());
}

TEST_F(EditingTest, DeleteInput)
{
    EXPECT_FALSE(m_Doc->DeleteInput("Unwrap UVW"));
    EXPECT_TRUE(m_Doc->IsClean());
    ASSERT_TRUE(m_Doc->DeleteInput("No modifier"));
    QDomNode input;
    EXPECT_FALSE(m_Doc->FindInput("No modifier", input));
    EXPECT_FALSE(m_Doc->HasAction("No modifier", "global", 1, 1, 3));
    EXPECT_FALSE(m_Doc->IsClean());
}

// ---- block paste -------------------------------------------------------------

// A block as the editor's block copy makes it: an element of the source
// document, never inserted, holding deep copies of actions.
QDomElement Block(XmlFunctionQt& source, const QString& input, const QString& mode, int selection, int modifiers)
{
    // The block takes its owner from the source document, so pasting it into another document
    // exercises the import as well.
    QDomElement block = source.GetDocument().createElement("block copy modifiers");
    QDomNode inputNode;
    source.FindInput(input, inputNode);
    for (QDomElement a = inputNode.firstChildElement("action"); !a.isNull(); a = a.nextSiblingElement("action")) {
        if (a.attribute("mode") != mode)
            continue;
        // A negative selection or mask means no filter. Block(..., "vertex", 0, -1) takes three
        // actions of the fixture, and -1 for both takes four.
        if (selection >= 0 && a.attribute("selection").toInt() != selection)
            continue;
        if (modifiers >= 0 && a.attribute("modifiers").toInt() != modifiers)
            continue;
        // Appending the action itself would move it out of its input, since a DOM node has one
        // parent. The clone keeps the source intact, and its deep form brings voiceCommand along.
        block.appendChild(a.cloneNode(true));
    }
    return block;
}

// PasteActions expects a container whose children are actions. The single action does have a
// child, voiceCommand, so having children is not enough. A null node and an empty block are
// refused too, and the target keeps its path.
TEST_F(EditingTest, PasteActionsRefusesASingleAction)
{
    QDomElement single = Action("Edit Poly", "vertex", 0, 1, 3).cloneNode(true).toElement();
    EXPECT_FALSE(m_Doc->PasteActions("Edit Poly", "edge", 0, 7, single));
    EXPECT_FALSE(m_Doc->PasteActions("Edit Poly", "edge", 0, 7, QDomNode()));
    EXPECT_FALSE(m_Doc->PasteActions("Edit Poly", "edge", 0, 7, m_Doc->GetDocument().createElement("block")));
    EXPECT_TRUE(m_Doc->IsClean());
    EXPECT_TRUE(Paths(*m_Doc, "Edit Poly", "edge") == QStringList({"0/3/1"}));
}

TEST_F(EditingTest, PastedActionsAreFoundAtTheirNewPlace)
{
    QDomElement clip;
    {
        auto source = shortcut_test::FromText(kEditFixture);
        // Pasting rewrites mode, selection and modifiers and keeps each press: vertex/0/1/3
        // becomes global/1/1/27 and vertex/0/2/3 becomes global/1/2/27.
        clip = Block(*source, "Edit Poly", "vertex", 0, 3); // presses 1 and 2 of vertex/0/3
        ASSERT_TRUE(m_Doc->PasteActions("No modifier", "global", 1, 27, clip));
        // The second paste meets actions with the same keys and must replace them. If it added
        // instead, the key list below would hold five entries, not three.
        ASSERT_TRUE(m_Doc->PasteActions("No modifier", "global", 1, 27, clip)); // twice: same result
        EXPECT_EQ(clip.childNodes().count(), 2);                               // the clip is not consumed
        // The rewritten key belongs to the pasted copies. The clip keeps mask 3, so it can be
        // pasted again elsewhere.
        EXPECT_EQ(clip.firstChildElement().attribute("modifiers"), "3");
    } // the source document is gone; the pasted variants are this document's own
    const QDomElement first = Action("No modifier", "global", 1, 1, 27);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.ownerDocument(), m_Doc->GetDocument());
    EXPECT_EQ(first.attribute("action"), "A");
    EXPECT_EQ(first.attribute("mode"), "global");
    EXPECT_EQ(first.firstChildElement("voiceCommand").attribute("type"), "en");
    EXPECT_EQ(Action("No modifier", "global", 1, 2, 27).attribute("maxscript"), "s1");
    EXPECT_EQ(Paths(*m_Doc, "No modifier", "global"), QStringList({"1/3/1", "1/27/1", "1/27/2"}));
    // N under mask 3 is untouched, because the paste replaces only the combination it is aimed at.
    EXPECT_EQ(ActionKeys(*m_Doc, "No modifier"), QStringList({"global/1/1/3:N", "global/1/1/27:A", "global/1/2/27:"}));
    EXPECT_FALSE(m_Doc->IsClean());
}

TEST_F(EditingTest, PasteSelectionReplacesTheSelection)
{
    // Source and target are in the same document here, so the copies in the clip must be
    // independent of the actions that the paste removes.
    QDomElement clip = Block(*m_Doc, "Edit Poly", "vertex", 0, -1); // masks 3 (presses 1, 2) and 7
    ASSERT_TRUE(m_Doc->PasteSelection("Edit Poly", "vertex", 1, clip));
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "vertex"), QStringList({"0/3/1", "0/3/2", "0/7/1", "1/3/1", "1/3/2", "1/7/1"}));
    EXPECT_EQ(Action("Edit Poly", "vertex", 1, 1, 3).attribute("action"), "A"); // C was replaced
    EXPECT_EQ(Action("Edit Poly", "vertex", 1, 1, 7).attribute("action"), "B");
    EXPECT_EQ(Action("Edit Poly", "vertex", 1, 2, 3).attribute("maxscript"), "s1");
    EXPECT_EQ(Action("Edit Poly", "vertex", 0, 1, 3).attribute("action"), "A"); // the source stays
    // Five actions, less C, plus the three pasted ones make seven.
    EXPECT_EQ(ActionKeys(*m_Doc, "Edit Poly").count(), 7);
    EXPECT_FALSE(m_Doc->IsClean());
}

// The clip lists masks 19, 3, 11. The levels must come out by number as 3, 11, 19; sorting them as
// text would give 11, 19, 3. The actions themselves keep the order of the clip, so the two lists
// differ on purpose.
TEST_F(EditingTest, PasteSelectionCreatesModifiersInAscendingOrder)
{
    auto doc = shortcut_test::FromText("<PEXIL_XML_FUNCTION><properties/><input type=\"Edit Poly\"/></PEXIL_XML_FUNCTION>");
    QDomElement clip = doc->GetDocument().createElement("block copy selection");
    for (const char* mask : {"19", "3", "11"}) {
        QDomElement a = doc->GetDocument().createElement("action");
        a.setAttribute("mode", "vertex");
        a.setAttribute("selection", "0");
        a.setAttribute("press", "1");
        a.setAttribute("modifiers", mask);
        clip.appendChild(a);
    }
    ASSERT_TRUE(doc->PasteSelection("Edit Poly", "edge", 2, clip));
    EXPECT_EQ(Paths(*doc, "Edit Poly", "edge"), QStringList({"2/3/1", "2/11/1", "2/19/1"}));
    EXPECT_EQ(ActionKeys(*doc, "Edit Poly"), QStringList({"edge/2/1/19:", "edge/2/1/3:", "edge/2/1/11:"}));
}

// A missing clip is not an error here, unlike in PasteActions: it stands for an empty selection,
// so the old content is removed and the call succeeds.
TEST_F(EditingTest, PasteSelectionWithoutActionsRemovesTheSelection)
{
    ASSERT_TRUE(m_Doc->PasteSelection("Edit Poly", "vertex", 1, QDomNode()));
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "vertex"), QStringList({"0/3/1", "0/3/2", "0/7/1"}));
    EXPECT_FALSE(m_Doc->HasAction("Edit Poly", "vertex", 1, 1, 3));
    EXPECT_FALSE(m_Doc->IsClean()); // only removals, still an edit

    // Selection 0 is the only one in edge, so removing it would leave the mode without a path. The
    // default path 0/3/1 is made instead, without an action.
    ASSERT_TRUE(m_Doc->PasteSelection("Edit Poly", "edge", 0, m_Doc->GetDocument().createElement("empty")));
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "edge"), QStringList({"0/3/1"})); // made again
    EXPECT_FALSE(m_Doc->HasAction("Edit Poly", "edge", 0, 1, 3));
}

// Only the mode of each key changes; selection, press and modifiers are kept, so vertex/1/1/3:C
// becomes objects/1/1/3:C. The actions of the other mode, here N, stay in front.
TEST_F(EditingTest, PasteModeRekeysToTheTargetMode)
{
    QDomElement clip;
    {
        auto source = shortcut_test::FromText(kEditFixture);
        clip = Block(*source, "Edit Poly", "vertex", -1, -1);
        ASSERT_TRUE(m_Doc->PasteMode("No modifier", "objects", clip));
    }
    EXPECT_EQ(ActionKeys(*m_Doc, "No modifier"),
              QStringList({"global/1/1/3:N", "objects/0/1/3:A", "objects/0/2/3:", "objects/0/1/7:B", "objects/1/1/3:C"}));
    EXPECT_EQ(Paths(*m_Doc, "No modifier", "objects"), QStringList({"0/3/1", "0/3/2", "0/7/1", "1/3/1"}));
    EXPECT_EQ(Action("No modifier", "objects", 1, 1, 3).attribute("macroId"), "5");
    QDomNode input;
    ASSERT_TRUE(m_Doc->FindInput("No modifier", input));
    // The fixture has global="1" on this input. Pasting the objects mode turns the mark to 0 but
    // does not remove the attribute.
    EXPECT_EQ(input.toElement().attribute("global"), "0");
    EXPECT_FALSE(m_Doc->IsClean());
}

// Edge held only D at 0/3/1. After the paste it holds just the clip's path 0/7/1, so the old
// levels go together with their actions, and the default path is not added since there is content.
TEST_F(EditingTest, PasteModeReplacesTheModeContent)
{
    QDomElement clip = Block(*m_Doc, "Edit Poly", "vertex", 0, 7); // B only
    ASSERT_TRUE(m_Doc->PasteMode("Edit Poly", "edge", clip));
    EXPECT_EQ(Paths(*m_Doc, "Edit Poly", "edge"), QStringList({"0/7/1"}));
    EXPECT_FALSE(m_Doc->HasAction("Edit Poly", "edge", 0, 1, 3));
    EXPECT_EQ(Action("Edit Poly", "edge", 0, 1, 7).attribute("action"), "B");
    EXPECT_EQ(Action("Edit Poly", "vertex", 0, 1, 7).attribute("action"), "B");
}

// The default path does not start at the same selection everywhere: it is 1/3/1 for the global
// mode of No modifier and 0/3/1 for the vertex mode of Edit Poly.
TEST_F(EditingTest, PasteModeWithoutActionsLeavesTheDefaultPath)
{
    struct Case {
        const char* input;
        const char* mode;
        const char* path;
    } cases[] = {
        {"No modifier", "global", "1/3/1"},
        {"Edit Poly", "vertex", "0/3/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto doc = shortcut_test::FromText(kEditFixture);
        ASSERT_TRUE(doc->PasteMode(c.input, c.mode, QDomNode()));
        EXPECT_EQ(Paths(*doc, c.input, c.mode), QStringList({c.path}));
        QDomNode input;
        ASSERT_TRUE(doc->FindInput(c.input, input));
        // The loop looks at the actions directly because the default path would hide leftovers: an
        // old action at 1/3/1 would fit the expected path list.
        for (QDomElement a = input.firstChildElement("action"); !a.isNull(); a = a.nextSiblingElement("action"))
            EXPECT_NE(a.attribute("mode"), c.mode);
        EXPECT_FALSE(doc->IsClean());
    }
}

// ---- renaming and marks -----------------------------------------------------

TEST_F(EditingTest, RenameGlobalMode)
{
    // Edit Poly has no mode named global, so there is nothing to rename; the call fails and all
    // five actions stay.
    EXPECT_FALSE(m_Doc->RenameGlobalMode("Edit Poly", "objects"));
    EXPECT_TRUE(m_Doc->IsClean());
    EXPECT_EQ(ActionKeys(*m_Doc, "Edit Poly").count(), 5);

    ASSERT_TRUE(m_Doc->RenameGlobalMode("No modifier", "objects"));
    QStringList names;
    m_Doc->GetModeNames("No modifier", names);
    EXPECT_EQ(names, QStringList({"objects"}));
    // The mode element and the mode attribute of its actions have to change together, otherwise N
    // would no longer be found under its path.
    EXPECT_EQ(Action("No modifier", "objects", 1, 1, 3).attribute("action"), "N");
    EXPECT_FALSE(m_Doc->IsClean());
}

// False does not mean that nothing was done. The input already has an action keyed to objects,
// which sets the result, yet both the mode and the global action are renamed. A caller must not
// take false as a sign that the document is unchanged.
TEST_F(EditingTest, RenameGlobalModeIsFalseWhenAnActionHadTheName)
{
    auto doc = shortcut_test::FromText(
        "<PEXIL_XML_FUNCTION><properties/><input type=\"A\"><modes><mode name=\"global\"/></modes>"
        "<action mode=\"global\" selection=\"0\" press=\"1\" modifiers=\"3\"/>"
        "<action mode=\"objects\" selection=\"0\" press=\"2\" modifiers=\"3\"/></input></PEXIL_XML_FUNCTION>");
    EXPECT_FALSE(doc->RenameGlobalMode("A", "objects"));
    QDomNode mode;
    EXPECT_TRUE(doc->FindMode("A", "objects", mode)); // renamed all the same
    EXPECT_TRUE(doc->HasAction("A", "objects", 0, 1, 3));
}

// Selection 0 of the mode becomes 2 in the levels and in the actions of that mode. The edge action
// also has selection 0 and must keep it, so the rekeying has to compare the mode too.
TEST_F(EditingTest, SetModeSelection)
{
    auto doc = shortcut_test::FromText(
        "<PEXIL_XML_FUNCTION><properties/><input type=\"A\"><modes><mode name=\"vertex\"><selection name=\"0\">"
        "<modifiers name=\"3\"><press name=\"1\"/></modifiers></selection></mode></modes>"
        "<action mode=\"vertex\" selection=\"0\" press=\"1\" modifiers=\"3\"/>"
        "<action mode=\"edge\" selection=\"0\" press=\"1\" modifiers=\"3\"/></input></PEXIL_XML_FUNCTION>");
    ASSERT_TRUE(doc->SetModeSelection("A", "vertex", 2));
    EXPECT_EQ(Paths(*doc, "A", "vertex"), QStringList({"2/3/1"}));
    EXPECT_TRUE(doc->HasAction("A", "vertex", 2, 1, 3));
    EXPECT_TRUE(doc->HasAction("A", "edge", 0, 1, 3));
    EXPECT_FALSE(doc->IsClean());
    EXPECT_FALSE(doc->SetModeSelection("A", "vertex", 1)); // no selection 0 any more
}

TEST_F(EditingTest, RenameInputAndGlobalMark)
{
    EXPECT_FALSE(m_Doc->RenameInput("Unwrap UVW", "x"));
    EXPECT_FALSE(m_Doc->SetInputGlobal("Unwrap UVW", true));
    EXPECT_TRUE(m_Doc->IsClean());

    ASSERT_TRUE(m_Doc->SetInputGlobal("Edit Poly", true));
    bool present = false;
    EXPECT_TRUE(m_Doc->GetInputGlobal("Edit Poly", present));
    EXPECT_FALSE(m_Doc->IsClean());

    m_Doc->SetClean(true);
    // This differs from SetActionGroup, which leaves the document clean when the value is the
    // same.
    ASSERT_TRUE(m_Doc->SetInputGlobal("No modifier", true)); // same value: still an edit
    EXPECT_FALSE(m_Doc->IsClean());

    ASSERT_TRUE(m_Doc->RenameInput("Edit Poly", "Editable Poly"));
    EXPECT_TRUE(m_Doc->HasAction("Editable Poly", "vertex", 0, 1, 3));
    // Lookups go by the input's type, so after the rename the old name must find nothing while the
    // actions stay reachable under the new one.
    EXPECT_FALSE(m_Doc->HasAction("Edit Poly", "vertex", 0, 1, 3));
}

// ---- inline scripts ----------------------------------------------------------

TEST_F(EditingTest, CollectScriptsNumbersPerInput)
{
    auto doc = shortcut_test::FromText(
        "<PEXIL_XML_FUNCTION><properties/>"
        "<input type=\"No modifier\">"
        "<action mode=\"objects\" selection=\"0\" press=\"1\" modifiers=\"3\" maxscript=\"print 1\"/>"
        "<action mode=\"objects\" selection=\"0\" press=\"2\" modifiers=\"3\" maxscript=\"\"/>"
        "<action mode=\"objects\" selection=\"0\" modifiers=\"3\" maxscript=\"no press\"/></input>"
        "<input type=\"Edit Poly\"><action mode=\"global\" selection=\"1\" press=\"3\" modifiers=\"7\" maxscript=\"ep\"/></input>"
        "<input><action mode=\"global\" selection=\"0\" press=\"1\" modifiers=\"3\" maxscript=\"untyped\"/></input>"
        "<input type=\"No modifier\"><action mode=\"vertex\" selection=\"2\" press=\"4\" modifiers=\"11\" maxscript=\"print 2\"/></input>"
        "</PEXIL_XML_FUNCTION>");
    QList<ValdruneQt::ScriptRecord> scripts;
    ASSERT_TRUE(doc->CollectScripts(scripts));
    ASSERT_EQ(scripts.size(), 3);
    EXPECT_EQ(scripts[0].name, "script No modifier 0");
    EXPECT_EQ(scripts[0].text, "print 1");
    // Records follow document order, so this one stands between the two of No modifier, and its
    // own count starts at 0.
    EXPECT_EQ(scripts[1].name, "script Edit Poly 0");
    EXPECT_EQ(scripts[1].mode, "global");
    EXPECT_EQ(scripts[1].selection, 1);
    EXPECT_EQ(scripts[1].press, 3);
    EXPECT_EQ(scripts[1].modifiers, 7);
    EXPECT_EQ(scripts[2].name, "script No modifier 1");
    EXPECT_EQ(scripts[2].input, "No modifier");
    EXPECT_EQ(scripts[2].text, "print 2");
    EXPECT_TRUE(doc->IsClean());

    QList<ValdruneQt::ScriptRecord> none;
    XmlFunctionQt empty;
    // A new document has no inputs and so yields no scripts, which is reported as false.
    EXPECT_FALSE(empty.CollectScripts(none));
    EXPECT_TRUE(doc->CollectScripts(none)); // appends to what the list holds
    EXPECT_EQ(none.size(), 3);
}

} // namespace
