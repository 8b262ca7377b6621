// Custom scripts document "PexilCustomScripts.xml": stored files (whole,
// damaged, foreign), script edits, texts that XML cannot carry, the export
// block, import and merge.
#include <QSet>
#include <functional>

#include "document_test_util.h"
#include "kfunctions.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

// Five script elements in fixed positions that the tests count on: id1 stands at index 0 and again
// at index 4, and index 2 has an empty id. Adding or moving one changes the expected sizes, orders
// and item numbers below.
const char* const kThreeScripts =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PEXIL_XML_CUSTOMSCRIPTS>"
    "<script id=\"id1\" name=\"One\" body=\"print 1\"/>"
    "<script id=\"id2\" name=\"Two\" body=\"print 2\"/>"
    "<script id=\"\" name=\"No id\" body=\"print 0\"/>"
    "<script id=\"id3\" name=\"Three\" body=\"print 3\"/>"
    "<script id=\"id1\" name=\"One again\" body=\"print 11\"/>"
    "</PEXIL_XML_CUSTOMSCRIPTS>";

class CustomScriptsTest : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        // The name map is shared by the whole process, so entries from an earlier test would
        // otherwise still be there.
        CustomScriptNameMap.clear();
    }
    void Store(const QByteArray& bytes) { ASSERT_TRUE(WriteAll(SettingsFile("PexilCustomScripts.xml"), bytes)); }
    // The caller supplies the document so that it outlives the returned element, which is only a
    // handle into its tree.
    static QDomElement Block(QDomDocument& document, const QString& text)
    {
        document.setContent(text, false);
        return document.documentElement();
    }
    static QStringList Ids(const QDomDocument& document)
    {
        QStringList ids;
        const QDomNodeList scripts = document.elementsByTagName("script");
        for (int i = 0; i < scripts.size(); ++i)
            ids << scripts.item(i).toElement().attribute("id");
        return ids;
    }
};

// A failed load still leaves a usable document: it has the right type, holds no scripts, counts as
// clean and accepts a new script.
TEST_F(CustomScriptsTest, MissingFileKeepsTheTemplate)
{
    XmlCustomScripts scripts;
    EXPECT_EQ(scripts.GetFileName(), "PexilCustomScripts.xml");
    EXPECT_EQ(scripts.GetFullPath(), Valdrune::GetSettingsDir() + "/PexilCustomScripts.xml");
    EXPECT_FALSE(scripts.Load());
    EXPECT_TRUE(scripts.IsClean());
    EXPECT_EQ(scripts.GetDocType(), DOC_TYPE_CUSTOM_SCRIPTS);
    EXPECT_TRUE(scripts.GetDocument().elementsByTagName("script").isEmpty());
    QString id;
    EXPECT_TRUE(scripts.AddScript("First", "print 1", id));
}

TEST_F(CustomScriptsTest, StoredFileIsReadAndFirstMatchWins)
{
    Store(kThreeScripts);
    XmlCustomScripts scripts;
    ASSERT_TRUE(scripts.Load());
    QString name = "untouched", body = "old";
    // With two id1 elements in the file, the lookup answers with the one that comes first in the
    // document.
    EXPECT_TRUE(scripts.GetScript("id1", name, body));
    EXPECT_EQ(name, "One");
    EXPECT_EQ(body, "print 1");
    name = "untouched";
    // Ids are compared with case. A miss leaves the caller's name alone but empties the body, so a
    // caller cannot rely on the old body after a false result.
    EXPECT_FALSE(scripts.GetScript("ID1", name, body));
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(body, "");
}

TEST_F(CustomScriptsTest, DamagedFileKeepsTheScriptsBeforeTheDamage)
{
    // The cut falls inside the name attribute of the script without an id, so id1 and id2 are
    // complete and everything from the third element on is lost. Load still reports success for
    // what could be read.
    Store(CutAfter(kThreeScripts, "<script id=\"id2\" name=\"Two\" body=\"print 2\"/><script id=\"\" name=\"No"));
    XmlCustomScripts scripts;
    ASSERT_TRUE(scripts.Load());
    QString name, body;
    EXPECT_TRUE(scripts.GetScript("id1", name, body));
    EXPECT_TRUE(scripts.GetScript("id2", name, body));
    EXPECT_FALSE(scripts.GetScript("id3", name, body));
    EXPECT_EQ(scripts.GetDocType(), DOC_TYPE_CUSTOM_SCRIPTS);
}

