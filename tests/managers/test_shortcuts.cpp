// The Shortcut Manager page against the fixture store: rows, status and
// kind, renames in place, the row buttons with the files on disk, the drag
// payloads and the header's buttons.
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>

#include "kddshortcutstabmimedata.h"
#include "kfunctionmimedata.h"
#include "kshortcutsmanagerwidget.h"
#include "kshortcutswidget.h"
#include "manager_table_test.h"
#include "modal_closer.h"

namespace managers_test {
namespace {

class ShortcutManagerTest : public ManagerTableTest {};

TEST_F(ShortcutManagerTest, RowsFollowTheStoreSortedWithStatusAndKind)
{
    // The constructor fills the table from the store, so no refill is needed before the rows are
    // read.
    ShortCutsWidget widget;
    QTableWidget* table = widget.GetTable();
    EXPECT_EQ(table->objectName(), "ShortCutsFunctions");
    EXPECT_EQ(table->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers.append(table->horizontalHeaderItem(c)->text());
    EXPECT_EQ(headers, (QStringList{"Edit", "Status", "Name", "Manage", "Type"}));
    EXPECT_EQ(Names(table), (QStringList{"Eta", "Theta", "Zeta"}));
    // The store's own list is sorted the same way.
    EXPECT_EQ(Valdrune::GetFunctionsList()->at(0)->GetName(), "Eta");

    // Alpha (selected) assigns Zeta and Eta to keys, not Theta.
    const struct {
        const char* name;
        bool assigned;
    } cases[] = {{"Eta", true}, {"Theta", false}, {"Zeta", true}};
    for (const auto& c : cases) {
        const int row = RowOf(table, c.name);
        auto* status = qobject_cast<QLabel*>(table->cellWidget(row, 1));
        ASSERT_NE(status, nullptr) << c.name;
        const QImage shown = status->pixmap(Qt::ReturnByValue).toImage();
        // The expected picture is built here from the icon files. Only the Normal one is rendered;
        // an unassigned shortcut just has to show something different from it.
        QIcon icon;
        icon.addFile(":/Icons/24x24/UI/Icons/ValdruneState-24x24_n.png", QSize(), QIcon::Normal);
        icon.addFile(":/Icons/24x24/UI/Icons/ValdruneState-24x24_a.png", QSize(), QIcon::Disabled);
        const int extent = ScaleToScreen(18);
        // QIcon does not enlarge a pixmap beyond its source, so the result is scaled to the extent
        // on its own, as the comparison needs images of equal size.
        const QImage normal = icon.pixmap(QSize(extent, extent), QIcon::Normal)
                                  .scaled(extent, extent, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                  .toImage();
        // The comparison works both ways: Eta and Zeta must match the normal picture and Theta
        // must not. A missing picture would also differ from it, hence the separate check for
        // null.
        EXPECT_EQ(shown == normal, c.assigned) << c.name;
        EXPECT_FALSE(shown.isNull());
        // Kind 1107 without modes is shown as a single-tap shortcut.
        QWidget* type = table->cellWidget(row, 4);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->objectName(), "m_TypeWidget");
        auto* label = type->findChild<QLabel*>();
        const int kind = FunctionNamed(c.name)->GetFunctionKind();
        // Kind 1105 takes text 92 and 1106 takes text 145; any other kind, such as 1107 or 1108,
        // takes text 146.
        EXPECT_EQ(label->text(), GetQString(kind == 1105 ? 92 : kind == 1106 ? 145 : 146)) << c.name;
        // The type icon is a tool button that only displays the kind, so it has to be disabled.
        EXPECT_FALSE(type->findChild<QToolButton*>("m_TypeIcon")->isEnabled());
        EXPECT_NE(table->cellWidget(row, 3)->findChild<QToolButton*>("m_Delete"), nullptr);
    }
    EXPECT_FALSE(table->verticalHeader()->isVisible() && table->verticalHeader()->isVisibleTo(&widget));
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::DoubleClicked);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
}

TEST_F(ShortcutManagerTest, TheKindLabelFollowsTheShortcutsShape)
{
    XmlFunctionQt* zeta = FunctionNamed("Zeta");
    QDomNode node;
    // The press and the dependent value are set before the list is built, so the constructor
    // already meets the changed shortcut.
    ASSERT_TRUE(zeta->GetOrCreatePress("No modifier", "global", 0, 3, 2, node));
    zeta->SetDependent(1107);
    ShortCutsWidget widget;
    const int row = RowOf(widget.GetTable(), "Zeta");
    // This only ties the label to whatever kind the shortcut reports: a kind of 1105 with text 92
    // would pass too. The two checks after it pin the kind to 1106, though 1107 was set, and the
    // label to text 145.
    EXPECT_EQ(widget.GetTable()->cellWidget(row, 4)->findChild<QLabel*>()->text(),
              GetQString(zeta->GetFunctionKind() == 1106 ? 145 : zeta->GetFunctionKind() == 1105 ? 92 : 146));
    EXPECT_EQ(zeta->GetFunctionKind(), 1106);
    EXPECT_EQ(widget.GetTable()->cellWidget(row, 4)->findChild<QLabel*>()->text(), GetQString(145));
}

TEST_F(ShortcutManagerTest, AnEmptyStoreShowsOnlyTheHeaders)
{
    Valdrune::ResetForTests();
    // The folder has to go between the reset and Init: Init reads the shortcuts from it, and a
    // store already loaded would still hold them.
    QDir(Valdrune::GetFunctionsDir()).removeRecursively();
    Valdrune::Init();
    ASSERT_TRUE(Valdrune::GetFunctionsList()->isEmpty());
    ShortCutsWidget widget;
    EXPECT_EQ(widget.GetTable()->rowCount(), 0);
    // The columns and their headers are set up even when there is no row to fill.
    EXPECT_EQ(widget.GetTable()->columnCount(), 5);
    EXPECT_EQ(widget.GetTable()->horizontalHeaderItem(2)->text(), "Name");
}

// A list made while no shortcut was loaded still learns the name a rename
// replaces; before, its double-click signal was never connected, and a
// refused clash put an empty name into the shortcut.
TEST_F(ShortcutManagerTest, AListMadeEmptyStillRemembersTheRenamedName)
{
    Valdrune::ResetForTests();
    const QString functions = Valdrune::GetFunctionsDir();
    QDir(functions).removeRecursively();
    Valdrune::Init();
    ShortCutsWidget widget;
    ASSERT_EQ(widget.GetTable()->rowCount(), 0);
    ASSERT_TRUE(Valdrune::AddFunction(new XmlFunctionQt(QString())));
    // The store was empty before the add, so the first entry is the new shortcut. It gets its name
    // only now, and the table learns of it through the refill.
    XmlFunctionQt* added = Valdrune::GetFunctionsList()->first();
    added->SetProperty("name", "Kappa");
    widget.ReInitList();
    ASSERT_EQ(widget.GetTable()->rowCount(), 1);
    // The signal is emitted by hand in place of a real double click, so no cell editor opens; only
    // the list's handler for it runs.
    emit widget.GetTable()->cellDoubleClicked(0, 2);
    EXPECT_EQ(widget.GetRememberedName(), "Kappa");
}

TEST_F(ShortcutManagerTest, RenamesInPlace)
{
    ShortCutsWidget widget;
    QTableWidget* table = widget.GetTable();
    PostedMessages posted(true);
    const int row = RowOf(table, "Theta");
    // The double click has to come before the edit: it is the moment the list remembers the old
    // name, which the rename message carries as v3. Once the text is set, the cell no longer holds
    // it.
    emit table->cellDoubleClicked(row, 2);
    table->item(row, 2)->setText("Iota");
    // Looking up the new name and the old id gives the same object, so the shortcut was renamed
    // and not replaced by another.
    EXPECT_EQ(FunctionNamed("Iota"), Valdrune::GetFunctionById(kThetaId));
    posted.Deliver();
    ASSERT_EQ(posted.Codes(), QList<int>{WM_FUNCTION_RENAMED});
    EXPECT_EQ(posted.messages[0].v2.toString(), kThetaId);
    EXPECT_EQ(posted.messages[0].v3.toString(), "Theta");

    // An emptied cell gets the stored name back and posts nothing.
    posted.messages.clear();
    // Putting "Iota" back changes the item a second time. The check for an empty message list
    // below therefore covers that change as well as the emptying.
    table->item(row, 2)->setText("");
    EXPECT_EQ(table->item(row, 2)->text(), "Iota");
    EXPECT_EQ(Valdrune::GetFunctionById(kThetaId)->GetName(), "Iota");
    posted.Deliver();
    EXPECT_TRUE(posted.messages.isEmpty());
}

// The clash question refused: the shortcut keeps the name it had.
TEST_F(ShortcutManagerTest, ARefusedClashPutsTheOldNameBack)
{
    MainWindowQt* window = Open();
    QTableWidget* table = window->GetShortCutsWidget()->GetTable();
    const int row = RowOf(table, "Theta");
    emit table->cellDoubleClicked(row, 2);
    // This answers message boxes only and stays active until it is cancelled near the end of the
    // test.
    auto cancel = store_test::AnswerBox("Cancel");
    // The rename dialog is not a message box: cancel it by its button.
    QTimer timer;
    bool seen = false;
    // A modal dialog runs its own event loop and can hold up the edit that opened it. A timer
    // started beforehand still fires inside that loop and can press the button.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<RenameDlgQt*>(QApplication::activeModalWidget())) {
            seen = true;
            dialog->GetCancelButton()->click();
        }
    });
    timer.start(5);
    // Eta is the name of another shortcut in the store, which is what causes the clash.
    table->item(row, 2)->setText("Eta");
    // Should the dialog open only after the edit has returned, this waits for it up to 50 times 10
    // ms, half a second.
    for (int i = 0; i < 50 && !seen; ++i)
        QTest::qWait(10);
    QTest::qWait(20);
    cancel->Cancel();
    // Without this check the test would also pass if no dialog came up and the edit was simply
    // ignored, since the name would be Theta then too.
    EXPECT_TRUE(seen);
    EXPECT_EQ(Valdrune::GetFunctionById(kThetaId)->GetName(), "Theta");
}

