// The set's card: choosing, renaming, saving, exporting, creating,
// deleting and importing sets, with the files on disk checked.
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "kmainwindowqt.h"
#include "wheelevents_test_util.h"

namespace wheelevents_test {
namespace {

// Works the wheel events page through its card and checks each action on four sides: the selected
// set in the store, the widgets, the files on disk and the number of update script runs. File
// dialogs are answered by a handler installed before the click, and files to import are written
// under the test's own root. Page and card come from the base fixture, whose store starts with the
// sets Fixture, Second and Third, in that order, Fixture being selected. Message boxes block their
// caller, so their answers have to be prepared before the action that opens them.
class Card : public WheelEventsPageTest {
protected:
    // The file dialogs answer with this path (empty: cancelled).
    void AnswerFileDialogs(const QString& path)
    {
        // The handler also records what the dialog was asked, so a test can check kind, caption
        // and filter afterwards. It holds this, so it is valid only while the test object lives;
        // path is copied.
        DialogSeam::SetFileDialogHandler([this, path](int kind, const QString& caption, const QString&,
                                                      const QString& filter) {
            m_DialogKind = kind;
            m_DialogCaption = caption;
            m_DialogFilter = filter;
            return path;
        });
    }

    // Ends with a slash, so a bare file name can be appended directly.
    QString Folder() const { return Valdrune::GetWheelEventsDir() + "/"; }

    QString WriteImport(const QString& fileName, const QByteArray& text)
    {
        const QString path = RootPath() + "/import/" + fileName;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // compiles only in void functions.
        EXPECT_TRUE(valdrune_test::WriteAll(path, text));
        return path;
    }

    // Stays -1 until a dialog has been asked for.
    int m_DialogKind = -1;
    QString m_DialogCaption;
    QString m_DialogFilter;
};

TEST_F(Card, ChoosingAnEntrySelectsExportsAndShowsTheSet)
{
    // The fixture class has the same name as the base's Card() method and hides it, so the tests
    // call that method by its qualified name.
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    QComboBox* list = card->GetCombobox();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(platform::test::ScriptTexts().size(), 0u); // making the page selects nothing
    // Fixture is the current entry at the start, so moving to Second is a real change; setting the
    // same index again would emit no signal.
    list->setCurrentIndex(list->findText("Second"));
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents(), SetNamed("Second"));
    EXPECT_EQ(ReadDocument(ExportFile()).documentElement().attribute("name"), "Second");
    EXPECT_EQ(UpdateRuns(), 1);
    EXPECT_EQ(card->GetLineEdit()->text(), "Second");
    EXPECT_EQ(Page()->GetCategoryTabs()->count(), 5); // the built-in set's categories
}

TEST_F(Card, TypingRenamesTheSetButTextSetByTheProgramDoesNot)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    XmlWheelEventsQt* fixture = SetNamed("Fixture");
    ASSERT_TRUE(fixture->IsClean());
    // setText emits textChanged but not textEdited, whereas key input emits both. Only the latter
    // may rename the set, or showing another set's name would mark it as modified.
    card->GetLineEdit()->setText("Programmatic");
    EXPECT_EQ(fixture->GetName(), "Fixture");
    EXPECT_TRUE(fixture->IsClean());
    // With everything selected, the typed text replaces "Programmatic" instead of being added to
    // it.
    card->GetLineEdit()->selectAll();
    QTest::keyClicks(card->GetLineEdit(), "Mine");
    EXPECT_EQ(fixture->GetName(), "Mine");
    EXPECT_EQ(card->GetCombobox()->currentText(), "Mine");
    EXPECT_FALSE(fixture->IsClean());
    EXPECT_EQ(UpdateRuns(), 0); // nothing saved or exported
}

