// The plug-in's main window opened the way a user opens it: from the
// plug-in's menu in the host program's menu bar, with the real plug-in,
// under a virtual X server of 1280x1024. The window must show as a top-level
// window of its own, centred on the screen (or, wider than the screen, with
// its left edge at the screen's), with content of its own.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host_run.h"
#include "screen_checks.h"

namespace {

QString LineStartingWith(const QString& out, const QString& prefix, int from = 0)
{
    const int at = out.indexOf(prefix, from);
    if (at < 0)
        return QString();
    const int end = out.indexOf(QLatin1Char('\n'), at);
    return out.mid(at + prefix.size(), (end < 0 ? out.size() : end) - at - prefix.size());
}

TEST(HostMainWindowScreen, TheValdruneMenuOpensTheMainWindowAsATopLevelWindow)
{
    const QString host = qEnvironmentVariable("VALDRUNE_HOST");
    const QString plugins = qEnvironmentVariable("VALDRUNE_PLUGINS");
    const QString shots = qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR");
    if (host.isEmpty() || plugins.isEmpty() || shots.isEmpty())
        GTEST_SKIP() << "run through the hostapp_mainwindow_screen test, which names the host program";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString shot = QDir(shots).filePath(QStringLiteral("hostapp_mainwindow_screen.png"));
    QFile::remove(shot);
    const QByteArray script = "menubar\n"
                              "menubar Valdrune\n"
                              "windows\n"
                              "menu Valdrune/Shortcut Manager\n"
                              "wait 300\n"
                              "windows\n"
                              "screenshot " + shot.toUtf8() + "\n"
                              "# the listener's way opens no second window\n"
                              "Valdrune.ShowShortcutManager()\n"
                              "windows\n";
    const valdrune_test::HostRun run = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--quit")},
        work.filePath(QStringLiteral("open.txt")), script, 90000, QStringLiteral("1280x1024x24"));
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    const QString& err = run.err;
    EXPECT_EQ(run.exitCode, 0) << err.toStdString() << "\nstdout:\n" << out.toStdString();

    // The plug-in's menu is in the host's bar, with the item of its action.
    const QStringList bar = LineStartingWith(out, QStringLiteral("Menu bar: ")).split(QStringLiteral(" | "));
    EXPECT_EQ(bar.count(QStringLiteral("Valdrune")), 1) << out.toStdString();
    EXPECT_EQ(LineStartingWith(out, QStringLiteral("Menu Valdrune: ")), QStringLiteral("Shortcut Manager"));

    // Before: only the host window. After: the main window as a second
    // top-level window, centred on the 1280x1024 screen where it fits, else
    // with its menus and left pane on the screen; asked again, still one.
    const int first = out.indexOf(QStringLiteral("Windows: "));
    ASSERT_GE(first, 0) << out.toStdString();
    EXPECT_FALSE(LineStartingWith(out, QStringLiteral("Windows: ")).contains(QStringLiteral("Valdrune (")));
    const QString after = LineStartingWith(out, QStringLiteral("Windows: "), first + 1);
    const QRegularExpression mainEntry(QStringLiteral("(?:^| \\| )Valdrune \\((-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\)"));
    const QRegularExpressionMatch m = mainEntry.match(after);
    ASSERT_TRUE(m.hasMatch()) << after.toStdString();
    const QRect geometry(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (geometry.width() <= 1280) {
        EXPECT_LE(std::abs(geometry.center().x() - 640), 1) << after.toStdString();
    } else {
        EXPECT_EQ(geometry.left(), 0) << after.toStdString();
    }
    if (geometry.height() <= 1024) {
        EXPECT_LE(std::abs(geometry.center().y() - 512), 1) << after.toStdString();
    } else {
        EXPECT_EQ(geometry.top(), 0) << after.toStdString();
    }
    EXPECT_GE(geometry.width(), 350);
    EXPECT_GE(geometry.height(), 200);
    const int third = out.indexOf(QStringLiteral("Windows: "), out.indexOf(QStringLiteral("Windows: "), first + 1) + 1);
    ASSERT_GE(third, 0) << out.toStdString();
    EXPECT_EQ(LineStartingWith(out, QStringLiteral("Windows: "), third), after);

    // The screen shows the window: many colours inside its rectangle, where
    // the host window alone showed its own plain panels.
    QImage image;
    ASSERT_TRUE(image.load(shot)) << "no screenshot at " << shot.toStdString() << "\n" << err.toStdString();
    EXPECT_EQ(image.size(), QSize(1280, 1024));
    EXPECT_GT(valdrune_test::ColoursIn(image, geometry, 3), 20) << "the main window's area is (nearly) plain";
    // Below the host window (800 high) the screen is empty: the main window
    // is not a child drawn inside the host window.
    EXPECT_EQ(image.pixel(1270, 1010), image.pixel(5, 1010));
}

} // namespace
