// The question and the save when the host shuts down, answered through the
// real message box.
#include "store_test_util.h"
#include "testcontrol.h"

namespace store_test {
namespace {

// These tests check what is asked and what is written when the host shuts down. Set-up starts a
// store with two profiles and one function, brings its documents to a clean state and keeps the
// bytes of their files. A test then edits documents, arms AnswerBox, and triggers the shutdown
// through the notification or through SaveOnShutdown. Comparing the files with the kept bytes
// shows which documents were saved. "Mine" and "Tool" are selected and "Host" is not, which
// matters for the main settings after a "No".
class ShutdownTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/p.xml", ProfileText("Mine", "1")));
        // This time marks the profile as a protected one, which the shutdown does not write even
        // after a "Yes".
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/q.xml", ProfileText("Host", "100000000000000003")));
        ASSERT_TRUE(WriteAll(FunctionsDir() + "/f.xml", FunctionText("Tool", "f", "2")));
        // Selections go by time: "1" is the profile "Mine" and "2" is the function "Tool", whose
        // id is "f".
        WriteMainSettings(MainSettingsText("1", "2", "0"));
        Valdrune::Init();
        // Init's own changes (the wheel-event set it made, the selections)
        // are saved so that each test starts from clean documents.
        for (XmlWheelEventsQt* set : *Valdrune::GetWheelEventsList())
            ASSERT_TRUE(set->Save());
        ASSERT_TRUE(Valdrune::GetMainSettings()->Save());
        // Removed so that the file's mere existence later proves that the shutdown wrote the
        // options.
        QFile::remove(SettingsDir() + "/PexilOptions.xml");
        // Only the flag is set here; the profile files stay as they were written above.
        for (XmlProfileQt* profile : *Valdrune::GetProfilesList())
            profile->SetClean(true);
        // Taken last, after every save of the set-up. Taken earlier, those saves would look like
        // writes by the shutdown.
        m_ProfileBefore = ReadAll(ProfilesDir() + "/p.xml");
        m_HostBefore = ReadAll(ProfilesDir() + "/q.xml");
        m_FunctionBefore = ReadAll(FunctionsDir() + "/f.xml");
        m_MainBefore = ReadAll(SettingsDir() + "/Pexil.xml");
    }

    static XmlProfileQt* Mine() { return Valdrune::GetProfileByTime("1"); }
    static XmlProfileQt* HostProfile() { return Valdrune::GetProfileByTime("100000000000000003"); }
    static XmlFunctionQt* Tool() { return Valdrune::GetFunctionById("f"); }

    // Compares content, so a save that writes the same bytes goes unnoticed. A test that expects a
    // write must edit the document first.
    bool ProfileWritten() const { return ReadAll(ProfilesDir() + "/p.xml") != m_ProfileBefore; }
    bool HostWritten() const { return ReadAll(ProfilesDir() + "/q.xml") != m_HostBefore; }
    bool FunctionWritten() const { return ReadAll(FunctionsDir() + "/f.xml") != m_FunctionBefore; }
    bool MainWritten() const { return ReadAll(SettingsDir() + "/Pexil.xml") != m_MainBefore; }
    static bool OptionsWritten() { return QFileInfo::exists(SettingsDir() + "/PexilOptions.xml"); }

    QByteArray m_ProfileBefore, m_HostBefore, m_FunctionBefore, m_MainBefore;
};

TEST_F(ShutdownTest, YesSavesEveryUnsavedDocumentButProtectedProfiles)
{
    Mine()->SetName("Mine edited");
    HostProfile()->SetName("Host edited");
    Tool()->SetProperty("name", "Tool edited");
    Valdrune::GetMainSettings()->SetMainTopmost(true);
    XmlWheelEventsQt* set = Valdrune::GetWheelEventsList()->first();
    set->SetRootAttribute("active", "off");
    QString id;
    ASSERT_TRUE(Valdrune::GetCustomScripts()->AddScript("S", "print 2", id));

    // Has to be armed before the broadcast, because the box blocks until it is answered and the
    // call does not return before that.
    auto yes = AnswerBox("Yes");
    BroadcastNotification(73);
    ASSERT_TRUE(yes->answered);
    EXPECT_EQ(yes->title, GetQString(6));
    EXPECT_EQ(yes->text, "You have unsaved profiles, functions, scripts or events. Save?");
    EXPECT_EQ(yes->buttons, QStringList({"Yes", "No"}));

    EXPECT_TRUE(ProfileWritten());
    EXPECT_FALSE(HostWritten());
    // The protected profile is skipped, not silently marked as saved.
    EXPECT_FALSE(HostProfile()->IsClean());
    EXPECT_TRUE(FunctionWritten());
    EXPECT_TRUE(MainWritten());
    EXPECT_TRUE(ReadAll(SettingsDir() + "/PexilCustomScripts.xml").contains("print 2"));
    EXPECT_TRUE(ReadAll(WheelEventsDir() + "/" + set->GetFileName()).contains("active=\"off\""));
    EXPECT_TRUE(set->IsClean());
    EXPECT_TRUE(OptionsWritten());
}

