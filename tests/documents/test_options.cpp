// Options document "PexilOptions.xml": its starting state, stored files
// (whole, damaged, foreign), switches, the tap window and saving.
#include <QBuffer>
#include <functional>

#include "document_test_util.h"
#include "kxmloptionsqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

// Drives XmlOptionsQt through its public calls and checks what a caller reads back. A document
// named by file starts from the built-in template, and Load then replaces that content with the
// file from the settings folder. A document made by FromText holds just what was parsed, without
// the template. Edits change the DOM tree and clear the clean flag, and a successful Save sets the
// flag again, so the round trip is proved by loading the file into a second document.
// OptionNamesByTitle is the shared table that links the titles used for editing to the names used
// for lookup.
const QString kGeneral = QStringLiteral("general");
const QString kOverrideTitle = QStringLiteral("Override Existing Max Shortcut if a Shortcut is assigned to key");

// The options text that earlier releases started from; its last element is
// not well-formed ("/ >").
const char* const kHistoricStartText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><OPTIONS_XML_PEXIL>\t<options name=\"general\">\t\t"
    "<option name=\"learningoff\" title=\"Deactivate Learning mode for all functions\" active=\"0\"/>\t\t<option "
    "name=\"override\" title=\"Override Existing Max Shortcut if a Shortcut is assigned to key\" active=\"1\"/>\t\t"
    "<option name=\"deactivate\" title=\"Deactivate Project Valdrune\" active=\"0\"/>\t\t<option "
    "name=\"allcategories\" title=\"Open All Categories\" active=\"0\"/>\t\t<option name=\"noverbosity\" title=\"No "
    "Verbosity in listener\" active=\"0\"/>\t\t<option name=\"wheelevents\" title=\"Deactivate MouseWheel + "
    "ModifierKey Events\" active=\"0\"/>\t</options>\t\t<options name = \"tapthreshold\" time = \"300\" / "
    "></OPTIONS_XML_PEXIL>";

// Builds a document from text in memory. The buffer and its bytes are gone on return, so the
// constructor has to finish reading before it ends.
std::unique_ptr<XmlOptionsQt> FromText(const QByteArray& text)
{
    // QBuffer needs a QByteArray it may modify, and a const reference cannot give one. The copy is
    // declared before the buffer so that it is destroyed after it.
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return std::make_unique<XmlOptionsQt>("imported.xml", &buffer);
}

class OptionsTest : public valdrune_test::PluginTest {};

// Load returns false when there is no file, yet the template stays in place and still counts as
// clean, so a first start works without any stored options.
TEST_F(OptionsTest, MissingFileGivesTheStartingState)
{
    XmlOptionsQt options("PexilOptions.xml");
    EXPECT_FALSE(options.Load());
    EXPECT_TRUE(options.IsClean());
    EXPECT_EQ(options.GetDocType(), DOC_TYPE_OPTIONS);
    EXPECT_EQ(options.GetTapThreshold(), 300);
    EXPECT_TRUE(options.GetOptionActive(kGeneral, "override"));
    for (const char* name : {"learningoff", "deactivate", "allcategories", "noverbosity", "wheelevents"}) {
        EXPECT_TRUE(options.HasOption(kGeneral, name)) << name;
        EXPECT_FALSE(options.GetOptionActive(kGeneral, name)) << name;
    }
    EXPECT_FALSE(options.IsDeactivated());
    EXPECT_FALSE(options.IsWheelEventsDeactivated());
    EXPECT_EQ(options.GetOptionElementsByTitle().keys(), OptionNamesByTitle.keys());
    // Equal title lists would still pass with a title attached to the wrong element, so the name
    // behind each title is compared as well.
    for (auto it = OptionNamesByTitle.begin(); it != OptionNamesByTitle.end(); ++it)
        EXPECT_EQ(options.GetOptionElementsByTitle().value(it.key()).attribute("name"), it.value());
}

TEST_F(OptionsTest, StartingStateEqualsWhatEarlierReleasesStartedWith)
{
    QDomDocument historic;
    // The result is not asserted, because the malformed last element can make the parse fail. The
    // comparison uses the tree the parser holds afterwards, whereas the current template has to
    // parse without error.
    historic.setContent(QString::fromUtf8(kHistoricStartText), false);
    QDomDocument current;
    ASSERT_TRUE(current.setContent(XmlOptionsQt::Template(), false));
    // Writing out both trees with the same indent evens out source details such as the spaces in
    // name = "tapthreshold", so just the content is compared.
    EXPECT_EQ(current.toString(1), historic.toString(1));
}

