// Profile archives: export, import into an empty settings root, the
// override and rename answers, conversion of older shortcuts, and archives
// crafted to escape the settings folders or exhaust memory.
#include <QFile>
#include <QFileInfo>

#include "kprofilearchivereader.h"
#include "kxmlcustomscripts.h"
#include "profiles_test_util.h"

namespace profiles_test {
namespace {

using mainwindow_test::kAlphaTime;
using mainwindow_test::kEtaId;
using mainwindow_test::kZetaId;

// Copies the key-to-shortcut-id pairs into a plain map, so they outlive the store the profile
// belongs to and two profiles can be compared by value.
QMap<int, QString> Assignments(const XmlProfileQt* profile)
{
    QMap<int, QString> keys;
    for (int key : profile->GetAssignedKeys())
        keys.insert(key, profile->GetFunctionOfKey(key));
    return keys;
}

class ArchiveTest : public ProfilesTest {};

TEST_F(ArchiveTest, ExportWritesProfileEachAssignedShortcutAndTheScripts)
{
    // Nothing selects a profile here. Export works on the selected one, so the test relies on
    // Alpha being selected after start-up.
    XmlProfileQt* alpha = ProfileNamed("Alpha");
    const QString path = Outside("alpha.zip");
    ASSERT_TRUE(Export(path));
    // Eta sits on two keys: written twice under one name.
    EXPECT_EQ(ZipNames(path), (QStringList{alpha->GetFileName(), "f0000000000000000000000000000001.xml",
                                           "f0000000000000000000000000000002.xml",
                                           "f0000000000000000000000000000002.xml", "PexilCustomScripts.xml"}));
    // No temporary file stays beside it.
    EXPECT_EQ(QDir(m_Outside->path()).entryList(QDir::Files), QStringList{"alpha.zip"});
}

TEST_F(ArchiveTest, RoundTripIntoAnEmptyRootBringsEverythingBack)
{
    XmlProfileQt* alpha = ProfileNamed("Alpha");
    const QMap<int, QString> keys = Assignments(alpha);
    // The name and the assignments are copied out before the switch, because alpha belongs to the
    // store that SwitchToEmptyRoot resets.
    const QString fileName = alpha->GetFileName();
    const QString path = Outside("alpha.zip");
    ASSERT_TRUE(Export(path));

    SwitchToEmptyRoot();
    ASSERT_TRUE(Valdrune::GetProfilesList()->isEmpty());
    // With no answers scripted, a message box or rename dialog would be cancelled and its text
    // kept. Empty texts therefore prove that an import without clashes asks nothing.
    const QStringList texts = Import(path, {});
    EXPECT_TRUE(texts.isEmpty()) << texts.join("|").toStdString();

    XmlProfileQt* back = ProfileNamed("Alpha");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFileName(), fileName);
    EXPECT_EQ(Assignments(back), keys);
    EXPECT_EQ(Valdrune::GetSelectedProfile(), back);
    // Three assignments, but only two shortcuts: the second entry for Eta must not become a second
    // object.
    ASSERT_EQ(Valdrune::GetFunctionsList()->size(), 2);
    EXPECT_EQ(FunctionNamed("Zeta")->GetProperty("id"), kZetaId);
    EXPECT_EQ(FunctionNamed("Eta")->GetProperty("id"), kEtaId);
    EXPECT_EQ(FunctionNamed("Zeta")->GetFileName(), "f0000000000000000000000000000001.xml");
    QString name, body;
    ASSERT_TRUE(Valdrune::GetCustomScripts()->GetScript(kScriptId, name, body));
    EXPECT_EQ(body, "print 1");
    // On disk as in memory: a new start-up loads the same.
    Valdrune::ResetForTests();
    // The second root is still set, so Init reads what the import wrote there. Everything is
    // looked up again by name, since back belonged to the store before the reset.
    Valdrune::Init();
    ASSERT_NE(ProfileNamed("Alpha"), nullptr);
    EXPECT_EQ(Assignments(ProfileNamed("Alpha")), keys);
    ASSERT_NE(FunctionNamed("Zeta"), nullptr);
    EXPECT_EQ(FunctionNamed("Zeta")->GetProperty("id"), kZetaId);
    ASSERT_TRUE(Valdrune::GetCustomScripts()->GetScript(kScriptId, name, body));
    EXPECT_EQ(name, "Greet");
}

TEST_F(ArchiveTest, TheEscapeKeysShortcutTravelsToo)
{
    // Key id 0 is Escape.
    XmlProfileQt* alpha = ProfileNamed("Alpha");
    // Theta is on no key of Alpha until now, so its file reaches the archive through this
    // assignment alone. Code that took key id 0 for "no key" would lose it on export or on import.
    ASSERT_TRUE(alpha->SetAssignment(0, 27, mainwindow_test::kThetaId, 0));
    const QString path = Outside("alpha.zip");
    ASSERT_TRUE(Export(path));
    EXPECT_TRUE(ZipNames(path).contains("f0000000000000000000000000000003.xml"));

    SwitchToEmptyRoot();
    Import(path, {});
    XmlProfileQt* back = ProfileNamed("Alpha");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFunctionOfKey(0), mainwindow_test::kThetaId);
    ASSERT_NE(FunctionNamed("Theta"), nullptr);
    // The lookup by id and the lookup by name must reach the same object, or the key would point
    // at a shortcut other than the one listed.
    EXPECT_EQ(Valdrune::GetFunctionById(mainwindow_test::kThetaId), FunctionNamed("Theta"));
}

