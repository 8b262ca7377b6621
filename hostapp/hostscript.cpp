/*
 * Drives the host from a text file, one command a line. RunFile() reads and numbers the lines, and
 * RunLine() either carries a command out itself, passes it to a Run... method or hands the text to
 * the listener. Commands reach the program as synthetic key and mouse events, and widgets are
 * found among those shown at that moment. Pending events are processed around most steps, so a
 * line sees the results of the one before. A failed line adds a numbered message to m_Errors and
 * the script goes on.
 */
#include "hostscript.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <memory>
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

// Both bounds are included. The target is written on success alone, so a caller's preset value
// survives a bad number.
bool ParseCount(const QString& text, int minimum, int maximum, int* value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < minimum || number > maximum)
        return false;
    *value = number;
    return true;
}

// Presses in the given order and releases in reverse: "ctrl+shift+a" goes down as ctrl, shift, a
// and comes up as a, shift, ctrl. The modifiers thus enclose the main key. With down alone the
// keys stay held until a later line releases them.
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

// Runs an event loop in place of sleeping, so timers, repaints and key timeouts of the host go on
// during the wait. A time of 0 still makes one pass through the loop.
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
    // Standard output gets UTF-8 whatever the locale is, and the flush lets a reader at the other
    // end of a pipe see the line at once.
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
        // Windows with a parent widget, as dialogs often have, are left out of the list.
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

// A caption as compared by the script: without "&" and outer blanks.
QString Plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// The shown widgets of a type, of that object name when one is given.
template <typename W>
QList<W*> ShownWidgets(const QString& name = QString())
{
    QList<W*> found;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* typed = qobject_cast<W*>(widget);
        // isVisible() also needs all parents to be shown, so widgets on a hidden tab page do not
        // count. It says nothing about being covered or scrolled out of view.
        if (typed && widget->isVisible() && (name.isEmpty() || widget->objectName() == name))
            found << typed;
    }
    return found;
}

// A left click at a point of the widget, as the window system delivers it.
// The press may run a nested loop (a menu) that ends with the widget gone.
void Click(QWidget* target, const QPoint& at)
{
    QPointer<QWidget> guard(target);
    const QPoint global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (guard) {
        // The buttons argument is the state after the event, hence NoButton on release although
        // the left button caused it.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(guard.data(), &release);
    }
    QCoreApplication::processEvents();
}

QStringList ComboTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Opens the combobox's list, makes the entry current there and presses
// Return in it: the combobox's own way of taking a choice.
bool PickInCombo(QComboBox* box, const QString& text, QString* error)
{
    // The match is exact and case-sensitive, and the first of equal entries is taken. On failure
    // the message lists the entries, which shows a script's author what to write.
    const int at = box->findText(text, Qt::MatchExactly);
    if (at < 0) {
        *error = QStringLiteral("the list has no entry \"%1\" (it has: %2)")
                     .arg(text, ComboTexts(box).join(QStringLiteral(", ")));
        return false;
    }
    // Opening the list and pressing Return both run outside code that may delete the combobox, so
    // the guard is asked again after each.
    QPointer<QComboBox> guard(box);
    // The list may be open already, for example when the click of a "cell" line opened it.
    if (!box->view()->isVisible()) {
        box->showPopup();
        QCoreApplication::processEvents();
    }
    if (!guard) {
        *error = QStringLiteral("the combobox went away when its list opened");
        return false;
    }
    QAbstractItemView* list = box->view();
    // The index is built with the combobox's own model column and root, since its list may show
    // one column or one branch of a larger model.
    list->setCurrentIndex(box->model()->index(at, box->modelColumn(), box->rootModelIndex()));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    QCoreApplication::processEvents();
    // A combobox that is gone counts as success, because an editor in a tree cell may close itself
    // once the choice is taken.
    if (guard && guard->currentIndex() != at) {
        *error = QStringLiteral("the combobox did not take \"%1\"").arg(text);
        return false;
    }
    return true;
}

