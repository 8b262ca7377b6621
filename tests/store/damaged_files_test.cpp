// Settings files that are not what their place says or that cannot be read
// whole: they are reported, and nothing the user had on disk is lost.
#include <QBuffer>

#include "store_test_util.h"
#include "testcontrol.h"

namespace store_test {
namespace {

class DamagedFilesTest : public StoreTest {
protected:
    // The host's shutdown with every question answered Yes.
    static void ShutDown()
    {
        // The answer has to be waiting before the broadcast, because the questions come up while
        // it runs. It is cancelled afterwards so that it cannot answer a later box.
        auto yes = AnswerBox("Yes");
        BroadcastNotification(73);
        yes->Cancel();
    }

    // A start of the host after the one before ended (without its save).
    static void Restart()
    {
        // The state in memory is dropped first, and the listener is emptied before the new start,
        // so the text read afterwards holds only what this start reported.
        Valdrune::ResetForTests();
        platform::test::ClearListener();
        Valdrune::Init();
    }

    static QStringList KeptCopies(const QString& name)
    {
        // The pattern takes in "x.damaged" as well as "x.damaged.1", in name order. Folders of
        // such names are not counted.
        return QDir(SettingsDir()).entryList({name + ".damaged*"}, QDir::Files, QDir::Name);
    }
};

// ---- files of another kind in a document folder ------------------------------

TEST_F(DamagedFilesTest, FilesOfAnotherKindAreSkippedReportedAndNeverWritten)
{
    InstallSettings("foreign");
    ASSERT_TRUE(WriteAll(WheelEventsDir() + "/20set.xml", WheelEventsText("Kept Set", "140")));
    // Each of these lies in a folder whose kind does not fit its content. The root element
    // decides, not the file name or the folder.
    const QStringList foreign = {ProfilesDir() + "/20shortcut.xml", FunctionsDir() + "/20profile.xml",
                                 FunctionsDir() + "/30options.xml", WheelEventsDir() + "/10noevents.xml"};
    // The bytes are read before Init, since the start-up migration can already write files.
    QList<QByteArray> before;
    for (const QString& path : foreign)
        before << ReadAll(path);

    Valdrune::Init();

    EXPECT_EQ(Names(*Valdrune::GetProfilesList()), QStringList({"Kept Profile"}));
    EXPECT_EQ(Names(*Valdrune::GetFunctionsList()), QStringList({"Kept Shortcut"}));
    EXPECT_EQ(Names(*Valdrune::GetWheelEventsList()), QStringList({"Kept Set"}));
    // The refused files must not be reachable through the lookups either, not only be absent from
    // the lists.
    EXPECT_EQ(Valdrune::GetFunctionById("s20"), nullptr);
    EXPECT_EQ(Valdrune::GetProfileByTime("102"), nullptr);
    const QString listener = ListenerText();
    for (const QString& path : foreign)
        EXPECT_TRUE(listener.contains("Can't load file: " + path + "\n")) << path.toStdString();
    EXPECT_TRUE(DebugText().contains("20profile.xml is not a shortcut (its root is <PEXIL_XML_PROFILE>)"));

    // Neither the start-up migration nor the shutdown save touches them.
    Valdrune::GetProfilesList()->first()->SetName("Edited");
    ShutDown();
    for (int i = 0; i < foreign.size(); ++i)
        EXPECT_EQ(ReadAll(foreign[i]), before[i]) << foreign[i].toStdString();
    // The folder listing also rules out renamed files and copies made beside them.
    EXPECT_EQ(FilesIn(FunctionsDir()), QStringList({"10shortcut.xml", "20profile.xml", "30options.xml"}));
}

// ---- the fixed settings files without content ----------------------------------

struct EmptyCase {
    // Names the case in the failure messages, as several cases run through one test.
    const char* what;
    QByteArray bytes;
};

// Four contents without a root element. The first has no bytes at all and so nothing worth
// keeping; the other three must survive in a copy.
const EmptyCase kEmptyCases[] = {
    {"no bytes", QByteArray()},
    {"only the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"},
    {"a comment", "<?xml version=\"1.0\"?>\n<!-- settings -->\n"},
    {"no XML at all", "selected profile = 1\n"},
};

TEST_F(DamagedFilesTest, MainSettingsWithoutRootAreTakenAsMissingAndKeepTheirBytes)
{
    for (const EmptyCase& c : kEmptyCases) {
        // The state goes before the folder does, so that every case begins with neither settings
        // in memory nor files of the case before.
        Valdrune::ResetForTests();
        platform::test::ClearListener();
        QDir(SettingsDir()).removeRecursively();
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/p1.xml", ProfileText("First", "1")));
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/p2.xml", ProfileText("Second", "2")));
        WriteMainSettings(QString::fromUtf8(c.bytes));
        Valdrune::Init();

        // The template: the last profile gets selected, the slots are there.
        ASSERT_NE(Valdrune::GetSelectedProfile(), nullptr) << c.what;
        EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), "Second") << c.what;
        EXPECT_EQ(Valdrune::GetMainSettings()->GetQuickProfile(5), "0") << c.what;
        EXPECT_TRUE(ListenerText().contains(SettingsDir() + "/Pexil.xml")) << c.what;
        // An empty file is reported like the others, but a copy is only looked for when there are
        // bytes to keep.
        if (!c.bytes.isEmpty()) {
            ASSERT_EQ(KeptCopies("Pexil.xml"), QStringList{"Pexil.xml.damaged"}) << c.what;
            EXPECT_EQ(ReadAll(SettingsDir() + "/Pexil.xml.damaged"), c.bytes) << c.what;
            EXPECT_TRUE(ListenerText().contains("kept in " + SettingsDir() + "/Pexil.xml.damaged")) << c.what;
        }

