// Main settings document "Pexil.xml": its starting state, stored files
// (whole, damaged, foreign, empty), selections, quick slots, the two window
// switches and saving.
#include <functional>

#include "document_test_util.h"
#include "kxmlvaldruneqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

// The settings text that earlier releases started from. It is not well-formed
// ("/ >"); a reader keeps what it read before the error.
const char* const kHistoricStartText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><PEXIL_XML_PEXIL>\t<properties> </properties>\t"
    "<profiles selected=\"0\">\t\t<quick name=\"0\" selected=\"0\" active=\"0\" />\t\t<quick name=\"1\" selected=\"0\" "
    "active=\"0\" />\t\t<quick name=\"2\" selected=\"0\" active=\"0\" />\t\t<quick name=\"3\" selected=\"0\" "
    "active=\"0\" />\t\t<quick name=\"4\" selected=\"0\" active=\"0\" />\t\t<quick name=\"5\" selected=\"0\" "
    "active=\"0\" />\t</profiles>\t<functions selected=\"0\">\t</functions>\t<layouts selected=\"QWERTY US\">\t"
    "</layouts>\t<voice_language selected=\"en-US\">\t</voice_language>\t<wheelevents selected=\"0\">\t"
    "</wheelevents>\t<position posx=\"60\" posy=\"60\" posw=\"1404\" posh=\"744\"/>\t<main_topmost selected = \"0\" / "
    ">\t<main_tabssync selected = \"1\" / ></PEXIL_XML_PEXIL>";

// Built to catch shortcuts in the lookups: slot 2 stands before slot 1, slot 2 has "01" where
// others have "0" or "1", and slot 5 has no selected attribute.
const char* const kSixSlots =
    "<PEXIL_XML_PEXIL><profiles selected=\"P1\">"
    "<quick name=\"0\" selected=\"A\" active=\"0\"/><quick name=\"2\" selected=\"C\" active=\"01\"/>"
    "<quick name=\"1\" selected=\"B\" active=\"1\"/><quick name=\"3\" selected=\"D\" active=\"1\"/>"
    "<quick name=\"4\" selected=\"0\" active=\"0\"/><quick name=\"5\" active=\"0\"/>"
    "</profiles><functions selected=\"F1\"/><wheelevents selected=\"W1\"/>"
    "<main_topmost selected=\"1\"/><main_tabssync selected=\"0\"/></PEXIL_XML_PEXIL>";

class MainSettingsTest : public valdrune_test::PluginTest {
protected:
    // ASSERT_TRUE leaves just this helper when writing fails, and the calling test goes on. Call
    // it before Load, which reads the file.
    void Store(const QByteArray& bytes) { ASSERT_TRUE(WriteAll(SettingsFile("Pexil.xml"), bytes)); }
};

TEST_F(MainSettingsTest, MissingFileGivesTheStartingState)
{
    XmlValdruneQt settings;
    EXPECT_EQ(settings.GetFileName(), "Pexil.xml");
    EXPECT_EQ(settings.GetFullPath(), Valdrune::GetSettingsDir() + "/Pexil.xml");
    // A missing file gives false, yet the document is usable and counts as clean, because the
    // starting state is not an edit.
    EXPECT_FALSE(settings.Load());
    EXPECT_TRUE(settings.IsClean());
    EXPECT_EQ(settings.GetDocType(), DOC_TYPE_UNKNOWN);
    EXPECT_EQ(settings.GetRootElement().toElement().tagName(), "PEXIL_XML_PEXIL");
    EXPECT_EQ(settings.GetSelectedProfile(), "0");
    EXPECT_EQ(settings.GetSelectedFunction(), "0");
    EXPECT_EQ(settings.GetSelectedWheelEvents(), "0");
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(settings.GetQuickProfile(slot), "0");
        EXPECT_FALSE(settings.IsQuickProfileActive(slot));
    }
    // No slot is active at the start, and the answer is then an empty string, not the "0" that an
    // unused slot holds.
    EXPECT_EQ(settings.GetActiveQuickProfile(), "");
    const QDomElement position = settings.GetDocument().elementsByTagName("position").item(0).toElement();
    EXPECT_EQ(position.attribute("posw"), "1404");
    EXPECT_EQ(settings.GetDocument().elementsByTagName("layouts").item(0).toElement().attribute("selected"),
              "QWERTY US");
    // The starting state has a main_topmost element but no main_tabssync. That is why the two
    // questions below act differently: the first reads a stored "0" and leaves the document clean,
    // the second has to create its element.
    EXPECT_TRUE(settings.GetDocument().elementsByTagName("main_tabssync").isEmpty());

    EXPECT_FALSE(settings.GetMainTopmost());
    EXPECT_TRUE(settings.IsClean());
    EXPECT_TRUE(settings.GetMainTabsSync()); // created on first question
    EXPECT_FALSE(settings.IsClean());
    EXPECT_EQ(settings.GetDocument().elementsByTagName("main_tabssync").item(0).toElement().attribute("selected"),
              "1");
}