// A row found by its path, with the view it belongs to, since the search runs over several trees.
struct ShownRow {
    QTreeView* view = nullptr;
    QModelIndex index; // column 0 of the row
};

// Walks the model depth first and collects the rows whose chain of names ends with the path. The
// chain holds the column 1 texts from the top level down to the row. Rows below closed parents are
// visited too.
void CollectRows(QTreeView* view, const QModelIndex& parent, const QStringList& chain, const QStringList& path,
                 QList<ShownRow>& rows)
{
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex first = model->index(row, 0, parent);
        QStringList mine = chain;
        mine << model->index(row, 1, parent).data(Qt::DisplayRole).toString().trimmed();
        // Compares the tail of the chain: with the chain "A", "B", "C" and the path "B/C", mid(1)
        // gives "B", "C" and matches. A short path therefore finds a row at any depth.
        if (mine.size() >= path.size() && mine.mid(mine.size() - path.size()) == path)
            rows.append({view, first});
        // Children hang below the index of column 0, so the recursion starts from there and not
        // from the name's column.
        if (model->hasChildren(first))
            CollectRows(view, first, mine, path, rows);
    }
}

// The one row of a shown tree view that the path names.
bool FindShownRow(const QString& pathText, ShownRow* found, QString* error)
{
    QStringList path;
    for (const QString& part : pathText.split(QLatin1Char('/')))
        path << part.trimmed();
    QList<ShownRow> rows;
    for (QTreeView* view : ShownWidgets<QTreeView>()) {
        // The names are read from column 1, so trees with a single column have nothing to compare.
        if (view->model() && view->model()->columnCount() > 1)
            CollectRows(view, QModelIndex(), QStringList(), path, rows);
    }
    // Two matches are refused as well as none, so that a script never acts on the wrong row. A
    // longer path, with more parent names in front, makes the row unique.
    if (rows.size() != 1) {
        *error = rows.isEmpty() ? QStringLiteral("no shown tree has the row \"%1\"").arg(pathText.trimmed())
                                : QStringLiteral("%1 rows match \"%2\"").arg(rows.size()).arg(pathText.trimmed());
        return false;
    }
    *found = rows.first();
    return true;
}

// Scrolls the cell into sight; false when it cannot be seen (a closed
// parent row).
bool CellInSight(QTreeView* view, const QModelIndex& cell, QPoint* centre)
{
    view->scrollTo(cell);
    QCoreApplication::processEvents();
    // Taken after the scroll and the event pass, as both can move the cell. The rectangle of a
    // cell under a closed parent is invalid. The centre is in viewport coordinates, which is where
    // the click goes.
    const QRect rect = view->visualRect(cell);
    if (!rect.isValid() || !view->viewport()->rect().contains(rect.center()))
        return false;
    *centre = rect.center();
    return true;
}

} // namespace