// Loading replaces the template and does not merge with it: "override" is missing from the stored
// file, so it is missing afterwards even though the template has it.
TEST_F(OptionsTest, StoredFileIsReadOverTheTemplate)
{
    ASSERT_TRUE(WriteAll(SettingsFile("PexilOptions.xml"),
                         "<OPTIONS_XML_PEXIL><options name=\"general\">"
                         "<option name=\"deactivate\" title=\"Deactivate Project Valdrune\" active=\"1\"/>"
                         "</options><options name=\"tapthreshold\" time=\"450\"/></OPTIONS_XML_PEXIL>"));
    XmlOptionsQt options("PexilOptions.xml");
    EXPECT_TRUE(options.Load());
    EXPECT_TRUE(options.IsDeactivated());
    EXPECT_FALSE(options.HasOption(kGeneral, "override"));
    EXPECT_EQ(options.GetTapThreshold(), 450);
    EXPECT_EQ(options.GetOptionElementsByTitle().keys(), QStringList{"Deactivate Project Valdrune"});
}

TEST_F(OptionsTest, DamagedFileKeepsWhatWasReadBeforeTheDamage)
{
    XmlOptionsQt fresh("PexilOptions.xml");
    ASSERT_TRUE(fresh.GetOptionActive(kGeneral, "override"));
    // Both values differ from the template (switch off, 300), so the checks below can tell content
    // read from the damaged file from a fallback to the starting state.
    fresh.SetOptionActiveByTitle(kGeneral, "Deactivate Project Valdrune", true);
    fresh.SetTapThreshold(700);
    ASSERT_TRUE(fresh.Save());
    const QByteArray whole = ReadAll(fresh.GetFullPath());
    // The cut falls inside the allcategories tag. The three options before it, learningoff,
    // override and deactivate, are complete; the unfinished one and what follows are lost.
    ASSERT_TRUE(WriteAll(fresh.GetFullPath(), CutAfter(whole, "name=\"allcategories\"")));

    XmlOptionsQt options("PexilOptions.xml");
    // Load still reports success for a file that could be read just in part.
    EXPECT_TRUE(options.Load());
    EXPECT_TRUE(options.GetOptionActive(kGeneral, "override"));
    EXPECT_TRUE(options.IsDeactivated());
    EXPECT_FALSE(options.HasOption(kGeneral, "allcategories"));
    EXPECT_FALSE(options.HasOption(kGeneral, "noverbosity"));
    EXPECT_EQ(options.GetTapThreshold(), 300); // the tap window came after the damage
    EXPECT_EQ(options.GetOptionElementsByTitle().size(), 3);
}

// The first root belongs to a profile, the second to no known document. Neither gets template
// content: "override" reads as off, and the tap window falls back to its default of 300.
TEST_F(OptionsTest, ForeignFileIsNoOptionsDocument)
{
    auto options = FromText("<?xml version=\"1.0\"?><PEXIL_XML_PROFILE><options name=\"general\"/></PEXIL_XML_PROFILE>");
    EXPECT_NE(options->GetDocType(), DOC_TYPE_OPTIONS);
    auto unknown = FromText("<SOMETHING/>");
    EXPECT_EQ(unknown->GetDocType(), DOC_TYPE_UNKNOWN);
    EXPECT_EQ(unknown->GetTapThreshold(), 300);
    EXPECT_FALSE(unknown->GetOptionActive(kGeneral, "override"));
}

// Values are clamped to 50 to 1000 on reading. Text that is no number ends at 50, as a parsed 0
// would, while a missing attribute or element gives the default 300. With two tap elements the
// later one counts, so 120 followed by 640 reads as 640.
TEST_F(OptionsTest, TapWindowIsReadWithinItsBounds)
{
    struct Row {
        const char* text;
        int expected;
    };
    const Row rows[] = {
        {"<O><options name=\"tapthreshold\" time=\"20\"/></O>", 50},
        {"<O><options name=\"tapthreshold\" time=\"5000\"/></O>", 1000},
        {"<O><options name=\"tapthreshold\" time=\"abc\"/></O>", 50},
        {"<O><options name=\"tapthreshold\"/></O>", 300},
        {"<O><options name=\"tapthreshold\" time=\"120\"/><options name=\"tapthreshold\" time=\"640\"/></O>", 640},
        {"<O><options name=\"general\"/></O>", 300},
        {"<O/>", 300},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FromText(row.text)->GetTapThreshold(), row.expected) << row.text;
}