TEST_F(ShortcutManagerTest, TheRowButtonsActOnTheirRowWithTheFilesOnDisk)
{
    MainWindowQt* window = Open();
    ShortCutsWidget* widget = window->GetShortCutsWidget();
    QTableWidget* table = widget->GetTable();
    const QString folder = Valdrune::GetFunctionsDir();

    // Save writes the shortcut's file.
    XmlFunctionQt* theta = FunctionNamed("Theta");
    // Changing a property makes the shortcut unsaved, so the clean flag and the file's text below
    // can only come from the click on Save.
    theta->SetProperty("forcevi", "1");
    Button(table, RowOf(table, "Theta"), "m_Save")->click();
    EXPECT_TRUE(theta->IsClean());
    EXPECT_TRUE(valdrune_test::ReadAll(folder + "/" + theta->GetFileName()).contains("forcevi=\"1\""));

    // Clone adds a row for the copy in its sorted place.
    Button(table, RowOf(table, "Theta"), "m_Clone")->click();
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(Names(table), (QStringList{"Eta", "Theta", "Theta copy 1", "Zeta"}));

    // Export writes the export text to the chosen path; the shortcut's own
    // file and flag stay.
    const QString exported = RootPath() + "/out/theta.xml";
    // The target folder is made first, as the answered dialog supplies nothing but a path.
    QDir().mkpath(RootPath() + "/out");
    QStringList captions;
    AnswerFileDialogs({exported}, &captions);
    // The shortcut is made unsaved again on purpose: if it is still not clean after the export,
    // the export did not pass for a save.
    theta->SetProperty("forcevi", "0");
    Button(table, RowOf(table, "Theta"), "m_Export")->click();
    EXPECT_EQ(captions, QStringList{"Export Current Shortcut"});
    EXPECT_TRUE(valdrune_test::ReadAll(exported).contains("name=\"Theta\""));
    EXPECT_FALSE(theta->IsClean());
    // A cancelled dialog writes nothing.
    AnswerFileDialogs({});
    // The earlier export is removed, so a file found at this path afterwards could only come from
    // the cancelled dialog.
    QFile::remove(exported);
    Button(table, RowOf(table, "Theta"), "m_Export")->click();
    EXPECT_FALSE(QFile::exists(exported));

    // Delete: the row, the file and the document go.
    const QString file = folder + "/" + FunctionNamed("Zeta")->GetFileName();
    // The path was taken while the document still existed, and the file is known to be there, so
    // its absence after the click means that Delete removed it.
    ASSERT_TRUE(QFile::exists(file));
    Button(table, RowOf(table, "Zeta"), "m_Delete")->click();
    FlushDeletes();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Valdrune::GetFunctionById(kZetaId), nullptr);
    EXPECT_EQ(RowOf(window->GetShortCutsWidget()->GetTable(), "Zeta"), -1);

    // Edit selects the row's shortcut and shows the editor page.
    Button(table, RowOf(table, "Eta"), "m_Edit")->click();
    // Edit comes last because it leaves the main window on the editor page.
    EXPECT_EQ(Valdrune::GetSelectedFunction(), FunctionNamed("Eta"));
    EXPECT_EQ(window->GetMainTabWidget()->currentWidget(), static_cast<QWidget*>(window->GetFunctionsTab()));
}

