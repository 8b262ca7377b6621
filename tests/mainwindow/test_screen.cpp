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
#include "screen_checks.h"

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

    valdrune_test::DragByTimer(window, bar, start, target, 10);
    EXPECT_EQ(right->count(), 1);
    EXPECT_EQ(right->widget(0), window->GetActionAssignerPage());
    EXPECT_EQ(left->indexOf(window->GetActionAssignerPage()), -1);

    const QImage shot = valdrune_test::SaveShot(window, QStringLiteral("mainwindow_after_drag.png"));
    EXPECT_GT(valdrune_test::ColoursIn(shot, shot.rect(), 7), 20);
}

} // namespace
} // namespace mainwindow_test
