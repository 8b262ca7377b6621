// The pack loader: plain and enciphered macro files into the pack maps, the
// header scan, the helpers it uses, and the two script runners.
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "kkestraboxpackloader.h"
#include "pack_test_util.h"

using namespace ValdruneQt;
using namespace pack_test;

namespace {

// Adds nothing to PackTest, whose SetUp empties the pack maps and turns reports on before a test
// body starts. That happens once per test, so a test that loops over cases has to reset the maps
// itself.
class PackLoaderTest : public PackTest {};

// ---- plain macro files -----------------------------------------------------

struct PlainCase {
    // Shown by SCOPED_TRACE when a check in the loop fails, since the loop's checks share the same
    // source lines.
    const char* label;
    std::string text;
    QList<QPair<QString, QString>> expected; // (name, category) in file order
};

TEST_F(PackLoaderTest, PlainMacroFilesRegisterNamesAndCategories)
{
    // The values show how a category is found. "Valdrune Tools" loses its prefix and becomes
    // "Tools". Without a category line, Valdrune_Kestrabox_Modeling_Bevel splits at the
    // underscores into four parts and the third, "Modeling", is taken, while
    // Valdrune_Kestrabox_Bevel has just three parts and gets "Unnamed". A name is the rest of the
    // macroScript line, so a category written there stays in it. A quoted value reaches to the
    // last quote of its line, which gives A" buttonText:"B in the last case.
    const PlainCase cases[] = {
        {"category with product prefix",
         "macroScript Foo\ncategory:\"Valdrune Tools\"\n(\nprint 1\n)\n",
         {{"Foo", "Tools"}}},
        {"two macros without category: the second is dropped",
         "macroScript Valdrune_Kestrabox_Modeling_Bevel\n(\n)\nmacroScript Bar\n(\n)\n",
         {{"Valdrune_Kestrabox_Modeling_Bevel", "Modeling"}}},
        {"name without four parts takes the fallback category",
         "macroScript Valdrune_Kestrabox_Bevel\n(\n)\nmacroScript Last\n",
         {{"Valdrune_Kestrabox_Bevel", "Unnamed"}}},
        {"CR-LF line ends",
         "macroScript Foo\r\ncategory:\"Shapes\"\r\n",
         {{"Foo", "Shapes"}}},
        {"last line without a line end",
         "macroScript Foo\ncategory:\"A\"\nmacroScript Other\ncategory:\"B\"",
         {{"Foo", "A"}, {"Other", "B"}}},
        {"macro line with its category: the same name with and without a line end",
         "macroScript Foo category:\"A\"\nmacroScript Bar category:\"B\"",
         {{"Foo category:\"A\"", "A"}, {"Bar category:\"B\"", "B"}}},
        {"two quoted values on the category line",
         "macroScript Foo\ncategory:\"A\" buttonText:\"B\"\n",
         {{"Foo", "A\" buttonText:\"B"}}},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Macros of the case before would otherwise still be in the map and spoil the size check.
        ResetKestraboxForTests();
        // WriteFile makes the folder again, so the walk finds this case's file and nothing else.
        QDir(PlainMacrosDir()).removeRecursively();
        WriteFile(PlainMacrosDir(), "Valdrune_Kestrabox_Case.mcr", c.text);

        CollectKestraboxFiles(PlainMacrosDir());

        // An assert, because the entries are worth comparing only when the count is right; equal
        // size plus contains for each expected pair stands in for a comparison without order.
        ASSERT_EQ(KestraboxMacroMap.size(), c.expected.size());
        // The map is ordered by id and ids come from a generator, so the values need not be in
        // file order.
        QList<QPair<QString, QString>> got = KestraboxMacroMap.values();
        for (const auto& e : c.expected) {
            EXPECT_TRUE(got.contains(e)) << e.first.toStdString() << " / " << e.second.toStdString();
            EXPECT_TRUE(KestraboxCategoryMap.contains(e.second));
        }
        // Records belong to macros from enciphered files; a plain macro is known by its name and
        // category alone.
        EXPECT_TRUE(KestraboxRecordMap.isEmpty());
    }
}

TEST_F(PackLoaderTest, OnlyPackNamedMacroFilesAreReadAndSubFoldersAreWalked)
{
    // The three files that must be passed over share this text, so reading one of them would put
    // an "M" among the names.
    const std::string macro = "macroScript M\ncategory:\"C\"\n";
    // Prefix and extension are matched without regard to letter case.
    WriteFile(PlainMacrosDir(), "VALDRUNE_KESTRABOX_upper.MCR", "macroScript Upper\ncategory:\"C\"\n");
    WriteFile(PlainMacrosDir() + "/deep/deeper", "valdrune_kestrabox_deep.mcr", "macroScript Deep\ncategory:\"C\"\n");
    // Each of these three breaks one condition: no pack prefix, the wrong extension, and the pack
    // words present but not at the start of the name.
    WriteFile(PlainMacrosDir(), "other.mcr", macro);
    WriteFile(PlainMacrosDir(), "Valdrune_Kestrabox_wrong.ms", macro);
    WriteFile(PlainMacrosDir(), "x_Valdrune_Kestrabox.mcr", macro);

    CollectKestraboxFiles(PlainMacrosDir());

    QStringList names = MacroNames();
    // Ids say nothing about the order of the walk, so the names are sorted before they are
    // compared.
    names.sort();
    EXPECT_EQ(names.join(",").toStdString(), "Deep,Upper");
}

TEST_F(PackLoaderTest, FolderWalkFollowsNoLinks)
{
    // A pack file and a folder outside the walked tree, reached only by links.
    const QString outside = RootPath() + "/outside";
    // The target has a valid pack name and a valid macro, so being reached through a link is the
    // one reason for it to be left out.
    const QString target = WriteFile(outside, "Valdrune_Kestrabox_out.mcr", "macroScript Outside\ncategory:\"C\"\n");
    WriteFile(PlainMacrosDir(), "Valdrune_Kestrabox_in.mcr", "macroScript Inside\ncategory:\"C\"\n");
    ASSERT_TRUE(QFile::link(target, PlainMacrosDir() + "/Valdrune_Kestrabox_link.mcr"));
    // A linked folder is tried as well as a linked file, because descending into folders and
    // picking files are separate decisions in a walk.
    ASSERT_TRUE(QFile::link(outside, PlainMacrosDir() + "/linkedfolder"));
    // A link back to the walked folder itself would loop if followed.
    ASSERT_TRUE(QFile::link(PlainMacrosDir(), PlainMacrosDir() + "/loop"));

    CollectKestraboxFiles(PlainMacrosDir());

    EXPECT_EQ(MacroNames().join(",").toStdString(), "Inside");
}

TEST_F(PackLoaderTest, WalkingAFolderAgainAddsNothing)
{
    WriteFile(PlainMacrosDir(), "Valdrune_Kestrabox_a.mcr", "macroScript A\ncategory:\"C\"\nmacroScript B\ncategory:\"C\"\n");
    CollectKestraboxFiles(PlainMacrosDir());
    // A copy, not a reference, so the second walk cannot change what it is compared with.
    const auto first = KestraboxMacroMap;

    CollectKestraboxFiles(PlainMacrosDir());

    // Compares ids as well as names: a known macro must keep its id, not be dropped and entered
    // again under a new one.
    EXPECT_EQ(KestraboxMacroMap, first);
    EXPECT_EQ(KestraboxCategoryMap.size(), 1);
}

// ---- enciphered macro files ------------------------------------------------

TEST_F(PackLoaderTest, EncipheredMacrosGoIntoTheMapsWithTheirRecords)
{
    // The first macro has an empty category and must get "Modeling" from its name; the second must
    // lose the "Valdrune" prefix. Its body holds a nested pair of parentheses, so a body cut at
    // the first ")" would be too short.
    const std::string plain = MacroDefinition("Valdrune_Kestrabox_Modeling_Bevel", "", "Bevel It", "print \"bevel\"") +
                              MacroDefinition("Chamfer", "Valdrune Edges", "Chamfer It", "print (1 + 2)");
    // A whole enciphered file ends in a line break, as editors write them.
    WriteFile(UserMacrosDir(), "Valdrune_Kestrabox_User.pmcr", WholeHex(plain) + "\r\n");

    LoadKestraboxUserMacros(UserMacrosDir());

    ASSERT_EQ(KestraboxMacroMap.size(), 2);
    ASSERT_EQ(KestraboxRecordMap.size(), 2);
    const int bevel = PackId("Valdrune_Kestrabox_Modeling_Bevel");
    const int chamfer = PackId("Chamfer");
    ASSERT_GE(bevel, 0);
    ASSERT_GE(chamfer, 0);
    EXPECT_EQ(KestraboxMacroMap[bevel].second, "Modeling");
    EXPECT_EQ(KestraboxMacroMap[chamfer].second, "Edges");
    const KestraboxMacroRecord& record = KestraboxRecordMap[chamfer];
    EXPECT_EQ(record.name, "Chamfer");
    EXPECT_EQ(record.category, "Edges");
    EXPECT_EQ(record.buttonText, "Chamfer It");
    EXPECT_EQ(record.toolTip, "Chamfer It tip");
    // A body starts one character before its "(". MacroDefinition writes "\r\n(" there, so the
    // "\n" goes to the body and the "\r" stays with the header. The line break after the last ")"
    // is not part of the body.
    EXPECT_EQ(record.body, "\n(\r\nprint (1 + 2)\r\n)");
    // The file was written as Valdrune_Kestrabox_User.pmcr: the recorded path has the file name in
    // lower case, while the folder keeps its letters.
    EXPECT_EQ(record.filePath, UserMacrosDir() + "/valdrune_kestrabox_user.pmcr");
    EXPECT_TRUE(KestraboxCategoryMap.contains("Modeling"));
    EXPECT_TRUE(KestraboxCategoryMap.contains("Edges"));
}

TEST_F(PackLoaderTest, FramedSectionsOfAMacroFileAreDeciphered)
{
    // The deciphered text keeps the frame markers, and Framed puts no line break after the begin
    // marker. A marker starts with "--", a comment in the script language, so without this leading
    // break macroScript would stand on the comment's line.
    const std::string secret = "\r\n" + MacroDefinition("Secret", "Hidden", "Secret Button", "print \"s\"");
    WriteFile(UserMacrosDir() + "/sub", "Valdrune_Kestrabox_Framed.pmcr", Framed("-- header\r\n", secret, "\r\n"));

    LoadKestraboxUserMacros(UserMacrosDir());

    const int id = PackId("Secret");
    ASSERT_GE(id, 0);
    EXPECT_EQ(KestraboxRecordMap[id].buttonText, "Secret Button");
    EXPECT_EQ(KestraboxMacroMap[id].second, "Hidden");
}

TEST_F(PackLoaderTest, EncipheredMacroNamedLikeAKnownOneOnlyAddsItsCategory)
{
    // The plain file has to be collected first: the test is about an enciphered macro that meets a
    // name already in the map.
    WriteFile(PlainMacrosDir(), "Valdrune_Kestrabox_p.mcr", "macroScript Foo\ncategory:\"Plain\"\n");
    CollectKestraboxFiles(PlainMacrosDir());
    WriteFile(UserMacrosDir(), "Valdrune_Kestrabox_u.pmcr",
              WholeHex(MacroDefinition("FOO", "Other", "Foo", "print 1") +
                       MacroDefinition("Extra", "plain", "Extra", "print 2")));

    LoadKestraboxUserMacros(UserMacrosDir());

    // "FOO" counts as the known "Foo", so the two entries are the plain Foo and Extra, and the
    // single record is that of Extra.
    EXPECT_EQ(KestraboxMacroMap.size(), 2);
    EXPECT_EQ(KestraboxRecordMap.size(), 1);
    EXPECT_TRUE(KestraboxCategoryMap.contains("Other"));
    // A category known in another letter case is not added again.
    EXPECT_FALSE(KestraboxCategoryMap.contains("plain"));
    // The macro keeps its category as written, even though the category map holds the spelling
    // "Plain".
    EXPECT_EQ(KestraboxMacroMap[PackId("Extra")].second, "plain");
}

TEST_F(PackLoaderTest, BrokenEncipheredFileIsReportedAndTheOthersStillLoad)
{
    // A section that is begun but not ended makes ReadDecipheredText throw; the loader has to
    // catch that for each file, or the good file would be lost with the bad one.
    WriteFile(UserMacrosDir(), "Valdrune_Kestrabox_bad.pmcr", "-- text\r\n" + kBegin + WholeHex("macroScript X (1)"));
    WriteFile(UserMacrosDir(), "Valdrune_Kestrabox_good.pmcr", WholeHex(MacroDefinition("Good", "C", "Good", "1")));

    LoadKestraboxUserMacros(UserMacrosDir());

    EXPECT_EQ(MacroNames().join(",").toStdString(), "Good");
    // The message gives the path with the file name in lower case, as the records do.
    EXPECT_NE(Listener().find(L"Can't load file: " + (UserMacrosDir() + "/valdrune_kestrabox_bad.pmcr").toStdWString()),
              std::wstring::npos);
}

TEST_F(PackLoaderTest, ReportsRespectNoVerbosity)
{
    // Has to come after SetUp, which stores false. The file below has an unended section, the
    // fault that is reported in the test before this one.
    noVerbosityCached.store(true);
    WriteFile(UserMacrosDir(), "Valdrune_Kestrabox_bad.pmcr", kBegin + "00");

    LoadKestraboxUserMacros(UserMacrosDir());

    EXPECT_EQ(Listener().find(L"Can't load file"), std::wstring::npos);
}

// ---- header scan -----------------------------------------------------------

TEST_F(PackLoaderTest, HeaderScanCutsSegmentsAndFindsEachBody)
{
    // Five headers, two records. NoBody has no parenthesis, Unbalanced has its ")" before its "(",
    // and Unmatched has a ")" alone, so none of them has a body to cut. The keyword is found in
    // any letter case, and the fields of One are found both on the macroScript line and on the
    // next.
    const QString text = "macroScript One category:\"Valdrune Tools\" internalCategory:\"I\" tooltip:\"T\"\n"
                         "buttonText:\"B\" ( print (1) )\n trailing words\n"
                         "MACROSCRIPT Two\r\n(a)\n"
                         "macroScript NoBody\n no parenthesis here\n"
                         "macroScript Unbalanced ) (\n"
                         "macroscript Unmatched\n print 1) \n";
    QVector<KestraboxMacroRecord> records;

    ScanMacroHeaders(records, text, "the/path");

    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].filePath, "the/path");
    EXPECT_EQ(records[0].name, "One category:\"Valdrune Tools\" internalCategory:\"I\" tooltip:\"T\"");
    EXPECT_EQ(records[0].category, "Tools");
    EXPECT_EQ(records[0].internalCategory, "I");
    EXPECT_EQ(records[0].toolTip, "T");
    EXPECT_EQ(records[0].buttonText, "B");
    // The body ends at its closing parenthesis.
    EXPECT_EQ(records[0].body, " ( print (1) )");
    EXPECT_EQ(records[1].name, "Two");
    // The "\r" before the "\n" stays with the header, yet it must not show up in the name "Two"
    // above.
    EXPECT_EQ(records[1].body, "\n(a)");
}

