// The simulated host core: folders, notifications, accelerators, the main
// window, rollup pages, debug output and the listener.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "testcontrol.h"

namespace {

// Exercises the simulated host through the calls a plug-in makes, such as GetCOREInterface(),
// RegisterNotification() and DebugPrint(), and uses platform::test to set the host up and read
// back what it recorded. That state is shared across tests, so the fixture resets it before and
// after each one; cases that call ResetMax() themselves check what the reset restores. Callbacks
// are plain functions and leave their results in the file-level vectors calls and pageMessages.
// The host reset cannot reach those vectors, so tests that use them clear them separately.
class HostCoreTest : public ::testing::Test {
protected:
    void SetUp() override { platform::test::ResetAll(); }
    void TearDown() override { platform::test::ResetAll(); }
};

// ---- folders -------------------------------------------------------------
TEST_F(HostCoreTest, FoldersLiveUnderTheSettingsRootAndExist)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    platform::test::SetSettingsRoot(root.path());
    // The slash at the end makes this a whole-folder prefix: with a root of /tmp/ab, a folder
    // under /tmp/abc would not pass the check below. Paths from GetDir() must use forward slashes
    // to match.
    const QString base = QDir(root.path()).absolutePath() + '/';

    struct Case {
        int id;
        bool trailingSeparator;
    };
    // Folders 19 and 20 come with a trailing separator and the other three without one, so code
    // that appends a file name must know which kind it holds. Tests below add "/" themselves after
    // folder 38.
    for (const Case c : {Case{19, true}, Case{20, true}, Case{27, false}, Case{31, false}, Case{38, false}}) {
        const QString dir = QString::fromWCharArray(GetCOREInterface()->GetDir(c.id));
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(dir.startsWith(base)) << dir.toStdString();
        EXPECT_EQ(dir.endsWith('/'), c.trailingSeparator);
        // GetDir() has to return a folder that is already there, since nothing in this test
        // creates one.
        EXPECT_TRUE(QFileInfo(dir).isDir());
    }
}

TEST_F(HostCoreTest, FoldersHaveDistinctPathsAndUserDataParentHoldsThePluginConfiguration)
{
    Interface* core = GetCOREInterface();
    std::set<std::wstring> seen;
    // insert() reports false in second when the path is already in the set, so two ids sharing a
    // folder fail here.
    for (int id : {19, 20, 27, 31, 38})
        EXPECT_TRUE(seen.insert(core->GetDir(id)).second) << id;
    // The wheel-event export goes to <parent of 31>/ENU/en-US/plugcfg, which
    // is the plug-in configuration folder.
    QDir data(QString::fromWCharArray(core->GetDir(31)));
    // Moves data from folder 31 to its parent. If folder 31 is P/x, folder 38 must be
    // P/ENU/en-US/plugcfg.
    ASSERT_TRUE(data.cdUp());
    EXPECT_EQ(data.absolutePath() + "/ENU/en-US/plugcfg", QString::fromWCharArray(core->GetDir(38)));
}

TEST_F(HostCoreTest, UnknownFolderIdIsEmpty)
{
    // An unknown id gives an empty string and not a null pointer; EXPECT_STREQ treats the two as
    // different.
    EXPECT_STREQ(GetCOREInterface()->GetDir(9999), L"");
}

