// The main window's menus: their structure, the one dispatcher driven
// through QAction::trigger(), the save submenus and the enabling rules.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "kaboutqt.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kprofiletab.h"
#include "mainwindow_test_util.h"
#include "modal_closer.h"
#include "pmax.h"
#include "pmax_actions.h"
#include "testcontrol.h"

namespace mainwindow_test {
namespace {

// "-" for a separator, the what's-this id for a command, "[id]" for a submenu.
QStringList Structure(QMenu* menu)
{
    QStringList items;
    // A submenu's id is kept on the QMenu and not on the action that opens it, so the two cases
    // read it from different objects. A command without an id gives an empty string.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            items << "-";
        else if (action->menu())
            items << "[" + action->menu()->whatsThis() + "]";
        else
            items << action->whatsThis();
    }
    return items;
}

// The index is the position in the menu bar and must exist, as at() does not accept one out of
// range.
QMenu* TopMenu(MainWindowQt* window, int index)
{
    return window->GetMenuBar()->actions().at(index)->menu();
}

// Searches the direct entries of one menu and not its submenus. It returns null when no entry has
// the id.
QAction* Command(QMenu* menu, const QString& id)
{
    for (QAction* action : menu->actions())
        if (action->whatsThis() == id)
            return action;
    return nullptr;
}

// Needed beside Command() because a submenu's id sits on the menu itself. It looks through the
// first top-level menu, which holds both save submenus.
QMenu* Submenu(MainWindowQt* window, const QString& id)
{
    for (QAction* action : TopMenu(window, 0)->actions())
        if (action->menu() && action->menu()->whatsThis() == id)
            return action->menu();
    return nullptr;
}

// Reads from disk, so a test can tell a saved change from one that exists in memory alone.
QByteArray FileOf(XmlProfileQt* profile)
{
    return valdrune_test::ReadAll(profile->GetFilePath());
}

class MenuTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before the window is opened.
        MainWindowTest::SetUp();
        window = Open();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the
        // window without checking it again.
        ASSERT_NE(window, nullptr);
    }
    MainWindowQt* window = nullptr;
};

TEST_F(MenuTest, TheMenuTreeHasItsEntriesInOrder)
{
    QList<QAction*> top = window->GetMenuBar()->actions();
    ASSERT_EQ(top.size(), 5);
    // The numbers are positions in the string table. The titles are compared with that table, so
    // the test does not depend on their wording.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(top.at(i)->text(), GetQString(QList<int>{117, 120, 118, 122, 137}.at(i)));
    EXPECT_EQ(Structure(TopMenu(window, 0)), (QStringList{"150", "-", "129", "130", "-", "123", "[124]", "-", "125",
                                                          "[126]", "-", "127", "128", "-", "151", "152"}));
    EXPECT_TRUE(Structure(TopMenu(window, 1)).isEmpty());
    EXPECT_EQ(Structure(TopMenu(window, 2)), (QStringList{"118", "-", "161", "-", "147"}));
    EXPECT_EQ(Structure(TopMenu(window, 3)), (QStringList{"119"}));
    // These two entries have no id, which Structure() shows as empty strings.
    EXPECT_EQ(Structure(TopMenu(window, 4)), (QStringList{"", ""}));
    // In this menu the id doubles as the string table number of the entry's text. Entry "150", for
    // example, must show GetQString(150), and for a submenu the id is taken from the menu.
    for (QAction* action : TopMenu(window, 0)->actions()) {
        if (!action->isSeparator()) {
            EXPECT_EQ(action->text(), GetQString(action->menu() ? action->menu()->whatsThis().toInt()
                                                                : action->whatsThis().toInt()));
        }
    }
    EXPECT_EQ(Submenu(window, "124")->parent(), window->GetMenuBar());
    EXPECT_FALSE(window->GetMenuBar()->isNativeMenuBar());
}

TEST_F(MenuTest, SaveCurrentProfileSkipsProtectedProfiles)
{
    XmlProfileQt* alpha = ProfileNamed("Alpha");
    // The rename makes the profile unsaved, so the command has something to write.
    alpha->SetName("Alpha edited");
    ASSERT_FALSE(alpha->IsClean());
    Command(TopMenu(window, 0), "123")->trigger();
    EXPECT_TRUE(alpha->IsClean());
    EXPECT_TRUE(FileOf(alpha).contains("Alpha edited"));

    XmlProfileQt* host = ProfileNamed("Host Default");
    host->SetName("Host edited");
    // The command saves whichever profile is selected, so the selection has to move to the
    // protected one before the second trigger.
    Valdrune::SetSelectedProfile(host);
    Command(TopMenu(window, 0), "123")->trigger();
    // Both memory and disk are checked: the profile must stay marked as unsaved and its file must
    // not change.
    EXPECT_FALSE(host->IsClean());
    EXPECT_FALSE(FileOf(host).contains("Host edited"));
}

