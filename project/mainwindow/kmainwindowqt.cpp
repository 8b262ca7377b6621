/*
 * Builds the application's single main window and keeps its views in step with the document store.
 * OpenMainWindow creates the window, publishes it in mainWindow, shows it and centres it; from
 * then on menu actions reach OnMenuTriggered by a number stored in each action, and tab changes in
 * one pane may switch the other. Code elsewhere asks for refreshes through static functions, which
 * pass the call to the matching Do... method of the live window and do nothing when there is none.
 * The middle pane holds three fixed pages followed by one assignment page per open key of the
 * selected profile. Those pages are rebuilt rather than patched when the layout or profile
 * changes, and they are recognised by object name.
 */
#include "kmainwindowqt.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "kaboutqt.h"
#include "kactionassignermanagerwidget.h"
#include "kactionassignerwidget.h"
#include "kassignmenttab.h"
#include "kddtabwidget.h"
#include "kdialogseam.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kfunctionstabcardwidget.h"
#include "kfunctionversions.h"
#include "kimports.h"
#include "kkeyboardlayoutqt.h"
#include "koptionswidget.h"
#include "kprofilesmanagerwidget.h"
#include "kprofileslistwidget.h"
#include "kprofiletab.h"
#include "kprofiletabcardwidget.h"
#include "kshortcutsmanagerwidget.h"
#include "kshortcutswidget.h"
#include "kvaldrune.h"
#include "kwheeleventstab.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"
#include "pmax.h"
#include "pmax_actions.h"

namespace ValdruneQt {

// Null until the constructor has returned, so the static refresh functions have no effect while
// the window is being built. closeEvent and the destructor reset it; code that may run events in
// between has to test it again.
MainWindowQt* mainWindow = nullptr;

namespace {

// The mark of an assignment page. Code that finds this object name on a page casts it to
// AssignmentTab without a further check, so no other kind of page in the middle pane may carry it.
const QString kAssignmentTabName = QStringLiteral("ValdruneQt::AssignmentTab");
const QString kShortcutManager = QStringLiteral("Shortcut Manager");
const QString kProfileManager = QStringLiteral("Profile Manager");
const QString kActionAssigner = QStringLiteral("Action Assigner");
const QString kLogo = QStringLiteral(":/Logo/Resources/Valdrune_FINAL_transparent.png");
const QString kXmlFilter = QStringLiteral("Xml files (*.xml)");

// Set while ReInitViews runs, and while a tab-sync slot acts.
bool reInitRunning = false;
bool tabSyncRunning = false;

// Each number has two uses: AddCommand fetches the label with it, and OnMenuTriggered dispatches
// on it. IDS_OPTIONS and IDS_REBUILD_MENU also serve as the bounds of the accepted range, so a new
// command needs a number from 118 to 161, or the range test there must be widened.
enum MenuCommand {
    IDS_OPTIONS = 118,
    IDS_ABOUT = 119,
    IDS_SAVE_CURRENT_PROFILE = 123,
    IDS_SAVE_ALL_PROFILES = 124,
    IDS_SAVE_CURRENT_SHORTCUT = 125,
    IDS_SAVE_ALL_SHORTCUTS = 126,
    IDS_EXPORT_CURRENT_PROFILE = 127,
    IDS_EXPORT_CURRENT_SHORTCUT = 128,
    IDS_LOAD_PROFILE = 129,
    IDS_OPEN_SHORTCUT = 130,
    IDS_SAVE_LISTED_PROFILES = 141,
    IDS_SAVE_LISTED_SHORTCUTS = 142,
    IDS_SAVE_ONE_SHORTCUT = 143,
    IDS_SAVE_ONE_PROFILE = 144,
    IDS_FIX_MACROS = 147,
    IDS_NEW_SHORTCUT = 150,
    IDS_ZIP_EXPORT_PROFILE = 151,
    IDS_ZIP_IMPORT_PROFILE = 152,
    IDS_REBUILD_MENU = 161,
};

// The command number travels in the action's "what's this" text, for example "150" for
// IDS_NEW_SHORTCUT, and OnMenuTriggered turns it back into a number. The menu owns the action, so
// clearing the menu also deletes it.
QAction* AddCommand(QMenu* menu, int id)
{
    QAction* action = menu->addAction(GetQString(id));
    action->setWhatsThis(QString::number(id));
    return action;
}

// Protection goes by the "time" property and not by the name, so renaming a profile does not
// change the answer.
bool IsProtected(const XmlProfileQt* profile)
{
    return ProtectedProfileIds.contains(profile->GetProperty(QStringLiteral("time")));
}

// Null is accepted, which lets callers pass a failed cast or a missing selection straight in. A
// protected profile is skipped without a message.
void SaveProfileUnlessProtected(XmlProfileQt* profile)
{
    if (profile && !IsProtected(profile))
        profile->Save();
}

QString DesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void SetPageAttributes(QWidget* widget)
{
    widget->setAttribute(Qt::WA_NoSystemBackground);
    widget->setAttribute(Qt::WA_TranslucentBackground);
#ifdef Q_OS_WIN
    // Elsewhere a widget that paints on screen gets no paint engine and
    // stays black.
    widget->setAttribute(Qt::WA_PaintOnScreen);
#endif
}

// A header frame and an inner tab widget with one tab holding the list.
QWidget* BuildManagerPage(QFrame* header, const QString& headerName, const QString& tabsName,
                          const QString& tabText, QWidget* list, const QString& listName)
{
    // The page starts without a parent and belongs to the tab widget it is later added to. The
    // header and the list are reparented here, by the layout and by the inner tab widget, so the
    // page deletes them with itself.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    header->setObjectName(headerName);
    header->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    header->setMinimumSize(ScaleToScreen(350), ScaleToScreen(60));
    header->setMaximumHeight(ScaleToScreen(148));
    header->setFrameShape(QFrame::Box);
    header->setLineWidth(1);
    layout->addWidget(header);
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName(tabsName);
    tabs->setMinimumSize(ScaleToScreen(350), ScaleToScreen(50));
    list->setObjectName(listName);
    tabs->addTab(list, tabText);
    layout->addWidget(tabs);
    return page;
}

// The style decides on which side of a tab its close button sits, so both sides are tried; the
// side without a button returns null.
void HideCloseButtons(QTabBar* bar, int index)
{
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget* button = bar->tabButton(index, side))
            button->hide();
    }
}

} // namespace

