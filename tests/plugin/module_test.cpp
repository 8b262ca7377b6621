// The built plug-in module, loaded the way the host loads it: its entry, the
// six exports, the two class descriptors, and what the global utility's
// start and stop do in the host. Only the host's side is used here, so the
// module runs its own copy of the plug-in.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "pmax.h"
#include "pplugin.h"
#include "testcontrol.h"

#ifndef VALDRUNE_MODULE_FILE
#define VALDRUNE_MODULE_FILE ""
#endif

namespace {

namespace pt = platform::test;

bool Registered(int code)
{
    for (const pt::NotificationRegistration& r : pt::NotificationRegistrations()) {
        if (r.code == code)
            return true;
    }
    return false;
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QString::fromUtf8(VALDRUNE_MODULE_FILE).isEmpty())
            GTEST_SKIP() << "the build names no plug-in module";
        pt::ResetAll();
        m_Root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_Root->isValid());
        pt::SetSettingsRoot(m_Root->path());
    }

    void TearDown() override { m_Root.reset(); }

    QString SettingsFolder() const { return m_Root->path() + "/user/ENU/en-US/plugcfg/Valdrune"; }

    static platform::LoadedModule Load()
    {
        platform::LoadedModule module = platform::LoadPluginModule(QString::fromUtf8(VALDRUNE_MODULE_FILE).toStdWString());
        EXPECT_TRUE(module.IsLoaded()) << QString::fromStdWString(module.Error()).toStdString();
        return module;
    }

    std::unique_ptr<QTemporaryDir> m_Root;
};

TEST_F(ModuleTest, ShowsTwoDescriptorsThroughTheExports)
{
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    EXPECT_EQ(module.Name(), L"Valdrune");
    EXPECT_EQ(module.Version(), 0x55F03700u);
    // The description is the module's text of string id 1.
    wchar_t text[256] = {};
    ASSERT_GT(LoadStringW(module.Handle(), 1, text, 256), 0);
    EXPECT_EQ(module.Description(), std::wstring(text));

    const std::vector<platform::LoadedClass>& classes = module.Classes();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].superClassId, 0x1020u);
    EXPECT_EQ(classes[0].internalName, L"Valdrune Utility");
    EXPECT_EQ(classes[1].superClassId, 0x10E0u);
    EXPECT_EQ(classes[1].internalName, L"ValdruneGUP");
    EXPECT_EQ(classes[0].desc->ClassID(), Class_ID(0x23370C5B, 0x3EC86CEC));
    EXPECT_EQ(classes[1].desc->ClassID(), Class_ID(0x243F0A8A, 0x2EA00CE8));
    EXPECT_EQ(std::wstring(classes[0].desc->Category()), L"Valdrune Utility");
    EXPECT_EQ(std::wstring(classes[1].desc->Category()), L"Valdrune");
    EXPECT_EQ(classes[0].desc->NumActionTables(), 0);
    EXPECT_EQ(classes[0].desc->GetActionTable(0), nullptr);
    EXPECT_EQ(static_cast<ClassDesc2*>(classes[1].desc)->HInstance(), module.Handle());
    EXPECT_EQ(classes[1].startResult, 1u);

    auto classDesc = reinterpret_cast<LibClassDescProc>(reinterpret_cast<void*>(GetProcAddress(module.Handle(), "LibClassDesc")));
    ASSERT_NE(classDesc, nullptr);
    EXPECT_EQ(classDesc(1), classDesc(1));
    EXPECT_EQ(classDesc(2), nullptr);
    EXPECT_EQ(classDesc(-1), nullptr);
}

