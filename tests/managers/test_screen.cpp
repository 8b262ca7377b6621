// Under a virtual X server (1280x1024) with the sample settings: real drags
// of an action and of a shortcut onto a target that reads the payload (the
// hook the editor's tree and the key buttons use), and a picture of each
// manager page and of the options dialog.
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "kactionassignerlist.h"
#include "kactionassignerwidget.h"
#include "kactionmimedata.h"
#include "kddtabwidget.h"
#include "kfunctionmimedata.h"
#include "koptionswidget.h"
#include "kprofileslistwidget.h"
#include "kshortcutswidget.h"
#include "managers_test_util.h"
#include "screen_checks.h"

namespace managers_test {
namespace {

// Takes a drop of an action or a shortcut and keeps what it read.
class DropTarget : public QLabel {
public:
    // Qt sends drag and drop events only to widgets that accept drops, so without the flag none of
    // the handlers below would run.
    explicit DropTarget(QWidget* parent) : QLabel(QStringLiteral("drop here"), parent) { setAcceptDrops(true); }
    ActionAssignerInfo action;
    QString functionId;
    // Counts only the drops whose payload could be read. action and functionId keep their values
    // from one drop to the next, so the count is what proves that a new drop arrived.
    int drops = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // An enter event that is not accepted ends the matter for this widget: Qt then sends it no
        // moves and no drop. Having either format is enough here; the contents are read in
        // dropEvent.
        if (event->mimeData()->hasFormat(ActionMimeData::Format()) ||
            event->mimeData()->hasFormat(FunctionMimeData::Format()))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        int key = 0;
        // The shortcut payload is decoded only when reading an action failed. key is there because
        // Decode needs a place for it, and its value is not kept.
        if (ActionMimeData::Read(event->mimeData(), action) ||
            FunctionMimeData::Decode(event->mimeData()->data(FunctionMimeData::Format()), key, functionId)) {
            ++drops;
            event->acceptProposedAction();
        }
    }
};

class ManagersScreen : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before anything is set up, but the test framework still calls
        // TearDown, which therefore checks for a main window before closing it.
        if (QGuiApplication::platformName() != "xcb" || qEnvironmentVariableIsEmpty("VALDRUNE_SCREENSHOT_DIR"))
            GTEST_SKIP() << "run through the managers_screen test (Xvfb)";
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        platform::test::FillHostCatalogue();
        // The sample is copied before Init because Init loads the store from the files it finds
        // there.
        store_test::CopyTree(QStringLiteral(TEST_SOURCE_DIR "/../hostapp/sample"), RootPath());
        Valdrune::Init();
        OpenMainWindow();
        window = mainWindow;
        ASSERT_NE(window, nullptr);
        window->resize(1250, 900);
        window->move(0, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->GetSincTabsButton()->setChecked(false);
    }
    void TearDown() override
    {
        // The window closes and its queued deletions run while the store still exists; only then
        // is the store reset and the base fixture taken down.
        if (mainWindow)
            mainWindow->close();
        FlushDeletes();
        Valdrune::ResetForTests();
        PluginTest::TearDown();
    }
    static QString Shot(QWidget* widget, const QString& name)
    {
        const QImage shot = valdrune_test::SaveShot(widget, name);
        // A blank or unpainted picture has hardly any colours, so more than 20 are required.
        EXPECT_GT(valdrune_test::ColoursIn(shot, shot.rect(), 5), 20) << name.toStdString();
        return QDir(qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR")).filePath(name);
    }
    // A real drag from start (in source) to the target's centre.
    void Drag(QWidget* source, const QPoint& start, QWidget* target)
    {
        // The two ends use different coordinates: start is relative to source, while the target's
        // centre is mapped into the window.
        valdrune_test::DragByTimer(window, source, start, target->mapTo(window, target->rect().center()), 12);
    }
    MainWindowQt* window = nullptr;
};

TEST_F(ManagersScreen, AnActionAndAShortcutDragOntoATargetThatReadsThem)
{
    auto* target = new DropTarget(window);
    // In a window 1250 wide the target spans x 950 to 1200 and y 300 to 500. It is raised so that
    // the drop reaches it and not the page beneath.
    target->setGeometry(window->width() - 300, 300, 250, 200);
    target->setStyleSheet("background:#335;color:white");
    target->show();
    target->raise();

    window->GetLeftTabWidget()->setCurrentWidget(window->GetActionAssignerPage());
    QTest::qWait(100);
    ActionAssignerList* actions = window->GetActionAssignerWidget()->GetTable();
    int row = 0;
    // Rows with no text in the first column are passed over, so the drag starts on the first row
    // that has a name.
    while (actions->model()->index(row, 0).data().toString().isEmpty())
        ++row;
    const QModelIndex name = actions->model()->index(row, 0);
    Drag(actions->viewport(), actions->visualRect(name).center(), target);
    EXPECT_EQ(target->drops, 1);
    EXPECT_EQ(target->action, name.data(Qt::UserRole + 4).value<ActionAssignerInfo>());

    window->GetLeftTabWidget()->setCurrentWidget(window->GetShortcutManagerPage());
    QTest::qWait(100);
    QTableWidget* shortcuts = window->GetShortCutsWidget()->GetTable();
    ASSERT_GT(shortcuts->rowCount(), 0);
    // The store's list and the table are sorted alike, so the first shortcut of the store is the
    // one in row 0.
    const QString id = Valdrune::GetFunctionsList()->at(0)->GetProperty("id");
    Drag(shortcuts->viewport(), shortcuts->visualRect(shortcuts->model()->index(0, 2)).center(), target);
    EXPECT_EQ(target->drops, 2);
    EXPECT_EQ(target->functionId, id);
}

TEST_F(ManagersScreen, PicturesOfEachPage)
{
    struct Page {
        QWidget* page;
        QWidget* list;
        const char* file;
    };
    const Page pages[] = {
        {window->GetShortcutManagerPage(), window->GetShortCutsWidget()->GetTable(), "managers_shortcuts.png"},
        {window->GetProfileManagerPage(), window->GetProfilesListWidget()->GetTable(), "managers_profiles.png"},
        {window->GetActionAssignerPage(), window->GetActionAssignerWidget()->GetTable(), "managers_actions.png"},
    };
    for (const Page& p : pages) {
        window->GetLeftTabWidget()->setCurrentWidget(p.page);
        QTest::qWait(150);
        Shot(window, p.file);
        // The list fills the page under its centre.
        const QPoint centre = p.list->mapTo(window, p.list->rect().center());
        // childAt answers the deepest child at the point, which for a table is normally its
        // viewport, so a descendant of the list counts as well.
        QWidget* under = window->childAt(centre);
        ASSERT_NE(under, nullptr) << p.file;
        EXPECT_TRUE(under == p.list || p.list->isAncestorOf(under)) << p.file;
    }
    auto* options = new OptionsWidget(window);
    options->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
    QTest::qWait(150);
    Shot(options, "managers_options.png");
    QTableWidget* table = options->GetTable();
    EXPECT_TRUE(table->isVisible());
    ASSERT_GT(table->rowCount(), 3);
    // The first option's check box stands under its cell.
    const QPoint cell = table->viewport()->mapTo(options, table->visualItemRect(table->item(0, 0)).center());
    // Item cells are painted by the viewport and are no widgets of their own, so the viewport
    // itself is expected here. A misplaced check box would be found instead.
    EXPECT_EQ(options->childAt(cell), table->viewport());
    const QRect box = table->visualRect(table->model()->index(0, 1));
    QWidget* under = options->childAt(table->viewport()->mapTo(options, box.center()));
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(table->cellWidget(0, 1) == under || table->cellWidget(0, 1)->isAncestorOf(under));
    // Integer arithmetic from left to right: 1024 / 2 is 512, times 800 is 409600, divided by 600
    // gives a least width of 682.
    EXPECT_GE(options->width(), 1024 / 2 * 800 / 600);
    options->close();
    FlushDeletes();
}

} // namespace
} // namespace managers_test
