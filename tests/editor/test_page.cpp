// The Shortcut Editor page, its card and the new-shortcut dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "editor_test_util.h"
#include "kaddnewfunctiondlg.h"
#include "kfunctioneditortabwidget.h"
#include "kfunctionstab.h"
#include "kfunctionstabcardwidget.h"
#include "klineedit.h"
#include "krenamedlgqt.h"
#include "menu_choice.h"

using namespace editor_test;

class PageTest : public EditorTest {};

TEST_F(PageTest, TabsFollowTheInputs)
{
    FunctionsTab page;
    page.ReInitTab();
    QTabWidget* tabs = page.GetTabWidget();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), GetQString(39));
    EXPECT_EQ(tabs->tabText(1), GetQString(44));
    EXPECT_EQ(page.GetOverrideTab(), page.TabAt(1));
    // Tab 1 is the override tab, whose input the page does not let the user close.
    EXPECT_FALSE(tabs->tabBar()->tabButton(1, QTabBar::RightSide)->isVisible() &&
                 tabs->tabBar()->tabButton(1, QTabBar::RightSide)->isVisibleTo(tabs));
    // "+" entries: Edit Poly taken.
    QList<bool> enabled;
    // The entries stand in a fixed order that other tests index by number: 0 Editable Poly, 1 Edit
    // Poly, 2 Unwrap UVW, 3 No modifier. An entry is enabled while the shortcut lacks that input,
    // so here index 1 alone is false.
    for (QAction* action : page.GetInputActions())
        enabled.append(action->isEnabled());
    EXPECT_EQ(enabled, (QList<bool>{true, false, true, true}));
    EXPECT_EQ(page.GetCard()->GetFunctionsCombobox()->count(), 2);
}

TEST_F(PageTest, AddingAndClosingInputs)
{
    FunctionsTab page;
    page.ReInitTab();
    XmlFunctionQt* main = Named("Main");
    // Reset first, so that the unsaved mark checked below can come only from adding the input.
    main->SetClean(true);
    page.GetInputActions()[3]->trigger(); // No modifier
    QDomNode node;
    // FindPress takes selection, modifiers, press, while FindAction takes selection, press,
    // modifiers. So 1, 3, 1 is selection 1, modifier mask 3, single press: the level a new input
    // starts with.
    ASSERT_TRUE(main->FindPress(INPUT_TYPE_NO_MODIFIER, MODE_NAME_OBJECTS, 1, 3, 1, node));
    EXPECT_EQ(main->GetDependent(), FUNCTION_KIND_CONTEXT);
    EXPECT_FALSE(main->IsClean());
    EXPECT_EQ(page.GetTabWidget()->count(), 3);
    // An input type can be in a shortcut once, so its entry goes disabled as soon as it is used.
    EXPECT_FALSE(page.GetInputActions()[3]->isEnabled());
    // Closing the Edit Poly tab deletes its input; the override tab stays.
    emit page.GetTabWidget()->tabCloseRequested(0);
    EXPECT_FALSE(main->FindInput(INPUT_TYPE_EDIT_POLY, node));
    // Counted after the first close, so the comparison below covers the override tab's request
    // alone.
    const int count = page.GetTabWidget()->count();
    // The index is looked up at this point because closing tab 0 has shifted the tabs behind it.
    emit page.GetTabWidget()->tabCloseRequested(page.GetTabWidget()->indexOf(page.GetOverrideTab()));
    EXPECT_EQ(page.GetTabWidget()->count(), count);
}

