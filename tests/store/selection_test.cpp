// Selection, creation, duplication, sorting and removal in the core store.
#include <QBuffer>
#include <QRegularExpression>

#include "store_test_util.h"
#include "testcontrol.h"

namespace store_test {
namespace {

// These tests drive the store through the static calls of Valdrune, over files written into the
// host's folders or documents built in memory. The usual order is to write the files, call Init,
// act, then check the lists, the selection and the disk. The lists are sorted, so tests find a
// document by the position its name and time give it. A document the store accepts is left to it;
// one it refused or never held stays with the test, which deletes it or keeps it on the stack.
class SelectionTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The base step resets the store, so the layouts go into the folder after it and before a
        // test calls Init.
        StoreTest::SetUp();
        InstallLayouts();
    }

    static XmlProfileQt* NewProfile(const QString& name, const QString& time, const QString& file = QString())
    {
        QByteArray bytes = ProfileText(name, time);
        // The buffer only points at the bytes, and both end with this function, so the document
        // has to take in everything while it is constructed.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return new XmlProfileQt(file, &buffer);
    }

    // Takes an id as well as a time, because functions are looked up by id while profiles are
    // looked up by time.
    static XmlFunctionQt* NewFunction(const QString& name, const QString& id, const QString& time,
                                      const QString& file = QString())
    {
        QByteArray bytes = FunctionText(name, id, time);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return new XmlFunctionQt(file, &buffer);
    }

    static QStringList InputTypes(const XmlFunctionQt* f)
    {
        QStringList types;
        // The list follows document order, so a comparison with an expected list also checks the
        // order of the inputs. An input without a type would show up as an empty text.
        const QDomNodeList inputs = f->GetDocument().elementsByTagName("input");
        for (int i = 0; i < inputs.size(); ++i)
            types << inputs.item(i).toElement().attribute("type");
        return types;
    }
};

TEST_F(SelectionTest, NewProfilesTakeTheFirstFreeDefaultName)
{
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/a.xml", ProfileText("Default Profile", "1")));
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/b.xml", ProfileText("Default Profile 1", "2")));
    Valdrune::Init();
    XmlProfileQt* profile = Valdrune::AddNewProfile();
    ASSERT_NE(profile, nullptr);
    // The plain name and number 1 are both taken by the files, so the first free number is 2.
    EXPECT_EQ(profile->GetName(), "Default Profile 2");
    EXPECT_EQ(profile->GetLayout(), "QWERTY US");
    EXPECT_FALSE(profile->IsClean());
    // The time is what GetProfileByTime and the saved selection go by, so a new profile needs one
    // from the start.
    EXPECT_FALSE(profile->GetProperty("time").trimmed().isEmpty());
    EXPECT_EQ(Names(*Valdrune::GetProfilesList()),
              QStringList({"Default Profile", "Default Profile 1", "Default Profile 2"}));
    // The profile already has a file name, but nothing is on disk until it is saved.
    // AddNewFunction differs: it writes its shortcut at once.
    EXPECT_FALSE(QFileInfo::exists(ProfilesDir() + "/" + profile->GetFileName())); // not saved
}

TEST_F(SelectionTest, ListsSortByNameThenTimeAsTexts)
{
    Valdrune::Init();
    ASSERT_TRUE(Valdrune::AddProfile(NewProfile("b", "1")));
    ASSERT_TRUE(Valdrune::AddProfile(NewProfile("B", "2")));
    ASSERT_TRUE(Valdrune::AddProfile(NewProfile("a", "3")));
    // Names compare by character code, so the capital "B" comes before "a", and "a" before "b". A
    // comparison that ignores case would put "a" first.
    EXPECT_EQ(Names(*Valdrune::GetProfilesList()), QStringList({"B", "a", "b"}));

    ASSERT_TRUE(Valdrune::AddFunction(NewFunction("Same", "i1", "9")));
    ASSERT_TRUE(Valdrune::AddFunction(NewFunction("Same", "i2", "10")));
    // Added last but listed first: the name decides before the time, and the time only orders the
    // two called "Same".
    ASSERT_TRUE(Valdrune::AddFunction(NewFunction("Other", "i3", "5")));
    QStringList ids;
    for (XmlFunctionQt* f : *Valdrune::GetFunctionsList())
        ids << f->GetId();
    EXPECT_EQ(ids, QStringList({"i3", "i2", "i1"})); // "10" sorts before "9"
    // The index is the place in the sorted list, not the order of adding: i1 was added first and
    // stands last. With three functions the valid indexes are 0 to 2, so both 3 and -1 give null.
    EXPECT_EQ(Valdrune::IndexOfFunction(Valdrune::GetFunctionById("i1")), 2);
    EXPECT_EQ(Valdrune::GetFunction(3), nullptr);
    EXPECT_EQ(Valdrune::GetFunction(-1), nullptr);
    EXPECT_EQ(Valdrune::GetProfile(0)->GetName(), "B");
}