        // The file written at shutdown holds the selection again.
        Valdrune::SetSelectedProfile(Valdrune::GetProfileByTime("1"));
        ShutDown();
        Restart();
        ASSERT_NE(Valdrune::GetSelectedProfile(), nullptr) << c.what;
        EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), "First") << c.what;
        // The file is whole again after the save, so the new start has nothing to report about it.
        EXPECT_FALSE(ListenerText().contains("Pexil.xml")) << c.what;
    }
}

TEST_F(DamagedFilesTest, OptionsAndCustomScriptsWithoutRootStartFromTheirTemplates)
{
    for (const EmptyCase& c : kEmptyCases) {
        Valdrune::ResetForTests();
        platform::test::ClearListener();
        QDir(SettingsDir()).removeRecursively();
        ASSERT_TRUE(WriteAll(SettingsDir() + "/PexilOptions.xml", c.bytes));
        ASSERT_TRUE(WriteAll(SettingsDir() + "/PexilCustomScripts.xml", c.bytes));
        Valdrune::Init();

        XmlOptionsQt* options = Valdrune::GetOptions();
        // The template has this option on. A later test stores it as off, which tells a value read
        // from the file from one taken from the template.
        EXPECT_TRUE(options->GetOptionActive("general", "override")) << c.what;
        EXPECT_TRUE(options->HasOption("general", "learningoff")) << c.what;
        EXPECT_EQ(options->GetTapThreshold(), 300) << c.what;
        QString id;
        // Adding a script succeeds only if the store has a usable document, so this checks that
        // the template took the place of the rootless file.
        EXPECT_TRUE(Valdrune::GetCustomScripts()->AddScript("New", "print 1", id)) << c.what;
        for (const QString& name : {QString("PexilOptions.xml"), QString("PexilCustomScripts.xml")}) {
            EXPECT_TRUE(ListenerText().contains(SettingsDir() + "/" + name)) << c.what;
            if (!c.bytes.isEmpty()) {
                EXPECT_EQ(ReadAll(SettingsDir() + "/" + name + ".damaged"), c.bytes)
                    << c.what << " " << name.toStdString();
            }
        }
    }
}

// ---- files read only in part ------------------------------------------------------

// Three scripts, the second with a character XML cannot carry: a reader
// stops there and keeps only the first.
const QByteArray kDamagedScripts = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                   "<PEXIL_XML_CUSTOMSCRIPTS>\n"
                                   "    <script id=\"a1\" name=\"One\" body=\"print 1\"/>\n"
                                   "    <script id=\"a2\" name=\"Two\" body=\"print \x01 2\"/>\n"
                                   "    <script id=\"a3\" name=\"Three\" body=\"print 3\"/>\n"
                                   "</PEXIL_XML_CUSTOMSCRIPTS>\n";

