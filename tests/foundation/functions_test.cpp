/*
 * Exercises the free helper functions and the folder getters: string table lookups, unique names
 * and ids, settings paths, sort order, Explorer requests, attribute search and UTF-8 conversion.
 * The tests call the helpers directly and compare with fixed values or with what the host
 * interface reports. Some work on state that outlives a single call, such as the module handle,
 * the rotating text buffers, the driven clock and the recorded shell requests. In those tests the
 * setup must come before the first lookup or call, and the order of the calls is part of what is
 * checked.
 */
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <map>

#include "kfunctions.h"
#include "kvaldrune.h"
#include "kxmldocumentqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;

namespace {

class FunctionsTest : public valdrune_test::PluginTest {};

TEST_F(FunctionsTest, FourRotatingBuffers)
{
    // A module with its own small table makes the texts known in advance and leaves id 99 without
    // an entry.
    HINSTANCE module = platform::RegisterModule(L"Texts");
    platform::SetModuleStrings(module, {{1, L"one"}, {2, L"two"}, {3, L"three"}, {4, L"four"}, {5, L"five"},
                                        {7, std::wstring(1500, L'x')}});
    // Lookups go through this handle, so from here on they read the table set up above.
    hInstance = module;
    // The returned pointers lead into shared buffers, and each text lasts only until its buffer
    // comes round again four lookups later. Code that needs a text for longer has to copy it.
    const wchar_t* first = GetString(1);
    const wchar_t* second = GetString(2);
    const wchar_t* third = GetString(3);
    const wchar_t* fourth = GetString(4);
    ASSERT_TRUE(first && second && third && fourth);
    EXPECT_EQ(std::wstring(first), L"one");
    const wchar_t* fifth = GetString(5);
    EXPECT_EQ(fifth, first) << "the fifth lookup reuses the first buffer";
    EXPECT_EQ(std::wstring(first), L"five");
    EXPECT_EQ(std::wstring(second), L"two");
    EXPECT_EQ(std::wstring(third), L"three");
    EXPECT_EQ(std::wstring(fourth), L"four");

    // A missing id gives null and still uses up a buffer.
    EXPECT_EQ(GetString(99), nullptr);
    // Counting the buffers: the fifth lookup took the first one, the failed lookup of 99 took the
    // second, so this one lands in the third.
    EXPECT_EQ(GetString(1), third);

    // The stored text has 1500 characters; 1023 of them and the closing null fill a buffer of
    // 1024.
    EXPECT_EQ(GetQString(7).size(), 1023) << "a long text is cut to the buffer";
    EXPECT_TRUE(GetQString(99).isEmpty());

    // Without a module the raw lookup gives null, and GetQString turns that into an empty string,
    // so its callers need no null check.
    hInstance = nullptr;
    EXPECT_EQ(GetString(1), nullptr);
    EXPECT_TRUE(GetQString(1).isEmpty());
}

TEST_F(FunctionsTest, PluginTextsThatDataRelyOn)
{
    // Ids 53, 54, 56 and 57 hold root names by which documents are told apart. If one of these
    // texts changed, files already saved under the old name would no longer be recognised.
    const std::map<int, QString> fixed = {
        {53, "PEXIL_XML_PROFILE"},     {54, "PEXIL_XML_FUNCTION"}, {56, "OPTIONS_XML_PEXIL"},
        {57, "PEXIL_XML_CUSTOMSCRIPTS"}, {48, "Custom Code"},      {18, "Original key behavior"},
        {30, "No modifier"},           {42, "No modifier"},        {38, "Editable Poly"},
        {39, "Edit Poly"},             {40, "Unwrap UVW"},
    };
    for (const auto& [id, text] : fixed)
        EXPECT_EQ(GetQString(id), text) << id;
    // Only the equality of these two texts is fixed here, not their wording; the ids in the loop
    // below just have to hold some text.
    EXPECT_EQ(GetQString(14), GetQString(64));
    for (int id : {51, 55, 58, 13, 17, 23, 60})
        EXPECT_FALSE(GetQString(id).isEmpty()) << id;
}

TEST_F(FunctionsTest, UniqueFileNamesAndIds)
{
    const QRegularExpression digits("^[0-9a-f]{32}$");
    QSet<QString> seen;
    // Every call gets the same address, so the names cannot owe their uniqueness to this argument.
    int dummy = 0;
    for (int i = 0; i < 500; ++i) {
        // With false the result is 32 digits and ".xml", 36 characters; with true it is the bare
        // 32 digits.
        const QString name = GetUniqueFileName(&dummy, false);
        ASSERT_EQ(name.size(), 36);
        ASSERT_TRUE(name.endsWith(".xml"));
        ASSERT_TRUE(digits.match(name.left(32)).hasMatch()) << name.toStdString();
        const QString id = GetUniqueFileName(&dummy, true);
        ASSERT_EQ(id.size(), 32);
        ASSERT_TRUE(digits.match(id).hasMatch());
        ASSERT_FALSE(seen.contains(name));
        ASSERT_FALSE(seen.contains(id));
        seen.insert(name);
        seen.insert(id);
    }
}

TEST_F(FunctionsTest, TimeIdsStrictlyIncreaseEvenWhenTheCounterStands)
{
    // With the clock held still the counter does not move between calls.
    platform::test::UseDrivenClock(true);
    // Without leading zeros the order of the numbers can be read from the texts: a longer one is
    // larger, as "100" after "99", and at equal length plain text comparison decides, as "101"
    // after "100".
    const QRegularExpression form("^[1-9][0-9]*$");
    QString previous = GetUniqueId();
    ASSERT_TRUE(form.match(previous).hasMatch()) << previous.toStdString();
    for (int i = 0; i < 200; ++i) {
        const QString next = GetUniqueId();
        ASSERT_TRUE(form.match(next).hasMatch());
        ASSERT_NE(next, previous);
        // Same seconds prefix within the run: a longer text or a larger one.
        ASSERT_TRUE(next.size() > previous.size() || (next.size() == previous.size() && next > previous));
        previous = next;
    }
    platform::test::UseDrivenClock(false);
}

TEST_F(FunctionsTest, SettingsFoldersComeFromHostDirectories)
{
    // The expected paths are built from the host's own answers, so the test holds wherever the run
    // keeps its folders.
    const QString config = QString::fromWCharArray(GetCOREInterface()->GetDir(38));
    const QString install = QString::fromWCharArray(GetCOREInterface()->GetDir(20));
    EXPECT_EQ(Valdrune::GetSettingsDir(), config + "/Valdrune");
    EXPECT_EQ(Valdrune::GetProfilesDir(), config + "/Valdrune/profiles");
    EXPECT_EQ(Valdrune::GetFunctionsDir(), config + "/Valdrune/functions");
    EXPECT_EQ(Valdrune::GetWheelEventsDir(), config + "/Valdrune/WheelEvents");
    // No slash is added after the install directory, which has to end in one already, unlike the
    // config directory above. The layouts path also ends in a slash, and the other folder paths do
    // not.
    EXPECT_EQ(Valdrune::GetLayoutsDir(), install + "plugins/Valdrune/layouts/");
    EXPECT_TRUE(config.startsWith(RootPath())) << "folders live under the settings root of the run";

    QString exportFile;
    Valdrune::GetWheelEventsExportFile(exportFile);
    const QString userData = QString::fromWCharArray(GetCOREInterface()->GetDir(31));
    QDir parent(userData);
    // The export file lies beside the user data folder, not in it: for "/x/data" the path starts
    // with "/x/ENU".
    parent.cdUp();
    EXPECT_EQ(exportFile, parent.absolutePath() + "/ENU/en-US/plugcfg/valdruneWheelEvents.xml");

    Valdrune::CreateFolders();
    for (const QString& f : {Valdrune::GetSettingsDir(), Valdrune::GetProfilesDir(), Valdrune::GetFunctionsDir(),
                             Valdrune::GetWheelEventsDir()})
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Valdrune::GetLayoutsDir())) << "the layouts folder is never created";
}

