// The shortcut editor's row edits applied to the selected shortcut: one
// variant from the row's texts (and its copied action), or a copied block
// pasted as a mode, a selection or the variants of one mask.
#include <QDomDocument>

#include "handler_support.h"
#include "kbelongfunctionsmodelitems.h"

namespace handler_test {
namespace {

using Clip = QMap<int, QString>;

QString kScriptOld()
{
    return QStringLiteral("group=\"Custom Code\" maxscript=\"old\"");
}

class FunctionChangedTest : public HandlerTest {
protected:
    XmlFunctionQt* Selected(const QList<Variant>& variants)
    {
        XmlFunctionQt* function = Assign('F', 1108, variants);
        function->SetProperty("time", QStringLiteral("sel%1").arg(++m_Selections));
        Valdrune::SetSelectedFunction(function);
        EXPECT_EQ(Valdrune::GetSelectedFunction(), function);
        function->SetClean(true);
        return function;
    }

    static QString Attr(const XmlFunctionQt* f, const BelongFunctionsModelItems& p, const QString& name)
    {
        QString value;
        if (!f->GetActionAttribute(p.input, p.mode, p.selection, p.press, p.modifiers, name, value))
            return QStringLiteral("<none>");
        return value;
    }

    // An element of a scratch document, as the editor's clipboard holds it.
    QDomNode Element(const QString& xml)
    {
        m_Scratch.setContent(xml);
        return m_Scratch.documentElement();
    }

