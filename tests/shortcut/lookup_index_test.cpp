// FindAction answers from an index built one input and mode at a time; its
// answers must be those of a plain scan of every action in document order,
// also for shapes the editor never writes: two inputs of the same type, an
// input inside another, actions deeper than an input's children, missing
// attributes, and after edits between lookups.
#include <QDomElement>
#include <QStringList>

#include "shortcut_support.h"

using namespace shortcut_test;
using ValdruneQt::XmlFunctionQt;

namespace {

class LookupIndexTest : public TestBase {};

// The first action in document order whose parent is an input of the type
// and whose key parts match; "<none>" when there is none.
QString ScanFor(const XmlFunctionQt& doc, const QString& input, const QString& mode, int selection, int press,
                int modifiers)
{
    auto number = [](const QDomElement& e, const char* name) {
        bool ok = false;
        const int value = e.attribute(name).toInt(&ok, 10);
        return ok ? value : 0;
    };
    for (const QDomElement& action : Elements(doc.GetDocument(), "action")) {
        const QDomElement parent = action.parentNode().toElement();
        if (parent.isNull() || parent.tagName() != "input" || parent.attribute("type") != input)
            continue;
        if (action.attribute("mode") == mode && number(action, "selection") == selection &&
            number(action, "press") == press && number(action, "modifiers") == modifiers)
            return action.attribute("action");
    }
    return QString("<none>");
}

QString Found(const QDomNode& node)
{
    return node.isNull() ? QString("<none>") : node.toElement().attribute("action");
}

const char* const kAwkward = R"(<?xml version="1.0"?>
<PEXIL_XML_FUNCTION>
  <properties name="Index" id="1" dependent="1108"/>
  <input type="Edit Poly">
    <modes><mode name="vertex"><action mode="vertex" selection="0" press="1" modifiers="3" action="in-tree"/></mode></modes>
    <action mode="vertex" selection="0" press="2" modifiers="3" action="outer-1"/>
    <input type="Edit Poly">
      <action mode="vertex" selection="0" press="1" modifiers="3" action="inner-1"/>
      <action mode="vertex" selection="0" press="2" modifiers="3" action="inner-2"/>
    </input>
    <action mode="vertex" selection="0" press="1" modifiers="3" action="outer-2"/>
    <action mode="edge" selection="1" modifiers="7" action="no-press"/>
  </input>
  <input type="Edit Poly">
    <action mode="vertex" selection="0" press="3" modifiers="3" action="second-input"/>
    <action mode="vertex" selection="0" press="2" modifiers="3" action="second-dup"/>
  </input>
  <input type="Unwrap UVW">
    <action mode="vertex" selection="0" press="1" modifiers="3" action="unwrap"/>
    <action mode="vertex" selection="0" press="1" modifiers="3" action="unwrap-dup"/>
    <action selection="0" press="1" modifiers="3" action="no-mode"/>
  </input>
  <input>
    <action mode="vertex" selection="0" press="1" modifiers="3" action="untyped"/>
  </input>
</PEXIL_XML_FUNCTION>
)";

struct Key {
    const char* input;
    const char* mode;
    int selection;
    int press;
    int modifiers;
};

const Key kKeys[] = {
    {"Edit Poly", "vertex", 0, 1, 3},  {"Edit Poly", "vertex", 0, 2, 3},  {"Edit Poly", "vertex", 0, 3, 3},
    {"Edit Poly", "edge", 1, 0, 7},    {"Edit Poly", "edge", 1, 1, 7},    {"Unwrap UVW", "vertex", 0, 1, 3},
    {"Unwrap UVW", "", 0, 1, 3},       {"", "vertex", 0, 1, 3},           {"No modifier", "vertex", 0, 1, 3},
    {"Edit Poly", "polygon", 0, 1, 3},
};