TEST_F(FunctionsTest, SortByNameThenTimeAsText)
{
    // Builds a shortcut with just the two attributes the order depends on. The caller keeps the
    // returned pointer, since the comparison functions take plain pointers.
    auto make = [](const QString& name, const QString& time) {
        QByteArray bytes = QString("<PEXIL_XML_FUNCTION><properties name=\"%1\" time=\"%2\"/></PEXIL_XML_FUNCTION>")
                               .arg(name, time)
                               .toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlDocumentQt>("n.xml", &buffer);
    };
    auto two = make("Same", "2");
    auto ten = make("Same", "10");
    // Times are compared as text, so "10" comes before "2" because '1' sorts before '2'.
    EXPECT_TRUE(FunctionLessThan(ten.get(), two.get()));
    EXPECT_FALSE(FunctionLessThan(two.get(), ten.get()));
    auto upper = make("Zed", "1");
    auto lower = make("abc", "1");
    // 'Z' is code 90 and 'a' is 97, so "Zed" comes before "abc"; an order that ignored case would
    // turn them round.
    EXPECT_TRUE(ProfileLessThan(upper.get(), lower.get())) << "case-sensitive, by code unit";
    // An entry must not be less than itself; std::sort relies on this and may misbehave without
    // it.
    EXPECT_FALSE(FunctionLessThan(two.get(), two.get()));
}

