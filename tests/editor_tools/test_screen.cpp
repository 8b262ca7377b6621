// Under a virtual X server (1280x1024) with the sample settings: a real drag
// of a host action from the action assigner onto a tap row of the Shortcut
// Editor's variant tree, and pictures of the script editor and the viewer.
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "../store/store_test_util.h"
#include "kactionassignerinfo.h"
#include "kactionassignerlist.h"
#include "kactionassignerwidget.h"
#include "kddtabwidget.h"
#include "kfunctioneditortabwidget.h"
#include "kfunctionstab.h"
#include "kfunctionviewertabwidget.h"
#include "kfunctionviewertreewidget.h"
#include "kmainwindowqt.h"
#include "screen_checks.h"
#include "tools_test_util.h"

using namespace tools_test;

namespace {

const QString kNoModifier = QStringLiteral("No modifier");
const QString kGlobal = QStringLiteral("global");

class ToolsScreen : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        // Needs a real window system for the drag and a directory for the pictures. GoogleTest
        // calls TearDown even after a skip, so TearDown must also work when nothing below has run.
        if (QGuiApplication::platformName() != "xcb" || qEnvironmentVariableIsEmpty("VALDRUNE_SCREENSHOT_DIR"))
            GTEST_SKIP() << "run through the editor_tools_screen test (Xvfb)";
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        CustomScriptNameMap.clear();
        platform::test::FillHostCatalogue();
        // The sample has to be in place before Init loads the settings from there, and the script
        // name map is rebuilt afterwards because it depends on the loaded scripts.
        store_test::CopyTree(QStringLiteral(TEST_SOURCE_DIR "/../hostapp/sample"), RootPath());
        Valdrune::Init();
        RebuildCustomScriptsMap();
    }
    void TearDown() override
    {
        // The window goes first and the flush finishes its pending deletions, so no widget still
        // looks at the shortcuts when they are reset. Tests that open no main window leave the
        // pointer null.
        if (mainWindow)
            mainWindow->close();
        FlushEvents();
        Valdrune::ResetForTests();
        PluginTest::TearDown();
    }
    // Returns the first shortcut with exactly this name, or null, which callers have to check.
    static XmlFunctionQt* Named(const QString& name)
    {
        for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
            if (function->GetName() == name)
                return function;
        return nullptr;
    }
    // Saves the picture and checks that it is the widget's size and not a
    // blank or single-colour area.
    static QImage Shot(QWidget* widget, const QString& name)
    {
        const QImage shot = valdrune_test::SaveShot(widget, name);
        EXPECT_GT(valdrune_test::ColoursIn(shot, shot.rect(), 5), 10) << name.toStdString();
        return shot;
    }
    // Tells whether a mouse event at this point would reach the wanted widget. The point is in the
    // wanted widget's own coordinates; childAt finds the deepest visible child there, so a widget
    // lying on top makes the answer false, while a child of the wanted one still counts.
    static bool Under(QWidget* top, QWidget* wanted, const QPoint& atInWanted)
    {
        QWidget* under = top->childAt(wanted->mapTo(top, atInWanted));
        return under && (under == wanted || wanted->isAncestorOf(under));
    }
};

