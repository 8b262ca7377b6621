// Runs the stand-in host program under a virtual X server with a script, as
// a person would start it, and collects what it printed.
#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace valdrune_test {

struct HostRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// Writes the script text to scriptPath and runs host with the arguments
// followed by --script scriptPath, on an X server screen of that size
// ("WIDTHxHEIGHTxDEPTH"). Fails the test when xvfb-run is missing or the
// program does not start.
inline HostRun RunHostScript(const QString& host, QStringList arguments, const QString& scriptPath,
                             const QByteArray& script, int timeoutMs = 90000,
                             const QString& screen = QStringLiteral("1600x1000x24"))
{
    HostRun run;
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    EXPECT_FALSE(xvfbRun.isEmpty()) << "xvfb-run is missing (./dev.sh deps installs it)";
    if (xvfbRun.isEmpty())
        return run;
    QFile file(scriptPath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text)) << scriptPath.toStdString();
    file.write(script);
    file.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the X server's platform, not offscreen
    process.setProcessEnvironment(environment);
    arguments << QStringLiteral("--script") << scriptPath;
    process.start(xvfbRun, QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen, host} +
                               arguments);
    EXPECT_TRUE(process.waitForStarted(10000)) << "the host program did not start";
    run.finished = process.waitForFinished(timeoutMs);
    EXPECT_TRUE(run.finished) << "the host program did not quit";
    if (!run.finished)
        process.kill();
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace valdrune_test