TEST_F(FunctionsTest, ShowInExplorerSelectsFilesAndOpensFolders)
{
    // Requests are recorded for the process, so earlier ones are dropped to make the count of two
    // below exact.
    platform::test::ClearShellRequests();
    // Only the folder is created. "file.xml" does not exist, and its path still gets the select
    // form.
    QDir().mkpath(RootPath() + "/dir");
    ShowInExplorer(RootPath() + "/dir");
    ShowInExplorer(RootPath() + "/dir/file.xml");
    const auto requests = platform::test::ShellRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].program, L"explorer");
    ASSERT_EQ(requests[0].arguments.size(), 1u);
    EXPECT_EQ(QString::fromStdWString(requests[0].arguments[0]), QDir::toNativeSeparators(RootPath() + "/dir"));
    // The switch and the path form a single argument with no space after the comma.
    EXPECT_EQ(QString::fromStdWString(requests[1].arguments[0]),
              "/select," + QDir::toNativeSeparators(RootPath() + "/dir/file.xml"));
}

TEST_F(FunctionsTest, FindNodeIndexByAttribute)
{
    QDomDocument doc;
    // The four elements have indexes 0 to 3. The value "2" stands at 2 and 3, and the first match
    // is returned.
    doc.setContent(QString("<r><a k=\"1\"/><a/><a k=\"2\"/><a k=\"2\"/></r>"));
    const QDomNodeList nodes = doc.elementsByTagName("a");
    EXPECT_EQ(FindNodeIndexByAttribute(nodes, "k", "2"), 2);
    EXPECT_EQ(FindNodeIndexByAttribute(nodes, "k", "3"), -1);
    // The element at index 1 has no such attribute, which QDom reads as empty text; a search for
    // empty text must still not find it.
    EXPECT_EQ(FindNodeIndexByAttribute(nodes, "k", ""), -1);
}

TEST_F(FunctionsTest, Utf8Conversions)
{
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(Utf8ToWide(""), L"");
    const std::wstring text = L"Grüße \u20ac";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    // The round trip above would also pass if both directions shared a wrong encoding, so the
    // three UTF-8 bytes of the euro sign are checked directly.
    EXPECT_EQ(WideToUtf8(L"\u20ac"), "\xe2\x82\xac");
}

} // namespace
