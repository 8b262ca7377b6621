// valdrune-host: the stand-in host program. It plays the host for a person
// or a test: a settings root, the host's catalogue of actions and menus,
// every plug-in module of its plug-in folder loaded and started, and a
// window with the menu bar, a key view, the modify panel's context and the
// script listener.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "hostdialogs.h"
#include "hostplugins.h"
#include "hostscript.h"
#include "hostwidgets.h"
#include "hostwindow.h"
#include "pmax.h"
#include "testcontrol.h"
#include "testcontrol_scene.h"

#ifndef VALDRUNE_PLUGIN_DIR
#define VALDRUNE_PLUGIN_DIR ""
#endif

namespace {

// Longest wait for the main window to become active before a script runs.
constexpr int kActivationWaitMs = 5000;

// Host notifications the program sends itself.
constexpr int kNotifySystemStartup = 80;
constexpr int kNotifySystemShutdown = 73;

const char* const kScriptHelp =
    "Script file lines (--script):\n"
    "  # text                    comment (blank lines are skipped)\n"
    "  key COMBO                 tap a key: key F, key ctrl+shift+A, key F5\n"
    "  tap COMBO N               N quick taps (40 ms apart)\n"
    "  hold COMBO MS             hold the keys down for MS milliseconds\n"
    "  down COMBO | up COMBO     only press / only release\n"
    "  wait MS                   let MS milliseconds pass\n"
    "  context OBJECT [LEVEL [COUNT [NODES]]]\n"
    "                            set the modify panel; OBJECT: nothing, no_modifier,\n"
    "                            editable_poly, edit_poly, unwrap_uvw; LEVEL: a number\n"
    "                            or objects, vertex, edge, border, polygon, element\n"
    "  menu TITLE/ITEM[/...]     run an item of the menu bar\n"
    "  menubar [TITLE]           print the titles of the menu bar (or of a menu in it)\n"
    "  answer BUTTON             in unattended runs (--quit, --screenshot), press\n"
    "                            BUTTON (yes, no, ok, ...) in message boxes from now\n"
    "                            on; by default they get the Esc answer (No, Cancel)\n"
    "                            and other modal dialogs are cancelled\n"
    "  > TEXT                    TEXT as a listener line\n"
    "  anything else             a listener line (runs as a script)\n"
    "Key names: letters, digits, F1..F24, space, enter, tab, esc, backspace,\n"
    "delete, insert, home, end, pageup, pagedown, left, right, up, down,\n"
    "numpad0..numpad9, multiply, add, subtract, decimal, divide, shift, ctrl,\n"
    "alt, lshift, rshift, lctrl, rctrl, lalt, ralt, win, apps, numlock,\n"
    "capslock, scrolllock, pause, ; = , - . / ` [ \\ ] ' plus minus, 0xNN.\n";

QMutex stdoutMutex;

void PrintToStdout(const std::wstring& text)
{
    const QByteArray bytes = QString::fromStdWString(text).toUtf8();
    QMutexLocker lock(&stdoutMutex);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString& text)
{
    std::fprintf(stderr, "valdrune-host: %s\n", text.toLocal8Bit().constData());
}

// The sample settings root, which the build assembles from the program's
// sample files and the sample script pack (enciphered from readable texts).
QString SampleSettingsFolder()
{
    return QStringLiteral(VALDRUNE_SAMPLE_DIR);
}

// Copies a sample settings tree into the folder.
bool CopySampleSettings(const QString& from, const QString& target)
{
    const QDir sample(from);
    if (!sample.exists())
        return false;
    QDirIterator it(sample.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString copy = QDir(target).filePath(sample.relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(source, copy))
            return false;
    }
    return true;
}

// The window system makes a shown window active in its own time (under X11
// some while after show()); until then no window of the program is in front
// and keys do not reach it. A script's keys wait for that, as a person's
// would, at most timeoutMs. True when the window is active.
bool WaitUntilActive(QWidget* window, int timeoutMs)
{
    if (QApplication::activeWindow() == window)
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, window] {
        if (QApplication::activeWindow() == window)
            loop.quit();
    });
    deadline.start(timeoutMs);
    poll.start(10);
    loop.exec();
    return QApplication::activeWindow() == window;
}