TEST_F(PackLoaderTest, HeaderScanTakesInternalCategoryWhenItComesFirst)
{
    QVector<KestraboxMacroRecord> records;
    // The word internalCategory: itself ends in "Category:", so a search for category: that
    // ignores letter case hits it first here. In the scan of "One" above, category comes first and
    // the two fields differ.
    ScanMacroHeaders(records, "macroScript M\ninternalCategory:\"Inner\"\ncategory:\"Outer\"\n(x)", "p");

    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].category, "Inner");
    EXPECT_EQ(records[0].internalCategory, "Inner");
}

// Three U+0130 stand before the first macroScript and five before the second, so positions taken
// from a lower-cased copy would lie 3 and 5 characters too far along.
TEST_F(PackLoaderTest, HeaderScanCutsTheTextItSearched)
{
    // U+0130 lower-cases to two characters; cuts must still fall on the
    // original text's own positions.
    const QString text = QString::fromUtf8("-- \xC4\xB0zmir \xC4\xB0\xC4\xB0\n"
                                           "macroScript First buttonText:\"\xC4\xB0ki\"\n( print \"\xC4\xB0\" )\n"
                                           "macroScript Second tooltip:\"Tip\"\n(b)\n");
    QVector<KestraboxMacroRecord> records;

    ScanMacroHeaders(records, text, "p");

    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].name, QString::fromUtf8("First buttonText:\"\xC4\xB0ki\""));
    EXPECT_EQ(records[0].buttonText, QString::fromUtf8("\xC4\xB0ki"));
    EXPECT_EQ(records[0].body, QString::fromUtf8("\n( print \"\xC4\xB0\" )"));
    EXPECT_EQ(records[1].name, "Second tooltip:\"Tip\"");
    EXPECT_EQ(records[1].toolTip, "Tip");
    EXPECT_EQ(records[1].body, "\n(b)");
}

