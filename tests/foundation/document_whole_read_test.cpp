// The document base and files it reads whole: whatever markup they use
// (names with colons and letters outside ASCII, every character the writer
// escapes, references, comments, instructions, character data, a document
// type), a save of what was read reads back whole to the same tree.
#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include "kvaldrune.h"
#include "kxmldocumentqt.h"
#include "valdrune_test_env.h"

using ValdruneQt::Valdrune;
using ValdruneQt::XmlDocumentQt;

namespace {

class DocumentWholeReadTest : public valdrune_test::PluginTest {
protected:
    // The array is passed by value so that the buffer has a copy of its own to read from; it only
    // has to last until the constructor returns.
    static std::unique_ptr<XmlDocumentQt> FromBytes(QByteArray bytes)
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlDocumentQt>("whole.xml", &buffer);
    }
    // A file that cannot be opened gives empty bytes. Reading those as a document is an error, so
    // a lost save still fails the test.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The tree below the declaration as the tree writer puts it.
    static QString Tree(const XmlDocumentQt& doc)
    {
        QString text;
        QTextStream stream(&text);
        // Walks the top level of the document and not just its root, so a comment or document type
        // before the root is compared too.
        for (QDomNode n = doc.GetDocument().firstChild(); !n.isNull(); n = n.nextSibling()) {
            // Qt holds the declaration as an instruction named "xml". It is skipped because the
            // save writes its own, which a file read without one would not have.
            if (!(n.isProcessingInstruction() && n.nodeName() == QLatin1String("xml")))
                stream << n;
        }
        // The stream buffers its output; without the flush the string could still be incomplete
        // when it is returned.
        stream.flush();
        return text;
    }
};

TEST_F(DocumentWholeReadTest, SaveOfAWholeReadReadsBackToTheSameTree)
{
    Valdrune::CreateFolders();
    const QString path = Valdrune::GetSettingsDir() + "/whole.xml";
    const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // In XML a raw tab or line end inside an attribute is read as a space, while one given as a
    // character reference is kept. The save therefore has to write such characters as references,
    // or the second tree would differ from the first.
    struct Case {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"escaped attribute", "<r a=\"x &lt; y &amp; z &quot;q&quot; &apos;s&apos; ]]&gt; &gt;\" b='\"'/>"},
        {"line ends and tabs in attributes", "<r a=\"&#9;&#10;&#13;&#xD;&#xA;\" b=\"one\ttwo\r\nthree\rfour\"/>"},
        {"escaped text", "<r>a ]]&gt; b&#13;c &lt;&amp;&gt; \"'\r\n]]]&gt;</r>"},
        {"names with colons, dots, dashes and letters outside ASCII",
         "<x:r xmlns:x=\"urn:x\" \xC3\xA9.1-b=\"1\"><\xE6\x97\xA5\xE6\x9C\xAC _a:b=\"2\" c\xCC\x80=\"3\"/></x:r>"},
        {"namespace declarations read without namespaces", "<r xmlns=\"urn:x\"><s xmlns=\"\" xmlns:y=\"urn:y\" y:a=\"1\"/></r>"},
        {"characters outside the first plane",
         "<r a=\"&#x1F600;\xF0\x9F\x98\x80\">&#128512;\xF0\x90\x80\x80 &#x10FFFF;</r>"},
        {"mixed content", "<r>\n  text <a/> more <b>inner</b>\n  <c x=\"1\"/>tail</r>\n\n"},
        {"an empty root", "<r/>"},
        {"a comment", "<r><!-- note --><a/>after</r>"},
        {"an instruction", "<r><?pi data?>text<a/></r>"},
        {"character data", "<r><![CDATA[<&]] >]]>]]&gt;<a/></r>"},
        {"a comment before the root", "<!-- before -->\n<r/>"},
        {"a document type with an entity", "<!DOCTYPE r [<!ENTITY e \"value\">]><r a=\"&e;\">&e;</r>"},
    };
    for (const Case& c : cases) {
        // Each case runs twice, once bare and once behind a declaration, since both are valid ways
        // to open a file.
        for (bool declared : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (declared ? ", declared" : ""));
            const QByteArray bytes = declared ? declaration + c.file : c.file;
            auto doc = FromBytes(bytes);
            // The comparison below means something only after a whole read: two trees cut at the
            // same place would be equal as well.
            ASSERT_FALSE(doc->HadReadError()) << bytes.toStdString();
            ASSERT_FALSE(doc->GetRootElement().isNull());
            ASSERT_EQ(doc->SaveToFile(path), 0);
            const QByteArray saved = ReadFile(path);
            auto back = FromBytes(saved);
            EXPECT_FALSE(back->HadReadError()) << saved.toStdString();
            // Trees are compared and not bytes, because the saved file may differ from the input
            // in its declaration or escapes and still hold the same content.
            EXPECT_EQ(Tree(*back), Tree(*doc)) << saved.toStdString();
        }
    }
}

} // namespace
