// A keyboard layout file is read under the settings documents' rules: a
// file nested far deeper than any layout is refused whole instead of taking
// the reader down, and at damage the keys before it stay.
#include <QBuffer>

#include "kxmldocumentqt.h"
#include "kxmllayoutqt.h"
#include "valdrune_test_env.h"

using ValdruneQt::XmlDocumentQt;
using ValdruneQt::XmlLayoutQt;

namespace {

class LayoutDepthTest : public valdrune_test::PluginTest {
protected:
    static std::unique_ptr<XmlLayoutQt> FromBytes(QByteArray bytes)
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlLayoutQt>(&buffer, "deep.xml");
    }
};

TEST_F(LayoutDepthTest, LayoutNestedBeyondTheBoundIsRefusedWhole)
{
    const QByteArray head = "<PEXIL_KBD_LAYOUT><properties name=\"Deep\" type=\"0\"/><key id=\"1\" text=\"A\" virt=\"65\"/>";
    for (int levels : {10, XmlDocumentQt::kMaxDepth + 1, 300000}) {
        SCOPED_TRACE(levels);
        QByteArray bytes = head;
        for (int i = 1; i < levels; ++i)
            bytes += "<g>";
        for (int i = 1; i < levels; ++i)
            bytes += "</g>";
        bytes += "</PEXIL_KBD_LAYOUT>";
        auto layout = FromBytes(bytes);
        const bool within = levels <= XmlDocumentQt::kMaxDepth;
        EXPECT_EQ(layout->GetName(), within ? "Deep" : "");
        EXPECT_EQ(layout->GetKeyText(1), within ? "A" : "");
    }
}

TEST_F(LayoutDepthTest, KeysBeforeDamageStay)
{
    auto layout = FromBytes("<PEXIL_KBD_LAYOUT><properties name=\"Part\" type=\"0\"/><key id=\"1\" text=\"A\" virt=\"65\"/>"
                            "<key id=\"2\" :text=\"B\" virt=\"66\"/><key id=\"3\" text=\"C\" virt=\"67\"/>");
    EXPECT_EQ(layout->GetName(), "Part");
    EXPECT_EQ(layout->GetKeyText(1), "A");
    EXPECT_EQ(layout->GetKeyText(3), "");
}

} // namespace