TEST_F(HostCoreTest, DefaultRootIsATemporaryFolderEmptiedByReset)
{
    const QString root = platform::test::SettingsRoot();
    EXPECT_TRUE(root.startsWith(QDir::tempPath())) << root.toStdString();
    const QString file = QString::fromWCharArray(GetCOREInterface()->GetDir(38)) + "/left.txt";
    {
        // The inner scope closes the file before the reset, because Windows does not normally
        // delete a file that is still open.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::test::ResetMax();
    EXPECT_FALSE(QFile::exists(file));
    // The reset removes the contents, yet the next GetDir() must again name a folder that exists.
    EXPECT_TRUE(QFileInfo(QString::fromWCharArray(GetCOREInterface()->GetDir(38))).isDir());
}

TEST_F(HostCoreTest, ResetLeavesAGivenRootAlone)
{
    QTemporaryDir root;
    // Passes a std::wstring where the first folder test passes a QString, so both argument forms
    // have to keep compiling.
    platform::test::SetSettingsRoot(root.path().toStdWString());
    const QString file = root.path() + "/keep.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::test::ResetMax();
    EXPECT_TRUE(QFile::exists(file));
    // The reset stops using the given root but does not empty it: keep.txt survives while
    // SettingsRoot() names another folder.
    EXPECT_NE(platform::test::SettingsRoot(), QDir(root.path()).absolutePath());
}

TEST_F(HostCoreTest, DoesFileExistTellsFilesAndFolders)
{
    QTemporaryDir root;
    const QString file = root.path() + "/a.ms";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The second argument decides whether a folder counts: root.path() is found with true and not
    // with false. A missing path and a null pointer both give false.
    EXPECT_TRUE(DoesFileExist(file.toStdWString().c_str(), true));
    EXPECT_TRUE(DoesFileExist(root.path().toStdWString().c_str(), true));
    EXPECT_FALSE(DoesFileExist(root.path().toStdWString().c_str(), false));
    EXPECT_FALSE(DoesFileExist((root.path() + "/missing.ms").toStdWString().c_str(), true));
    EXPECT_FALSE(DoesFileExist(nullptr, true));
}

TEST_F(HostCoreTest, CoreInterfaceCanBeAbsent)
{
    // From here until the reset GetCOREInterface() returns null, so nothing may be called through
    // it.
    platform::test::SetCoreInterfaceAvailable(false);
    EXPECT_EQ(GetCOREInterface(), nullptr);
    platform::test::ResetMax();
    EXPECT_NE(GetCOREInterface(), nullptr);
}

// ---- notifications -------------------------------------------------------
struct Call {
    // Tells which procedure ran: 1 for ProcA, 2 for ProcB, 3 for RemovesB.
    int id;
    void* param;
    int code;
    // The second argument of BroadcastNotification(); RemovesB stores null here whatever was sent.
    void* callParam;
};
// Holds the calls in the order the host made them, which the tests check by index.
std::vector<Call> calls;

// Differs from ProcB only in the id it records, so a test can tell the two apart even when both
// are registered with the same param.
void ProcA(void* param, NotifyInfo* info)
{
    calls.push_back({1, param, info->intcode, info->callParam});
}

void ProcB(void* param, NotifyInfo* info)
{
    calls.push_back({2, param, info->intcode, info->callParam});
}

class NotificationTest : public HostCoreTest {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so the host reset has to be called explicitly.
        HostCoreTest::SetUp();
        calls.clear();
    }
};

TEST_F(NotificationTest, BroadcastReachesExactlyTheRegisteredTriples)
{
    // Only the addresses matter: they make two registrations of one procedure differ.
    int p1 = 0, p2 = 0;
    EXPECT_EQ(RegisterNotification(ProcA, &p1, 80), 1);
    EXPECT_EQ(RegisterNotification(ProcA, &p2, 80), 1);
    EXPECT_EQ(RegisterNotification(ProcB, &p1, 266), 1);
    EXPECT_EQ(RegisterNotification(ProcB, nullptr, 80), 1);

    // Of the four registrations three carry code 80, and they are called in the order they were
    // registered. ProcB with &p1 waits for code 266.
    BroadcastNotification(80);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].id, 1);
    EXPECT_EQ(calls[0].param, &p1);
    EXPECT_EQ(calls[1].id, 1);
    EXPECT_EQ(calls[1].param, &p2);
    EXPECT_EQ(calls[2].id, 2);
    EXPECT_EQ(calls[2].param, nullptr);
    for (const Call& c : calls)
        EXPECT_EQ(c.code, 80);

    calls.clear();
    int extra = 7;
    BroadcastNotification(266, &extra);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, 2);
    EXPECT_EQ(calls[0].param, &p1);
    EXPECT_EQ(calls[0].code, 266);
    EXPECT_EQ(calls[0].callParam, &extra);

    calls.clear();
    BroadcastNotification(73);
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationTest, UnregisterRemovesOnlyThatTriple)
{
    int p1 = 0, p2 = 0;
    RegisterNotification(ProcA, &p1, 80);
    RegisterNotification(ProcA, &p2, 80);
    RegisterNotification(ProcA, &p1, 266);

    EXPECT_EQ(UnRegisterNotification(ProcA, &p1, 80), 1);
    // A registration is matched on procedure, param and code together. The second removal finds
    // nothing left, and the next two each differ from a live registration in one part, so all
    // three return 0.
    EXPECT_EQ(UnRegisterNotification(ProcA, &p1, 80), 0);
    EXPECT_EQ(UnRegisterNotification(ProcB, &p2, 80), 0);
    EXPECT_EQ(UnRegisterNotification(ProcA, &p2, 266), 0);

    BroadcastNotification(80);
    BroadcastNotification(266);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].param, &p2);
    EXPECT_EQ(calls[0].code, 80);
    EXPECT_EQ(calls[1].param, &p1);
    EXPECT_EQ(calls[1].code, 266);
}

