// The host program with the built plug-in, as a person starts it with the
// sample settings, under a virtual X server: a script presses the sample
// keys and sets the modify panel, and the listener shows what ran.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host_run.h"

namespace {

TEST(PluginEndToEnd, SampleKeysRunTheirVariantsForEachContext)
{
    const QString host = qEnvironmentVariable("VALDRUNE_HOST");
    const QString plugins = qEnvironmentVariable("VALDRUNE_PLUGINS");
    if (host.isEmpty() || plugins.isEmpty())
        GTEST_SKIP() << "run through the plugin_end_to_end test, which names the host program";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Each gesture is followed by more than the tap window. The first
    // key comes at once: a key pressed right after start must count.
    // No --settings: the program starts from a fresh copy of its sample.
    const valdrune_test::HostRun run = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--quit")},
        work.filePath(QStringLiteral("keys.txt")),
        "key F\nwait 500\n"
        "tap F 2\nwait 500\n"
        "tap F 4\nwait 500\n"
        "key shift+G\nwait 500\n"
        "key ctrl+G\nwait 500\n"
        "key H\nwait 500\n"
        "context no_modifier\nkey H\nwait 500\n"
        "context editable_poly vertex 2\nkey H\nwait 500\n"
        "context editable_poly border 1\nkey H\nwait 500\n"
        "context editable_poly element 2\nkey H\nwait 500\n"
        "context edit_poly vertex 1\nkey H\nwait 500\n"
        "context edit_poly edge 2\nkey H\nwait 500\n"
        "context unwrap_uvw edge 2\nkey H\nwait 500\n"
        "context unwrap_uvw vertex 1\nkey H\nwait 500\n"
        "context editable_poly vertex 1\ntap F 3\nwait 500\n");
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QStringList expected = {
        "\"F: one tap\"",
        "\"F: two taps\"",
        "\"F: four taps\"",
        "\"G with Shift\"",
        "\"G with Ctrl\"",
        "\"H: empty scene\"",
        "\"H: one object\"",
        "\"H: Editable Poly, two vertices\"",
        "\"H: Editable Poly, one border\"",
        "\"H: Editable Poly, two elements\"",
        "\"H: Edit Poly, one vertex\"",
        "\"H: Edit Poly, any other level\"",
        "\"H: Unwrap UVW, two texture edges\"",
        "\"H: some other context\"",
        "\"F: three taps (any context)\"",
    };
    QStringList ran;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("\"F:")) || line.startsWith(QLatin1String("\"G ")) ||
            line.startsWith(QLatin1String("\"H:")))
            ran << line.trimmed();
    }
    EXPECT_EQ(ran, expected) << out.toStdString();
}

} // namespace