TEST_F(MenuTest, SaveCurrentShortcutAndExports)
{
    XmlFunctionQt* eta = Valdrune::GetSelectedFunction();
    ASSERT_NE(eta, nullptr);
    eta->SetProperty("name", "Eta edited");
    Command(TopMenu(window, 0), "125")->trigger();
    EXPECT_TRUE(eta->IsClean());
    EXPECT_TRUE(valdrune_test::ReadAll(Valdrune::GetFunctionsDir() + "/" + eta->GetFileName()).contains("Eta edited"));

    QTemporaryDir out;
    QStringList captions;
    QString answer;
    // Takes the place of the file dialog, records what was asked and returns the answer. The
    // variable is captured by reference, so assigning a new path changes the reply to the next
    // command; while it is empty, the reply counts as a cancel.
    DialogSeam::SetFileDialogHandler([&](int, const QString& caption, const QString&, const QString& filter) {
        captions << caption + "|" + filter;
        return answer;
    });
    XmlProfileQt* alpha = ProfileNamed("Alpha");
    alpha->SetName("Alpha unsaved");
    // A cancel writes nothing.
    Command(TopMenu(window, 0), "127")->trigger();
    answer = out.filePath("profile.xml");
    Command(TopMenu(window, 0), "127")->trigger();
    // An export writes the state in memory to the chosen path but is not a save: the profile stays
    // unsaved and its own file keeps the old name.
    EXPECT_TRUE(valdrune_test::ReadAll(answer).contains("Alpha unsaved"));
    EXPECT_FALSE(alpha->IsClean());
    EXPECT_FALSE(FileOf(alpha).contains("Alpha unsaved"));
    answer = out.filePath("shortcut.xml");
    Command(TopMenu(window, 0), "128")->trigger();
    EXPECT_TRUE(valdrune_test::ReadAll(answer).contains("Eta edited"));
    // Three requests are expected: the cancelled export, the completed one and the shortcut
    // export.
    EXPECT_EQ(captions, (QStringList{"Export Current Profile|Xml files (*.xml)",
                                     "Export Current Profile|Xml files (*.xml)",
                                     "Export Current Shortcut|Xml files (*.xml)"}));
}

TEST_F(MenuTest, SignalCommandsReachTheirPages)
{
    // The spies must be in place before the commands run, as they record just what is sent after
    // their creation.
    QSignalSpy load(window->GetProfileTab(), &ProfileTab::LoadProfileSignal);
    QSignalSpy zipOut(window->GetProfileTab(), &ProfileTab::ZipExportProfile);
    QSignalSpy zipIn(window->GetProfileTab(), &ProfileTab::ZipImportProfile);
    QSignalSpy added(window->GetFunctionsTab(), &FunctionsTab::AddNewFunctionSignal);
    QMenu* file = TopMenu(window, 0);
    // The pages answer with their file dialogs (cancelled here) and the
    // new-shortcut dialog (closed).
    DialogSeam::SetFileDialogHandler(
        [](int, const QString&, const QString&, const QString&) { return QString(); });
    // The new-shortcut dialog is modal, so without this helper trigger() would wait for it to be
    // closed and the test would hang.
    ModalCloser closer;
    Command(file, "129")->trigger();
    Command(file, "150")->trigger();
    Command(file, "151")->trigger();
    Command(file, "152")->trigger();
    // Triggered a second time so that the count of 2 ties this id to the import signal; the other
    // signals must stay at 1.
    Command(file, "152")->trigger();
    EXPECT_EQ(load.count(), 1);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(zipOut.count(), 1);
    EXPECT_EQ(zipIn.count(), 2);
}

