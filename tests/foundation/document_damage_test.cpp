// The document base against damaged and extreme files: nesting far deeper
// than any settings file, reading that stops at damage, saves that would not
// read back, and long texts.
#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include "kvaldrune.h"
#include "kxmldocumentqt.h"
#include "valdrune_test_env.h"

using ValdruneQt::Valdrune;
using ValdruneQt::XmlDocumentQt;

namespace {

class DocumentDamageTest : public valdrune_test::PluginTest {
protected:
    static std::unique_ptr<XmlDocumentQt> FromBytes(QByteArray bytes, const QString& fileName = "a.xml")
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlDocumentQt>(fileName, &buffer);
    }
    static QByteArray Nested(int levels)
    {
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return text;
    }
    static int Depth(const XmlDocumentQt& doc)
    {
        int depth = 0;
        for (QDomElement e = doc.GetDocument().documentElement(); !e.isNull(); e = e.firstChildElement())
            ++depth;
        return depth;
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

TEST_F(DocumentDamageTest, NestingBeyondTheBoundIsRefusedWhole)
{
    struct Case {
        int levels;
        bool read;
    } cases[] = {{1, true}, {XmlDocumentQt::kMaxDepth, true}, {XmlDocumentQt::kMaxDepth + 1, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        const QByteArray bytes = Nested(c.levels);
        EXPECT_EQ(XmlDocumentQt::CheckXml(bytes), c.read);
        auto doc = FromBytes(bytes);
        EXPECT_EQ(doc->HadReadError(), !c.read);
        EXPECT_FALSE(doc->WasReadInPart()) << "a refused document keeps nothing";
        EXPECT_EQ(Depth(*doc), c.read ? c.levels : 0);

        QDomDocument tree;
        QString error;
        int line = 0;
        EXPECT_EQ(XmlDocumentQt::ReadXml(bytes, tree, &error, &line), c.read);
        if (!c.read) {
            EXPECT_TRUE(tree.documentElement().isNull());
            EXPECT_TRUE(error.contains("nested deeper than")) << error.toStdString();
            EXPECT_EQ(line, 1);
        }
    }
}

TEST_F(DocumentDamageTest, ReadingStoppedAtDamageIsKnown)
{
    // Each damage sits in the second of three entries: the first is kept.
    const char* damages[] = {
        "<b x=\"&#xFFFE;\"/>",   // character references XML cannot carry
        "<b>&#xFFFF;</b>",       //
        "<b x=\"&#1;\"/>",       //
        "<b x=\"&#xD800;\"/>",   // half of a surrogate pair
        "<b x=\"\x01\"/>",       // a raw control character
        "<b x=\"unclosed/>",     // plain damage
        "<b>",                   // the file ends early
    };
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        const QByteArray bytes = QByteArray("<?xml version=\"1.0\"?><r><a x=\"1\"/>") + damage + "<c/></r>";
        auto doc = FromBytes(bytes);
        EXPECT_TRUE(doc->HadReadError());
        EXPECT_TRUE(doc->WasReadInPart());
        const QDomElement root = doc->GetDocument().documentElement();
        EXPECT_EQ(root.tagName(), "r");
        EXPECT_EQ(root.firstChildElement().tagName(), "a");
        EXPECT_TRUE(root.firstChildElement("c").isNull());
        // Nothing kept holds a character the file cannot carry.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            EXPECT_NE(e.attribute("x"), QString(QChar(0xFFFE)));
    }

    struct Whole {
        const char* text;
        bool error;
        bool root;
    } wholes[] = {
        {"<?xml version=\"1.0\"?><r><a x=\"&#x9;&#x1F600;&amp;\"/></r>", false, true},
        {"", true, false},
        {"<r", true, false},
    };
    for (const Whole& w : wholes) {
        SCOPED_TRACE(w.text);
        auto doc = FromBytes(w.text);
        EXPECT_EQ(doc->HadReadError(), w.error);
        EXPECT_FALSE(doc->WasReadInPart()) << "whole, or nothing kept";
        EXPECT_EQ(!doc->GetRootElement().isNull(), w.root);
    }
}

TEST_F(DocumentDamageTest, NamesTheReaderRefusesAreDamageAndWhatIsKeptSavesAgain)
{
    // Names and tags no XML reader of the saved file would take: each stops
    // the load there, and the part kept saves and reads back whole.
    Valdrune::CreateFolders();
    const QString path = Valdrune::GetSettingsDir() + "/names.xml";
    const char* damages[] = {
        "<b :type=\"x\"/>",              // an attribute name starting with a colon
        "<b x=\"1\":y=\"2\"/>",          // two attributes without a space between
        "<b::c/>",                        // an element name with two colons
        "<b><x:y::z/></b>",               //
        "<:b/>",                          // an element name starting with a colon
        "<?xml version=\"1.0\"?>",          // a second declaration
        "<?XmL x?>",                      //
        "<?\xEF\xBF\xBDpi x?>",              // a processing instruction name that is no name
    };
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        const QByteArray bytes = QByteArray("<?xml version=\"1.0\"?><r><properties name=\"n\"/><a x=\"1\"/>") +
                                 damage + "<c/></r>";
        auto doc = FromBytes(bytes, "names.xml");
        EXPECT_TRUE(doc->HadReadError());
        EXPECT_TRUE(doc->WasReadInPart());
        const QDomElement root = doc->GetDocument().documentElement();
        EXPECT_EQ(root.tagName(), "r");
        EXPECT_FALSE(root.firstChildElement("a").isNull());
        EXPECT_TRUE(root.firstChildElement("c").isNull());

        // An edit, a save, and the file reads back whole to what was held.
        ASSERT_TRUE(doc->SetProperty("name", "edited"));
        ASSERT_EQ(doc->SaveToFile(path), 0);
        auto back = FromBytes(ReadFile(path), "names.xml");
        EXPECT_FALSE(back->HadReadError()) << ReadFile(path).toStdString();
        EXPECT_EQ(back->GetProperty("name"), "edited");
        // The declaration aside (the save writes its own), the same tree.
        QString held, read;
        QTextStream heldStream(&held), readStream(&read);
        heldStream << doc->GetDocument().documentElement();
        readStream << back->GetDocument().documentElement();
        heldStream.flush();
        readStream.flush();
        EXPECT_EQ(read, held);
        EXPECT_TRUE(held.contains("edited"));
    }

    // Files that open with a processing instruction the reader takes only
    // at the very start (the save writes a declaration before it): loaded
    // as damage, and what is kept saves and reads back whole.
    const QByteArray openings[] = {
        "<?\xEF\xBF\xBDpi?>\n<r><properties name=\"n\"/></r>",
        "<?\x99\x99skeis\xDD?>\n<r><properties name=\"n\"/></r>",
        "<?XmL x?>\n<r><properties name=\"n\"/></r>",
    };
    for (const QByteArray& bytes : openings) {
        SCOPED_TRACE(bytes.toStdString());
        auto doc = FromBytes(bytes, "names.xml");
        EXPECT_TRUE(doc->HadReadError());
        if (doc->GetRootElement().isNull())
            continue;
        ASSERT_EQ(doc->SaveToFile(path), 0);
        EXPECT_FALSE(FromBytes(ReadFile(path), "names.xml")->HadReadError());
    }

    // A shortcut file whose only input has such a name: the root is kept,
    // and saving it again works.
    auto shortcut = FromBytes("<PEXIL_XML_FUNCTION><input :type=\"x\"/></PEXIL_XML_FUNCTION>", "names.xml");
    EXPECT_TRUE(shortcut->WasReadInPart());
    EXPECT_TRUE(shortcut->GetDocument().documentElement().firstChildElement().isNull());
    ASSERT_EQ(shortcut->SaveToFile(path), 0);
    EXPECT_FALSE(FromBytes(ReadFile(path), "names.xml")->HadReadError());

    // Text set or copied in is held by the same rule.
    XmlDocumentQt set("set.xml");
    ASSERT_TRUE(set.SetContent("<r><a x=\"1\"/><b :type=\"x\"/><c/></r>"));
    EXPECT_TRUE(set.GetDocument().documentElement().firstChildElement("b").isNull());
    EXPECT_EQ(set.SaveToFile(path), 0);
}

TEST_F(DocumentDamageTest, SaveThatWouldNotReadBackIsRefusedAndOldFileStays)
{
    Valdrune::CreateFolders();
    const QString path = Valdrune::GetSettingsDir() + "/doc.xml";
    const QByteArray old = "<?xml version=\"1.0\"?><r><properties name=\"Old\"/></r>";
    struct Case {
        const char* what;
        std::function<void(QDomDocument&)> edit;
    } cases[] = {
        {"attribute U+FFFF", [](QDomDocument& d) { d.documentElement().setAttribute("name", QString("A") + QChar(0xFFFF)); }},
        {"text U+FFFE",
         [](QDomDocument& d) { d.documentElement().appendChild(d.createTextNode(QString("x") + QChar(0xFFFE))); }},
        {"long text with a control character",
         [](QDomDocument& d) {
             d.documentElement().appendChild(d.createTextNode(QString(2000, QChar('y')) + QChar(0x1)));
         }},
        {"long attribute with half a surrogate pair",
         [](QDomDocument& d) {
             d.documentElement().setAttribute("body", QString(2000, QChar('y')) + QChar(0xDC00) + "z");
         }},
        {"element nested beyond the bound",
         [](QDomDocument& d) {
             QDomElement parent = d.documentElement();
             for (int i = 0; i < 20000; ++i)
                 parent = parent.appendChild(d.createElement("a")).toElement();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(path, old));
        auto doc = FromBytes(old, "doc.xml");
        ASSERT_FALSE(doc->HadReadError());
        c.edit(doc->GetDocument());
        EXPECT_NE(doc->SaveToFile(path), 0);
        EXPECT_EQ(ReadFile(path), old);
    }
    // Through the base's own setter: refused at once, as by SetProperty.
    auto doc = FromBytes(old, "doc.xml");
    EXPECT_FALSE(doc->SetNodeAttribute(doc->GetPropertiesElement(), "name", QString("A") + QChar(0xFFFE)));
    EXPECT_EQ(doc->GetProperty("name"), "Old");
    EXPECT_TRUE(doc->IsClean());
}

// Text with everything the writer escapes, characters outside the first
// plane, and runs of plain text.
QString MixedText(int length)
{
    static const QString pieces[] = {
        QStringLiteral("if a < b && c > d then \"quoted\" 'single' "),
        QStringLiteral("]]> tab\there\r\nwindows line\nunix line\rmac line "),
        QString::fromUtf8("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 "),
        QStringLiteral("]]]>>] &amp; &#x41; plain words to fill the line "),
    };
    QString text;
    text.reserve(length + 64);
    for (int i = 0; text.size() < length; ++i)
        text += pieces[i % 4];
    return text;
}

TEST_F(DocumentDamageTest, LongTextsRoundTripExactly)
{
    Valdrune::CreateFolders();
    const QString path = Valdrune::GetSettingsDir() + "/long.xml";
    const QString body = MixedText(6 * 1024 * 1024);
    const QString text = MixedText(3 * 1024 * 1024);
    auto doc = FromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><script name=\"s\"/><note/></r>", "long.xml");
    QDomElement root = doc->GetDocument().documentElement();
    root.firstChildElement("script").setAttribute("body", body);
    root.firstChildElement("note").appendChild(doc->GetDocument().createTextNode(text));
    ASSERT_EQ(doc->SaveToFile(path), 0);

    auto back = FromBytes(ReadFile(path), "long.xml");
    ASSERT_FALSE(back->HadReadError());
    const QDomElement again = back->GetDocument().documentElement();
    EXPECT_TRUE(again.firstChildElement("script").attribute("body") == body);
    EXPECT_TRUE(again.firstChildElement("note").text() == text);

    // The copy through the text form holds the same.
    XmlDocumentQt copy("copy.xml");
    ASSERT_TRUE(copy.CopyContent(doc.get()));
    EXPECT_TRUE(copy.GetDocument().documentElement().firstChildElement("script").attribute("body") == body);
    EXPECT_TRUE(copy.GetDocument().documentElement().firstChildElement("note").text() == text);
}

TEST_F(DocumentDamageTest, LongTextsAreWrittenAsTheTreeWriterWritesThem)
{
    Valdrune::CreateFolders();
    const QString path = Valdrune::GetSettingsDir() + "/same.xml";
    for (int length : {100, 511, 512, 4000}) {
        SCOPED_TRACE(length);
        auto doc = FromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                             "<r><properties name=\"n\"/><script body=\"\"/><note/></r>",
                             "same.xml");
        QDomElement root = doc->GetDocument().documentElement();
        root.firstChildElement("script").setAttribute("body", MixedText(length).left(length));
        root.firstChildElement("note").appendChild(doc->GetDocument().createTextNode(MixedText(length + 7)));
        QString expected;
        {
            QTextStream stream(&expected);
            stream.setCodec("UTF-8");
            doc->GetDocument().save(stream, 4, QDomNode::EncodingFromTextStream);
        }
        ASSERT_EQ(doc->SaveToFile(path), 0);
        EXPECT_TRUE(ReadFile(path) == expected.toUtf8());
        EXPECT_TRUE(doc->ToString() == doc->GetDocument().toString(1));
    }
}

} // namespace
