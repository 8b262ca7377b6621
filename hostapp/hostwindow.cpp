/*
 * Builds the main window and keeps its menu bar a copy of the menus held by the host's menu
 * manager. A change to those menus reaches the bar through ScheduleMenuBarUpdate, which queues one
 * RebuildMenuBar; that empties the bar and walks the host's menus afresh, with FillMenu going down
 * into sub-menus. The entries keep bare item pointers, so a host item must live until the next
 * rebuild replaces its entry. RunMenuItem goes straight to the host's menus, while ShownMenuTitles
 * reads the window's copy, so the two can differ until a queued rebuild has run.
 */
#include "hostwindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "hostwidgets.h"
#include "pmax.h"

namespace host {

namespace {

// Menus nest no deeper than this (a menu that contains itself stops here).
constexpr int kMaxMenuDepth = 8;

IMenu* MainMenuBar()
{
    Interface* core = GetCOREInterface();
    IMenuManager* menus = core ? core->GetMenuManager() : nullptr;
    return menus ? menus->GetMainMenuBar() : nullptr;
}

QString ItemTitle(IMenuItem* item)
{
    const MCHAR* title = item->GetTitle();
    return title ? QString::fromWCharArray(title) : QString();
}

// Drops every '&' and the outer blanks, so "&Save File " and "Save File" compare equal once case
// is ignored as well.
QString PlainTitle(QString title)
{
    return title.remove(QLatin1Char('&')).trimmed();
}

} // namespace

HostWindow::HostWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("hostWindow"));
    setWindowTitle(tr("Valdrune host"));

    m_KeyView = new KeyView(this);
    m_Context = new ContextPanel(this);
    m_Listener = new ListenerView(this);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_Context);
    rightLayout->addStretch(1);

    auto* top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(m_KeyView);
    top->addWidget(right);
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 1);

    auto* main = new QSplitter(Qt::Vertical, this);
    main->addWidget(top);
    main->addWidget(m_Listener);
    main->setStretchFactor(0, 3);
    main->setStretchFactor(1, 2);
    setCentralWidget(main);

    statusBar()->showMessage(tr("Ready"));
    resize(kWidth, kHeight);
    RebuildMenuBar();
}

HostWindow::~HostWindow() = default;

void HostWindow::ScheduleMenuBarUpdate()
{
    if (m_UpdateScheduled)
        return;
    // Further changes before the queued call runs find the flag set and add nothing, so ten
    // changes in a row cost one rebuild. Queued delivery also lets a running menu action return
    // before its own entry is cleared away.
    m_UpdateScheduled = true;
    QMetaObject::invokeMethod(this, &HostWindow::RebuildMenuBar, Qt::QueuedConnection);
}

void HostWindow::RebuildMenuBar()
{
    // Cleared before the menus are read, so a change reported from here on queues another rebuild.
    m_UpdateScheduled = false;
    QMenuBar* bar = menuBar();
    bar->clear();
    IMenu* source = MainMenuBar();
    if (!source)
        return;
    for (int i = 0; i < source->NumItems(); ++i) {
        IMenuItem* item = source->GetItem(i);
        if (!item || item->IsSeparator())
            continue;
        if (IMenu* sub = item->GetSubMenu()) {
            QMenu* menu = bar->addMenu(ItemTitle(item));
            FillMenu(menu, sub, 1);
        } else {
            QAction* action = bar->addAction(ItemTitle(item));
            connect(action, &QAction::triggered, this, [item] { RunItem(item); });
        }
    }
}

bool HostWindow::ShownMenuTitles(const QString& menu, QStringList* titles) const
{
    QList<QAction*> entries = menuBar()->actions();
    if (!menu.isEmpty()) {
        QMenu* found = nullptr;
        for (QAction* action : entries) {
            if (action->menu() && PlainTitle(action->text()).compare(PlainTitle(menu), Qt::CaseInsensitive) == 0) {
                found = action->menu();
                break;
            }
        }
        if (!found)
            return false;
        entries = found->actions();
    }
    // Reached only with a bar or menu to list, so a false return leaves the caller's list as it
    // was.
    titles->clear();
    for (QAction* action : entries)
        *titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return true;
}

void HostWindow::FillMenu(QMenu* menu, IMenu* source, int depth)
{
    for (int i = 0; i < source->NumItems(); ++i) {
        IMenuItem* item = source->GetItem(i);
        if (!item)
            continue;
        if (item->IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (IMenu* sub = item->GetSubMenu()) {
            QMenu* child = menu->addMenu(ItemTitle(item));
            // The bar's own menus are filled at depth 1; at depth 8 a sub-menu still gets its
            // title but stays empty.
            if (depth < kMaxMenuDepth)
                FillMenu(child, sub, depth + 1);
            continue;
        }
        QAction* action = menu->addAction(ItemTitle(item));
        if (ActionItem* run = item->GetActionItem()) {
            action->setEnabled(run->IsEnabled());
            // Only a checked item is made checkable, and that before setChecked, since a tick
            // needs a checkable action.
            action->setCheckable(run->IsChecked());
            action->setChecked(run->IsChecked());
        } else {
            action->setEnabled(false);
        }
        // The item is looked at again when it runs: its action may have
        // changed since the bar was built.
        connect(action, &QAction::triggered, this, [item] { RunItem(item); });
    }
}

void HostWindow::RunItem(IMenuItem* item)
{
    if (ActionItem* action = item->GetActionItem())
        action->Execute();
}

bool HostWindow::RunMenuItem(const QString& path, QString* error)
{
    const QStringList titles = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    IMenu* menu = MainMenuBar();
    if (!menu || titles.isEmpty()) {
        if (error)
            *error = menu ? tr("no menu path given") : tr("the host has no menu bar");
        return false;
    }
    IMenuItem* found = nullptr;
    for (int level = 0; level < titles.size(); ++level) {
        // Null here means the item of the level before has no sub-menu. Level 0 never gets in, as
        // the menu was checked above, so level - 1 is a valid index.
        if (!menu) {
            if (error)
                *error = tr("\"%1\" has no sub-menu").arg(titles.at(level - 1));
            return false;
        }
        found = nullptr;
        const QString wanted = PlainTitle(titles.at(level));
        for (int i = 0; i < menu->NumItems() && !found; ++i) {
            IMenuItem* item = menu->GetItem(i);
            if (item && !item->IsSeparator() && PlainTitle(ItemTitle(item)).compare(wanted, Qt::CaseInsensitive) == 0)
                found = item;
        }
        if (!found) {
            if (error)
                *error = tr("no menu item \"%1\"").arg(titles.at(level));
            return false;
        }
        // For "Test Module/Say Hello" this moves from the bar into the menu of "Test Module";
        // after the last title the value goes unused.
        menu = found->GetSubMenu();
    }
    ActionItem* action = found->GetActionItem();
    if (!action) {
        if (error)
            *error = tr("menu item \"%1\" has no action").arg(path);
        return false;
    }
    if (!action->Execute()) {
        if (error)
            *error = tr("menu item \"%1\" did not run").arg(path);
        return false;
    }
    return true;
}

} // namespace host