// Copies the Edit Poly input onto an empty Editable Poly input of the same shortcut through the
// tab-bar menu, with ChooseWord picking the entry in place of a user.
TEST_F(PageTest, PasteAllMarksTheShortcutUnsaved)
{
    FunctionsTab page;
    page.ReInitTab();
    XmlFunctionQt* main = Named("Main");
    page.GetInputActions()[0]->trigger(); // Editable Poly, an empty global input
    // The handler is static, shared by all pages, and replaces the menu: the slot gets the entry
    // whose whatsThis equals chosenWord. Set chosenWord before each request.
    FunctionsTab::SetMenuHandler(ChooseWord);
    page.GetTabWidget()->setCurrentIndex(0); // Edit Poly
    chosenWord = "inputblockcopy";
    // The request carries a position in the tab bar, not an index, so the centre of the tab's
    // rectangle says which input is meant.
    page.slotCustomMenuRequested(page.GetTabWidget()->tabBar()->tabRect(0).center());
    main->SetClean(true); // already kind 1108: SetDependent changes nothing
    chosenWord = "inputblockpaste";
    // A new input's tab is appended: with Edit Poly at 0 and the override tab at 1, the added one
    // is at 3 - 1 = 2.
    const int editable = page.GetTabWidget()->count() - 1;
    page.slotCustomMenuRequested(page.GetTabWidget()->tabBar()->tabRect(editable).center());
    // Taken out again because it outlives the page and would answer menus in later tests.
    FunctionsTab::SetMenuHandler(nullptr);
    EXPECT_FALSE(main->IsClean());
    // The pasted input's variants are found at once.
    const QDomElement action =
        main->FindAction(INPUT_TYPE_EDITABLE_POLY, MODE_NAME_VERTEX, 1, 2, 3).toElement();
    // Selection 1, press 2, mask 3 is the fixture's custom-code variant in Edit Poly, so its
    // script id turning up under Editable Poly shows that the content itself was pasted.
    EXPECT_EQ(action.attribute("maxscript"), kScriptId);
}

TEST_F(PageTest, TabIsFoundByInputType)
{
    FunctionsTab page;
    page.ReInitTab();
    // Start on the other tab, so that ending at 0 proves a switch took place.
    page.GetTabWidget()->setCurrentIndex(1);
    page.SetCurrentInputMode(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX);
    EXPECT_EQ(page.GetTabWidget()->currentIndex(), 0);
    // An input type without a tab leaves the current tab as it was.
    page.SetCurrentInputMode(QStringLiteral("Nothing"), MODE_NAME_VERTEX);
    EXPECT_EQ(page.GetTabWidget()->currentIndex(), 0);
}

TEST_F(PageTest, ModeMenuWithoutShortcutIsDisabled)
{
    // The tab is built while a shortcut is still selected and then loses it, so FillModeMenu has
    // to cope with a null selection on a live tab.
    FunctionEditorTabWidget tab(INPUT_TYPE_EDIT_POLY);
    Valdrune::RemoveFunction(Named("Other"));
    Valdrune::RemoveFunction(Named("Main"));
    ASSERT_EQ(Valdrune::GetSelectedFunction(), nullptr);
    tab.FillModeMenu();
    // Without this check an empty menu would pass the loop below with nothing tested.
    ASSERT_FALSE(tab.GetModeMenu()->actions().isEmpty());
    for (QAction* action : tab.GetModeMenu()->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // One block menu per tab, reused.
    Valdrune::AddNewFunction(FUNCTION_KIND_CONTEXT);
    // Needs a selected shortcut again, which the one just added provides. The pointer from the
    // first call must equal the one after the second.
    tab.PrepareBlockMenu();
    QMenu* first = tab.GetBlockMenu();
    tab.PrepareBlockMenu();
    EXPECT_EQ(tab.GetBlockMenu(), first);
}

TEST_F(PageTest, NewShortcutDialogKinds)
{
    // which 0 to 2 presses one of the three kind buttons and any other value closes the dialog.
    // The result is the kind of shortcut to make, or 0 when no choice was made.
    struct Case {
        int which;
        int result;
    };
    for (const Case& c : {Case{0, 1105}, Case{1, 1106}, Case{2, 1108}, Case{3, 0}}) {
        AddNewFunctionDlg dialog;
        // Has to be arranged before exec(), which blocks until the dialog is closed.
        WhenModal<AddNewFunctionDlg>([which = c.which](AddNewFunctionDlg* d) {
            if (which == 0)
                d->GetSingleTapButton()->click();
            else if (which == 1)
                d->GetMultiTapButton()->click();
            else if (which == 2)
                d->GetContextButton()->click();
            else
                d->close();
        });
        EXPECT_EQ(dialog.exec(), c.result);
    }
}

TEST_F(PageTest, CardCreatesOneShortcutPerKind)
{
    FunctionsTab page;
    page.ReInitTab();
    const int before = Valdrune::GetFunctionsList()->size();
    WhenModal<AddNewFunctionDlg>([](AddNewFunctionDlg* d) { d->GetMultiTapButton()->click(); });
    EXPECT_TRUE(page.GetCard()->AddNewDialog());
    ASSERT_EQ(Valdrune::GetFunctionsList()->size(), before + 1);
    XmlFunctionQt* made = Valdrune::GetSelectedFunction();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), DEFAULT_SHORTCUT_NAME);
    // Creating a shortcut also writes its file; the test makes no separate save.
    EXPECT_TRUE(QFile::exists(Valdrune::GetFunctionsDir() + "/" + made->GetFileName()));
    // The card updates its own list here, as the test does not call ReInitTab after the dialog.
    EXPECT_EQ(page.GetCard()->GetFunctionsCombobox()->currentText(), DEFAULT_SHORTCUT_NAME);
}

