// Under a virtual X server (1280x1024): a picture of the wheel-events page
// with the built-in set, its "EPoly Op" tab at the level "Polygons".
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTest>

#include "kpicturemulti.h"
#include "wheelevents_test_util.h"

namespace wheelevents_test {
namespace {

class WheelEventsScreen : public WheelEventsPageTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb" || qEnvironmentVariableIsEmpty("VALDRUNE_SCREENSHOT_DIR"))
            GTEST_SKIP() << "run through the wheelevents_screen test (Xvfb)";
        WheelEventsPageTest::SetUp();
    }
};

TEST_F(WheelEventsScreen, ThePageShowsTheCardTheCategoriesAndTheTree)
{
    Valdrune::SetSelectedWheelEvents(SetNamed("Second"));
    WheelEventsTab* page = Page();
    page->setWindowTitle("WheelCtrl");
    page->resize(1200, 760);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
    ASSERT_NE(tab, nullptr);
    QTest::qWait(200);

    const QImage shot = page->grab().toImage();
    const QString path = QDir(qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR")).filePath("wheelevents_page.png");
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(shot.save(path));
    EXPECT_EQ(shot.size(), page->size() * shot.devicePixelRatio());
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20);

    // What lies where: the card's list, the level's picture and caption,
    // the tree with the modifier rows.
    QComboBox* list = page->GetWheelEventsCombobox();
    EXPECT_EQ(page->childAt(list->mapTo(page, list->rect().center())), list);
    EXPECT_EQ(list->currentText(), "Second");
    EXPECT_TRUE(tab->GetPicture()->isVisible());
    EXPECT_EQ(tab->GetCaption()->text(), "Polygons");
    QTreeView* view = tab->GetTree()->GetView();
    const QModelIndex inset = Cell(tab, "epoly", "Inset", "SHIFT", 6);
    const QRect cell = view->visualRect(inset);
    ASSERT_TRUE(cell.isValid());
    EXPECT_TRUE(view->viewport()->rect().contains(cell.center()));
    EXPECT_EQ(page->childAt(view->viewport()->mapTo(page, cell.center())), view->viewport());
    // The modifier rows are painted in the host's row colours (68 - 10).
    const QPoint inPicture = view->viewport()->mapTo(page, view->visualRect(Cell(tab, "epoly", "Inset", "ALT", 3)).topLeft() + QPoint(2, 2));
    EXPECT_EQ(QColor(shot.pixel(inPicture * shot.devicePixelRatio())), QColor(58, 58, 58));
}

} // namespace
} // namespace wheelevents_test