TEST_F(ToolsScreen, AHostActionDragsFromTheAssignerOntoATapRow)
{
    XmlFunctionQt* keys = Named("Modifier Keys");
    ASSERT_NE(keys, nullptr);
    // The selection is made before the window opens, so its editor pages are built for this
    // shortcut.
    Valdrune::SetSelectedFunction(keys);
    OpenMainWindow();
    MainWindowQt* window = mainWindow;
    ASSERT_NE(window, nullptr);
    window->resize(1250, 900);
    window->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->GetSincTabsButton()->setChecked(false);
    window->GetLeftTabWidget()->setCurrentWidget(window->GetActionAssignerPage());
    window->GetMainTabWidget()->setCurrentWidget(window->GetFunctionsTab());
    QTest::qWait(150);

    FunctionsTab* page = window->GetFunctionsTab();
    ASSERT_GT(page->GetTabWidget()->count(), 0);
    FunctionEditorTabWidget* input = page->TabAt(0);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetInputType(), kNoModifier);
    Tree& tree = *input->GetTree();
    TreeViewCustom* view = tree.GetView();
    // A row in a closed branch has an empty rectangle, so every branch is opened before a drop
    // point is computed.
    view->expandAll();
    QTest::qWait(100);
    // Tap 2 of mask 3 (Shift) in selection 0: a custom script until now.
    QStandardItem* tap = Cell(tree, 0, 0, 1, 3);
    ASSERT_NE(tap, nullptr);
    ASSERT_FALSE(tap->hasChildren());
    QString script;
    // The press must hold a script beforehand, so that finding a host action there later proves
    // the drop replaced it.
    ASSERT_TRUE(keys->GetActionMaxScript(kNoModifier, kGlobal, 0, 2, 3, script));
    keys->SetClean(true);
    view->scrollTo(tap->index());
    QTest::qWait(50);
    // Scrolling changes the cell's position, so the point is taken only afterwards. It is
    // converted to window coordinates, whereas the start point stays in those of the list's
    // viewport.
    const QPoint end = view->viewport()->mapTo(window, view->visualRect(tap->index()).center());
    ASSERT_TRUE(Under(window, view->viewport(), view->visualRect(tap->index()).center()));

    // The first named host action of the assigner's list.
    ActionAssignerList* actions = window->GetActionAssignerWidget()->GetTable();
    ActionAssignerInfo info;
    QModelIndex name;
    // Stops at the first usable row. Macros, rows without an action or visible name, and rows with
    // a negative table id are passed over, so the values compared after the drop are meaningful.
    for (int r = 0; r < actions->model()->rowCount() && info.action.isEmpty(); ++r) {
        const QModelIndex at = actions->model()->index(r, 0);
        const auto row = at.data(Qt::UserRole + 4).value<ActionAssignerInfo>();
        if (!row.macro && !row.action.isEmpty() && row.tableId >= 0 && !at.data().toString().isEmpty()) {
            info = row;
            name = at;
        }
    }
    ASSERT_TRUE(name.isValid());
    actions->scrollTo(name);
    QTest::qWait(50);
    QWidget* source = actions->viewport();
    const QPoint start = actions->visualRect(name).center();
    ASSERT_TRUE(Under(window, source, start));

    // A Qt drag holds its caller in a nested event loop until the button is released, so the
    // remaining mouse steps have to come from a timer.
    valdrune_test::DragByTimer(window, source, start, end, 14);
    QTest::qWait(100);
    FlushEvents();

    QString action;
    // Starting at -1 makes an unset table show up, since the chosen row's table id is at least 0.
    int table = -1, id = -1;
    ASSERT_TRUE(keys->GetHostAction(kNoModifier, kGlobal, 0, 2, 3, action, table, id));
    EXPECT_EQ(action, info.action);
    EXPECT_EQ(table, info.tableId);
    QString group;
    keys->GetActionGroup(kNoModifier, kGlobal, 0, 2, 3, group);
    EXPECT_EQ(group, info.group);
    EXPECT_FALSE(keys->IsClean());
    // The neighbouring tap keeps its script.
    QString first;
    EXPECT_TRUE(keys->GetActionMaxScript(kNoModifier, kGlobal, 0, 1, 3, first));
    Shot(window, "editor_tools_after_drop.png");
}