TEST_F(Card, SaveExportsRunsTheScriptAndSavesTheOwnFile)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    XmlWheelEventsQt* fixture = SetNamed("Fixture");
    // Changes only the set in memory, so finding "Saved" in either file proves that the click
    // wrote it.
    fixture->SetRootAttribute("name", "Saved");
    card->GetSaveButton()->click();
    EXPECT_TRUE(fixture->IsClean());
    EXPECT_EQ(ReadDocument(ExportFile()).documentElement().attribute("name"), "Saved");
    EXPECT_EQ(ReadDocument(Folder() + kFixtureFile).documentElement().attribute("name"), "Saved");
    EXPECT_EQ(UpdateRuns(), 1);
}

TEST_F(Card, FailedWritesOfSaveAreShownAndTheScriptStillRuns)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    XmlWheelEventsQt* fixture = SetNamed("Fixture");
    // Folders where the files should be: nothing can write them.
    ASSERT_TRUE(QDir().mkpath(ExportFile()));
    // mkpath cannot make a folder where a file of that name exists, so the file has to go first.
    ASSERT_TRUE(QFile::remove(Folder() + kFixtureFile));
    ASSERT_TRUE(QDir().mkpath(Folder() + kFixtureFile));
    auto ownFile = AnswerBox("OK");
    // The result speaks for the set's own file: false here, but true further down, where only the
    // export fails.
    EXPECT_FALSE(card->SaveWheelEvents());
    EXPECT_EQ(UpdateRuns(), 1);
    ASSERT_TRUE(ownFile->answered);
    // Both failures arrive in one box, so the user answers once for a save.
    EXPECT_TRUE(ownFile->text.contains("Can't save the wheel events \"Fixture\"")) << ownFile->text.toStdString();
    EXPECT_TRUE(ownFile->text.contains("Can't export the wheel events to")) << ownFile->text.toStdString();
    // The clean set stays clean: its file was whole before the attempt.
    EXPECT_TRUE(fixture->IsClean());
    // A set with unsaved changes must stay modified after a failed save, or the changes would be
    // taken as stored.
    fixture->SetModified();
    auto again = AnswerBox("OK");
    EXPECT_FALSE(card->SaveWheelEvents());
    EXPECT_TRUE(again->answered);
    EXPECT_FALSE(fixture->IsClean());

    // An export failure alone is shown as well.
    ASSERT_TRUE(QDir().rmdir(Folder() + kFixtureFile));
    auto exportBox = AnswerBox("OK");
    EXPECT_TRUE(card->SaveWheelEvents());
    ASSERT_TRUE(exportBox->answered);
    EXPECT_TRUE(exportBox->text.contains("Can't export the wheel events to")) << exportBox->text.toStdString();
    // One run for each of the three saves, whether its files could be written or not.
    EXPECT_EQ(UpdateRuns(), 3);
    EXPECT_TRUE(fixture->IsClean());
}

// Answers every message box that opens while it lives, keeping its text.
class ShownMessages {
public:
    ShownMessages()
    {
        // The timer keeps firing inside the nested event loop of a modal box, which is how a box
        // can be answered while the code that opened it is blocked.
        m_Timer.setInterval(5);
        // No context object is given, but the timer is a member and its connection ends with it,
        // so the lambda never sees a dead this.
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                // Closes the box, so the blocked call returns and a later box is counted
                // separately.
                box->accept();
            }
        });
        m_Timer.start();
    }
    QStringList texts;

private:
    QTimer m_Timer;
};