// A second call only raises the existing window. The pointer is tested again after events have
// been delivered, because handling them may close the window.
void OpenMainWindow()
{
    if (mainWindow) {
        mainWindow->raise();
        return;
    }
    mainWindow = new MainWindowQt();
    // The handler looks at the global pointer when it runs instead of capturing this window, so it
    // does nothing once the window has closed and reaches the new one after a reopening.
    Valdrune::SetCloseMainWindowHandler([] {
        if (mainWindow)
            mainWindow->close();
    });
    // This works on the global pointer, so it has to come after the assignment above.
    MainWindowQt::ApplySettingsAndShow();
    // The window is centred at the size it has once its layout has settled:
    // pending layout passes (the keyboard fixes its height from its width)
    // run first, until the size holds.
    for (int pass = 0; pass < 8 && mainWindow; ++pass) {
        // Eight passes are the upper limit, so a layout that keeps changing its size cannot hold
        // up the opening. Only layout requests are delivered, and the loop ends at the first pass
        // that leaves the size alone.
        const QSize before = mainWindow->size();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (mainWindow && mainWindow->size() == before)
            break;
    }
    if (!mainWindow)
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred; a window larger than the screen keeps its top-left corner
        // (the menus, the manager pages) on the screen.
        const QRect available = screen->availableGeometry();
        // For example, a 2000x1100 window on an available area of 1920x1040 at (0, 0) is first
        // aligned to (-40, -30). The two moves then shift it to (0, 0) and keep its size. A window
        // that fits is not moved by them.
        QRect rect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, mainWindow->size(), available);
        rect.moveLeft(std::max(rect.left(), available.left()));
        rect.moveTop(std::max(rect.top(), available.top()));
        mainWindow->setGeometry(rect);
    }
}

// ---- construction ------------------------------------------------------------

