// Migration of old shortcuts and the repair of stale macro references.
#include <QBuffer>
#include <QCoreApplication>

#include "kcatalogue.h"
#include "krecipienteventqt.h"
#include "store_test_util.h"
#include "testcontrol.h"

namespace store_test {
namespace {

// Collects the numbered messages posted to the event recipient.
class PostedCodes : public QObject {
public:
    // The filter is installed before the queue is emptied. Codes posted earlier, for example by
    // Init(), are thus collected and thrown away by Take(), and later calls return only what was
    // posted after construction.
    PostedCodes()
    {
        EnsureRecipient();
        Recipient()->installEventFilter(this);
        Take();
    }
    // The recipient may be gone by the time this object is destroyed, so it is checked before it
    // is used.
    ~PostedCodes() override
    {
        if (Recipient())
            Recipient()->removeEventFilter(this);
    }
    // Delivers the waiting events of this type at once, without an event loop, so that the filter
    // sees them. The swap hands over the collected codes and leaves the member empty, so no code
    // is returned twice.
    QVector<int> Take()
    {
        QCoreApplication::sendPostedEvents(Recipient(), EventWMWithParameters::EventType);
        QVector<int> taken;
        taken.swap(m_Codes);
        return taken;
    }

protected:
    // Returning true for the numbered messages keeps them from the recipient's own handling; other
    // events return false and go on as usual. The cast is valid because the type has been compared
    // first.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == EventWMWithParameters::EventType)
            m_Codes.append(static_cast<EventWMWithParameters*>(event)->code);
        return event->type() == EventWMWithParameters::EventType;
    }

private:
    QVector<int> m_Codes;
};

// ---- migration --------------------------------------------------------------

class MigrationTest : public StoreTest {};

TEST_F(MigrationTest, VersionlessShortcutWithoutScriptsIsMarkedCurrentAndSaved)
{
    // The last argument is the version. Shortcut a has an empty one and is to be marked, while b
    // says 1002 and must be left alone even though that is not the current version.
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/a.xml", FunctionText("Plain", "a", "1", QString(), "")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/b.xml", FunctionText("Kept", "b", "2", QString(), "1002")));
    const QByteArray keptBefore = ReadAll(FunctionsDir() + "/b.xml");
    Valdrune::Init();
    EXPECT_EQ(Valdrune::GetFunctionById("a")->GetVersion(), "1003");
    // Clean together with the new version in the file means the mark was saved at once.
    EXPECT_TRUE(Valdrune::GetFunctionById("a")->IsClean());
    EXPECT_TRUE(ReadAll(FunctionsDir() + "/a.xml").contains("version=\"1003\""));
    EXPECT_EQ(Valdrune::GetFunctionById("b")->GetVersion(), "1002");
    // Comparing the bytes shows that b was not even written again with the same content.
    EXPECT_EQ(ReadAll(FunctionsDir() + "/b.xml"), keptBefore);
}

