// Keyboard layouts: the shipped US and UK layouts (virtual key -> key id ->
// text and back), their installation into the host's layouts folder, and a
// layout file's lookups, damage and duplicates.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <memory>

#include "document_test_util.h"
#include "kxmllayoutqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

// Parses a layout straight from memory. QBuffer needs a pointer to a byte array it may change,
// hence the local copy. Both the copy and the buffer end with this function while the returned
// layout lives on, so the tests rely on the constructor having read the device in full.
std::unique_ptr<XmlLayoutQt> FromText(const QByteArray& text, const QString& fileName = "layout.xml")
{
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return std::make_unique<XmlLayoutQt>(&buffer, fileName);
}

// Opens a layout from the shipped folder. The check has to be EXPECT_TRUE, because the ASSERT
// macros return without a value and do not compile in a function that returns one. After a failed
// open the layout is still built, and the later checks of the test run on it.
std::unique_ptr<XmlLayoutQt> Shipped(const QString& fileName)
{
    QFile file(ShippedLayoutsFolder() + "/" + fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << fileName.toStdString();
    return std::make_unique<XmlLayoutQt>(&file, fileName);
}

class LayoutTest : public valdrune_test::PluginTest {
protected:
    // FillKeyTexts writes to KeyTextTable, which outlives the layout that filled it. Emptying it
    // here keeps one test's captions out of the next.
    void TearDown() override
    {
        KeyTextTable.clear();
        PluginTest::TearDown();
    }
};

// One expected key, checked in three directions: code to id, id to caption and id back to code.
// For {81, 31, "Q"}, code 81 must give 31, and 31 must give "Q" and 81.
struct KeyRow {
    int virt;
    int keyId;
    const char* text;
};

// Virtual keys of the host's keyboard events, the key the on-screen keyboard
// shows for them, and its caption.
const KeyRow kCommonKeys[] = {
    {27, 0, "ESC"},     {112, 1, "F1"},    {123, 12, "F12"},  {49, 17, "1"},    {48, 26, "0"},
    {8, 29, "BkSp"},    {9, 30, "Tab"},    {81, 31, "Q"},     {80, 40, "P"},    {65, 45, "A"},
    {76, 53, "L"},      {13, 56, "Enter"}, {160, 57, "Shift"}, {90, 58, "Z"},   {77, 64, "M"},
    {161, 68, "Shift"}, {162, 69, "Ctrl"}, {32, 72, " "},     {163, 76, "Ctrl"}, {45, 79, "Ins"},
    {46, 82, "Del"},    {37, 83, "\u2190"}, {38, 84, "\u2191"}, {144, 87, "Num"}, {107, 91, "+"},
    {103, 93, "7"},     {96, 102, "0"},    {110, 103, "."},   {220, 43, "\\"},
};

TEST_F(LayoutTest, ShippedLayoutsMapKeysBothWays)
{
    struct LayoutCase {
        const char* file;
        const char* name;
        int type;
        int keyCount;
        std::vector<KeyRow> own; // keys whose code differs between the two
    };
    // The own rows hold codes that mean different keys in the two layouts. Code 192 is key 16 in
    // the US layout but key 55 in the UK one, and 222 is 55 in the US and 104 in the UK, so
    // neither can stand in kCommonKeys.
    const LayoutCase layouts[] = {
        {"qwerty_us.xml", "QWERTY US", 0, 104, {{192, 16, "`"}, {222, 55, "'"}}},
        {"qwerty_uk.xml", "QWERTY UK", 1, 105, {{223, 16, "`"}, {192, 55, "'"}, {222, 104, "#"}}},
    };
    for (const LayoutCase& l : layouts) {
        SCOPED_TRACE(l.file);
        auto layout = Shipped(l.file);
        EXPECT_TRUE(layout->IsValid());
        EXPECT_EQ(layout->GetName(), l.name);
        EXPECT_EQ(layout->GetType(), l.type);
        EXPECT_EQ(layout->GetFileName(), l.file);
        // The loop over the ids below runs up to this count, so the ids must be gapless from 0: 0
        // to 103 for the US layout and 0 to 104 for the UK one.
        EXPECT_EQ(layout->GetDocument().elementsByTagName("key").size(), l.keyCount);

        std::vector<KeyRow> rows(std::begin(kCommonKeys), std::end(kCommonKeys));
        rows.insert(rows.end(), l.own.begin(), l.own.end());
        for (const KeyRow& row : rows) {
            SCOPED_TRACE(row.keyId);
            EXPECT_EQ(layout->GetKeyIdByVirt(row.virt), row.keyId);
            EXPECT_EQ(layout->GetKeyText(row.keyId), QString::fromUtf8(row.text));
            EXPECT_EQ(layout->GetVirtByKeyId(row.keyId), row.virt);
        }
        // Every key id of the on-screen keyboard, once, and a code that maps back.
        for (int id = 0; id < l.keyCount; ++id) {
            const int virt = layout->GetVirtByKeyId(id);
            EXPECT_GT(virt, 0) << id;
            const int back = layout->GetKeyIdByVirt(virt);
            // The exception lets a second key share code 13. Looking that code up gives 56, so any
            // other id with code 13 cannot get itself back.
            EXPECT_TRUE(back == id || (virt == 13 && back == 56)) << id;
        }
    }
}

TEST_F(LayoutTest, KeysALayoutLacksGiveMinusOne)
{
    auto us = Shipped("qwerty_us.xml");
    auto uk = Shipped("qwerty_uk.xml");
    // A missing key gives -1 where a number is asked for and an empty string where a text is. Zero
    // would not do as the answer for a missing key, since 0 is itself a valid key id.
    EXPECT_EQ(us->GetVirtByKeyId(104), -1); // the UK "#" key
    EXPECT_EQ(us->GetKeyText(104), "");
    EXPECT_EQ(uk->GetVirtByKeyId(104), 222);
    EXPECT_EQ(us->GetKeyIdByVirt(223), -1); // the UK key left of 1
    EXPECT_EQ(uk->GetKeyIdByVirt(223), 16);
    // The raw pointers are borrowed for the loop, because an initializer list copies its elements
    // and a unique_ptr cannot be copied.
    for (const auto* layout : {us.get(), uk.get()}) {
        EXPECT_EQ(layout->GetKeyIdByVirt(0), -1);
        EXPECT_EQ(layout->GetKeyIdByVirt(0x5F), -1); // sleep key: not on the keyboard
        EXPECT_EQ(layout->GetKeyIdByVirt(-1), -1);
        EXPECT_EQ(layout->GetVirtByKeyId(-1), -1);
        EXPECT_EQ(layout->GetVirtByKeyId(200), -1);
        EXPECT_EQ(layout->GetKeyExt(200), "");
    }
    EXPECT_EQ(us->GetKeyExt(17), "!");
    // The two bytes are the UTF-8 form of the pound sign, so this also shows that text outside
    // ASCII survives the reading.
    EXPECT_EQ(uk->GetKeyExt(19), QString::fromUtf8("\xc2\xa3"));
}

TEST_F(LayoutTest, FillingTheKeyTextsReplacesTheWholeTable)
{
    auto uk = Shipped("qwerty_uk.xml");
    // The larger layout goes first on purpose. The UK layout has key 104 and the US one does not,
    // so an entry left over from the first filling would show as a size of 105. In the opposite
    // order nothing left over could be seen.
    uk->FillKeyTexts();
    EXPECT_EQ(KeyTextTable.size(), 105);
    EXPECT_EQ(KeyTextTable.value(104), "#");
    auto us = Shipped("qwerty_us.xml");
    us->FillKeyTexts();
    EXPECT_EQ(KeyTextTable.size(), 104);
    EXPECT_FALSE(KeyTextTable.contains(104));
    EXPECT_EQ(KeyTextTable.value(31), "Q");
}

TEST_F(LayoutTest, InstallCopiesTheShippedLayoutsIntoTheHostFolder)
{
    // The result counts the layouts handled, not the files newly written: the second call below
    // finds both files in place and still gives 2.
    EXPECT_EQ(InstallKeyboardLayouts(ShippedLayoutsFolder()), 2);
    const QDir folder(Valdrune::GetLayoutsDir());
    // Sorting by name fixes the order of the list, so it can be compared as a whole.
    const QStringList files = folder.entryList(QStringList() << "*.xml", QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"qwerty_uk.xml", "qwerty_us.xml"}));
    QFile file(folder.filePath("qwerty_us.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    XmlLayoutQt installed(&file, "qwerty_us.xml");
    EXPECT_EQ(installed.GetName(), "QWERTY US");

    // A layout the user changed stays unless asked to replace it.
    ASSERT_TRUE(WriteAll(folder.filePath("qwerty_uk.xml"), "<PEXIL_KBD_LAYOUT/>"));
    EXPECT_EQ(InstallKeyboardLayouts(ShippedLayoutsFolder()), 2);
    EXPECT_EQ(ReadAll(folder.filePath("qwerty_uk.xml")), QByteArray("<PEXIL_KBD_LAYOUT/>"));
    // The second argument asks for replacement, and the changed file must then match the shipped
    // one byte for byte.
    EXPECT_EQ(InstallKeyboardLayouts(ShippedLayoutsFolder(), true), 2);
    EXPECT_EQ(ReadAll(folder.filePath("qwerty_uk.xml")), ReadAll(ShippedLayoutsFolder() + "/qwerty_uk.xml"));
}

TEST_F(LayoutTest, InstallReportsAFolderThatCannotBeMade)
{
    BlockFolder(Valdrune::GetLayoutsDir().chopped(1)); // the folder path ends in a separator
    // A failure gives -1, which cannot be mistaken for a count of layouts.
    EXPECT_EQ(InstallKeyboardLayouts(ShippedLayoutsFolder()), -1);
}

TEST_F(LayoutTest, LookupRulesOfALayoutFile)
{
    auto layout = FromText("<?xml version=\"1.0\"?><PEXIL_KBD_LAYOUT><properties name=\"Test\" type=\"x\"/>"
                           "<key id=\"5\" text=\"first\" ext=\"e\" virt=\"70\"/>"
                           "<key id=\"6\" text=\"shares 70\" virt=\"70\"/>"
                           "<key id=\"7\" text=\"no code\"/>"
                           "<key id=\"5\" text=\"second\" ext=\"e2\" virt=\"71\"/>"
                           "<key text=\"no id\" virt=\"72\"/>"
                           "</PEXIL_KBD_LAYOUT>");
    // The type "x" is not a number and reads as 0.
    EXPECT_EQ(layout->GetType(), 0);
    // Keys 5 and 6 both carry code 70, and the first in document order answers.
    EXPECT_EQ(layout->GetKeyIdByVirt(70), 5);
    // Id 5 occurs twice with different codes, and both 70 and 71 lead to it. In the other
    // direction the first element decides, so id 5 gives 70.
    EXPECT_EQ(layout->GetKeyIdByVirt(71), 5);
    // A key element without an id counts as key 0.
    EXPECT_EQ(layout->GetKeyIdByVirt(72), 0);
    EXPECT_EQ(layout->GetKeyIdByVirt(0), 7); // a key without code answers to 0
    EXPECT_EQ(layout->GetVirtByKeyId(7), 0);
    EXPECT_EQ(layout->GetVirtByKeyId(5), 70);
    EXPECT_EQ(layout->GetKeyText(5), "first");
    EXPECT_EQ(layout->GetKeyExt(5), "e");
    EXPECT_EQ(layout->GetKeyExt(6), "");
    // Filling runs through all key elements, so the second entry for id 5 overwrites the first.
    // This differs from GetKeyText, which stays with the first.
    layout->FillKeyTexts();
    EXPECT_EQ(KeyTextTable.value(5), "second"); // the table keeps the last
    EXPECT_EQ(KeyTextTable.value(0), "no id");
}

TEST_F(LayoutTest, DamagedForeignAndBareFiles)
{
    const QByteArray whole = ReadAll(ShippedLayoutsFolder() + "/qwerty_us.xml");
    // The text breaks off inside the element of key 31. What was complete before it stays usable:
    // ids 0 to 30, which makes 31 elements, while code 81 of the lost key gives -1.
    auto damaged = FromText(CutAfter(whole, "<key id=\"31\" text=\"Q\""));
    EXPECT_TRUE(damaged->IsValid());
    EXPECT_EQ(damaged->GetName(), "QWERTY US");
    EXPECT_EQ(damaged->GetKeyIdByVirt(9), 30);
    EXPECT_EQ(damaged->GetKeyIdByVirt(81), -1);
    EXPECT_EQ(damaged->GetDocument().elementsByTagName("key").size(), 31);

    // The root element decides whether a layout is valid. The properties and key elements inside a
    // foreign root do not help.
    auto foreign = FromText("<PEXIL_XML_PROFILE><properties name=\"P\"/><key id=\"1\" virt=\"65\"/></PEXIL_XML_PROFILE>");
    EXPECT_FALSE(foreign->IsValid());

    auto bare = FromText("<PEXIL_KBD_LAYOUT/>");
    EXPECT_TRUE(bare->IsValid());
    EXPECT_EQ(bare->GetName(), "");
    EXPECT_EQ(bare->GetType(), 0);
    EXPECT_EQ(bare->GetKeyIdByVirt(65), -1);

    // A null device is allowed and gives an invalid layout whose lookups still answer with -1.
    XmlLayoutQt none(nullptr, "none.xml");
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetKeyIdByVirt(65), -1);
}

} // namespace
