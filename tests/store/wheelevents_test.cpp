// The wheel-event set: template, event table, edits, files and export.
#include <QBuffer>
#include <QRegularExpression>

#include "store_test_util.h"
#include "testcontrol.h"

namespace store_test {
namespace {

// Builds wheel-event sets from XML text in memory, from the built-in template or from an export
// file, and checks the event table, the document edits and the files that result. The two lookup
// helpers work on the table, which is nested as category, subcategory, class, action and modifier.
// Many checks turn on the set's clean flag: an edit that changes something clears it, and Save
// relies on it to decide whether there is anything to write. Tests that expect a file from Save
// must therefore change the set first.
class WheelEventsTest : public StoreTest {
protected:
    // Bytes and buffer are locals that end with this call, so the set can use the device only
    // while it is being constructed. The file name merely labels the set here; no file of that
    // name is opened.
    static std::unique_ptr<XmlWheelEventsQt> FromText(const QString& text, const QString& fileName = "set.xml")
    {
        QByteArray bytes = text.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlWheelEventsQt>(fileName, &buffer);
    }

    // Returns null as soon as one level of the path is absent, so a test can check for a missing
    // entry as easily as for a present one. Reading with value() also keeps the lookup from
    // inserting empty entries into the table under test.
    static const WheelEventsLimits* Limits(XmlWheelEventsQt& set, const QString& category, const QString& sub,
                                           const QString& cls, const QString& action, const QString& modifier)
    {
        WheelEventsTable* table = set.GetEventTable();
        WheelEventsCategory* c = table->value(category, nullptr);
        if (!c)
            return nullptr;
        WheelEventsSubcategory* s = c->subcategories.value(sub, nullptr);
        if (!s)
            return nullptr;
        WheelEventsClass* k = s->classes.value(cls, nullptr);
        if (!k)
            return nullptr;
        WheelEventsAction* a = k->actions.value(action, nullptr);
        return a ? a->modifiers.value(modifier, nullptr) : nullptr;
    }

    // Sums the action maps of the classes, so an id that occurs under two classes or subcategories
    // counts twice, while the number of modifiers under an action makes no difference.
    static int CountActions(XmlWheelEventsQt& set)
    {
        int count = 0;
        for (WheelEventsCategory* c : *set.GetEventTable())
            for (WheelEventsSubcategory* s : c->subcategories)
                for (WheelEventsClass* k : s->classes)
                    count += k->actions.size();
        return count;
    }
};

TEST_F(WheelEventsTest, TemplateParsesIntoFiveCategoriesOf27ActionsAnd53Limits)
{
    auto set = FromText(XmlWheelEventsQt::Template());
    EXPECT_TRUE(set->ParseEvents());
    // The list comparison covers order as well as content, so the keys must come out
    // alphabetically.
    EXPECT_EQ(set->GetEventTable()->keys(),
              QStringList({"EPoly Op", "Geometry", "Helpers", "Quenmark", "Splines"}));
    EXPECT_EQ(CountActions(*set), 27);
    // Higher than the action count because one action can hold a limit for each of several
    // modifiers.
    EXPECT_EQ(set->GetEventTable()->CountLimits(), 53);
    EXPECT_EQ(set->GetEventsDocument().documentElement().childNodes().count(), 10); // defaults + 9 classes

    const WheelEventsLimits* inset = Limits(*set, "EPoly Op", "Polygons", "epoly", "Inset", "shift");
    ASSERT_NE(inset, nullptr);
    EXPECT_EQ(inset->attrib, "insetAmount");
    EXPECT_EQ(inset->unit, 1);
    EXPECT_FLOAT_EQ(inset->lowerLimit, 0.0f);
    EXPECT_FLOAT_EQ(inset->upperLimit, 50.0f);
    EXPECT_FLOAT_EQ(inset->increment, 5.0f);

    const WheelEventsLimits* tension = Limits(*set, "EPoly Op", "Edges", "epoly", "ChamferEdge", "alt");
    ASSERT_NE(tension, nullptr);
    EXPECT_EQ(tension->unit, 0);
    // A negative increment is valid and keeps its sign.
    EXPECT_FLOAT_EQ(tension->increment, -0.1f);
    // Lookup goes by exact text, so ids here must be spelled just as the template spells them.
    EXPECT_NE(Limits(*set, "EPoly Op", "Subdivision", "epoly", "Tesselate", "alt"), nullptr);
    EXPECT_NE(Limits(*set, "EPoly Op", "Edges", "epoly", "BridgeBorder", "alt"), nullptr);
    const WheelEventsLimits* spline = Limits(*set, "EPoly Op", "Polygons", "epoly", "ExtrudeAlongSpline", "alt");
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->attrib, "bridgeBias");