TEST_F(MigrationTest, FailedScriptSaveKeepsTheInlineTexts)
{
    InstallSettings("full");
    // Something that is no file stands where the custom scripts are written.
    QFile::remove(SettingsDir() + "/PexilCustomScripts.xml");
    // A folder at that path makes the save fail for root as well, which changed file permissions
    // would not.
    ASSERT_TRUE(QDir().mkpath(SettingsDir() + "/PexilCustomScripts.xml"));
    const QString legacyFile = FunctionsDir() + "/f2f2f2f2f2f2f2f2f2f2f2f2f2f2f2f2.xml";
    const QByteArray before = ReadAll(legacyFile);
    Valdrune::Init();

    XmlFunctionQt* legacy = Valdrune::GetFunctionById("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    ASSERT_NE(legacy, nullptr);
    // The version stays empty, so the shortcut still counts as one to migrate.
    EXPECT_EQ(legacy->GetVersion(), "");
    QString script;
    // The same call that gives an id after a successful migration still gives the script text
    // here, so the action keeps working without the scripts file.
    ASSERT_TRUE(legacy->GetActionMaxScript("Editable Poly", "polygon", 2, 1, 3, script));
    EXPECT_EQ(script, "$.extrusionType = 1\nprint \"done\"");
    ASSERT_TRUE(legacy->GetActionMaxScript("Editable Poly", "vertex", 0, 2, 7, script));
    EXPECT_EQ(script, "$.weldThreshold = 0.1");
    // Clean and unchanged on disk: the shortcut is either migrated as a whole or not at all, and
    // never saved with ids that lead to no stored script.
    EXPECT_TRUE(legacy->IsClean());
    EXPECT_EQ(ReadAll(legacyFile), before);
    // The scripts that were added stay in the document, unsaved.
    EXPECT_FALSE(Valdrune::GetCustomScripts()->IsClean());
    EXPECT_TRUE(DebugText().contains("keeps its inline scripts"));

    // A later run with a writable scripts file migrates it.
    QDir(SettingsDir() + "/PexilCustomScripts.xml").removeRecursively();
    // The document is migrated in place, without a new Init(). The scripts are saved first this
    // time, and the shortcut can then follow.
    EXPECT_TRUE(Valdrune::MigrateFunction(legacy));
    EXPECT_EQ(legacy->GetVersion(), "1003");
    ASSERT_TRUE(legacy->GetActionMaxScript("Editable Poly", "polygon", 2, 1, 3, script));
    QString name, body;
    // The variable script now holds an id, which the custom scripts resolve to the text it held
    // before.
    EXPECT_TRUE(Valdrune::GetCustomScripts()->GetScript(script, name, body));
    EXPECT_EQ(body, "$.extrusionType = 1\nprint \"done\"");
    EXPECT_TRUE(ReadAll(legacyFile).contains("version=\"1003\""));
}

TEST_F(MigrationTest, MigrateFunctionsRebuildsTheScriptNamesEvenWithoutShortcuts)
{
    Valdrune::Init();
    // Emptying the map shows that MigrateFunctions() fills it itself; with no shortcuts loaded,
    // its loop over them has nothing to do.
    CustomScriptNameMap.clear();
    Valdrune::MigrateFunctions();
    EXPECT_EQ(CustomScriptNameMap.keys(), QStringList({"(none)"}));
    // A null shortcut counts as success, since there is nothing to migrate.
    EXPECT_TRUE(Valdrune::MigrateFunction(nullptr));
}

// ---- macro repair -------------------------------------------------------------

class RepairTest : public StoreTest {
protected:
    // The base set-up runs first, and the host's macros are filled in before any test asks for
    // their ids. The context, table and item added after that give the border action of the test
    // profile something to match: "Loop Tools" is item 103 of that table, in the category
    // Modeling.
    void SetUp() override
    {
        StoreTest::SetUp();
        platform::test::FillFullHostCatalogue();
        platform::test::AddActionContext(0x2BAD0E1, L"Kestrabox");
        platform::test::AddActionTable(KestraboxTableId, 0x2BAD0E1, L"Kestrabox");
        platform::test::AddActionItem(KestraboxTableId, 103, L"Loop Tools", L"Loop Tools", L"Loop Tools", L"Modeling");
        InstallLayouts();
    }

    // Looks the macro up by category and name at the time of the call, so tests need no fixed ids.
    // A macro that is not in the directory gives -1.
    static int IdOf(const std::wstring& category, const std::wstring& name)
    {
        MacroEntry* m = GetMacroScriptDir().FindMacro(category.c_str(), name.c_str());
        return m ? m->GetID() : -1;
    }

    // Builds one action element. A null category leaves the attribute out altogether, while an
    // empty one would write category="", so the two are different inputs for the repair.
    static QString Macro(const QString& mode, int selection, int press, int modifiers, const QString& category,
                         const QString& action, int macroId, const QString& macroCategory, const QString& macroName,
                         const QString& internalCategory, const QString& file)
    {
        const QString categoryAttribute = category.isNull() ? QString() : QStringLiteral(" category=\"%1\"").arg(category);
        // An arg() call fills the lowest placeholders still open, so the calls must keep the order
        // of the numbers. The last two attributes are built as a second string with its own
        // numbering.
        return QStringLiteral("        <action mode=\"%1\" selection=\"%2\" press=\"%3\" modifiers=\"%4\" group=\"Main UI\"%5 "
                              "action=\"%6\" macroId=\"%7\" macroCategory=\"%8\" macroName=\"%9\" ")
                   .arg(mode)
                   .arg(selection)
                   .arg(press)
                   .arg(modifiers)
                   .arg(categoryAttribute, action)
                   .arg(macroId)
                   .arg(macroCategory, macroName) +
               QStringLiteral("macroInternalCategory=\"%1\" macroFileName=\"%2\"/>\n").arg(internalCategory, file);
    }

    // A profile over two keys: Q runs a shortcut with stale references, A one
    // whose macro is fine.
    void WriteRepairSettings(const QString& profileTime = "500")
    {
        // A stale reference is made from the id of Tools/Align, a macro that exists, stored next
        // to the names of another macro. The repair therefore has to notice that id and names
        // disagree, not merely that an id is unknown.
        const int stale = IdOf(L"Tools", L"Align");
        // If Old_Measure is not in the directory this is -1, and the action below uses the stale
        // id in its place.
        const int removed = IdOf(L"Tools", L"Old_Measure");
        QString actions = "    <input type=\"Editable Poly\">\n";
        actions += Macro("polygon", 2, 1, 3, "PolyTools", "Extrude", stale, "PolyTools", "Extrude", "PolyTools",
                         "Macro_PolyTools");                                   // moved: found by its file
        actions += Macro("vertex", 0, 3, 7, "Valdrune", "Repair Macros", stale, "Valdrune", "OldRepair", "Valdrune",
                         "Valdrune_Old");                                      // renamed: found by its text
        actions += Macro("edge", 1, 2, 11, "Tools", "Old_Measure", removed == -1 ? stale : removed, "Tools",
                         "Old_Measure", "Tools", "Macro_Tools");               // removed
        actions += Macro("edge", 3, 1, 31, "Tools", "Quick Profile 1", stale, "Valdrune", "QP", "Valdrune",
                         "Valdrune_Gone");                                     // two candidates
        actions += Macro("global", 0, 4, 19, QString(), "Hold", stale, "Edit", "Hold", "Edit", "Macro_Edit"); // no category
        actions += Macro("border", 0, 1, 3, "valdrune", "Loop Tools", stale, "Valdrune", "LoopTools", "Valdrune",
                         "Valdrune_Pack");                                     // a pack action
        actions += "    </input>\n";
        // Version 1003 is the one the migration writes, so loading does not touch these shortcuts
        // and the repair starts from the file as written here.
        ASSERT_TRUE(WriteAll(FunctionsDir() + "/fix.xml", FunctionText("Needs Repair", "fix", "1", actions, "1003", "1102")));

        // This action pairs the id of Tools/Mirror with that macro's own names, so it must not
        // appear in any part of the report.
        const QString fine = "    <input type=\"Override Mode\">\n" +
                             Macro("global", 0, 1, 3, "Tools", "Mirror", IdOf(L"Tools", L"Mirror"), "Tools", "Mirror",
                                   "Tools", "Macro_Tools") +
                             "    </input>\n";
        ASSERT_TRUE(WriteAll(FunctionsDir() + "/fine.xml", FunctionText("Fine", "fine", "2", fine)));
        // The third key points to a shortcut that does not exist, so the repair also has to get
        // past a key without a document.
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/p.xml",
                             ProfileText("Repair", profileTime, "QWERTY US",
                                         "    <assignment key_id=\"31\" virt=\"81\" function=\"fix\" open=\"0\"/>\n"
                                         "    <assignment key_id=\"45\" virt=\"65\" function=\"fine\" open=\"0\"/>\n"
                                         "    <assignment key_id=\"46\" virt=\"83\" function=\"missing\" open=\"0\"/>\n")));
    }

    // The text form in which reports describe an action; the expected listener texts below are put
    // together from it.
    static QString Line(const QString& group, const QString& category, const QString& action)
    {
        return QStringLiteral("group:\"%1\" category:\"%2\" action:\"%3\"").arg(group, category, action);
    }
};

