// The indexes behind the profile, options and layout lookups: after any
// edit, a lookup answers what a scan of the document would answer.
#include <QDomElement>
#include <QFile>
#include <QBuffer>
#include <functional>
#include <memory>

#include "document_test_util.h"
#include "kxmllayoutqt.h"
#include "kxmloptionsqt.h"
#include "kxmlprofileqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

// Two different shortcut ids of 32 characters each, so a stale answer can be told from a fresh
// one.
const QString kA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// What a profile's lookups answer for key ids 0..9, read the slow way from
// the DOM (the first element of each key id in document order).
struct ProfileAnswers {
    QStringList functions;
    QList<bool> visual;
    QString time;
    // The comparison macros of GoogleTest need this operator, and the stream operator below lets a
    // failed comparison print both sides.
    bool operator==(const ProfileAnswers& other) const
    {
        return functions == other.functions && visual == other.visual && time == other.time;
    }
};

// The reference answer. It goes through the document's elements anew for each key and calls none
// of the profile's key lookups, so a stale index cannot affect it.
ProfileAnswers Scanned(const XmlProfileQt& profile)
{
    ProfileAnswers answers;
    const QDomDocument& document = profile.GetDocument();
    for (int key = 0; key < 10; ++key) {
        // The marker keeps a key without an assignment apart from one whose function is empty.
        // Looked uses the same word, otherwise the two sides could not be compared.
        QString function = "(none)";
        const QDomNodeList assignments = document.elementsByTagName("assignment");
        for (int i = 0; i < assignments.size(); ++i) {
            const QDomElement element = assignments.item(i).toElement();
            if (element.attribute("key_id").toInt() == key) {
                function = element.attribute("function");
                // Stopping at the first match states the rule for duplicates: the earliest
                // assignment in the document answers for the key.
                break;
            }
        }
        answers.functions << function;
        bool visual = false;
        const QDomNodeList visuals = document.elementsByTagName("visualassignment");
        for (int i = 0; i < visuals.size(); ++i)
            visual = visual || visuals.item(i).toElement().attribute("key_id").toInt() == key;
        answers.visual << visual;
    }
    answers.time = profile.GetPropertiesElement().attribute("time", "");
    return answers;
}

// Gathers the same answers through the profile's own lookups. Calling it also makes the profile do
// its lookups, which the tests use to have them in place before an edit.
ProfileAnswers Looked(const XmlProfileQt& profile)
{
    ProfileAnswers answers;
    for (int key = 0; key < 10; ++key) {
        answers.functions << (profile.HasAssignment(key) ? profile.GetFunctionOfKey(key) : QString("(none)"));
        answers.visual << profile.HasVisualAssignment(key);
    }
    answers.time = profile.GetProperty("time");
    return answers;
}

// It stands in the same namespace as ProfileAnswers, which is how GoogleTest finds it by argument
// type.
std::ostream& operator<<(std::ostream& out, const ProfileAnswers& a)
{
    QStringList visual;
    for (bool v : a.visual)
        visual << (v ? "1" : "0");
    return out << "functions " << a.functions.join(",").toStdString() << " visual " << visual.join("").toStdString()
               << " time " << a.time.toStdString();
}

// Builds an assignment without going through the profile's setters. The element must come from the
// document it will be added to, and it is not part of the tree until the caller inserts it.
QDomElement RawAssignment(QDomDocument& document, int key, const QString& function)
{
    QDomElement element = document.createElement("assignment");
    element.setAttribute("key_id", QString::number(key));
    element.setAttribute("virt", "65");
    element.setAttribute("function", function);
    element.setAttribute("open", "0");
    return element;
}

// Finds the element by a scan, not through the profile's lookups. A QDomElement is a handle to the
// shared node, so changing the returned one changes the profile's document. If no assignment has
// the key, the result is a null element.
QDomElement FirstAssignmentOf(XmlProfileQt& profile, int key)
{
    const QDomNodeList assignments = profile.GetDocument().elementsByTagName("assignment");
    for (int i = 0; i < assignments.size(); ++i)
        if (assignments.item(i).toElement().attribute("key_id").toInt() == key)
            return assignments.item(i).toElement();
    return QDomElement();
}