TEST_F(MainSettingsTest, StartingStateEqualsWhatEarlierReleasesStartedWith)
{
    QDomDocument historic;
    // The result is not checked, since parsing this text is expected to fail. What counts is the
    // partial tree it leaves in the document.
    historic.setContent(QString::fromUtf8(kHistoricStartText), false);
    QDomDocument current;
    ASSERT_TRUE(current.setContent(XmlValdruneQt::Template(), false));
    // Both trees are written out with the same indent, so the comparison is about content and not
    // about the spacing of the source texts.
    EXPECT_EQ(current.toString(1), historic.toString(1));
}

TEST_F(MainSettingsTest, StoredFileIsRead)
{
    Store(kSixSlots);
    XmlValdruneQt settings;
    EXPECT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetSelectedProfile(), "P1");
    EXPECT_EQ(settings.GetSelectedFunction(), "F1");
    EXPECT_EQ(settings.GetSelectedWheelEvents(), "W1");
    // Slots go by name, not by position.
    EXPECT_EQ(settings.GetQuickProfile(1), "B");
    EXPECT_EQ(settings.GetQuickProfile(2), "C");
    // Slot 5 exists but has no selected attribute, which reads as an empty string.
    EXPECT_EQ(settings.GetQuickProfile(5), "");
    EXPECT_TRUE(settings.IsQuickProfileActive(2)); // "01" is not 0
    // Slot 2 with "01" comes earlier in the document and counts as active in the check above, but
    // this search skips it. The result is therefore B and not C.
    EXPECT_EQ(settings.GetActiveQuickProfile(), "B"); // the first that is exactly "1"
    // Slots outside 0 to 5 are answered quietly, with false here and an empty string for slot 6.
    EXPECT_FALSE(settings.IsQuickProfileActive(-1));
    EXPECT_EQ(settings.GetQuickProfile(6), "");
    EXPECT_TRUE(settings.GetMainTopmost());
    EXPECT_FALSE(settings.GetMainTabsSync());
    // Both switches are stored in this file, so asking for them created nothing.
    EXPECT_TRUE(settings.IsClean());
}

TEST_F(MainSettingsTest, DamagedFileKeepsWhatWasReadBeforeTheDamage)
{
    // The slots 0, 2 and 1 are complete and the fourth breaks off. Everything after it is lost,
    // including the selected shortcut and the two switches.
    Store(CutAfter(kSixSlots, "<quick name=\"1\" selected=\"B\" active=\"1\"/><quick name=\"3\""));
    XmlValdruneQt settings;
    // Load reports true for a damaged file as well, so its result does not tell whether the
    // content was complete.
    EXPECT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetSelectedProfile(), "P1");
    // The search for the active slot works with however many slots there are, unlike
    // GetQuickProfile below.
    EXPECT_EQ(settings.GetActiveQuickProfile(), "B");
    // Only three slots survived: the slot operations need all six.
    EXPECT_EQ(settings.GetQuickProfile(0), "");
    EXPECT_EQ(settings.GetSelectedFunction(), "");
    // The switches were lost: asking creates them under the kept root.
    EXPECT_TRUE(settings.GetMainTopmost());
    EXPECT_FALSE(settings.IsClean());
    EXPECT_EQ(settings.GetDocument().elementsByTagName("main_topmost").size(), 1);
}