TEST_F(MenuTest, RebuildMenuRunsTheMacroAndUnknownIdsDoNothing)
{
    // The list of script runs outlives a single test, so it is emptied before counting.
    platform::test::ClearScriptRuns();
    // The action belongs to no menu and is handed straight to the dispatcher. That allows ids no
    // menu entry has: a number without a command, and text that is not a number.
    QAction stray("stray");
    stray.setWhatsThis("140");
    window->OnMenuTriggered(&stray);
    stray.setWhatsThis("abc");
    window->OnMenuTriggered(&stray);
    EXPECT_TRUE(platform::test::ScriptRuns().empty());
    Command(TopMenu(window, 2), "161")->trigger();
    const auto runs = platform::test::ScriptRuns();
    // Fatal, because the lines below read the first element.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, L"macros.run \"Valdrune Shortcuts\" \"Valdrune_Kestrabox_Shortcuts_RebuildMenu\"");
    EXPECT_FALSE(runs[0].quietErrors);
    EXPECT_TRUE(runs[0].logQuietErrors);
}

TEST_F(MenuTest, AboutOpensTheAboutWindow)
{
    Command(TopMenu(window, 3), "119")->trigger();
    int found = 0;
    // topLevelWidgets() returns a list of its own, so closing a window inside the loop does not
    // disturb the iteration.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<kAboutQt*>(widget)) {
            ++found;
            EXPECT_TRUE(about->isVisible());
            about->close();
        }
    }
    EXPECT_EQ(found, 1);
    FlushDeletes();
}

TEST_F(MenuTest, SaveProfilesSubmenuListsOnlyUnsavedProfilesAndSkipsProtectedOnes)
{
    QMenu* menu = Submenu(window, "124");
    // The submenu is filled when it is about to show. No popup opens in the test, so the signal is
    // sent by hand, and again after each change that the entries should reflect.
    emit menu->aboutToShow();
    ASSERT_EQ(Structure(menu), (QStringList{"141", "-"}));
    // With nothing unsaved the "save all" entry stays in the menu but is disabled.
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());

    XmlProfileQt* beta = ProfileNamed("Beta");
    XmlProfileQt* host = ProfileNamed("Host Default");
    XmlProfileQt* reserved = ProfileNamed("Reserved");
    beta->SetName("Beta 2");
    host->SetName("Host 2");
    reserved->SetName("Reserved 2");
    emit menu->aboutToShow();
    QStringList names;
    for (QAction* action : menu->actions())
        names << action->text();
    EXPECT_EQ(Structure(menu), (QStringList{"141", "-", "144", "144", "144"}));
    // The first two items are "save all" and the separator, so the profile names start at index 2.
    // Protected profiles are listed like the others; they are left out when saving.
    EXPECT_EQ(names.mid(2), (QStringList{"Beta 2", "Host 2", "Reserved 2"}));
    QAction* all = menu->actions().at(0);
    EXPECT_TRUE(all->isEnabled());
    all->trigger();
    EXPECT_TRUE(beta->IsClean());
    EXPECT_FALSE(host->IsClean());
    EXPECT_FALSE(reserved->IsClean());
    EXPECT_TRUE(FileOf(beta).contains("Beta 2"));
    EXPECT_FALSE(FileOf(host).contains("Host 2"));

    // The one-profile entry of a protected profile saves nothing either.
    emit menu->aboutToShow();
    // Beta is saved and drops out, which leaves 2 + 2 = 4 items. Index 2 is now the host profile.
    ASSERT_EQ(menu->actions().size(), 4);
    menu->actions().at(2)->trigger();
    EXPECT_FALSE(host->IsClean());
    ProfileNamed("Alpha")->SetName("Alpha 2");
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        if (action->text() == "Alpha 2")
            action->trigger();
    // The profile is looked up under its new name, since the rename already applies in memory.
    EXPECT_TRUE(ProfileNamed("Alpha 2")->IsClean());
}

