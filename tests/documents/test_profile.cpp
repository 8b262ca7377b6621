// Profile document: template, stored files (whole, damaged, foreign),
// assignment lookups and edits, the change announcement and saving.
#include <QFile>
#include <functional>
#include <memory>

#include "document_test_util.h"
#include "kxmlprofileqt.h"
#include "posted_messages.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

// Checks how a profile maps key numbers to shortcut ids, and how an edit travels from the DOM tree
// through the clean flag and the posted messages to the file that Save writes. Stored profiles
// come in through FromBytes, which writes the bytes to disk and parses them from an open file.
// Sample does this with a fixture in which key 31 is assigned twice, one entry has no key_id and
// one key is negative. Many expected values depend on that fixture, including the order of its
// entries, so changing it means revisiting the tables here.
const QString kA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kC = QStringLiteral("cccccccccccccccccccccccccccccccc");

class ProfileTest : public valdrune_test::PluginTest {
protected:
    // Writes the bytes below the test's root folder and parses them from there. The file closes on
    // return, so the profile must have read it completely in its constructor.
    std::unique_ptr<XmlProfileQt> FromBytes(const QByteArray& bytes, const QString& fileName = "p.xml")
    {
        const QString path = RootPath() + "/" + fileName;
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(WriteAll(path, bytes));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        return std::make_unique<XmlProfileQt>(fileName, &file);
    }
    // Each call parses a new copy, so a test can edit its profile without touching the fixture or
    // another test's data.
    std::unique_ptr<XmlProfileQt> Sample() { return FromBytes(ReadAll(FixturePath("profile_sample.xml"))); }
};

TEST_F(ProfileTest, NewProfileStartsFromTheTemplate)
{
    XmlProfileQt profile;
    EXPECT_TRUE(profile.IsClean());
    EXPECT_TRUE(profile.IsValid());
    EXPECT_EQ(profile.GetDocType(), DOC_TYPE_PROFILE);
    EXPECT_EQ(profile.GetName(), "");
    EXPECT_EQ(profile.GetLayout(), "QWERTY US");
    EXPECT_EQ(profile.GetProperty("time"), " ");
    EXPECT_TRUE(profile.GetAssignedKeys().isEmpty());
    EXPECT_FALSE(profile.HasAssignment(0));
    // 32 characters of generated name plus the 4 of ".xml". The last check makes sure that two new
    // profiles do not share a name and overwrite each other.
    EXPECT_EQ(profile.GetFileName().size(), 36);
    EXPECT_TRUE(profile.GetFileName().endsWith(".xml"));
    EXPECT_NE(XmlProfileQt().GetFileName(), profile.GetFileName());
}