class ImportTest : public EditorTest {
protected:
    // Writes an import source beside the shortcuts folder, not in it, so the store cannot pick it
    // up by itself, and returns its full path.
    QString Outside(const QString& name, const QByteArray& data)
    {
        const QString path = RootPath() + "/outside/" + name;
        QDir().mkpath(RootPath() + "/outside");
        Write(path, data);
        return path;
    }
};

TEST_F(ImportTest, FileOnDiskIsNotOverwritten)
{
    FunctionsTab page;
    // A file in the folder that no loaded shortcut holds.
    const QString unloaded = Valdrune::GetFunctionsDir() + "/f0000000000000000000000000000009.xml";
    // Written after the store was loaded, so the store has no shortcut for this file and the name
    // clash shows only on disk.
    Write(unloaded, "keep me");
    // The name differs from the file on disk in the case of its first letter only. On a file
    // system that ignores case, as is usual on Windows, both are one file, hence the toLower()
    // below.
    const QString path = Outside("F0000000000000000000000000000009.xml",
                                 PlainShortcut("Fresh", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", "1"));
    ASSERT_TRUE(page.GetCard()->ImportFunctionFile(path));
    EXPECT_EQ(valdrune_test::ReadAll(unloaded), QByteArray("keep me"));
    XmlFunctionQt* fresh = Named("Fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->GetFileName().toLower(), QStringLiteral("f0000000000000000000000000000009.xml"));
    EXPECT_TRUE(QFile::exists(Valdrune::GetFunctionsDir() + "/" + fresh->GetFileName()));
    // No loaded shortcut has this id, so it is kept; a new file name does not bring a new id.
    EXPECT_EQ(fresh->GetId(), QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"));
}

TEST_F(ImportTest, TakenIdGetsANewOneAndOverrideKeepsTheExistingId)
{
    FunctionsTab page;
    // Same id as "Other", new name: a new id.
    ASSERT_TRUE(page.GetCard()->ImportFunctionFile(Outside("a.xml", PlainShortcut("Copy", kOtherId, "1"))));
    XmlFunctionQt* copy = Named("Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetId(), kOtherId);
    // The replacement id has the same length as the ids in the files, 32 characters.
    EXPECT_EQ(copy->GetId().size(), 32);
    // Same name as "Other", answered Yes: the content comes, the id stays.
    AnswerBox(QMessageBox::Yes);
    const int count = Valdrune::GetFunctionsList()->size();
    ASSERT_TRUE(page.GetCard()->ImportFunctionFile(
        Outside("b.xml", PlainShortcut("Other", "ffffffffffffffffffffffffffffffff", "1"))));
    // An override replaces the content of the loaded namesake and adds no second shortcut.
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), count);
    EXPECT_EQ(Named("Other")->GetId(), kOtherId);
    EXPECT_TRUE(Named("Other")->IsClean()); // saved
}

TEST_F(ImportTest, DeclinedImportMergesNoScripts)
{
    FunctionsTab page;
    // An export package: the shortcut goes in at %1 and a script bearing the fixture's script id
    // at %2. The shortcut's own XML declaration is cut off because one is allowed only at the very
    // start of a document.
    const QString package = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_FUNCTION_EXPORT>\n%1"
        "<PEXIL_XML_EXPORTSCRIPTS><script id=\"%2\" name=\"Greet\" body=\"print &quot;evil&quot;\"/>"
        "</PEXIL_XML_EXPORTSCRIPTS>\n</PEXIL_XML_FUNCTION_EXPORT>\n")
                                .arg(QString::fromUtf8(PlainShortcut("Other", "1234567890abcdef1234567890abcdef", "1"))
                                         .remove(QRegularExpression("^<\\?xml[^>]*>\\n")),
                                     kScriptId);
    AnswerBox(QMessageBox::No);
    // Answering No to the override leads to the offer of another name; rejecting that as well is
    // what ends the import.
    WhenModal<RenameDlgQt>([](RenameDlgQt* d) { d->reject(); });
    const int count = Valdrune::GetFunctionsList()->size();
    EXPECT_FALSE(page.GetCard()->ImportFunctionFile(Outside("p.xml", package.toUtf8())));
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), count);
    // The package's script shares an id with the fixture's, so merging before the user has agreed
    // would show up as its body in the scripts document.
    EXPECT_EQ(Valdrune::GetCustomScripts()->GetDocument().toString().contains("evil"), false);
}