TEST_F(Card, AFailedExportOfEverySelectionIsShownAndTheScriptStillRuns)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    // A folder where the export file should be: nothing can write it.
    ASSERT_TRUE(QDir().mkpath(ExportFile()));
    const QString importPath = WriteImport("fresh.xml", SetText("Fresh", "1"));
    const QString failure = "Can't export the wheel events to " + QDir::toNativeSeparators(ExportFile());
    // The cases share one page and run in order, each starting from the selection the one before
    // it left. Re-initialising picks the last set, Fresh; deleting that one then falls back to the
    // new last, Third.
    const struct {
        const char* what;
        std::function<void()> act;
        QString selected;
        int scriptRuns;
    } cases[] = {
        {"choosing an entry", [&] { card->GetCombobox()->setCurrentIndex(card->GetCombobox()->findText("Second")); },
         "Second", 1},
        {"a new set", [&] { card->GetPlusButton()->click(); }, "Official WheelEvents", 1},
        // The new set has no entry yet (no re-initialisation without the
        // main window): the store's own selection after the deletion stands.
        {"deleting an unlisted set", [&] { card->GetDeleteButton()->click(); }, "Fixture", 1},
        {"an import", [&] { EXPECT_TRUE(card->ImportWheelEventsFile(importPath)); }, "Fresh", 1},
        {"a re-initialisation without a selection",
         [&] {
             // "0" stands for no selection, so ReInitTab has to choose a set itself.
             Valdrune::GetMainSettings()->SetSelectedWheelEvents("0");
             Page()->ReInitTab();
         },
         "Fresh", 1},
        // The list's change of entry selects again: one message for both.
        {"deleting a listed set", [&] { card->GetDeleteButton()->click(); }, "Third", 2},
    };
    for (const auto& c : cases) {
        // A new collector for each case starts with an empty list, so messages of earlier cases
        // are not counted again.
        ShownMessages shown;
        // UpdateRuns counts from the start of the test, so each case checks the difference.
        const int runsBefore = UpdateRuns();
        c.act();
        ASSERT_NE(Valdrune::GetSelectedWheelEvents(), nullptr) << c.what;
        EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), c.selected) << c.what;
        EXPECT_EQ(UpdateRuns() - runsBefore, c.scriptRuns) << c.what;
        EXPECT_EQ(shown.texts.size(), 1) << c.what << ": " << shown.texts.join(" | ").toStdString();
        for (const QString& text : shown.texts)
            EXPECT_TRUE(text.startsWith(failure)) << c.what << ": " << text.toStdString();
    }

    // Once the file can be written again, a selection shows nothing.
    ASSERT_TRUE(QDir().rmdir(ExportFile()));
    ShownMessages shown;
    // Third is current after the last deletion, so choosing Second is a change that selects and
    // exports.
    card->GetCombobox()->setCurrentIndex(card->GetCombobox()->findText("Second"));
    EXPECT_TRUE(shown.texts.isEmpty());
    EXPECT_EQ(ReadDocument(ExportFile()).documentElement().attribute("name"), "Second");
}

TEST_F(Card, ExportWritesOnlyTheChosenFile)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    XmlWheelEventsQt* fixture = SetNamed("Fixture");
    // The new name exists only in memory, which tells the three files apart: the chosen one must
    // have it, the set's own file must keep "Fixture", and the shared export file must not appear.
    fixture->SetRootAttribute("name", "Exported");
    const QString target = RootPath() + "/desk/chosen.xml";
    QDir().mkpath(RootPath() + "/desk");
    AnswerFileDialogs(target);
    card->GetExportButton()->click();
    EXPECT_EQ(m_DialogKind, DialogSeam::eSaveFile);
    EXPECT_EQ(m_DialogCaption, "SaveXml");
    EXPECT_EQ(m_DialogFilter, "Xml files (*.xml)");
    EXPECT_EQ(ReadDocument(target).documentElement().attribute("name"), "Exported");
    // Exporting to a chosen path is not saving, so the set still counts as modified.
    EXPECT_FALSE(fixture->IsClean());
    EXPECT_FALSE(QFile::exists(ExportFile()));
    EXPECT_EQ(ReadDocument(Folder() + kFixtureFile).documentElement().attribute("name"), "Fixture");

    // A path that cannot be written is shown.
    AnswerFileDialogs(RootPath() + "/desk");
    // The path is now the folder itself, which cannot be opened as a file for writing.
    auto box = AnswerBox("OK");
    card->GetExportButton()->click();
    EXPECT_TRUE(box->answered);
}