MainWindowQt::MainWindowQt() : QMainWindow(nullptr)
{
    // The table outlives a window, so texts left from an earlier one are dropped before the views
    // are built. DoReInitViews takes an empty table as a reason to leave the keyboard as it is.
    KeyTextTable.clear();
    setWindowTitle(QStringLiteral("Valdrune"));

    // Menus and keyboard layouts.
    BuildMenus();

    // Left pane with the manager pages.
    m_Splitter = new QSplitter(Qt::Horizontal, this);
    m_LeftTabWidget = new DDTabWidget(this);
    m_LeftTabWidget->setObjectName(QStringLiteral("leftMainTabWidget"));
    m_TabWidgetMap.insert(m_LeftTabWidget->GetId(), m_LeftTabWidget);

    auto* shortcutsHeader = new ShortCutsManagerWidget;
    m_ShortCutsWidget = new ShortCutsWidget;
    m_ShortcutManagerPage = BuildManagerPage(shortcutsHeader, QStringLiteral("tabWidgetShortCutsManagerTab"),
                                             QStringLiteral("tabWidgetShortCuts"), QStringLiteral("Shortcuts"),
                                             m_ShortCutsWidget, QStringLiteral("tabWidgetShortCutsTab"));
    m_PageMap.insert(kShortcutManager, m_ShortcutManagerPage);
    m_LeftTabWidget->addTab(m_ShortcutManagerPage, kShortcutManager);
    m_Splitter->addWidget(m_LeftTabWidget);

    auto* profilesHeader = new ProfilesManagerWidget;
    m_ProfilesListWidget = new ProfilesListWidget;
    m_ProfileManagerPage = BuildManagerPage(profilesHeader, QStringLiteral("tabWidgetProfilesManagerTab"),
                                            QStringLiteral("tabWidgetProfiles"), QStringLiteral("Profiles"),
                                            m_ProfilesListWidget, QStringLiteral("tabWidgetProfilesTab"));
    m_LeftTabWidget->addTab(m_ProfileManagerPage, kProfileManager);

    auto* assignerHeader = new ActionAssignerManagerWidget;
    m_ActionAssignerWidget = new ActionAssignerWidget;
    m_ActionAssignerPage = BuildManagerPage(assignerHeader, QStringLiteral("tabWidgetActionAssignerManagerTab"),
                                            QStringLiteral("tabWidgetActionAssigner"),
                                            QStringLiteral("ActionAssigners"), m_ActionAssignerWidget,
                                            QStringLiteral("tabWidgetActionAssignerTab"));
    m_PageMap.insert(kActionAssigner, m_ActionAssignerPage);
    m_LeftTabWidget->addTab(m_ActionAssignerPage, kActionAssigner);

    // Middle pane.
    m_ProfileTab = new ProfileTab(this);
    m_MainTabWidget = new QTabWidget;
    m_MainTabWidget->setDocumentMode(true);
    m_FunctionsTab = new FunctionsTab;
    m_FunctionsTab->setParent(this);
    m_WheelEventsTab = new WheelEventsTab;
    m_WheelEventsTab->setParent(this);
    m_MainTabWidget->addTab(m_ProfileTab, QStringLiteral(" Profile"));
    m_MainTabWidget->addTab(m_FunctionsTab, QStringLiteral(" Shortcut Editor"));
    m_MainTabWidget->addTab(m_WheelEventsTab, QStringLiteral(" WheelCtrl"));
    SetPageAttributes(m_ProfileTab);
    SetPageAttributes(m_FunctionsTab);
    SetPageAttributes(m_MainTabWidget);

    // The assignment pages come after the three fixed pages, which therefore keep the indexes 0 to
    // 2. The loop that hides close buttons and the page count test in DoRenameFunctionInViews both
    // rely on this order.
    BuildAssignmentPages(Valdrune::GetSelectedProfile(), true);

    m_Splitter->addWidget(m_MainTabWidget);
    // The user can drag the side panes shut, but not the middle one.
    m_Splitter->setCollapsible(m_Splitter->indexOf(m_MainTabWidget), false);
    // The two values are weights, not pixels: the splitter shares out its real width in
    // proportion, here half to each of the two panes present so far.
    m_Splitter->setSizes({1, 1});
    setCentralWidget(m_Splitter);
    // Switching this on gives a close button to the tabs already there and to those added later.
    // The three fixed pages must stay, so their buttons are hidden right afterwards.
    m_MainTabWidget->setTabsClosable(true);
    for (int i = 0; i < 3; ++i)
        HideCloseButtons(m_MainTabWidget->tabBar(), i);

    // Pin button.
    m_StaysOnTop = new QToolButton(this);
    QIcon pin;
    pin.addFile(QStringLiteral(":/Icons/24x24/UI/Icons/ValdrunePin_On-24x24.png"),
                QSize(ScaleToScreen(36), ScaleToScreen(36)), QIcon::Normal, QIcon::On);
    pin.addFile(QStringLiteral(":/Icons/24x24/UI/Icons/ValdrunePin_Off-24x24.png"),
                QSize(ScaleToScreen(36), ScaleToScreen(36)), QIcon::Normal, QIcon::Off);
    m_StaysOnTop->setIcon(pin);
    m_StaysOnTop->setIconSize(QSize(ScaleToScreen(36), ScaleToScreen(36)));
    m_StaysOnTop->setCheckable(true);
    m_StaysOnTop->setStyleSheet(QStringLiteral("background:transparent"));
    m_StaysOnTop->setObjectName(QStringLiteral("m_StaysOnTop"));
    m_StaysOnTop->setAutoRaise(true);
    m_StaysOnTop->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A first position only, about two thirds along the top edge: with the corner at x = 900 the
    // button starts at 900 - 300 = 600. paintEvent later moves it next to the logo.
    const QPoint corner = rect().topRight();
    m_StaysOnTop->setGeometry(corner.x() - corner.x() / 3, corner.y() + ScaleToScreen(32), ScaleToScreen(36),
                              ScaleToScreen(36));

    // Tab-sync button in the left pane's corner.
    m_SincTabs = new QToolButton(this);
    QIcon sync;
    sync.addFile(QStringLiteral(":/Icons/32x32/UI/Icons/ValdruneSyncOn_32x32.png"),
                 QSize(ScaleToScreen(32), ScaleToScreen(32)), QIcon::Normal, QIcon::On);
    sync.addFile(QStringLiteral(":/Icons/32x32/UI/Icons/ValdruneSyncOff_32x32.png"),
                 QSize(ScaleToScreen(32), ScaleToScreen(32)), QIcon::Normal, QIcon::Off);
    m_SincTabs->setIcon(sync);
    m_SincTabs->setIconSize(QSize(ScaleToScreen(32), ScaleToScreen(32)));
    m_SincTabs->setCheckable(true);
    m_SincTabs->setStyleSheet(QStringLiteral("background:transparent"));
    m_SincTabs->setObjectName(QStringLiteral("m_SincTabs"));
    m_SincTabs->setAutoRaise(true);
    m_SincTabs->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The tab widget takes the button over as its child, although it was created with the window
    // as parent.
    m_LeftTabWidget->setCornerWidget(m_SincTabs, Qt::TopRightCorner);
    m_LeftTabWidget->setAcceptDrops(true);
    m_LeftTabWidget->tabBar()->setMouseTracking(true);

    // Right pane, empty.
    m_RightTabWidget = new DDTabWidget(this);
    m_RightTabWidget->setObjectName(QStringLiteral("rightPanelTabWidget"));
    m_TabWidgetMap.insert(m_RightTabWidget->GetId(), m_RightTabWidget);
    m_Splitter->addWidget(m_RightTabWidget);
    m_RightTabWidget->setAcceptDrops(true);
    m_RightTabWidget->tabBar()->setMouseTracking(true);

    // Connections.
    connect(m_SincTabs, &QToolButton::clicked, this, &MainWindowQt::SincToggled);
    connect(m_StaysOnTop, &QToolButton::clicked, this, &MainWindowQt::StayTopToggled);
    connect(m_MainTabWidget, &QTabWidget::tabCloseRequested, this, &MainWindowQt::tabCloseRequested);
    // The group's triggered signal comes from a user's choice and not from setChecked, so
    // DoCheckLayoutAction can move the check mark without starting another refresh.
    connect(m_LayoutGroup, &QActionGroup::triggered, this, &MainWindowQt::ActionGroupLayoutsTriggered);
    // These commands are passed on as signals of the window, and the tab that owns the work
    // carries them out. While DoReInitViews has the window's signals blocked, they do not arrive.
    connect(this, &MainWindowQt::AddNewFunctionSignal, m_FunctionsTab, &FunctionsTab::AddNewFunctionSignal);
    connect(this, &MainWindowQt::AddNewProfileSignal, m_ProfileTab, &ProfileTab::AddNewProfileSignal);
    connect(this, &MainWindowQt::LoadProfileSignal, m_ProfileTab, &ProfileTab::LoadProfileSignal);
    connect(this, &MainWindowQt::ZipExportProfile, m_ProfileTab, &ProfileTab::ZipExportProfile);
    connect(this, &MainWindowQt::ZipImportProfile, m_ProfileTab, &ProfileTab::ZipImportProfile);
    // The menu bar reports the actions of its submenus too, so this one slot also serves the
    // entries that are created each time a save list opens.
    connect(m_MenuBar, &QMenuBar::triggered, this, &MainWindowQt::OnMenuTriggered);
    // Enabled states and save lists are worked out at the moment a menu opens, so changes to the
    // store need not notify the menus.
    connect(m_FileMenu, &QMenu::aboutToShow, this, &MainWindowQt::UpdateSaveAllMenus);
    connect(m_ToolsMenu, &QMenu::aboutToShow, this, &MainWindowQt::UpdateRebuildMenuAction);
    connect(m_SaveProfilesMenu, &QMenu::aboutToShow, this, &MainWindowQt::MenuSaveAllProfilesAboutToShow);
    connect(m_SaveShortcutsMenu, &QMenu::aboutToShow, this, &MainWindowQt::MenuSaveAllShortcutsAboutToShow);
    connect(m_MainTabWidget, &QTabWidget::currentChanged, this, &MainWindowQt::currentMainTabsChanged);
    connect(m_LeftTabWidget, &QTabWidget::currentChanged, this, &MainWindowQt::currentManagerTabsChanged);

    // The views start filled.
    m_ShortCutsWidget->ReInitList();
    m_ProfilesListWidget->ReInitList();
    m_ProfileTab->ReInitTab();
    m_FunctionsTab->ReInitTab();
    m_WheelEventsTab->ReInitTab();
}

// The comparison matters because a closed window is deleted later, from the event loop. By then a
// new window may have been opened, and its pointer must not be cleared by the old one.
MainWindowQt::~MainWindowQt()
{
    if (mainWindow == this)
        mainWindow = nullptr;
}