TEST_F(PackLoaderTest, HeaderScanEndsTheNameAtItsLineWhenTheHeaderEndsInHalfAPair)
{
    // The character before the body's "(" is taken with the body; when it is
    // the second half of a surrogate pair, the header ends in the first half.
    QString text = QStringLiteral("macroScript Tool\ncategory:\"Cat\"\n");
    // U+1F600 is added as its two UTF-16 units, because the cut falls between them: the header
    // ends in 0xD83D and the body begins with 0xDE00.
    text += QChar(0xD83D);
    text += QChar(0xDE00);
    text += QStringLiteral("(print 1)\n");
    QVector<KestraboxMacroRecord> records;

    ScanMacroHeaders(records, text, "p");

    ASSERT_EQ(records.size(), 1);
    // The name must still stop at the end of the macroScript line and not run on through the
    // category line to the broken end of the header.
    EXPECT_EQ(records[0].name, "Tool");
    EXPECT_EQ(records[0].category, "Cat");
}

TEST_F(PackLoaderTest, HeaderScanOfTextWithoutMacrosAppendsNothing)
{
    // One text has parentheses but no macroScript, the other is empty; both calls append to the
    // same vector, so a record from either would show.
    QVector<KestraboxMacroRecord> records;
    ScanMacroHeaders(records, "print 1\n(2)", "p");
    ScanMacroHeaders(records, "", "p");
    EXPECT_TRUE(records.isEmpty());
}