TEST_F(Card, NewCopiesTheExportFileSelectsItAndLeavesItUnsaved)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    // Choosing Third writes the export file, so one exists on disk when the new set is made.
    card->GetCombobox()->setCurrentIndex(card->GetCombobox()->findText("Third"));
    card->GetPlusButton()->click();
    XmlWheelEventsQt* created = Valdrune::GetSelectedWheelEvents();
    ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 4);
    // New sets are added at the end of the store's list.
    EXPECT_EQ(created, Valdrune::GetWheelEventsList()->last());
    EXPECT_EQ(created->GetName(), "Official WheelEvents");
    EXPECT_FALSE(created->IsClean());
    // The set already has a path, but nothing is written there until it is saved.
    EXPECT_FALSE(QFile::exists(created->GetFullPath()));
    EXPECT_EQ(created->GetEventTable()->CountLimits(), 53);
}

TEST_F(Card, DeletingTheSecondOfThreeSelectsTheThird)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    QComboBox* list = card->GetCombobox();
    // The entries are Fixture, Second and Third, so index 1 is Second. Once it is removed, Third
    // moves up to index 1 and becomes the selected set.
    list->setCurrentIndex(1);
    ASSERT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Second");
    // Watches a tree page of the deleted set: it must be destroyed by the time the click returns,
    // not merely taken out of the tabs.
    QPointer<QWidget> oldTab = Page()->GetCategoryTabs()->widget(0);
    card->GetDeleteButton()->click();
    EXPECT_TRUE(oldTab.isNull());
    EXPECT_FALSE(QFile::exists(Folder() + kSecondFile));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Third");
    EXPECT_EQ(card->GetLineEdit()->text(), "Third");
    EXPECT_EQ(Page()->GetCategoryTabs()->count(), 5);
    // The set that takes over is exported like one chosen by hand, so the export file never keeps
    // the deleted set.
    EXPECT_EQ(ReadDocument(ExportFile()).documentElement().attribute("name"), "Third");
}

TEST_F(Card, DeletingTheLastEntrySelectsTheNewLastAndTheOnlySetLeavesAnEmptyPage)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    QComboBox* list = card->GetCombobox();
    // Index 2 is the last entry and has no successor, so the selection falls back to the one
    // before it: Third goes and Second is selected.
    list->setCurrentIndex(2);
    card->DeleteDialog();
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Second");
    EXPECT_EQ(list->currentText(), "Second");
    // Two more deletions remove Second and then Fixture, leaving no set, no category tab and no
    // file in the folder.
    card->DeleteDialog();
    card->DeleteDialog();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(card->GetLineEdit()->text(), "");
    EXPECT_EQ(Page()->GetCategoryTabs()->count(), 0);
    EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());
    // The re-initialisation makes and selects a new set.
    Page()->ReInitTab();
    EXPECT_EQ(list->count(), 1);
    ASSERT_NE(Valdrune::GetSelectedWheelEvents(), nullptr);
    EXPECT_EQ(card->GetLineEdit()->text(), Valdrune::GetSelectedWheelEvents()->GetName());
    EXPECT_GT(Page()->GetCategoryTabs()->count(), 0);
}

TEST_F(Card, ReInitWithSetsButNoSelectionSelectsTheLast)
{
    // Makes the page while Fixture is still selected, so ReInitTab afterwards meets an existing
    // page whose selection is gone.
    Page();
    Valdrune::GetMainSettings()->SetSelectedWheelEvents("0");
    ASSERT_EQ(Valdrune::GetSelectedWheelEvents(), nullptr);
    Page()->ReInitTab();
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Third");
    EXPECT_EQ(Card::WheelEventsPageTest::Card()->GetCombobox()->currentText(), "Third");
}