TEST_F(LookupIndexTest, AnswersAsAScanInDocumentOrder)
{
    const auto doc = FromText(kAwkward);
    // The oracle on its own: the inner input's action comes before the
    // outer input's later one; the action inside the tree is no variant.
    EXPECT_EQ(ScanFor(*doc, "Edit Poly", "vertex", 0, 1, 3), "inner-1");
    EXPECT_EQ(ScanFor(*doc, "Edit Poly", "vertex", 0, 2, 3), "outer-1");
    // Twice each: the first lookup of an input and mode builds its part of
    // the index, the second reads it.
    for (int round = 0; round < 2; ++round)
        for (const Key& k : kKeys)
            EXPECT_EQ(Found(doc->FindAction(k.input, k.mode, k.selection, k.press, k.modifiers)),
                      ScanFor(*doc, k.input, k.mode, k.selection, k.press, k.modifiers))
                << k.input << "/" << k.mode << "/" << k.selection << "/" << k.press << "/" << k.modifiers
                << " round " << round;
}

TEST_F(LookupIndexTest, FollowsEditsBetweenLookups)
{
    const auto doc = FromText(kAwkward);
    for (const Key& k : kKeys)
        doc->FindAction(k.input, k.mode, k.selection, k.press, k.modifiers);
    // Re-key a variant of an input already indexed, move one into a mode
    // not indexed yet, and remove another.
    auto named = [&doc](const char* text) {
        for (const QDomElement& action : Elements(doc->GetDocument(), "action"))
            if (action.attribute("action") == text)
                return action;
        return QDomElement();
    };
    ASSERT_TRUE(doc->SetAttributeValue(named("unwrap"), "press", "4"));
    ASSERT_TRUE(doc->SetAttributeValue(named("second-input"), "mode", "polygon"));
    ASSERT_TRUE(doc->SetAttributeValue(named("second-input"), "press", "1"));
    ASSERT_TRUE(doc->DeleteAction("Edit Poly", "vertex", 0, 1, 3));
    for (const Key& k : kKeys)
        EXPECT_EQ(Found(doc->FindAction(k.input, k.mode, k.selection, k.press, k.modifiers)),
                  ScanFor(*doc, k.input, k.mode, k.selection, k.press, k.modifiers))
            << k.input << "/" << k.mode << "/" << k.selection << "/" << k.press << "/" << k.modifiers;
    EXPECT_EQ(Found(doc->FindAction("Unwrap UVW", "vertex", 0, 4, 3)), "unwrap");
    EXPECT_EQ(Found(doc->FindAction("Edit Poly", "polygon", 0, 1, 3)), "second-input");
    EXPECT_EQ(Found(doc->FindAction("Unwrap UVW", "vertex", 0, 1, 3)), "unwrap-dup");
}

// Shapes where the inputs under the root are not all the inputs a freshly
// read file holds; the first lookup straight after the read must still answer
// as the scan (the read counts the input tags so that it can skip the walk of
// the whole tree only when the root's inputs are all of them).
const char* const kHiddenInputs[] = {
    // An input of the same type inside the tree of a root input, before the
    // root input's own action.
    R"(<?xml version="1.0"?>
<PEXIL_XML_FUNCTION>
  <properties name="Hidden" id="2" dependent="1108"/>
  <input type="Edit Poly">
    <modes><mode name="vertex"><selection name="0"><modifiers name="3"><press name="1">
      <input type="Edit Poly"><action mode="vertex" selection="0" press="1" modifiers="3" action="deep"/></input>
    </press></modifiers></selection></mode></modes>
    <action mode="vertex" selection="0" press="1" modifiers="3" action="root-input"/>
  </input>
</PEXIL_XML_FUNCTION>
)",
    // The only input of its type lies inside the properties.
    R"(<?xml version="1.0"?>
