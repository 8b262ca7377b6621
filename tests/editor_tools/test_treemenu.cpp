// The variant tree's context menu, row and block clipboards, and drops of
// host actions onto tap rows, read back from the shortcut documents.
#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>

#include "kactionassignerinfo.h"
#include "kactionmimedata.h"
#include "kactionassignerwidget.h"
#include "tools_test_util.h"

using namespace tools_test;

namespace {

const QString kEP = INPUT_TYPE_EDIT_POLY;
const QString kV = MODE_NAME_VERTEX;

QByteArray Third()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<PEXIL_XML_FUNCTION>
    <properties name="Third" version="1003" id="eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee" time="1700000000104" dependent="1108" forcevi="0"/>
    <input type="Edit Poly" global="0">
        <modes><mode name="vertex"><selection name="0"><modifiers name="3"><press name="1"/></modifiers></selection></mode></modes>
    </input>
</PEXIL_XML_FUNCTION>
)")
        .toUtf8();
}

QString Group(XmlFunctionQt* f, int s, int p, int m)
{
    QString group;
    f->GetActionGroup(kEP, kV, s, p, m, group);
    return group;
}

} // namespace

class TreeMenuTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Write(Valdrune::GetFunctionsDir() + "/f0000000000000000000000000000003.xml", Third());
        Valdrune::ResetForTests();
        Valdrune::Init();
        Valdrune::SetSelectedFunction(Named("Main"));
        RebuildCustomScriptsMap();
        for (QAction* action : SharedCopyMenu::Create()->actions())
            action->setData(QVariant(0)); // empty clipboards
        tree = std::make_unique<Tree>(kEP, kV, MODE_WORD_VERTICES, nullptr);
        tree->resize(1200, 700);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }
    void TearDown() override
    {
        tree.reset();
        EditorTest::TearDown();
    }
    void Refill(XmlFunctionQt* f, int s = 0)
    {
        Valdrune::SetSelectedFunction(f);
        tree->FillTree(s, 3);
        tree->GetView()->expandAll();
    }
    std::unique_ptr<Tree> tree;
};

TEST_F(TreeMenuTest, EntriesFollowTheRowKind)
{
    tree->GetView()->expandAll();
    EXPECT_TRUE(RunMenu(*tree, Cell(*tree, -1, -1, -1, 0), "").isEmpty()); // column 0: no menu
    bool pasteEnabled = true;
    EXPECT_EQ(RunMenu(*tree, Cell(*tree, 0, 0, 0, 3), "paste", &pasteEnabled),
              (QStringList{"copy", "paste", "clear", "remove"}));
    EXPECT_FALSE(pasteEnabled); // nothing copied yet
    EXPECT_EQ(RunMenu(*tree, Cell(*tree, 0, -1, -1, 1), ""),
              (QStringList{"parentblockcopy", "parentblockpaste", "parentblockremove"}));
    // Copying a row without action keeps Paste disabled.
    RunMenu(*tree, Cell(*tree, 0, 0, 0, 3), "copy");
    RunMenu(*tree, Cell(*tree, 0, 0, 1, 3), "paste", &pasteEnabled);
    EXPECT_FALSE(pasteEnabled);
}

TEST_F(TreeMenuTest, RowCopyAndPasteWithinAndBetweenShortcuts)
{
    tree->GetView()->expandAll();
    XmlFunctionQt* main = Named("Main");
    // The custom-code row onto the empty tap row: same script at once.
    RunMenu(*tree, Cell(*tree, 0, 0, 1, 3), "copy");
    bool enabled = false;
    RunMenu(*tree, Cell(*tree, 0, 0, 0, 5), "paste", &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Cell(*tree, 0, 0, 0, 9)->text(), "Greet");
    FlushEvents();
    QString id;
    ASSERT_TRUE(main->GetActionMaxScript(kEP, kV, 1, 1, 3, id));
    EXPECT_EQ(id, kScriptId);
    EXPECT_FALSE(main->IsClean());

    // The original-key row into another shortcut, after the source is gone.
    RunMenu(*tree, Cell(*tree, 0, 0, 2, 3), "copy");
    XmlFunctionQt* third = Named("Third");
    Valdrune::SetSelectedFunction(third);
    Valdrune::RemoveFunction(main);
    FlushEvents();
    Refill(third);
    RunMenu(*tree, Cell(*tree, 0, 0, 0, 3), "paste");
    FlushEvents();
    EXPECT_EQ(Group(third, 0, 1, 3), ACTION_GROUP_ORIGINAL_KEY);
    EXPECT_FALSE(third->IsClean());
}