// Runs before the rest of the constructor, which connects to the menus and to the layout group
// made here. The two save submenus stay empty until they are about to show.
void MainWindowQt::BuildMenus()
{
    m_MenuBar = new QMenuBar(this);
    m_MenuBar->setObjectName(QStringLiteral("menubar"));
    m_MenuBar->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    m_MenuBar->setGeometry(0, 0, ScaleToScreen(600), ScaleToScreen(21));

    m_FileMenu = m_MenuBar->addMenu(GetQString(117));
    AddCommand(m_FileMenu, IDS_NEW_SHORTCUT);
    m_FileMenu->addSeparator();
    AddCommand(m_FileMenu, IDS_LOAD_PROFILE);
    AddCommand(m_FileMenu, IDS_OPEN_SHORTCUT);
    m_FileMenu->addSeparator();
    AddCommand(m_FileMenu, IDS_SAVE_CURRENT_PROFILE);
    m_SaveProfilesMenu = new QMenu(GetQString(IDS_SAVE_ALL_PROFILES), m_MenuBar);
    m_SaveProfilesMenu->setWhatsThis(QString::number(IDS_SAVE_ALL_PROFILES));
    m_FileMenu->addAction(m_SaveProfilesMenu->menuAction());
    m_FileMenu->addSeparator();
    AddCommand(m_FileMenu, IDS_SAVE_CURRENT_SHORTCUT);
    m_SaveShortcutsMenu = m_FileMenu->addMenu(GetQString(IDS_SAVE_ALL_SHORTCUTS));
    m_SaveShortcutsMenu->setWhatsThis(QString::number(IDS_SAVE_ALL_SHORTCUTS));
    m_FileMenu->addSeparator();
    AddCommand(m_FileMenu, IDS_EXPORT_CURRENT_PROFILE);
    AddCommand(m_FileMenu, IDS_EXPORT_CURRENT_SHORTCUT);
    m_FileMenu->addSeparator();
    AddCommand(m_FileMenu, IDS_ZIP_EXPORT_PROFILE);
    AddCommand(m_FileMenu, IDS_ZIP_IMPORT_PROFILE);

    m_EditMenu = m_MenuBar->addMenu(GetQString(120));

    m_ToolsMenu = m_MenuBar->addMenu(GetQString(118));
    AddCommand(m_ToolsMenu, IDS_OPTIONS);
    m_ToolsMenu->addSeparator();
    // Kept in a member because UpdateRebuildMenuAction enables or disables it whenever the Tools
    // menu opens.
    m_RebuildMenuAction = AddCommand(m_ToolsMenu, IDS_REBUILD_MENU);
    m_ToolsMenu->addSeparator();
    AddCommand(m_ToolsMenu, IDS_FIX_MACROS);

    m_HelpMenu = m_MenuBar->addMenu(GetQString(122));
    m_AboutAction = AddCommand(m_HelpMenu, IDS_ABOUT);

    m_LayoutsMenu = m_MenuBar->addMenu(GetQString(137));
    m_LayoutGroup = new QActionGroup(this);
    m_LayoutGroup->setExclusive(true);
    // The action's text is the layout name itself, and that same text is later used to look the
    // layout up, so it must not be decorated or translated. Creating an action with the group as
    // parent also adds it to the group.
    const QStringList names = Valdrune::GetLayoutNames().keys();
    for (const QString& name : names) {
        auto* action = new QAction(name, m_LayoutGroup);
        action->setCheckable(true);
        m_LayoutActions.append(action);
    }
    // A default that the selected profile's layout replaces below. If that profile names a layout
    // not in the menu, the first entry stays checked.
    if (!m_LayoutActions.isEmpty())
        m_LayoutActions.first()->setChecked(true);
    m_LayoutsMenu->addActions(m_LayoutActions);
    // The member is called directly because the static CheckLayoutAction would find no window yet.
    if (XmlProfileQt* profile = Valdrune::GetSelectedProfile())
        DoCheckLayoutAction(profile->GetProperty(QStringLiteral("layout")));

    // On platforms with a system-wide menu bar, such as macOS, this keeps the menus inside the
    // window.
    m_MenuBar->setNativeMenuBar(false);
    setMenuBar(m_MenuBar);
    m_MenuBar->setVisible(true);
}

// Appends one page for each open key and removes nothing, so a rebuild has to call
// RemoveAssignmentPages first or the pages would double. A null profile adds none. With attributes
// false the pages keep their ordinary background handling.
void MainWindowQt::BuildAssignmentPages(XmlProfileQt* profile, bool attributes)
{
    if (!profile)
        return;
    const QString time = profile->GetProperty(QStringLiteral("time"));
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    for (int keyId : profile->GetOpenKeys()) {
        auto* page = new AssignmentTab;
        if (attributes)
            SetPageAttributes(page);
        page->SetProfileTime(time);
        page->SetKeyId(keyId);
        // The key's text comes from the current layout: a key with the text "A" gives a title
        // beginning " [ A ] - ". Without a layout the brackets stay blank. Since titles are set
        // only here, a change of layout calls for new pages.
        const QString keyText = layout ? layout->GetKeyText(keyId) : QString();
        m_MainTabWidget->addTab(page, QStringLiteral(" [ ") + keyText + QStringLiteral(" ]") + QStringLiteral(" - ") +
                                          GetQString(116));
    }
}

void MainWindowQt::RemoveAssignmentPages()
{
    // Going from the end keeps the indexes still to be visited valid. Counting upwards with pages
    // at 3 and 4, removing 3 would move the other page to 3 and the next step would miss it.
    for (int i = m_MainTabWidget->count() - 1; i >= 0; --i) {
        QWidget* page = m_MainTabWidget->widget(i);
        if (!page || page->objectName() != kAssignmentTabName)
            continue;
        // This only takes the page out of the tab widget; the page object itself lives on and must
        // be disposed of separately.
        m_MainTabWidget->removeTab(i);
        // The page may hold the button whose slot is running: it goes once
        // control is back in the event loop, and is no longer found by name.
        page->setObjectName(QString());
        page->hide();
        page->deleteLater();
    }
}

QList<QWidget*> MainWindowQt::AssignmentPages() const
{
    // The list is a copy of the pointers, so callers can loop over it while they change the pages.
    // It skips pages already on their way to deletion, whose name was blanked.
    QList<QWidget*> pages;
    for (int i = 0; i < m_MainTabWidget->count(); ++i) {
        QWidget* page = m_MainTabWidget->widget(i);
        if (page && page->objectName() == kAssignmentTabName)
            pages.append(page);
    }
    return pages;
}

// ---- showing, pin and tab sync ---------------------------------------------------