TEST_F(MainSettingsTest, ForeignOrEmptyFileOffersNothingToEdit)
{
    // Well-formed XML with another root, an empty file and plain text. All three can be read from
    // disk, so Load gives true, but none yields the expected root element.
    const QByteArray files[] = {"<?xml version=\"1.0\"?><PEXIL_XML_PROFILE><profiles selected=\"X\"/></PEXIL_XML_PROFILE>",
                                "", "not xml at all"};
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.constData());
        Store(bytes);
        XmlValdruneQt settings;
        EXPECT_TRUE(settings.Load());
        EXPECT_NE(settings.GetRootElement().toElement().tagName(), "PEXIL_XML_PEXIL");
        // The switches still answer with true, but without the right root they have no place to be
        // stored. The checks below make sure that asking did not add them to a foreign document.
        EXPECT_TRUE(settings.GetMainTopmost());
        EXPECT_TRUE(settings.GetMainTabsSync());
        EXPECT_TRUE(settings.GetDocument().elementsByTagName("main_topmost").isEmpty());
        EXPECT_TRUE(settings.GetDocument().elementsByTagName("main_tabssync").isEmpty());
        EXPECT_EQ(settings.GetQuickProfile(0), "");
    }
}

// One edit on a given file, the clean flag expected straight after it, and a check of the result.
struct EditCase {
    const char* name;
    const char* file;
    std::function<void(XmlValdruneQt&)> edit;
    bool cleanAfter;
    std::function<void(XmlValdruneQt&)> check;
};

TEST_F(MainSettingsTest, EditsAndTheirCleanFlag)
{
    // One slot short of the six that the slot operations need, with slot 0 active.
    const char* const kFiveSlots =
        "<PEXIL_XML_PEXIL><quick name=\"0\" selected=\"A\" active=\"1\"/><quick name=\"1\" selected=\"B\" active=\"0\"/>"
        "<quick name=\"2\" selected=\"0\" active=\"0\"/><quick name=\"3\" selected=\"0\" active=\"0\"/>"
        "<quick name=\"4\" selected=\"0\" active=\"0\"/></PEXIL_XML_PEXIL>";
    // Both elements are there but lack the selected attribute. This separates a missing attribute
    // from a missing element.
    const char* const kNoSelected = "<PEXIL_XML_PEXIL><profiles/><main_topmost/></PEXIL_XML_PEXIL>";
    const EditCase cases[] = {
        {"select a profile", kSixSlots, [](XmlValdruneQt& s) { s.SetSelectedProfile("P2"); }, false,
         [](XmlValdruneQt& s) { EXPECT_EQ(s.GetSelectedProfile(), "P2"); }},
        {"select the same shortcut again", kSixSlots, [](XmlValdruneQt& s) { s.SetSelectedFunction("F1"); }, false,
         [](XmlValdruneQt& s) { EXPECT_EQ(s.GetSelectedFunction(), "F1"); }},
        {"select a wheel-event set", kSixSlots, [](XmlValdruneQt& s) { s.SetSelectedWheelEvents("W2"); }, false,
         [](XmlValdruneQt& s) { EXPECT_EQ(s.GetSelectedWheelEvents(), "W2"); }},
        {"selection without attribute stores nothing", kNoSelected,
         [](XmlValdruneQt& s) { s.SetSelectedProfile("P2"); }, false, [](XmlValdruneQt& s) {
             // The selection is dropped because there is no attribute to take it, yet the document
             // is no longer clean. A cleared flag does not prove that a value was stored.
             EXPECT_EQ(s.GetSelectedProfile(), "");
             EXPECT_FALSE(s.GetDocument().elementsByTagName("profiles").item(0).toElement().hasAttribute("selected"));
         }},
        {"fill a slot", kSixSlots, [](XmlValdruneQt& s) { s.SetQuickProfile(4, "E"); }, false,
         [](XmlValdruneQt& s) { EXPECT_EQ(s.GetQuickProfile(4), "E"); }},
        {"activate a slot", kSixSlots, [](XmlValdruneQt& s) { s.SetQuickProfileActive(0, true); }, false,
         [](XmlValdruneQt& s) { EXPECT_EQ(s.GetActiveQuickProfile(), "A"); }},
        {"slot 6 is refused", kSixSlots, [](XmlValdruneQt& s) { s.SetQuickProfile(6, "E"); }, true,
         [](XmlValdruneQt& s) { EXPECT_EQ(s.GetQuickProfile(4), "0"); }},
        {"slot -1 is refused", kSixSlots, [](XmlValdruneQt& s) { s.SetQuickProfileActive(-1, true); }, true,
         [](XmlValdruneQt&) {}},
        {"five slots refuse everything", kFiveSlots,
         [](XmlValdruneQt& s) {
             // Slot 1 does exist in this file. Both calls are refused because of the number of
             // slots, and the document stays clean.
             s.SetQuickProfile(1, "Z");
             s.SetQuickProfileActive(1, true);
         },
         true,
         [](XmlValdruneQt& s) {
             EXPECT_EQ(s.GetQuickProfile(0), "");
             EXPECT_FALSE(s.IsQuickProfileActive(0));
             EXPECT_EQ(s.GetActiveQuickProfile(), "A"); // needs no six slots
         }},
        {"topmost off", kSixSlots, [](XmlValdruneQt& s) { s.SetMainTopmost(false); }, false,
         [](XmlValdruneQt& s) { EXPECT_FALSE(s.GetMainTopmost()); }},
        {"tab sync on", kSixSlots, [](XmlValdruneQt& s) { s.SetMainTabsSync(true); }, false,
         [](XmlValdruneQt& s) { EXPECT_TRUE(s.GetMainTabsSync()); }},
        {"switch without value takes one", kNoSelected, [](XmlValdruneQt& s) { s.SetMainTopmost(false); }, false,
         [](XmlValdruneQt& s) {
             // The attribute goes onto the element already there. A second main_topmost would
             // leave two values for one switch.
             EXPECT_EQ(s.GetDocument().elementsByTagName("main_topmost").size(), 1);
             EXPECT_FALSE(s.GetMainTopmost());
         }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.file);
        XmlValdruneQt settings;
        // Loading gives a clean document, so a cleared flag afterwards comes from the edit alone.
        ASSERT_TRUE(settings.Load());
        c.edit(settings);
        // The flag has to be read before the check runs, because asking for a switch can create it
        // and so end the clean state.
        EXPECT_EQ(settings.IsClean(), c.cleanAfter);
        c.check(settings);
    }
}