TEST_F(ProfileTest, LookupsOverAStoredProfile)
{
    auto profile = Sample();
    EXPECT_TRUE(profile->IsClean());
    EXPECT_EQ(profile->GetName(), "Modelling");
    EXPECT_EQ(profile->GetLayout(), "QWERTY UK");

    struct Row {
        int key;
        bool has;
        QString function;
    };
    const Row rows[] = {
        {31, true, kA},                                  // the first of two wins
        {45, true, kB},
        {0, true, "dddddddddddddddddddddddddddddddd"},  // missing key_id reads as 0
        {-4, false, "ffffffffffffffffffffffffffffffff"}, // negative: no assignment, but the text is there
        {99, false, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(profile->HasAssignment(row.key), row.has) << row.key;
        EXPECT_EQ(profile->GetFunctionOfKey(row.key), row.function) << row.key;
    }
    // Keys come back in document order, and the second entry of key 31 is not listed because it
    // holds kC.
    EXPECT_EQ(profile->GetKeysOfFunction(kA), (QList<int>{31, 46}));
    // Shortcut ids are compared with case, so the upper-case form finds nothing.
    EXPECT_TRUE(profile->GetKeysOfFunction(kA.toUpper()).isEmpty());
    // Duplicates are kept, so 31 appears twice. Keys 0 and -4 are left out, although
    // HasAssignment(0) is true.
    EXPECT_EQ(profile->GetAssignedKeys(), (QVector<int>{31, 45, 46, 31}));
    EXPECT_EQ(profile->GetOpenKeys(), (QVector<int>{31, 46, 31, -4})); // "01" counts, "true" does not
    EXPECT_TRUE(profile->HasVisualAssignment(72));
    EXPECT_FALSE(profile->HasVisualAssignment(31));
    EXPECT_TRUE(profile->IsClean());
}

TEST_F(ProfileTest, DamagedFileKeepsWhatWasReadBeforeTheDamage)
{
    // The cut falls inside the tag of the second key-31 entry. The three assignments before it
    // survive, while that entry and the visual key after it are lost.
    const QByteArray whole = ReadAll(FixturePath("profile_sample.xml"));
    auto profile = FromBytes(CutAfter(whole, "key_id=\"46\" virt=\"83\" function=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" "
                                             "open=\"01\" learning=\"1\"/>\n    <assignment key_id=\"31\""));
    EXPECT_TRUE(profile->IsValid());
    EXPECT_EQ(profile->GetName(), "Modelling");
    EXPECT_EQ(profile->GetAssignedKeys(), (QVector<int>{31, 45, 46}));
    EXPECT_FALSE(profile->HasVisualAssignment(72));
    // What was kept can still be edited.
    EXPECT_TRUE(profile->SetAssignment(50, 72, kC, 0));
    EXPECT_EQ(profile->GetFunctionOfKey(50), kC);
}

// Edits on a document with a foreign root are refused: they return false and leave the clean flag
// alone, so nothing of a profile is written into another kind of document.
TEST_F(ProfileTest, ForeignDocumentIsNoProfile)
{
    auto profile = FromBytes("<?xml version=\"1.0\"?><OPTIONS_XML_PEXIL><properties name=\"x\"/></OPTIONS_XML_PEXIL>");
    EXPECT_FALSE(profile->IsValid());
    EXPECT_NE(profile->GetDocType(), DOC_TYPE_PROFILE);
    EXPECT_FALSE(profile->SetAssignment(31, 81, kA, 0));
    EXPECT_FALSE(profile->SetVisualAssignment(31));
    EXPECT_TRUE(profile->IsClean());

    auto unknown = FromBytes("<?xml version=\"1.0\"?><SOMETHING_ELSE/>");
    EXPECT_EQ(unknown->GetDocType(), DOC_TYPE_UNKNOWN);
    EXPECT_FALSE(unknown->IsValid());
}

// Name and layout are stored on the properties element. Without it the getters return empty text,
// and SetName fails instead of creating the element.
TEST_F(ProfileTest, ProfileWithoutPropertiesHasNoNameToChange)
{
    auto profile = FromBytes("<PEXIL_XML_PROFILE><assignment key_id=\"3\" function=\"x\"/></PEXIL_XML_PROFILE>");
    EXPECT_EQ(profile->GetName(), "");
    EXPECT_EQ(profile->GetLayout(), "");
    EXPECT_FALSE(profile->SetName("New"));
    EXPECT_EQ(profile->GetName(), "");
    EXPECT_TRUE(profile->IsClean());
}

// One edit on a fresh sample with its return value, the clean flag and the content expected
// afterwards. Setters without a result are wrapped to return true, so result tells nothing in
// those cases.
struct EditCase {
    const char* name;
    std::function<bool(XmlProfileQt&)> edit;
    bool result;
    bool cleanAfter;
    std::function<void(XmlProfileQt&)> check;
};

TEST_F(ProfileTest, EditsAndTheirCleanFlag)
{
    // The flag does not follow one rule: setting the same name keeps the document clean, while
    // reassigning a key with identical values marks it changed. Calls that find no matching entry
    // leave it clean.
    const EditCase cases[] = {
        {"same name", [](XmlProfileQt& p) { return p.SetName("Modelling"); }, true, true,
         [](XmlProfileQt& p) { EXPECT_EQ(p.GetName(), "Modelling"); }},
        {"new name", [](XmlProfileQt& p) { return p.SetName("Rigging"); }, true, false,
         [](XmlProfileQt& p) { EXPECT_EQ(p.GetName(), "Rigging"); }},
        {"assign a new key",
         [](XmlProfileQt& p) { return p.SetAssignment(60, 66, kC, 1); }, true, false,
         [](XmlProfileQt& p) {
             EXPECT_EQ(p.GetFunctionOfKey(60), kC);
             // A new assignment is appended behind the existing ones. The learning value is not
             // passed in; SetAssignment writes "1" itself.
             const QDomElement last = p.GetRootElement().lastChildElement("assignment");
             EXPECT_EQ(last.attribute("key_id"), "60");
             EXPECT_EQ(last.attribute("virt"), "66");
             EXPECT_EQ(last.attribute("open"), "1");
             EXPECT_EQ(last.attribute("learning"), "1");
         }},
        {"reassign keeps virt",
         [](XmlProfileQt& p) { return p.SetAssignment(31, 999, kB, 0); }, true, false,
         [](XmlProfileQt& p) {
             // For a key that already has an entry, SetAssignment updates the first one and
             // ignores the virt argument, so 81 stays and 999 is dropped.
             const QDomElement first = p.GetRootElement().firstChildElement("assignment");
             EXPECT_EQ(first.attribute("virt"), "81");
             EXPECT_EQ(first.attribute("function"), kB);
             EXPECT_EQ(first.attribute("open"), "0");
             EXPECT_EQ(p.GetKeysOfFunction(kC), (QList<int>{31})); // the second key-31 entry is untouched
         }},
        {"reassign with the same values", [](XmlProfileQt& p) { return p.SetAssignment(45, 65, kB, 0); }, true, false,
         [](XmlProfileQt& p) { EXPECT_EQ(p.GetFunctionOfKey(45), kB); }},
        {"remove an unassigned key", [](XmlProfileQt& p) { return p.RemoveAssignment(99); }, false, true,
         [](XmlProfileQt& p) { EXPECT_EQ(p.GetAssignedKeys().size(), 4); }},
        {"remove the first of two", [](XmlProfileQt& p) { return p.RemoveAssignment(31); }, true, false,
         [](XmlProfileQt& p) { EXPECT_EQ(p.GetFunctionOfKey(31), kC); }},
        {"close both duplicates",
         [](XmlProfileQt& p) {
             // SetOpen reaches both entries of key 31, unlike SetAssignment, which stops at the
             // first. From 31, 46, 31, -4 this leaves 46 and -4.
             p.SetOpen(31, false);
             return true;
         },
         true, false, [](XmlProfileQt& p) { EXPECT_EQ(p.GetOpenKeys(), (QVector<int>{46, -4})); }},
        {"open creates the attribute",
         [](XmlProfileQt& p) {
             p.SetOpen(7, true); // key_id "x7" is key 0, not 7: nothing to change
             p.SetOpen(0, true);
             return true;
         },
         true, false,
         [](XmlProfileQt& p) {
             EXPECT_TRUE(p.GetOpenKeys().contains(0));
             EXPECT_EQ(p.GetFunctionOfKey(0), "dddddddddddddddddddddddddddddddd");
         }},
        {"open on a missing key",
         [](XmlProfileQt& p) {
             // No entry is created for an unknown key, so the document stays clean.
             p.SetOpen(99, true);
             return true;
         },
         true, true, [](XmlProfileQt&) {}},
        {"re-point every duplicate",
         [](XmlProfileQt& p) {
             // Both entries of key 31 move to kB. With key 45, which had it already, document
             // order gives 31, 45, 31.
             p.SetFunctionOfKey(31, kB);
             return true;
         },
         true, false, [](XmlProfileQt& p) { EXPECT_EQ(p.GetKeysOfFunction(kB), (QList<int>{31, 45, 31})); }},
        {"point every duplicate at another shortcut",
         [](XmlProfileQt& p) {
             p.SetAssignmentFunction(31, kC);
             return true;
         },
         true, false,
         [](XmlProfileQt& p) {
             EXPECT_EQ(p.GetKeysOfFunction(kC), (QList<int>{31, 31}));
             // Key 46 also held kA but keeps it, because entries are chosen by key and not by
             // their old shortcut.
             EXPECT_EQ(p.GetKeysOfFunction(kA), (QList<int>{46}));
             EXPECT_EQ(p.GetFunctionOfKey(31), kC);
         }},
        {"point a key without assignment", [](XmlProfileQt& p) {
             // This call changes existing entries and does not add one. A new key has to go
             // through SetAssignment.
             p.SetAssignmentFunction(99, kC);
             return true;
         },
         true, true, [](XmlProfileQt& p) { EXPECT_FALSE(p.HasAssignment(99)); }},
        {"move the visual key", [](XmlProfileQt& p) { return p.SetVisualAssignment(12); }, true, false,
         [](XmlProfileQt& p) {
             EXPECT_TRUE(p.HasVisualAssignment(12));
             EXPECT_FALSE(p.HasVisualAssignment(72));
             // The profile holds a single visual key, so setting another one replaces key 72 and
             // does not add a second element.
             EXPECT_EQ(p.GetDocument().elementsByTagName("visualassignment").size(), 1);
         }},
        {"remove the visual key", [](XmlProfileQt& p) { return p.RemoveVisualAssignment(72); }, true, false,
         [](XmlProfileQt& p) { EXPECT_FALSE(p.HasVisualAssignment(72)); }},
        {"remove a visual key that is not there", [](XmlProfileQt& p) { return p.RemoveVisualAssignment(5); }, false,
         true, [](XmlProfileQt& p) { EXPECT_TRUE(p.HasVisualAssignment(72)); }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own sample, so the order of the table does not matter.
        auto profile = Sample();
        EXPECT_EQ(c.edit(*profile), c.result);
        EXPECT_EQ(profile->IsClean(), c.cleanAfter);
        c.check(*profile);
    }
}

// The template has no visual key, so the first call must add the element and the second must
// change it, which leaves one element holding 6.
TEST_F(ProfileTest, VisualKeyOnANewProfileIsAppended)
{
    XmlProfileQt profile;
    EXPECT_TRUE(profile.SetVisualAssignment(5));
    EXPECT_TRUE(profile.SetVisualAssignment(6));
    EXPECT_EQ(profile.GetDocument().elementsByTagName("visualassignment").size(), 1);
    EXPECT_TRUE(profile.HasVisualAssignment(6));
    EXPECT_FALSE(profile.IsClean());
}

// Four calls lead to two messages: the failed removal and the open switch post nothing. Loading
// the sample posts nothing either, or the count would be higher.
TEST_F(ProfileTest, AssignmentChangesAreAnnouncedWithTheShortcutId)
{
    PostedMessages messages;
    auto profile = Sample();
    ASSERT_TRUE(profile->SetAssignment(60, 66, kC, 0));
    // The message has to carry the id that key 45 held, so it must be read before the entry is
    // removed.
    ASSERT_TRUE(profile->RemoveAssignment(45));
    EXPECT_FALSE(profile->RemoveAssignment(99));
    profile->SetOpen(31, false); // not a change of which shortcut sits where
    const QVector<PostedMessage> posted = messages.Take();
    ASSERT_EQ(posted.size(), 2);
    for (const PostedMessage& m : posted) {
        EXPECT_EQ(m.code, WM_FUNCTION_LIST_CHANGED);
        EXPECT_EQ(m.value1.toInt(), 0);
        EXPECT_EQ(m.value3.toInt(), -1);
        EXPECT_EQ(m.value4.toInt(), -1);
    }
    EXPECT_EQ(posted[0].value2.toString(), kC);
    EXPECT_EQ(posted[1].value2.toString(), kB); // the shortcut the key had
}

TEST_F(ProfileTest, SaveWritesIntoTheProfilesFolderAndReloads)
{
    auto profile = Sample();
    profile->SetName("Saved");
    ASSERT_TRUE(profile->SetAssignment(60, 66, kC, 1));
    // The target follows from the profiles folder and the file name, not from the place the sample
    // was read from.
    EXPECT_EQ(profile->GetFilePath(), Valdrune::GetProfilesDir() + "/p.xml");
    ASSERT_TRUE(profile->Save());
    EXPECT_TRUE(profile->IsClean());

    QFile file(profile->GetFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    XmlProfileQt reloaded("p.xml", &file);
    EXPECT_EQ(reloaded.GetName(), "Saved");
    // Order and duplicates have to survive the round trip: 31, 45, 46, 31 and the new 60.
    EXPECT_EQ(reloaded.GetAssignedKeys(), profile->GetAssignedKeys());
    EXPECT_EQ(reloaded.GetFunctionOfKey(60), kC);
    EXPECT_TRUE(reloaded.HasVisualAssignment(72));
}

// A failed save leaves the flag as it was, clean without edits and changed with them. The edited
// name stays in memory, so the caller can still try again.
TEST_F(ProfileTest, FailedSaveIsReportedAndKeepsTheEdits)
{
    BlockFolder(Valdrune::GetProfilesDir());
    XmlProfileQt untouched;
    EXPECT_FALSE(untouched.Save());
    EXPECT_TRUE(untouched.IsClean());

    XmlProfileQt edited;
    edited.SetName("Edited");
    EXPECT_FALSE(edited.Save());
    EXPECT_FALSE(edited.IsClean());
    EXPECT_EQ(edited.GetName(), "Edited");
}

// The entry exists but has no function attribute, so the lookup gives empty text and the setter
// must add the attribute to that entry.
TEST_F(ProfileTest, AssignmentFunctionIsAddedWhereMissing)
{
    auto profile = FromBytes("<PEXIL_XML_PROFILE><properties name=\"p\" time=\"1\"/>"
                             "<assignment key_id=\"8\" virt=\"70\" open=\"0\"/></PEXIL_XML_PROFILE>");
    EXPECT_TRUE(profile->GetFunctionOfKey(8).isEmpty());
    profile->SetAssignmentFunction(8, kB);
    EXPECT_EQ(profile->GetFunctionOfKey(8), kB);
    QString out;
    // The overload that fills a caller's string must agree with the one that returns it.
    profile->GetFunctionOfKey(out, 8);
    EXPECT_EQ(out, kB);
    EXPECT_FALSE(profile->IsClean());
}

} // namespace
