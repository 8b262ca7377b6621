// Converting a shortcut to the current form: a document that is no shortcut
// (no root, or another root) is not converted, even when it has no input a
// path would be created for; it is left as it was.
#include <QBuffer>

#include "kfunctionversions.h"
#include "kxmlfunctionqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;

namespace {

class ConversionRootTest : public valdrune_test::PluginTest {};

TEST_F(ConversionRootTest, OnlyAShortcutIsConverted)
{
    struct Case {
        const char* text;
        bool converts;
    } cases[] = {
        {"", false},
        {"<OTHER_ROOT><properties version=\"1002\"/></OTHER_ROOT>", false},
        {"<OTHER_ROOT><properties version=\"1002\"/><input type=\"Edit Poly\"/></OTHER_ROOT>", false},
        {"<PEXIL_XML_FUNCTION><properties name=\"f\" version=\"1002\" dependent=\"1102\"/></PEXIL_XML_FUNCTION>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray bytes(c.text);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        XmlFunctionQt function("conv.xml", &buffer);
        const QString before = function.ToString();
        EXPECT_EQ(ConvertToCurrentVersion(function), c.converts);
        if (c.converts) {
            EXPECT_EQ(function.GetVersion(), "1003");
        } else {
            EXPECT_EQ(function.ToString(), before);
            EXPECT_TRUE(function.IsClean());
        }
    }
}

} // namespace