TEST_F(ImportTest, ImportUpgradesAnOldShortcut)
{
    FunctionsTab page;
    // An old file has version 1002, no modes and no override input. The upgrade on import must
    // supply the override input checked below.
    const QByteArray old = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<PEXIL_XML_FUNCTION><properties name="Old" version="1002" id="99999999999999999999999999999999" time="1" dependent="1100" forcevi="0"/>
<input type="No modifier"><action mode="objects" selection="0" press="1" modifiers="3" group="Original key behavior"/></input>
</PEXIL_XML_FUNCTION>
)").toUtf8();
    ASSERT_TRUE(page.GetCard()->ImportFunctionFile(Outside("old.xml", old)));
    XmlFunctionQt* imported = Named("Old");
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetVersion(), FUNCTION_VERSION_CURRENT);
    QDomNode node;
    EXPECT_TRUE(imported->FindInput(INPUT_TYPE_OVERRIDE_MODE, node));
}

TEST_F(ImportTest, ExportAndDeleteTouchTheFiles)
{
    FunctionsTab page;
    page.ReInitTab();
    const QString target = RootPath() + "/exported.xml";
    // Stands in for the file dialog and returns the target path whatever it is asked.
    DialogSeam::SetFileDialogHandler([target](int, const QString&, const QString&, const QString&) { return target; });
    XmlFunctionQt* main = Named("Main");
    // Unsaved on purpose: an export writes a copy elsewhere and must not mark the shortcut as
    // saved.
    main->SetClean(false);
    EXPECT_TRUE(page.GetCard()->SaveDialog());
    EXPECT_TRUE(valdrune_test::ReadAll(target).contains("PEXIL_XML_EXPORTSCRIPTS"));
    EXPECT_FALSE(main->IsClean());
    // The path is built before the deletion, since main must not be used after it.
    const QString file = Valdrune::GetFunctionsDir() + "/" + main->GetFileName();
    EXPECT_TRUE(page.GetCard()->DeleteDialog());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Named("Main"), nullptr);
    // With Main gone the selection has to move on to a remaining shortcut instead of staying
    // empty.
    EXPECT_NE(Valdrune::GetSelectedFunction(), nullptr);
}

