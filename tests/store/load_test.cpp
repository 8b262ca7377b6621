// The start-up load of the core store over settings folders on disk.
#include <unistd.h>

#include "kcatalogue.h"
#include "kxmlmaxkbdx.h"
#include "store_test_util.h"
#include "testcontrol.h"

namespace store_test {
namespace {

// Lays settings files out on disk, runs Valdrune::Init() over them and checks what the store's
// getters, the written files and the captured listener and debug text then show. The folders are
// filled before Init() reads them, and the store keeps its state between calls, so a test that
// loads several sets of files resets it in between. The cases go from empty folders through
// damaged, locked and oddly named files to selections that match no document, where a fallback has
// to be chosen.
class LoadTest : public StoreTest {
protected:
    // Goes through the notification registrations the test platform has recorded and counts those
    // with code 73, so registrations for other codes do not disturb the result. A count instead of
    // a flag lets a test tell one registration from a repeated one.
    static int ShutdownRegistrations()
    {
        int count = 0;
        for (const auto& r : platform::test::NotificationRegistrations())
            if (r.code == 73)
                ++count;
        return count;
    }
};

TEST_F(LoadTest, EmptyFoldersGiveTemplatesAndAFirstWheelEventSet)
{
    // Drops the script runs recorded earlier, so the script searched for below must come from this
    // Init().
    platform::test::ClearScriptRuns();
    Valdrune::Init();

    // The pointers are asserted first because later lines call through them.
    ASSERT_NE(Valdrune::GetMainSettings(), nullptr);
    ASSERT_NE(Valdrune::GetOptions(), nullptr);
    ASSERT_NE(Valdrune::GetCustomScripts(), nullptr);
    ASSERT_NE(Valdrune::GetMaxKbdx(), nullptr);
    EXPECT_EQ(Valdrune::GetMainSettings()->GetFileName(), "Pexil.xml");
    EXPECT_EQ(Valdrune::GetOptions()->GetFileName(), "PexilOptions.xml");
    EXPECT_EQ(Valdrune::GetCustomScripts()->GetFileName(), "PexilCustomScripts.xml");
    EXPECT_EQ(Valdrune::GetMainSettings()->GetQuickProfile(5), "0"); // the template's slots
    EXPECT_TRUE(Valdrune::GetProfilesList()->isEmpty());
    EXPECT_TRUE(Valdrune::GetFunctionsList()->isEmpty());
    EXPECT_EQ(Valdrune::GetSelectedProfile(), nullptr);
    EXPECT_EQ(Valdrune::GetCurrentLayout(), nullptr);
    // Without an options file the tap window is 300; the full fixture in the next test loads 450
    // instead.
    EXPECT_EQ(tapWindowMs.load(), 300);
    EXPECT_FALSE(noVerbosityCached.load());

    // One new set, named, selected, handed to the host-side scripts and
    // written at once.
    ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 1);
    XmlWheelEventsQt* set = Valdrune::GetWheelEventsList()->first();
    EXPECT_EQ(set->GetName(), "Official WheelEvents");
    // This also guards the export check below: contains() is true for an empty text, so an empty
    // time would prove nothing there.
    EXPECT_FALSE(set->GetRootAttribute("time").isEmpty());
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents(), set);
    EXPECT_EQ(Valdrune::IndexOfSelectedWheelEvents(), 0);
    // A clean state together with its own file as the sole one in the folder shows that the new
    // set was saved and not left as a pending change.
    EXPECT_TRUE(set->IsClean());
    EXPECT_EQ(FilesIn(WheelEventsDir()), QStringList{set->GetFileName()});
    const QByteArray exported = ReadAll(ExportFile());
    EXPECT_TRUE(exported.contains(set->GetRootAttribute("time").toUtf8()));
    const auto scripts = platform::test::ScriptTexts();
    // find() compares whole texts, so the script must have run exactly as written, while other
    // scripts before or after it do not matter.
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), L"valdruneUserSet.updateWheelEvents()"), scripts.end());
    // The active set makes "wheelevents" (deactivate) inactive.
    EXPECT_FALSE(Valdrune::GetOptions()->GetOptionActive("general", "wheelevents"));

    EXPECT_EQ(ShutdownRegistrations(), 1);
    EXPECT_EQ(CustomScriptNameMap.size(), 1); // the "none" choice
}

