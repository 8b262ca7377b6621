// An untouched start-up leaves nothing that the shutdown question counts as
// unsaved, and what the start-up made itself is on disk.
#include <QFileInfo>

#include "store_test_util.h"
#include "testcontrol.h"

namespace store_test {
namespace {

class StartupCleanTest : public StoreTest {
protected:
    // The documents the shutdown question counts that hold unsaved changes.
    static QStringList Unsaved()
    {
        QStringList names;
        for (XmlProfileQt* profile : *Valdrune::GetProfilesList())
            if (!profile->IsClean())
                names << "profile " + profile->GetFileName();
        for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
            if (!function->IsClean())
                names << "shortcut " + function->GetFileName();
        for (XmlWheelEventsQt* set : *Valdrune::GetWheelEventsList())
            if (!set->IsClean())
                names << "wheel-event set " + set->GetFileName();
        if (Valdrune::GetCustomScripts() && !Valdrune::GetCustomScripts()->IsClean())
            names << "custom scripts";
        return names;
    }

    // The host program's sample settings under the settings root.
    static void InstallHostSample()
    {
        CopyTree(QStringLiteral(TEST_SOURCE_DIR "/../hostapp/sample"), platform::test::SettingsRoot());
    }

    // Answers a shutdown question, should one come, and tells whether it came.
    static bool ShutdownAsks()
    {
        auto no = AnswerBox("No");
        BroadcastNotification(73);
        no->Cancel();
        return no->answered;
    }
};

TEST_F(StartupCleanTest, HostSampleStartsWithNothingUnsaved)
{
    InstallHostSample();
    Valdrune::Init();
    ASSERT_FALSE(Valdrune::GetProfilesList()->isEmpty());
    ASSERT_FALSE(Valdrune::GetFunctionsList()->isEmpty());
    EXPECT_EQ(Unsaved(), QStringList());
    EXPECT_FALSE(ShutdownAsks());
}

TEST_F(StartupCleanTest, EmptyFoldersStartWithNothingUnsaved)
{
    Valdrune::Init();
    EXPECT_EQ(Unsaved(), QStringList());
    EXPECT_FALSE(ShutdownAsks());
}

TEST_F(StartupCleanTest, TheWheelEventSetTheStartUpMadeIsTheOneFoundNextTime)
{
    Valdrune::Init();
    ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 1);
    XmlWheelEventsQt* made = Valdrune::GetWheelEventsList()->first();
    const QString time = made->GetRootAttribute("time");
    const QString file = made->GetFileName();
    ASSERT_TRUE(QFileInfo::exists(WheelEventsDir() + "/" + file));
    ASSERT_TRUE(Valdrune::GetMainSettings()->Save());

    // The next start loads that set and keeps it selected; it makes no other.
    Valdrune::ResetForTests();
    Valdrune::Init();
    ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 1);
    EXPECT_EQ(Valdrune::GetWheelEventsList()->first()->GetFileName(), file);
    ASSERT_NE(Valdrune::GetSelectedWheelEvents(), nullptr);
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetRootAttribute("time"), time);
    EXPECT_EQ(Unsaved(), QStringList());
}

TEST_F(StartupCleanTest, AWheelEventSetThatCannotBeWrittenStaysUnsaved)
{
    // A file where the wheel-event folder should be: the new set cannot be
    // written, and the shutdown question still asks for it.
    ASSERT_TRUE(WriteAll(WheelEventsDir(), "not a folder"));
    Valdrune::Init();
    ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 1);
    EXPECT_FALSE(Valdrune::GetWheelEventsList()->first()->IsClean());
}

} // namespace
} // namespace store_test