TEST_F(ArchiveTest, ExportFailureReportsAndLeavesNoFile)
{
    // The answers have to be running before the call: the message box blocks inside
    // ZipExportDialog, and the timer clicks it from the box's own event loop.
    Answers script({"ok"});
    m_NextFile = Outside("missing/folder/alpha.zip");
    EXPECT_FALSE(Card()->ZipExportDialog());
    EXPECT_EQ(script.texts, QStringList{"Can't create zip file"});
    // The missing parent folders are what makes the export fail, and it must not create them on
    // the way.
    EXPECT_FALSE(QFileInfo::exists(Outside("missing")));
}

TEST_F(ArchiveTest, ExportOfAProtectedProfileOnlyWhenClean)
{
    XmlProfileQt* reserved = ProfileNamed("Reserved");
    Valdrune::SetSelectedProfile(reserved);
    ASSERT_TRUE(Export(Outside("clean.zip")));
    EXPECT_TRUE(QFileInfo::exists(Outside("clean.zip")));
    // A new name leaves the profile with unsaved changes, which is enough to refuse a protected
    // one. No answers are running, so the refusal has to come without a modal window.
    reserved->SetName("Changed");
    EXPECT_FALSE(Export(Outside("dirty.zip")));
    EXPECT_FALSE(QFileInfo::exists(Outside("dirty.zip")));
}

TEST_F(ArchiveTest, OverrideYesRewritesQuickSlotsAndKeepsFileNamesAndIds)
{
    XmlProfileQt* alpha = ProfileNamed("Alpha");
    const QString alphaFile = alpha->GetFileName();
    // A quick slot refers to its profile by the time property. The slot is set before the import
    // because the override gives Alpha a new time, and a slot left with the old one would no
    // longer find the profile.
    Valdrune::GetMainSettings()->SetQuickProfile(2, kAlphaTime);
    const QString path = Outside("alpha.zip");
    ASSERT_TRUE(Export(path));
    const int profiles = Valdrune::GetProfilesList()->size();
    // One "yes" covers the profile and one covers all clashing shortcuts together; the exact list
    // of texts below fails if the question comes once per shortcut.
    const QStringList texts = Import(path, {"yes", "yes"});
    EXPECT_EQ(texts, (QStringList{"Override existing profile with the same name? [Yes][No]",
                                  "Override existing functions with the same names? [Yes][No]"}));
    EXPECT_EQ(Valdrune::GetProfilesList()->size(), profiles);
    EXPECT_EQ(alpha->GetFileName(), alphaFile);
    EXPECT_NE(alpha->GetProperty("time"), kAlphaTime);
    // The slot follows the profile's new time.
    EXPECT_EQ(Valdrune::GetMainSettings()->GetQuickProfile(2), alpha->GetProperty("time"));
    // The override must refill the existing object and not replace it: alpha, fetched before the
    // import, is still the profile that the slot resolves to.
    EXPECT_EQ(Valdrune::GetQuickProfile(2), alpha);
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), 3);
    EXPECT_EQ(alpha->GetFunctionOfKey(31), kZetaId);
}