    QDomDocument m_Scratch;
    int m_Selections = 0;
};

const BelongFunctionsModelItems kRow("Editable Poly", "vertex", 1, 2, 7);

TEST_F(FunctionChangedTest, AVariantRowTakesTheRowsTexts)
{
    struct Case {
        const char* name;
        Clip clip;
        bool result;
        QString group;     // "<none>": no action left at the row
        QString maxscript; // "<none>": no such attribute
        QString category;
    };
    const Case cases[] = {
        {"custom code", {{3, "Custom Code"}, {9, "s1"}}, true, "Custom Code", "s1", "<none>"},
        {"original key", {{3, "Original key behavior"}, {5, "Tools"}}, true, "Original key behavior", "<none>",
         "<none>"},
        {"the none choice deletes", {{3, "(none)"}}, true, "<none>", "<none>", "<none>"},
        {"a group with its category", {{3, "Main UI"}, {5, "Tools"}}, true, "Main UI", "<none>", "Tools"},
        {"a group without category", {{3, "Main UI"}, {5, "(none)"}}, true, "Main UI", "<none>", "<none>"},
        {"an empty row changes nothing", {}, false, "Custom Code", "old", "<none>"},
        {"an empty group changes nothing", {{5, "Tools"}}, false, "Custom Code", "old", "<none>"},
    };
    for (const Case& c : cases) {
        XmlFunctionQt* f =
            Selected({{"Editable Poly", "vertex", 1, 2, 7, kScriptOld()}});
        EXPECT_EQ(RecipientEventQt::FunctionChanged(c.clip, QDomNode(), kRow), c.result) << c.name;
        EXPECT_EQ(Attr(f, kRow, "group"), c.group) << c.name;
        EXPECT_EQ(Attr(f, kRow, "maxscript"), c.maxscript) << c.name;
        EXPECT_EQ(Attr(f, kRow, "category"), c.category) << c.name;
        EXPECT_EQ(f->IsClean(), !c.result) << c.name;
    }
}

TEST_F(FunctionChangedTest, ACopiedHostActionTakesTheRowsPlace)
{
    XmlFunctionQt* f = Selected({{"Editable Poly", "vertex", 1, 2, 7, kScriptOld()}});
    // Copied from another row: its own key, its target.
    const QDomNode copied = Element(
        "<action mode=\"edge\" selection=\"3\" press=\"1\" modifiers=\"3\" group=\"Edit Poly\" category=\"Edit Poly\" "
        "action=\"Extrude\" tableId=\"15963\" actionId=\"44007\"/>");
    const Clip clip{{3, "Edit Poly"}, {5, "Edit Poly"}, {7, "Extrude"}};
    EXPECT_TRUE(RecipientEventQt::FunctionChanged(clip, copied, kRow));
    QString action;
    int tableId = 0, actionId = 0;
    ASSERT_TRUE(f->GetHostAction("Editable Poly", "vertex", 1, 2, 7, action, tableId, actionId));
    EXPECT_EQ(action, "Extrude");
    EXPECT_EQ(tableId, 0x3E5B);
    EXPECT_EQ(actionId, 44007);
    EXPECT_FALSE(f->HasAction("Editable Poly", "edge", 3, 1, 3)); // re-keyed, not added at its old key
    EXPECT_EQ(f->GetDocument().elementsByTagName("action").size(), 1);
    // The clipboard keeps its element.
    EXPECT_EQ(copied.toElement().attribute("mode"), "edge");
    EXPECT_FALSE(copied.parentNode().isNull());
}

TEST_F(FunctionChangedTest, BlocksPasteByThePlace)
{
    const QString block = QStringLiteral(
        "<modifiers name=\"7\">"
        "<action mode=\"edge\" selection=\"2\" press=\"1\" modifiers=\"7\" group=\"Custom Code\" maxscript=\"a\"/>"
        "<action mode=\"edge\" selection=\"2\" press=\"3\" modifiers=\"7\" group=\"Custom Code\" maxscript=\"b\"/>"
        "</modifiers>");
    const QList<Variant> start = {{"Editable Poly", "vertex", 1, 2, 7, kScriptOld()},
                                  {"Editable Poly", "vertex", 1, 4, 11, kScriptOld()},
                                  {"Editable Poly", "vertex", 0, 1, 3, kScriptOld()}};

    // The variants of one selection and mask: that mask's old variants go.
    XmlFunctionQt* f = Selected(start);
    EXPECT_TRUE(RecipientEventQt::FunctionChanged(Clip(), Element(block), {"Editable Poly", "vertex", 1, -1, 7}));
    EXPECT_FALSE(f->HasAction("Editable Poly", "vertex", 1, 2, 7));
    EXPECT_TRUE(f->HasAction("Editable Poly", "vertex", 1, 1, 7));
    EXPECT_TRUE(f->HasAction("Editable Poly", "vertex", 1, 3, 7));
    EXPECT_TRUE(f->HasAction("Editable Poly", "vertex", 1, 4, 11));

    // A whole selection: every mask of it is replaced.
    f = Selected(start);
    EXPECT_TRUE(RecipientEventQt::FunctionChanged(Clip(), Element(block), {"Editable Poly", "vertex", 1, -1, -1}));
    EXPECT_FALSE(f->HasAction("Editable Poly", "vertex", 1, 4, 11));
    EXPECT_TRUE(f->HasAction("Editable Poly", "vertex", 1, 3, 7));
    EXPECT_TRUE(f->HasAction("Editable Poly", "vertex", 0, 1, 3));

    // A whole mode; a shortcut without kind is repaired afterwards.
    f = Selected(start);
    f->GetDocument().elementsByTagName("properties").item(0).toElement().removeAttribute("dependent");
    EXPECT_TRUE(RecipientEventQt::FunctionChanged(Clip(), Element(block), {"Editable Poly", "vertex", -1, -1, -1}));
    EXPECT_FALSE(f->HasAction("Editable Poly", "vertex", 0, 1, 3));
    EXPECT_TRUE(f->HasAction("Editable Poly", "vertex", 2, 1, 7));
    EXPECT_EQ(f->GetDependent(), FUNCTION_KIND_LEGACY_CONTEXT);
}

TEST_F(FunctionChangedTest, WithoutASelectedShortcutNothingChanges)
{
    XmlFunctionQt* f = Selected({{"Editable Poly", "vertex", 1, 2, 7, kScriptOld()}});
    // The selection now names no loaded shortcut.
    f->SetProperty("time", "elsewhere");
    ASSERT_EQ(Valdrune::GetSelectedFunction(), nullptr);
    EXPECT_FALSE(RecipientEventQt::FunctionChanged({{3, "Custom Code"}, {9, "x"}}, QDomNode(), kRow));
    EXPECT_EQ(Attr(f, kRow, "maxscript"), "old");
}

} // namespace
} // namespace handler_test