TEST_F(TreeMenuTest, ClearAndRemove)
{
    tree->GetView()->expandAll();
    XmlFunctionQt* main = Named("Main");
    RunMenu(*tree, Cell(*tree, 0, 0, 2, 3), "clear");
    EXPECT_EQ(Cell(*tree, 0, 0, 2, 3)->text(), GetQString(17));
    EXPECT_FALSE(main->HasAction(kEP, kV, 1, 3, 3));
    QDomNode press;
    EXPECT_TRUE(main->FindPress(kEP, kV, 1, 3, 3, press)); // the level stays
    EXPECT_FALSE(main->IsClean());
    // One of several taps: only that tap goes.
    RunMenu(*tree, Cell(*tree, 0, 0, 3, 3), "remove");
    EXPECT_FALSE(main->FindPress(kEP, kV, 1, 3, 4, press));
    EXPECT_TRUE(main->FindPress(kEP, kV, 1, 3, 1, press));
    // The only tap of mask 11: the whole modifiers level goes.
    RunMenu(*tree, Cell(*tree, 0, 1, 0, 3), "remove");
    QDomNode level;
    EXPECT_FALSE(main->FindModifiers(kEP, kV, 1, 11, level));
}

TEST_F(TreeMenuTest, BlockCopyPasteAndRemoval)
{
    tree->GetView()->expandAll();
    XmlFunctionQt* main = Named("Main");
    // Block copy of selection 1; "Paste block" fits only selection rows.
    RunMenu(*tree, Cell(*tree, 0, -1, -1, 1), "parentblockcopy");
    bool enabled = false;
    RunMenu(*tree, Cell(*tree, 0, 0, -1, 1), "parentblockpaste", &enabled);
    EXPECT_FALSE(enabled); // a modifiers row
    // The source shortcut goes; the copied block stays whole.
    XmlFunctionQt* third = Named("Third");
    Valdrune::SetSelectedFunction(third);
    Valdrune::RemoveFunction(main);
    FlushEvents();
    Refill(third);
    RunMenu(*tree, Cell(*tree, 0, -1, -1, 1), "parentblockpaste", &enabled);
    EXPECT_TRUE(enabled);
    FlushEvents();
    // Re-keyed to selection 0 of the target.
    EXPECT_EQ(Group(third, 0, 2, 3), ACTION_GROUP_CUSTOM_CODE);
    EXPECT_EQ(Group(third, 0, 3, 3), ACTION_GROUP_ORIGINAL_KEY);
    EXPECT_FALSE(third->IsClean());
    third->SetClean(true);
    // Pasted again after a refill of the tree: the same result.
    Refill(third);
    RunMenu(*tree, Cell(*tree, 0, -1, -1, 1), "parentblockpaste");
    FlushEvents();
    EXPECT_EQ(Group(third, 0, 3, 3), ACTION_GROUP_ORIGINAL_KEY);

    // Removing a modifiers row whose level is already gone removes nothing.
    Refill(third);
    QStandardItem* mask3 = Cell(*tree, 0, 0, -1, 1);
    third->DelSelectionModifier(kEP, kV, 0, 3);
    QDomNode selection;
    ASSERT_TRUE(third->FindSelection(kEP, kV, 0, selection));
    RunMenu(*tree, mask3, "parentblockremove");
    EXPECT_TRUE(third->FindSelection(kEP, kV, 0, selection));
}