TEST_F(ArchiveTest, NoAndRenameGiveNewIdsAndTheSavedProfileNamesThem)
{
    const QString path = Outside("alpha.zip");
    ASSERT_TRUE(Export(path));
    // In order: "no" to overriding the profile, "accept" for its rename, "no" to overriding the
    // shortcuts, then an accept for each shortcut rename. Accepting only clicks the button, so the
    // names checked below, such as "Alpha copy", are those the dialog proposes.
    const QStringList texts = Import(path, {"no", "accept", "no", "accept", "accept"});
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.at(1), "The profile with name: already exists. Please rename the imported one");
    XmlProfileQt* copy = ProfileNamed("Alpha copy");
    ASSERT_NE(copy, nullptr);
    // Key 31 holds Zeta in Alpha. In the copy it must lead to the renamed shortcut with its new
    // id, while the installed Zeta keeps its own.
    const QString zetaId = copy->GetFunctionOfKey(31);
    EXPECT_NE(zetaId, kZetaId);
    XmlFunctionQt* zetaCopy = Valdrune::GetFunctionById(zetaId);
    ASSERT_NE(zetaCopy, nullptr);
    EXPECT_EQ(zetaCopy->GetName(), "Zeta copy");
    EXPECT_EQ(FunctionNamed("Zeta")->GetProperty("id"), kZetaId);
    // The file on disk names the final ids, not the installed shortcuts.
    QFile file(copy->GetFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Parsed straight from the file into an object outside the store, so a profile saved before
    // the shortcuts got their new ids would show up as a difference.
    XmlProfileQt onDisk(QStringLiteral("probe.xml"), &file);
    EXPECT_EQ(Assignments(&onDisk), Assignments(copy));
}

TEST_F(ArchiveTest, CancelledProfileRenameWritesNoProfile)
{
    const QString path = Outside("alpha.zip");
    ASSERT_TRUE(Export(path));
    const QStringList before = QDir(Valdrune::GetProfilesDir()).entryList(QDir::Files);
    const int count = Valdrune::GetProfilesList()->size();
    // The "yes" is there for the shortcuts' question, since they clash with the installed ones
    // too. Only the profile side is checked here.
    Import(path, {"no", "cancel", "yes"});
    EXPECT_EQ(Valdrune::GetProfilesList()->size(), count);
    EXPECT_EQ(QDir(Valdrune::GetProfilesDir()).entryList(QDir::Files), before);
}

TEST_F(ArchiveTest, OlderShortcutsAreConvertedOnImport)
{
    const QByteArray old = QStringLiteral(
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_FUNCTION>\n"
                               "    <properties name=\"Old\" version=\"1001\" id=\"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\" "
                               "time=\"5\" dependent=\"1100\"/>\n</PEXIL_XML_FUNCTION>\n")
                               .toUtf8();
    const QString path = Outside("old.zip");
    ASSERT_TRUE(WriteZip(path, {{"p.xml", Profile("Older", "9")}, {"old.xml", old}}));
    Import(path, {});
    XmlFunctionQt* converted = FunctionNamed("Old");
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->GetProperty("version"), "1003");
    // Clean means that the converted form was also saved: the conversion must not leave the
    // shortcut with pending changes.
    EXPECT_TRUE(converted->IsClean());
    EXPECT_TRUE(QFileInfo::exists(Valdrune::GetFunctionsDir() + "/old.xml"));
}

TEST_F(ArchiveTest, ShortcutWhoseFileNameIsTakenGetsANewOne)
{
    // Another shortcut, another id, but the file name of the loaded Zeta.
    const QString path = Outside("clash.zip");
    ASSERT_TRUE(WriteZip(path, {{"p.xml", Profile("Clash", "9")},
                                {"f0000000000000000000000000000001.xml",
                                 Function("Other", "ffffffffffffffffffffffffffffffff", "7")}}));
    // Read before the import, so the comparison below can show that the installed Zeta's file was
    // not overwritten by the entry of the same name.
    const QByteArray zeta = valdrune_test::ReadAll(Valdrune::GetFunctionsDir() + "/f0000000000000000000000000000001.xml");
    Import(path, {});
    XmlFunctionQt* other = FunctionNamed("Other");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetFileName(), "f0000000000000000000000000000001.xml");
    EXPECT_EQ(valdrune_test::ReadAll(Valdrune::GetFunctionsDir() + "/f0000000000000000000000000000001.xml"), zeta);
    EXPECT_EQ(FunctionNamed("Zeta")->GetProperty("id"), kZetaId);
}

// ---- crafted archives ----------------------------------------------------------

struct CraftedCase {
    const char* label;
    // The rows fill RawEntry by position: name, bytes, forged size, password. The encrypted row
    // passes -1 for the size just to reach the password.
    QVector<RawEntry> entries;
    const char* importedProfile;  // the profile that must come in, or null
    // Read only when importedProfile is set.
    const char* importedFileName; // its file name, or null
    // When null, the number and wording of messages are not checked.
    const char* message;          // a part of the message the user sees, or null
};

