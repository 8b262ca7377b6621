// The host-side start-up script's menu methods: rebuildDefaultMenu() shows
// the menus that plug-ins registered in the main menu bar, eraseMenu() takes
// them out again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testcontrol.h"

namespace {

class UserSetMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetAll();
        platform::test::FillHostCatalogue();
    }
    void TearDown() override { platform::test::ResetAll(); }

    static IMenuManager* Menus() { return GetCOREInterface()->GetMenuManager(); }

    // The titles of the main menu bar's entries, in order.
    static std::vector<std::wstring> BarTitles()
    {
        std::vector<std::wstring> titles;
        IMenu* bar = Menus()->GetMainMenuBar();
        for (int i = 0; i < bar->NumItems(); ++i)
            titles.push_back(bar->GetItem(i)->GetTitle());
        return titles;
    }

    // A registered menu with one item, as a plug-in makes it.
    static IMenu* PluginMenu(const wchar_t* title)
    {
        IMenu* menu = GetIMenu();
        menu->SetTitle(title);
        IMenuItem* item = GetIMenuItem();
        item->SetTitle(L"Item");
        menu->AddItem(item, -1);
        EXPECT_TRUE(Menus()->RegisterMenu(menu, 0));
        return menu;
    }

    static bool Run(const wchar_t* text) { return ExecuteMAXScriptScript(text); }

    const std::vector<std::wstring> m_HostBar = {L"&File", L"&Edit", L"&Tools"};
};

TEST_F(UserSetMenusTest, RebuildShowsRegisteredMenusAfterTheHostsAndEraseTakesThemOut)
{
    ASSERT_EQ(BarTitles(), m_HostBar);
    IMenu* modeling = PluginMenu(L"Modeling");
    PluginMenu(L"Selection");
    const int updates = platform::test::MenuBarUpdateCount();

    ASSERT_TRUE(Run(L"valdruneUserSet.rebuildDefaultMenu()"));

    EXPECT_EQ(BarTitles(), (std::vector<std::wstring>{L"&File", L"&Edit", L"&Tools", L"Modeling", L"Selection"}));
    IMenu* bar = Menus()->GetMainMenuBar();
    EXPECT_EQ(bar->GetItem(3)->GetSubMenu(), modeling);
    EXPECT_EQ(platform::test::MenuBarUpdateCount(), updates + 1);

    ASSERT_TRUE(Run(L"valdruneUserSet.eraseMenu()"));

    EXPECT_EQ(BarTitles(), m_HostBar);
    EXPECT_EQ(platform::test::MenuBarUpdateCount(), updates + 2);
    // The menus stay registered: they are the plug-in's to remove.
    EXPECT_EQ(Menus()->FindMenu(L"Modeling"), modeling);
}

TEST_F(UserSetMenusTest, RebuildAgainShowsEachMenuOnceAndDropsMenusUnregisteredMeanwhile)
{
    IMenu* old = PluginMenu(L"Old");
    ASSERT_TRUE(Run(L"valdruneUserSet.rebuildDefaultMenu()"));
    ASSERT_EQ(BarTitles().size(), m_HostBar.size() + 1);

    // The plug-in rebuilds its menus, as at every menu notification.
    ASSERT_TRUE(Menus()->UnRegisterMenu(old));
    PluginMenu(L"New");
    ASSERT_TRUE(Run(L"valdruneUserSet.rebuildDefaultMenu()"));
    ASSERT_TRUE(Run(L"valdruneUserSet.rebuildDefaultMenu()"));

    EXPECT_EQ(BarTitles(), (std::vector<std::wstring>{L"&File", L"&Edit", L"&Tools", L"New"}));
}

TEST_F(UserSetMenusTest, MenusTheBarShowsAlreadyAreLeftAsTheyAre)
{
    // A plug-in that put its menu into the bar itself, with a registered
    // sub-menu inside it.
    IMenu* own = PluginMenu(L"Own");
    IMenu* inner = PluginMenu(L"Inner");
    IMenuItem* innerEntry = GetIMenuItem();
    innerEntry->SetSubMenu(inner);
    own->AddItem(innerEntry, -1);
    IMenuItem* ownEntry = GetIMenuItem();
    ownEntry->SetSubMenu(own);
    Menus()->GetMainMenuBar()->AddItem(ownEntry, -1);

    ASSERT_TRUE(Run(L"valdruneUserSet.rebuildDefaultMenu()"));
    EXPECT_EQ(BarTitles(), (std::vector<std::wstring>{L"&File", L"&Edit", L"&Tools", L"Own"}));

    ASSERT_TRUE(Run(L"valdruneUserSet.eraseMenu()"));
    EXPECT_EQ(BarTitles(), (std::vector<std::wstring>{L"&File", L"&Edit", L"&Tools", L"Own"}));
}

TEST_F(UserSetMenusTest, WithoutTheStartupScriptTheBarStaysAsItIs)
{
    PluginMenu(L"Modeling");
    platform::test::SetUserSetDefined(false);
    const int updates = platform::test::MenuBarUpdateCount();

    EXPECT_FALSE(Run(L"valdruneUserSet.rebuildDefaultMenu()"));

    EXPECT_EQ(BarTitles(), m_HostBar);
    EXPECT_EQ(platform::test::MenuBarUpdateCount(), updates);
}

} // namespace