// A switch is on just for the literal text "1". "01" and "true" read as off, although a numeric or
// boolean conversion might accept them.
TEST_F(OptionsTest, SwitchesCountOnlyTheExactOne)
{
    auto options = FromText("<O><options name=\"general\">"
                            "<option name=\"a\" title=\"A\" active=\"1\"/><option name=\"b\" title=\"B\" active=\"01\"/>"
                            "<option name=\"c\" title=\"C\" active=\"true\"/></options>"
                            "<options><option name=\"d\" title=\"D\" active=\"1\"/></options>"
                            "<options name=\"other\"><option name=\"a\" title=\"A\" active=\"0\"/></options></O>");
    EXPECT_TRUE(options->GetOptionActive(kGeneral, "a"));
    EXPECT_TRUE(options->GetOptionActiveByTitle(kGeneral, "A"));
    EXPECT_FALSE(options->GetOptionActive(kGeneral, "b"));
    EXPECT_FALSE(options->GetOptionActive(kGeneral, "c"));
    EXPECT_FALSE(options->HasOption(kGeneral, "d")); // its group has no name
    // An empty group name does not match the group that has no name attribute.
    EXPECT_FALSE(options->HasOption("", "d"));
    // The same option name is on in "general" and off here, so a lookup has to stay within its
    // group.
    EXPECT_FALSE(options->GetOptionActive("other", "a"));
    EXPECT_TRUE(options->HasOption("other", "a"));
    // D is left out because its group has no name, and A is listed once although two groups hold
    // it.
    EXPECT_EQ(options->GetOptionElementsByTitle().keys(), (QStringList{"A", "B", "C"}));
}

// One edit with its expected outcome. The edit runs on a fresh starting document, then cleanAfter
// is compared with the flag, and check looks at the content last.
struct EditCase {
    const char* name;
    std::function<void(XmlOptionsQt&)> edit;
    bool cleanAfter;
    std::function<void(XmlOptionsQt&)> check;
};