// The parameter is an index into CraftedCases(), so the table with its large entry is built when a
// case runs and not when the tests are registered.
class CraftedArchiveTest : public ProfilesTest, public ::testing::WithParamInterface<int> {};

QVector<CraftedCase> CraftedCases()
{
    const QByteArray evil = ProfilesTest::Profile("Evil", "66");
    const QByteArray good = ProfilesTest::Profile("Good", "67");
    QByteArray bomb = ProfilesTest::Profile("Bomb", "68");
    // 20 MiB of spaces before the closing tag keep the document well-formed and deflate to a tiny
    // fraction. The header gives the true size, so this row tests the size limit itself, not a
    // mismatch.
    bomb.insert(bomb.indexOf("</PEXIL"), QByteArray(20 * 1024 * 1024, ' '));
    // Names that climb, are absolute or carry a drive are refused, while ordinary folders are just
    // dropped: "sub\dir/abc.def" comes in as abc.xml. The forged 12 is less than the entry really
    // holds. The 64-bit cast is needed because shifting an int by 40 is undefined.
    return {
        {"slash slip", {{"../../evil.xml", evil}}, nullptr, nullptr, "\"../../evil.xml\": unsafe name"},
        {"backslash slip", {{"..\\..\\evil.xml", evil}}, nullptr, nullptr, "unsafe name"},
        {"absolute", {{"/tmp/evil.xml", evil}}, nullptr, nullptr, "unsafe name"},
        {"drive letter", {{"C:evil.xml", evil}}, nullptr, nullptr, "unsafe name"},
        {"dot only", {{"dir/.xml", evil}}, nullptr, nullptr, "unsafe name"},
        {"folders dropped", {{"sub\\dir/abc.def", good}}, "Good", "abc.xml", nullptr},
        {"forged small size", {{"forged.xml", evil, 12}}, nullptr, nullptr, "damaged"},
        {"forged huge size", {{"huge.xml", evil, qint64(1) << 40}}, nullptr, nullptr, "too large"},
        {"bomb", {{"bomb.xml", bomb}}, nullptr, nullptr, "too large"},
        {"settings names", {{"Pexil.xml", good}, {"PexilOptions.xml", ProfilesTest::Function("S", "1234", "1")}},
         "Good", "Pexil.xml", nullptr},
        {"encrypted", {{"locked.xml", evil, -1, "secret"}}, nullptr, nullptr, "\"locked.xml\": encrypted"},
        // Entries that are no settings document are passed over.
        {"not xml", {{"junk.xml", QByteArray("\x01\x02PK not xml <"), -1}, {"good.xml", good}}, "Good", "good.xml",
         nullptr},
    };
}

TEST_P(CraftedArchiveTest, IsRefusedOrImportedSafely)
{
    // Taken by value: the table is a temporary, and a reference into it would dangle after this
    // line.
    const CraftedCase c = CraftedCases().at(GetParam());
    SCOPED_TRACE(c.label);
    const QString path = Outside("crafted.zip");
    ASSERT_TRUE(WriteZip(path, c.entries));
    const QString settings = Valdrune::GetSettingsDir();
    const QMap<QString, QByteArray> before = Snapshot(RootPath());
    // Taken after crafted.zip was written, so the archive itself is part of the picture and must
    // also stay unchanged.
    const QMap<QString, QByteArray> outsideBefore = Snapshot(m_Outside->path());
    const QStringList texts = Import(path, {"ok"});

    // Nothing changed outside the profiles and shortcuts folders.
    const QMap<QString, QByteArray> after = Snapshot(RootPath());
    const QString profiles = QDir(RootPath()).relativeFilePath(Valdrune::GetProfilesDir()) + "/";
    const QString functions = QDir(RootPath()).relativeFilePath(Valdrune::GetFunctionsDir()) + "/";
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        // value() gives an empty array for a path that was not there before, so new files with
        // content are caught as well as changed ones.
        if (before.value(it.key()) != it.value()) {
            EXPECT_TRUE(it.key().startsWith(profiles) || it.key().startsWith(functions)) << it.key().toStdString();
        }
    }
    // The loop above walks the files that exist now and cannot see a deleted one; this one does.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        EXPECT_TRUE(after.contains(it.key())) << it.key().toStdString();
    EXPECT_EQ(Snapshot(m_Outside->path()), outsideBefore);
    EXPECT_EQ(ProfileNamed("Evil"), nullptr);
    EXPECT_EQ(ProfileNamed("Bomb"), nullptr);
    if (c.importedProfile) {
        XmlProfileQt* imported = ProfileNamed(c.importedProfile);
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(imported->GetFileName(), c.importedFileName);
        EXPECT_TRUE(QFileInfo::exists(Valdrune::GetProfilesDir() + "/" + c.importedFileName));
    }
    if (c.message) {
        // A refused archive is reported once, not once per stage of the import.
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.first().contains(c.message)) << texts.first().toStdString();
    }
}