TEST_F(RepairTest, ProfileRepairFixesWhatItCanAndReportsTheRest)
{
    WriteRepairSettings();
    const QByteArray before = ReadAll(FunctionsDir() + "/fix.xml");
    Valdrune::Init();
    // Created after Init(), so codes posted while loading are dropped and only the repair's own
    // remain.
    PostedCodes posted;
    platform::test::ClearListener();
    Valdrune::FixProfileMacros();

    // The key part follows the modifiers number: 3 alone gives a plain key, 4 adds Shift, 8 adds
    // Ctrl and 16 adds Alt. Here 7 is 3 + 4, so Shift; further down 31 is 3 + 4 + 8 + 16, so all
    // of them, 11 gives Ctrl and 19 gives Alt.
    const QString vertex = "Editable Poly(vertex(0 Selected)) Shift+Key(\"Q\") Triple Tap  " +
                           Line("Main UI", "Valdrune", "Repair Macros") + "\n";
    const QString polygon = "Editable Poly(polygon(2 Selected)) Key(\"Q\") Single Tap  " +
                            Line("Main UI", "PolyTools", "Extrude") + "\n";
    const QString border = "Editable Poly(border(0 Selected)) Key(\"Q\") Single Tap  " +
                           Line("Main UI", "Valdrune", "Loop Tools") + "\n";
    // The report takes the category from macroCategory and the action from the action attribute:
    // the file says category "Tools", yet "Valdrune" is printed.
    const QString duplicated = "Editable Poly(edge(more than 2 Selected)) Shift+Ctrl+Alt+Key(\"Q\") Single Tap  " +
                               Line("Main UI", "Valdrune", "Quick Profile 1") + "\n";
    const QString removed = "Editable Poly(edge(1 Selected)) Ctrl+Key(\"Q\") Double Tap  " +
                            Line("Main UI", "Tools", "Old_Measure") + "\n";
    // This action has no category attribute at all, so "Edit" again comes from macroCategory.
    const QString indefinite = "Editable Poly(global(0 Selected)) Alt+Key(\"Q\") Quadra Tap  " +
                               Line("Main UI", "Edit", "Hold") + "\n";
    // The whole text is compared, so the headings, the separators and the order within a group are
    // fixed too. Within the fixed group, vertex comes before polygon although the file lists them
    // the other way round.
    const QString expected = "_________\n___Fixed: \n" + vertex + polygon + border +
                             "____________________________\n__Not Fixed: __Please verify it manually: \n"
                             "__________________________________\n___Duplicated macro's names found:\n" +
                             duplicated +
                             "_____________________________________________\n"
                             "The macro(s) with specified name not found:\n* " +
                             removed + "_______________________\nIndefinite case: \n" + indefinite + "_____\n_____\n";
    EXPECT_EQ(ListenerText(), expected);
    // Several actions were repaired, but one message is posted for the whole run.
    EXPECT_EQ(posted.Take(), QVector<int>({WM_MACROS_FIXED}));

    XmlFunctionQt* fix = Valdrune::GetFunctionById("fix");
    QString text, category, name, internal, file;
    int id = -1;
    ASSERT_TRUE(fix->GetMacro("Editable Poly", "polygon", 2, 1, 3, text, id, category, name, internal, file));
    EXPECT_EQ(id, IdOf(L"PolyTools", L"Extrude"));
    ASSERT_TRUE(fix->GetMacro("Editable Poly", "vertex", 0, 3, 7, text, id, category, name, internal, file));
    // A macro found by its text gets more than a new id: the stored name and file are replaced as
    // well, so OldRepair becomes FixProfileMacros.
    EXPECT_EQ(id, IdOf(L"Valdrune", L"FixProfileMacros"));
    EXPECT_EQ(name, "FixProfileMacros");
    EXPECT_EQ(file, "Valdrune_Macros");
    QString group;
    int table = -1, action = -1;
    // The pack action no longer refers to a macro; it now names a host action by table and item.
    ASSERT_TRUE(fix->GetHostAction("Editable Poly", "border", 0, 1, 3, text, table, action));
    EXPECT_EQ(table, KestraboxTableId);
    EXPECT_EQ(action, 103);
    ASSERT_TRUE(fix->GetActionGroup("Editable Poly", "border", 0, 1, 3, group));
    // The group changes from "Main UI" to "Valdrune" and the category to that of the matched item,
    // so the report shows the action as it was before the repair.
    EXPECT_EQ(group, "Valdrune");
    ASSERT_TRUE(fix->GetActionCategory("Editable Poly", "border", 0, 1, 3, category));
    EXPECT_EQ(category, "Modeling");
    // Repairs stay in memory.
    EXPECT_FALSE(fix->IsClean());
    // The file still has the stale references until the shortcut is saved by other means.
    EXPECT_EQ(ReadAll(FunctionsDir() + "/fix.xml"), before);

    // A second run finds only what could not be repaired.
    platform::test::ClearListener();
    Valdrune::FixProfileMacros();
    EXPECT_FALSE(ListenerText().contains(polygon));
    EXPECT_FALSE(ListenerText().contains(border));
    EXPECT_TRUE(ListenerText().contains(removed));
}