TEST_F(LoadTest, FullSetLoadsEveryDocumentAndMigratesInlineScripts)
{
    InstallLayouts();
    InstallSettings("full");
    Valdrune::Init();

    // Comparing lists checks the order too: Modelling before Animation shows that the documents
    // are not sorted by name.
    EXPECT_EQ(Names(*Valdrune::GetProfilesList()), QStringList({"Modelling", "Animation"}));
    EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), "Modelling");
    EXPECT_TRUE(Valdrune::GetMainSettings()->IsQuickProfileActive(2)); // the slot agrees
    ASSERT_NE(Valdrune::GetCurrentLayout(), nullptr);
    EXPECT_EQ(Valdrune::GetCurrentLayout()->GetName(), "QWERTY UK");
    EXPECT_EQ(Valdrune::GetLayouts().size(), 2);
    // This map leads from a layout's own name to its file name, which is the key of GetLayouts().
    EXPECT_EQ(Valdrune::GetLayoutNames().value("QWERTY US"), "qwerty_us.xml");

    EXPECT_EQ(Names(*Valdrune::GetFunctionsList()), QStringList({"Extrude Tools", "Legacy Scripts", "Viewport"}));
    EXPECT_EQ(Valdrune::GetSelectedFunction()->GetName(), "Viewport");
    EXPECT_EQ(Valdrune::GetFunctionById("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")->GetName(), "Legacy Scripts");

    EXPECT_EQ(Names(*Valdrune::GetWheelEventsList()), QStringList({"Modelling Wheel", "Official WheelEvents"}));
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Modelling Wheel");
    // The option is added as the inverse of the selected (inactive) set.
    EXPECT_TRUE(Valdrune::GetOptions()->HasOption("general", "wheelevents"));
    EXPECT_TRUE(Valdrune::GetOptions()->GetOptionActive("general", "wheelevents"));

    EXPECT_EQ(tapWindowMs.load(), 450);
    EXPECT_TRUE(allCategoriesCached.load());
    EXPECT_FALSE(noVerbosityCached.load());
    EXPECT_TRUE(Valdrune::GetOptions()->HasOptionByTitle("general", "No Verbosity in listener"));

    // The old shortcut names its scripts by id now, on disk too, and the
    // script texts are in the saved custom scripts.
    XmlFunctionQt* legacy = Valdrune::GetFunctionById("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    EXPECT_EQ(legacy->GetVersion(), "1003");
    QString id;
    // After the migration this call yields a script id instead of the script text. The numbers 2,
    // 1 and 3 are the selection, press and modifiers that pick the action.
    ASSERT_TRUE(legacy->GetActionMaxScript("Editable Poly", "polygon", 2, 1, 3, id));
    QString name, body;
    // Following the id into the custom scripts proves that it leads to a stored script and that
    // the text arrived unchanged, line break included.
    ASSERT_TRUE(Valdrune::GetCustomScripts()->GetScript(id, name, body));
    EXPECT_EQ(body, "$.extrusionType = 1\nprint \"done\"");
    // The file is read again because the document in memory could be migrated without having been
    // saved.
    const QByteArray onDisk = ReadAll(FunctionsDir() + "/f2f2f2f2f2f2f2f2f2f2f2f2f2f2f2f2.xml");
    EXPECT_TRUE(onDisk.contains("version=\"1003\""));
    EXPECT_TRUE(onDisk.contains(("maxscript=\"" + id + "\"").toUtf8()));
    EXPECT_TRUE(ReadAll(SettingsDir() + "/PexilCustomScripts.xml").contains("$.weldThreshold = 0.1"));
    EXPECT_EQ(CustomScriptNameMap.size(), 5); // none + 2 stored + 2 migrated
    EXPECT_EQ(GetCustomScriptName("5c0ffee05c0ffee05c0ffee05c0ffee0"), "Toggle Grid");
}

TEST_F(LoadTest, DamagedFileIsSkippedAndLaterFilesStillLoad)
{
    // The copied folder includes 20broken.xml, which must drop out of the list without ending the
    // scan.
    CopyTree(FixturePath("damaged/functions"), FunctionsDir());
    // The text is cut off inside an attribute value, so it is not well-formed whatever a reader
    // makes of the missing end tags.
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/p1.xml", "<PEXIL_XML_PROFILE><properties name=\"Bro"));
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/p2.xml", ProfileText("Kept", "2")));
    ASSERT_TRUE(WriteAll(WheelEventsDir() + "/w1.xml", "<events active=\"on\" name=\"Half"));
    Valdrune::Init();

    EXPECT_EQ(Names(*Valdrune::GetFunctionsList()), QStringList({"Extrude Tools", "After The Damage"}));
    EXPECT_EQ(Names(*Valdrune::GetProfilesList()), QStringList({"Kept"}));
    // The only set was damaged: a new one is made and selected.
    ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 1);
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Official WheelEvents");
    const QString listener = ListenerText();
    EXPECT_TRUE(listener.contains("Can't load file: " + FunctionsDir() + "/20broken.xml\n")) << listener.toStdString();
    EXPECT_TRUE(listener.contains("Can't load file: " + ProfilesDir() + "/p1.xml\n"));
    // The listener says which file was skipped; the reason goes to the debug text.
    EXPECT_TRUE(DebugText().contains("20broken.xml is not well-formed"));
}

