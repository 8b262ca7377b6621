// Variant choice over one shortcut that holds the awkward cases: duplicate
// keys, missing levels, an untyped input, a nested action and every spelling
// of the global mark.
#include <memory>

#include "kvaldruneaction.h"
#include "shortcut_support.h"

using ValdruneQt::ValdruneAction;
using ValdruneQt::XmlFunctionQt;

namespace {

// Puts the same kind of question, which action answers to this input, mode, selection, press and
// modifiers, to lookups that differ in how they treat missing attributes. Each test reads the
// fixture document anew, so edits in one test do not reach another. Tables of keys drive the
// search tests; the others check the output parameters of the getters, the tree lookups and the
// records made from an action. The edit test alternates lookups with changes, because an answer
// must not outlive the content it came from. The last test needs no fixture and builds its records
// straight from DOM nodes.
class VariantChoiceTest : public shortcut_test::TestBase {
protected:
    void SetUp() override
    {
        // The base set-up goes first so that the document is built inside the fresh simulation and
        // settings root.
        shortcut_test::TestBase::SetUp();
        m_Doc = shortcut_test::FromFixture("awkward_shortcut.xml");
        // FromFixture only records a failure to open and still returns a document. This fatal
        // check of the name keeps the test body from running on a document that was not read.
        ASSERT_EQ(m_Doc->GetName(), "Awkward");
    }
    std::unique_ptr<XmlFunctionQt> m_Doc;
};

// Names the found element by its "action" attribute; "" for none.
QString Found(const QDomNode& node)
{
    // The mark for null differs from any node name, so "nothing found" cannot be mistaken for an
    // element without an "action" attribute.
    if (node.isNull())
        return QString("<none>");
    return node.toElement().attribute("action", node.nodeName());
}

// One row of the lookup tables. The key fields stand in the argument order of FindAction; a table
// may leave press unused when its lookup takes none.
struct KeyCase {
    const char* what;
    const char* input;
    const char* mode;
    int selection;
    int press;
    int modifiers;
    const char* expected; // "action" attribute of the found element, "<none>" for nothing
};

// A missing or unreadable number counts as 0 here, and that 0 is compared exactly: the action
// without press is found at press 0 and not at press 1. Incomplete actions and untyped inputs are
// passed over, so the search goes on to "AfterNoMode" and "UnwrapDefault".
TEST_F(VariantChoiceTest, FindActionTakesTheFirstExactMatch)
{
    const KeyCase cases[] = {
        {"duplicate key: the earlier one", "Editable Poly", "vertex", 1, 1, 3, "First"},
        {"other press of the same path", "Editable Poly", "vertex", 1, 3, 3, "<none>"},
        {"action without press only at press 0", "Editable Poly", "vertex", 1, 0, 7, "NoPress"},
        {"action without press not at press 1", "Editable Poly", "vertex", 1, 1, 7, "<none>"},
        {"action without selection only at selection 0", "Editable Poly", "edge", 0, 1, 11, "NoSelection"},
        {"selection 2 of the same mode", "Editable Poly", "edge", 2, 1, 11, "EdgeTwo"},
        {"selection 3 has nothing", "Editable Poly", "edge", 3, 1, 11, "<none>"},
        {"non-numeric selection reads as 0", "Editable Poly", "polygon", 0, 1, 3, "Garbled"},
        {"input text is case-sensitive", "editable poly", "vertex", 1, 1, 3, "<none>"},
        {"mode text is case-sensitive", "Editable Poly", "Vertex", 1, 1, 3, "<none>"},
        {"other modifiers", "Editable Poly", "vertex", 1, 1, 11, "<none>"},
        {"action without mode only for an empty mode", "Edit Poly", "", 0, 2, 3, "NoMode"},
        {"lookup goes on after an action without mode", "Edit Poly", "global", 0, 3, 7, "AfterNoMode"},
        {"untyped input answers only the empty input text", "", "global", 0, 1, 3, "Untyped"},
        {"an untyped input before does not stop the lookup", "Unwrap UVW", "default", 0, 1, 3, "UnwrapDefault"},
        {"unset group is still a variant", "No modifier", "objects", 0, 1, 3, "Unset"},
        {"all levels at their highest", "No modifier", "objects", 3, 4, 31, "Full"},
        {"an action whose parent is not an input is never found", "Override Mode", "global", 0, 1, 15, "<none>"},
        {"override input", "Override Mode", "global", 0, 1, 3, "Override"},
        {"unknown input", "Nothing", "global", 0, 1, 3, "<none>"},
    };
    for (const KeyCase& c : cases) {
        // Adds the row's description to a failure, which would otherwise name only the shared line
        // in the loop.
        SCOPED_TRACE(c.what);
        const QDomNode found = m_Doc->FindAction(c.input, c.mode, c.selection, c.press, c.modifiers);
        EXPECT_EQ(Found(found).toStdString(), c.expected);
        // HasAction must agree with FindAction on every row. The std::string makes this a
        // comparison of text; two plain char pointers would be compared by address.
        EXPECT_EQ(m_Doc->HasAction(c.input, c.mode, c.selection, c.press, c.modifiers),
                  std::string(c.expected) != "<none>");
    }
    // Lookups only read: after all the rows the document must not count as changed.
    EXPECT_TRUE(m_Doc->IsClean());
}

// This search gives up at an incomplete element where FindAction passes it by. For "edge",
// selection 2, modifiers 11, FindAction at press 1 reaches "EdgeTwo", but here the earlier action
// without selection ends the search with nothing. A negative selection or modifiers switches off
// the comparison of both: "edge", 2, -1 gives "NoSelection" although its selection is not 2.
TEST_F(VariantChoiceTest, HasAssignmentStopsWhereThePartSays)
{
    const KeyCase cases[] = {
        // press is not compared (the press column is unused here)
        {"any press of the combination", "Editable Poly", "vertex", 1, 0, 3, "First"},
        {"selection below 0: first action of input and mode", "Editable Poly", "vertex", -1, 0, 3, "First"},
        {"modifiers below 0: first action of input and mode", "Editable Poly", "edge", 2, 0, -1, "NoSelection"},
        {"an action without press is found", "Editable Poly", "vertex", 1, 0, 7, "NoPress"},
        {"an action without selection stops before the match", "Editable Poly", "edge", 2, 0, 11, "<none>"},
        {"macro variant of Edit Poly", "Edit Poly", "global", 0, 0, 19, "HalfMacro"},
        {"an action without mode stops the search", "Edit Poly", "global", 0, 0, 7, "<none>"},
        {"an untyped input stops the search", "Unwrap UVW", "default", 0, 0, 3, "<none>"},
        {"mode that nobody has", "Editable Poly", "border", 0, 0, 3, "<none>"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDomNode action;
        const bool found = m_Doc->HasAssignment(c.input, c.mode, c.selection, c.modifiers, action);
        EXPECT_EQ(found, std::string(c.expected) != "<none>");
        // The node is compared only after a success; what it holds after a failed search is left
        // open.
        if (found) {
            EXPECT_EQ(Found(action).toStdString(), c.expected);
        }
    }
}

// A missing number matches any value here, unlike in FindAction: the action without press answers
// to press 4. A missing mode or type ends the search with null instead, but only when it is
// reached first. In "Edit Poly", press 1 finds "Macro" before the action without mode, while press
// 9 runs into that action and gets null.
TEST_F(VariantChoiceTest, FindActionOrInputMatchesMissingPartsLoosely)
{
    const KeyCase cases[] = {
        {"exact match, first of two", "Editable Poly", "vertex", 1, 1, 3, "First"},
        {"missing press matches any press", "Editable Poly", "vertex", 1, 4, 7, "NoPress"},
        {"missing selection matches any selection", "Editable Poly", "edge", 3, 2, 19, "NoSelection"},
        {"selection below 0 takes the first of input and mode", "Editable Poly", "vertex", -1, 9, 9, "First"},
        {"no match: the untyped input further on gives null", "Editable Poly", "border", 0, 1, 3, "<none>"},
        {"an action without mode of the input gives null", "Edit Poly", "global", 0, 9, 3, "<none>"},
        {"a match before the action without mode", "Edit Poly", "global", 0, 1, 3, "Macro"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Found(m_Doc->FindActionOrInput(c.input, c.mode, c.selection, c.press, c.modifiers)).toStdString(),
                  c.expected);
    }
}

TEST_F(VariantChoiceTest, FindActionOrInputFallsBackToInputThenRoot)
{
    // A document of its own is needed because the untyped input of the fixture turns a failed
    // search into null before any fallback can show. The second, empty input of the same type
    // shows which of the two is returned.
    auto doc = shortcut_test::FromText("<PEXIL_XML_FUNCTION><properties/>"
                                       "<input type=\"Edit Poly\"><action mode=\"global\" selection=\"0\" "
                                       "press=\"1\" modifiers=\"3\" action=\"A\"/></input>"
                                       "<input type=\"Edit Poly\"/></PEXIL_XML_FUNCTION>");
    QDomNode firstInput;
    ASSERT_TRUE(doc->FindInput("Edit Poly", firstInput));
    // The type is known but the mode is not, so the answer is the first input of that type; an
    // unknown type falls back to the root element.
    EXPECT_EQ(doc->FindActionOrInput("Edit Poly", "vertex", 0, 1, 3), firstInput);
    EXPECT_EQ(doc->FindActionOrInput("Unwrap UVW", "global", 0, 1, 3), doc->GetRootElement());

    // The fallback to the root depends on its tag: under this other root the same unknown type
    // gives null.
    auto other = shortcut_test::FromText("<PEXIL_XML_PROFILE><input type=\"Edit Poly\"/></PEXIL_XML_PROFILE>");
    EXPECT_TRUE(other->FindActionOrInput("Unwrap UVW", "global", 0, 1, 3).isNull());
}

TEST_F(VariantChoiceTest, GlobalMarkOfEverySpelling)
{
    struct Case {
        const char* input;
        bool global;
        bool present;
    } cases[] = {
        {"Editable Poly", false, true}, // "0"
        {"Edit Poly", true, true},      // "01"
        {"Override Mode", true, true},  // "1"
        {"No modifier", false, false},  // missing
        {"", true, true},               // the untyped input, "1"
        {"Nothing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Starts as the opposite of the expected value, so a call that fails to write the output
        // cannot pass by luck.
        bool present = !c.present;
        // The result and the output are separate answers: "0" and a missing mark both give false,
        // and only present tells them apart. "01" counts as set, so the mark is not compared with
        // the text "1".
        EXPECT_EQ(m_Doc->GetInputGlobal(c.input, present), c.global);
        EXPECT_EQ(present, c.present);
    }
}

TEST_F(VariantChoiceTest, TargetAttributes)
{
    QString value = "untouched";
    EXPECT_TRUE(m_Doc->GetActionGroup("Editable Poly", "vertex", 1, 1, 3, value));
    EXPECT_EQ(value, "Main UI");
    EXPECT_TRUE(m_Doc->GetActionCategory("Editable Poly", "vertex", 1, 1, 3, value));
    EXPECT_EQ(value, "Tools");
    EXPECT_TRUE(m_Doc->GetActionMaxScript("Editable Poly", "vertex", 1, 2, 3, value));
    EXPECT_EQ(value, "script-id");
    // Set back so that the check after the two failing calls proves that neither of them writes to
    // the output.
    value = "untouched";
    EXPECT_FALSE(m_Doc->GetActionMaxScript("Editable Poly", "vertex", 1, 1, 3, value)); // no such attribute
    EXPECT_FALSE(m_Doc->GetActionGroup("Editable Poly", "vertex", 3, 1, 3, value));     // no such action
    EXPECT_EQ(value, "untouched");
    // True can come with an empty text, so a caller must not take success to mean that the value
    // holds something.
    EXPECT_TRUE(m_Doc->GetActionAttribute("No modifier", "objects", 0, 1, 3, "group", value));
    EXPECT_EQ(value, "");
}

TEST_F(VariantChoiceTest, HostActionNeedsAllThreeAttributes)
{
    QString action = "x";
    int tableId = 99, actionId = 99;
    EXPECT_TRUE(m_Doc->GetHostAction("Editable Poly", "vertex", 1, 1, 3, action, tableId, actionId));
    EXPECT_EQ(action, "First");
    EXPECT_EQ(tableId, 1);
    EXPECT_EQ(actionId, 10);

    // The action exists but lacks one of the attributes: the result is false, yet the outputs are
    // written with what was found, and the missing number becomes -1.
    EXPECT_FALSE(m_Doc->GetHostAction("Editable Poly", "edge", 0, 1, 11, action, tableId, actionId));
    EXPECT_EQ(action, "NoSelection");
    EXPECT_EQ(tableId, 2);
    EXPECT_EQ(actionId, -1);

    // The outputs still hold the values of the incomplete action. They are reset to show that a
    // key without an action leaves all three as they were.
    action = "x";
    tableId = actionId = 99;
    EXPECT_FALSE(m_Doc->GetHostAction("Editable Poly", "vertex", 3, 1, 3, action, tableId, actionId));
    EXPECT_EQ(action, "x");
    EXPECT_EQ(tableId, 99);
    EXPECT_EQ(actionId, 99);
}

TEST_F(VariantChoiceTest, MacroNeedsAllSixAttributes)
{
    QString action, category, name, internal, file;
    int macroId = 0;
    EXPECT_TRUE(m_Doc->GetMacro("Edit Poly", "global", 0, 1, 3, action, macroId, category, name, internal, file));
    EXPECT_EQ(action, "Macro");
    EXPECT_EQ(macroId, 77);
    EXPECT_EQ(category, "Cat");
    EXPECT_EQ(name, "Mac");
    EXPECT_EQ(internal, "ICat");
    EXPECT_EQ(file, "File");

    // False for an incomplete macro still overwrites the outputs: category held "Cat" from the
    // call before and must now be empty.
    EXPECT_FALSE(m_Doc->GetMacro("Edit Poly", "global", 0, 1, 19, action, macroId, category, name, internal, file));
    EXPECT_EQ(action, "HalfMacro");
    EXPECT_EQ(macroId, 78);
    EXPECT_EQ(category, "");
    EXPECT_EQ(file, "");

    // A host action has no macro id, so the id becomes -1. With no action at all, as in the next
    // call, the id keeps its 5.
    EXPECT_FALSE(m_Doc->GetMacro("Editable Poly", "vertex", 1, 1, 3, action, macroId, category, name, internal, file));
    EXPECT_EQ(macroId, -1);

    macroId = 5;
    EXPECT_FALSE(m_Doc->GetMacro("Edit Poly", "global", 3, 1, 3, action, macroId, category, name, internal, file));
    EXPECT_EQ(macroId, 5);
}

TEST_F(VariantChoiceTest, CreateActionReadsKindAndIdFromTheDocument)
{
    // The kind and id passed in differ on purpose from those in the document, and the record must
    // carry the document's. The caller owns the returned record, hence the unique_ptr.
    std::unique_ptr<ValdruneAction> record(
        m_Doc->CreateAction(1107, "other-id", "Editable Poly", "vertex", 1, 0, 7));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetKind(), 1108);
    EXPECT_EQ(record->GetFunctionId(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(record->GetModifierClassName(), "Editable Poly");
    // Equality of QDomNode means the same node, not equal content: the record refers to the action
    // inside the document, not to a copy.
    EXPECT_EQ(record->GetAction(), m_Doc->FindAction("Editable Poly", "vertex", 1, 0, 7));
    EXPECT_EQ(record->GetGroup(), "Original key behavior");
    EXPECT_EQ(record->GetPress(), 0);
    EXPECT_EQ(record->GetModifiers(), 7);
    EXPECT_EQ(record->GetSelection(), 1);
    EXPECT_EQ(record->GetMode(), "vertex");

    // The action with modifiers 7 has no press, which reads as 0, so press 1 matches nothing and
    // no record is made.
    EXPECT_EQ(m_Doc->CreateAction(1108, "", "Editable Poly", "vertex", 1, 1, 7), nullptr);
}

TEST_F(VariantChoiceTest, TreeLookups)
{
    QDomNode node;
    ASSERT_TRUE(m_Doc->FindModes("Editable Poly", node));
    EXPECT_EQ(node.parentNode().toElement().attribute("type"), "Editable Poly");
    // The node still holds the modes found above; a failed search must clear it instead of leaving
    // the old result.
    EXPECT_FALSE(m_Doc->FindModes("Unwrap UVW", node));
    EXPECT_TRUE(node.isNull());

    ASSERT_TRUE(m_Doc->FindMode("Editable Poly", "edge", node));
    EXPECT_EQ(node.toElement().attribute("name"), "edge");
    EXPECT_FALSE(m_Doc->FindMode("Edit Poly", "edge", node));

    ASSERT_TRUE(m_Doc->FindSelection("Editable Poly", "vertex", 1, node));
    EXPECT_FALSE(m_Doc->FindSelection("Editable Poly", "vertex", 0, node));

    QDomNode first, second;
    // FindModifiers stops at the first of two equal paths, whereas FindPress has to look through
    // both: press 1 lies under the first, press 3 under the second, and press 2 under neither.
    ASSERT_TRUE(m_Doc->FindModifiers("Editable Poly", "edge", 0, 11, first));
    // The press 3 lives under the second of two equal modifiers paths.
    ASSERT_TRUE(m_Doc->FindPress("Editable Poly", "edge", 0, 11, 3, node));
    EXPECT_NE(node.parentNode(), first);
    EXPECT_EQ(node.toElement().attribute("name"), "3");
    ASSERT_TRUE(m_Doc->FindPress("Editable Poly", "edge", 0, 11, 1, second));
    EXPECT_EQ(second.parentNode(), first);
    EXPECT_FALSE(m_Doc->FindPress("Editable Poly", "edge", 0, 11, 2, node));

    // The entry put in beforehand shows that the names are appended in document order and the list
    // is not cleared.
    QStringList names{"kept"};
    EXPECT_TRUE(m_Doc->GetModeNames("Editable Poly", names));
    EXPECT_EQ(names, QStringList({"kept", "vertex", "edge"}));
    EXPECT_FALSE(m_Doc->GetModeNames("No modifier", names));

    EXPECT_TRUE(m_Doc->HasSelections("Editable Poly", "edge"));
    EXPECT_FALSE(m_Doc->HasSelections("Editable Poly", "border"));
    EXPECT_FALSE(m_Doc->HasSelections("Edit Poly", "vertex"));
}

// The kind is read from the action node alone, through a static call. A null node and an action
// with an unset group both count as empty, so this kind does not tell whether a variant exists.
TEST_F(VariantChoiceTest, ActionKindFollowsGroup)
{
    using namespace ValdruneQt;
    EXPECT_EQ(XmlFunctionQt::GetActionKind(m_Doc->FindAction("Editable Poly", "vertex", 1, 2, 3)),
              ACTION_KIND_CUSTOM_CODE);
    EXPECT_EQ(XmlFunctionQt::GetActionKind(m_Doc->FindAction("Editable Poly", "vertex", 1, 0, 7)),
              ACTION_KIND_ORIGINAL_KEY);
    EXPECT_EQ(XmlFunctionQt::GetActionKind(m_Doc->FindAction("No modifier", "objects", 0, 1, 3)), ACTION_KIND_EMPTY);
    EXPECT_EQ(XmlFunctionQt::GetActionKind(m_Doc->FindAction("Edit Poly", "global", 0, 1, 3)), ACTION_KIND_MACRO);
    EXPECT_EQ(XmlFunctionQt::GetActionKind(m_Doc->FindAction("Editable Poly", "vertex", 1, 1, 3)),
              ACTION_KIND_HOST_ACTION);
    EXPECT_EQ(XmlFunctionQt::GetActionKind(QDomNode()), ACTION_KIND_EMPTY);
}

// The answers follow the document when it changes, whichever way it changes.
TEST_F(VariantChoiceTest, LookupsFollowEdits)
{
    // Looks the key up before the edit, so that an answer remembered from here would show up as
    // wrong after the deletion.
    ASSERT_EQ(Found(m_Doc->FindAction("Editable Poly", "vertex", 1, 1, 3)), "First");
    // Deletes one action per call: the duplicate with the same key stays and becomes the answer.
    ASSERT_TRUE(m_Doc->DeleteAction("Editable Poly", "vertex", 1, 1, 3));
    EXPECT_EQ(Found(m_Doc->FindAction("Editable Poly", "vertex", 1, 1, 3)), "Second");

    // Attribute written through the document.
    QDomNode second = m_Doc->FindAction("Editable Poly", "vertex", 1, 1, 3);
    // Changing press moves the action to another key: the old key must find nothing and the new
    // one must find it.
    EXPECT_TRUE(m_Doc->SetNodeAttribute(second, "press", "4"));
    EXPECT_TRUE(m_Doc->FindAction("Editable Poly", "vertex", 1, 1, 3).isNull());
    EXPECT_EQ(Found(m_Doc->FindAction("Editable Poly", "vertex", 1, 4, 3)), "Second");

    // An action appended straight into the DOM.
    QDomNode input;
    ASSERT_TRUE(m_Doc->FindInput("Unwrap UVW", input));
    QDomElement added = m_Doc->GetDocument().createElement("action");
    added.setAttribute("mode", "edge");
    added.setAttribute("selection", "1");
    added.setAttribute("press", "2");
    added.setAttribute("modifiers", "3");
    added.setAttribute("action", "Appended");
    // Asks for the key while it is still missing, so that a remembered "nothing" would hide the
    // action appended next. No InvalidateLookups follows: the added child must be noticed without
    // it.
    ASSERT_TRUE(m_Doc->FindAction("Unwrap UVW", "edge", 1, 2, 3).isNull());
    input.appendChild(added);
    EXPECT_EQ(Found(m_Doc->FindAction("Unwrap UVW", "edge", 1, 2, 3)), "Appended");

    // An input replaced by a copy with another content.
    QDomElement copy = input.cloneNode(true).toElement();
    // Changed while the copy is still outside the document. After the replacement the old input is
    // detached, so its "default" key must no longer be found.
    copy.firstChildElement("action").setAttribute("mode", "border");
    input.parentNode().replaceChild(copy, input);
    EXPECT_TRUE(m_Doc->FindAction("Unwrap UVW", "default", 0, 1, 3).isNull());
    EXPECT_EQ(Found(m_Doc->FindAction("Unwrap UVW", "border", 0, 1, 3)), "UnwrapDefault");

    // A raw attribute edit, announced.
    copy.firstChildElement("action").setAttribute("modifiers", "27");
    m_Doc->InvalidateLookups();
    EXPECT_EQ(Found(m_Doc->FindAction("Unwrap UVW", "border", 0, 1, 27)), "UnwrapDefault");

    // New content.
    ASSERT_TRUE(m_Doc->SetContent("<PEXIL_XML_FUNCTION><input type=\"Unwrap UVW\"><action mode=\"border\" "
                                  "selection=\"0\" press=\"1\" modifiers=\"27\" action=\"Fresh\"/></input>"
                                  "</PEXIL_XML_FUNCTION>"));
    // The same key was answered with "UnwrapDefault" just before, so an answer kept across
    // SetContent would be seen here.
    EXPECT_EQ(Found(m_Doc->FindAction("Unwrap UVW", "border", 0, 1, 27)), "Fresh");
}

// Modifiers default to 3, the other numbers to 0 and the texts to empty. A null node gives the
// same defaults, so a record can be read without checking its action first.
TEST(ValdruneActionTest, MissingAttributesGiveTheirDefaults)
{
    QDomDocument document;
    QDomElement action = document.createElement("action");
    action.setAttribute("press", "2");
    ValdruneAction record(1108, "id", "Edit Poly", action);
    EXPECT_EQ(record.GetPress(), 2);
    EXPECT_EQ(record.GetModifiers(), 3);
    EXPECT_EQ(record.GetSelection(), 0);
    EXPECT_EQ(record.GetMode(), "");
    EXPECT_EQ(record.GetGroup(), "");

    // With no action behind it, the record still returns the kind and the class name given to the
    // constructor.
    ValdruneAction empty(1107, "id", "Edit Poly", QDomNode());
    EXPECT_EQ(empty.GetPress(), 0);
    EXPECT_EQ(empty.GetModifiers(), 3);
    EXPECT_EQ(empty.GetSelection(), 0);
    EXPECT_EQ(empty.GetMode(), "");
    EXPECT_EQ(empty.GetGroup(), "");
    EXPECT_EQ(empty.GetKind(), 1107);
    EXPECT_EQ(empty.GetModifierClassName(), "Edit Poly");
}

} // namespace