TEST_F(MenuTest, SaveShortcutsSubmenuSavesTheListedShortcuts)
{
    QMenu* menu = Submenu(window, "126");
    XmlFunctionQt* zeta = FunctionNamed("Zeta");
    XmlFunctionQt* theta = FunctionNamed("Theta");
    zeta->SetProperty("name", "Zeta 2");
    theta->SetProperty("name", "Theta 2");
    emit menu->aboutToShow();
    QStringList names;
    for (QAction* action : menu->actions())
        names << action->text();
    EXPECT_EQ(Structure(menu), (QStringList{"142", "-", "143", "143"}));
    // The store keeps its shortcuts sorted by name.
    EXPECT_EQ(names.mid(2), (QStringList{"Theta 2", "Zeta 2"}));
    // Each entry saves its own shortcut only; the first saves all.
    menu->actions().at(3)->trigger();
    // The menu is not refilled between these triggers, so index 3 is still Zeta and index 2 still
    // Theta, even after one of them has been saved.
    EXPECT_TRUE(zeta->IsClean());
    EXPECT_FALSE(theta->IsClean());
    menu->actions().at(2)->trigger();
    EXPECT_TRUE(theta->IsClean());
    zeta->SetProperty("name", "Zeta 3");
    theta->SetProperty("name", "Theta 3");
    ASSERT_FALSE(zeta->IsClean());
    ASSERT_FALSE(theta->IsClean());
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(zeta->IsClean());
    EXPECT_TRUE(theta->IsClean());
}

TEST_F(MenuTest, SaveSubmenusAreEmptyAndDisabledWithoutDocuments)
{
    // Iterates over a copy, because RemoveProfile() changes the store's list while the loop is
    // running.
    for (XmlProfileQt* profile : QVector<XmlProfileQt*>(*Valdrune::GetProfilesList()))
        Valdrune::RemoveProfile(profile);
    // The parent menu decides whether its submenu entries are enabled when it is about to show, so
    // its signal is needed and not the submenu's.
    emit TopMenu(window, 0)->aboutToShow();
    QMenu* profiles = Submenu(window, "124");
    EXPECT_FALSE(profiles->menuAction()->isEnabled());
    EXPECT_TRUE(Submenu(window, "126")->menuAction()->isEnabled());
    emit profiles->aboutToShow();
    // Without any profile even "save all" and the separator are absent, unlike the case where
    // profiles exist but none has changes.
    EXPECT_TRUE(profiles->actions().isEmpty());
}

TEST_F(MenuTest, RebuildMenuEntryFollowsThePackMenus)
{
    QAction* rebuild = Command(TopMenu(window, 2), "161");
    IMenuManager* manager = GetCOREInterface()->GetMenuManager();
    ASSERT_NE(manager, nullptr);
    // The category map is global. It is emptied here to drop earlier entries and again at the end,
    // so that the packs do not reach other tests.
    KestraboxCategoryMap.clear();
    KestraboxCategoryMap.insert("Gone Pack", true);  // no such menu
    KestraboxCategoryMap.insert("Empty Pack", true); // a menu without items
    KestraboxCategoryMap.insert("Good Pack", true);
    IMenu* empty = GetIMenu();
    empty->SetTitle(L"Empty Pack");
    manager->RegisterMenu(empty);
    IMenu* good = GetIMenu();
    good->SetTitle(L"Good Pack");
    IMenuItem* item = GetIMenuItem();
    item->SetUseCustomTitle(true);
    item->SetTitle(L"Scatter Tool");
    good->AddItem(item);
    manager->RegisterMenu(good);
    emit TopMenu(window, 2)->aboutToShow();
    // None of the three packs calls for a rebuild: one has no menu, one has an empty menu, and one
    // has an item with an ordinary title. A pack without a menu must be passed over without
    // trouble.
    EXPECT_FALSE(rebuild->isEnabled());
    // The menu holds this same item, so changing its title is enough. The entry's state is worked
    // out anew at the next aboutToShow.
    item->SetTitle(L"Missing: Scatter Tool");
    emit TopMenu(window, 2)->aboutToShow();
    EXPECT_TRUE(rebuild->isEnabled());
    item->SetTitle(L"missing: lower case");
    emit TopMenu(window, 2)->aboutToShow();
    // The match is case-sensitive: "Missing:" enables the entry, "missing:" does not.
    EXPECT_FALSE(rebuild->isEnabled());
    KestraboxCategoryMap.clear();
}

TEST_F(MenuTest, RebuildMenuEntryIsDisabledWithoutTheHostsCoreInterface)
{
    QAction* rebuild = Command(TopMenu(window, 2), "161");
    // Enabled beforehand, so the disabled state at the end can come from nothing but the handler.
    rebuild->setEnabled(true);
    platform::test::SetCoreInterfaceAvailable(false);
    emit TopMenu(window, 2)->aboutToShow();
    // Restored straight after the signal, since the setting is global and other tests need the
    // interface.
    platform::test::SetCoreInterfaceAvailable(true);
    EXPECT_FALSE(rebuild->isEnabled());
}

} // namespace
} // namespace mainwindow_test