namespace {

// Answers the rename questions that come up, in turn: a text is typed and
// Ok pressed, an empty text presses Cancel, "*" takes the proposal with Ok.
// Any question beyond the answers is cancelled.
class RenameAnswers {
public:
    explicit RenameAnswers(QStringList answers) : m_Answers(std::move(answers))
    {
        m_Timer.setInterval(5);
        // The dialogs block their caller, but their own event loop still runs timers, so this
        // fires while a question is open. Create the object before the call that asks.
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            // The cast gives null when no modal window is open or it is of another class, so other
            // dialogs are left alone.
            auto* dialog = qobject_cast<RenameDlgQt*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++m_Asked;
            // Read before an answer overwrites the field.
            m_Proposals << dialog->GetLineEdit()->text();
            // Running out of answers yields an empty text, which counts as Cancel, so an
            // unexpected question cannot hang the test but still raises the count.
            const QString answer = m_Answers.isEmpty() ? QString() : m_Answers.takeFirst();
            if (answer.isEmpty()) {
                dialog->GetCancelButton()->click();
                return;
            }
            if (answer != QLatin1String("*"))
                dialog->GetLineEdit()->setText(answer);
            dialog->GetOkButton()->click();
        });
        m_Timer.start();
    }
    int Asked() const { return m_Asked; }
    const QStringList& Proposals() const { return m_Proposals; }

private:
    QTimer m_Timer;
    QStringList m_Answers;
    QStringList m_Proposals;
    int m_Asked = 0;
};

// Records the text of every message box that comes up and answers it with
// Yes when it offers Yes, else with Ok.
class BoxAnswers {
public:
    BoxAnswers()
    {
        m_Timer.setInterval(5);
        // Polls like RenameAnswers, so it too must exist before the call that opens a box.
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_Texts << box->text();
            // button() returns null when the box does not offer Yes.
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes ? yes : box->button(QMessageBox::Ok))->click();
        });
        m_Timer.start();
    }
    const QStringList& Texts() const { return m_Texts; }

private:
    QTimer m_Timer;
    QStringList m_Texts;
};

} // namespace

class CardTest : public EditorTest {};

