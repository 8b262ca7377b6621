// The document base and a processing instruction inside an element: the
// text after it reads back as it was, however often the document is saved.
#include <QBuffer>
#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>

#include "kxmldocumentqt.h"
#include "valdrune_test_env.h"

using ValdruneQt::XmlDocumentQt;

namespace {

// The helpers are static and share no state: a document goes in as bytes and comes out as bytes or
// as a list of its children, so a test can compare the tree and the written file separately.
class InstructionTextTest : public valdrune_test::PluginTest {
protected:
    // The buffer and the bytes it points to end with this call, so the constructor has to read the
    // whole input before it returns.
    static std::unique_ptr<XmlDocumentQt> FromBytes(QByteArray bytes)
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlDocumentQt>("a.xml", &buffer);
    }
    // What a save of doc writes (empty when the save fails).
    static QByteArray Saved(const XmlDocumentQt& doc)
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/saved.xml";
        // SaveToFile reports success as 0. A failed save gives the same empty array as an
        // unreadable file, which is why the test asserts that the first save is not empty.
        if (!dir.isValid() || doc.SaveToFile(path) != 0)
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The texts of the root's children, in order ("<pi>" for an instruction).
    static QStringList Children(const XmlDocumentQt& doc)
    {
        QStringList children;
        // Neighbouring text nodes are not joined here, so a text that came back split in two would
        // add an entry and fail the comparison. Elements show their name only, not their content.
        for (QDomNode n = doc.GetDocument().documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isProcessingInstruction())
                children << "<" + n.nodeName() + ">";
            else if (n.isElement())
                children << "<" + n.nodeName() + "/>";
            else
                children << n.nodeValue();
        }
        return children;
    }
};

TEST_F(InstructionTextTest, TextAfterAnInstructionKeepsItsValueAcrossSaves)
{
    // 604 characters, so one case has a text far longer than the others.
    const QString longText = "long" + QString(600, 'x');
    struct Case {
        QByteArray file;
        QStringList children;
    } cases[] = {
        {"<root><?pi data?>text</root>", {"<pi>", "text"}},
        {"<root>before<?pi data?>\nafter<a/></root>", {"before", "<pi>", "\nafter", "<a/>"}},
        {"<root><?pi?>a &amp; b<?pj x?>c</root>", {"<pi>", "a & b", "<pj>", "c"}},
        {"<root><?pi data?>" + longText.toUtf8() + "</root>", {"<pi>", longText}},
    };
    // The second case puts a line break directly after the instruction, where added or dropped
    // layout whitespace would show. The third expects the entity to read back as part of one text,
    // "a & b".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        auto doc = FromBytes(c.file);
        ASSERT_FALSE(doc->HadReadError());
        EXPECT_EQ(Children(*doc), c.children);
        QByteArray saved = Saved(*doc);
        ASSERT_FALSE(saved.isEmpty());
        for (int save = 1; save <= 3; ++save) {
            SCOPED_TRACE(save);
            auto again = FromBytes(saved);
            ASSERT_FALSE(again->HadReadError()) << saved.toStdString();
            EXPECT_EQ(Children(*again), c.children) << saved.toStdString();
            // Bytes are compared as well as children. Each round parses what the round before
            // wrote, so a change that grows with every save shows up, as does one that the tree
            // comparison would miss.
            const QByteArray savedAgain = Saved(*again);
            EXPECT_EQ(savedAgain, saved) << "a save of what a save wrote differs";
            saved = savedAgain;
        }
    }
}

} // namespace