    // Numbers are stored as written.
    EXPECT_TRUE(XmlWheelEventsQt::Template().contains("<increment>0.02</increment>"));
    EXPECT_TRUE(XmlWheelEventsQt::Template().startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><events active=\"on\" name=\"Official WheelEvents\">"));
    EXPECT_EQ(set->GetCategoryIcons().size(), 9);
    // The icon key is the category and the subcategory joined without a separator: "EPoly Op" and
    // "Edges".
    EXPECT_EQ(set->GetCategoryIcons().value("EPoly OpEdges"), "ValdrunePolyEdge-32x32");
}

// Three limit texts with the unit and numbers expected from them; numbers holds lower limit, upper
// limit and increment in that order.
struct UnitCase {
    const char* lower;
    const char* upper;
    const char* increment;
    int unit;
    float numbers[3];
};

TEST_F(WheelEventsTest, UnitsAndNumbersFollowThePixelMark)
{
    // In the first row only the upper limit carries px, yet the whole entry gets unit 1, and 50px
    // is read as 50. Without the mark the unit is 0 and fractions survive.
    const UnitCase cases[] = {
        {"0", "50px", "5", 1, {0, 50, 5}},
        {"0px", "50px", "5px", 1, {0, 50, 5}},
        {"-1.5", "2.25", "0.5", 0, {-1.5f, 2.25f, 0.5f}},
        {"0", "50PX", "5", 0, {0, 0, 5}},      // upper case is no pixel mark and no number
        {"abc", "10", "x1", 0, {0, 10, 0}},    // texts that are no number count as 0
    };
    for (const UnitCase& c : cases) {
        const QString text = QStringLiteral("<events active=\"on\"><box category=\"Geometry\"><action id=\"Create\" "
                                            "subcategory=\"Std\"><ctrl><attrib>segs</attrib><lowerLimit>%1</lowerLimit>"
                                            "<upperLimit>%2</upperLimit><increment>%3</increment></ctrl></action>"
                                            "</box></events>")
                                 .arg(c.lower, c.upper, c.increment);
        auto set = FromText(text);
        // The path mirrors the XML: category and subcategory come from attributes, the class from
        // the element name box, the action from its id and the modifier from the element name
        // ctrl. The table can be read without calling ParseEvents first.
        const WheelEventsLimits* limits = Limits(*set, "Geometry", "Std", "box", "Create", "ctrl");
        ASSERT_NE(limits, nullptr) << c.upper;
        EXPECT_EQ(limits->unit, c.unit) << c.upper;
        EXPECT_FLOAT_EQ(limits->lowerLimit, c.numbers[0]) << c.lower;
        EXPECT_FLOAT_EQ(limits->upperLimit, c.numbers[1]) << c.upper;
        EXPECT_FLOAT_EQ(limits->increment, c.numbers[2]) << c.increment;
    }
}

TEST_F(WheelEventsTest, IncompleteEntriesAreSkippedAndTheFirstOfTwoEqualPathsWins)
{
    auto set = FromText(
        "<events>"
        "<defaults category=\"\"/>"
        "<!-- a comment -->"
        "<box category=\"Geometry\"><action id=\"Create\" subcategory=\"Std\">"
        "<ctrl><attrib>widthSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl>"
        "<alt><attrib>lengthSegs</attrib><lowerLimit>1</lowerLimit><upperLimit></upperLimit><increment>1</increment></alt>"
        "</action><action id=\"NoSub\"><ctrl><attrib>a</attrib><lowerLimit>1</lowerLimit><upperLimit>2</upperLimit>"
        "<increment>1</increment></ctrl></action></box>"
        "<box category=\"Geometry\"><action id=\"Create\" subcategory=\"Std\">"
        "<ctrl><attrib>second</attrib><lowerLimit>5</lowerLimit><upperLimit>6</upperLimit><increment>1</increment></ctrl>"
        "<shift><attrib>heightSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>9</upperLimit><increment>1</increment></shift>"
        "</action></box>"
        "</events>");
    // False reports that something was skipped, not that the table is empty: the complete entries
    // are still there.
    EXPECT_FALSE(set->ParseEvents());
    EXPECT_EQ(set->GetEventTable()->keys(), QStringList({"Geometry"}));
    // NoSub lacks a subcategory and the second Create repeats a path, which leaves one action.
    // Merging the two Create actions would also give one; the null for shift below rules that out.
    EXPECT_EQ(CountActions(*set), 1);
    const WheelEventsLimits* ctrl = Limits(*set, "Geometry", "Std", "box", "Create", "ctrl");
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->attrib, "widthSegs");
    EXPECT_EQ(Limits(*set, "Geometry", "Std", "box", "Create", "alt"), nullptr);   // empty upper limit
    EXPECT_EQ(Limits(*set, "Geometry", "Std", "box", "Create", "shift"), nullptr); // dropped with its action
}