void MainWindowQt::ApplySettingsAndShow()
{
    if (!mainWindow)
        return;
    // These values hold when there are no stored settings: not on top, and tab sync on.
    bool stayOnTop = false;
    bool tabSync = true;
    if (XmlValdruneQt* settings = Valdrune::GetMainSettings()) {
        stayOnTop = settings->GetMainTopmost();
        tabSync = settings->GetMainTabsSync();
    }
    // Changing a window flag hides a window that is already visible, so the call to show has to
    // come after it.
    mainWindow->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    mainWindow->m_StaysOnTop->setChecked(stayOnTop);
    mainWindow->m_SincTabs->setChecked(tabSync);
    mainWindow->show();
}

void MainWindowQt::StayTopToggled(bool on)
{
    // Qt hides the window when the flag changes; without the show at the end, a click on the pin
    // would make the window vanish.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (XmlValdruneQt* settings = Valdrune::GetMainSettings())
        settings->SetMainTopmost(on);
    show();
}

// Only stores the choice. The sync slots read the button itself, so switching sync on does not
// line the panes up until the next tab change.
void MainWindowQt::SincToggled(bool on)
{
    if (XmlValdruneQt* settings = Valdrune::GetMainSettings())
        settings->SetMainTabsSync(on);
}

// The Shortcut Editor brings up the Action Assigner on the left, and the Profile page brings up
// the Shortcut Manager. The WheelCtrl page and the assignment pages leave the left pane as it is.
void MainWindowQt::currentMainTabsChanged(int)
{
    if (!m_SincTabs || !m_SincTabs->isChecked() || tabSyncRunning)
        return;
    tabSyncRunning = true;
    QWidget* middle = m_MainTabWidget->currentWidget();
    // setCurrentWidget needs a page that is in this tab widget, so a page that is not in the left
    // pane is passed over.
    if (middle == m_FunctionsTab && m_LeftTabWidget->currentWidget() != m_ActionAssignerPage &&
        m_LeftTabWidget->indexOf(m_ActionAssignerPage) >= 0)
        m_LeftTabWidget->setCurrentWidget(m_ActionAssignerPage);
    if (middle == m_ProfileTab && m_LeftTabWidget->currentWidget() != m_ShortcutManagerPage &&
        m_LeftTabWidget->indexOf(m_ShortcutManagerPage) >= 0)
        m_LeftTabWidget->setCurrentWidget(m_ShortcutManagerPage);
    tabSyncRunning = false;
}

// This is not the exact reverse of the other slot: both the Shortcut Manager and the Profile
// Manager lead to the Profile page. The current widget is null when the left pane has no tabs.
void MainWindowQt::currentManagerTabsChanged(int)
{
    if (!m_SincTabs || !m_SincTabs->isChecked() || tabSyncRunning)
        return;
    // setCurrentWidget emits currentChanged before it returns. Without the flag, choosing the
    // Profile Manager would switch the middle to the Profile page, whose slot would then replace
    // the Profile Manager with the Shortcut Manager.
    tabSyncRunning = true;
    QWidget* left = m_LeftTabWidget->currentWidget();
    if (left && left == m_ActionAssignerPage && m_MainTabWidget->currentWidget() != m_FunctionsTab)
        m_MainTabWidget->setCurrentWidget(m_FunctionsTab);
    if (left && (left == m_ShortcutManagerPage || left == m_ProfileManagerPage) &&
        m_MainTabWidget->currentWidget() != m_ProfileTab)
        m_MainTabWidget->setCurrentWidget(m_ProfileTab);
    tabSyncRunning = false;
}

// Swaps the first two panes; a third one stays where it is. Inserting a widget the splitter
// already holds moves it.
void MainWindowQt::SwitchPanels()
{
    QWidget* second = m_Splitter->widget(1);
    if (!second)
        return;
    // Both flags are read before the move, because afterwards the indexes mean the other pane.
    // With a collapsible left pane and a fixed middle one, index 0 ends up fixed and index 1
    // collapsible, so each pane keeps its own setting.
    const bool first = m_Splitter->isCollapsible(0);
    const bool secondCollapsible = m_Splitter->isCollapsible(1);
    m_Splitter->insertWidget(0, second);
    m_Splitter->setCollapsible(0, secondCollapsible);
    m_Splitter->setCollapsible(1, first);
}

// Fixed pages are ignored here even if a request reaches them.
void MainWindowQt::tabCloseRequested(int index)
{
    QWidget* page = m_MainTabWidget->widget(index);
    if (!page || page->objectName() != kAssignmentTabName)
        return;
    // The key is marked as closed in the profile while the page can still be asked for its key id.
    // BuildAssignmentPages goes by the profile's open keys, not by the tabs on show.
    if (XmlProfileQt* profile = Valdrune::GetSelectedProfile())
        profile->SetOpen(static_cast<AssignmentTab*>(page)->GetKeyId(), false);
    m_MainTabWidget->removeTab(index);
    // As in RemoveAssignmentPages, the page loses its name at once and is deleted only when
    // control is back in the event loop.
    page->setObjectName(QString());
    page->hide();
    page->deleteLater();
}

// The layout mode is the one in which DoReInitViews also makes the chosen layout the current one.
void MainWindowQt::ActionGroupLayoutsTriggered()
{
    QAction* checked = m_LayoutGroup->checkedAction();
    if (checked)
        ReInitViews(checked->text(), eReInitLayout);
}

// ---- painting and closing ------------------------------------------------------

void MainWindowQt::paintEvent(QPaintEvent* event)
{
    // Scaled stand-by measures, used as long as the widgets they are derived from do not exist.
    int top = ScaleToScreen(32);
    int half = ScaleToScreen(8);
    if (m_MenuBar && m_MainTabWidget) {
        // The logo starts at mid-height of the tab bar. A bar 30 high at y = 0 gives half = 15 and
        // top = 15.
        half = m_MainTabWidget->tabBar()->height() / 2;
        top = qAbs(m_MainTabWidget->tabBar()->pos().y()) + half;
    }
    int size = ScaleToScreen(160) - half;
    if (m_ProfileTab && m_ProfileTab->GetCard()) {
        QWidget* card = m_ProfileTab->GetCard();
        // The height reaches from there to the lower edge of the profile card: a card at y = 10
        // with a height of 200 gives 10 + 200 - 15 = 195. A result of zero or less skips the
        // drawing.
        size = qAbs(card->pos().y()) + card->height() - half;
    }
    if (m_MainTabWidget && size > 0) {
        // The image is scaled to cover the square, so one side may be longer than size. That is
        // why the position below is worked out from the real width of the logo.
        const QPixmap logo = QPixmap(kLogo).scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const int x = m_MainTabWidget->pos().x() + m_MainTabWidget->width() - 1;
        const int y = m_MainTabWidget->pos().y() + top;
        // The painter ends with this block, before the base class handles the event, so that two
        // painters are never active on the window at once.
        QPainter painter(this);
        painter.drawPixmap(x - logo.width() + ScaleToScreen(25), y, logo);
        // The pin button follows the logo from here; after construction no other code in this
        // class positions it.
        if (m_StaysOnTop)
            m_StaysOnTop->move(x - m_StaysOnTop->width() + ScaleToScreen(2), y - ScaleToScreen(4));
    }
    QMainWindow::paintEvent(event);
}