TEST_F(DamagedFilesTest, PartlyReadCustomScriptsAreKeptWholeBeforeTheMigrationSaves)
{
    const QString path = SettingsDir() + "/PexilCustomScripts.xml";
    ASSERT_TRUE(WriteAll(path, kDamagedScripts));
    // An old shortcut without inline scripts: its migration saves the
    // custom scripts.
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/f.xml", FunctionText("Old", "f", "1", QString(), "")));
    Valdrune::Init();

    QString name, body;
    EXPECT_TRUE(Valdrune::GetCustomScripts()->GetScript("a1", name, body));
    // The third script is missing from memory. Saving from memory would therefore lose it for
    // good, which is why the copy must be made before any save.
    EXPECT_FALSE(Valdrune::GetCustomScripts()->GetScript("a3", name, body));
    EXPECT_TRUE(ReadAll(FunctionsDir() + "/f.xml").contains("version=\"1003\"")); // the migration ran
    EXPECT_EQ(ReadAll(path + ".damaged"), kDamagedScripts);
    const QString listener = ListenerText();
    EXPECT_TRUE(listener.contains(path + " is damaged (line 4")) << listener.toStdString();
    EXPECT_TRUE(listener.contains("kept in " + path + ".damaged")) << listener.toStdString();
}

// Each fixed settings file cut short after its first part; the shutdown
// save writes all three.
struct PartCase {
    const char* name;
    QByteArray bytes;
};

TEST_F(DamagedFilesTest, PartlyReadSettingsFilesAreNeverWrittenOverUnkept)
{
    // Each text breaks in its own way, here by a stray "<" inside a tag. In the options a bare "&"
    // spoils the second option, after the first was complete.
    const QByteArray mainSettings = MainSettingsText("1", "0", "0").toUtf8().replace("<layouts", "<layouts <");
    const QByteArray options = "<?xml version=\"1.0\"?>\n<OPTIONS_XML_PEXIL>\n  <options name=\"general\">\n"
                               "    <option name=\"override\" title=\"Override\" active=\"0\"/>\n"
                               "    <option name=\"deactivate\" title=\"Deactivate\" active=\"0\" & />\n"
                               "  </options>\n</OPTIONS_XML_PEXIL>\n";
    const PartCase cases[] = {
        {"Pexil.xml", mainSettings}, {"PexilOptions.xml", options}, {"PexilCustomScripts.xml", kDamagedScripts}};
    for (const PartCase& c : cases)
        ASSERT_TRUE(WriteAll(SettingsDir() + "/" + c.name, c.bytes));
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/p.xml", ProfileText("Mine", "1")));
    Valdrune::Init();

    // What came before the damage is used.
    ASSERT_NE(Valdrune::GetSelectedProfile(), nullptr);
    EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), "Mine");
    // The file has this option off and the template has it on, so "off" shows that the part before
    // the damage was used.
    EXPECT_FALSE(Valdrune::GetOptions()->GetOptionActive("general", "override"));
    QString id;
    ASSERT_TRUE(Valdrune::GetCustomScripts()->AddScript("Added", "print 4", id));
    // Together with the added script this makes settings that differ from the files, so that the
    // shutdown save has something new to write.
    Valdrune::GetMainSettings()->SetMainTopmost(true);
    ShutDown();

    for (const PartCase& c : cases) {
        const QString path = SettingsDir() + "/" + c.name;
        EXPECT_TRUE(ListenerText().contains(path + " is damaged")) << c.name;
        EXPECT_EQ(ReadAll(path + ".damaged"), c.bytes) << c.name;
        // The save did go ahead under the usual name. That is allowed because the damaged bytes
        // were already kept in the copy.
        EXPECT_NE(ReadAll(path), c.bytes) << c.name << " was saved";
    }

    // A file that stays damaged is kept once, not at every start.
    ASSERT_TRUE(WriteAll(SettingsDir() + "/PexilOptions.xml", options));
    Restart();
    Restart();
    EXPECT_EQ(KeptCopies("PexilOptions.xml"), QStringList{"PexilOptions.xml.damaged"});
    // Damaged in another way: a second copy beside the first.
    ASSERT_TRUE(WriteAll(SettingsDir() + "/PexilOptions.xml", options + "<"));
    Restart();
    EXPECT_EQ(KeptCopies("PexilOptions.xml"),
              QStringList({"PexilOptions.xml.damaged", "PexilOptions.xml.damaged.1"}));
    EXPECT_EQ(ReadAll(SettingsDir() + "/PexilOptions.xml.damaged.1"), options + "<");
}

