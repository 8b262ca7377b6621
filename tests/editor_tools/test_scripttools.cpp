// The script buttons of a tap row and the script editor they open: copy,
// paste, open, rename and delete of a custom script, and the editor's
// store, evaluate and close, read back from the custom-scripts document.
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include "kdialogseam.h"
#include "krenamedlgqt.h"
#include "testcontrol_max.h"
#include "tools_test_util.h"

using namespace tools_test;

namespace {

// The tap rows of selection 1, mask 3 of the fixture: press 1 (empty),
// press 2 (custom code "Greet"), press 3, press 4.
QStandardItem* Row(Tree& tree, int press, int column)
{
    // Presses count from 1 and rows from 0, so press 2 is child row 1 of the first modifiers row
    // under the first selection row.
    return Cell(tree, 0, 0, press - 1, column);
}

// Call this before the step that opens the rename dialog: that step blocks until the dialog is
// answered. The name is captured by value because the handler can run after this function has
// returned.
void AnswerName(const QString& name)
{
    WhenModal<RenameDlgQt>([name](RenameDlgQt* dialog) {
        dialog->GetLineEdit()->setText(name);
        dialog->GetOkButton()->click();
    });
}

Interface* Core()
{
    return GetCOREInterface();
}

// The result of GetScript is dropped, so a missing script cannot be told from an empty one here;
// tests that check for absence call GetScript themselves.
QString Body(const QString& id)
{
    QString name, body;
    Valdrune::GetCustomScripts()->GetScript(id, name, body);
    return body;
}

// The map is keyed by id, so the name is found by a linear scan. With duplicate names the first in
// iteration order wins; an unknown name gives an empty string.
QString IdOfName(const QString& name)
{
    for (auto it = CustomScriptNameMap.cbegin(); it != CustomScriptNameMap.cend(); ++it)
        if (it.value() == name)
            return it.key();
    return QString();
}

} // namespace

// Each test gets a fresh, visible tree for Edit Poly in vertex mode, and an editor still open at
// the end is removed for it.
class ScriptToolsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        RebuildCustomScriptsMap();
        tree = std::make_unique<Tree>(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
        tree->resize(1200, 700);
        tree->show();
        // A fatal failure here ends SetUp and makes the framework skip the test body; TearDown
        // still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        // Cleared last, so that scripts run during the setup do not count in a test.
        platform::test::ClearScriptRuns();
    }
    void TearDown() override
    {
        // Some tests end with the editor open, and a failed assertion can leave one too. It is
        // deleted rather than closed, because Close() stores changed text and asks for a name when
        // the script is new.
        if (ScriptEditorQt* editor = OpenEditor())
            delete editor;
        // The tree goes while the environment set up by the base class still exists.
        tree.reset();
        EditorTest::TearDown();
    }
    std::unique_ptr<Tree> tree;
};