TEST_F(SelectionTest, RegistrationRefusesOtherKindsAndRenamesATakenFileName)
{
    Valdrune::Init();
    auto* notAProfile = new XmlProfileQt();
    // The root element is that of a function, and this is what makes AddProfile refuse the
    // document. After a refusal the caller still owns it.
    notAProfile->SetContent("<PEXIL_XML_FUNCTION><properties/></PEXIL_XML_FUNCTION>");
    EXPECT_FALSE(Valdrune::AddProfile(notAProfile));
    delete notAProfile;
    EXPECT_FALSE(Valdrune::AddFunction(nullptr));
    // Lives on the stack, which works only because the refused call leaves the set out of the
    // store.
    XmlWheelEventsQt broken;
    broken.GetEventsDocument().setContent(QString("<other/>"));
    EXPECT_FALSE(Valdrune::AddWheelEvents(&broken));

    XmlProfileQt* first = NewProfile("First", "1", "same.xml");
    // Asks for a file name that the first profile holds by the time this one is added. The earlier
    // one keeps its name and the later one gets 32 hex digits.
    XmlProfileQt* second = NewProfile("Second", "2", "same.xml");
    ASSERT_TRUE(Valdrune::AddProfile(first));
    ASSERT_TRUE(Valdrune::AddProfile(second));
    EXPECT_EQ(first->GetFileName(), "same.xml");
    EXPECT_NE(second->GetFileName(), "same.xml");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}\\.xml$").match(second->GetFileName()).hasMatch());
    ASSERT_TRUE(first->Save());
    // Saved after the first on purpose: if both still shared a file name, this save would replace
    // the content of "First" and leave one file instead of two.
    ASSERT_TRUE(second->Save());
    EXPECT_TRUE(ReadAll(ProfilesDir() + "/same.xml").contains("First"));
    EXPECT_EQ(FilesIn(ProfilesDir()).size(), 2);
}

TEST_F(SelectionTest, DuplicatesCountUpAndGetNewIdentities)
{
    Valdrune::Init();
    XmlProfileQt* source = NewProfile("Rig", "100");
    ASSERT_TRUE(Valdrune::AddProfile(source));
    // Takes the name the first duplicate would otherwise get, so the count has to go on to "Rig
    // copy 2".
    ASSERT_TRUE(Valdrune::AddProfile(NewProfile("Rig copy 1", "101")));
    ASSERT_TRUE(Valdrune::DuplicateProfile(source));
    EXPECT_EQ(Names(*Valdrune::GetProfilesList()), QStringList({"Rig", "Rig copy 1", "Rig copy 2"}));
    // "Rig copy 2" sorts behind the other two names, hence index 2.
    XmlProfileQt* copy = Valdrune::GetProfile(2);
    // A copy that kept the time of its source could not be told apart by GetProfileByTime.
    EXPECT_NE(copy->GetProperty("time"), "100");
    EXPECT_EQ(copy->GetLayout(), "QWERTY US");
    EXPECT_FALSE(copy->IsClean());

    // The function carries one action so that the test can see whether a duplicate takes the
    // content along and not just the properties.
    QByteArray bytes = FunctionText("Tool", "f0", "200",
                                    "<input type=\"Override Mode\"><action mode=\"global\" selection=\"0\" press=\"1\" "
                                    "modifiers=\"3\" group=\"Main UI\" action=\"Undo\" tableId=\"0\" "
                                    "actionId=\"40101\"/></input>");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    auto* function = new XmlFunctionQt(QString(), &buffer);
    ASSERT_TRUE(Valdrune::AddFunction(function));
    ASSERT_TRUE(Valdrune::DuplicateFunction(function));
    // "Tool" sorts before "Tool copy 1", so the duplicate is at index 1.
    XmlFunctionQt* twin = Valdrune::GetFunction(1);
    EXPECT_EQ(twin->GetName(), "Tool copy 1");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(twin->GetId()).hasMatch());
    EXPECT_NE(twin->GetProperty("time"), "200");
    EXPECT_EQ(twin->GetVersion(), "1003");
    QString text;
    // Start values that no check expects, so the 40101 below must come from the call.
    int table = -1, action = -1;
    // The numbers repeat the attributes of the action above: selection 0, press 1, modifiers 3.
    EXPECT_TRUE(twin->GetHostAction("Override Mode", "global", 0, 1, 3, text, table, action));
    EXPECT_EQ(action, 40101);
    EXPECT_FALSE(twin->IsClean());
    EXPECT_FALSE(Valdrune::DuplicateFunction(nullptr));
}

