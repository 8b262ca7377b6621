// Under a virtual X server (1280x1024): a real drag of a page by its tab
// from the left pane to the right one, and a picture of the window.
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include "kddtabwidget.h"
#include "mainwindow_test_util.h"

namespace mainwindow_test {
namespace {

class MainWindowScreen : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb" || qEnvironmentVariableIsEmpty("VALDRUNE_SCREENSHOT_DIR"))
            GTEST_SKIP() << "run through the mainwindow_screen test (Xvfb)";
        MainWindowTest::SetUp();
    }
};

TEST_F(MainWindowScreen, APageDragsFromTheLeftPaneToTheRightOne)
{
    MainWindowQt* window = Open();
    window->resize(1200, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    DDTabWidget* left = window->GetLeftTabWidget();
    DDTabWidget* right = window->GetRightTabWidget();
    window->GetSincTabsButton()->setChecked(false);
    left->setCurrentIndex(2);
    QTest::qWait(100);
    QTabBar* bar = left->tabBar();
    const QPoint start = bar->tabRect(2).center();
    const QPoint target = right->mapTo(window, right->rect().center());

    QCursor::setPos(bar->mapToGlobal(start));
    QTest::qWait(50);
    // The drag runs its own loop: the moves and the release come from a timer.
    int step = 0;
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWindow* handle = window->windowHandle();
        const QPoint from = bar->mapTo(window, start);
        if (step < 10) {
            const QPoint at = from + (target - from) * (step + 1) / 10;
            QCursor::setPos(window->mapToGlobal(at));
            QTest::mouseMove(handle, at);
        } else {
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, target);
            timer.stop();
        }
        ++step;
    });
    timer.start();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    QTest::qWait(300);
    EXPECT_EQ(right->count(), 1);
    EXPECT_EQ(right->widget(0), window->GetActionAssignerPage());
    EXPECT_EQ(left->indexOf(window->GetActionAssignerPage()), -1);

    const QImage shot = window->grab().toImage();
    const QString path = QDir(qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR")).filePath("mainwindow_after_drag.png");
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(shot.save(path));
    EXPECT_EQ(shot.size(), window->size() * shot.devicePixelRatio());
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
}

} // namespace
} // namespace mainwindow_test