class LookupIndexTest : public valdrune_test::PluginTest {};

// A profile with keys 1, 2 and 3 assigned and 5 as the visual key.
std::unique_ptr<XmlProfileQt> Assigned()
{
    auto profile = std::make_unique<XmlProfileQt>();
    // The properties need a known time at the start, so the cases that change or replace it have
    // an old value that could wrongly remain.
    profile->SetProperty("time", "111");
    profile->SetAssignment(1, 65, kA, 0);
    profile->SetAssignment(2, 66, kB, 0);
    profile->SetAssignment(3, 67, kA, 1);
    profile->SetVisualAssignment(5);
    return profile;
}

// Each case looks everything up, makes one edit and looks again. The edits go through the
// profile's setters, through the base class, by replacing the whole document and straight into the
// DOM, because each way could leave an index behind in its own manner.
TEST_F(LookupIndexTest, ProfileLookupsSeeEveryEditMadeAfterThem)
{
    struct Case {
        const char* edit;
        std::function<void(XmlProfileQt&)> apply;
    };
    const Case cases[] = {
        {"a new assignment", [](XmlProfileQt& p) { p.SetAssignment(7, 70, kB, 0); }},
        {"an assignment changed", [](XmlProfileQt& p) { p.SetAssignment(2, 66, kA, 0); }},
        {"an assignment removed", [](XmlProfileQt& p) { p.RemoveAssignment(2); }},
        {"the first assignment removed", [](XmlProfileQt& p) { p.RemoveAssignment(1); }},
        {"the last assignment removed", [](XmlProfileQt& p) { p.RemoveAssignment(3); }},
        {"a key's shortcut replaced", [](XmlProfileQt& p) { p.SetFunctionOfKey(3, kB); }},
        {"the visual key moved", [](XmlProfileQt& p) { p.SetVisualAssignment(8); }},
        {"the visual key removed", [](XmlProfileQt& p) { p.RemoveVisualAssignment(5); }},
        {"the time changed", [](XmlProfileQt& p) { p.SetProperty("time", "222"); }},
        {"the key id of an assignment changed through the base",
         [](XmlProfileQt& p) { p.SetNodeAttribute(FirstAssignmentOf(p, 2), "key_id", "9"); }},
        {"the content replaced",
         [](XmlProfileQt& p) {
             // The source profile ends with the lambda, so p has to stand on the text alone.
             // Afterwards key 4 is the one assigned, and keys 1 to 3 must no longer answer.
             XmlProfileQt other;
             other.SetProperty("time", "333");
             other.SetAssignment(4, 68, kB, 0);
             p.SetContent(other.ToString());
         }},
        {"the content copied",
         [](XmlProfileQt& p) {
             XmlProfileQt other;
             other.SetAssignment(6, 69, kA, 0);
             p.CopyContent(&other);
         }},
        {"the document assigned a new one",
         [](XmlProfileQt& p) {
             XmlProfileQt other;
             other.SetAssignment(0, 64, kB, 0);
             // GetDocument gives a reference, so this swaps the document underneath the profile
             // without a call to any of its setters. QDomDocument copies share their tree, and the
             // deep clone keeps p independent of the other profile.
             p.GetDocument() = other.GetDocument().cloneNode(true).toDocument();
         }},
        // Straight into the DOM: appended, removed, re-keyed.
        {"an assignment appended to the root directly",
         [](XmlProfileQt& p) {
             QDomDocument& d = p.GetDocument();
             // The profile is not told about this edit. The next lookup of key 9 has to notice the
             // added element by itself.
             d.documentElement().appendChild(RawAssignment(d, 9, kB));
         }},
        {"an assignment removed directly",
         [](XmlProfileQt& p) {
             QDomElement e = FirstAssignmentOf(p, 2);
             e.parentNode().removeChild(e);
         }},
        {"an assignment re-keyed directly",
         [](XmlProfileQt& p) { FirstAssignmentOf(p, 1).setAttribute("key_id", "4"); }},
        {"an assignment inserted in the middle directly, then announced",
         [](XmlProfileQt& p) {
             QDomDocument& d = p.GetDocument();
             QDomElement second = FirstAssignmentOf(p, 2);
             // The document now holds the keys 1, 3, 2, 3. Key 3 must change its answer from kA to
             // kB, because the inserted element comes before the old one, although the first and
             // last assignments are the same as before.
             d.documentElement().insertBefore(RawAssignment(d, 3, kB), second);
             // Among the direct edits this is the one that announces itself. Code that inserts in
             // the middle by hand has to make this call before the next lookup.
             p.InvalidateLookups();
         }},
    };
    for (const Case& c : cases) {
        // A fresh profile for each case, so no edit builds on an earlier one.
        auto profile = Assigned();
        // This comparison is part of the setup too: the lookups must have run before the edit.
        // Without it an index could first be built afterwards and the case would prove nothing.
        ASSERT_EQ(Looked(*profile), Scanned(*profile)) << c.edit;
        c.apply(*profile);
        EXPECT_EQ(Looked(*profile), Scanned(*profile)) << c.edit;
    }
}