// ---- helpers ---------------------------------------------------------------

TEST_F(PackLoaderTest, SplitAtUnderscore)
{
    // The piece after the last underscore is dropped when it is empty, and other empty pieces are
    // kept. So "a_" gives one part, "_a" gives two, and "__", with three empty pieces, gives two.
    const struct {
        std::wstring text;
        std::vector<std::wstring> parts;
    } cases[] = {
        {L"", {}},
        {L"a", {L"a"}},
        {L"a_b_c", {L"a", L"b", L"c"}},
        {L"a__b", {L"a", L"", L"b"}},
        {L"a_", {L"a"}},
        {L"_a", {L"", L"a"}},
        {L"__", {L"", L""}},
    };
    for (const auto& c : cases) {
        // The entry put in beforehand shows that the function appends to the vector and does not
        // clear it.
        std::vector<std::wstring> parts = {L"kept"};
        SplitAtUnderscore(c.text, parts);
        std::vector<std::wstring> expected = {L"kept"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(parts, expected) << QString::fromStdWString(c.text).toStdString();
    }
}

TEST_F(PackLoaderTest, ReadDecipheredTextHandlesWholeAndFramedTexts)
{
    // In the framed case the markers stay in the output, while the line break that Framed puts
    // after the hex is gone.
    const struct {
        const char* label;
        std::string input;
        std::string output;
    } cases[] = {
        {"whole hex", WholeHex("print 1"), "print 1"},
        {"whole hex with a trailing line break", WholeHex("print 2") + "\r\n", "print 2"},
        {"framed", Framed("a\n", "print 3", "\nb\n"), "a\n" + kBegin + "print 3" + kEnd + "\nb\n"},
        {"garbage", "not hex at all", ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        // True is expected even for the garbage case, whose output is empty. A caller therefore
        // cannot rely on the result alone and has to look at the text as well.
        EXPECT_TRUE(ReadDecipheredText(in, out)) << c.label;
        EXPECT_EQ(out.str(), c.output) << c.label;
    }
    // Unlike garbage, a begin marker without its end is an exception, so callers have two kinds of
    // failure to handle.
    std::istringstream unterminated("x" + kBegin + WholeHex("y"));
    std::ostringstream out;
    EXPECT_THROW(ReadDecipheredText(unterminated, out), std::exception);
}

TEST_F(PackLoaderTest, FolderKinds)
{
    // Host folder 20 is joined without a slash because its path already ends in one; folder 38
    // needs the slash.
    EXPECT_EQ(GetKestraboxFolder(eKestraboxListFolder), HostDir(38) + "/Valdrune/KestraboxStd_Partial");
    EXPECT_EQ(GetKestraboxFolder(eKestraboxHostScripts), HostDir(20) + "stdplugs/stdscripts");
    // Kind 0 gives the folder above the list folder.
    EXPECT_EQ(GetKestraboxFolder(0), HostDir(38) + "/Valdrune");
}

TEST_F(PackLoaderTest, BareScriptNames)
{
    // Both slashes are refused, whatever the platform's own separator is. The colon rules out
    // drive letters and stream names, and control characters such as tab and NUL are refused too.
    // Two dots are refused anywhere, even in "a..b.ms", but a single "." counts as bare.
    const struct {
        QString name;
        bool bare;
    } cases[] = {
        {"Valdrune_Kestrabox_tools.ms", true},
        {"startup script.ms", true},
        {"", false},
        {"..", false},
        {".", true},
        {"../evil.ms", false},
        {"..\\evil.ms", false},
        {"a..b.ms", false},
        {"sub/x.ms", false},
        {"sub\\x.ms", false},
        {"/etc/x.ms", false},
        {"\\\\server\\share\\x.ms", false},
        {"C:x.ms", false},
        {"C:\\x.ms", false},
        {"x.ms:stream", false},
        {QString("x") + QChar(0) + ".ms", false},
        {"tab\tname.ms", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBareKestraboxScriptName(c.name), c.bare) << c.name.toStdString();
}

TEST_F(PackLoaderTest, PackIdsNeverCollide)
{
    // The id the generator gives next from a known state ...
    std::srand(4242);
    const int first = NewKestraboxMacroId();
    // PackId uses -1 for "no such macro", so a real id must not be negative.
    EXPECT_GE(first, 0);
    // ... is not given again while a pack macro holds it.
    KestraboxMacroMap[first] = qMakePair(QString("Taken"), QString("C"));
    std::srand(4242);
    const int second = NewKestraboxMacroId();
    EXPECT_NE(second, first);
    EXPECT_GE(second, 0);
    // Nor an id that only the record map holds.
    KestraboxMacroMap.clear();
    // Both maps are keyed by the same ids, so an id held by either one is taken.
    KestraboxRecordMap[first] = KestraboxMacroRecord();
    std::srand(4242);
    EXPECT_NE(NewKestraboxMacroId(), first);
}

// ---- standard scripts ------------------------------------------------------

TEST_F(PackLoaderTest, StandardScriptsRunUnlessAPlainCopyExists)
{
    WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Run.pms", WholeHex("print \"std run\"") + "\n");
    WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Copied.pms", WholeHex("print \"std copied\""));
    // A plain .ms of the same base name in the host's script folder keeps the enciphered .pms from
    // being run.
    WriteFile(HostScriptsDir(), "Valdrune_Kestrabox_Copied.ms", "print \"plain copy\"");
    // Both parts reach the host: the text outside the frame as it stands, the section deciphered.
    WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Framed.pms", Framed("print \"plain part\"\r\n", "\r\nprint \"framed part\"", "\r\n"));
    WriteFile(StdScriptsDir(), "Other.pms", WholeHex("print \"not pack\""));
    // The script run also walks the folder tree for plain macro files, so Beside must end up in
    // the macro map.
    WriteFile(StdScriptsDir() + "/macros", "Valdrune_Kestrabox_Beside.mcr", "macroScript Beside\ncategory:\"B\"\n");

    RunKestraboxStdScripts();

    EXPECT_TRUE(Ran(L"print \"std run\""));
    EXPECT_TRUE(Ran(L"print \"framed part\""));
    EXPECT_TRUE(Ran(L"print \"plain part\""));
    EXPECT_FALSE(Ran(L"std copied"));
    EXPECT_FALSE(Ran(L"not pack"));
    EXPECT_EQ(MacroNames().join(",").toStdString(), "Beside");
    EXPECT_NE(Listener().find(L"std run"), std::wstring::npos);
}