TEST_F(OptionsTest, EditsAndTheirCleanFlag)
{
    const EditCase cases[] = {
        {"switch off by title", [](XmlOptionsQt& o) { o.SetOptionActiveByTitle(kGeneral, kOverrideTitle, false); },
         false, [](XmlOptionsQt& o) { EXPECT_FALSE(o.GetOptionActive(kGeneral, "override")); }},
        {"add a known option by title",
         [](XmlOptionsQt& o) {
             // The element is a handle to the node in the document, so detaching it here changes
             // the document itself. The title call that follows must then create the option anew
             // and take its name from the table.
             QDomElement gone = o.GetOptionElementsByTitle().value("No Verbosity in listener");
             gone.parentNode().removeChild(gone);
             o.SetOptionActiveByTitle(kGeneral, "No Verbosity in listener", true);
         },
         false,
         [](XmlOptionsQt& o) {
             EXPECT_TRUE(o.GetOptionActive(kGeneral, "noverbosity"));
             const QDomElement added = o.GetOptionElementsByTitle().value("No Verbosity in listener");
             EXPECT_EQ(added.parentNode().toElement().attribute("name"), "general");
             EXPECT_EQ(added.attribute("name"), "noverbosity");
         }},
        {"add an unknown title", [](XmlOptionsQt& o) { o.SetOptionActiveByTitle(kGeneral, "Something New", true); },
         false,
         [](XmlOptionsQt& o) {
             EXPECT_TRUE(o.GetOptionActiveByTitle(kGeneral, "Something New"));
             // A title that the table does not know still gets an element, but with an empty name.
             // It can be reached by title alone and raises the count from 6 to 7.
             EXPECT_EQ(o.GetOptionElementsByTitle().value("Something New").attribute("name"), "");
             EXPECT_EQ(o.GetOptionElementsByTitle().size(), 7);
         }},
        {"add into a new group", [](XmlOptionsQt& o) { o.SetOptionActiveByTitle("extra", "Open All Categories", true); },
         false,
         [](XmlOptionsQt& o) {
             EXPECT_TRUE(o.GetOptionActive("extra", "allcategories"));
             EXPECT_FALSE(o.GetOptionActive(kGeneral, "allcategories"));
             // The title now exists in two groups, but the index is keyed by title and stays at 6
             // entries.
             EXPECT_EQ(o.GetOptionElementsByTitle().size(), 6);
         }},
        {"tap window stored unclamped", [](XmlOptionsQt& o) { o.SetTapThreshold(20); }, false,
         [](XmlOptionsQt& o) {
             // Clamping happens on reading, not on writing: the attribute keeps "20" while the
             // getter returns 50. Item 1 is the tap element, since the "general" group comes
             // first.
             EXPECT_EQ(o.GetTapThreshold(), 50);
             EXPECT_EQ(o.GetDocument().elementsByTagName("options").item(1).toElement().attribute("time"), "20");
         }},
        {"reset to defaults",
         [](XmlOptionsQt& o) {
             o.SetOptionActiveByTitle(kGeneral, "Extra", true);
             o.SetTapThreshold(800);
             // Setting the flag beforehand means this case shows that a reset does not mark the
             // document as changed. It says nothing about a reset with unsaved edits.
             o.SetClean(true);
             o.ResetToDefaults();
         },
         true,
         [](XmlOptionsQt& o) {
             EXPECT_EQ(o.GetTapThreshold(), 300);
             EXPECT_EQ(o.GetOptionElementsByTitle().keys(), OptionNamesByTitle.keys());
             // The reset builds a new tree, so the title index must point into that one. An entry
             // left over from the old tree would take edits that never reach the saved file.
             EXPECT_EQ(o.GetOptionElementsByTitle().value(kOverrideTitle).ownerDocument(), o.GetDocument());
         }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps edits from leaking into the next one. Load is not
        // called, so the template is the starting point.
        XmlOptionsQt options("PexilOptions.xml");
        c.edit(options);
        EXPECT_EQ(options.IsClean(), c.cleanAfter);
        c.check(options);
    }
}

// Loading removes the template's tap element, so the setter has to create one. 420 lies within the
// bounds and differs from the default 300, so reading it back proves that it was stored.
TEST_F(OptionsTest, TapWindowOnADocumentWithoutOneSurvivesSaveAndLoad)
{
    ASSERT_TRUE(WriteAll(SettingsFile("PexilOptions.xml"), "<OPTIONS_XML_PEXIL><options name=\"general\"/></OPTIONS_XML_PEXIL>"));
    XmlOptionsQt options("PexilOptions.xml");
    ASSERT_TRUE(options.Load());
    options.SetTapThreshold(420);
    ASSERT_TRUE(options.Save());
    EXPECT_TRUE(options.IsClean());

    XmlOptionsQt reloaded("PexilOptions.xml");
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetTapThreshold(), 420);
}

// Empty text leaves a document without a root. The first element that a setter creates then
// becomes the root itself, and the getters must find it there and not just among a root's
// children.
TEST_F(OptionsTest, TapWindowAndGroupOnAnEmptyDocumentBecomeItsRoot)
{
    auto tap = FromText("");
    tap->SetTapThreshold(250);
    EXPECT_EQ(tap->GetRootElement().toElement().tagName(), "options");
    EXPECT_EQ(tap->GetTapThreshold(), 250);

    auto group = FromText("");
    group->SetOptionActiveByTitle(kGeneral, kOverrideTitle, true);
    EXPECT_EQ(group->GetRootElement().toElement().attribute("name"), "general");
    EXPECT_TRUE(group->GetOptionActive(kGeneral, "override"));
}

TEST_F(OptionsTest, FailedSaveIsReported)
{
    // The folder has to be blocked before Save runs. Nothing was edited, so the failed save leaves
    // the flag clean.
    BlockFolder(Valdrune::GetSettingsDir());
    XmlOptionsQt options("PexilOptions.xml");
    EXPECT_FALSE(options.Save());
    EXPECT_TRUE(options.IsClean());
}

} // namespace
