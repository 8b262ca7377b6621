// The Shortcut Editor's whole-input and whole-mode clipboards: what was
// copied is pasted as it was, into another input and another shortcut,
// after the source was edited or deleted. Read back through the documents.
#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include "editor_test_util.h"
#include "kbelongfunctionsmodelitems.h"
#include "kfunctioneditortabwidget.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctionstab.h"
#include "ksharedcopymenu.h"
#include "ktreemodel.h"
#include "kvarianttreemenu.h"
#include "menu_choice.h"

using namespace editor_test;

namespace {

const QString kEP = INPUT_TYPE_EDIT_POLY;
const QString kEditable = INPUT_TYPE_EDITABLE_POLY;
const QString kVertex = MODE_NAME_VERTEX;
const QString kEdge = MODE_NAME_EDGE;

// A shortcut whose "Editable Poly" input has a vertex and an edge mode,
// each with a variant of its own.
QByteArray TargetShortcut()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<PEXIL_XML_FUNCTION>
    <properties name="Target" version="1003" id="dddddddddddddddddddddddddddddddd" time="1700000000103" dependent="1108" forcevi="0"/>
    <input type="Editable Poly" global="0">
        <modes>
            <mode name="vertex"><selection name="0"><modifiers name="3"><press name="1"/></modifiers></selection></mode>
            <mode name="edge"><selection name="0"><modifiers name="7"><press name="1"/></modifiers></selection></mode>
        </modes>
        <action mode="vertex" selection="0" press="1" modifiers="3" group="Original key behavior"/>
        <action mode="edge" selection="0" press="1" modifiers="7" group="Original key behavior"/>
    </input>
    <input type="Override Mode" global="1">
        <modes><mode name="global"><selection name="0"><modifiers name="3"><press name="1"/></modifiers></selection></mode></modes>
    </input>
</PEXIL_XML_FUNCTION>
)")
        .toUtf8();
}

QString Attribute(XmlFunctionQt* f, const QString& input, const QString& mode, int s, int p, int m,
                  const char* name)
{
    return f->FindAction(input, mode, s, p, m).toElement().attribute(QString::fromLatin1(name));
}

// The three variants of the fixture's "Edit Poly" vertex mode (selection 1,
// mask 3, taps 2 to 4), looked for in (input, mode) of a shortcut.
void ExpectFixtureVariants(XmlFunctionQt* f, const QString& input, const QString& mode)
{
    SCOPED_TRACE((input + "/" + mode).toStdString());
    EXPECT_EQ(Attribute(f, input, mode, 1, 2, 3, "group"), ACTION_GROUP_CUSTOM_CODE);
    EXPECT_EQ(Attribute(f, input, mode, 1, 2, 3, "maxscript"), kScriptId);
    EXPECT_EQ(Attribute(f, input, mode, 1, 3, 3, "group"), ACTION_GROUP_ORIGINAL_KEY);
    EXPECT_EQ(Attribute(f, input, mode, 1, 4, 3, "group"), QStringLiteral("Nowhere Group"));
    EXPECT_EQ(Attribute(f, input, mode, 1, 4, 3, "category"), QStringLiteral("X"));
    // Re-keyed to the place it was pasted to.
    EXPECT_EQ(Attribute(f, input, mode, 1, 2, 3, "mode"), mode);
    QDomNode press;
    EXPECT_TRUE(f->FindPress(input, mode, 1, 3, 4, press));
}

// The source of the copies loses one variant and gets another group on a
// second one.
void AlterSource(XmlFunctionQt* main)
{
    ASSERT_TRUE(main->DeleteAction(kEP, kVertex, 1, 2, 3));
    ASSERT_TRUE(main->SetActionGroup(kEP, kVertex, 1, 3, 3, QStringLiteral("Changed")));
}

} // namespace

class ClipboardTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Write(Valdrune::GetFunctionsDir() + "/f0000000000000000000000000000003.xml", TargetShortcut());
        Valdrune::ResetForTests();
        Valdrune::Init();
        RebuildCustomScriptsMap();
        Valdrune::SetSelectedFunction(Named("Main"));
        // Empty clipboards: nothing left over from another test.
        for (QAction* action : SharedCopyMenu::Create()->actions())
            action->setData(QVariant(0));
        for (QAction* action : FunctionsTab::InputClipboard()->actions())
            action->setData(QVariant());
    }
    void TearDown() override
    {
        FunctionsTab::SetMenuHandler(nullptr);
        EditorTest::TearDown();
    }

    // Runs the page's tab-bar menu on the tab of that input, choosing word.
    static void RunInputMenu(FunctionsTab& page, const QString& input, const QString& word)
    {
        QTabWidget* tabs = page.GetTabWidget();
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (page.TabAt(i)->GetInputType() == input)
                index = i;
        ASSERT_GE(index, 0) << input.toStdString();
        FunctionsTab::SetMenuHandler(ChooseWord);
        chosenWord = word;
        page.slotCustomMenuRequested(tabs->tabBar()->tabRect(index).center());
        FunctionsTab::SetMenuHandler(nullptr);
        FlushEvents();
    }
};