TEST_F(PackLoaderTest, StandardScriptThatCannotBeDecipheredIsSkippedNotRunEmpty)
{
    // The two kinds of failure: Open makes the deciphering throw, while Garbage deciphers without
    // an error to an empty text.
    WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Open.pms", "print 1\r\n" + kBegin + WholeHex("print 2"));
    WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Garbage.pms", "this is no hex\r\n");
    WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Fine.pms", WholeHex("print \"fine\""));

    RunKestraboxStdScripts();

    const auto texts = platform::test::ScriptTexts();
    // Exactly one text means that neither an empty script for Garbage nor the readable "print 1"
    // at the start of Open was handed to the host.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"print \"fine\"");
    // These paths keep the file name's letter case, unlike the lower-cased ones reported for macro
    // files.
    for (const char* name : {"Valdrune_Kestrabox_Open.pms", "Valdrune_Kestrabox_Garbage.pms"})
        EXPECT_NE(Listener().find(L"Can't load file: " + (StdScriptsDir() + "/" + name).toStdWString()),
                  std::wstring::npos)
            << name;
}

TEST_F(PackLoaderTest, UnreadableStandardScriptIsSkipped)
{
    // The super-user can open the file whatever its permissions are, so the script would run and
    // the test would fail for no good reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop the super-user";
    const QString path = WriteFile(StdScriptsDir(), "Valdrune_Kestrabox_Locked.pms", WholeHex("print \"locked\""));
    // An empty set takes the read permission from the owner too. It is asserted because a file
    // that stayed readable would test nothing.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));

    RunKestraboxStdScripts();

    EXPECT_TRUE(platform::test::ScriptTexts().empty());
    EXPECT_NE(Listener().find(L"Can't load file: " + path.toStdWString()), std::wstring::npos);
}