TEST_F(LoadTest, UnopenableFileIsSkipped)
{
    // Root may open a file whatever its permission bits say, so the locked file would load and the
    // test would fail for the wrong reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not hold for root";
    // The locked file comes first by name, so the open one loads only if the scan goes on after
    // the failure.
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/a.xml", FunctionText("Locked", "a", "1")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/b.xml", FunctionText("Open", "b", "2")));
    // An empty permission set takes away reading and writing for the owner as well.
    QFile::setPermissions(FunctionsDir() + "/a.xml", QFileDevice::Permissions());
    Valdrune::Init();
    EXPECT_EQ(Names(*Valdrune::GetFunctionsList()), QStringList({"Open"}));
    EXPECT_TRUE(ListenerText().contains("Can't load file: " + FunctionsDir() + "/a.xml"));
    // Gives the owner access again, so the locked file does not stay in that state after the test.
    QFile::setPermissions(FunctionsDir() + "/a.xml", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(LoadTest, ScanTakesXmlFilesInAnyCaseOnly)
{
    // Every entry tries one rule of the scan: an upper-case extension counts, a name that merely
    // contains .xml does not, and a file whose name starts with a dot is passed over.
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/A.XML", FunctionText("Upper", "a", "1")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/b.xml.bak", FunctionText("Backup", "b", "2")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/.hidden.xml", FunctionText("Hidden", "c", "3")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/d.xml", FunctionText("Plain", "d", "4")));
    // A folder named like a settings file must not be taken for one, and e.xml inside it would
    // turn up only if the scan went into subfolders.
    ASSERT_TRUE(QDir().mkpath(FunctionsDir() + "/folder.xml"));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/folder.xml/e.xml", FunctionText("Nested", "e", "5")));
    Valdrune::Init();
    EXPECT_EQ(Names(*Valdrune::GetFunctionsList()), QStringList({"Upper", "Plain"}));
    EXPECT_EQ(Valdrune::GetFunctionById("a")->GetFileName(), "A.XML");
    // Entries that do not qualify are passed over silently; the message is kept for files that
    // were tried and failed.
    EXPECT_FALSE(ListenerText().contains("Can't load file"));
}

TEST_F(LoadTest, SelectionsThatPointNowhereFallBackToTheLastDocuments)
{
    // No document below has the time 404, so the profile, the shortcut and the wheel event set all
    // need the fallback.
    WriteMainSettings(MainSettingsText("404", "404", "404"));
    // b.xml is written before a.xml, so an answer based on the order of creation would be "From a"
    // and fail the test.
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/b.xml", ProfileText("From b", "20")));
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/a.xml", ProfileText("From a", "10")));
    // Names and file names run in opposite directions here: the last by name is Zed, the last by
    // file name is Alpha, and Alpha is expected.
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/x.xml", FunctionText("Zed", "x", "1")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/y.xml", FunctionText("Alpha", "y", "2")));
    // Both sets are off, so neither can be chosen for being active.
    ASSERT_TRUE(WriteAll(WheelEventsDir() + "/1.xml", WheelEventsText("First", "31", "off")));
    ASSERT_TRUE(WriteAll(WheelEventsDir() + "/2.xml", WheelEventsText("Second", "32", "off")));
    platform::test::ClearScriptRuns();
    Valdrune::Init();

    EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), "From b"); // later in file-name order
    EXPECT_EQ(Valdrune::GetSelectedFunction()->GetName(), "Alpha");
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Second");
    // Sets that exist are enough even if none was selected; a new one is not added to them.
    EXPECT_EQ(Valdrune::GetWheelEventsList()->size(), 2);
    EXPECT_TRUE(ReadAll(ExportFile()).contains("name=\"Second\""));
    // The fallback changes the stored selections in memory, which leaves the main settings with
    // unsaved changes.
    EXPECT_FALSE(Valdrune::GetMainSettings()->IsClean());
}

