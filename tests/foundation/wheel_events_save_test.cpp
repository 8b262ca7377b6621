// A wheel-event set keeps a tree of its own apart from the document base's;
// it is read and written under the base's rules all the same: the nesting
// bound on load, and a save that would not read back refused with the old
// file left whole.
#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include "kvaldrune.h"
#include "kxmldocumentqt.h"
#include "kxmlwheeleventsqt.h"
#include "valdrune_test_env.h"

using ValdruneQt::Valdrune;
using ValdruneQt::XmlDocumentQt;
using ValdruneQt::XmlWheelEventsQt;

namespace {

class WheelEventsSaveTest : public valdrune_test::PluginTest {
protected:
    static std::unique_ptr<XmlWheelEventsQt> FromBytes(QByteArray bytes)
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlWheelEventsQt>("set.xml", &buffer);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(WheelEventsSaveTest, SaveThatWouldNotReadBackIsRefusedAndOldFileStays)
{
    Valdrune::CreateFolders();
    const QString path = Valdrune::GetSettingsDir() + "/set.xml";
    const QByteArray old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<events name=\"Old\" active=\"on\"/>\n";
    const QString values[] = {QString("A") + QChar(0xFFFF), QString("B") + QChar(0x1),
                              QString(3000, QChar('c')) + QChar(0xDC00)};
    for (const QString& value : values) {
        SCOPED_TRACE(value.left(4).toStdString());
        auto set = FromBytes(old);
        ASSERT_TRUE(set->HasEventsRoot());
        ASSERT_EQ(set->SaveToFile(path), 0);
        const QByteArray saved = ReadFile(path);
        ASSERT_TRUE(set->SetRootAttribute("name", value));
        EXPECT_NE(set->SaveToFile(path), 0);
        EXPECT_EQ(ReadFile(path), saved);
    }

    // A set that reads back is written as the tree writer writes it.
    auto set = FromBytes(old);
    ASSERT_TRUE(set->SetRootAttribute("name", "New"));
    ASSERT_EQ(set->SaveToFile(path), 0);
    QString expected;
    {
        QTextStream stream(&expected);
        stream.setCodec("UTF-8");
        set->GetEventsDocument().save(stream, 1, QDomNode::EncodingFromTextStream);
    }
    EXPECT_TRUE(ReadFile(path) == expected.toUtf8());
    EXPECT_EQ(FromBytes(ReadFile(path))->GetName(), "New");
}

TEST_F(WheelEventsSaveTest, SetNestedBeyondTheBoundIsRefused)
{
    for (int levels : {XmlDocumentQt::kMaxDepth, XmlDocumentQt::kMaxDepth + 1, 50000}) {
        SCOPED_TRACE(levels);
        QByteArray bytes = "<events name=\"n\">";
        for (int i = 1; i < levels; ++i)
            bytes += "<a>";
        for (int i = 1; i < levels; ++i)
            bytes += "</a>";
        bytes += "</events>";
        auto set = FromBytes(bytes);
        const bool within = levels <= XmlDocumentQt::kMaxDepth;
        EXPECT_EQ(set->HasEventsRoot(), within);
        EXPECT_EQ(set->HadReadError(), !within);
    }
}

} // namespace