TEST_F(SelectionTest, NewShortcutsGetTheDefaultChainAndAreWritten)
{
    Valdrune::Init();
    struct Case {
        int kind;
        QStringList inputs;
        int overridePresses;
        const char* dependent;
    };
    // Each row gives a kind, the input types it must create in order, how many presses its
    // "Override Mode" input gets, and its "dependent" value. The kinds differ in one respect each:
    // 1106 has four presses instead of one, and 1108 has five inputs and names itself as
    // dependent.
    const Case cases[] = {
        {1100, {"Override Mode"}, 1, "1107"},
        {1106, {"Override Mode"}, 4, "1107"},
        {1108, {"Override Mode", "Edit Poly", "Editable Poly", "No modifier", "Unwrap UVW"}, 1, "1108"},
    };
    int made = 0;
    for (const Case& c : cases) {
        XmlFunctionQt* f = Valdrune::AddNewFunction(c.kind);
        ASSERT_NE(f, nullptr) << c.kind;
        ++made;
        // All cases share one store, so the numbering runs on: the first shortcut gets the plain
        // name, the second "Default Shortcut 1" and the third "Default Shortcut 2".
        EXPECT_EQ(f->GetName(), made == 1 ? QString("Default Shortcut") : QString("Default Shortcut %1").arg(made - 1));
        EXPECT_EQ(f->GetProperty("dependent"), c.dependent) << c.kind;
        EXPECT_EQ(f->GetProperty("forcevi"), "0");
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(f->GetId()).hasMatch());
        EXPECT_EQ(InputTypes(f), c.inputs) << c.kind;
        // Presses up to the expected count must be found and the ones after it must not. For kind
        // 1100 only press 1 exists, for 1106 all four do. FindPress takes the press last, whereas
        // GetHostAction takes it before the modifiers.
        for (int press = 1; press <= 4; ++press) {
            QDomNode node;
            EXPECT_EQ(f->FindPress("Override Mode", "global", 0, 3, press, node), press <= c.overridePresses)
                << c.kind << " press " << press;
        }
        // Clean right after creation, because AddNewFunction has already written the file that the
        // next check looks for.
        EXPECT_TRUE(f->IsClean()) << c.kind;
        EXPECT_TRUE(QFileInfo::exists(FunctionsDir() + "/" + f->GetFileName()));
        if (c.kind == 1108) {
            QDomNode node;
            EXPECT_TRUE(f->FindPress("No modifier", "objects", 1, 3, 1, node));
            EXPECT_TRUE(f->FindPress("Unwrap UVW", "global", 0, 3, 1, node));
            bool present = false;
            // The return value and the flag are separate answers: here the result is false while
            // the flag is true, so false alone does not mean that something is missing.
            EXPECT_FALSE(f->GetInputGlobal("No modifier", present));
            EXPECT_TRUE(present);
            EXPECT_TRUE(f->GetInputGlobal("Edit Poly", present));
        }
    }
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), 3);
    EXPECT_TRUE(DebugText().contains("Override Mode"));
}