TEST_F(NotificationTest, SameTripleIsHeldOnce)
{
    RegisterNotification(ProcA, nullptr, 80);
    RegisterNotification(ProcA, nullptr, 80);
    // The second, identical registration adds nothing, so a broadcast calls ProcA once. A null
    // procedure is refused with 0.
    EXPECT_EQ(platform::test::NotificationRegistrations().size(), 1u);
    BroadcastNotification(80);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(RegisterNotification(nullptr, nullptr, 80), 0);
}

// Changes the registrations from inside a broadcast: it drops ProcB and adds ProcA for the code
// being sent. Running it again changes nothing more, as ProcB is gone and ProcA is already held.
void RemovesB(void* param, NotifyInfo* info)
{
    calls.push_back({3, param, info->intcode, nullptr});
    UnRegisterNotification(ProcB, nullptr, info->intcode);
    RegisterNotification(ProcA, nullptr, info->intcode);
}

TEST_F(NotificationTest, ChangesDuringABroadcastTakeEffectSafely)
{
    // RemovesB must be registered first, so that ProcB is still waiting for its turn when it is
    // removed.
    RegisterNotification(RemovesB, nullptr, 80);
    RegisterNotification(ProcB, nullptr, 80);
    BroadcastNotification(80);
    // ProcB was removed before its turn; ProcA, added during it, waits.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, 3);
    calls.clear();
    BroadcastNotification(80);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, 3);
    EXPECT_EQ(calls[1].id, 1);
}

TEST_F(NotificationTest, ResetDropsRegistrations)
{
    RegisterNotification(ProcA, nullptr, 80);
    platform::test::ResetMax();
    BroadcastNotification(80);
    EXPECT_TRUE(calls.empty());
}

// ---- accelerators and the main window ------------------------------------
TEST_F(HostCoreTest, AcceleratorsSwitchAndAreSeenFromAnotherThread)
{
    Interface* core = GetCOREInterface();
    EXPECT_EQ(core->AcceleratorsEnabled(), 1);
    core->DisableAccelerators();
    // Starts at a value that is neither 0 nor 1, so the checks pass only if the thread wrote its
    // answer. join() makes that write complete before it is read.
    BOOL seen = -1;
    std::thread([&] { seen = GetCOREInterface()->AcceleratorsEnabled(); }).join();
    EXPECT_EQ(seen, 0);
    core->EnableAccelerators();
    std::thread([&] { seen = GetCOREInterface()->AcceleratorsEnabled(); }).join();
    EXPECT_EQ(seen, 1);
    // Switched off first, so that the 1 read after the reset can only come from the reset.
    core->DisableAccelerators();
    platform::test::ResetMax();
    EXPECT_EQ(GetCOREInterface()->AcceleratorsEnabled(), 1);
}

TEST_F(HostCoreTest, MainWindowIsOneRealWindowWithAnEnabledFlag)
{
    HWND host = GetCOREInterface()->GetMAXHWnd();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(GetCOREInterface()->GetMAXHWnd(), host);
    EXPECT_TRUE(IsWindow(host));
    EXPECT_TRUE(IsWindowEnabled(host));
    // Disabled through the stored handle and checked through a freshly fetched one, which shows
    // that both refer to the same window state.
    EnableWindow(host, FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetCOREInterface()->GetMAXHWnd()));
    EnableWindow(host, TRUE);
    EXPECT_TRUE(IsWindowEnabled(host));
}

TEST_F(HostCoreTest, HostProgramCanHandOverItsWindow)
{
    HWND own = platform::CreateStandInWindow(L"HostProgramWindow", L"Host program", nullptr);
    platform::test::SetMainWindowHandle(own);
    EXPECT_EQ(GetCOREInterface()->GetMAXHWnd(), own);
}

// ---- rollup pages --------------------------------------------------------
std::vector<std::pair<UINT, LPARAM>> pageMessages;

// Keeps each message with its lParam, so the tests can see when the host calls a page's procedure.
std::intptr_t PageProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    pageMessages.push_back({message, lParam});
    return TRUE;
}

TEST_F(HostCoreTest, RollupPagesAreRecordedAndTheirProcedureRuns)
{
    pageMessages.clear();
    HINSTANCE module = platform::RegisterModule(L"RollupOwner");
    HWND page = GetCOREInterface()->AddRollupPage(module, 3000, PageProc, L"Valdrune", 0, 0, 4000);
    ASSERT_NE(page, nullptr);
    // pages is a copy and does not follow later changes, which is why RollupPages() is called
    // again after the deletion.
    auto pages = platform::test::RollupPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].page, page);
    EXPECT_EQ(pages[0].module, module);
    EXPECT_EQ(pages[0].dialogId, 3000);
    EXPECT_EQ(pages[0].title, L"Valdrune");
    EXPECT_EQ(pages[0].category, 4000);
    // The procedure has already run once by the time AddRollupPage() returns.
    ASSERT_EQ(pageMessages.size(), 1u);
    EXPECT_EQ(pageMessages[0].first, 0x0110u);

    // Deleting the page calls the procedure a second time, drops the record and ends the window.
    GetCOREInterface()->DeleteRollupPage(page);
    EXPECT_TRUE(platform::test::RollupPages().empty());
    ASSERT_EQ(pageMessages.size(), 2u);
    EXPECT_EQ(pageMessages[1].first, 0x0002u);
    EXPECT_FALSE(IsWindow(page));
    GetCOREInterface()->DeleteRollupPage(page); // unknown now: ignored
    EXPECT_EQ(pageMessages.size(), 2u);
}