TEST_F(LoadTest, QuickSlotIsReconciledWithTheSelectedProfile)
{
    struct Case {
        const char* selected;
        const char* slot;
        const char* expected; // name of the selected profile afterwards, "" for none
        bool slotsStayActive;
    };
    // In the first row the settings select profile 1 while slot 3 holds profile 2. Both load, so
    // the selection wins, One stays selected and slot 3 is no longer active. In the last row
    // neither 9 nor 8 exists, so b.xml, the later file, supplies Two and the slot stays active.
    const Case cases[] = {
        {"1", "2", "One", false}, // both exist and differ: every slot goes off
        {"1", "1", "One", true},  // they agree
        {"1", "9", "One", true},  // the slot's profile is missing
        {"9", "2", "Two", true},  // the selection is missing: the slot's profile
        {"9", "8", "Two", true},  // neither: the last profile in file-name order
    };
    for (const Case& c : cases) {
        // Resetting the store and removing the settings folder keeps one row's selection and saved
        // settings from reaching the next row.
        Valdrune::ResetForTests();
        QDir(SettingsDir()).removeRecursively();
        // The slot is filled at index 3, the same index that is asked for at the end of the loop.
        WriteMainSettings(MainSettingsText(c.selected, "0", "0", 3, c.slot));
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/a.xml", ProfileText("One", "1")));
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/b.xml", ProfileText("Two", "2")));
        Valdrune::Init();
        ASSERT_NE(Valdrune::GetSelectedProfile(), nullptr) << c.selected << "/" << c.slot;
        EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), c.expected) << c.selected << "/" << c.slot;
        EXPECT_EQ(Valdrune::GetMainSettings()->IsQuickProfileActive(3), c.slotsStayActive)
            << c.selected << "/" << c.slot;
    }
}

TEST_F(LoadTest, ActiveSlotWithoutProfilesSelectsNothing)
{
    // Slot 1 is active and holds profile 5, but there are no profile files. Unlike wheel event
    // sets, no profile is made up, so both lookups give null.
    WriteMainSettings(MainSettingsText("0", "0", "0", 1, "5"));
    Valdrune::Init();
    EXPECT_EQ(Valdrune::GetSelectedProfile(), nullptr);
    EXPECT_EQ(Valdrune::GetQuickProfile(1), nullptr);
}

TEST_F(LoadTest, OfficialWheelEventsFileIsNotLoaded)
{
    // The content has the same form as sets that load elsewhere; it is the file name that keeps
    // this one out.
    ASSERT_TRUE(WriteAll(WheelEventsDir() + "/ValdruneOfficialWheelEvents.xml", WheelEventsText("Shipped", "1")));
    Valdrune::Init();
    ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 1);
    EXPECT_EQ(Valdrune::GetWheelEventsList()->first()->GetName(), "Official WheelEvents");
    // The set made in its place needs a file name of its own, or saving it would overwrite the
    // shipped file.
    EXPECT_NE(Valdrune::GetWheelEventsList()->first()->GetFileName(), "ValdruneOfficialWheelEvents.xml");
}

TEST_F(LoadTest, LayoutsNeedTheirRootAndTheLaterNameWins)
{
    InstallLayouts();
    QByteArray us = ReadAll(LayoutsDir() + "qwerty_us.xml");
    // The copy carries the same layout name as its original under a later file name, which makes
    // the two compete for "QWERTY US".
    ASSERT_TRUE(WriteAll(LayoutsDir() + "zz_us_copy.xml", us));
    // The name attribute is right but the root element is not, so this file must not enter either
    // map.
    ASSERT_TRUE(WriteAll(LayoutsDir() + "aa_not_a_layout.xml", "<SOMETHING><properties name=\"QWERTY US\"/></SOMETHING>"));
    // The profile asks for a layout that is not installed, which forces a fallback.
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/a.xml", ProfileText("One", "1", "No Such Layout")));
    Valdrune::Init();
    EXPECT_EQ(Valdrune::GetLayouts().keys(), QStringList({"qwerty_uk.xml", "qwerty_us.xml", "zz_us_copy.xml"}));
    // Both files stay available by file name, but the name map has room for one of them and the
    // later file replaces the earlier.
    EXPECT_EQ(Valdrune::GetLayoutNames().value("QWERTY US"), "zz_us_copy.xml");
    ASSERT_NE(Valdrune::GetCurrentLayout(), nullptr);
    EXPECT_EQ(Valdrune::GetCurrentLayout()->GetFileName(), "zz_us_copy.xml");
}

TEST_F(LoadTest, NoLayoutAtAllLeavesTheCurrentLayoutNull)
{
    // The layout named here is one InstallLayouts() would provide; without that call there is
    // nothing to fall back to, so users of the current layout must expect null.
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/a.xml", ProfileText("One", "1", "QWERTY UK")));
    Valdrune::Init();
    EXPECT_EQ(Valdrune::GetCurrentLayout(), nullptr);
}

TEST_F(LoadTest, ShutdownQuestionIsRegisteredOnce)
{
    Valdrune::Init();
    // The second call runs without a reset in between, so registering again would raise the count
    // to 2.
    Valdrune::Init();
    EXPECT_EQ(ShutdownRegistrations(), 1);
}

} // namespace
} // namespace store_test