TEST_F(CardTest, RenameWithANameClashAsksUntilTheNameIsFree)
{
    struct Case {
        const char* label;
        QString typed;
        QStringList answers;
        QString name; // the shortcut's name afterwards
        int asked;
    };
    // The last row, traced: "Other" is typed and clashes, question 1 is answered "Other", still
    // taken, question 2 is answered "Renamed", which is free. So the name is "Renamed" after 2
    // questions.
    const QList<Case> cases = {
        {"no clash", "Fresh", {}, "Fresh", 0},
        {"cancelled", "Other", {""}, "Main", 1},
        {"proposal taken", "Other", {"*"}, "Other copy", 1},
        {"renamed", "Other", {"Renamed"}, "Renamed", 1},
        {"still taken, asked again", "Other", {"Other", "Renamed"}, "Renamed", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Reloads the store from the files. The renames are not saved, so each case starts with
        // "Main" and "Other" again.
        Valdrune::ResetForTests();
        Valdrune::Init();
        Valdrune::SetSelectedFunction(Named("Main"));
        // Fetched before typing, because once the name changes Named("Main") no longer finds this
        // shortcut.
        XmlFunctionQt* main = Named("Main");
        {
            FunctionsTab page;
            page.ReInitTab();
            FunctionsTabCardWidget* card = page.GetCard();
            LineEdit* edit = card->GetNameEdit();
            edit->m_focus_in_text = edit->text(); // as the field got the focus
            // The typed text has to replace the old name, not be added to it.
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            // In the clash cases two shortcuts are called "Other" for a moment; the clash is
            // settled when editing finishes.
            ASSERT_EQ(main->GetName(), c.typed); // renamed as it is typed
            RenameAnswers answers(c.answers);
            // The questions run inside this emit, so it returns once they are all answered.
            emit edit->editingFinished();
            EXPECT_EQ(answers.Asked(), c.asked);
            // Guarded because first() must not be called on an empty list.
            if (c.asked > 0) {
                EXPECT_EQ(answers.Proposals().first(), "Other copy");
            }
            EXPECT_EQ(main->GetName(), c.name);
            EXPECT_EQ(edit->text(), c.name);
            EXPECT_EQ(card->GetFunctionsCombobox()->currentText(), c.name);
            EXPECT_EQ(Named("Other")->GetName(), "Other");
            edit->m_focus_in_text = main->GetName(); // the field is left with the name it shows
        }
        FlushEvents();
        // A rename is an edit: the file keeps the old name until saved.
        EXPECT_FALSE(main->IsClean());
        EXPECT_TRUE(valdrune_test::ReadAll(Valdrune::GetFunctionsDir() + "/" + main->GetFileName())
                        .contains("name=\"Main\""));
    }
}

TEST_F(CardTest, SaveWritesTheSelectedShortcut)
{
    FunctionsTab page;
    page.ReInitTab();
    FunctionsTabCardWidget* card = page.GetCard();
    XmlFunctionQt* main = Named("Main");
    const QString path = Valdrune::GetFunctionsDir() + "/" + main->GetFileName();
    ASSERT_TRUE(main->SetActionGroup(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 3, 3, "Saved Group"));
    ASSERT_FALSE(main->IsClean());
    EXPECT_TRUE(card->SaveFunction());
    EXPECT_TRUE(main->IsClean());
    {
        // The block closes the file before the folder is removed below; Windows does not delete a
        // file that is held open.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Parsed into a separate object, so the checks see what reached the disk and not what main
        // holds in memory.
        XmlFunctionQt back("back.xml", &file);
        QString group;
        EXPECT_TRUE(back.GetActionGroup(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 3, 3, group));
        EXPECT_EQ(group, "Saved Group");
        EXPECT_EQ(back.GetId(), kMainId);
    }
    // The folder cannot be written: false, and the edit stays unsaved.
    ASSERT_TRUE(main->SetActionGroup(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 3, 3, "Lost Group"));
    const QString folder = Valdrune::GetFunctionsDir();
    QDir(folder).removeRecursively();
    // A plain file at the folder's path makes writes below it fail.
    Write(folder, "not a folder");
    EXPECT_FALSE(card->SaveFunction());
    EXPECT_FALSE(main->IsClean());
    // Without a selected shortcut there is nothing to save.
    Valdrune::SetSelectedFunction(nullptr);
    EXPECT_FALSE(card->SaveFunction());
}

TEST_F(ImportTest, FailedSaveOfTheImportIsShownAndReported)
{
    struct Case {
        const char* label;
        QString name; // "Other": a namesake, overridden
    };
    const QString folder = Valdrune::GetFunctionsDir();
    for (const Case& c : {Case{"new shortcut", "Fresh"}, Case{"namesake overridden", "Other"}}) {
        SCOPED_TRACE(c.label);
        FlushEvents(); // what the previous page posted when it went
        // The fixture's two shortcuts loaded from a writable folder.
        QFile::remove(folder);
        // In the first round the path is a folder and this call clears it. In the second it is the
        // plain file left by the round before, which the line above removes.
        QDir(folder).removeRecursively();
        Write(folder + "/f0000000000000000000000000000001.xml", MainShortcut());
        Write(folder + "/f0000000000000000000000000000002.xml", PlainShortcut("Other", kOtherId, kOtherTime));
        Valdrune::ResetForTests();
        Valdrune::Init();
        ASSERT_NE(Named("Other"), nullptr);
        FunctionsTab page;
        // Written while the folder is still good, and outside it, so breaking the folder leaves
        // the import source readable.
        const QString path = Outside(c.name + ".xml", PlainShortcut(c.name, "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", "1"));
        // A plain file where the shortcuts folder should be: no save succeeds.
        QDir(folder).removeRecursively();
        Write(folder, "not a folder");
        // Also says Yes to the override question in the namesake case, without which the import
        // would not reach the save.
        BoxAnswers boxes;
        EXPECT_FALSE(page.GetCard()->ImportFunctionFile(path));
        ASSERT_FALSE(boxes.Texts().isEmpty());
        // The last text is the one to check, as the override question comes up before the failed
        // save.
        EXPECT_TRUE(boxes.Texts().last().startsWith("Can't save Shortcut: " + c.name))
            << boxes.Texts().last().toStdString();
        // Still loaded and selected, marked unsaved.
        XmlFunctionQt* imported = Named(c.name);
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(Valdrune::GetSelectedFunction(), imported);
        EXPECT_FALSE(imported->IsClean());
    }
    // The last round leaves a plain file at the folder's path; remove it so that a folder can be
    // made there again.
    QFile::remove(folder);
}