TEST_F(ScriptToolsTest, ButtonsSitInEveryTapRowAndActOnlyForCustomCode)
{
    // Column 8 carries the button widget of a tap row; column 9 shows the script's name.
    ScriptButtonsWidget* script = Buttons(*tree, Row(*tree, 2, 8));
    ScriptButtonsWidget* plain = Buttons(*tree, Row(*tree, 1, 8));
    ASSERT_NE(script, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(script->isEnabled());
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_EQ(script->objectName(), "standard");
    EXPECT_FALSE(script->GetEditButton()->icon().isNull());
}

TEST_F(ScriptToolsTest, CopyPutsTheBodyOnTheClipboard)
{
    // A known old text makes a copy that does nothing fail the next check.
    QGuiApplication::clipboard()->setText("old");
    Buttons(*tree, Row(*tree, 2, 8))->GetCopyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "print \"hi\"");
    // A row without a script copies an empty text.
    EXPECT_TRUE(Buttons(*tree, Row(*tree, 1, 8))->CopyDialog());
    // The clipboard held the script's body until now, so the empty text shows that it was
    // overwritten.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

TEST_F(ScriptToolsTest, EditChangedStoresTheNewBodyUnderTheSameId)
{
    ASSERT_TRUE(Core()->AcceleratorsEnabled());
    Buttons(*tree, Row(*tree, 2, 8))->GetEditButton()->click();
    // QPointer turns null when the editor is deleted, which the check after the flush relies on; a
    // raw pointer would dangle there.
    QPointer<ScriptEditorQt> editor = OpenEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Custom Code");
    EXPECT_EQ(editor->GetTextEdit()->toPlainText(), "print \"hi\"");
    EXPECT_FALSE(Core()->AcceleratorsEnabled());
    editor->GetTextEdit()->setPlainText("print \"bye\"");
    QTest::mouseClick(editor->GetCloseButton(), Qt::LeftButton);
    // The accelerators come back when the editor closes, not only later.
    EXPECT_TRUE(Core()->AcceleratorsEnabled());
    FlushEvents();
    EXPECT_FALSE(editor); // deleted once closed
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    EXPECT_TRUE(scripts->IsClean());
    EXPECT_EQ(Body(kScriptId), "print \"bye\"");
    EXPECT_EQ(GetCustomScriptName(kScriptId), "Greet");
    // The file is read from disk, so this proves a real save and not just a clean flag in memory.
    // Quotes are stored escaped, hence the entity in the search text.
    QFile file(Valdrune::GetSettingsDir() + "/PexilCustomScripts.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("print &quot;bye&quot;"));
    // The shortcut is not changed.
    EXPECT_TRUE(Named("Main")->IsClean());
}

TEST_F(ScriptToolsTest, EditUnchangedWritesNothing)
{
    const QString path = Valdrune::GetSettingsDir() + "/PexilCustomScripts.xml";
    QFile::remove(path); // a write would make it again
    Buttons(*tree, Row(*tree, 2, 8))->EditDialog();
    ScriptEditorQt* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // No name answer is prepared: closing an existing script with untouched text asks nothing.
    editor->Close();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ScriptToolsTest, NewScriptIsNamedAddedAndAssigned)
{
    // Row press 1 has no script; the menu's New opens an empty editor.
    Buttons(*tree, Row(*tree, 1, 8))->NewDialog();
    ScriptEditorQt* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsNew());
    editor->GetTextEdit()->setPlainText("print (2 + 3)");
    // Must come before Close(), which opens the name dialog for a new script.
    AnswerName("Sum");
    editor->Close();
    const QString id = IdOfName("Sum");
    // An assertion, since the checks below mean nothing with the empty id of a failed lookup.
    ASSERT_EQ(id.size(), 32);
    EXPECT_EQ(Body(id), "print (2 + 3)");
    EXPECT_TRUE(Valdrune::GetCustomScripts()->IsClean()); // saved
    EXPECT_EQ(Row(*tree, 1, 9)->text(), "Sum");
    EXPECT_EQ(Row(*tree, 1, 9)->data(Tree::eRoleScriptId).toString(), id);
    // The row's cells are already right before this; the shortcut document is read only after
    // pending events have run.
    FlushEvents();
    XmlFunctionQt* main = Named("Main");
    QString stored;
    // The numbers are selection 1, press 1 and modifiers mask 3, the place of the row used above.
    ASSERT_TRUE(main->GetActionMaxScript(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3, stored));
    EXPECT_EQ(stored, id);
    QString group;
    main->GetActionGroup(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3, group);
    EXPECT_EQ(group, ACTION_GROUP_CUSTOM_CODE);
    // The two documents are saved apart: the script is already on disk while the shortcut still
    // waits for its save.
    EXPECT_FALSE(main->IsClean());
}

TEST_F(ScriptToolsTest, AFailedAddWarnsAndChangesNothing)
{
    Buttons(*tree, Row(*tree, 1, 8))->NewDialog();
    ScriptEditorQt* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // U+0001 is not a legal character in XML 1.0, so the body cannot go into the document.
    editor->GetTextEdit()->setPlainText(QString("a") + QChar(1)); // not storable
    AnswerName("Broken");
    // Shared ownership keeps the flag alive for the handler even if the test returns early.
    auto warned = std::make_shared<bool>(false);
    WhenModal<QMessageBox>([warned](QMessageBox* box) {
        *warned = box->text().contains("Changes ignored");
        box->button(QMessageBox::Ok)->click();
    });
    // Close() brings up the name dialog and then the warning, so both answers are prepared
    // beforehand.
    editor->Close();
    FlushEvents();
    EXPECT_TRUE(*warned);
    EXPECT_TRUE(IdOfName("Broken").isEmpty());
    EXPECT_FALSE(Named("Main")->HasAction(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, 1, 3));
    EXPECT_TRUE(Named("Main")->IsClean());
}

TEST_F(ScriptToolsTest, EvaluateRunsTheTextAndTheListenerShowsIt)
{
    Buttons(*tree, Row(*tree, 2, 8))->EditDialog();
    ScriptEditorQt* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    platform::test::ClearListener();
    editor->GetTextEdit()->setPlainText("print \"evaluated\"");
    QTest::mouseClick(editor->GetEvaluateButton(), Qt::LeftButton);
    const auto texts = platform::test::ScriptTexts();
    // Guards back(), which is undefined on an empty container.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), L"print \"evaluated\"");
    EXPECT_NE(platform::test::ListenerText().find(L"evaluated"), std::wstring::npos);
    // Evaluating stores nothing.
    EXPECT_EQ(Body(kScriptId), "print \"hi\"");
}

TEST_F(ScriptToolsTest, PasteAndOpenStartNewScripts)
{
    QGuiApplication::clipboard()->setText("x = 1");
    Buttons(*tree, Row(*tree, 2, 8))->GetPasteButton()->click();
    ScriptEditorQt* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTextEdit()->toPlainText(), "x = 1");
    // The row no longer names its old script: a close stores a new one.
    EXPECT_EQ(Row(*tree, 2, 9)->text(), GetQString(17));
    // An unset role would convert to 0, so -1 shows that the "no script" marker was really
    // written.
    EXPECT_EQ(Row(*tree, 2, 9)->data(Tree::eRoleScriptId).toInt(), -1);
    // Removed so that the next OpenEditor() can only find the editor made by the Open button.
    delete editor;

    QTemporaryDir dir;
    const QString path = dir.path() + "/tool.ms";
    // The two escaped bytes are one accented letter in UTF-8; reading the file in another encoding
    // would show different characters in the editor.
    ASSERT_TRUE(valdrune_test::WriteAll(path, QString::fromUtf8("print \"h\xc3\xa9llo\"").toUtf8()));
    QString filter;
    // Replaces the file dialog: it records the filter it is given and answers with the path at
    // once.
    DialogSeam::SetFileDialogHandler([&](int, const QString&, const QString&, const QString& f) {
        filter = f;
        return path;
    });
    Buttons(*tree, Row(*tree, 2, 8))->GetOpenButton()->click();
    // Qt's own dialog matches blank-separated patterns.
    EXPECT_EQ(filter, "Script files (*.mcr *.ms)");
    editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTextEdit()->toPlainText(), QString::fromUtf8("print \"h\xc3\xa9llo\""));
    delete editor;
    // An unreadable file opens nothing.
    DialogSeam::SetFileDialogHandler([&](int, const QString&, const QString&, const QString&) {
        return dir.path() + "/missing.ms";
    });
    EXPECT_FALSE(Buttons(*tree, Row(*tree, 2, 8))->OpenDialog());
    EXPECT_EQ(OpenEditor(), nullptr);
}