// Returns false so that callers can report and leave in a single return statement.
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
    // Without this the text stream would read the file in the locale's encoding.
    in.setCodec("UTF-8");
    bool allDone = true;
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Blank and comment lines are counted too, so the numbers in the messages agree with those
        // of a text editor.
        ++lineNumber;
        // A failure is remembered and the loop goes on, so one run reports all the failing lines.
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
    // Forces the text to the listener, even when it begins with one of the command words below: ">
    // wait 5" is listener input, "wait 5" is a pause.
    if (text.startsWith(QLatin1Char('>'))) {
        m_Window->Listener()->RunLine(text.mid(1).trimmed());
        QCoreApplication::processEvents();
        return true;
    }
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The command word may be in any case. The arguments keep theirs.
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
        // Cut from the text and not joined from the words, so that blanks inside the path survive
        // unchanged.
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
        // Window 0 stands for the whole screen, so other programs' windows are in the picture too.
        // The file suffix decides the image format.
        if (!screen || !screen->grabWindow(0).save(file))
            return Fail(lineNumber, QStringLiteral("cannot save the screenshot %1").arg(file));
        return true;
    }
    if (command == QLatin1String("tab")) {
        // Captions are compared without '&' marks and outer blanks, but with case. The tab must be
        // the only shown one of that name over all tab bars.
        const QString caption = Plain(text.mid(words.first().size()));
        QList<QPair<QTabBar*, int>> tabs;
        for (QTabBar* bar : ShownWidgets<QTabBar>()) {
            for (int i = 0; i < bar->count(); ++i) {
                if (Plain(bar->tabText(i)) == caption)
                    tabs.append({bar, i});
            }
        }
        if (tabs.size() != 1)
            return Fail(lineNumber, QStringLiteral("%1 shown tabs are called \"%2\"").arg(tabs.size()).arg(caption));
        QTabBar* bar = tabs.first().first;
        const int index = tabs.first().second;
        const QPoint centre = bar->tabRect(index).center();
        // A bar with more tabs than room keeps some outside its own rectangle, where a click would
        // not reach them.
        if (!bar->rect().contains(centre))
            return Fail(lineNumber, QStringLiteral("the tab \"%1\" is out of sight").arg(caption));
        QPointer<QTabBar> guard(bar);
        Click(bar, centre);
        // The click may have closed the window with the bar in it. A bar that is gone is not taken
        // for a failure.
        if (guard && guard->currentIndex() != index)
            return Fail(lineNumber, QStringLiteral("the tab \"%1\" did not open").arg(caption));
        return true;
    }
    if (command == QLatin1String("choose")) {
        if (words.size() < 3)
            return Fail(lineNumber, QStringLiteral("choose needs an object name and an entry"));
        const QString entry = text.mid(text.indexOf(words.at(1)) + words.at(1).size()).trimmed();
        const QList<QComboBox*> boxes = ShownWidgets<QComboBox>(words.at(1));
        if (boxes.size() != 1)
            return Fail(lineNumber,
                        QStringLiteral("%1 shown comboboxes are called \"%2\"").arg(boxes.size()).arg(words.at(1)));
        QString error;
        if (!PickInCombo(boxes.first(), entry, &error))
            return Fail(lineNumber, error);
        return true;
    }
    if (command == QLatin1String("click")) {
        if (words.size() != 2)
            return Fail(lineNumber, QStringLiteral("click needs one object name"));
        // Lets windows that are about to open or close do so before the search.
        QCoreApplication::processEvents();
        const QList<QWidget*> widgets = ShownWidgets<QWidget>(words.at(1));
        if (widgets.size() != 1)
            return Fail(lineNumber,
                        QStringLiteral("%1 shown widgets are called \"%2\"").arg(widgets.size()).arg(words.at(1)));
        // The click goes where the window system sends it: to the deepest
        // child under the widget's centre.
        QWidget* target = widgets.first();
        QPoint at = target->rect().center();
        // The point is converted to the child's coordinates before the target changes, as Click()
        // expects it relative to the widget that gets the event.
        if (QWidget* child = target->childAt(at)) {
            at = child->mapFrom(target, at);
            target = child;
        }
        Click(target, at);
        return true;
    }
    if (command == QLatin1String("cell"))
        return RunCell(text.mid(words.first().size()), lineNumber);
    if (command == QLatin1String("plus"))
        return RunPlus(text.mid(words.first().size()), lineNumber);
    if (command == QLatin1String("answer")) {
        const QString button = text.mid(words.first().size()).trimmed();
        if (button.isEmpty())
            return Fail(lineNumber, QStringLiteral("answer needs a button text"));
        // Stays in force for later message boxes until another "answer" line. With no answerer
        // installed the line does nothing and still succeeds.
        if (DialogAnswerer* answerer = DialogAnswerer::Instance())
            answerer->SetAnswer(button);
        return true;
    }
    // Anything that is no command goes to the listener, so a misspelt command ends up there too
    // and is not counted as a failure.
    m_Window->Listener()->RunLine(text);
    QCoreApplication::processEvents();
    return true;
}