TEST_F(TreeMenuTest, DropsOfAHostActionAndOfAMalformedPayload)
{
    tree->GetView()->expandAll();
    XmlFunctionQt* main = Named("Main");
    ActionAssignerWidget assigner;
    // The first named host action of the assigner's list.
    QStandardItemModel* list = assigner.GetModel();
    ActionAssignerInfo info;
    for (int r = 0; r < list->rowCount() && info.action.isEmpty(); ++r) {
        const auto row = list->item(r, 0)->data(Qt::UserRole + 4).value<ActionAssignerInfo>();
        if (!row.macro && !row.action.isEmpty() && row.tableId >= 0)
            info = row;
    }
    ASSERT_FALSE(info.action.isEmpty());
    TreeViewCustom* view = tree->GetView();
    auto drop = [&](QMimeData* mime, QStandardItem* cell) {
        view->scrollTo(cell->index());
        const QPoint at = view->visualRect(cell->index()).center();
        EXPECT_EQ(view->indexAt(at), cell->index());
        EXPECT_TRUE(ActionMimeData::Read(mime, info) || mime->data(ActionMimeData::Format()).size() == 11);
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        const bool accepted = move.isAccepted();
        QDropEvent event(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
        FlushEvents();
        delete mime;
        return accepted;
    };
    // A malformed payload of the right format: nothing changes.
    auto* bad = new QMimeData;
    bad->setData(ActionMimeData::Format(), QByteArray("\x00\x00\x00\x08garbage", 11));
    bad->setText("x");
    drop(bad, Cell(*tree, 0, 0, 0, 3));
    EXPECT_FALSE(main->HasAction(kEP, kV, 1, 1, 3));
    EXPECT_TRUE(main->IsClean());
    // A heading row refuses the drag.
    EXPECT_FALSE(drop(ActionMimeData::Create(info), Cell(*tree, 0, 0, -1, 3)));
    // The good payload on a tap row becomes its action.
    EXPECT_TRUE(drop(ActionMimeData::Create(info), Cell(*tree, 0, 0, 0, 3)));
    QString action;
    int table = -1, id = -1;
    ASSERT_TRUE(main->GetHostAction(kEP, kV, 1, 1, 3, action, table, id));
    EXPECT_EQ(action, info.action);
    EXPECT_EQ(Group(main, 1, 1, 3), info.group);
    EXPECT_FALSE(main->IsClean());
}

TEST_F(TreeMenuTest, ADropWhosePayloadStopsShortIsIgnored)
{
    tree->GetView()->expandAll();
    XmlFunctionQt* main = Named("Main");
    // A group and a category, then the stream ends: the fields after them
    // are missing, so the payload does not read whole.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QStringLiteral("Edit Poly") << QStringLiteral("Edit Poly");
    }
    auto* mime = new QMimeData;
    mime->setData(ActionMimeData::Format(), bytes);
    mime->setText("Attach");
    ActionAssignerInfo info;
    EXPECT_FALSE(ActionMimeData::Read(mime, info));
    TreeViewCustom* view = tree->GetView();
    QStandardItem* cell = Cell(*tree, 0, 0, 0, 3);
    view->scrollTo(cell->index());
    const QPoint at = view->visualRect(cell->index()).center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    FlushEvents();
    delete mime;
    EXPECT_FALSE(main->HasAction(kEP, kV, 1, 1, 3));
    QString group;
    main->GetActionGroup(kEP, kV, 1, 1, 3, group);
    EXPECT_TRUE(group.isEmpty());
    EXPECT_TRUE(main->IsClean());
}

TEST_F(TreeMenuTest, RemovingAModifiersRowWhoseLevelIsGoneKeepsTheOtherLevels)
{
    tree->GetView()->expandAll();
    XmlFunctionQt* main = Named("Main");
    // Selection 1 holds masks 11 and 3; the level of mask 11 goes behind the
    // tree's back, then its row's block removal runs.
    QStandardItem* mask11 = Cell(*tree, 0, 1, -1, 1);
    ASSERT_NE(mask11, nullptr);
    main->DelSelectionModifier(kEP, kV, 1, 11);
    QDomNode level;
    ASSERT_FALSE(main->FindModifiers(kEP, kV, 1, 11, level));
    RunMenu(*tree, mask11, "parentblockremove");
    FlushEvents();
    // Mask 3 and its variants stay.
    EXPECT_TRUE(main->FindModifiers(kEP, kV, 1, 3, level));
    QString id;
    EXPECT_TRUE(main->GetActionMaxScript(kEP, kV, 1, 2, 3, id));
    EXPECT_EQ(id, kScriptId);
    EXPECT_EQ(Group(main, 1, 3, 3), ACTION_GROUP_ORIGINAL_KEY);
}