<PEXIL_XML_FUNCTION>
  <properties name="Hidden" id="3" dependent="1108"><input type="Unwrap UVW"><action mode="vertex" selection="0" press="1" modifiers="3" action="in-properties"/></input></properties>
  <input type="Edit Poly">
    <action mode="vertex" selection="0" press="1" modifiers="3" action="root-input"/>
  </input>
</PEXIL_XML_FUNCTION>
)",
    // The root itself is an input, with an input under it.
    R"(<?xml version="1.0"?>
<input type="Edit Poly">
  <input type="Edit Poly"><action mode="vertex" selection="0" press="1" modifiers="3" action="child"/></input>
  <action mode="vertex" selection="0" press="2" modifiers="3" action="under-root"/>
</input>
)",
    // Input tags in a comment and a CDATA section, and a name that only
    // begins with "input": none of them is an input element.
    R"(<?xml version="1.0"?>
<PEXIL_XML_FUNCTION>
  <!-- <input type="Edit Poly"> -->
  <properties name="Hidden" id="4" dependent="1108"><![CDATA[<input type="Edit Poly">]]></properties>
  <inputs type="Edit Poly"><action mode="vertex" selection="0" press="1" modifiers="3" action="in-inputs"/></inputs>
  <input type="Edit Poly">
    <action mode="vertex" selection="0" press="1" modifiers="3" action="root-input"/>
  </input>
</PEXIL_XML_FUNCTION>
)",
    // A declaration whose entity holds an input: whatever the reader makes
    // of it, the lookup answers as the scan of the tree it made.
    R"(<?xml version="1.0"?>
<!DOCTYPE PEXIL_XML_FUNCTION [
<!ENTITY more "<input type='Edit Poly'><action mode='vertex' selection='0' press='1' modifiers='3' action='from-entity'/></input>">
]>
<PEXIL_XML_FUNCTION>
  <properties name="Hidden" id="5" dependent="1108">&more;</properties>
  <input type="Edit Poly">
    <action mode="vertex" selection="0" press="1" modifiers="3" action="root-input"/>
  </input>
</PEXIL_XML_FUNCTION>
)",
    // Two root inputs of one type and nothing hidden.
    R"(<?xml version="1.0"?>
<PEXIL_XML_FUNCTION>
  <properties name="Hidden" id="6" dependent="1108"/>
  <input type="Edit Poly"><action mode="vertex" selection="0" press="2" modifiers="3" action="first"/></input>
  <input type="Edit Poly"><action mode="vertex" selection="0" press="1" modifiers="3" action="second"/></input>
</PEXIL_XML_FUNCTION>
)",
};

const Key kHiddenKeys[] = {
    {"Edit Poly", "vertex", 0, 1, 3},
    {"Edit Poly", "vertex", 0, 2, 3},
    {"Unwrap UVW", "vertex", 0, 1, 3},
};

TEST_F(LookupIndexTest, FirstLookupAfterAReadSeesInputsAnywhere)
{
    // The oracle on its own: the hidden inputs are there to be found.
    EXPECT_EQ(ScanFor(*FromText(kHiddenInputs[0]), "Edit Poly", "vertex", 0, 1, 3), "deep");
    EXPECT_EQ(ScanFor(*FromText(kHiddenInputs[1]), "Unwrap UVW", "vertex", 0, 1, 3), "in-properties");
    EXPECT_EQ(ScanFor(*FromText(kHiddenInputs[2]), "Edit Poly", "vertex", 0, 1, 3), "child");
    EXPECT_EQ(ScanFor(*FromText(kHiddenInputs[3]), "Edit Poly", "vertex", 0, 1, 3), "root-input");
    EXPECT_EQ(ScanFor(*FromText(kHiddenInputs[5]), "Edit Poly", "vertex", 0, 1, 3), "second");
    int shape = 0;
    for (const char* text : kHiddenInputs) {
        for (const Key& k : kHiddenKeys) {
            // A fresh read for each key: every lookup is the first.
            const auto doc = FromText(text);
            EXPECT_EQ(Found(doc->FindAction(k.input, k.mode, k.selection, k.press, k.modifiers)),
                      ScanFor(*doc, k.input, k.mode, k.selection, k.press, k.modifiers))
                << "shape " << shape << ": " << k.input << "/" << k.mode << "/" << k.press;
        }
        ++shape;
    }
}