TEST_F(SelectionTest, RemovingDeletesTheFileAndMovesTheSelection)
{
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/a.xml", FunctionText("A", "a", "1")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/b.xml", FunctionText("B", "b", "2")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/c.xml", FunctionText("C", "c", "3")));
    // Removal has to delete this file even though it is write-protected.
    QFile::setPermissions(FunctionsDir() + "/c.xml", QFileDevice::ReadOwner); // read-only
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/p.xml", ProfileText("P", "7")));
    Valdrune::Init();
    // No main settings were saved, so the start-up chooses by itself. C is both last in the list
    // and highest in time.
    EXPECT_EQ(Valdrune::GetSelectedFunction()->GetName(), "C");

    Valdrune::RemoveFunction(Valdrune::GetSelectedFunction());
    EXPECT_EQ(FilesIn(FunctionsDir()), QStringList({"a.xml", "b.xml"}));
    // The selected function is gone, so the selection moves to the first one left.
    EXPECT_EQ(Valdrune::GetSelectedFunction()->GetName(), "A");
    // B is not selected at this point, so A stays selected until the next call removes it and
    // empties the list.
    Valdrune::RemoveFunction(Valdrune::GetFunctionById("b"));
    Valdrune::RemoveFunction(Valdrune::GetFunctionById("a"));
    EXPECT_TRUE(FilesIn(FunctionsDir()).isEmpty());
    EXPECT_EQ(Valdrune::GetSelectedFunction(), nullptr);
    // The setting still holds "1", the time of A. GetSelectedFunction therefore has to cope with a
    // stored time that matches no function, and returns null.
    EXPECT_EQ(Valdrune::GetMainSettings()->GetSelectedFunction(), "1"); // points at nothing now

    Valdrune::RemoveProfile(Valdrune::GetSelectedProfile());
    EXPECT_TRUE(FilesIn(ProfilesDir()).isEmpty());
    EXPECT_EQ(Valdrune::GetSelectedProfile(), nullptr);

    // Nothing comes back at the next start.
    Valdrune::ResetForTests();
    // The reset drops what was in memory, so these lists can only be filled from the folders.
    Valdrune::Init();
    EXPECT_TRUE(Valdrune::GetFunctionsList()->isEmpty());
    EXPECT_TRUE(Valdrune::GetProfilesList()->isEmpty());
}

TEST_F(SelectionTest, RemovingADocumentTheStoreDoesNotHoldChangesNothing)
{
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/a.xml", FunctionText("A", "a", "1")));
    Valdrune::Init();
    // Bears the file name of the function the store does hold. If removal went by file name
    // instead of by the object, a.xml would be deleted here.
    XmlFunctionQt* stranger = NewFunction("Stranger", "s", "9", "a.xml");
    Valdrune::RemoveFunction(stranger);
    Valdrune::RemoveFunction(nullptr);
    Valdrune::RemoveProfile(nullptr);
    // A stack object, so the store must not try to delete it.
    XmlWheelEventsQt foreignSet;
    Valdrune::RemoveWheelEvents(&foreignSet);
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), 1);
    EXPECT_EQ(FilesIn(FunctionsDir()), QStringList({"a.xml"}));
    // The one set is the store's own: Init makes one when the folder has none.
    EXPECT_EQ(Valdrune::GetWheelEventsList()->size(), 1);
    delete stranger;
}

TEST_F(SelectionTest, WheelEventSetsKeepTheOptionTheirInverse)
{
    Valdrune::Init();
    XmlOptionsQt* options = Valdrune::GetOptions();
    XmlWheelEventsQt* first = Valdrune::GetWheelEventsList()->first();
    XmlWheelEventsQt* second = Valdrune::AddNewWheelEvents();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "Official WheelEvents 1");
    EXPECT_EQ(Valdrune::GetWheelEventsList()->last(), second);
    // Turns the second set off while the first stays on, so the two must lead to opposite values
    // of the option.
    second->SetRootAttribute("active", "off");

    struct Case {
        XmlWheelEventsQt* set;
        bool optionAfter;
    };
    // The option is the inverse of the set's "active": off gives true, on gives false. The third
    // step goes back to the second set, which proves that the switch works both ways and leaves
    // that set selected for the removal below.
    const Case cases[] = {{second, true}, {first, false}, {second, true}};
    for (const Case& c : cases) {
        // Cleared in each round so that exactly one script run can be counted for each selection.
        platform::test::ClearScriptRuns();
        Valdrune::SetSelectedWheelEvents(c.set);
        EXPECT_EQ(Valdrune::GetSelectedWheelEvents(), c.set);
        EXPECT_EQ(options->GetOptionActive("general", "wheelevents"), c.optionAfter);
        // The time tells the sets apart, so it shows that the export holds the set just selected
        // and not the one before.
        EXPECT_TRUE(ReadAll(ExportFile()).contains(("time=\"" + c.set->GetRootAttribute("time") + "\"").toUtf8()));
        ASSERT_EQ(platform::test::ScriptTexts().size(), 1u);
        EXPECT_EQ(platform::test::ScriptTexts()[0], L"valdruneUserSet.updateWheelEvents()");
    }

    // Removing the selected set deletes its file and selects the first one.
    ASSERT_TRUE(second->Save());
    ASSERT_TRUE(QFileInfo::exists(WheelEventsDir() + "/" + second->GetFileName()));
    // The name is copied before the removal so that the set need not be touched afterwards.
    const QString file = second->GetFileName();
    Valdrune::RemoveWheelEvents(second);
    EXPECT_FALSE(QFileInfo::exists(WheelEventsDir() + "/" + file));
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents(), first);
}