TEST_F(RepairTest, ProfileRepairNeedsASavedProfile)
{
    WriteRepairSettings();
    Valdrune::Init();
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    // Changing the name leaves the profile with unsaved changes, which is what makes the repair
    // try to save it first.
    profile->SetName("Edited");
    // Something that is no file stands where the profile is written.
    QFile::remove(ProfilesDir() + "/p.xml");
    // With a folder in place of the file the save must fail.
    ASSERT_TRUE(QDir().mkpath(ProfilesDir() + "/p.xml"));
    platform::test::ClearListener();
    Valdrune::FixProfileMacros();
    // The error is the entire output: after a failed save the repair stops before it looks at any
    // macro.
    EXPECT_EQ(ListenerText(), "Error: Can't save Profile. Please save Profile manually and try again.\n");

    QDir(ProfilesDir() + "/p.xml").removeRecursively();
    platform::test::ClearListener();
    Valdrune::FixProfileMacros();
    // Once the path is free, the same call saves the profile and then goes on to the report.
    EXPECT_TRUE(profile->IsClean());
    EXPECT_TRUE(ListenerText().startsWith("_________\n___Fixed: \n"));
}

TEST_F(RepairTest, ProtectedProfileIsNotSavedFirst)
{
    // The time is all that differs from the settings of the test before, so it is what marks the
    // profile as protected.
    WriteRepairSettings("100000000000000002");
    Valdrune::Init();
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    profile->SetName("Edited");
    // With the file removed, any attempt to save the profile would show by bringing it back.
    QFile::remove(ProfilesDir() + "/p.xml");
    platform::test::ClearListener();
    Valdrune::FixProfileMacros();
    EXPECT_FALSE(QFileInfo::exists(ProfilesDir() + "/p.xml"));
    EXPECT_FALSE(profile->IsClean());
    // The repair goes ahead in spite of the unsaved change, where an ordinary profile would have
    // been saved first.
    EXPECT_TRUE(ListenerText().contains("___Fixed: "));
}