TEST_F(WheelEventsTest, NameAndRootAttributes)
{
    auto set = FromText("<events active=\"off\" time=\"12\"/>");
    EXPECT_TRUE(set->IsClean());
    EXPECT_FALSE(set->IsActive());
    EXPECT_EQ(set->GetRootAttribute("time"), "12");
    // Reading the name of a root that has none stores the default name in the set, so this getter
    // clears the clean flag. The second call finds the name in place and leaves the flag alone.
    EXPECT_EQ(set->GetName(), "Official WheelEvents");
    EXPECT_FALSE(set->IsClean());
    set->SetClean(true);
    EXPECT_EQ(set->GetName(), "Official WheelEvents");
    EXPECT_TRUE(set->IsClean());

    EXPECT_TRUE(set->SetRootAttribute("active", "on"));
    EXPECT_FALSE(set->IsClean());
    set->SetClean(true);
    // Setting the value already present still returns true but does not count as an edit.
    EXPECT_TRUE(set->SetRootAttribute("active", "on"));
    EXPECT_TRUE(set->IsClean());
    EXPECT_TRUE(set->IsActive());

    // Malformed XML gives a set without an events root. Getters then return empty text, with no
    // default name added, setting an attribute fails, and the table is empty but not null.
    auto broken = FromText("<events><unclosed>");
    EXPECT_FALSE(broken->HasEventsRoot());
    EXPECT_EQ(broken->GetName(), "");
    EXPECT_EQ(broken->GetRootAttribute("name"), "");
    EXPECT_FALSE(broken->SetRootAttribute("name", "x"));
    EXPECT_FALSE(broken->IsActive());
    EXPECT_TRUE(broken->GetEventTable()->isEmpty());
}

TEST_F(WheelEventsTest, SetAttributeSwitchesUnits)
{
    struct Case {
        const char* before;
        bool world;
        const char* after;
        bool changes;
    };
    // World true strips the px mark; false cuts the fraction without rounding and appends px, so
    // 12.75 becomes 12px and -0.5 keeps its sign as -0px. Text already in the wanted form stays as
    // it is.
    const Case cases[] = {
        {"12.75", false, "12px", true}, {"-0.5", false, "-0px", true}, {"30px", true, "30", true},
        {"30", true, "30", false},      {"30px", false, "30px", false},
    };
    for (const Case& c : cases) {
        auto set = FromText(QStringLiteral("<events><lowerLimit>%1</lowerLimit></events>").arg(c.before));
        // A QDomNode is a handle on shared data, so the text read after the call is that of the
        // edited document.
        QDomNode node = set->GetEventsDocument().elementsByTagName("lowerLimit").item(0);
        set->SetAttribute(node, c.world);
        EXPECT_EQ(node.toElement().text(), c.after) << c.before;
        EXPECT_EQ(set->IsClean(), !c.changes) << c.before;
    }
    auto set = FromText("<events/>");
    QDomNode null;
    set->SetAttribute(null, true);
    EXPECT_TRUE(set->IsClean());
}