// ---- redraws -------------------------------------------------------------
TEST_F(HostCoreTest, RedrawsAreRecordedWithTheTime)
{
    // Set before the redraw because core->GetTime() supplies the time that is recorded.
    // ForceCompleteRedraw() has its own counter and adds no entry to ViewRedraws().
    platform::test::SetTime(160);
    Interface* core = GetCOREInterface();
    core->ForceCompleteRedraw();
    core->RedrawViews(core->GetTime(), REDRAW_NORMAL);
    EXPECT_EQ(platform::test::CompleteRedrawCount(), 1);
    auto redraws = platform::test::ViewRedraws();
    ASSERT_EQ(redraws.size(), 1u);
    EXPECT_EQ(redraws[0].time, 160);
    EXPECT_EQ(redraws[0].flags, REDRAW_NORMAL);
}

// ---- debug output and listener -------------------------------------------
TEST_F(HostCoreTest, PercentSTakesAWideStringAsTheHostDoes)
{
    const wchar_t* wide = L"Gr\u00fc\u00dfe";
    DebugPrint(L"Can't load file: %s\n", wide);
    // Width and precision apply to wide strings too: "ab" is padded on the left to five
    // characters, "cd" on the right to four, and "xyz" is cut to "xy".
    ListenerPrintf(L"[%5s|%-4s|%.2s]", L"ab", L"cd", L"xyz");
    ListenerPrintf(L"%ls %hs %c %i %d%%", L"wide", "narrow", L'W', 42, 7);
    EXPECT_EQ(platform::test::DebugOutput(), L"Can't load file: Gr\u00fc\u00dfe\n");
    EXPECT_EQ(platform::test::ListenerText(), L"[   ab|cd  |xy]wide narrow W 42 7%");
    platform::test::ClearListener();
    platform::test::ClearDebugOutput();
    EXPECT_EQ(platform::test::ListenerText(), L"");
    EXPECT_EQ(platform::test::DebugOutput(), L"");
}

TEST_F(HostCoreTest, LongOutputIsKeptWhole)
{
    // The result is 5001 characters long, so formatting through a smaller fixed buffer would cut
    // it and lose the "!".
    const std::wstring line(5000, L'x');
    ListenerPrintf(L"%s!", line.c_str());
    EXPECT_EQ(platform::test::ListenerText(), line + L"!");
}

TEST_F(HostCoreTest, ListenerFlushIsCountedAndSinksSeeEveryText)
{
    std::wstring shown;
    // The sink refers to the local shown, so it must not be called once this test body has ended.
    platform::test::SetListenerSink([&](const std::wstring& t) { shown += t; });
    ListenerPrintf(L"Key press count = %i   \n", 3);
    ListenerFlush();
    EXPECT_EQ(shown, L"Key press count = 3   \n");
    // Printing does not count as a flush, and the flush adds no text to what the sink received.
    EXPECT_EQ(platform::test::ListenerFlushCount(), 1);
}

TEST_F(HostCoreTest, DebugPrintFromAnotherThreadIsCaptured)
{
    std::thread([] { DebugPrint(L"%i \n", 5); }).join();
    EXPECT_EQ(platform::test::DebugOutput(), L"5 \n");
}

TEST_F(HostCoreTest, OtherConversionsFollowTheHostConvention)
{
    // %S, %C and %hc take narrow arguments while plain %s takes a wide one. "%%s" prints a literal
    // %s and consumes no argument, and %5.2f turns 2.5 into " 2.50", five characters wide.
    DebugPrint(L"%S|%C|%hc|%%s|%5.2f|%s", "narrow", 'n', 'h', 2.5, L"end");
    EXPECT_EQ(platform::test::DebugOutput(), L"narrow|n|h|%s| 2.50|end");
    // A lone percent sign at the end is printed as it stands. Output is appended, so the earlier
    // text is still in front of it.
    DebugPrint(L"trailing %");
    EXPECT_EQ(platform::test::DebugOutput(), L"narrow|n|h|%s| 2.50|endtrailing %");
}

} // namespace
