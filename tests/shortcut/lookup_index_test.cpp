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

} // namespace