TEST_F(LookupIndexTest, FirstLookupAfterAReadFollowsEditsBeforeIt)
{
    // Edits between the read and the first lookup: an input appended deep in
    // the tree through a member, one through the DOM (which then calls
    // InvalidateLookups), and the whole content replaced.
    {
        const auto doc = FromText(kHiddenInputs[3]);
        QDomElement properties = doc->GetPropertiesElement();
        QDomElement input = doc->GetDocument().createElement("input");
        input.setAttribute("type", "Edit Poly");
        properties.appendChild(input);
        QDomElement action = doc->GetDocument().createElement("action");
        input.appendChild(action);
        ASSERT_TRUE(doc->SetAttributeValue(action, "mode", "vertex"));
        ASSERT_TRUE(doc->SetAttributeValue(action, "selection", "0"));
        ASSERT_TRUE(doc->SetAttributeValue(action, "press", "1"));
        ASSERT_TRUE(doc->SetAttributeValue(action, "modifiers", "3"));
        ASSERT_TRUE(doc->SetAttributeValue(action, "action", "added"));
        EXPECT_EQ(ScanFor(*doc, "Edit Poly", "vertex", 0, 1, 3), "added");
        EXPECT_EQ(Found(doc->FindAction("Edit Poly", "vertex", 0, 1, 3)), "added");
    }
    {
        const auto doc = FromText(kHiddenInputs[3]);
        QDomElement properties = doc->GetPropertiesElement();
        QDomElement input = doc->GetDocument().createElement("input");
        input.setAttribute("type", "Unwrap UVW");
        QDomElement action = doc->GetDocument().createElement("action");
        action.setAttribute("mode", "vertex");
        action.setAttribute("selection", "0");
        action.setAttribute("press", "1");
        action.setAttribute("modifiers", "3");
        action.setAttribute("action", "direct");
        input.appendChild(action);
        properties.appendChild(input);
        doc->InvalidateLookups();
        EXPECT_EQ(Found(doc->FindAction("Unwrap UVW", "vertex", 0, 1, 3)), "direct");
    }
    {
        const auto doc = FromText(kHiddenInputs[3]);
        ASSERT_TRUE(doc->SetContent(QString::fromUtf8(kHiddenInputs[0])));
        EXPECT_EQ(Found(doc->FindAction("Edit Poly", "vertex", 0, 1, 3)), "deep");
    }
}

TEST_F(LookupIndexTest, TheReadCountsInputTagsNoFewerThanInputs)
{
    for (const char* text : kHiddenInputs) {
        QDomDocument document;
        int counted = -2;
        ValdruneQt::XmlDocumentQt::ReadXml(QByteArray(text), document, nullptr, nullptr, nullptr,
                                           QLatin1String("input"), &counted);
        const int inputs = document.elementsByTagName("input").count();
        if (QByteArray(text).contains("<!DOCTYPE"))
            EXPECT_EQ(counted, -1) << text;
        else
            EXPECT_GE(counted, inputs) << text;
    }
    QDomDocument document;
    int counted = -2;
    ValdruneQt::XmlDocumentQt::ReadXml(QByteArray(kHiddenInputs[0]), document, nullptr, nullptr, nullptr,
                                       QLatin1String("input"), &counted);
    EXPECT_EQ(counted, 2);
    ValdruneQt::XmlDocumentQt::ReadXml(QByteArray(kHiddenInputs[3]), document, nullptr, nullptr, nullptr,
                                       QLatin1String("input"), &counted);
    EXPECT_EQ(counted, 1);
}

} // namespace
