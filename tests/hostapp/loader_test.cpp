// The host's module loader: a module goes through its entry, the six
// exports, its descriptors and its global utility's start, and back out in
// reverse order.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include "pmax.h"
#include "pplugin.h"
#include "testcontrol.h"

namespace {

// These tests load real shared libraries from two build folders and judge the loader by the trace
// they leave. The module writes its steps to the debug output, ModuleSteps turns that text into an
// ordered list, and each test compares the list with the sequence it expects. Hooks, menus and
// listener text are read from the same process-wide host state, so the fixture resets it before
// each of its tests. Where a test cares about later steps alone, it clears the debug output or
// listener after loading.
const std::wstring kModulePath = QDir(QStringLiteral(TEST_PLUGIN_DIR)).filePath(QStringLiteral("TestModule.so")).toStdWString();
const std::wstring kIncompletePath =
    QDir(QStringLiteral(TEST_BROKEN_PLUGIN_DIR)).filePath(QStringLiteral("TestModuleIncomplete.so")).toStdWString();

// The steps the test module reported, in order ("attach", "start", ...).
std::vector<std::wstring> ModuleSteps()
{
    std::vector<std::wstring> steps;
    const QStringList lines = QString::fromStdWString(platform::test::DebugOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // The prefix is 12 characters long, so "testmodule: attach" yields "attach"; lines from
        // other sources are dropped.
        if (line.startsWith(QLatin1String("testmodule: ")))
            steps.push_back(line.mid(12).toStdWString());
    }
    return steps;
}

// Looks at the bar's own items, not inside submenus, and needs an exact title match. Without a bar
// the loop never runs and the answer is false.
bool MenuBarHas(const std::wstring& title)
{
    IMenu* bar = GetCOREInterface()->GetMenuManager()->GetMainMenuBar();
    for (int i = 0; bar && i < bar->NumItems(); ++i) {
        const MCHAR* itemTitle = bar->GetItem(i)->GetTitle();
        // The null check must come first, since comparing a wstring with a null pointer is
        // undefined.
        if (itemTitle && title == itemTitle)
            return true;
    }
    return false;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetAll();
        platform::test::FillHostCatalogue();
        // Cleared last, so nothing written while resetting and filling can be taken for a module
        // step.
        platform::test::ClearDebugOutput();
        platform::test::ClearListener();
    }
};

TEST_F(LoaderTest, LoadsTheModuleThroughItsExportsAndStartsTheGlobalUtility)
{
    platform::LoadedModule module = platform::LoadPluginModule(kModulePath);
    ASSERT_TRUE(module.IsLoaded()) << QString::fromStdWString(module.Error()).toStdString();
    EXPECT_EQ(module.Name(), L"TestModule");
    EXPECT_EQ(module.Description(), L"Host test module");
    EXPECT_EQ(module.Version(), 0x55F03700u);

    // An ASSERT, because the indexing below would run out of bounds on a shorter list.
    ASSERT_EQ(module.Classes().size(), 2u);
    EXPECT_EQ(module.Classes()[0].className, L"Test Utility");
    EXPECT_EQ(module.Classes()[0].internalName, L"Test Utility");
    EXPECT_EQ(module.Classes()[0].superClassId, UTILITY_CLASS_ID);
    EXPECT_EQ(module.Classes()[0].gup, nullptr);
    EXPECT_EQ(module.Classes()[1].className, L"Test Global Utility");
    EXPECT_EQ(module.Classes()[1].internalName, L"TestModuleGUP");
    EXPECT_EQ(module.Classes()[1].superClassId, GUP_CLASS_ID);
    EXPECT_NE(module.Classes()[1].gup, nullptr);
    EXPECT_EQ(module.Classes()[1].startResult, GUPRESULT_KEEP);
    ASSERT_EQ(module.ClassesOf(GUP_CLASS_ID).size(), 1u);
    EXPECT_EQ(module.ClassesOf(GUP_CLASS_ID)[0]->ClassID(), Class_ID(0x1A2B3C4D, 0x5E6F7081));

    // The entry ran first, with the handle the descriptors hand back; only
    // the global utility was made.
    const std::vector<std::wstring> expected = {L"attach", L"initialize", L"create gup", L"start"};
    EXPECT_EQ(ModuleSteps(), expected);
    EXPECT_EQ(module.Handle(), GetModuleHandleW(L"TestModule"));
    auto* desc2 = dynamic_cast<ClassDesc2*>(module.Classes()[1].desc);
    ASSERT_NE(desc2, nullptr);
    EXPECT_EQ(desc2->HInstance(), module.Handle());
    EXPECT_NE(GetProcAddress(module.Handle(), "LibClassDesc"), nullptr);

    // What Start did is there for the host to see.
    EXPECT_NE(platform::test::ListenerText().find(L"Test module started\n"), std::wstring::npos);
    EXPECT_TRUE(MenuBarHas(L"Test Module"));
    EXPECT_EQ(platform::test::InstalledHooks(WH_KEYBOARD_LL), 1);
}