TEST_F(ScriptToolsTest, RenameChangesTheStoredNameOnly)
{
    ScriptButtonsWidget* buttons = Buttons(*tree, Row(*tree, 2, 8));
    AnswerName("Greet");
    EXPECT_FALSE(buttons->RenameDialog()); // the same name
    AnswerName("Greeting");
    EXPECT_TRUE(buttons->RenameDialog());
    QString name, body;
    ASSERT_TRUE(Valdrune::GetCustomScripts()->GetScript(kScriptId, name, body));
    EXPECT_EQ(name, "Greeting");
    EXPECT_EQ(body, "print \"hi\"");
    EXPECT_TRUE(Valdrune::GetCustomScripts()->IsClean());
    // The name lives in the document and in this map, and a rename has to update both.
    EXPECT_EQ(CustomScriptNameMap.value(kScriptId), "Greeting");
    // A row without a script renames nothing.
    EXPECT_FALSE(Buttons(*tree, Row(*tree, 1, 8))->RenameDialog());
}

TEST_F(ScriptToolsTest, RenameOfAScriptTheDocumentLacksChangesNothing)
{
    // This id is put into the name map but not into the document, so the rename gets as far as a
    // known name and then finds no script to change.
    const QString ghost = QStringLiteral("dddddddddddddddddddddddddddddddd");
    CustomScriptNameMap.insert(ghost, "Ghost");
    Row(*tree, 2, 8)->setData(ghost, Tree::eRoleScriptId);
    AnswerName("Ghost 2");
    EXPECT_FALSE(Buttons(*tree, Row(*tree, 2, 8))->RenameDialog());
    QString name, body;
    EXPECT_FALSE(Valdrune::GetCustomScripts()->GetScript(ghost, name, body));
}