TEST_F(ToolsScreen, PictureOfTheScriptEditor)
{
    auto* editor = new ScriptEditorQt(QModelIndex(), nullptr, QStringLiteral("print \"hello from the editor\"\n"), true);
    // The guard becomes null if closing already destroys the editor; the delete at the end is then
    // a harmless delete of null, and otherwise it frees the editor.
    QPointer<ScriptEditorQt> guard = editor;
    editor->move(40, 40);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    QTest::qWait(150);
    const QImage shot = Shot(editor, "editor_tools_script_editor.png");
    EXPECT_EQ(editor->windowTitle(), "Custom Code");
    EXPECT_GE(editor->width(), 600);
    EXPECT_GE(editor->height(), 400);
    // The text fills the top; the two buttons stand at the bottom.
    QTextEdit* text = editor->GetTextEdit();
    EXPECT_TRUE(Under(editor, text->viewport(), text->viewport()->rect().center()));
    EXPECT_TRUE(Under(editor, editor->GetEvaluateButton(), editor->GetEvaluateButton()->rect().center()));
    EXPECT_TRUE(Under(editor, editor->GetCloseButton(), editor->GetCloseButton()->rect().center()));
    EXPECT_LT(editor->GetEvaluateButton()->x(), editor->GetCloseButton()->x());
    EXPECT_GT(editor->GetCloseButton()->y(), text->geometry().bottom());
    EXPECT_EQ(text->toPlainText(), "print \"hello from the editor\"\n");
    // The text's area is not one colour: the line is drawn.
    const QRect area(text->viewport()->mapTo(editor, QPoint(0, 0)) * shot.devicePixelRatio(),
                     text->viewport()->size() * shot.devicePixelRatio());
    QSet<QRgb> inText;
    // The area is in picture pixels, so it was scaled by the device pixel ratio. Only its top left
    // 200 by 30 pixels are read, where the single line of text stands, and the picture's edges
    // bound both loops.
    for (int y = area.top(); y < area.top() + 30 && y < shot.height(); ++y)
        for (int x = area.left(); x < area.left() + 200 && x < shot.width(); ++x)
            inText.insert(shot.pixel(x, y));
    EXPECT_GT(inText.size(), 2);
    editor->close();
    delete guard.data();
}

TEST_F(ToolsScreen, PictureOfTheViewer)
{
    XmlFunctionQt* keys = Named("Modifier Keys");
    ASSERT_NE(keys, nullptr);
    FunctionViewerTabWidget viewer(keys, kNoModifier);
    viewer.resize(1100, 700);
    viewer.move(20, 20);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QTest::qWait(150);
    Shot(&viewer, "editor_tools_viewer.png");
    FunctionViewerTreeWidget* tree = viewer.GetTree();
    ASSERT_GT(tree->GetModel()->rowCount(), 1);
    EXPECT_EQ(tree->CellText(0, 0), "Global [Not context sensitive]");
    // The input's "global" mode is shown: its scripts' names stand in the
    // value cells, each in a read-only line edit under the cell's centre.
    EXPECT_EQ(tree->CellValue(2, 1), "G 3");  // Tap, single
    // Rows run one past the press number: a single tap is in row 2 and a triple tap in row 4.
    EXPECT_EQ(tree->CellValue(2, 3), "G 7");  // Shift + Tap, single
    EXPECT_EQ(tree->CellValue(4, 1), "");     // Tap, triple: no variant
    // A cell without a variant has an empty value but shows one space, so the two calls differ
    // here.
    EXPECT_EQ(tree->CellText(4, 1), " ");
    const QModelIndex g3 = tree->GetModel()->index(2, 1);
    auto* edit = qobject_cast<QLineEdit*>(tree->GetView()->indexWidget(g3));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "G 3");
    EXPECT_TRUE(Under(&viewer, edit, edit->rect().center()));
    // The grid stands under its centre, the caption above it.
    EXPECT_TRUE(Under(&viewer, tree, tree->rect().center()));
    EXPECT_TRUE(viewer.GetCaption()->isVisible());
    // The caption and the grid may have different parents, so both are mapped to the viewer before
    // their heights are compared.
    EXPECT_LT(viewer.GetCaption()->mapTo(&viewer, QPoint(0, 0)).y(), tree->mapTo(&viewer, QPoint(0, 0)).y());
}

} // namespace