TEST_F(LoaderTest, UnloadStopsFreesShutsDownAndDetachesInThatOrder)
{
    platform::LoadedModule module = platform::LoadPluginModule(kModulePath);
    ASSERT_TRUE(module.IsLoaded());
    // Drops the four steps of loading, leaving just those of the unload to compare.
    platform::test::ClearDebugOutput();

    // The result tells whether this call released the module: 1 here, 0 when it is repeated below.
    EXPECT_EQ(module.Unload(), 1);
    const std::vector<std::wstring> expected = {L"stop", L"delete", L"shutdown", L"detach"};
    EXPECT_EQ(ModuleSteps(), expected);
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_FALSE(MenuBarHas(L"Test Module"));
    EXPECT_EQ(platform::test::InstalledHooks(WH_KEYBOARD_LL), 0);

    // A second unload has nothing left to do.
    platform::test::ClearDebugOutput();
    EXPECT_EQ(module.Unload(), 0);
    EXPECT_TRUE(ModuleSteps().empty());
}

TEST_F(LoaderTest, StopAllComesFirstAndIsNotRepeatedByUnload)
{
    platform::LoadedModule module = platform::LoadPluginModule(kModulePath);
    ASSERT_TRUE(module.IsLoaded());
    platform::test::ClearDebugOutput();

    module.StopAll();
    EXPECT_EQ(ModuleSteps(), (std::vector<std::wstring>{L"stop", L"delete"}));
    // The class entry stays in the list after stopping; its object pointer is cleared, which keeps
    // a later stop from using a deleted object.
    EXPECT_EQ(module.Classes()[1].gup, nullptr);
    module.StopAll();
    module.Unload();
    // The output was not cleared since the first StopAll, so a repeated stop or delete would show
    // up in the middle of this list.
    EXPECT_EQ(ModuleSteps(), (std::vector<std::wstring>{L"stop", L"delete", L"shutdown", L"detach"}));
}

TEST_F(LoaderTest, AModuleGoingOutOfScopeIsUnloaded)
{
    {
        platform::LoadedModule module = platform::LoadPluginModule(kModulePath);
        ASSERT_TRUE(module.IsLoaded());
        platform::LoadedModule moved = std::move(module);
        // Reading the moved-from object is intended: it must report itself empty, or both
        // destructors would unload the same module.
        EXPECT_FALSE(module.IsLoaded());
        EXPECT_TRUE(moved.IsLoaded());
    }
    // Read after the inner scope has closed, when both objects are destroyed. The list still holds
    // the loading steps, hence the checks on its last entry and on a single "shutdown".
    const std::vector<std::wstring> steps = ModuleSteps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), L"detach");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), L"shutdown"), 1);
}

TEST_F(LoaderTest, TheModulesHookSeesUserKeys)
{
    platform::LoadedModule module = platform::LoadPluginModule(kModulePath);
    ASSERT_TRUE(module.IsLoaded());
    platform::test::ClearListener();

    platform::test::TapKey('F');
    platform::PumpInput();
    const QStringList lines = QString::fromStdWString(platform::test::ListenerText()).split(QLatin1Char('\n'));
    // Two lines, each ending in a newline, split into three parts with the last one empty. 'F' is
    // key code 0x46.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Test module saw key 0x46 down"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Test module saw key 0x46 up"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(LoaderTest, AModuleWithoutTheSixExportsIsRefusedAndDetached)
{
    platform::LoadedModule module = platform::LoadPluginModule(kIncompletePath);
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_NE(module.Error().find(L"LibNumberClasses"), std::wstring::npos)
        << QString::fromStdWString(module.Error()).toStdString();
    EXPECT_TRUE(module.Classes().empty());
    // The entry runs before the exports are looked up, so a refused module must still be detached;
    // "initialize" is never reached.
    EXPECT_EQ(ModuleSteps(), (std::vector<std::wstring>{L"attach", L"detach"}));
}

TEST_F(LoaderTest, AFileThatIsNoModuleFailsWithAReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fake = dir.filePath(QStringLiteral("Fake.so"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    // Closing flushes the text to disk before the loader opens the file.
    file.close();

    for (const QString& path : {fake, dir.filePath(QStringLiteral("Missing.so"))}) {
        platform::LoadedModule module = platform::LoadPluginModule(path.toStdWString());
        EXPECT_FALSE(module.IsLoaded()) << path.toStdString();
        // rfind with position 0 can match at the very start only, so this is a prefix test; the
        // rest of the message may vary.
        EXPECT_EQ(module.Error().rfind(L"cannot open the module: ", 0), 0u) << path.toStdString();
    }
}

TEST(PluginFolder, ListsTheModuleFilesByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Created out of order to show the sorting. "c.so.bak" and "libd.so.1" contain ".so" but do
    // not end in it, so they must be left out.
    for (const char* name : {"b.so", "A.so", "notes.txt", "c.so.bak", "libd.so.1"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder whose name ends in ".so" must not be listed as a module.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("e.so")));

    std::vector<std::wstring> names;
    for (const std::wstring& path : platform::PluginModuleFiles(dir.path().toStdWString()))
        names.push_back(QFileInfo(QString::fromStdWString(path)).fileName().toStdWString());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A.so", L"b.so"}));

    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(platform::PluginModuleFiles(dir.filePath(QStringLiteral("none")).toStdWString()).empty());
}

} // namespace
