// Conversion of an older shortcut holding an input without a type (or with
// an empty one): the input is kept as it was (it names no context), every
// typed input gets one variant tree, and converting the converted shortcut
// again changes nothing.
#include <QBuffer>
#include <QDomElement>
#include <memory>

#include "kfunctionversions.h"
#include "kxmlfunctionqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;

namespace {

class TypelessInputConversionTest : public valdrune_test::PluginTest {
protected:
    static std::unique_ptr<XmlFunctionQt> Load(QByteArray bytes)
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlFunctionQt>("typeless.xml", &buffer);
    }
    // Per input of the root, in order: its type ("-" without one) and the
    // names of its child elements.
    static QStringList Inputs(const XmlFunctionQt& function)
    {
        QStringList inputs;
        const QDomElement root = function.GetDocument().documentElement();
        for (QDomElement input = root.firstChildElement("input"); !input.isNull();
             input = input.nextSiblingElement("input")) {
            QStringList children;
            for (QDomElement child = input.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
                children << child.tagName();
            inputs << (input.hasAttribute("type") ? "'" + input.attribute("type") + "'" : QString("-")) + ":" +
                          children.join(",");
        }
        return inputs;
    }
};

TEST_F(TypelessInputConversionTest, TypelessInputIsKeptAndConversionIsStable)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PEXIL_XML_FUNCTION>"
                            "<properties name=\"Old\" version=\"1002\" id=\"11020000000000000000000000000001\" "
                            "time=\"1500000000103\" dependent=\"1102\"/>";
    const QByteArray typeless = "<input kind=\"Editable Poly\"><action mode=\"vertex\" selection=\"1\" press=\"1\" "
                                "modifiers=\"3\" group=\"Main UI\" action=\"X1\" tableId=\"0\" actionId=\"1\"/></input>";
    const QByteArray poly = "<input type=\"Editable Poly\"><action mode=\"edge\" selection=\"0\" press=\"1\" "
                            "modifiers=\"3\" group=\"Main UI\" action=\"X2\" tableId=\"0\" actionId=\"2\"/></input>";
    struct Case {
        QByteArray body;
        QStringList inputs; // after the conversion
    } cases[] = {
        {typeless + poly, {"-:action", "'Editable Poly':action,modes"}},
        {poly + typeless, {"'Editable Poly':action,modes", "-:action"}},
        // An empty type names no context either.
        {typeless + "<input type=\"\"/>" + poly, {"-:action", "'':", "'Editable Poly':action,modes"}},
        {"<input type=\"\"/>" + typeless + poly, {"'':", "-:action", "'Editable Poly':action,modes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        auto function = Load(head + c.body + "</PEXIL_XML_FUNCTION>");
        ASSERT_FALSE(function->HadReadError());
        ASSERT_TRUE(ConvertToCurrentVersion(*function));
        EXPECT_EQ(function->GetVersion(), FUNCTION_VERSION_CURRENT);
        EXPECT_EQ(Inputs(*function), c.inputs) << function->ToString().toStdString();

        const QString once = function->ToString();
        XmlFunctionQt again("typelessagain.xml");
        ASSERT_TRUE(again.CopyContent(function.get()));
        ASSERT_TRUE(ConvertToCurrentVersion(again));
        EXPECT_EQ(again.ToString(), once) << "converting a current shortcut changed it";
    }
}

} // namespace