TEST_F(LookupIndexTest, ProfileKeyWithTwoAssignmentsAnswersWithTheFirst)
{
    auto profile = Assigned();
    QDomDocument& d = profile->GetDocument();
    // Appended at the end, so key 2 now has kB first and kA second.
    d.documentElement().appendChild(RawAssignment(d, 2, kA));
    EXPECT_EQ(profile->GetFunctionOfKey(2), kB);
    // The first one goes: the second answers.
    profile->RemoveAssignment(2);
    // Removing takes away one element, not each assignment of the key. An index that just dropped
    // the key would answer that nothing is left.
    EXPECT_TRUE(profile->HasAssignment(2));
    EXPECT_EQ(profile->GetFunctionOfKey(2), kA);
    EXPECT_EQ(Looked(*profile), Scanned(*profile));
}

TEST_F(LookupIndexTest, OptionLookupsSeeEveryEditMadeAfterThem)
{
    const QString overrideTitle = "Override Existing Max Shortcut if a Shortcut is assigned to key";
    // Fetches an option's element as a handle to the live node, so the cases can edit the document
    // behind the back of the options. A title that is not in the map gives a null element.
    auto element = [](XmlOptionsQt& o, const QString& title) { return o.GetOptionElementsByTitle().value(title); };
    struct Case {
        const char* edit;
        std::function<void(XmlOptionsQt&)> apply;
        // The three expected answers after the edit. An option that cannot be found also counts as
        // inactive, so the rows without the override have false in both columns.
        bool hasOverride;
        bool overrideActive;
        // The lookup goes by name, not by title. Adding "Extra" by title does not make an option
        // named "extra" active, whereas the element appended by hand carries that name and does.
        bool extraActive;
    };
    const Case cases[] = {
        {"switched off by title", [&](XmlOptionsQt& o) { o.SetOptionActiveByTitle("general", overrideTitle, false); },
         true, false, false},
        {"switched off on the dialog's element",
         [&](XmlOptionsQt& o) { element(o, overrideTitle).setAttribute("active", "0"); }, true, false, false},
        {"a new option added", [](XmlOptionsQt& o) { o.SetOptionActiveByTitle("general", "Extra", true); }, true, true,
         false},
        {"an option appended directly",
         [&](XmlOptionsQt& o) {
             // Name and title are set separately, since the lookup checked below uses the name
             // "extra".
             QDomElement option = o.GetDocument().createElement("option");
             option.setAttribute("name", "extra");
             option.setAttribute("title", "Extra");
             option.setAttribute("active", "1");
             element(o, overrideTitle).parentNode().appendChild(option);
         },
         true, true, true},
        {"the option renamed directly", [&](XmlOptionsQt& o) { element(o, overrideTitle).setAttribute("name", "other"); },
         false, false, false},
        {"the option's group renamed directly",
         [&](XmlOptionsQt& o) { element(o, overrideTitle).parentNode().toElement().setAttribute("name", "x"); }, false,
         false, false},
        {"the option removed directly",
         [&](XmlOptionsQt& o) {
             // The handle keeps the removed element alive, but it is no longer in the document and
             // must not be found through an old index.
             QDomElement option = element(o, overrideTitle);
             option.parentNode().removeChild(option);
         },
         false, false, false},
        {"the content replaced",
         [](XmlOptionsQt& o) {
             // Both answers turn round at once: the override goes from on to off, and "extra" goes
             // from missing to active.
             o.SetContent("<OPTIONS_XML_PEXIL><options name=\"general\"><option name=\"override\" active=\"0\"/>"
                          "<option name=\"extra\" active=\"1\"/></options></OPTIONS_XML_PEXIL>");
         },
         true, false, true},
        {"back to the defaults after a switch",
         [&](XmlOptionsQt& o) {
             // The switch comes first so that the reset has something to undo. The override has to
             // read as active again.
             o.SetOptionActiveByTitle("general", overrideTitle, false);
             o.ResetToDefaults();
         },
         true, true, false},
    };
    for (const Case& c : cases) {
        XmlOptionsQt options("o.xml");
        // These two lookups check the defaults and also make sure that lookups have taken place
        // before the edit.
        ASSERT_TRUE(options.GetOptionActive("general", "override")) << c.edit;
        ASSERT_FALSE(options.GetOptionActive("general", "extra")) << c.edit;
        c.apply(options);
        EXPECT_EQ(options.HasOption("general", "override"), c.hasOverride) << c.edit;
        EXPECT_EQ(options.GetOptionActive("general", "override"), c.overrideActive) << c.edit;
        EXPECT_EQ(options.GetOptionActive("general", "extra"), c.extraActive) << c.edit;
    }
}