TEST_F(PackLoaderTest, RunningStandardScriptsAgainDoesNotGrowTheMaps)
{
    WriteFile(StdScriptsDir() + "/macros", "Valdrune_Kestrabox_Beside.mcr", "macroScript Beside\ncategory:\"B\"\n");
    RunKestraboxStdScripts();
    const auto first = KestraboxMacroMap;

    RunKestraboxStdScripts();
    RunKestraboxStdScripts();

    // As with the folder walk, equality covers the ids, so repeated runs must not renumber the
    // macros.
    EXPECT_EQ(KestraboxMacroMap, first);
}

// ---- the list file ---------------------------------------------------------

TEST_F(PackLoaderTest, ListedScriptsRunOnlyForBareNames)
{
    WriteFile(HostScriptsDir(), "Valdrune_Kestrabox_Listed.ms",
              Framed("print \"listed plain\"\r\n", "\r\nprint \"listed secret\"", "\r\n"));
    WriteFile(HostScriptsDir(), "Second.ms", Framed("", "\r\nprint \"second\"", ""));
    // Scripts outside the folder that hostile names point at.
    WriteFile(HostDir(20) + "stdplugs", "evil.ms", Framed("", "\r\nprint \"evil up\"", ""));
    WriteFile(HostScriptsDir() + "/sub", "nested.ms", Framed("", "\r\nprint \"evil nested\"", ""));
    // An absolute path must be refused even though the file is there and holds a script that would
    // run.
    const QString absolute = WriteFile(RootPath() + "/elsewhere", "abs.ms", Framed("", "\r\nprint \"evil abs\"", ""));

    // The hostile names stand between two good ones, so Second.ms runs only if the loop goes on
    // after each refusal and after the missing script. It is also the last line and has no line
    // end.
    const std::string list = "Valdrune_Kestrabox_Listed.ms\r\n"
                             "\r\n"
                             "../evil.ms\r\n"
                             "..\\evil.ms\r\n"
                             "sub/nested.ms\r\n" +
                             absolute.toStdString() +
                             "\r\n"
                             "..\r\n"
                             "Missing.ms\r\n"
                             "Second.ms";
    WriteFile(ListFileDir(), "log.txt", list);

    RunKestraboxListedScripts();

    EXPECT_TRUE(Ran(L"listed plain"));
    EXPECT_TRUE(Ran(L"listed secret"));
    EXPECT_TRUE(Ran(L"print \"second\""));
    // The files behind the hostile names exist and print a text with "evil", so one that slipped
    // through would be seen here.
    EXPECT_FALSE(Ran(L"evil"));
    // The plain and the secret part of the first script are run together as one text, which makes
    // two texts for two scripts.
    EXPECT_EQ(platform::test::ScriptTexts().size(), 2u);
    const std::wstring listener = Listener();
    // The pattern includes the line end after the name. Without it, the search for ".." would also
    // be satisfied by the message for "../evil.ms".
    for (const QString& refused : {QString("../evil.ms"), QString("..\\evil.ms"), QString("sub/nested.ms"), absolute,
                                   QString("..")})
        EXPECT_NE(listener.find(L"bare file name is required): " + refused.toStdWString() + L"\n"), std::wstring::npos)
            << refused.toStdString();
    // A missing listed script is skipped without a message.
    EXPECT_EQ(listener.find(L"Missing.ms"), std::wstring::npos);
}

