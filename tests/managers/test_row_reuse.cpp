// A refill of the Shortcut and Profile Manager lists keeps the rows the
// table has: after each kind of change it shows exactly what a list built
// afresh shows, and the buttons of the kept rows act on the document their
// row shows now.
#include <QCryptographicHash>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <functional>

#include "kmanagerlist.h"
#include "kprofileslistwidget.h"
#include "kshortcutswidget.h"
#include "manager_table_test.h"

namespace managers_test {
namespace {

QString ImageKey(const QImage& image)
{
    if (image.isNull())
        return QStringLiteral("none");
    const QImage rgba = image.convertToFormat(QImage::Format_ARGB32);
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes()),
                                 QCryptographicHash::Md5)
            .toHex()
            .left(12));
}

// What a widget in a cell shows and is, with its children.
QString Describe(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className()) + '#' + widget->objectName();
    if (!widget->isEnabled())
        text += QStringLiteral(" disabled");
    if (auto* label = qobject_cast<const QLabel*>(widget))
        text += " '" + label->text() + "' " + ImageKey(label->pixmap(Qt::ReturnByValue).toImage());
    if (auto* button = qobject_cast<const QToolButton*>(widget)) {
        const QSize size = button->iconSize();
        text += QStringLiteral(" %1x%2 raise=%3 sheet='%4' normal=%5 active=%6 policy=%7,%8")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(button->autoRaise())
                    .arg(button->styleSheet(), ImageKey(button->icon().pixmap(size, QIcon::Normal).toImage()),
                         ImageKey(button->icon().pixmap(size, QIcon::Active).toImage()))
                    .arg(button->sizePolicy().horizontalPolicy())
                    .arg(button->sizePolicy().verticalPolicy());
    }
    const QList<QWidget*> children = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* child : children)
        text += " [" + Describe(child) + "]";
    return text;
}

// Every row as it shows, cell by cell: the name cell's text and document,
// the other cells' widgets.
QStringList Shown(QTableWidget* table)
{
    QStringList rows;
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column)
        headers.append(table->horizontalHeaderItem(column) ? table->horizontalHeaderItem(column)->text() : "-");
    rows.append(headers.join('|'));
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            QString cell;
            if (QTableWidgetItem* item = table->item(row, column))
                cell = item->text() + " @" +
                       QString::number(quintptr(item->data(ManagerList::kDocumentRole).value<QObject*>()), 16);
            if (QWidget* widget = table->cellWidget(row, column))
                cell += Describe(widget);
            cells.append(cell);
        }
        rows.append(cells.join('|'));
    }
    return rows;
}