TEST_F(SelectionTest, FunctionByIdPrefersTheFirstFileName)
{
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/b.xml", FunctionText("In b", "dup", "1")));
    // Written second and with the higher time, yet this one must win, so neither the order of
    // writing nor the time decides between equal ids.
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/a.xml", FunctionText("In a", "dup", "2")));
    Valdrune::Init();
    EXPECT_EQ(Valdrune::GetFunctionById("dup")->GetName(), "In a");
    EXPECT_EQ(Valdrune::GetFunctionById("none"), nullptr);
}

TEST_F(SelectionTest, SelectionsAndQuickSlotsGoThroughTheMainSettings)
{
    // Selects the profile with time "1" and makes quick slot 4 active with the profile of time
    // "2". Both refer to a profile by its time, not by its index.
    WriteMainSettings(MainSettingsText("1", "0", "0", 4, "2"));
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/a.xml", ProfileText("One", "1")));
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/b.xml", ProfileText("Two", "2")));
    Valdrune::Init();
    EXPECT_EQ(Valdrune::GetQuickProfile(4)->GetName(), "Two");
    EXPECT_EQ(Valdrune::GetQuickProfile(0), nullptr); // "0" names no profile
    EXPECT_EQ(Valdrune::GetQuickProfile(6), nullptr);

    // Set by hand so that the check below can show that selecting a profile marks the main
    // settings as unsaved.
    Valdrune::GetMainSettings()->SetClean(true);
    Valdrune::SetSelectedProfile(Valdrune::GetProfileByTime("2"));
    EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), "Two");
    EXPECT_FALSE(Valdrune::GetMainSettings()->IsClean());
    EXPECT_TRUE(DebugText().contains("SetSelectedProfile Profile Name"));
    // Null is ignored: the earlier selection stays.
    Valdrune::SetSelectedProfile(nullptr);
    EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), "Two");
    EXPECT_EQ(Valdrune::IndexOfProfile(Valdrune::GetSelectedProfile()), 1);
}

TEST_F(SelectionTest, OptionGettersAddMissingOptionsInactive)
{
    ASSERT_TRUE(WriteAll(SettingsDir() + "/PexilOptions.xml",
                         "<OPTIONS_XML_PEXIL><options name=\"general\"><option name=\"noverbosity\" "
                         "title=\"No Verbosity in listener\" active=\"1\"/></options></OPTIONS_XML_PEXIL>"));
    Valdrune::Init();
    // Init fills this cached value from the file, before any getter is called.
    EXPECT_TRUE(noVerbosityCached.load());
    EXPECT_TRUE(Valdrune::GetNoVerbosityOption());
    EXPECT_FALSE(allCategoriesCached.load());
    // The file lacks this option and its getter has not been called yet, so the start-up itself
    // must have added it, inactive.
    EXPECT_TRUE(Valdrune::GetOptions()->HasOptionByTitle("general", "Open All Categories"));
    EXPECT_FALSE(Valdrune::GetAllCategoriesOption());
    // The file says nothing about this either, so 300 is the value without a setting.
    EXPECT_EQ(tapWindowMs.load(), 300);
}

} // namespace
} // namespace store_test

namespace store_test {
namespace {

// Runs without the keyboard layouts that SelectionTest installs.
class ExportTest : public StoreTest {};

TEST_F(ExportTest, TheExportFolderIsCreatedWhenMissing)
{
    Valdrune::Init();
    const QString folder = QFileInfo(ExportFile()).absolutePath();
    // Deleted only after Init, so the folder can only come back through the selection below.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_FALSE(QFileInfo::exists(folder));
    platform::test::ClearScriptRuns();
    Valdrune::SetSelectedWheelEvents(Valdrune::GetWheelEventsList()->first());
    EXPECT_TRUE(ReadAll(ExportFile()).contains("<events"));
    EXPECT_EQ(platform::test::ScriptTexts().size(), 1u);
    EXPECT_TRUE(ExportFile().endsWith("/ENU/en-US/plugcfg/valdruneWheelEvents.xml"));
}

} // namespace
} // namespace store_test