// The end of Range is exclusive: indices 0 to 11 for the 12 rows. A row added to the table does
// not run until this number is raised.
INSTANTIATE_TEST_SUITE_P(Archives, CraftedArchiveTest, ::testing::Range(0, 12));

TEST_F(ArchiveTest, EntriesNamedLikeHiddenFilesAreThereAtTheNextStart)
{
    const QString path = Outside("hidden.zip");
    // Leading dots are dropped from the file names. A name starting with a dot is hidden on
    // Unix-like systems, so a plain folder listing would miss it at the next start.
    ASSERT_TRUE(WriteZip(path, {{".hidden.xml", Profile("Hidden", "9")},
                                {".f.xml", Function("Other", "ffffffffffffffffffffffffffffffff", "7")}}));
    Import(path, {});
    ASSERT_NE(ProfileNamed("Hidden"), nullptr);
    EXPECT_EQ(ProfileNamed("Hidden")->GetFileName(), "hidden.xml");
    ASSERT_NE(FunctionNamed("Other"), nullptr);
    Valdrune::ResetForTests();
    Valdrune::Init();
    EXPECT_NE(ProfileNamed("Hidden"), nullptr);
    EXPECT_NE(FunctionNamed("Other"), nullptr);
}

TEST_F(ArchiveTest, DuplicateShortcutEntriesFoldIntoTheLastOne)
{
    const QString path = Outside("dup.zip");
    // The two shortcuts differ in name and id and share only the entry name, so the entry name
    // alone decides that they fold together. The later entry wins.
    ASSERT_TRUE(WriteZip(path, {{"p.xml", Profile("Dup", "9")},
                                {"dup.xml", Function("First", "11111111111111111111111111111111", "1")},
                                {"dup.xml", Function("Second", "22222222222222222222222222222222", "2")}}));
    const int count = Valdrune::GetFunctionsList()->size();
    Import(path, {});
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), count + 1);
    EXPECT_EQ(FunctionNamed("First"), nullptr);
    ASSERT_NE(FunctionNamed("Second"), nullptr);
}

TEST_F(ArchiveTest, TruncatedArchiveChangesNothing)
{
    const QString path = Outside("alpha.zip");
    ASSERT_TRUE(Export(path));
    QByteArray bytes = valdrune_test::ReadAll(path);
    // A ZIP archive keeps its directory at the end, so keeping the first 60 percent removes it and
    // opening fails before any entry is read.
    bytes.truncate(bytes.size() * 6 / 10);
    Write(path, bytes);
    const QMap<QString, QByteArray> before = Snapshot(RootPath());
    const int count = Valdrune::GetProfilesList()->size();
    const QStringList texts = Import(path, {"ok", "ok"});
    EXPECT_EQ(Snapshot(RootPath()), before);
    EXPECT_EQ(Valdrune::GetProfilesList()->size(), count);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), "Can't open zip file");
}

TEST(ArchiveNames, EntryNamesBecomeBareFileNames)
{
    // The last path part counts, with either separator, and its suffix becomes .xml or is added.
    // Leading dots go first: "dir/..x.def" gives "x.xml", while ".h" has nothing left and gives an
    // empty name. A ".." folder, a leading separator, a drive letter or a control character
    // empties the result even when the last part is fine, as in "a/../b.xml".
    const QVector<QPair<QString, QString>> table = {
        {"abc.def", "abc.xml"},         {"dir/abc.def", "abc.xml"}, {"a\\b\\c.xml", "c.xml"},
        {"my profile.xml", "my profile.xml"}, {"noext", "noext.xml"}, {"", ""},
        {".xml", ""},                   {"..", ""},                 {"...", ""},
        {"a/../b.xml", ""},             {"/etc/passwd", ""},        {"\\x.xml", ""},
        {"C:\\x.xml", ""},              {"a\nb.xml", ""},
        {".hidden.xml", "hidden.xml"},  {"dir/..x.def", "x.xml"},   {".h", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(ProfileArchiveReader::SafeFileName(row.first), row.second) << row.first.toStdString();
}

} // namespace
} // namespace profiles_test