// The same rows, or the rows that differ.
::testing::AssertionResult SameRows(const QStringList& shown, const QStringList& expected)
{
    QStringList differ;
    for (int row = 0; row < qMax(shown.size(), expected.size()); ++row) {
        const QString a = shown.value(row, "<missing>");
        const QString b = expected.value(row, "<missing>");
        if (a != b)
            differ.append(QString("row %1:\n  shown    %2\n  expected %3").arg(row).arg(a, b));
    }
    if (differ.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ.mid(0, 4).join('\n').toStdString() << "\n("
                                         << differ.size() << " rows differ)";
}

class RowReuseTest : public ManagerTableTest {
protected:
    // The fixture store as it was written, for the next case.
    void FreshStore()
    {
        TearDown();
        SetUp();
    }

    // The changes a list is refilled after.
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    static QList<Change> ShortcutChanges()
    {
        return {
            {"rename to the top", [] { FunctionNamed("Zeta")->SetProperty("name", "Alpha zeta"); }},
            {"add",
             [] {
                 auto* added = new XmlFunctionQt(QString());
                 added->SetProperty("name", "Beta new");
                 ASSERT_TRUE(Valdrune::AddFunction(added));
             }},
            {"remove", [] { Valdrune::RemoveFunction(FunctionNamed("Eta")); }},
            {"remove all",
             [] {
                 while (!Valdrune::GetFunctionsList()->isEmpty())
                     Valdrune::RemoveFunction(Valdrune::GetFunctionsList()->first());
             }},
            {"profile switch", [] { Valdrune::SetSelectedProfile(ProfileNamed("Beta")); }},
            {"kind", [] {
                 XmlFunctionQt* zeta = FunctionNamed("Zeta");
                 QDomNode node;
                 ASSERT_TRUE(zeta->GetOrCreatePress("No modifier", "global", 0, 3, 2, node));
                 zeta->SetDependent(1107);
             }}};
    }
};

TEST_F(RowReuseTest, ARefilledShortcutListShowsWhatAFreshOneShows)
{
    for (const Change& change : ShortcutChanges()) {
        SCOPED_TRACE(change.name);
        FreshStore();
        ShortCutsWidget kept;
        const QStringList before = Shown(kept.GetTable());
        PostedMessages posted(true);
        change.make();
        kept.ReInitList();
        ShortCutsWidget fresh;
        EXPECT_EQ(Shown(kept.GetTable()), Shown(fresh.GetTable()));
        // The refill changes nothing on its own and posts no rename.
        EXPECT_NE(Shown(kept.GetTable()), before);
        posted.Deliver();
        EXPECT_TRUE(posted.messages.isEmpty());
    }
}

TEST_F(RowReuseTest, ARefilledProfileListShowsWhatAFreshOneShows)
{
    const QList<Change> changes = {
        {"rename to the top", [] { ProfileNamed("Reserved")->SetName("Aaa reserved"); }},
        {"add",
         [] {
             auto* added = new XmlProfileQt(QString());
             added->SetName("Bb new");
             ASSERT_TRUE(Valdrune::AddProfile(added));
         }},
        {"remove", [] { Valdrune::RemoveProfile(ProfileNamed("Beta")); }},
        {"quick slot", [] { Valdrune::GetMainSettings()->SetQuickProfile(1, kBetaTime); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        FreshStore();
        // The constructor's rows carry hover images, a refill's the plain
        // ones: the rows compared are refilled once before the change.
        ProfilesListWidget kept;
        kept.ReInitList();
        const QStringList before = Shown(kept.GetTable());
        change.make();
        kept.ReInitList();
        ProfilesListWidget fresh;
        fresh.ReInitList();
        EXPECT_EQ(Shown(kept.GetTable()), Shown(fresh.GetTable()));
        EXPECT_NE(Shown(kept.GetTable()), before);
    }
    // The constructor's own rows are refilled as a fresh list's first
    // refill builds them.
    ProfilesListWidget built;
    built.ReInitList();
    ProfilesListWidget fresh;
    fresh.ReInitList();
    EXPECT_EQ(Shown(built.GetTable()), Shown(fresh.GetTable()));
}

TEST_F(RowReuseTest, TheButtonsOfKeptRowsActOnTheShortcutTheirRowShows)
{
    ShortCutsWidget widget;
    QTableWidget* table = widget.GetTable();
    ASSERT_EQ(RowOf(table, "Eta"), 0);
    QToolButton* firstEdit = Button(table, 0, "m_Edit");
    // Theta moves to the top: every row now shows another shortcut.
    FunctionNamed("Theta")->SetProperty("name", "Alpha theta");
    widget.ReInitList();
    ASSERT_EQ(Names(table), (QStringList{"Alpha theta", "Eta", "Zeta"}));
    // The row is kept (the same button), and acts on what it shows.
    ASSERT_EQ(Button(table, 0, "m_Edit"), firstEdit);
    firstEdit->click();
    EXPECT_EQ(Valdrune::GetSelectedFunction(), Valdrune::GetFunctionById(kThetaId));

    XmlFunctionQt* eta = Valdrune::GetFunctionById(kEtaId);
    eta->SetProperty("forcevi", "1");
    ASSERT_FALSE(eta->IsClean());
    Button(table, RowOf(table, "Eta"), "m_Save")->click();
    EXPECT_TRUE(eta->IsClean());

    Button(table, RowOf(table, "Zeta"), "m_Clone")->click();
    EXPECT_EQ(Names(table), (QStringList{"Alpha theta", "Eta", "Zeta", "Zeta copy 1"}));

    // A rename typed into a kept row renames the shortcut it shows, with the
    // name seen at the double click.
    FlushDeletes();
    PostedMessages posted(true);
    const int row = RowOf(table, "Eta");
    emit table->cellDoubleClicked(row, 2);
    table->item(row, 2)->setText("Eta two");
    EXPECT_EQ(eta->GetName(), "Eta two");
    posted.Deliver();
    ASSERT_EQ(posted.Codes(), QList<int>{WM_FUNCTION_RENAMED});
    EXPECT_EQ(posted.messages[0].v2.toString(), kEtaId);
    EXPECT_EQ(posted.messages[0].v3.toString(), "Eta");

    // Delete on a kept row removes the shortcut it shows.
    Button(table, RowOf(table, "Zeta copy 1"), "m_Delete")->click();
    FlushDeletes();
    EXPECT_EQ(Names(table), (QStringList{"Alpha theta", "Eta two", "Zeta"}));
    EXPECT_EQ(FunctionNamed("Zeta copy 1"), nullptr);
}

// A long list makes a row's widgets when the row comes into sight: rows
// scrolled to, after refills and changes they were out of sight for, show
// what the rows of a list tall enough to show them all at once show, and
// their buttons act on their own row's document.
TEST_F(RowReuseTest, RowsScrolledIntoSightShowWhatAListShowingEveryRowShows)
{
    for (int n = 0; n < 120; ++n) {
        auto* added = new XmlFunctionQt(QString());
        added->SetProperty("name", QString("Many %1").arg(n, 3, 10, QChar('0')));
        ASSERT_TRUE(Valdrune::AddFunction(added));
    }
    for (int n = 0; n < 60; ++n) {
        auto* added = new XmlProfileQt(QString());
        added->SetName(QString("Many %1").arg(n, 3, 10, QChar('0')));
        ASSERT_TRUE(Valdrune::AddProfile(added));
    }
    // Scrolled a page at a time from the top to the bottom, as a user reads it.
    const auto scrollThrough = [](QTableWidget* table) {
        QScrollBar* bar = table->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += qMax(1, bar->pageStep()))
            bar->setValue(value);
        bar->setValue(bar->maximum());
    };
    const auto showAtHeight = [](QWidget& widget, int height) {
        widget.resize(600, height);
        widget.show();
        QCoreApplication::processEvents();
    };
    // Tall enough for every row of the table, and some.
    const auto allRows = [](QTableWidget* table) {
        return table->horizontalHeader()->height() + table->rowHeight(0) * (table->rowCount() + 4);
    };

    {
        ShortCutsWidget small;
        showAtHeight(small, 160);
        QTableWidget* table = small.GetTable();
        // Out of sight: one shortcut renamed to the bottom, one changed kind,
        // the selected profile switched, then the list refilled.
        const int renamedRow = RowOf(table, "Many 100");
        FunctionNamed("Many 100")->SetProperty("name", "Zz many");
        small.UpdateRow(FunctionNamed("Zz many"));
        EXPECT_EQ(table->item(renamedRow, 2)->text(), "Zz many");
        XmlFunctionQt* changed = FunctionNamed("Many 050");
        QDomNode node;
        ASSERT_TRUE(changed->GetOrCreatePress("No modifier", "global", 0, 3, 2, node));
        changed->SetDependent(1107);
        Valdrune::SetSelectedProfile(ProfileNamed("Beta"));
        small.ReInitList();
        scrollThrough(table);

        ShortCutsWidget tall;
        showAtHeight(tall, allRows(table));
        EXPECT_TRUE(SameRows(Shown(table), Shown(tall.GetTable())));

        // The bottom row's delete button, once in sight, deletes the row's
        // own shortcut.
        const int last = table->rowCount() - 1;
        ASSERT_EQ(table->item(last, 2)->text(), "Zz many");
        Button(table, last, "m_Delete")->click();
        FlushDeletes();
        EXPECT_EQ(FunctionNamed("Zz many"), nullptr);
        EXPECT_EQ(RowOf(table, "Zz many"), -1);
        EXPECT_EQ(table->rowCount(), Valdrune::GetFunctionsList()->size());
    }
    {
        // The profile list's rows made at construction keep its hover
        // images until a refill; rows made later look as that fill's rows.
        ProfilesListWidget small;
        showAtHeight(small, 160);
        scrollThrough(small.GetTable());
        ProfilesListWidget tall;
        showAtHeight(tall, allRows(small.GetTable()));
        EXPECT_TRUE(SameRows(Shown(small.GetTable()), Shown(tall.GetTable())));

        ProfileNamed("Many 001")->SetName("Zz many");
        small.ReInitList();
        scrollThrough(small.GetTable());
        tall.ReInitList();
        EXPECT_TRUE(SameRows(Shown(small.GetTable()), Shown(tall.GetTable())));
    }
}

// A list not shown sizes its columns over all its rows: the type column is
// as wide for a kind whose only shortcut is far out of sight as for one in
// the top row.
TEST_F(RowReuseTest, TheTypeColumnFitsTheKindOfARowOutOfSight)
{
    // The fixture's own shortcuts go; every row shows a single tap but the
    // last one, whose kind has the widest text.
    for (const char* name : {"Eta", "Theta", "Zeta"})
        Valdrune::RemoveFunction(FunctionNamed(name));
    for (int n = 0; n < 120; ++n) {
        auto* added = new XmlFunctionQt(QString());
        added->SetProperty("name", QString("Many %1").arg(n, 3, 10, QChar('0')));
        ASSERT_TRUE(Valdrune::AddFunction(added));
        QDomNode node;
        if (n < 119) {
            ASSERT_TRUE(added->GetOrCreatePress("No modifier", "global", 0, 3, 1, node));
        }
    }
    XmlFunctionQt* other = FunctionNamed("Many 119");
    ASSERT_EQ(other->GetFunctionKind(), 1108);
    ASSERT_EQ(FunctionNamed("Many 000")->GetFunctionKind(), 1105);
    const auto typeWidth = [] {
        ShortCutsWidget list;
        return list.GetTable()->columnWidth(4);
    };
    const int atTheBottom = typeWidth();
    other->SetProperty("name", "Aaa at the top");
    const int atTheTop = typeWidth();
    Valdrune::RemoveFunction(other);
    ASSERT_NE(typeWidth(), atTheTop) << "the kinds' texts must differ in width";
    EXPECT_EQ(atTheBottom, atTheTop);
}

// A name being typed when the list is refilled is dropped, as emptying the
// table dropped it: it never renames the shortcut the row shows next.
TEST_F(RowReuseTest, ANameBeingTypedIsDroppedByARefill)
{
    ShortCutsWidget widget;
    widget.resize(600, 300);
    widget.show();
    QTableWidget* table = widget.GetTable();
    const int row = RowOf(table, "Eta");
    table->editItem(table->item(row, 2));
    QPointer<QLineEdit> editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Typed");
    // Eta goes: the row now shows Theta.
    Valdrune::RemoveFunction(FunctionNamed("Eta"));
    widget.ReInitList();
    FlushDeletes();
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(Names(table), (QStringList{"Theta", "Zeta"}));
    EXPECT_EQ(FunctionNamed("Typed"), nullptr);
    EXPECT_EQ(Valdrune::GetFunctionById(kThetaId)->GetName(), "Theta");
}

} // namespace
} // namespace managers_test