TEST_F(ShortcutManagerTest, UpdateRowFollowsANewAssignmentAndName)
{
    ShortCutsWidget widget;
    QTableWidget* table = widget.GetTable();
    XmlFunctionQt* theta = FunctionNamed("Theta");
    const int row = RowOf(table, "Theta");
    const QImage before = qobject_cast<QLabel*>(table->cellWidget(row, 1))->pixmap(Qt::ReturnByValue).toImage();
    // Neither the assignment nor the new name is expected in the table until UpdateRow is called,
    // which rewrites the row where it stands; row therefore stays valid.
    Valdrune::GetSelectedProfile()->SetAssignment(12, 87, kThetaId, 0);
    theta->SetProperty("name", "Theta two");
    widget.UpdateRow(theta);
    EXPECT_EQ(table->item(row, 2)->text(), "Theta two");
    const QImage after = qobject_cast<QLabel*>(table->cellWidget(row, 1))->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_NE(before, after);
    // Zeta is assigned in the selected profile, so its status picture at the same width is what
    // Theta must show now.
    EXPECT_EQ(after, widget.StatusPixmap(FunctionNamed("Zeta"), after.width()).toImage());
}

TEST_F(ShortcutManagerTest, ANameDragsTheShortcutWhileAProfileIsSelected)
{
    ShortCutsWidget widget;
    widget.resize(600, 300);
    widget.show();
    QTableWidget* table = widget.GetTable();
    auto drags = RecordDrags();
    const int row = RowOf(table, "Zeta");
    const QPoint name = table->visualRect(table->model()->index(row, 2)).center();
    // The widget was shown first so that the cell has a real position. The drag is recorded and
    // not carried out, and the press alone starts it.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    ASSERT_EQ(drags->count, 1);
    // The payload is a key number, a space and the shortcut's id; a row of the list gives -1 as
    // the key. The format name is compared as spelled here, so a change of spelling in the code
    // fails this line.
    EXPECT_EQ(drags->data.value("application/assignet-function"), ("-1 " + kZetaId).toLocal8Bit());
    EXPECT_EQ(drags->text, "Zeta");
    EXPECT_FALSE(drags->pixmapSize.isEmpty());
    int key = 0;
    QString id;
    ASSERT_TRUE(FunctionMimeData::Decode(drags->data.value(FunctionMimeData::Format()), key, id));
    EXPECT_EQ(key, -1);
    EXPECT_EQ(id, kZetaId);

    // Other columns drag nothing.
    const QPoint status = table->visualRect(table->model()->index(row, 4)).center();
    // The point lies in column 4. The press goes straight to the viewport, so it is the table's
    // own handling that is tested and not the widget in the cell.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, status);
    EXPECT_EQ(drags->count, 1);

    // Without a selected profile no drag starts.
    Valdrune::GetMainSettings()->SetSelectedProfile("0");
    // Asserted so that the unchanged count below has one cause: the same press on the same name
    // did start a drag while a profile was selected.
    ASSERT_EQ(Valdrune::GetSelectedProfile(), nullptr);
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    EXPECT_EQ(drags->count, 1);

    // A press beside the table drags the page's own payload.
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    // The page's drag starts although no profile is selected; that condition holds only for
    // dragging a shortcut by its name.
    ASSERT_EQ(drags->count, 2);
    EXPECT_TRUE(drags->formats.contains(DDShortcutsTabMimeData::Format()));
    // The format alone carries the meaning and its data is empty. A lookup of an absent format
    // would give empty data too, so the list of formats is checked first.
    EXPECT_TRUE(drags->data.value(DDShortcutsTabMimeData::Format()).isEmpty());
    EXPECT_EQ(drags->text, "Shortcuts");
}