bool ScriptRunner::RunKeys(const QString& command, const QStringList& words, int lineNumber)
{
    const bool needsNumber = command == QLatin1String("tap") || command == QLatin1String("hold");
    // The combination has to be one word: "key ctrl+a" has two words, while "key ctrl + a" has
    // four and is refused.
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
            // Waits between taps and not before the first: three taps have two gaps of 40 ms.
            if (i > 0)
                Wait(kTapGapMs);
            SendCombination(keys, true, true);
        }
    } else {
        int ms = 0;
        if (!ParseCount(words.at(2), 0, kMaxWaitMs, &ms))
            return Fail(lineNumber, QStringLiteral("hold needs a time in milliseconds (0 to %1)").arg(kMaxWaitMs));
        // The number is checked before this, so a bad time never leaves the keys held down.
        SendCombination(keys, true, false);
        Wait(ms);
        SendCombination(keys, false, true);
    }
    return true;
}

// Takes "PATH | COLUMN" to click a cell, or "PATH | COLUMN | ENTRY" to pick from the list that the
// click opens. Columns count from 0.
bool ScriptRunner::RunCell(const QString& arguments, int lineNumber)
{
    const QStringList parts = arguments.split(QLatin1Char('|'));
    int column = -1;
    if (parts.size() < 2 || parts.size() > 3 || !ParseCount(parts.at(1).trimmed(), 0, 1000, &column))
        return Fail(lineNumber, QStringLiteral("cell needs a row path, a column number and optionally an entry"));
    ShownRow row;
    QString error;
    if (!FindShownRow(parts.at(0), &row, &error))
        return Fail(lineNumber, error);
    // The found index is the row's column 0; sibling() moves to the wanted column under the same
    // parent and is invalid past the last one.
    const QModelIndex cell = row.index.sibling(row.index.row(), column);
    if (!cell.isValid())
        return Fail(lineNumber, QStringLiteral("the row has no column %1").arg(column));
    QTreeView* view = row.view;
    QPoint centre;
    if (!CellInSight(view, cell, &centre))
        return Fail(lineNumber, QStringLiteral("the cell is not in sight (is its parent row open?)"));
    // The click can run code that rebuilds or closes the tree, so the viewport is guarded before
    // it.
    QPointer<QWidget> viewport(view->viewport());
    Click(viewport, centre);
    if (parts.size() == 2)
        return true;
    if (!viewport)
        return Fail(lineNumber, QStringLiteral("the tree went away"));
    // The editor that the click opened over the cell.
    QComboBox* editor = nullptr;
    for (QComboBox* box : viewport->findChildren<QComboBox*>()) {
        // Other cells may hold comboboxes of their own, so the one lying over the clicked point is
        // taken.
        if (box->isVisible() && box->geometry().contains(centre))
            editor = box;
    }
    if (!editor)
        return Fail(lineNumber, QStringLiteral("the click opened no list over the cell"));
    if (!PickInCombo(editor, parts.at(2).trimmed(), &error))
        return Fail(lineNumber, error);
    return true;
}