TEST_F(RepairTest, ProfileRepairWithoutProfileOrKeys)
{
    Valdrune::Init();
    platform::test::ClearListener();
    Valdrune::FixProfileMacros();
    EXPECT_EQ(ListenerText(), "Error: Profile not found\n");

    ASSERT_TRUE(WriteAll(ProfilesDir() + "/p.xml", ProfileText("Empty", "1")));
    // The store has already loaded without a profile, so it is reset before Init() reads the new
    // file.
    Valdrune::ResetForTests();
    Valdrune::Init();
    PostedCodes posted;
    platform::test::ClearListener();
    Valdrune::FixProfileMacros();
    // A profile without keys is no error: nothing is printed, not even the headings, and no
    // message is posted.
    EXPECT_EQ(ListenerText(), "");
    EXPECT_TRUE(posted.Take().isEmpty());
}

TEST_F(RepairTest, InteractiveRepairAsksThroughTheMessageBox)
{
    WriteRepairSettings();
    Valdrune::Init();
    XmlFunctionQt* fix = Valdrune::GetFunctionById("fix");
    // Both start with values the call should not return, so the checks below prove that it sets
    // them to empty and -1.
    QString message = "x";
    int code = 5;

    platform::test::ClearListener();
    // The answer is prepared before the call, since FixMacro() does not return until the box has
    // been answered. The returned object tells afterwards what the box showed.
    auto none = AnswerBox("None");
    EXPECT_FALSE(Valdrune::FixMacro("Q", 1102, fix, "Editable Poly", "polygon", 2, 1, 3, message, code, false));
    EXPECT_TRUE(none->answered);
    EXPECT_EQ(none->title, "Valdrune");
    EXPECT_EQ(none->text, GetQString(65));
    EXPECT_EQ(none->buttons.size(), 3);
    EXPECT_TRUE(none->buttons.contains("All") && none->buttons.contains("This One"));
    EXPECT_EQ(ListenerText(), "\nShould be fixed: Editable Poly(polygon(2 Selected)) Key(\"Q\") Single Tap \n"
                              "Selected: \"not fix\"\n");
    EXPECT_EQ(message, "");
    EXPECT_EQ(code, -1);
    // Declining changes nothing, so the following call finds the same stale reference.
    EXPECT_TRUE(fix->IsClean());

    PostedCodes posted;
    platform::test::ClearListener();
    auto thisOne = AnswerBox("This One");
    EXPECT_TRUE(Valdrune::FixMacro("Q", 1102, fix, "Editable Poly", "polygon", 2, 1, 3, message, code, false));
    EXPECT_TRUE(thisOne->answered);
    EXPECT_TRUE(ListenerText().endsWith("Fixed: " + Line("Main UI", "PolyTools", "Extrude") + "\n"));
    EXPECT_EQ(posted.Take(), QVector<int>({WM_MACROS_FIXED}));

    // A removed macro: the question, then an information box.
    platform::test::ClearListener();
    auto again = AnswerBox("This One");
    // Two answers are prepared because a macro that cannot be found leads to a second box: first
    // the question, then the notice that is closed with OK.
    auto ok = AnswerBox("OK");
    // The kind is 1107 here, not 1102, so the description says just "edge" without a count of
    // selected parts. The result is false because agreeing to the repair does not make the macro
    // exist.
    EXPECT_FALSE(Valdrune::FixMacro("Q", 1107, fix, "Editable Poly", "edge", 1, 2, 11, message, code, false));
    EXPECT_TRUE(again->answered);
    EXPECT_TRUE(ok->answered);
    EXPECT_EQ(ok->title, "Valdrune");
    EXPECT_EQ(ok->text, "The macro with specified name not found. Please fix it manually.");
    EXPECT_TRUE(ListenerText().endsWith("Not found macro at selection: " + Line("Main UI", "Tools", "Old_Measure") +
                                        " Please fix it manually.\n"));
    EXPECT_TRUE(ListenerText().contains("Should be fixed: Editable Poly(edge) Ctrl+Key(\"Q\") Double Tap \n"));
}

