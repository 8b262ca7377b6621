// The host program's main window: the host's menu bar (with the menus that
// plug-ins register), the key view, the context panel and the listener.
#pragma once

#include <QMainWindow>
#include <QStringList>

class IMenu;
class IMenuItem;
class QMenu;

namespace host {

class ContextPanel;
class KeyView;
class ListenerView;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window's size at start (the screenshot has this size).
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 800;

    explicit HostWindow(QWidget* parent = nullptr);
    ~HostWindow() override;

    KeyView* Keys() const { return m_KeyView; }
    ContextPanel* Context() const { return m_Context; }
    ListenerView* Listener() const { return m_Listener; }

    // Runs the item of the host's menu bar at that path of titles ("File",
    // "Test Module/Say Hello"; '&' marks are ignored, case too). False with
    // a reason when there is no such item or it has no action.
    bool RunMenuItem(const QString& path, QString* error);

    // The titles of the menu bar's entries as the window shows them; with a
    // menu's title ('&' marks and case aside), those of that menu's entries
    // (a separator as "-"). False when the bar shows no such menu.
    bool ShownMenuTitles(const QString& menu, QStringList* titles) const;

    // Shows the host's menu bar again; a change made while a menu item runs
    // is shown once it has returned.
    void ScheduleMenuBarUpdate();

public slots:
    void RebuildMenuBar();

private:
    void FillMenu(QMenu* menu, IMenu* source, int depth);
    static void RunItem(IMenuItem* item);

    KeyView* m_KeyView;
    ContextPanel* m_Context;
    ListenerView* m_Listener;
    bool m_UpdateScheduled = false;
};

} // namespace host