TEST_F(LookupIndexTest, OptionsReadFromTheirFileAfterALookup)
{
    XmlOptionsQt options("PexilOptions.xml");
    ASSERT_TRUE(options.GetOptionActive("general", "override"));
    options.SetOptionActiveByTitle("general", "Override Existing Max Shortcut if a Shortcut is assigned to key",
                                   false);
    ASSERT_TRUE(options.Save());
    XmlOptionsQt reader("PexilOptions.xml");
    // The reader answers from its defaults here, before it has read the file. Load must then
    // discard that answer, as the stored file has the option switched off.
    ASSERT_TRUE(reader.GetOptionActive("general", "override"));
    ASSERT_TRUE(reader.Load());
    EXPECT_FALSE(reader.GetOptionActive("general", "override"));
}

// The layout has two keys with code 65, two with id 1, a key without a code and a key nested in a
// group.
TEST_F(LookupIndexTest, LayoutLookupsAnswerAsAScanWithTheFirstKeyWinning)
{
    QByteArray text = "<PEXIL_KBD_LAYOUT><properties name=\"L\"/>"
                      "<key id=\"1\" virt=\"65\" text=\"A\"/><key id=\"2\" virt=\"65\" text=\"A2\"/>"
                      "<key id=\"1\" virt=\"66\" text=\"B\"/><key id=\"3\" text=\"none\"/>"
                      "<group><key id=\"4\" virt=\"67\" text=\"C\"/></group></PEXIL_KBD_LAYOUT>";
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    XmlLayoutQt layout(&buffer, "l.xml");
    struct Case {
        int virt;
        int keyId;
    };
    // Code 65 belongs to ids 1 and 2 and gives 1. Code 66 sits on the second element of id 1 and
    // gives 1 as well. Code 67 is found inside the group, 0 finds the key without a code, and 68
    // is not there.
    for (const Case& c : {Case{65, 1}, Case{66, 1}, Case{67, 4}, Case{0, 3}, Case{68, -1}})
        EXPECT_EQ(layout.GetKeyIdByVirt(c.virt), c.keyId) << c.virt;
    // Id 1 stands for the codes 65 and 66, and the first element supplies both its code and its
    // text.
    EXPECT_EQ(layout.GetVirtByKeyId(1), 65);
    EXPECT_EQ(layout.GetKeyText(1), "A");
    EXPECT_EQ(layout.GetVirtByKeyId(3), 0);
    EXPECT_EQ(layout.GetVirtByKeyId(4), 67);
    EXPECT_EQ(layout.GetVirtByKeyId(9), -1);
    EXPECT_EQ(layout.GetKeyText(9), "");
}

} // namespace