TEST_F(ClipboardTest, CopyAllOutlivesEditsAndDeletionOfTheSource)
{
    auto page = std::make_unique<FunctionsTab>();
    page->ReInitTab();
    XmlFunctionQt* main = Named("Main");
    RunInputMenu(*page, kEP, "inputblockcopy");

    // Edited after the copy: the clipboard keeps what was copied.
    AlterSource(main);
    Valdrune::SetSelectedFunction(Named("Other"));
    page->ReInitTab();
    page->GetInputActions()[0]->trigger(); // an empty "Editable Poly" input
    XmlFunctionQt* other = Named("Other");
    other->SetClean(true);
    RunInputMenu(*page, kEditable, "inputblockpaste");
    ExpectFixtureVariants(other, kEditable, kVertex);
    EXPECT_FALSE(other->IsClean());

    // The source shortcut deleted: pasted again, into a third input.
    Valdrune::RemoveFunction(main);
    FlushEvents();
    Valdrune::SetSelectedFunction(other);
    page->ReInitTab();
    page->GetInputActions()[2]->trigger(); // an empty "Unwrap UVW" input
    RunInputMenu(*page, INPUT_TYPE_UNWRAP_UVW, "inputblockpaste");
    ExpectFixtureVariants(other, INPUT_TYPE_UNWRAP_UVW, kVertex);
    // The first paste is untouched by the second.
    ExpectFixtureVariants(other, kEditable, kVertex);
}

// A whole mode copied and pasted to the edge mode of another shortcut's
// "Editable Poly" input: copied from the variant tree's mode row or from the
// input tab's block menu, pasted the same two ways, with the source edited
// or deleted in between.
struct ModeCase {
    const char* label;
    bool copyInTab;
    bool pasteInTab;
    bool deleteSource;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.label;
}

class ModeBlockTest : public ClipboardTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    using Tree = FunctionEditorTreeWidget;

    static QModelIndex ModeRow(Tree& tree)
    {
        return tree.GetModel() ? tree.GetModel()->index(0, 1) : QModelIndex();
    }
    // The variant tree's command on its mode row, entries prepared as for
    // a right click; false when the entry is disabled.
    static bool RunOnModeRow(Tree& tree, const char* word)
    {
        const QModelIndex row = ModeRow(tree);
        if (!VariantTreeMenu::PrepareEntries(&tree, row))
            return false;
        QAction* entry = SharedCopyMenu::Create()->Entry(QString::fromLatin1(word));
        if (!entry->isVisible() || !entry->isEnabled())
            return false;
        VariantTreeMenu::RunCommand(&tree, row, entry);
        FlushEvents();
        return true;
    }
    // The input tab's block command; false when the entry is not offered.
    static bool RunInTab(FunctionEditorTabWidget& tab, const char* word)
    {
        bool pasteEnabled = false;
        const QStringList shown = tab.PrepareBlockMenu(&pasteEnabled);
        const QString entry = QString::fromLatin1(word);
        if (!shown.contains(entry) || (entry == QLatin1String("parentblockpaste") && !pasteEnabled))
            return false;
        tab.RunBlockCommand(SharedCopyMenu::Create()->Entry(entry));
        FlushEvents();
        return true;
    }
};

TEST_P(ModeBlockTest, WholeModeToAnotherInput)
{
    const ModeCase& c = GetParam();
    XmlFunctionQt* main = Named("Main");
    XmlFunctionQt* target = Named("Target");
    ASSERT_NE(target, nullptr);
    {
        FunctionEditorTabWidget tab(kEP);
        ASSERT_EQ(tab.GetTree()->GetModeName(), kVertex);
        Tree tree(kEP, kVertex, MODE_WORD_VERTICES, nullptr);
        ASSERT_TRUE(c.copyInTab ? RunInTab(tab, "parentblockcopy") : RunOnModeRow(tree, "parentblockcopy"));
    }
    Valdrune::SetSelectedFunction(target);
    if (c.deleteSource) {
        Valdrune::RemoveFunction(main);
        Valdrune::SetSelectedFunction(target);
    } else {
        AlterSource(main);
    }
    FlushEvents();
    target->SetClean(true);

    FunctionEditorTabWidget tab(kEditable);
    tab.on_nextButton_clicked(); // vertex -> edge
    ASSERT_EQ(tab.GetTree()->GetModeName(), kEdge);
    Tree tree(kEditable, kEdge, MODE_WORD_EDGES, nullptr);
    ASSERT_TRUE(c.pasteInTab ? RunInTab(tab, "parentblockpaste") : RunOnModeRow(tree, "parentblockpaste"));

    ExpectFixtureVariants(target, kEditable, kEdge);
    // The mode's own variant and levels are replaced; the other mode stays.
    EXPECT_FALSE(target->HasAction(kEditable, kEdge, 0, 1, 7));
    QDomNode level;
    EXPECT_FALSE(target->FindSelection(kEditable, kEdge, 0, level));
    EXPECT_EQ(Attribute(target, kEditable, kVertex, 0, 1, 3, "group"), ACTION_GROUP_ORIGINAL_KEY);
    EXPECT_FALSE(target->HasAction(kEditable, kVertex, 1, 2, 3));
    EXPECT_FALSE(target->IsClean());
}

INSTANTIATE_TEST_SUITE_P(Ways, ModeBlockTest,
                         ::testing::Values(ModeCase{"TreeToTreeSourceDeleted", false, false, true},
                                           ModeCase{"TabToTabSourceEdited", true, true, false},
                                           ModeCase{"TreeToTabSourceDeleted", false, true, true},
                                           ModeCase{"TabToTreeSourceEdited", true, false, false}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.label); });
