/*
 * Accepts requests to start the file browser, records them in a list shared by the whole process,
 * and may then show the target through xdg-open. Recording comes first, so a request is listed
 * even when nothing is launched. The test functions read and clear that list and switch the
 * launching on or off.
 */
#include "pshell.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>

namespace platform {

namespace {
// Guards shellRequests only; the launch switch is atomic and is read without the lock.
std::mutex shellMutex;
std::vector<test::ShellRequest> shellRequests;
std::atomic<bool> shellLaunchEnabled{true};

QString ToQ(const std::wstring& s)
{
    return QString::fromStdWString(s);
}
} // namespace

bool StartDetachedProgram(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    if (program != L"explorer")
        return false;
    {
        std::lock_guard<std::mutex> lock(shellMutex);
        shellRequests.push_back({program, arguments});
    }
    if (!shellLaunchEnabled.load())
        return true;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without an opener or a display the request still counts as started, since it has been
    // recorded.
    if (opener.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    // "/select,<path>" asks for the folder that holds the file.
    QString target;
    for (const std::wstring& a : arguments) {
        QString arg = ToQ(a);
        if (arg.startsWith(QStringLiteral("/select,"))) {
            // Drops the 8 characters of "/select,", then the file name: "/select,/tmp/a.max"
            // becomes "/tmp". A slash at index 0 is not cut at, as that would leave an empty path.
            arg = arg.mid(8);
            const int slash = qMax(arg.lastIndexOf('/'), arg.lastIndexOf('\\'));
            if (slash > 0)
                arg = arg.left(slash);
        }
        // Each argument replaces the one before, so the last one is opened.
        target = arg;
    }
    if (!target.isEmpty())
        QProcess::startDetached(opener, QStringList{target});
    return true;
}

namespace test {
std::vector<ShellRequest> ShellRequests()
{
    std::lock_guard<std::mutex> lock(shellMutex);
    return shellRequests;
}

void ClearShellRequests()
{
    std::lock_guard<std::mutex> lock(shellMutex);
    shellRequests.clear();
}

void SetShellLaunchEnabled(bool enabled)
{
    shellLaunchEnabled = enabled;
}
} // namespace test

} // namespace platform