// Decode works on bytes alone, so this test needs no fixture and no store.
TEST(FunctionMimeDataTest, MalformedPayloadsAreRefused)
{
    // The refused cases break the form of one number, one space and one id: no id, a key that is
    // no number, an empty part between two spaces, a third part, 99999999999, which exceeds the
    // 2147483647 an int can hold, and 4096 bytes without a space.
    const struct {
        QByteArray data;
        bool ok;
        int key;
    } cases[] = {
        {"-1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true, -1},
        {"31 bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", true, 31},
        {"", false, 0},
        {"31", false, 0},
        {"x1 bbbb", false, 0},
        {"31  bbbb", false, 0},
        {"31 bb bb", false, 0},
        {"99999999999 bbbb", false, 0},
        {QByteArray(4096, 'a'), false, 0},
    };
    for (const auto& c : cases) {
        int key = 0;
        QString id;
        // Only the first 40 bytes are printed on failure, which keeps the 4096 byte case readable.
        // The key is compared for accepted payloads only.
        EXPECT_EQ(FunctionMimeData::Decode(c.data, key, id), c.ok) << c.data.left(40).toStdString();
        if (c.ok) {
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST_F(ShortcutManagerTest, TheHeaderButtons)
{
    // The header is made before any main window is open, and its folder button works without one.
    // The add button needs the window, which is why Open comes later.
    ShortCutsManagerWidget header;
    EXPECT_EQ(header.findChild<QLabel*>("scmMainLabel")->text(), "Shortcut Manager");
    EXPECT_EQ(header.findChild<QLabel*>("scmInformationLabel")->text(),
              "Shortcuts Can Be Directly Drag N Drop To Any Visual KeyBoard Key");
    // The folder button reveals the shortcuts folder through the platform.
    platform::test::ClearShellRequests();
    header.GetDirButton()->click();
    const auto requests = platform::test::ShellRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The path is the last argument of the request and has the platform's own separators, so the
    // expected path is converted in the same way.
    EXPECT_EQ(QString::fromStdWString(requests[0].arguments.back()),
              QDir::toNativeSeparators(Valdrune::GetFunctionsDir()));
    // The add button asks the main window for its new-shortcut dialog.
    MainWindowQt* window = Open();
    QSignalSpy add(window, &MainWindowQt::AddNewFunctionSignal);
    {
        // The closer has to exist before the click, since the modal dialog would otherwise keep
        // the click from returning. Its scope ends with the click, so it touches no later dialog.
        ModalCloser closer; // the new-shortcut dialog that answers it
        header.GetAddButton()->click();
        EXPECT_EQ(closer.Closed(), 1);
    }
    EXPECT_EQ(add.count(), 1);
    // A cancelled import dialog imports nothing.
    AnswerFileDialogs({});
    EXPECT_FALSE(header.OpenButton());
    // The three are the fixture's Eta, Theta and Zeta. The count also shows that the new-shortcut
    // dialog closed above added nothing.
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), 3);
}

} // namespace
} // namespace managers_test