TEST_F(WheelEventsTest, NewSetCopiesTheExportFileOrTheTemplate)
{
    // Must come before the export file is written below, because a new set prefers that file to
    // the template.
    XmlWheelEventsQt fromTemplate;
    EXPECT_FALSE(fromTemplate.IsClean());
    EXPECT_EQ(fromTemplate.GetName(), "Official WheelEvents");
    EXPECT_EQ(fromTemplate.GetEventTable()->CountLimits(), 53);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}\\.xml$").match(fromTemplate.GetFileName()).hasMatch());

    ASSERT_TRUE(WriteAll(ExportFile(), WheelEventsText("Exported Set", "55", "off")));
    XmlWheelEventsQt copy;
    // A new set starts out modified even when copied, so a later Save will write it.
    EXPECT_FALSE(copy.IsClean());
    EXPECT_EQ(copy.GetName(), "Exported Set");
    EXPECT_EQ(copy.GetRootAttribute("time"), "55");
    EXPECT_FALSE(copy.IsActive());

    // An export file that holds no set is no start for one: the template is.
    for (const char* noSet : {"<events><broken", "<?xml version=\"1.0\"?><other name=\"x\"/>", ""}) {
        ASSERT_TRUE(WriteAll(ExportFile(), noSet));
        XmlWheelEventsQt fresh;
        EXPECT_TRUE(fresh.HasEventsRoot()) << noSet;
        EXPECT_FALSE(fresh.IsClean()) << noSet;
        EXPECT_EQ(fresh.GetName(), "Official WheelEvents") << noSet;
        EXPECT_EQ(fresh.GetEventTable()->CountLimits(), 53) << noSet;
    }
}

TEST_F(WheelEventsTest, SaveWritesUtf8WithAnIndentOfOneIntoTheWheelEventsFolder)
{
    auto set = FromText(WheelEventsText(QString::fromUtf8("Kl\xC3\xB6tze"), "77"), "abc.xml");
    // This edit clears the clean flag; without it Save would return true and write nothing.
    set->SetRootAttribute("active", "off");
    ASSERT_TRUE(set->Save());
    EXPECT_TRUE(set->IsClean());
    const QByteArray written = ReadAll(WheelEventsDir() + "/abc.xml");
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    // An indent of one means one space per nesting level, hence two before worldunits.
    EXPECT_TRUE(written.contains("\n <defaults>\n  <worldunits>")) << written.left(300).constData();
    EXPECT_TRUE(written.contains("Kl\xC3\xB6tze"));
    EXPECT_EQ(set->GetFullPath(), WheelEventsDir() + "/abc.xml");

    // Read back: the same set.
    QFile file(WheelEventsDir() + "/abc.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    XmlWheelEventsQt again("abc.xml", &file);
    EXPECT_EQ(again.GetName(), QString::fromUtf8("Kl\xC3\xB6tze"));
    EXPECT_FALSE(again.IsActive());
    EXPECT_EQ(again.GetEventTable()->CountLimits(), 53);
}

TEST_F(WheelEventsTest, FailedWritesKeepTheFlagAndReturnTheFileError)
{
    auto set = FromText(WheelEventsText("A", "1"), "blocked.xml");
    // A folder where the file should be: nothing can write it.
    ASSERT_TRUE(QDir().mkpath(WheelEventsDir() + "/blocked.xml"));
    // SaveToFile ignores the clean flag and attempts the write; a nonzero result is the error.
    EXPECT_NE(set->SaveToFile(WheelEventsDir() + "/blocked.xml"), 0);
    EXPECT_TRUE(set->Save()); // no edits: the unchanged clean flag
    set->SetModified();
    EXPECT_FALSE(set->Save());
    // The flag stays cleared after a failure, so the next Save tries again.
    EXPECT_FALSE(set->IsClean());
    platform::test::ClearScriptRuns();
    // Update stops when the write fails, so the host is not told to reload a file that was not
    // written.
    EXPECT_FALSE(set->Update());
    EXPECT_TRUE(platform::test::ScriptTexts().empty());
}

TEST_F(WheelEventsTest, UpdateWritesTheSetAndRunsTheHostScript)
{
    auto set = FromText(WheelEventsText("A", "1"), "upd.xml");
    Valdrune::CreateFolders();
    platform::test::ClearScriptRuns();
    // The set is unedited, yet the file checked below must appear: unlike Save, Update writes a
    // clean set too.
    EXPECT_TRUE(set->Update());
    ASSERT_EQ(platform::test::ScriptRuns().size(), 1u);
    EXPECT_EQ(platform::test::ScriptRuns()[0].text, L"valdruneUserSet.updateWheelEvents()");
    EXPECT_FALSE(platform::test::ScriptRuns()[0].quietErrors);
    EXPECT_TRUE(QFileInfo::exists(WheelEventsDir() + "/upd.xml"));

    platform::test::SetUserSetDefined(false);
    // The result covers the script as well as the file, so Update fails when the host lacks the
    // user set.
    EXPECT_FALSE(set->Update());
}

} // namespace
} // namespace store_test