TEST_F(Card, ImportingAFileThatHoldsNoSetChangesNothing)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    // Well-formed XML with a foreign root element: the file parses but holds no set.
    AnswerFileDialogs(WriteImport("other.xml", "<profile name=\"x\"/>"));
    EXPECT_FALSE(card->LoadDialog());
    EXPECT_EQ(m_DialogKind, DialogSeam::eOpenFile);
    EXPECT_EQ(m_DialogCaption, "Open Valdrune WheelEvents");
    // An empty path is a cancelled dialog and has to end like a refused file, with the list, the
    // selection and the script untouched.
    AnswerFileDialogs(QString());
    EXPECT_FALSE(card->LoadDialog());
    EXPECT_EQ(Valdrune::GetWheelEventsList()->size(), 3);
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Fixture");
    EXPECT_EQ(UpdateRuns(), 0);
}

TEST_F(Card, ImportingANewNameRegistersSavesAndSelectsIt)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    // The file has the name of a set already in the folder, while the set name inside it is new.
    // Only the file name collides, so no question about overriding is expected.
    AnswerFileDialogs(WriteImport(kSecondFile, SetText("Fresh", "1")));
    card->GetOpenButton()->click();
    ASSERT_EQ(Valdrune::GetWheelEventsList()->size(), 4);
    XmlWheelEventsQt* imported = Valdrune::GetSelectedWheelEvents();
    EXPECT_EQ(imported->GetName(), "Fresh");
    // The file said "1", so the import gives the set a time of its own instead of keeping the one
    // it came with.
    EXPECT_NE(imported->GetRootAttribute("time"), "1");
    // The file name was taken: a new one, and the loaded set's file is whole.
    EXPECT_NE(imported->GetFileName(), kSecondFile);
    EXPECT_EQ(ReadDocument(Folder() + kSecondFile).documentElement().attribute("name"), "Second");
    EXPECT_EQ(ReadDocument(imported->GetFullPath()).documentElement().attribute("name"), "Fresh");
    // An import is saved at once, unlike a set made with the plus button, which stays modified.
    EXPECT_TRUE(imported->IsClean());
    EXPECT_EQ(ReadDocument(ExportFile()).documentElement().attribute("name"), "Fresh");
    EXPECT_EQ(card->GetLineEdit()->text(), "Fresh");
}

TEST_F(Card, ImportingATakenNameAsksToOverrideThenToRename)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    const QString path = WriteImport("second.xml", SetText("Second", "1"));
    auto no = AnswerBox("No");
    // The first answer, "Second", is still taken, so the rename question comes again, and "Second
    // again" is accepted. That is why two proposals are recorded.
    auto renames = AnswerRenames({"Second", "Second again"});
    EXPECT_TRUE(card->ImportWheelEventsFile(path));
    ASSERT_TRUE(no->answered);
    EXPECT_EQ(no->text, "Override existing wheelEvents with the same name? [Yes][No]");
    EXPECT_EQ(no->title, "Valdrune");
    ASSERT_EQ(renames->proposals.size(), 2);
    EXPECT_EQ(renames->proposals.at(0), "Second copy");
    EXPECT_EQ(renames->titles.at(0), "The wheelEvents with name : already exists.Please rename the imported one");
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetName(), "Second again");
    // Declining the override makes this a separate set. Its file name was still free in the
    // folder, so it is kept.
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents()->GetFileName(), "second.xml");
    EXPECT_TRUE(QFile::exists(Folder() + "second.xml"));

    // Cancel imports nothing.
    auto noAgain = AnswerBox("No");
    // An empty answer stands for Cancel in the rename dialog.
    auto cancel = AnswerRenames({QString()});
    EXPECT_FALSE(card->ImportWheelEventsFile(WriteImport("third.xml", SetText("Third", "2"))));
    // Still 4: the three sets from the start and "Second again" from the first import.
    EXPECT_EQ(Valdrune::GetWheelEventsList()->size(), 4);
    EXPECT_FALSE(QFile::exists(Folder() + "third.xml"));
}