TEST_F(MainSettingsTest, SaveWritesAWellFormedFileThatReloads)
{
    XmlValdruneQt settings;
    // There is no file yet, so this leaves the starting state, and the false it gives is of no
    // interest here.
    settings.Load();
    settings.SetSelectedProfile("17000000001234");
    settings.SetQuickProfile(3, "17000000001234");
    settings.SetQuickProfileActive(3, true);
    settings.SetMainTabsSync(false);
    ASSERT_TRUE(settings.Save());
    EXPECT_TRUE(settings.IsClean());

    QDomDocument check;
    // A separate parser reads the saved file. This matters because Load also accepts damaged
    // files, so a successful reload would not show that the file is well-formed.
    EXPECT_TRUE(check.setContent(ReadAll(settings.GetFullPath())));

    XmlValdruneQt reloaded;
    EXPECT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetSelectedProfile(), "17000000001234");
    // Slot 3 is the one switched on, so its profile is the active one after the reload.
    EXPECT_EQ(reloaded.GetActiveQuickProfile(), "17000000001234");
    EXPECT_TRUE(reloaded.IsQuickProfileActive(3));
    EXPECT_FALSE(reloaded.GetMainTabsSync());
    // This switch was not touched above, so its "0" from the starting state must have gone through
    // the file.
    EXPECT_FALSE(reloaded.GetMainTopmost());
}

TEST_F(MainSettingsTest, FailedSaveIsReported)
{
    // The folder is blocked before the document is created, so each attempt to save in this test
    // has to fail.
    BlockFolder(Valdrune::GetSettingsDir());
    XmlValdruneQt settings;
    settings.Load();
    EXPECT_FALSE(settings.Save()); // clean, and still a failure
    settings.SetSelectedProfile("X");
    EXPECT_FALSE(settings.Save());
    // A failed save must not mark the document as clean, or the pending selection would look as if
    // it had been stored.
    EXPECT_FALSE(settings.IsClean());
}

} // namespace