TEST_F(ScriptToolsTest, DeleteAsksAndLeavesTheDocumentUnsaved)
{
    ScriptButtonsWidget* buttons = Buttons(*tree, Row(*tree, 2, 8));
    AnswerBox(QMessageBox::No);
    // True even though the answer was No, so the return value does not tell whether the script was
    // deleted.
    EXPECT_TRUE(buttons->DeleteDialog());
    EXPECT_EQ(Body(kScriptId), "print \"hi\"");
    AnswerBox(QMessageBox::Yes);
    buttons->GetDeleteButton()->click();
    QString name, body;
    EXPECT_FALSE(Valdrune::GetCustomScripts()->GetScript(kScriptId, name, body));
    // Unlike storing or renaming, a delete leaves the document dirty until something else saves
    // it.
    EXPECT_FALSE(Valdrune::GetCustomScripts()->IsClean());
    EXPECT_FALSE(CustomScriptNameMap.contains(kScriptId));
    EXPECT_EQ(Row(*tree, 2, 9)->text(), GetQString(17));
    EXPECT_EQ(Row(*tree, 2, 8)->data(Tree::eRoleScriptId).toInt(), -1);
}

TEST_F(ScriptToolsTest, TheMenuRunsTheSameCommands)
{
    // On the script cell of a custom-code row: the seven script commands.
    const QStringList shown = RunMenu(*tree, Row(*tree, 2, 9), "scriptcopy");
    // The lists are compared in order, so moving a menu entry fails this check too.
    EXPECT_EQ(shown, (QStringList{"scriptnew", "scriptopen", "scriptedit", "scriptrename", "scriptcopy",
                                  "scriptpaste", "scriptdelete"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "print \"hi\"");
    AnswerName("Hello");
    RunMenu(*tree, Row(*tree, 2, 9), "scriptrename");
    // Read without flushing events first, so the cell must change within the command itself.
    EXPECT_EQ(Row(*tree, 2, 9)->text(), "Hello"); // at once
    RunMenu(*tree, Row(*tree, 2, 9), "scriptedit");
    ScriptEditorQt* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // The rename before this changed only the name; the editor still opens with the old body.
    EXPECT_EQ(editor->GetTextEdit()->toPlainText(), "print \"hi\"");
}
