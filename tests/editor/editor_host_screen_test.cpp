// The shortcut editor in the host program, as a person uses it, under a
// virtual X server of 1280x1024 with the sample settings and the real
// plug-in: the editor opens from the plug-in's menu, a script sets variants
// through the tree's cells and plus buttons (the real delegate and its
// comboboxes, the real menus), and the next key press in the host window
// runs what was set, without a restart.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host_run.h"
#include "screen_checks.h"

namespace {

// The geometry of the plug-in's window in the n-th "Windows:" line.
QRect MainWindowGeometry(const QString& out, int n)
{
    int at = -1;
    for (int i = 0; i <= n; ++i) {
        at = out.indexOf(QStringLiteral("Windows: "), at + 1);
        if (at < 0)
            return QRect();
    }
    const QString line = out.mid(at, out.indexOf(QLatin1Char('\n'), at) - at);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?:: | \\| )Valdrune \\((-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\)")).match(line);
    if (!m.hasMatch())
        return QRect();
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

using valdrune_test::ColoursIn;

TEST(EditorHostScreen, AVariantSetInTheCellsRunsOnTheNextKeyPress)
{
    const QString host = qEnvironmentVariable("VALDRUNE_HOST");
    const QString plugins = qEnvironmentVariable("VALDRUNE_PLUGINS");
    const QString shots = qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR");
    if (host.isEmpty() || plugins.isEmpty() || shots.isEmpty())
        GTEST_SKIP() << "run through the editor_host_screen test, which names the host program";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString tapShot = QDir(shots).filePath(QStringLiteral("editor_host_tap_counter.png"));
    const QString polyShot = QDir(shots).filePath(QStringLiteral("editor_host_edit_poly.png"));
    QFile::remove(tapShot);
    QFile::remove(polyShot);
    // F runs "Tap Counter" (a single tap prints "F: one tap"); H runs
    // "Context Probe", whose Edit Poly input has no Ctrl variant yet.
    const QByteArray script = "menu Valdrune/Shortcut Manager\n"
                              "wait 300\n"
                              "tab Shortcut Editor\n"
                              "choose m_Combobox Tap Counter\n"
                              "tab No modifier\n"
                              "wait 200\n"
                              "key F\n"
                              "wait 700\n"
                              "windows\n"
                              "# the single tap's script, chosen in its cell\n"
                              "cell Tap/Single Tap | 9 | G double\n"
                              "wait 200\n"
                              "screenshot " + tapShot.toUtf8() + "\n"
                              "windows\n"
                              "key F\n"
                              "wait 700\n"
                              "windows\n"
                              "# a Ctrl double tap in the Edit Poly context, added by the plus buttons\n"
                              "choose m_Combobox Context Probe\n"
                              "tab Edit Poly\n"
                              "wait 200\n"
                              "plus If 1 vertex selected | Ctrl + Tap\n"
                              "wait 200\n"
                              "plus If 1 vertex selected/Ctrl + Tap | Double Tap\n"
                              "wait 200\n"
                              "cell Ctrl + Tap/Ctrl + Double Tap | 3 | Custom Code\n"
                              "cell Ctrl + Tap/Ctrl + Double Tap | 9 | H epm def\n"
                              "wait 200\n"
                              "screenshot " + polyShot.toUtf8() + "\n"
                              "context edit_poly vertex 1\n"
                              "tap ctrl+H 2\n"
                              "wait 700\n"
                              "windows\n";
    const valdrune_test::HostRun run = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--quit")},
        work.filePath(QStringLiteral("editor.txt")), script, 100000, QStringLiteral("1280x1024x24"));
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << "\nstdout:\n" << out.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral(": line "))) << run.err.toStdString();

    // Before the edit the single tap ran its sample script; after it, the
    // script chosen in the cell, and the old one no more.
    const int first = out.indexOf(QStringLiteral("Windows: "));
    const int second = out.indexOf(QStringLiteral("Windows: "), first + 1);
    const int third = out.indexOf(QStringLiteral("Windows: "), second + 1);
    const int fourth = out.indexOf(QStringLiteral("Windows: "), third + 1);
    ASSERT_GE(fourth, 0) << out.toStdString();
    const QString before = out.left(first);
    const QString after = out.mid(second, third - second);
    EXPECT_TRUE(before.contains(QStringLiteral("\"F: one tap\""))) << out.toStdString();
    EXPECT_FALSE(before.contains(QStringLiteral("\"G: two taps\""))) << out.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("\"G: two taps\""))) << out.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("\"F: one tap\""))) << out.toStdString();
    // The new Ctrl double tap in Edit Poly's vertex level runs its script.
    const QString poly = out.mid(third, fourth - third);
    EXPECT_TRUE(poly.contains(QStringLiteral("\"H: Edit Poly, any other level\""))) << out.toStdString();
    EXPECT_FALSE(poly.contains(QStringLiteral("\"H: Edit Poly, one vertex\""))) << out.toStdString();

    // The pictures: the whole screen, the editor's window on it, and in the
    // lower part of the window (the variant tree) the rows with their
    // colours and comboboxes, not an empty white field.
    const QRect window = MainWindowGeometry(out, 1);
    ASSERT_TRUE(window.isValid()) << out.toStdString();
    for (const QString& shot : {tapShot, polyShot}) {
        QImage image;
        ASSERT_TRUE(image.load(shot)) << "no screenshot at " << shot.toStdString();
        EXPECT_EQ(image.size(), QSize(1280, 1024));
        const QRect tree(window.left() + window.width() / 5, window.top() + window.height() / 2,
                         window.width() * 3 / 5, window.height() * 2 / 5);
        EXPECT_GT(ColoursIn(image, tree), 30) << shot.toStdString();
    }
}

} // namespace
