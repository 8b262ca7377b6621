// The Windows interface on a real top-level window of the host program,
// under a virtual X server of 1280x1024: a host script finds the window,
// removes its frame, puts it on top and maximizes it, and the pictures
// before and after show the window filling the screen.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host_run.h"

namespace {

TEST(ExtensionWindowsScreen, AScriptRestylesAndMaximizesAHostWindow)
{
    const QString host = qEnvironmentVariable("VALDRUNE_HOST");
    const QString plugins = qEnvironmentVariable("VALDRUNE_PLUGINS");
    const QString shots = qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR");
    if (host.isEmpty() || plugins.isEmpty() || shots.isEmpty())
        GTEST_SKIP() << "run through the extension_windows_screen test, which names the host program";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString before = QDir(shots).filePath(QStringLiteral("extension_windows_before.png"));
    const QString after = QDir(shots).filePath(QStringLiteral("extension_windows_after.png"));
    QFile::remove(before);
    QFile::remove(after);
    const QByteArray script = "wait 200\n"
                              "screenshot " + before.toUtf8() + "\n"
                              "w = Windows.GetActiveWindow()\n"
                              "Windows.GetShowWindow w\n"
                              "windows\n"
                              "Windows.RemoveWindowFrameAndCaption w\n"
                              "Windows.SetWindowOnTop w true\n"
                              "Windows.ShowWindow w 3\n"
                              "wait 500\n"
                              "Windows.GetShowWindow w\n"
                              "windows\n"
                              "screenshot " + after.toUtf8() + "\n";
    const valdrune_test::HostRun run = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--quit")},
        work.filePath(QStringLiteral("restyle.txt")), script, 90000, QStringLiteral("1280x1024x24"));
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    const QString& err = run.err;
    EXPECT_EQ(run.exitCode, 0) << err.toStdString() << "\nstdout:\n" << out.toStdString();

    // The window's show state and geometry before and after, as the
    // interface and the host program report them.
    const QString expected = QStringLiteral("#normal\nWindows: Valdrune host (0,0 1200x800)\n"
                                            "undefined\ntrue\ntrue\n#maximized\n"
                                            "Windows: Valdrune host (0,0 1280x1024)\n");
    EXPECT_TRUE(out.contains(expected)) << out.toStdString();

    // Before: the screen below and right of the 1200x800 window is empty.
    // After: the window covers the whole screen, its corners included.
    QImage first;
    QImage second;
    ASSERT_TRUE(first.load(before)) << "no screenshot at " << before.toStdString();
    ASSERT_TRUE(second.load(after)) << "no screenshot at " << after.toStdString();
    ASSERT_EQ(first.size(), QSize(1280, 1024));
    ASSERT_EQ(second.size(), QSize(1280, 1024));
    const QRgb empty = first.pixel(1275, 1019);
    EXPECT_EQ(first.pixel(1275, 5), empty);
    EXPECT_EQ(first.pixel(5, 1019), empty);
    EXPECT_NE(first.pixel(5, 5), empty); // the window's menu bar
    for (const QPoint corner : {QPoint(1275, 5), QPoint(5, 1019), QPoint(1275, 1019)})
        EXPECT_NE(second.pixel(corner), empty) << corner.x() << "," << corner.y();
    // Not blank: the window's content (text, fields) is drawn.
    int dark = 0;
    for (int y = 0; y < 1024; y += 4) {
        for (int x = 0; x < 1280; x += 4)
            dark += qGray(second.pixel(x, y)) < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 200);
}

} // namespace