QString UsageText(const QString& pluginFolder)
{
    return QStringLiteral(
               "Usage: valdrune-host [options]\n"
               "The stand-in host program: loads the plug-in modules and plays the host for them.\n\n"
               "Options:\n"
               "  --settings DIR     settings root folder (default: a fresh copy of %1)\n"
               "  --plugins DIR      plug-in folder; every *.so in it is loaded (default: %2)\n"
               "  --script FILE      runs the lines of FILE once the host is up; the listener\n"
               "                     is printed to standard output as well\n"
               "  --screenshot FILE  saves the window as an image after the script (or at\n"
               "                     start), then quits\n"
               "  --quit             quits after the script\n"
               "  -h, --help         shows this help\n\n")
               .arg(SampleSettingsFolder(), pluginFolder) +
           QString::fromLatin1(kScriptHelp);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("valdrune-host"));
    QCoreApplication::setOrganizationName(QString());

    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows this help."));
    parser.addOption(helpOption);
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Settings root folder (default: a fresh copy of %1).").arg(SampleSettingsFolder()),
                                            QStringLiteral("DIR"));
    const QCommandLineOption pluginsOption(QStringLiteral("plugins"),
                                           QStringLiteral("Plug-in folder; every *.so in it is loaded (default: %1).")
                                               .arg(QString::fromUtf8(VALDRUNE_PLUGIN_DIR)),
                                           QStringLiteral("DIR"));
    const QCommandLineOption scriptOption(QStringLiteral("script"),
                                          QStringLiteral("Runs the lines of FILE once the host is up; the listener "
                                                         "is printed to standard output as well."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Saves the window as an image to FILE after the script "
                                                             "(or at start), then quits."),
                                              QStringLiteral("FILE"));
    const QCommandLineOption quitOption(QStringLiteral("quit"), QStringLiteral("Quits after the script."));
    parser.addOption(settingsOption);
    parser.addOption(pluginsOption);
    parser.addOption(scriptOption);
    parser.addOption(screenshotOption);
    parser.addOption(quitOption);
    // The options are read before the window system is opened, so that
    // --help and bad options work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        PrintError(parser.errorText());
        return 2;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(UsageText(QString::fromUtf8(VALDRUNE_PLUGIN_DIR)).toLocal8Bit().constData(),
                   stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        PrintError(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));
        return 2;
    }
    QApplication app(argc, argv);

    // Without --settings the program starts from the shipped sample settings,
    // copied into a fresh folder (gone again at exit).
    QTemporaryDir freshRoot(QDir::tempPath() + QStringLiteral("/valdrune-host-settings-XXXXXX"));
    QString settingsRoot = parser.isSet(settingsOption) ? parser.value(settingsOption) : QString();
    if (settingsRoot.isEmpty()) {
        if (!freshRoot.isValid() || !CopySampleSettings(SampleSettingsFolder(), freshRoot.path())) {
            PrintError(QStringLiteral("cannot copy the sample settings from %1").arg(SampleSettingsFolder()));
            return 2;
        }
        settingsRoot = freshRoot.path();
    }
    if (!QDir().mkpath(settingsRoot)) {
        PrintError(QStringLiteral("cannot make the settings root %1").arg(settingsRoot));
        return 2;
    }
    const QString pluginFolder =
        parser.isSet(pluginsOption) ? parser.value(pluginsOption) : QString::fromUtf8(VALDRUNE_PLUGIN_DIR);
    const QString scriptFile = parser.value(scriptOption);
    const QString screenshotFile = parser.value(screenshotOption);
    const bool unattended = parser.isSet(quitOption) || !screenshotFile.isEmpty();

    if (unattended)
        host::DialogAnswerer::Install();

    // The simulated host: its folders, its catalogue, its main window.
    platform::test::SetSettingsRoot(QDir(settingsRoot).absolutePath());
    platform::test::FillHostCatalogue();
    // The scene shows what the context panel sets.
    platform::test::FollowHostContextPanel(true);

    auto* window = new host::HostWindow;
    QPointer<host::HostWindow> guard(window);
    const bool echo = !scriptFile.isEmpty();
    platform::test::SetListenerSink([guard, echo](const std::wstring& text) {
        if (echo)
            PrintToStdout(text);
        const QString shown = QString::fromStdWString(text);
        QMetaObject::invokeMethod(qApp, [guard, shown] {
            if (guard)
                guard->Listener()->AppendOutput(shown);
        }, Qt::QueuedConnection);
    });
    platform::test::SetMenuBarUpdateHandler([guard] {
        if (guard)
            guard->ScheduleMenuBarUpdate();
    });
    platform::test::SetMainWindowHandle(platform::WindowForWidget(window));
    window->show();
    window->activateWindow();
    window->Keys()->setFocus();

    // The host reads the user's macro scripts before the plug-ins start.
    {
        const QString userMacros = QString::fromWCharArray(GetCOREInterface()->GetDir(27));
        const QStringList files = QDir(userMacros).entryList({QStringLiteral("*.mcr")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            const std::wstring path = QDir(userMacros).filePath(name).toStdWString();
            if (GetMacroScriptDir().LoadMacroFile(path.c_str()) < 0)
                PrintError(QStringLiteral("cannot read the macro file %1").arg(QString::fromStdWString(path)));
        }
    }

    host::PluginHost plugins;
    if (!QFileInfo(pluginFolder).isDir())
        PrintError(QStringLiteral("the plug-in folder %1 does not exist; no plug-ins loaded").arg(pluginFolder));
    plugins.LoadFolder(pluginFolder);
    for (const QString& error : plugins.Errors())
        PrintError(error);
    window->statusBar()->showMessage(
        QStringLiteral("%1 plug-in module(s) loaded from %2").arg(plugins.Modules().size()).arg(pluginFolder));
    BroadcastNotification(kNotifySystemStartup);
    window->RebuildMenuBar();

    int exitCode = 0;
    QTimer::singleShot(0, window, [&] {
        if (!scriptFile.isEmpty()) {
            if (!WaitUntilActive(window, kActivationWaitMs))
                PrintError(QStringLiteral("the main window did not become active within %1 ms; the script "
                                          "starts anyway")
                               .arg(kActivationWaitMs));
            // What the activation set going (the foreground window, focus)
            // settles before the first line.
            QCoreApplication::processEvents();
            host::ScriptRunner runner(window);
            if (!runner.RunFile(scriptFile))
                exitCode = 1;
            for (const QString& error : runner.Errors())
                PrintError(QStringLiteral("%1: %2").arg(scriptFile, error));
        }
        if (!screenshotFile.isEmpty()) {
            QCoreApplication::processEvents();
            if (!window->grab().save(screenshotFile)) {
                PrintError(QStringLiteral("cannot save the screenshot %1").arg(screenshotFile));
                exitCode = 1;
            }
        }
        if (unattended)
            QCoreApplication::quit();
    });
    const int loopCode = app.exec();

    // The host's shutdown: the plug-ins hear of it, are stopped, their
    // windows close, and only then are they unloaded.
    BroadcastNotification(kNotifySystemShutdown);
    plugins.StopAll();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != window && !widget->parentWidget())
            widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Windows a plug-in left open must not outlive its code.
    QList<QPointer<QWidget>> leftOver;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != window && !widget->parentWidget())
            leftOver << widget;
    }
    for (const QPointer<QWidget>& widget : leftOver)
        delete widget.data();
    plugins.UnloadAll();
    platform::test::SetMenuBarUpdateHandler(nullptr);
    platform::test::SetListenerSink(nullptr);
    delete window;
    return exitCode ? exitCode : loopCode;
}