// The base handler is not needed for the arrangement of the panes, because Qt hands the resize
// event to the window's layout separately. The pin button is repositioned on painting.
void MainWindowQt::resizeEvent(QResizeEvent*) {}

// The window closes without a question and without saving documents.
void MainWindowQt::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Released at once and not on deletion, so refresh requests no longer reach a closing window
    // and OpenMainWindow can create a new one right away.
    if (mainWindow == this)
        mainWindow = nullptr;
    // Qt still uses the window after this handler returns.
    deleteLater();
}

// ---- menus -------------------------------------------------------------------

void MainWindowQt::OnMenuTriggered(QAction* action)
{
    if (!action)
        return;
    // Text that is missing or not a number becomes 0 and fails the range test below. The layout
    // actions, which carry no such text, are dropped this way and handled by their group alone.
    const int id = action->whatsThis().toInt(nullptr, 10);
    if (id < IDS_OPTIONS || id > IDS_REBUILD_MENU)
        return;
    switch (id) {
    case IDS_OPTIONS: {
        auto* options = new OptionsWidget(this);
        options->show();
        break;
    }
    case IDS_ABOUT: {
        auto* about = new kAboutQt;
        about->show();
        break;
    }
    case IDS_SAVE_CURRENT_PROFILE:
        SaveProfileUnlessProtected(Valdrune::GetSelectedProfile());
        break;
    case IDS_SAVE_CURRENT_SHORTCUT:
        // Shortcuts have no counterpart to the protected profiles, so they are saved without that
        // test.
        if (XmlFunctionQt* function = Valdrune::GetSelectedFunction())
            function->Save();
        break;
    case IDS_EXPORT_CURRENT_PROFILE: {
        XmlProfileQt* profile = Valdrune::GetSelectedProfile();
        if (!profile)
            break;
        const QString path = DialogSeam::GetSaveFileName(this, QStringLiteral("Export Current Profile"),
                                                         DesktopFolder(), kXmlFilter);
        // An empty path means that the dialog was cancelled. Exporting does not ask whether the
        // profile is protected, as it writes to the chosen path.
        if (!path.isEmpty())
            profile->SaveToFile(path);
        break;
    }
    case IDS_EXPORT_CURRENT_SHORTCUT: {
        XmlFunctionQt* function = Valdrune::GetSelectedFunction();
        if (!function)
            break;
        // The export text is put into a temporary document, so the selected shortcut keeps its own
        // content. The temporary is freed on leaving this case, also after a cancelled dialog.
        auto temporary = std::make_unique<XmlFunctionQt>(QString());
        const QString path = DialogSeam::GetSaveFileName(this, QStringLiteral("Export Current Shortcut"),
                                                         DesktopFolder(), kXmlFilter);
        if (!path.isEmpty()) {
            temporary->SetContent(GetExportText(*function, Valdrune::GetCustomScripts()));
            temporary->SaveToFile(path);
        }
        break;
    }
    case IDS_LOAD_PROFILE:
        emit LoadProfileSignal();
        break;
    case IDS_NEW_SHORTCUT:
        emit AddNewFunctionSignal();
        break;
    case IDS_ZIP_EXPORT_PROFILE:
        emit ZipExportProfile();
        break;
    case IDS_ZIP_IMPORT_PROFILE:
        emit ZipImportProfile();
        break;
    case IDS_OPEN_SHORTCUT: {
        const QString path = DialogSeam::GetOpenFileName(this, QStringLiteral("Open Valdrune Shortcut"),
                                                         DesktopFolder(), kXmlFilter);
        if (!path.isEmpty())
            ImportFunction(path);
        break;
    }
    case IDS_SAVE_LISTED_PROFILES: {
        // The list was attached to the action when the submenu last opened, and it holds the
        // profiles that had unsaved changes at that moment. An entry that fails the cast becomes
        // null, which the helper skips.
        const QVariantList profiles = action->data().toList();
        for (const QVariant& value : profiles)
            SaveProfileUnlessProtected(qobject_cast<XmlProfileQt*>(value.value<QObject*>()));
        break;
    }
    case IDS_SAVE_LISTED_SHORTCUTS: {
        const QVariantList functions = action->data().toList();
        for (const QVariant& value : functions) {
            if (auto* function = qobject_cast<XmlFunctionQt*>(value.value<QObject*>()))
                function->Save();
        }
        break;
    }
    case IDS_SAVE_ONE_SHORTCUT:
        if (auto* function = qobject_cast<XmlFunctionQt*>(action->data().value<QObject*>()))
            function->Save();
        break;
    case IDS_SAVE_ONE_PROFILE:
        SaveProfileUnlessProtected(qobject_cast<XmlProfileQt*>(action->data().value<QObject*>()));
        break;
    case IDS_FIX_MACROS:
        Valdrune::FixProfileMacros();
        break;
    case IDS_REBUILD_MENU: {
        // The macro is started by its category and name; the value it returns is not used.
        FPValue result;
        ExecuteMAXScriptScript(
            L"macros.run \"Valdrune Shortcuts\" \"Valdrune_Kestrabox_Shortcuts_RebuildMenu\"", false, &result, true);
        break;
    }
    // Numbers inside the range that have no case of their own end here, such as the ones that
    // merely label the two save submenus.
    default:
        break;
    }
}

