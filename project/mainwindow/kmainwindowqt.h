// The plug-in's one main window: a menu bar and three panes in a splitter
// (the manager pages on the left, the profile, editor, wheel-events and
// assignment pages in the middle, an empty drop pane on the right), with
// the pin and tab-sync buttons. At most one exists; `mainWindow` points to
// it and every other part of the plug-in tests that pointer before it asks
// the window to refresh. UI thread only.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace ValdruneQt {

class ActionAssignerWidget;
class DDTabWidget;
class FunctionsTab;
class MainWindowQt;
class ProfileTab;
class ProfilesListWidget;
class ShortCutsWidget;
class WheelEventsTab;
class XmlFunctionQt;
class XmlProfileQt;

// The main window, null while none exists. Set by OpenMainWindow, cleared
// when the window closes.
extern MainWindowQt* mainWindow;

// Raises the main window when it exists; otherwise builds it, stores it in
// `mainWindow`, applies the stay-on-top and tab-sync settings, shows it and
// centres it on the primary screen's available area.
void OpenMainWindow();

// The modes of ReInitViews.
enum ReInitMode {
    eReInitAll = 0,
    eReInitProfile = 1,
    eReInitLayout = 2,
    eReInitFunctions = 3,
    eReInitWheelEvents = 4,
};

class MainWindowQt : public QMainWindow {
    Q_OBJECT
public:
    MainWindowQt();
    ~MainWindowQt() override;

    // Applies the stay-on-top and tab-sync settings to `mainWindow` and
    // shows it. Nothing without a main window.
    static void ApplySettingsAndShow();

    // ---- refresh operations ----------------------------------------------
    // Each works on `mainWindow` and does nothing while no window exists, so
    // callers may call them at any time.
    static void ReInitViews(const QString& layoutName, int mode);
    static void ReInitLists();
    static void RebuildAssignmentTabs();
    static void ClearFunctionFromAssignmentTabs(XmlFunctionQt* shortcut);
    static void ReInitSelectedFunctionTabs();
    static void RemoveFunctionFromEditorCombobox(XmlFunctionQt* shortcut);
    static void RenameFunctionInViews(const QString& functionId, const QString& newName);
    // Checks the keyboard-layout action with that text (no match: nothing).
    static void CheckLayoutAction(const QString& name);

    // ---- what the drag-and-drop panes and the pages look up ----------------
    QWidget* GetShortcutManagerPage() const { return m_ShortcutManagerPage; }
    QWidget* GetActionAssignerPage() const { return m_ActionAssignerPage; }
    QWidget* GetProfileManagerPage() const { return m_ProfileManagerPage; }
    const QMap<QString, QWidget*>& GetPageMap() const { return m_PageMap; }
    const QMap<QString, DDTabWidget*>& GetTabWidgetMap() const { return m_TabWidgetMap; }
    QTabWidget* GetMainTabWidget() const { return m_MainTabWidget; }
    DDTabWidget* GetLeftTabWidget() const { return m_LeftTabWidget; }
    DDTabWidget* GetRightTabWidget() const { return m_RightTabWidget; }
    QSplitter* GetSplitter() const { return m_Splitter; }
    ProfileTab* GetProfileTab() const { return m_ProfileTab; }
    FunctionsTab* GetFunctionsTab() const { return m_FunctionsTab; }
    WheelEventsTab* GetWheelEventsTab() const { return m_WheelEventsTab; }
    ShortCutsWidget* GetShortCutsWidget() const { return m_ShortCutsWidget; }
    ProfilesListWidget* GetProfilesListWidget() const { return m_ProfilesListWidget; }
    ActionAssignerWidget* GetActionAssignerWidget() const { return m_ActionAssignerWidget; }
    QToolButton* GetStaysOnTopButton() const { return m_StaysOnTop; }
    QToolButton* GetSincTabsButton() const { return m_SincTabs; }
    QMenuBar* GetMenuBar() const { return m_MenuBar; }
    const QList<QAction*>& GetLayoutActions() const { return m_LayoutActions; }
    // The assignment pages of the middle pane, in tab order.
    QList<QWidget*> AssignmentPages() const;

signals:
    void AddNewFunctionSignal();
    void AddNewProfileSignal();
    void LoadProfileSignal();
    void ZipExportProfile();
    void ZipImportProfile();

public slots:
    void ActionGroupLayoutsTriggered();
    void tabCloseRequested(int index);
    void SincToggled(bool on);
    void StayTopToggled(bool on);
    void currentMainTabsChanged(int index);
    void currentManagerTabsChanged(int index);
    void SwitchPanels();

    // ---- menus -------------------------------------------------------------
    void OnMenuTriggered(QAction* action);
    void MenuSaveAllProfilesAboutToShow();
    void MenuSaveAllShortcutsAboutToShow();
    void UpdateSaveAllMenus();
    void UpdateRebuildMenuAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildAssignmentPages(XmlProfileQt* profile, bool attributes);
    void RemoveAssignmentPages();
    void DoCheckLayoutAction(const QString& name);
    void DoReInitViews(const QString& layoutName, int mode);
    void DoReInitLists();
    void DoRebuildAssignmentTabs();
    void DoClearFunctionFromAssignmentTabs(XmlFunctionQt* shortcut);
    void DoReInitSelectedFunctionTabs();
    void DoRemoveFunctionFromEditorCombobox(XmlFunctionQt* shortcut);
    void DoRenameFunctionInViews(const QString& functionId, const QString& newName);

    QTabWidget* m_MainTabWidget = nullptr;
    ProfileTab* m_ProfileTab = nullptr;
    FunctionsTab* m_FunctionsTab = nullptr;
    WheelEventsTab* m_WheelEventsTab = nullptr;
    ShortCutsWidget* m_ShortCutsWidget = nullptr;
    ProfilesListWidget* m_ProfilesListWidget = nullptr;
    ActionAssignerWidget* m_ActionAssignerWidget = nullptr;
    QActionGroup* m_LayoutGroup = nullptr;
    QAction* m_AboutAction = nullptr;
    QAction* m_RebuildMenuAction = nullptr;
    QMenuBar* m_MenuBar = nullptr;
    QMenu* m_FileMenu = nullptr;     // string id 117
    QMenu* m_EditMenu = nullptr;     // string id 120
    QMenu* m_ToolsMenu = nullptr;    // string id 118
    QMenu* m_HelpMenu = nullptr;     // string id 122
    QMenu* m_LayoutsMenu = nullptr;  // string id 137
    QMenu* m_SaveProfilesMenu = nullptr;  // submenu 124
    QMenu* m_SaveShortcutsMenu = nullptr; // submenu 126
    QList<QAction*> m_LayoutActions;
    QToolButton* m_StaysOnTop = nullptr;
    QToolButton* m_SincTabs = nullptr;
    DDTabWidget* m_LeftTabWidget = nullptr;
    QWidget* m_ShortcutManagerPage = nullptr;
    QWidget* m_ActionAssignerPage = nullptr;
    QWidget* m_ProfileManagerPage = nullptr;
    QSplitter* m_Splitter = nullptr;
    DDTabWidget* m_RightTabWidget = nullptr;
    QMap<QString, QWidget*> m_PageMap;
    QMap<QString, DDTabWidget*> m_TabWidgetMap;
};

} // namespace ValdruneQt