TEST_F(ShutdownTest, NoWithAnUnsavedSelectedProfileSavesOnlyTheOptions)
{
    // Gives the main settings a change worth saving, so that their unchanged file below shows they
    // were held back because the selected profile is unsaved.
    Valdrune::GetMainSettings()->SetMainTopmost(true);
    ASSERT_FALSE(Valdrune::GetMainSettings()->IsClean());
    Mine()->SetName("Edited");
    auto no = AnswerBox("No");
    Valdrune::SaveOnShutdown();
    ASSERT_TRUE(no->answered);
    EXPECT_FALSE(MainWritten());
    EXPECT_FALSE(ProfileWritten());
    EXPECT_FALSE(FunctionWritten());
    EXPECT_TRUE(OptionsWritten());
}

TEST_F(ShutdownTest, NoWithCleanSelectionsSavesTheMainSettings)
{
    Valdrune::GetMainSettings()->SetMainTopmost(true);
    // Sets off the question without touching a selected document, so "No" still lets the main
    // settings be saved.
    HostProfile()->SetName("Host edited"); // unsaved, but not selected
    auto no = AnswerBox("No");
    Valdrune::SaveOnShutdown();
    ASSERT_TRUE(no->answered);
    EXPECT_TRUE(MainWritten());
    EXPECT_FALSE(HostWritten());
    EXPECT_TRUE(OptionsWritten());
}

TEST_F(ShutdownTest, NothingUnsavedAsksNothingAndSavesTheOptions)
{
    // Waits for a box that must not come; should one appear, it is answered and the test fails
    // instead of hanging.
    auto none = AnswerBox("No");
    Valdrune::SaveOnShutdown();
    EXPECT_FALSE(none->answered);
    none->Cancel();
    EXPECT_FALSE(ProfileWritten());
    EXPECT_FALSE(FunctionWritten());
    EXPECT_TRUE(OptionsWritten());
}

TEST_F(ShutdownTest, UnsavedProtectedProfileAsksButIsNotWritten)
{
    // The only edit in this test, so this profile alone is enough to bring up the question.
    HostProfile()->SetName("Host edited");
    auto yes = AnswerBox("Yes");
    Valdrune::SaveOnShutdown();
    EXPECT_TRUE(yes->answered);
    EXPECT_FALSE(HostWritten());
}

TEST_F(ShutdownTest, EveryDocumentThatCannotBeWrittenIsReported)
{
    Tool()->SetProperty("name", "Edited");
    Mine()->SetName("Edited too");
    // Something that is no file stands where the shortcut is written.
    QFile::remove(FunctionsDir() + "/f.xml");
    // A folder with the file's own name makes it impossible to open that path for writing.
    ASSERT_TRUE(QDir().mkpath(FunctionsDir() + "/f.xml"));
    // Empties the listener so that the message found below comes from this shutdown.
    platform::test::ClearListener();
    auto yes = AnswerBox("Yes");
    Valdrune::SaveOnShutdown();
    ASSERT_TRUE(yes->answered);
    EXPECT_TRUE(ListenerText().contains("can't save shortcut \"Edited\" at shutdown"));
    EXPECT_TRUE(DebugText().contains("can't save shortcut \"Edited\" at shutdown"));
    EXPECT_TRUE(ProfileWritten()); // the others are saved all the same
    // A failed save leaves the document unsaved.
    EXPECT_FALSE(Tool()->IsClean());
}

TEST_F(ShutdownTest, TheMainWindowIsClosedFirst)
{
    int closed = 0;
    Valdrune::SetCloseMainWindowHandler([&closed] { ++closed; });
    // Calls the callback directly with null for the store, which must not reach the handler.
    Valdrune::OnSystemShutdown(nullptr, nullptr); // no store: nothing
    EXPECT_EQ(closed, 0);
    // Nothing has been edited, so no question comes and no answer needs to be armed.
    BroadcastNotification(73);
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace store_test
