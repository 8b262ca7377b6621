// A copy of the sample settings that --help names, given with --settings,
// starts the host program as its default start does: the same listener
// lines at start and the same menus in the menu bar (the sample script
// pack's menus included).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host_run.h"

namespace {

bool CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString copy = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(source, copy))
            return false;
        any = true;
    }
    return any;
}

TEST(HostPackScreen, ACopyOfTheSampleStartsLikeTheDefaultStart)
{
    const QString host = qEnvironmentVariable("VALDRUNE_HOST");
    const QString plugins = qEnvironmentVariable("VALDRUNE_PLUGINS");
    if (host.isEmpty() || plugins.isEmpty())
        GTEST_SKIP() << "run through the hostapp_pack_screen test, which names the host program";
    // The folder the default start copies, as the help names it.
    QProcess help;
    help.start(host, {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(10000));
    const QString helpText = QString::fromLocal8Bit(help.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("--settings DIR .*\\(default: a fresh copy of ([^)]+)\\)")).match(helpText);
    ASSERT_TRUE(match.hasMatch()) << helpText.toStdString();
    const QString sample = match.captured(1).trimmed();

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString copy = work.filePath(QStringLiteral("settings"));
    ASSERT_TRUE(CopyTree(sample, copy)) << sample.toStdString();
    const QByteArray script = "menubar\nmenubar Kestrabox Modeling\nmenubar Kestrabox Selection\n";
    const valdrune_test::HostRun fresh = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--quit")}, work.filePath("a.txt"), script);
    const valdrune_test::HostRun copied = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--settings"), copy, QStringLiteral("--quit")},
        work.filePath("b.txt"), script);
    ASSERT_TRUE(fresh.finished && copied.finished);
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err.toStdString();
    EXPECT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    EXPECT_TRUE(fresh.out.contains(QStringLiteral("Kestrabox Selection"))) << fresh.out.toStdString();
    EXPECT_EQ(copied.out, fresh.out);
}

} // namespace