// The menu is emptied on every opening because its entries hold plain pointers to documents, and
// the store may have changed since. Only profiles with unsaved changes are listed: of three
// profiles with one clean, two entries appear.
void MainWindowQt::MenuSaveAllProfilesAboutToShow()
{
    m_SaveProfilesMenu->clear();
    const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    if (!list || list->isEmpty())
        return;
    // Added first so that it stands at the top; its data can only be set after the loop has
    // collected the profiles.
    QAction* all = AddCommand(m_SaveProfilesMenu, IDS_SAVE_LISTED_PROFILES);
    m_SaveProfilesMenu->addSeparator();
    QVariantList listed;
    for (XmlProfileQt* profile : *list) {
        if (!profile || profile->IsClean())
            continue;
        QAction* entry = m_SaveProfilesMenu->addAction(profile->GetName());
        entry->setWhatsThis(QString::number(IDS_SAVE_ONE_PROFILE));
        // Stored as a QObject pointer because OnMenuTriggered asks the variant for exactly that
        // type and then casts it back to the document class.
        entry->setData(QVariant::fromValue<QObject*>(profile));
        listed.append(QVariant::fromValue<QObject*>(profile));
    }
    all->setData(listed);
    // When all profiles are clean, the entry is still shown but cannot be chosen.
    all->setEnabled(!listed.isEmpty());
}

// Works like the profile list above, with the shortcuts and their own command numbers.
void MainWindowQt::MenuSaveAllShortcutsAboutToShow()
{
    m_SaveShortcutsMenu->clear();
    const QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    if (!list || list->isEmpty())
        return;
    QAction* all = AddCommand(m_SaveShortcutsMenu, IDS_SAVE_LISTED_SHORTCUTS);
    m_SaveShortcutsMenu->addSeparator();
    QVariantList listed;
    for (XmlFunctionQt* function : *list) {
        if (!function || function->IsClean())
            continue;
        QAction* entry = m_SaveShortcutsMenu->addAction(function->GetProperty(QStringLiteral("name")));
        entry->setWhatsThis(QString::number(IDS_SAVE_ONE_SHORTCUT));
        entry->setData(QVariant::fromValue<QObject*>(function));
        listed.append(QVariant::fromValue<QObject*>(function));
    }
    all->setData(listed);
    all->setEnabled(!listed.isEmpty());
}

// Only an empty or missing list disables a submenu here. Whether anything needs saving is decided
// when the submenu itself opens.
void MainWindowQt::UpdateSaveAllMenus()
{
    const QVector<XmlProfileQt*>* profiles = Valdrune::GetProfilesList();
    const QVector<XmlFunctionQt*>* functions = Valdrune::GetFunctionsList();
    m_SaveProfilesMenu->menuAction()->setEnabled(profiles && !profiles->isEmpty());
    m_SaveShortcutsMenu->menuAction()->setEnabled(functions && !functions->isEmpty());
}

// The command is offered only when some menu reports a missing macro. The first such menu settles
// it; if the loop runs to its end, the command is disabled.
void MainWindowQt::UpdateRebuildMenuAction()
{
    if (!m_RebuildMenuAction)
        return;
    Interface* core = GetCOREInterface();
    IMenuManager* manager = core ? core->GetMenuManager() : nullptr;
    if (!manager) {
        m_RebuildMenuAction->setEnabled(false);
        return;
    }
    for (auto it = KestraboxCategoryMap.constBegin(); it != KestraboxCategoryMap.constEnd(); ++it) {
        // The wide string is kept in a local because the pointer passed to FindMenu points into
        // it.
        const std::wstring name = it.key().toStdWString();
        IMenu* menu = manager->FindMenu(name.c_str());
        // A pack menu that is gone or empty cannot say that it misses a macro.
        if (!menu || menu->NumItems() < 1)
            continue;
        // The first item stands for the whole menu; later items are not looked at. A missing item
        // or title counts as not missing a macro.
        IMenuItem* item = menu->GetItem(0);
        const MCHAR* title = item ? item->GetTitle() : nullptr;
        if (title && QString::fromWCharArray(title).contains(QStringLiteral("Missing:"))) {
            m_RebuildMenuAction->setEnabled(true);
            return;
        }
    }
    m_RebuildMenuAction->setEnabled(false);
}

// ---- refresh operations -------------------------------------------------------

void MainWindowQt::ReInitViews(const QString& layoutName, int mode)
{
    if (mainWindow)
        mainWindow->DoReInitViews(layoutName, mode);
}

void MainWindowQt::ReInitLists()
{
    if (mainWindow)
        mainWindow->DoReInitLists();
}

void MainWindowQt::RebuildAssignmentTabs()
{
    if (mainWindow)
        mainWindow->DoRebuildAssignmentTabs();
}

void MainWindowQt::ClearFunctionFromAssignmentTabs(XmlFunctionQt* shortcut)
{
    if (mainWindow)
        mainWindow->DoClearFunctionFromAssignmentTabs(shortcut);
}

void MainWindowQt::ReInitSelectedFunctionTabs()
{
    if (mainWindow)
        mainWindow->DoReInitSelectedFunctionTabs();
}

void MainWindowQt::RemoveFunctionFromEditorCombobox(XmlFunctionQt* shortcut)
{
    if (mainWindow)
        mainWindow->DoRemoveFunctionFromEditorCombobox(shortcut);
}

void MainWindowQt::RenameFunctionInViews(const QString& functionId, const QString& newName)
{
    if (mainWindow)
        mainWindow->DoRenameFunctionInViews(functionId, newName);
}

void MainWindowQt::CheckLayoutAction(const QString& name)
{
    if (mainWindow)
        mainWindow->DoCheckLayoutAction(name);
}

void MainWindowQt::DoCheckLayoutAction(const QString& name)
{
    // Nothing happens when the name is already checked. A name that is not in the menu leaves the
    // previous check mark in place, and the exclusive group clears the old mark when a new one is
    // set.
    QAction* checked = m_LayoutGroup->checkedAction();
    if (checked && checked->text() == name)
        return;
    for (QAction* action : m_LayoutGroup->actions()) {
        if (action->text() == name) {
            action->setChecked(true);
            return;
        }
    }
}