TEST_F(PackLoaderTest, ListedScriptThatCannotBeReadIsSkipped)
{
    // A folder under a listed name exists but cannot be read as a script.
    ASSERT_TRUE(QDir().mkpath(HostScriptsDir() + "/Folder.ms"));
    WriteFile(HostScriptsDir(), "Open.ms", "print 1\r\n" + kBegin + WholeHex("print 2"));
    WriteFile(HostScriptsDir(), "After.ms", Framed("", "\r\nprint \"after\"", ""));
    // The two unreadable scripts come first, so After.ms runs only if neither of them ends the
    // loop.
    WriteFile(ListFileDir(), "log.txt", "Folder.ms\nOpen.ms\nAfter.ms\n");

    RunKestraboxListedScripts();

    const auto texts = platform::test::ScriptTexts();
    ASSERT_EQ(texts.size(), 1u);
    // A search, not a comparison, because the text of a framed script still has the markers around
    // the deciphered part.
    EXPECT_NE(texts[0].find(L"print \"after\""), std::wstring::npos);
    for (const char* name : {"Folder.ms", "Open.ms"})
        EXPECT_NE(Listener().find(L"Can't load file: " + (HostScriptsDir() + "/" + name).toStdWString()),
                  std::wstring::npos)
            << name;
}

TEST_F(PackLoaderTest, WithoutAListFileNothingRuns)
{
    // A script that could run is in place, so the missing list is the one thing that holds it
    // back.
    WriteFile(HostScriptsDir(), "A.ms", Framed("", "print 1", ""));
    RunKestraboxListedScripts();
    EXPECT_TRUE(platform::test::ScriptTexts().empty());
    // A missing list file is an ordinary state and is not reported.
    EXPECT_TRUE(Listener().empty());
}

} // namespace