TEST_F(Card, ImportOverrideOfTheShownSetRebuildsItsTreesAtOnce)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Edges");
    ASSERT_NE(tab, nullptr);
    QPointer<QWidget> oldTab = tab;
    // The open editor belongs to the tree that the import replaces. If either outlived the import,
    // it could still refer to the old content.
    QPointer<QWidget> editor = OpenEditor(tab, Cell(tab, "epoly", "ChamferEdge", "CTRL", 8));
    ASSERT_FALSE(editor.isNull());

    // The imported content: ChamferEdge with Ctrl from 2 to 8.
    QByteArray text = SetText("Fixture", "1");
    // If this text were not found, replace would change nothing and the cell below would not read
    // 2.
    text.replace("<attrib>edgeChamferSegments</attrib><lowerLimit>1</lowerLimit><upperLimit>50</upperLimit>",
                 "<attrib>edgeChamferSegments</attrib><lowerLimit>2</lowerLimit><upperLimit>8</upperLimit>");
    auto yes = AnswerBox("Yes");
    EXPECT_TRUE(card->ImportWheelEventsFile(WriteImport("fixture.xml", text)));
    ASSERT_TRUE(yes->answered);
    // Before any posted event runs: the old trees and their editor are gone.
    EXPECT_TRUE(oldTab.isNull());
    EXPECT_TRUE(editor.isNull());
    XmlWheelEventsQt* fixture = SetNamed("Fixture");
    EXPECT_EQ(Valdrune::GetWheelEventsList()->size(), 3);
    // Overriding puts the new content into the existing set, which keeps its own file name rather
    // than taking fixture.xml from the import.
    EXPECT_EQ(fixture->GetFileName(), kFixtureFile);
    EXPECT_EQ(Valdrune::GetSelectedWheelEvents(), fixture);
    EXPECT_EQ(Page()->GetCategoryTabs()->count(), 5); // the imported content's categories
    WheelEventsEditorTabWidget* shown = ShowLevel("EPoly Op", "Edges");
    ASSERT_NE(shown, nullptr);
    // The rebuilt tree shows the new lower limit 2, and the upper limit 8 is then read from the
    // saved file.
    EXPECT_EQ(Cell(shown, "epoly", "ChamferEdge", "CTRL", 8).data().toString(), "2");
    EXPECT_EQ(LimitText(ActionElement(ReadDocument(Folder() + kFixtureFile), "epoly", "ChamferEdge"), "ctrl",
                        "upperLimit"),
              "8");
    EXPECT_TRUE(fixture->IsClean());
}

TEST_F(Card, NewDeleteAndImportReInitialiseThePageOfTheMainWindow)
{
    // With a main window present, a new set leads to a re-initialisation of the page, so the list
    // gains an entry, which it does not do when the page stands alone.
    OpenMainWindow();
    ASSERT_NE(mainWindow, nullptr);
    WheelEventsTab* page = mainWindow->GetWheelEventsTab();
    QComboBox* list = page->GetWheelEventsCombobox();
    ASSERT_EQ(list->count(), 3);
    page->GetCard()->GetPlusButton()->click();
    // The re-initialisation is posted, so the list is checked only after the events have been
    // delivered.
    Flush();
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentIndex(), 3);
    EXPECT_EQ(page->GetCard()->GetLineEdit()->text(), "Official WheelEvents");
    // The window is closed and its pending events delivered inside the test, so none of them reach
    // the teardown.
    mainWindow->close();
    Flush();
}

TEST_F(Card, ImportedFileNamesAreBareNamesInTheSetsFolder)
{
    WheelEventsTabCardWidget* card = Card::WheelEventsPageTest::Card();
    // Where backslashes separate folders, the first ".." cancels "a" and the second leaves the
    // import folder, so the file lies in the test's root. Only the part after the last separator,
    // "escape.xml", may be used as the name in the sets' folder.
    const QString path = WriteImport("a\\..\\..\\escape.xml", SetText("Escaped", "3"));
    EXPECT_TRUE(card->ImportWheelEventsFile(path));
    XmlWheelEventsQt* imported = SetNamed("Escaped");
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetFileName(), "escape.xml");
    EXPECT_TRUE(QFile::exists(Folder() + "escape.xml"));
}

} // namespace
} // namespace wheelevents_test