TEST_F(ModuleTest, StartWiresThePlugInIntoTheHostAndStopTakesItOut)
{
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    for (int code : {80, 266, 240, 241})
        EXPECT_TRUE(Registered(code)) << code;
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD_LL), 1);
    EXPECT_EQ(pt::InstalledHooks(WH_GETMESSAGE), 1);
    // The core store was loaded: with no wheel-event set on disk it made one
    // and handed it to the host-side script.
    const std::vector<std::wstring> calls = pt::UserSetCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"updateWheelEvents"), calls.end());
    // The module's string table is the host's language pack of the module.
    const std::vector<HINSTANCE> packs = pt::LanguagePackModules();
    EXPECT_NE(std::find(packs.begin(), packs.end(), module.Handle()), packs.end());

    module.StopAll();
    for (int code : {80, 266, 240, 241})
        EXPECT_FALSE(Registered(code)) << code;
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD_LL), 0);
    EXPECT_EQ(pt::InstalledHooks(WH_GETMESSAGE), 0);
}

TEST_F(ModuleTest, DeactivatedRunsWithoutHooks)
{
    QDir().mkpath(SettingsFolder());
    QFile options(SettingsFolder() + "/PexilOptions.xml");
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OPTIONS_XML_PEXIL>\n"
                  "    <options name=\"general\">\n"
                  "        <option name=\"override\" title=\"Override\" active=\"1\"/>\n"
                  "        <option name=\"deactivate\" title=\"Deactivate\" active=\"1\"/>\n"
                  "    </options>\n    <options name=\"tapthreshold\" time=\"300\"/>\n</OPTIONS_XML_PEXIL>\n");
    options.close();
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    for (int code : {80, 266, 240, 241})
        EXPECT_TRUE(Registered(code)) << code;
    EXPECT_EQ(pt::InstalledHooks(WH_KEYBOARD_LL), 0);
    module.StopAll();
    EXPECT_FALSE(Registered(80));
}

TEST_F(ModuleTest, UnloadingFreesTheStoreAndLeavesNoCallbackBehind)
{
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    // The store's shutdown save is registered while the module is loaded.
    EXPECT_TRUE(Registered(73));
    EXPECT_EQ(module.Unload(), 1);
    // Nothing of the unloaded code is left for the host to call.
    EXPECT_FALSE(Registered(73));
    for (int code : {80, 266, 240, 241})
        EXPECT_FALSE(Registered(code)) << code;
    // The module loads and starts again in the same process.
    platform::LoadedModule again = Load();
    ASSERT_TRUE(again.IsLoaded());
    EXPECT_TRUE(Registered(73));
    EXPECT_EQ(again.Unload(), 1);
    EXPECT_FALSE(Registered(73));
}

TEST_F(ModuleTest, TheMenuNotificationsCallTheHostSideScript)
{
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    BroadcastNotification(80);
    BroadcastNotification(266);
    BroadcastNotification(81);
    const std::vector<std::wstring> calls = pt::UserSetCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"rebuildDefaultMenu"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"eraseMenu"), 1);
}

TEST_F(ModuleTest, TheUtilityPanelShowsOnePlainPage)
{
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    auto* utility = static_cast<UtilityObj*>(module.Classes()[0].desc->Create(FALSE));
    ASSERT_NE(utility, nullptr);
    utility->BeginEditParams(GetCOREInterface(), nullptr);
    std::vector<pt::RollupPage> pages = pt::RollupPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].dialogId, 3000);
    EXPECT_EQ(pages[0].category, 4000);
    EXPECT_EQ(pages[0].module, module.Handle());
    wchar_t title[256] = {};
    LoadStringW(module.Handle(), 6, title, 256);
    EXPECT_EQ(pages[0].title, std::wstring(title));
    EXPECT_EQ(pages[0].proc(nullptr, 0x0111, 0, 0), TRUE);
    EXPECT_EQ(pages[0].proc(nullptr, 0x000F, 0, 0), FALSE);
    utility->EndEditParams(GetCOREInterface(), nullptr);
    EXPECT_TRUE(pt::RollupPages().empty());
    utility->DeleteThis();
    delete utility; // DeleteThis leaves the object to its owner
}

} // namespace
