// The host program with both plug-ins under a virtual X server: a script
// calls Core functions from the listener line and the listener shows the
// results.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host_run.h"

namespace {

TEST(ExtensionHostRun, ScriptsCallCoreFunctionsFromTheListener)
{
    const QString host = qEnvironmentVariable("VALDRUNE_HOST");
    const QString plugins = qEnvironmentVariable("VALDRUNE_PLUGINS");
    if (host.isEmpty() || plugins.isEmpty())
        GTEST_SKIP() << "run through the extension_host_script test, which names the host program";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // F runs its sample variant inside an undo hold named "F 1".
    const valdrune_test::HostRun run = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--quit")},
        work.filePath(QStringLiteral("core.txt")),
        "Core.GetSnapAngle()\n"
        "Core.SetSnapAngle 15\n"
        "Core.GetSnapAngle()\n"
        "Core.GetActiveGripName()\n"
        "Core.SetManipTooltip undefined \"tip\"\n"
        "key F\nwait 500\n"
        "Core.GetUndoName 1\n"
        "Core.GetUndoName 2\n"
        "Core.GetUndoName()\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    const QString& out = run.out;
    EXPECT_TRUE(out.contains(QStringLiteral("-- Loaded plug-in Brannoch (Valdrune Kestrabox)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("-- Loaded plug-in Valdrune ("))) << out.toStdString();
    const QString expected = QStringLiteral(
        "5.0\n5.0\n15.0\nundefined\nfalse\n");
    EXPECT_TRUE(out.contains(expected)) << out.toStdString();
    const QString undo = QStringLiteral("\"F 1\"\nundefined\n-- Argument count error: GetUndoName wanted 1, got 0\n");
    EXPECT_TRUE(out.contains(undo)) << out.toStdString();
}

} // namespace