// Presses the button in the row's column 1 and picks an entry from the menu it opens, from "PATH |
// ENTRY".
bool ScriptRunner::RunPlus(const QString& arguments, int lineNumber)
{
    const QStringList parts = arguments.split(QLatin1Char('|'));
    if (parts.size() != 2)
        return Fail(lineNumber, QStringLiteral("plus needs a row path and a menu entry"));
    ShownRow row;
    QString error;
    if (!FindShownRow(parts.at(0), &row, &error))
        return Fail(lineNumber, error);
    const QModelIndex cell = row.index.sibling(row.index.row(), 1);
    QPoint centre;
    if (!cell.isValid() || !CellInSight(row.view, cell, &centre))
        return Fail(lineNumber, QStringLiteral("the row's first cell is not in sight"));
    QWidget* inCell = row.view->indexWidget(cell);
    QToolButton* button = qobject_cast<QToolButton*>(inCell);
    // The cell's widget may be the button itself or a container around it. An empty cell gives
    // null and fails in the next test.
    if (!button && inCell)
        button = inCell->findChild<QToolButton*>();
    if (!button || !button->isVisible())
        return Fail(lineNumber, QStringLiteral("the row has no button"));
    if (!button->isEnabled())
        return Fail(lineNumber, QStringLiteral("the row's button is disabled"));

    // The button's menu runs its own loop from the press on: the entry is
    // picked from inside it, with Return, once the menu is up.
    const QString entry = Plain(parts.at(1));
    // Starts out as the failure text that holds if no menu comes up; an empty string means the
    // entry was chosen. It is shared so that the timer's function and this method see the same
    // text.
    auto outcome = std::make_shared<QString>(QStringLiteral("the button opened no menu"));
    auto polls = std::make_shared<int>(0);
    QPointer<QTimer> timer(new QTimer);
    QObject::connect(timer.data(), &QTimer::timeout, [timer, entry, outcome, polls] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // With a tick each 10 ms, 300 ticks allow the menu about three seconds to appear.
            if (++*polls > 300) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        // Stopped before the entry is triggered, since the action may run an event loop of its own
        // in which a further tick would press Return again. Deletion is put off because the timer
        // is in the middle of its own signal.
        timer->stop();
        timer->deleteLater();
        QAction* found = nullptr;
        QStringList entries;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            entries << Plain(action->text());
            if (Plain(action->text()) == entry)
                found = action;
        }
        if (!found || !found->isEnabled()) {
            *outcome = found ? QStringLiteral("the entry \"%1\" is disabled").arg(entry)
                             : QStringLiteral("the menu has no entry \"%1\" (it has: %2)")
                                   .arg(entry, entries.join(QStringLiteral(", ")));
            // Closing the menu ends its loop; otherwise the Click() below would not return.
            menu->close();
            return;
        }
        outcome->clear();
        // Return triggers the active entry, so it is set first.
        menu->setActiveAction(found);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &key);
    });
    timer->start(10);
    Click(button, button->rect().center());
    // Still there when no menu was met or its deferred deletion has not run yet. Deleting it here
    // keeps it from acting on a menu of a later line.
    if (timer) {
        timer->stop();
        delete timer.data();
    }
    QCoreApplication::processEvents();
    if (!outcome->isEmpty())
        return Fail(lineNumber, *outcome);
    return true;
}

// Reads "context OBJECT [LEVEL [COUNT [NODES]]]" into a fresh context. Words that are left out
// keep the defaults of HostContext, apart from the node count, which depends on the object.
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
    // The command word counts too, so 2 to 5 words mean one to four arguments.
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
            // The level may be given by name or number. Names are tried first, and a number must
            // lie within the list: with four levels, 0 to 3. An object without levels gives an
            // upper bound of -1, so no number is accepted.
            if (level.compare(QString::fromStdWString(levels[i]), Qt::CaseInsensitive) == 0)
                number = int(i);
        }
        if (number < 0 && !ParseCount(level, 0, int(levels.size()) - 1, &number))
            return Fail(lineNumber, QStringLiteral("\"%1\" has no level \"%2\"").arg(words.at(1), level));
        context.level = number;
    }
    if (words.size() > 3 && !ParseCount(words.at(3), 0, 1000000, &context.selectionCount))
        return Fail(lineNumber, QStringLiteral("bad selection count \"%1\"").arg(words.at(3)));
    // One selected node is assumed for an object, none for "nothing". A fifth word replaces this.
    context.selectedNodes = context.object == platform::PanelObject::Nothing ? 0 : 1;
    if (words.size() > 4 && !ParseCount(words.at(4), 0, 1000000, &context.selectedNodes))
        return Fail(lineNumber, QStringLiteral("bad node count \"%1\"").arg(words.at(4)));
    // Reached after all words were accepted, so a bad line leaves the host's present context
    // untouched.
    ApplyHostContext(context);
    QCoreApplication::processEvents();
    return true;
}

} // namespace host