TEST_F(RepairTest, AllRepairsTheWholeProfile)
{
    WriteRepairSettings();
    Valdrune::Init();
    XmlFunctionQt* fix = Valdrune::GetFunctionById("fix");
    QString message;
    int code = 0;
    platform::test::ClearListener();
    auto all = AnswerBox("All");
    // The call names the vertex action alone, but the answer "All" hands over to the repair of the
    // whole profile, whose report also lists the removed macro of another action.
    EXPECT_TRUE(Valdrune::FixMacro("Q", 1102, fix, "Editable Poly", "vertex", 0, 3, 7, message, code, false));
    EXPECT_TRUE(all->answered);
    EXPECT_TRUE(ListenerText().contains("___Fixed: \n"));
    EXPECT_TRUE(ListenerText().contains("The macro(s) with specified name not found:\n* "));
}

TEST_F(RepairTest, DescriptionsFollowKindMaskAndTapCount)
{
    Valdrune::Init();
    struct Case {
        int kind;
        int selection;
        int press;
        int modifiers;
        const char* expected;
    };
    // Kinds 1100 and 1103 print Global and ignore the given mode, 1101 and 1108 print the mode
    // alone, and 1102 adds the selection count. The row with 7, 5 and 5 has values outside the
    // known ones: no count, no tap text, and no Shift either, although 5 contains the 4, because
    // the mask as a whole is not one of the known sums.
    const Case cases[] = {
        {1100, 0, 3, 7, "In(Global) Shift+Key(\"K\") Triple Tap  "},
        {1103, 2, 2, 3, "In(Global) Key(\"K\") Double Tap  "},
        {1101, 2, 4, 27, "In(edge) Ctrl+Alt+Key(\"K\") Quadra Tap  "},
        {1102, 3, 1, 15, "In(edge(more than 2 Selected)) Shift+Ctrl+Key(\"K\") Single Tap  "},
        {1102, 7, 5, 5, "In(edge) Key(\"K\")  "},
        {1108, 1, 1, 23, "In(edge) Shift+Alt+Key(\"K\") Single Tap  "},
    };
    for (const Case& c : cases) {
        QString message;
        int code = 9;
        // With true as the last argument no box is shown and the description is returned in
        // message. This works without a shortcut: a null one gives false, but the text is still
        // built.
        EXPECT_FALSE(Valdrune::FixMacro("K", c.kind, nullptr, "In", "edge", c.selection, c.press, c.modifiers,
                                        message, code, true));
        EXPECT_EQ(message, c.expected) << c.kind << " " << c.modifiers;
    }
}

TEST_F(RepairTest, QuietWhenNoVerbosityIsOn)
{
    WriteRepairSettings();
    Valdrune::Init();
    // Set after Init(), so that a value taken from the options while loading cannot replace it.
    noVerbosityCached.store(true);
    platform::test::ClearListener();
    Valdrune::FixProfileMacros();
    EXPECT_EQ(ListenerText(), "");
    XmlFunctionQt* fix = Valdrune::GetFunctionById("fix");
    QString text, category, name, internal, file;
    int id = -1;
    ASSERT_TRUE(fix->GetMacro("Editable Poly", "polygon", 2, 1, 3, text, id, category, name, internal, file));
    // The setting silences the report alone; the reference has been repaired as usual.
    EXPECT_EQ(id, IdOf(L"PolyTools", L"Extrude"));
}

} // namespace
} // namespace store_test
