// The host program as a person would start it, under a virtual X server:
// it loads the test module from a plug-in folder, runs a script of listener
// lines and key presses, saves a screenshot and quits.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host_run.h"
#include "hostwindow.h"

namespace {

QString Setting(const char* name)
{
    return qEnvironmentVariable(name);
}

TEST(HostScreen, ScriptRunsAndTheScreenshotShowsTheWindow)
{
    const QString host = Setting("VALDRUNE_HOST");
    const QString plugins = Setting("VALDRUNE_TEST_PLUGINS");
    const QString shots = Setting("VALDRUNE_SCREENSHOT_DIR");
    if (host.isEmpty() || plugins.isEmpty() || shots.isEmpty())
        GTEST_SKIP() << "run through the hostapp_screen test, which names the host program";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString shot = QDir(shots).filePath(QStringLiteral("hostapp_screen.png"));
    QFile::remove(shot);
    const valdrune_test::HostRun run = valdrune_test::RunHostScript(
        host,
        {QStringLiteral("--settings"), work.filePath(QStringLiteral("settings")), QStringLiteral("--plugins"), plugins,
         QStringLiteral("--screenshot"), shot},
        work.filePath(QStringLiteral("screen.txt")),
        "# listener lines, keys and the modify panel\n"
        "print \"screen test\"\n"
        "key F\n"
        "key shift+G\n"
        "context editable_poly edge 3\n"
        "menu Test Module/Say Hello\n"
        "wait 100\n");
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The listener, printed to standard output: the module's start, the
    // script line's result, the keys its hook saw (with the host window in
    // front, as the program makes it) and its menu item's run.
    const QStringList expected = {
        QStringLiteral("Test module started\n"),
        QStringLiteral("\"screen test\"\n"),
        QStringLiteral("Test module saw key 0x46 down (host window in front)\n"
                       "Test module saw key 0x46 up (host window in front)\n"),
        QStringLiteral("Test module saw key 0xA0 down (host window in front)\n"
                       "Test module saw key 0x47 down (host window in front)\n"
                       "Test module saw key 0x47 up (host window in front)\n"
                       "Test module saw key 0xA0 up (host window in front)\n"),
        QStringLiteral("Test module says hello\n"),
    };
    int from = 0;
    for (const QString& text : expected) {
        const int at = out.indexOf(text, from);
        EXPECT_GE(at, 0) << "missing in order: " << text.toStdString() << "\nstdout:\n" << out.toStdString();
        if (at >= 0)
            from = at + text.size();
    }

    QImage image;
    ASSERT_TRUE(image.load(shot)) << "no screenshot at " << shot.toStdString() << "\n" << run.err.toStdString();
    EXPECT_EQ(image.width(), host::HostWindow::kWidth);
    EXPECT_EQ(image.height(), host::HostWindow::kHeight);
    // A real window: many colours (text, frames, the menu bar), not one.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 16);
}

} // namespace
