// Loading and saving agree: text XML cannot carry, in a stored file or set
// through the tree, never reaches a file the loader would then stop in.
#include <QBuffer>

#include "document_test_util.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

// Checks that characters XML 1.0 forbids cannot make a stored document unreadable, whether they
// arrive in a file or through the DOM tree. The scripts test loads a damaged file, edits and saves
// it, then loads it again; the shortcut tests cover a damaged name and a refused save. Bodies
// gives the script bodies in document order, so two loads can be compared as lists.
class UnreadableTextTest : public valdrune_test::PluginTest {
protected:
    static QStringList Bodies(const XmlCustomScripts& scripts)
    {
        QStringList bodies;
        const QDomNodeList list = scripts.GetDocument().elementsByTagName("script");
        for (int i = 0; i < list.size(); ++i)
            bodies << list.item(i).toElement().attribute("body");
        return bodies;
    }
};

TEST_F(UnreadableTextTest, CustomScriptsWithAReferenceXmlCannotCarryReadBackAsLoaded)
{
    for (const char* reference : {"&#xFFFE;", "&#xFFFF;", "&#x1;", "&#xDFFF;"}) {
        SCOPED_TRACE(reference);
        // This map is global and outlives the document, so entries from the previous round would
        // otherwise carry over into this one.
        CustomScriptNameMap.clear();
        const QByteArray stored = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PEXIL_XML_CUSTOMSCRIPTS>"
                                             "<script id=\"id1\" name=\"One\" body=\"print 1\"/>"
                                             "<script id=\"id2\" name=\"Two\" body=\"print ") +
                                  reference +
                                  "\"/>"
                                  "<script id=\"id3\" name=\"Three\" body=\"print 3\"/>"
                                  "</PEXIL_XML_CUSTOMSCRIPTS>";
        ASSERT_TRUE(WriteAll(SettingsFile("PexilCustomScripts.xml"), stored));

        XmlCustomScripts scripts;
        ASSERT_TRUE(scripts.Load());
        // The load stops at the reference, and says so.
        EXPECT_TRUE(scripts.WasReadInPart());
        // Script 3 is well-formed but comes after the reference, so it is lost together with
        // script 2.
        const QStringList loaded = Bodies(scripts);
        EXPECT_EQ(loaded, QStringList({"print 1"}));

        // One edit and a save: the file reads back whole, as it was held.
        QString id;
        ASSERT_TRUE(scripts.AddScript("Four", "print 4", id));
        ASSERT_TRUE(scripts.Save());
        XmlCustomScripts again;
        ASSERT_TRUE(again.Load());
        EXPECT_FALSE(again.HadReadError());
        // The save writes what was held in memory, so the damaged part is gone from the file and
        // the added script follows the one that survived.
        EXPECT_EQ(Bodies(again), loaded + QStringList({"print 4"}));
    }
}

TEST_F(UnreadableTextTest, ShortcutNamedWithAReferenceXmlCannotCarryIsDamaged)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PEXIL_XML_FUNCTION>"
                       "<properties name=\"Move&#xFFFF;\" id=\"abc\" time=\"5\"/></PEXIL_XML_FUNCTION>";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    XmlFunctionQt shortcut("s.xml", &buffer);
    EXPECT_TRUE(shortcut.HadReadError());
    // What the name holds instead is left open; it just must not contain the forbidden character.
    EXPECT_NE(shortcut.GetName(), QString("Move") + QChar(0xFFFF));
}

TEST_F(UnreadableTextTest, ShortcutNameSetThroughTheTreeIsNotSaved)
{
    XmlFunctionQt shortcut;
    shortcut.GetPropertiesElement().setAttribute("name", "Kept");
    ASSERT_TRUE(shortcut.Save());
    const QString path = Valdrune::GetFunctionsDir() + "/" + shortcut.GetFileName();
    const QByteArray saved = ReadAll(path);
    // Without this check, two failed reads would compare as equal below and hide a lost file.
    ASSERT_FALSE(saved.isEmpty());

    // The attribute is set directly on the node, so Save is the step that has to catch the
    // forbidden character, and it must do so before the old file is replaced.
    shortcut.GetPropertiesElement().setAttribute("name", QString("Move") + QChar(0xFFFE));
    EXPECT_FALSE(shortcut.Save()) << "a save that would not read back fails";
    EXPECT_EQ(ReadAll(path), saved) << "the old file stays whole";
}

} // namespace