// Every edit moves a document's revision on (the keyboard hook keeps its
// answers while the revisions hold); reading leaves it alone.
TEST_F(LookupIndexTest, EveryEditMovesTheRevisionOnAndReadsDoNot)
{
    XmlProfileQt profile;
    quint64 last = profile.Revision();
    // Tells whether the revision differs from the one seen at the previous call and then remembers
    // the new one. Each check therefore covers just the steps since the last check, and a second
    // call in a row must give false.
    auto moved = [&last](const XmlDocumentQt& document) {
        const bool changed = document.Revision() != last;
        last = document.Revision();
        return changed;
    };
    // The first lookups may have to build an index, and even that must not count as an edit.
    EXPECT_EQ(profile.GetFunctionOfKey(1), QString());
    EXPECT_FALSE(profile.HasVisualAssignment(1));
    EXPECT_FALSE(moved(profile)) << "lookups";
    ASSERT_TRUE(profile.SetAssignment(1, 65, kA, 0));
    EXPECT_TRUE(moved(profile)) << "new assignment";
    // The same key with another function, so this changes an existing assignment where the call
    // before added one.
    ASSERT_TRUE(profile.SetAssignment(1, 65, kB, 0));
    EXPECT_TRUE(moved(profile)) << "assignment changed";
    profile.SetFunctionOfKey(1, kA);
    EXPECT_TRUE(moved(profile)) << "SetFunctionOfKey";
    profile.SetOpen(1, true);
    EXPECT_TRUE(moved(profile)) << "SetOpen";
    ASSERT_TRUE(profile.SetVisualAssignment(2));
    EXPECT_TRUE(moved(profile)) << "visual assignment";
    ASSERT_TRUE(profile.SetProperty("time", "123"));
    EXPECT_TRUE(moved(profile)) << "SetProperty";
    ASSERT_TRUE(profile.SetNodeAttribute(profile.GetPropertiesElement(), "name", "x"));
    EXPECT_TRUE(moved(profile)) << "SetNodeAttribute";
    // Nothing in the document has changed here. The call alone moves the revision, which is how an
    // edit made directly in the DOM becomes visible to whoever compares revisions.
    profile.InvalidateLookups();
    EXPECT_TRUE(moved(profile)) << "InvalidateLookups after a direct edit";
    ASSERT_TRUE(profile.SetContent(XmlProfileQt::Template()));
    EXPECT_TRUE(moved(profile)) << "SetContent";
    // Nothing happened since the check before, so this confirms that asking for the revision does
    // not move it.
    EXPECT_FALSE(moved(profile));

    XmlProfileQt other;
    // With distinct revisions, a holder of cached answers notices a change to another document by
    // comparing the number alone.
    EXPECT_NE(other.Revision(), profile.Revision()) << "no two documents share a revision";

    XmlOptionsQt options("options-revision.xml");
    // The remembered value must be taken from the new document first. Otherwise the next check
    // would compare the options with the profile and pass without any edit.
    last = options.Revision();
    // The default options already have this option switched on, as the tests above show. Setting
    // it to the value it has still has to move the revision.
    options.SetOptionActiveByTitle("general", "Override Existing Max Shortcut if a Shortcut is assigned to key", true);
    EXPECT_TRUE(moved(options)) << "new option";
    EXPECT_TRUE(options.GetOptionActive("general", "override"));
    EXPECT_FALSE(moved(options)) << "option lookup";
    options.SetOptionActiveByTitle("general", "Override Existing Max Shortcut if a Shortcut is assigned to key", false);
    EXPECT_TRUE(moved(options)) << "option changed";
    options.SetTapThreshold(250);
    EXPECT_TRUE(moved(options)) << "tap threshold";
}