TEST_F(DamagedFilesTest, WithoutRoomForACopyTheDamagedFileIsNotWrittenOver)
{
    const QString path = SettingsDir() + "/PexilCustomScripts.xml";
    ASSERT_TRUE(WriteAll(path, kDamagedScripts));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/f.xml", FunctionText("Old", "f", "1", QString(), "")));
    // Every name a copy could take is held by a folder.
    ASSERT_TRUE(QDir().mkpath(path + ".damaged"));
    // With the plain name this takes 1001 names, ".damaged" and ".damaged.1" to ".damaged.1000". A
    // file cannot be created where a folder has its name.
    for (int n = 1; n <= 1000; ++n)
        ASSERT_TRUE(QDir().mkpath(path + ".damaged." + QString::number(n)));
    Valdrune::Init();
    QString id;
    ASSERT_TRUE(Valdrune::GetCustomScripts()->AddScript("Added", "print 4", id));
    ShutDown();

    // The migration and the shutdown save wrote beside the file, not over it.
    EXPECT_EQ(ReadAll(path), kDamagedScripts);
    EXPECT_TRUE(ListenerText().contains("can't keep a copy of " + path)) << ListenerText().toStdString();
    // The store itself changes its file name, so that later saves also go to the ".unsaved" file
    // and the damaged one stays as it was.
    EXPECT_EQ(Valdrune::GetCustomScripts()->GetFileName(), "PexilCustomScripts.xml.unsaved");
    EXPECT_TRUE(ReadAll(path + ".unsaved").contains("print 4"));
}

// ---- the wheel-event export file ----------------------------------------------------

TEST_F(DamagedFilesTest, AnExportFileWithoutASetGivesOneSetFromTheTemplate)
{
    // A whole document with another root, a set cut off inside an attribute, and a file of no
    // bytes.
    const QByteArray exports[] = {"<?xml version=\"1.0\"?>\n<sets name=\"x\"/>\n", "<events active=\"on\" name=\"Cut",
                                  ""};
    for (const QByteArray& bytes : exports) {
        Valdrune::ResetForTests();
        QDir(SettingsDir()).removeRecursively();
        ASSERT_TRUE(WriteAll(ExportFile(), bytes));
        // Several starts in a row, because a set made from the template must be found again the
        // next time and not be joined by another at each start.
        for (int start = 0; start < 3; ++start) {
            Restart();
            ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 1) << bytes.constData() << " start " << start;
            XmlWheelEventsQt* set = Valdrune::GetWheelEventsList()->first();
            EXPECT_EQ(set->GetName(), "Official WheelEvents");
            EXPECT_EQ(set->GetEventTable()->CountLimits(), 53);
            EXPECT_EQ(Valdrune::GetSelectedWheelEvents(), set);
            EXPECT_EQ(FilesIn(WheelEventsDir()).size(), 1) << bytes.constData() << " start " << start;
            // The export file holds the selected set now.
            EXPECT_TRUE(ReadAll(ExportFile()).contains(set->GetRootAttribute("time").toUtf8()));
        }
    }
}

TEST_F(DamagedFilesTest, ASetWithoutEventsIsRefusedAndWritesNothing)
{
    // A good export lies in place first, so that a refused save which emptied or replaced the file
    // would show.
    const QByteArray exported = WheelEventsText("Exported", "55");
    ASSERT_TRUE(WriteAll(ExportFile(), exported));
    QByteArray bytes = "<?xml version=\"1.0\"?>\n<sets/>\n";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    auto* set = new XmlWheelEventsQt("x.xml", &buffer);
    // A refused set is not taken into the list and stays with the caller, which is why the test
    // deletes it at the end.
    EXPECT_FALSE(Valdrune::AddWheelEvents(set));
    // A result other than 0 means that nothing was saved. The check must come before the target is
    // opened for writing, or the good export would be lost.
    EXPECT_NE(set->SaveToFile(ExportFile()), 0);
    EXPECT_EQ(ReadAll(ExportFile()), exported);
    EXPECT_FALSE(set->Update());
    EXPECT_FALSE(QFileInfo::exists(set->GetFullPath()));
    delete set;
}

} // namespace
} // namespace store_test
