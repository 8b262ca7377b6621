#include "hostscript.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include "hostdialogs.h"
#include "hostkeys.h"
#include "hostwidgets.h"
#include "hostwindow.h"
#include "pcontext.h"
#include "pwin.h"

namespace host {

namespace {

// Time between the taps of one "tap" line, well inside any tap window.
constexpr int kTapGapMs = 40;
// Longest single wait or hold a line may ask for.
constexpr int kMaxWaitMs = 600000;

bool ParseCount(const QString& text, int minimum, int maximum, int* value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < minimum || number > maximum)
        return false;
    *value = number;
    return true;
}

void SendCombination(const std::vector<VirtualKey>& keys, bool down, bool up)
{
    if (down) {
        for (const VirtualKey& key : keys)
            KeyView::SendUserKey(key, false);
    }
    if (up) {
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            KeyView::SendUserKey(*it, true);
    }
    QCoreApplication::processEvents();
}

} // namespace

void ScriptRunner::Wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    // Posted work that became due at the very end still runs.
    QCoreApplication::processEvents();
}

namespace {

// Writes a line to the listener view and standard output.
void PrintLine(HostWindow* window, const QString& line)
{
    window->Listener()->AppendOutput(line + QLatin1Char('\n'));
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The shown top-level windows, in stacking order of creation:
// "Windows: TITLE (x,y wxh) | ...".
QString ShownWindows()
{
    QStringList shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->parentWidget())
            continue;
        const QRect g = widget->geometry();
        shown << QStringLiteral("%1 (%2,%3 %4x%5)")
                     .arg(widget->windowTitle())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height());
    }
    return QStringLiteral("Windows: ") + shown.join(QStringLiteral(" | "));
}

} // namespace

bool ScriptRunner::Fail(int lineNumber, const QString& message)
{
    m_Errors << QStringLiteral("line %1: %2").arg(lineNumber).arg(message);
    return false;
}

bool ScriptRunner::RunFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_Errors << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool allDone = true;
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (!RunLine(line, lineNumber))
            allDone = false;
    }
    return allDone;
}

bool ScriptRunner::RunLine(const QString& line, int lineNumber)
{
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
        return true;
    if (text.startsWith(QLatin1Char('>'))) {
        m_Window->Listener()->RunLine(text.mid(1).trimmed());
        QCoreApplication::processEvents();
        return true;
    }
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString command = words.first().toLower();
    if (command == QLatin1String("key") || command == QLatin1String("tap") || command == QLatin1String("hold") ||
        command == QLatin1String("down") || command == QLatin1String("up"))
        return RunKeys(command, words, lineNumber);
    if (command == QLatin1String("wait")) {
        int ms = 0;
        if (words.size() != 2 || !ParseCount(words.at(1), 0, kMaxWaitMs, &ms))
            return Fail(lineNumber, QStringLiteral("wait needs a time in milliseconds (0 to %1)").arg(kMaxWaitMs));
        Wait(ms);
        return true;
    }
    if (command == QLatin1String("context"))
        return RunContext(words, lineNumber);
    if (command == QLatin1String("menu")) {
        const QString path = text.mid(words.first().size()).trimmed();
        QString error;
        if (!m_Window->RunMenuItem(path, &error))
            return Fail(lineNumber, error);
        QCoreApplication::processEvents();
        return true;
    }
    if (command == QLatin1String("menubar")) {
        const QString menu = text.mid(words.first().size()).trimmed();
        QCoreApplication::processEvents(); // a rebuild of the bar that is due
        QStringList titles;
        if (!m_Window->ShownMenuTitles(menu, &titles))
            return Fail(lineNumber, QStringLiteral("the menu bar shows no menu \"%1\"").arg(menu));
        const QString shown = (menu.isEmpty() ? QStringLiteral("Menu bar: ") : QStringLiteral("Menu %1: ").arg(menu)) +
                              titles.join(QStringLiteral(" | ")) + QLatin1Char('\n');
        m_Window->Listener()->AppendOutput(shown);
        const QByteArray bytes = shown.toUtf8();
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return true;
    }
    if (command == QLatin1String("windows")) {
        QCoreApplication::processEvents();
        PrintLine(m_Window, ShownWindows());
        return true;
    }
    if (command == QLatin1String("screenshot")) {
        const QString file = text.mid(words.first().size()).trimmed();
        if (file.isEmpty())
            return Fail(lineNumber, QStringLiteral("screenshot needs a file name"));
        QCoreApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || !screen->grabWindow(0).save(file))
            return Fail(lineNumber, QStringLiteral("cannot save the screenshot %1").arg(file));
        return true;
    }
    if (command == QLatin1String("answer")) {
        const QString button = text.mid(words.first().size()).trimmed();
        if (button.isEmpty())
            return Fail(lineNumber, QStringLiteral("answer needs a button text"));
        if (DialogAnswerer* answerer = DialogAnswerer::Instance())
            answerer->SetAnswer(button);
        return true;
    }
    m_Window->Listener()->RunLine(text);
    QCoreApplication::processEvents();
    return true;
}