// The root element decides the document type. With an unknown root, lookups and changes of
// existing scripts work, but nothing can be appended, whether through SetScript with a new id or
// through AddScript.
TEST_F(CustomScriptsTest, ForeignFileTakesNoNewScripts)
{
    Store("<?xml version=\"1.0\"?><OTHER_ROOT><script id=\"x\" name=\"X\" body=\"b\"/></OTHER_ROOT>");
    XmlCustomScripts scripts;
    ASSERT_TRUE(scripts.Load());
    EXPECT_EQ(scripts.GetDocType(), DOC_TYPE_UNKNOWN);
    QString name, body, id;
    EXPECT_TRUE(scripts.GetScript("x", name, body)); // found wherever it stands
    EXPECT_TRUE(scripts.SetScript("x", "X2", "b2")); // an existing one can change
    EXPECT_FALSE(scripts.SetScript("y", "Y", "b"));
    EXPECT_FALSE(scripts.AddScript("Z", "b", id));
    // The id is filled in even though the script was refused, so a non-empty id does not prove
    // that it was added; only the return value does.
    EXPECT_EQ(id.size(), 32);
}

TEST_F(CustomScriptsTest, EditsAndTheirCleanFlag)
{
    struct EditCase {
        const char* name;
        std::function<bool(XmlCustomScripts&)> edit;
        bool result;
        bool cleanAfter;
        std::function<void(XmlCustomScripts&)> check;
    };
    // Each row gives the edit, its expected return value, the expected clean flag and a check of
    // the content. Refused edits must leave the flag clean, since nothing changed that would need
    // saving.
    const EditCase cases[] = {
        {"change a known script", [](XmlCustomScripts& s) { return s.SetScript("id1", "Uno", "print 'uno'"); }, true,
         false,
         [](XmlCustomScripts& s) {
             QString name, body;
             s.GetScript("id1", name, body);
             EXPECT_EQ(name, "Uno");
             EXPECT_EQ(body, "print 'uno'");
             // Item 4 is the second id1 element. It keeps its name, because the edit changes only
             // the first match.
             EXPECT_EQ(s.GetDocument().elementsByTagName("script").item(4).toElement().attribute("name"),
                       "One again");
         }},
        {"set an unknown id appends", [](XmlCustomScripts& s) { return s.SetScript("id9", "Nine", "print 9"); }, true,
         false,
         [](XmlCustomScripts& s) {
             EXPECT_EQ(s.GetRootElement().lastChildElement("script").attribute("id"), "id9");
         }},
        {"add under a new id",
         [](XmlCustomScripts& s) {
             // Both scripts have the same body, so their differing ids show that an id does not
             // depend on the body alone. The two additions bring the five stored elements to
             // seven.
             QString first, second;
             const bool a = s.AddScript("A", "print 'a'", first);
             const bool b = s.AddScript("B", "print 'a'", second);
             EXPECT_NE(first, second);
             for (const QString& id : {first, second}) {
                 EXPECT_EQ(id.size(), 32);
                 EXPECT_EQ(id, id.toLower());
             }
             return a && b;
         },
         true, false, [](XmlCustomScripts& s) { EXPECT_EQ(s.GetDocument().elementsByTagName("script").size(), 7); }},
        {"a control character is refused",
         [](XmlCustomScripts& s) { return s.SetScript("id2", "Two", QString("print \"a") + QChar(0x01) + "\""); },
         false, true,
         [](XmlCustomScripts& s) {
             // The old body must still be there, so a refusal may not leave a half-changed script.
             QString name, body;
             s.GetScript("id2", name, body);
             EXPECT_EQ(body, "print 2");
         }},
        {"a lone surrogate in a name is refused",
         [](XmlCustomScripts& s) {
             // 0xD800 is the first half of a UTF-16 pair with no second half after it, so it
             // stands for no character and cannot be written as XML text.
             QString id;
             return s.AddScript(QString("x") + QChar(0xD800), "print 1", id);
         },
         false, true, [](XmlCustomScripts& s) { EXPECT_EQ(s.GetDocument().elementsByTagName("script").size(), 5); }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew and read by a new object for every row, so one edit cannot
        // influence the next.
        Store(kThreeScripts);
        XmlCustomScripts scripts;
        ASSERT_TRUE(scripts.Load());
        EXPECT_EQ(c.edit(scripts), c.result);
        // The flag is read before the check runs, so it reflects the edit alone.
        EXPECT_EQ(scripts.IsClean(), c.cleanAfter);
        c.check(scripts);
    }
}

// These follow the characters XML 1.0 allows: tab, line feed and carriage return are the only
// control characters below 0x20, and markup characters are fine because they can be escaped.
// 0xFFFE is excluded although it is no control character, and a null character counts even at the
// end of the string.
TEST_F(CustomScriptsTest, StorableTextRules)
{
    EXPECT_TRUE(IsStorableXmlText("a\tb\r\nc <&>\"'"));
    EXPECT_TRUE(IsStorableXmlText(QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80"))); // a pair is fine
    EXPECT_FALSE(IsStorableXmlText(QString(QChar(0x0B))));
    EXPECT_FALSE(IsStorableXmlText(QString(QChar(0xFFFE))));
    EXPECT_FALSE(IsStorableXmlText(QString(QChar(0xDC00))));
    EXPECT_FALSE(IsStorableXmlText(QString("a") + QChar(QChar::Null)));
}

TEST_F(CustomScriptsTest, BodiesSurviveSaveAndLoad)
{
    // XML parsers turn a raw tab or line break in an attribute value into a space, so this body
    // comes back equal only if those characters are written in escaped form. Quotes, angle
    // brackets, an ampersand and non-ASCII letters test the rest of the escaping.
    const QString tricky = QString::fromUtf8("fn f x = (\r\n\tif x < 3 and x > 1 then \"ok\" & 'ok'\n)\r\n-- \xc3\xa9t\xc3\xa9 \xe2\x86\x92");
    XmlCustomScripts scripts;
    QString id;
    ASSERT_TRUE(scripts.AddScript("Tricky \"name\" <1>", tricky, id));
    // A script after the tricky one shows that its text does not spoil the remainder of the file.
    ASSERT_TRUE(scripts.SetScript("after", "After", "print 2"));
    ASSERT_TRUE(scripts.Save());
    EXPECT_TRUE(scripts.IsClean());

    // A second object has to read from disk, so the comparison cannot be met by text still held in
    // memory.
    XmlCustomScripts reloaded;
    ASSERT_TRUE(reloaded.Load());
    QString name, body;
    ASSERT_TRUE(reloaded.GetScript(id, name, body));
    EXPECT_EQ(body, tricky);
    EXPECT_EQ(name, "Tricky \"name\" <1>");
    EXPECT_TRUE(reloaded.GetScript("after", name, body));
}

// If the 0x07 of "b" reached the file, the XML would be malformed at that point and reading could
// stop there, losing "c" as well. Refusing the script at the edit keeps the saved file whole.
TEST_F(CustomScriptsTest, RefusedScriptDoesNotCostTheLaterOnes)
{
    XmlCustomScripts scripts;
    ASSERT_TRUE(scripts.SetScript("a", "A", "print 1"));
    EXPECT_FALSE(scripts.SetScript("b", "B", QString("print 2") + QChar(0x07)));
    ASSERT_TRUE(scripts.SetScript("c", "C", "print 3"));
    ASSERT_TRUE(scripts.Save());

    XmlCustomScripts reloaded;
    ASSERT_TRUE(reloaded.Load());
    QString name, body;
    EXPECT_TRUE(reloaded.GetScript("a", name, body));
    EXPECT_FALSE(reloaded.GetScript("b", name, body));
    EXPECT_TRUE(reloaded.GetScript("c", name, body));
}

// Collecting adds to the map rather than rebuilding it: unrelated entries stay and known ids are
// overwritten. For a duplicate id the last name wins here, whereas GetScript returns the first.
// Scripts without an id are left out.
TEST_F(CustomScriptsTest, NamesAreCollectedIntoTheSharedMap)
{
    CustomScriptNameMap.insert("kept", "Kept");
    CustomScriptNameMap.insert("id2", "stale");
    Store(kThreeScripts);
    XmlCustomScripts scripts;
    ASSERT_TRUE(scripts.Load());
    EXPECT_TRUE(scripts.CollectScriptNames());
    EXPECT_EQ(CustomScriptNameMap.value("kept"), "Kept");
    EXPECT_EQ(CustomScriptNameMap.value("id2"), "Two");
    EXPECT_EQ(CustomScriptNameMap.value("id1"), "One again"); // later duplicates replace
    EXPECT_FALSE(CustomScriptNameMap.contains(""));

    CustomScriptNameMap.clear();
    // A document that was never loaded has no scripts to collect, and that is reported as false.
    EXPECT_FALSE(XmlCustomScripts().CollectScriptNames());
}

TEST_F(CustomScriptsTest, ExportBlockFollowsTheDocumentOrder)
{
    Store(kThreeScripts);
    XmlCustomScripts scripts;
    ASSERT_TRUE(scripts.Load());
    // The requested list only selects; the order comes from the document. Asking for id3 before
    // id1 therefore gives id1, id3, id1, with both copies of the duplicate. The empty id selects
    // nothing, although the document has a script with an empty id.
    const QDomDocument block = scripts.ExportScripts({"id3", "id1", "missing", ""});
    EXPECT_EQ(block.documentElement().tagName(), "PEXIL_XML_EXPORTSCRIPTS");
    EXPECT_EQ(Ids(block), (QStringList{"id1", "id3", "id1"}));
    const QDomElement first = block.documentElement().firstChildElement("script");
    EXPECT_EQ(first.attribute("name"), "One");
    EXPECT_EQ(first.attribute("body"), "print 1");

    EXPECT_TRUE(Ids(scripts.ExportScripts({})).isEmpty());
    // Without any match the result is still a block with its proper root, not a null document.
    EXPECT_EQ(scripts.ExportScripts({"nothing"}).documentElement().tagName(), "PEXIL_XML_EXPORTSCRIPTS");
}

TEST_F(CustomScriptsTest, ImportNamesUnnamedScriptsAndSkipsEmptyBodies)
{
    XmlCustomScripts scripts;
    ASSERT_TRUE(scripts.SetScript("mine", "Mine", "print 'mine'"));
    // SetScript has just marked the document as changed. Resetting the flag makes sure that the
    // later IsClean check sees the effect of the import.
    scripts.SetClean(true);
    QDomDocument document;
    // Traced in order: u1 is unnamed and gets number 1, "empty" uses up number 2 before it is
    // dropped, the script without an id is skipped and takes no number, u2 gets 3, and "mine"
    // replaces the existing script. That leaves mine, u1 and u2, so three elements. The false
    // result does not mean that nothing was imported.
    const QDomElement block = Block(document, "<PEXIL_XML_EXPORTSCRIPTS>"
                                              "<script id=\"u1\" name=\"\" body=\"print 'u1'\"/>"
                                              "<script id=\"empty\" name=\"\" body=\"\"/>"
                                              "<script id=\"\" name=\"ignored\" body=\"print 0\"/>"
                                              "<script id=\"u2\" body=\"print 'u2'\"/>"
                                              "<script id=\"mine\" name=\"Theirs\" body=\"print 'theirs'\"/>"
                                              "</PEXIL_XML_EXPORTSCRIPTS>");
    EXPECT_FALSE(scripts.ImportScripts(block)); // one script had no body
    EXPECT_FALSE(scripts.IsClean());

    const QString prefix = GetQString(49) + " PexilCustomScripts.xml ";
    QString name, body;
    ASSERT_TRUE(scripts.GetScript("u1", name, body));
    EXPECT_EQ(name, prefix + "1");
    ASSERT_TRUE(scripts.GetScript("u2", name, body));
    EXPECT_EQ(name, prefix + "3"); // the empty one took number 2
    EXPECT_FALSE(scripts.GetScript("empty", name, body));
    ASSERT_TRUE(scripts.GetScript("mine", name, body));
    EXPECT_EQ(body, "print 'theirs'");
    EXPECT_EQ(scripts.GetDocument().elementsByTagName("script").size(), 3);

    // A null element is a failure, while a proper block that merely holds no scripts is a success.
    EXPECT_FALSE(scripts.ImportScripts(QDomElement()));
    QDomDocument clean;
    EXPECT_TRUE(scripts.ImportScripts(Block(clean, "<PEXIL_XML_EXPORTSCRIPTS>\t</PEXIL_XML_EXPORTSCRIPTS>")));
}

TEST_F(CustomScriptsTest, MergeCopiesIntoTheGlobalScripts)
{
    Store(kThreeScripts);
    XmlCustomScripts archived;
    ASSERT_TRUE(archived.Load());
    XmlCustomScripts global;
    ASSERT_TRUE(global.SetScript("own", "Own", "print 'own'"));
    EXPECT_TRUE(archived.MergeIntoGlobalScripts(&global));
    QString name, body;
    ASSERT_TRUE(global.GetScript("id1", name, body));
    EXPECT_EQ(name, "One again"); // the later copy overwrote the first
    EXPECT_TRUE(global.GetScript("id3", name, body));
    EXPECT_TRUE(global.GetScript("own", name, body));
    // The four are own, id1, id2 and id3: the duplicate id1 falls together into one and the script
    // without an id is not copied.
    EXPECT_EQ(global.GetDocument().elementsByTagName("script").size(), 4);
    EXPECT_FALSE(archived.MergeIntoGlobalScripts(nullptr));
}

TEST_F(CustomScriptsTest, MergeWithoutTargetGoesIntoTheStoresScripts)
{
    XmlCustomScripts archived;
    ASSERT_TRUE(archived.SetScript("arch", "Archived", "print 'archived'"));
    // The reset has to come before the first merge, which needs a state in which the store holds
    // no scripts document.
    Valdrune::ResetForTests();
    EXPECT_FALSE(archived.MergeIntoGlobalScripts()); // no store document yet

    Valdrune::Init();
    XmlCustomScripts* global = Valdrune::GetCustomScripts();
    ASSERT_NE(global, nullptr);
    // With a clean flag and a failed lookup beforehand, the later checks can only be met by the
    // merge itself.
    global->SetClean(true);
    QString name, body;
    EXPECT_FALSE(global->GetScript("arch", name, body));
    EXPECT_TRUE(archived.MergeIntoGlobalScripts());
    ASSERT_TRUE(global->GetScript("arch", name, body));
    EXPECT_EQ(name, "Archived");
    EXPECT_EQ(body, "print 'archived'");
    EXPECT_FALSE(global->IsClean());
    // Drops the store again so that its merged script does not reach later tests.
    Valdrune::ResetForTests();
}

TEST_F(CustomScriptsTest, FailedSaveIsReported)
{
    // A plain file now stands where the settings folder should be, so every save in this test must
    // fail, even for a document without edits.
    BlockFolder(Valdrune::GetSettingsDir());
    XmlCustomScripts scripts;
    EXPECT_FALSE(scripts.Save());
    scripts.SetScript("a", "A", "b");
    EXPECT_FALSE(scripts.Save());
    // After a failed save the document stays marked as changed, so the edit is still known to be
    // unsaved.
    EXPECT_FALSE(scripts.IsClean());
}

} // namespace
