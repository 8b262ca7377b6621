// The visual-interface pop-up in the host program, as a person meets it,
// under a virtual X server of 1280x1024 with the sample settings and the
// real plug-in: a key held past the hold threshold opens the pop-up over the
// host window with the key's variants, a click on a press button runs that
// variant and closes the pop-up, and the next key press is an ordinary tap.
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

// The "Windows:" lines of the run, in order.
QStringList WindowLines(const QString& out)
{
    QStringList lines;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Windows: ")))
            lines << line;
    }
    return lines;
}

// The geometry of the window with that title in a "Windows:" line; invalid
// when the line names no such window.
QRect WindowGeometry(const QString& line, const QString& title)
{
    const QRegularExpression entry(QStringLiteral("(?:: | \\| )%1 \\((-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\)")
                                       .arg(QRegularExpression::escape(title)));
    const QRegularExpressionMatch m = entry.match(line);
    if (!m.hasMatch())
        return QRect();
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

// The entries of a "Windows:" line.
int WindowCount(const QString& line)
{
    const QString list = line.mid(QStringLiteral("Windows: ").size()).trimmed();
    return list.isEmpty() ? 0 : list.split(QStringLiteral(" | ")).size();
}

using valdrune_test::ColoursIn;

// The share of pure black pixels in an area, from 0 to 1.
double BlackShare(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    int black = 0;
    int all = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            ++all;
            if ((image.pixel(x, y) & 0xFFFFFF) == 0)
                ++black;
        }
    }
    return all ? double(black) / all : 0.0;
}

// How many pixels of the area differ between two pictures.
int DifferingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int differing = 0;
    const QRect inside = area.intersected(a.rect()).intersected(b.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                ++differing;
        }
    }
    return differing;
}

TEST(HostPopupScreen, AHeldKeyOpensThePopUpWhosePressButtonRunsItsVariant)
{
    const QString host = qEnvironmentVariable("VALDRUNE_HOST");
    const QString plugins = qEnvironmentVariable("VALDRUNE_PLUGINS");
    const QString shots = qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR");
    if (host.isEmpty() || plugins.isEmpty() || shots.isEmpty())
        GTEST_SKIP() << "run through the hostapp_popup_screen test, which names the host program";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString before = QDir(shots).filePath(QStringLiteral("hostapp_popup_before.png"));
    const QString shown = QDir(shots).filePath(QStringLiteral("hostapp_popup_shown.png"));
    const QString after = QDir(shots).filePath(QStringLiteral("hostapp_popup_after.png"));
    for (const QString& shot : {before, shown, after})
        QFile::remove(shot);
    // In the sample profile F runs "Tap Counter": one to four taps print
    // "F: one tap" ... "F: four taps".
    const QByteArray script = "wait 300\n"
                              "screenshot " + before.toUtf8() + "\n"
                              "windows\n"
                              "hold F 2200\n"
                              "wait 300\n"
                              "windows\n"
                              "screenshot " + shown.toUtf8() + "\n"
                              "> print \"-- clicking the second press --\"\n"
                              "click pushButton_press_2\n"
                              "wait 300\n"
                              "windows\n"
                              "screenshot " + after.toUtf8() + "\n"
                              "> print \"-- the next key press --\"\n"
                              "key F\n"
                              "wait 800\n"
                              "windows\n";
    const valdrune_test::HostRun run = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--quit")},
        work.filePath(QStringLiteral("popup.txt")), script, 100000);
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << "\nstdout:\n" << out.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral(": line "))) << run.err.toStdString();

    const QStringList windows = WindowLines(out);
    ASSERT_EQ(windows.size(), 4) << out.toStdString();
    // Before: the host window alone. While the pop-up is up: a second
    // top-level window over the host window. After the click, and after
    // the next key press: the host window alone again.
    const QRect hostWindow = WindowGeometry(windows.at(0), QStringLiteral("Valdrune host"));
    ASSERT_TRUE(hostWindow.isValid()) << windows.at(0).toStdString();
    EXPECT_EQ(WindowCount(windows.at(0)), 1) << windows.at(0).toStdString();
    EXPECT_EQ(WindowCount(windows.at(1)), 2) << windows.at(1).toStdString();
    EXPECT_EQ(WindowCount(windows.at(2)), 1) << windows.at(2).toStdString();
    EXPECT_EQ(WindowCount(windows.at(3)), 1) << windows.at(3).toStdString();
    QRect popup;
    {
        const QRegularExpression entry(QStringLiteral(" \\| [^|]*\\((-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\)"));
        const QRegularExpressionMatch m = entry.match(windows.at(1));
        ASSERT_TRUE(m.hasMatch()) << windows.at(1).toStdString();
        popup = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    EXPECT_GE(popup.width(), 400) << windows.at(1).toStdString();
    EXPECT_GE(popup.height(), 150) << windows.at(1).toStdString();
    EXPECT_TRUE(hostWindow.intersects(popup)) << windows.at(1).toStdString();

    // The hold ran no tap variant: nothing was printed before the click.
    const int clickAt = out.indexOf(QStringLiteral("-- clicking the second press --"));
    const int nextAt = out.indexOf(QStringLiteral("-- the next key press --"));
    ASSERT_GE(clickAt, 0) << out.toStdString();
    ASSERT_GT(nextAt, clickAt) << out.toStdString();
    const QString held = out.left(clickAt);
    EXPECT_FALSE(held.contains(QStringLiteral("\"F: "))) << out.toStdString();
    // The click ran the double tap's variant, once, and nothing else.
    const QString clicked = out.mid(clickAt, nextAt - clickAt);
    EXPECT_EQ(clicked.count(QStringLiteral("\"F: two taps\"")), 1) << out.toStdString();
    EXPECT_FALSE(clicked.contains(QStringLiteral("\"F: one tap\""))) << out.toStdString();
    // The next press is a single tap, handled as ever.
    const QString next = out.mid(nextAt);
    EXPECT_EQ(next.count(QStringLiteral("\"F: one tap\"")), 1) << out.toStdString();
    EXPECT_FALSE(next.contains(QStringLiteral("\"F: two taps\""))) << out.toStdString();

    // The pictures: the pop-up's area shows its buttons (many colours, not
    // a black or plain field) while it is up, and the host's own screen
    // again after the click.
    QImage beforeImage;
    QImage shownImage;
    QImage afterImage;
    ASSERT_TRUE(beforeImage.load(before)) << before.toStdString();
    ASSERT_TRUE(shownImage.load(shown)) << shown.toStdString();
    ASSERT_TRUE(afterImage.load(after)) << after.toStdString();
    EXPECT_LT(BlackShare(shownImage, popup), 0.5) << shown.toStdString();
    EXPECT_GT(ColoursIn(shownImage, popup), ColoursIn(beforeImage, popup) + 10) << shown.toStdString();
    EXPECT_NE(shownImage.copy(popup), beforeImage.copy(popup));
    // After the click the area is the host's again: the key log and the
    // listener beneath may have new lines, so it is nearer the picture
    // before the hold than the one with the pop-up.
    EXPECT_LT(DifferingPixels(afterImage, beforeImage, popup), DifferingPixels(afterImage, shownImage, popup))
        << after.toStdString();
}

} // namespace