bool ScriptRunner::RunKeys(const QString& command, const QStringList& words, int lineNumber)
{
    const bool needsNumber = command == QLatin1String("tap") || command == QLatin1String("hold");
    if (words.size() != (needsNumber ? 3 : 2)) {
        return Fail(lineNumber, needsNumber ? QStringLiteral("%1 needs a key and a number").arg(command)
                                            : QStringLiteral("%1 needs one key").arg(command));
    }
    const std::vector<VirtualKey> keys = KeyCombination(words.at(1));
    if (keys.empty())
        return Fail(lineNumber, QStringLiteral("unknown key \"%1\"").arg(words.at(1)));

    if (command == QLatin1String("key")) {
        SendCombination(keys, true, true);
    } else if (command == QLatin1String("down")) {
        SendCombination(keys, true, false);
    } else if (command == QLatin1String("up")) {
        SendCombination(keys, false, true);
    } else if (command == QLatin1String("tap")) {
        int count = 0;
        if (!ParseCount(words.at(2), 1, 100, &count))
            return Fail(lineNumber, QStringLiteral("tap needs a count from 1 to 100"));
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                Wait(kTapGapMs);
            SendCombination(keys, true, true);
        }
    } else {
        int ms = 0;
        if (!ParseCount(words.at(2), 0, kMaxWaitMs, &ms))
            return Fail(lineNumber, QStringLiteral("hold needs a time in milliseconds (0 to %1)").arg(kMaxWaitMs));
        SendCombination(keys, true, false);
        Wait(ms);
        SendCombination(keys, false, true);
    }
    return true;
}

bool ScriptRunner::RunContext(const QStringList& words, int lineNumber)
{
    static const struct {
        const char* name;
        platform::PanelObject object;
    } objects[] = {
        {"nothing", platform::PanelObject::Nothing},
        {"no_modifier", platform::PanelObject::NoModifier},
        {"editable_poly", platform::PanelObject::EditablePoly},
        {"edit_poly", platform::PanelObject::EditPoly},
        {"unwrap_uvw", platform::PanelObject::UnwrapUVW},
    };
    if (words.size() < 2 || words.size() > 5)
        return Fail(lineNumber, QStringLiteral("context needs an object, then optionally a level, a count and nodes"));
    platform::HostContext context;
    bool known = false;
    for (const auto& entry : objects) {
        if (words.at(1).compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            context.object = entry.object;
            known = true;
        }
    }
    if (!known)
        return Fail(lineNumber, QStringLiteral("unknown object \"%1\"").arg(words.at(1)));

    const std::vector<std::wstring> levels = platform::SubObjectLevelNames(context.object);
    if (words.size() > 2) {
        const QString level = words.at(2);
        int number = -1;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (level.compare(QString::fromStdWString(levels[i]), Qt::CaseInsensitive) == 0)
                number = int(i);
        }
        if (number < 0 && !ParseCount(level, 0, int(levels.size()) - 1, &number))
            return Fail(lineNumber, QStringLiteral("\"%1\" has no level \"%2\"").arg(words.at(1), level));
        context.level = number;
    }
    if (words.size() > 3 && !ParseCount(words.at(3), 0, 1000000, &context.selectionCount))
        return Fail(lineNumber, QStringLiteral("bad selection count \"%1\"").arg(words.at(3)));
    context.selectedNodes = context.object == platform::PanelObject::Nothing ? 0 : 1;
    if (words.size() > 4 && !ParseCount(words.at(4), 0, 1000000, &context.selectedNodes))
        return Fail(lineNumber, QStringLiteral("bad node count \"%1\"").arg(words.at(4)));
    ApplyHostContext(context);
    QCoreApplication::processEvents();
    return true;
}

} // namespace host