void MainWindowQt::DoReInitViews(const QString& layoutName, int mode)
{
    // A refresh requested while another one runs is dropped, not queued.
    if (reInitRunning)
        return;
    reInitRunning = true;
    // Signals are unblocked at the end only if this call blocked them, so a block set by a caller
    // survives. It covers the signals of the window itself; its child widgets still emit theirs.
    const bool blocked = !signalsBlocked();
    if (blocked)
        blockSignals(true);
    // Every way out has to pass through this once. If a new early return left it out, the flag
    // would stay set and all later refreshes would be ignored.
    auto finish = [this, blocked] {
        if (blocked)
            blockSignals(false);
        reInitRunning = false;
    };

    if (mode == eReInitAll || mode == eReInitProfile || mode == eReInitLayout) {
        DoCheckLayoutAction(layoutName);
        // Two lookups: the name leads to a key, and the key to the layout. Null is the result when
        // the second one finds nothing.
        XmlLayoutQt* layout = Valdrune::GetLayouts().value(Valdrune::GetLayoutNames().value(layoutName), nullptr);
        // In the profile and layout modes there is nothing to show without a layout, so the views
        // stay as they are.
        if (!layout && mode != eReInitAll) {
            finish();
            return;
        }
        // Without the layout a full refresh still brings the lists up to
        // date, so no view keeps a document that was just deleted.
        if (layout) {
            // The hooks map keys through the layout the user chose.
            if (mode == eReInitLayout)
                Valdrune::SetCurrentLayout(layout);
            XmlProfileQt* profile = Valdrune::GetSelectedProfile();
            // Without a profile there are no assignment pages to build and no place to store the
            // layout name, so only the keyboard and the profile list are refreshed.
            if (!profile) {
                finish();
                layout->FillKeyTexts();
                if (!KeyTextTable.isEmpty())
                    m_ProfileTab->RebuildKeyboardLayout(layout->GetType(), KeyTextTable);
                m_ProfilesListWidget->ReInitList();
                return;
            }
            profile->SetProperty(QStringLiteral("layout"), layoutName);
            // The key texts have to be filled before the table is tested and handed to the
            // keyboard.
            layout->FillKeyTexts();
            if (!KeyTextTable.isEmpty()) {
                m_ProfileTab->UpdateQuickProfileCombos();
                m_ProfileTab->RebuildKeyboardLayout(layout->GetType(), KeyTextTable);
            }
            // The page titles contain key texts of the current layout, so the pages are replaced.
            // In layout mode this relies on SetCurrentLayout having run above, or the new titles
            // would show the old layout's texts.
            RemoveAssignmentPages();
            BuildAssignmentPages(profile, true);
            m_ProfilesListWidget->ReInitList();
        }
    }

    // Each mode that has not returned by now gets a fresh shortcut list; the tests below add what
    // the single modes need.
    m_ShortCutsWidget->ReInitList();
    if (mode == eReInitWheelEvents)
        m_WheelEventsTab->ReInitTab();
    // In the profile and layout modes the assignment pages have just been built anew, so only
    // these two modes refresh the lists inside them.
    if (mode == eReInitAll || mode == eReInitFunctions) {
        m_FunctionsTab->ReInitTab();
        for (QWidget* page : AssignmentPages())
            static_cast<AssignmentTab*>(page)->UpdateFunctionsCombobox();
    }
    finish();
}

// Refreshes the contents of the views but keeps the assignment pages and the keyboard layout
// choice. Unlike DoReInitViews, it does not set the running flag or block signals.
void MainWindowQt::DoReInitLists()
{
    m_ProfileTab->ReInitTab();
    m_FunctionsTab->ReInitTab();
    m_ProfilesListWidget->ReInitList();
    m_ShortCutsWidget->ReInitList();
    for (QWidget* page : AssignmentPages())
        static_cast<AssignmentTab*>(page)->UpdateFunctionsCombobox();
}

void MainWindowQt::DoRebuildAssignmentTabs()
{
    // The lists are refreshed and the old pages removed in any case, so without settings or
    // profiles the window ends up with no assignment pages.
    DoReInitLists();
    RemoveAssignmentPages();
    XmlValdruneQt* settings = Valdrune::GetMainSettings();
    const QVector<XmlProfileQt*>* profiles = Valdrune::GetProfilesList();
    if (!settings || !profiles || profiles->isEmpty())
        return;
    // The profile is found through the time stamp kept in the settings. If no profile matches, the
    // null result simply builds no pages.
    BuildAssignmentPages(Valdrune::GetProfileByTime(settings->GetSelectedProfile()), false);
}

void MainWindowQt::DoClearFunctionFromAssignmentTabs(XmlFunctionQt* shortcut)
{
    // Null has to be turned away here, since it would otherwise match the pages that have no
    // shortcut chosen.
    if (!shortcut)
        return;
    for (QWidget* page : AssignmentPages()) {
        auto* tab = static_cast<AssignmentTab*>(page);
        if (tab->GetCurrentFunction() == shortcut)
            tab->SetCurrentFunction(nullptr);
    }
}

// Limited to the pages that show the selected shortcut; pages with another shortcut are not
// touched.
void MainWindowQt::DoReInitSelectedFunctionTabs()
{
    XmlFunctionQt* selected = Valdrune::GetSelectedFunction();
    if (!selected)
        return;
    for (QWidget* page : AssignmentPages()) {
        auto* tab = static_cast<AssignmentTab*>(page);
        if (tab->GetCurrentFunction() == selected)
            tab->UpdateFunctionsCombobox();
    }
}

// Takes the entry out of the editor's list only; the lists on the assignment pages are left alone.
// An unknown shortcut gives index -1 and changes nothing.
void MainWindowQt::DoRemoveFunctionFromEditorCombobox(XmlFunctionQt* shortcut)
{
    if (!shortcut || !m_FunctionsTab || !m_FunctionsTab->GetCard())
        return;
    QComboBox* combo = m_FunctionsTab->GetCard()->GetFunctionsCombobox();
    // By the entry's document, not by position: the store's list may have
    // been re-sorted since the list was filled.
    const int index = combo->findData(QVariant::fromValue<QObject*>(shortcut));
    if (index >= 0)
        combo->removeItem(index);
}

void MainWindowQt::DoRenameFunctionInViews(const QString& functionId, const QString& newName)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return;
    // The keyboard label is renamed before the tests below, so it is updated even when no
    // assignment page is open.
    if (KeyboardLayoutQt* keyboard = m_ProfileTab->GetKeyboard())
        keyboard->SetFunctionKeysLabel(functionId, newName);
    XmlFunctionQt* shortcut = Valdrune::GetFunctionById(functionId);
    // Fewer than four tabs means that only the three fixed pages are there, so there is no list to
    // correct.
    if (!shortcut || m_MainTabWidget->count() < 4 || profile->GetKeysOfFunction(functionId).isEmpty())
        return;
    for (QWidget* page : AssignmentPages()) {
        QComboBox* combo = static_cast<AssignmentTab*>(page)->GetFunctionsCombobox();
        if (combo->count() == 0)
            continue;
        // The entry is found by its document, because its text is still the old name. Changing the
        // text in place keeps the order of the list and the current choice.
        const int index = combo->findData(QVariant::fromValue<QObject*>(shortcut));
        if (index >= 0)
            combo->setItemText(index, newName);
    }
}

} // namespace ValdruneQt
