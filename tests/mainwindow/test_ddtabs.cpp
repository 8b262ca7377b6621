// Dragging manager pages between the side panes: the payload, the drop
// rules and the presses that start no drag.
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>

#include "kddtabbar.h"
#include "kddtabmimedata.h"
#include "kddtabwidget.h"
#include "mainwindow_test_util.h"

namespace mainwindow_test {
namespace {

// Lists the labels in tab order, so one comparison checks the number, the names and the order of
// the pages.
QStringList TabTexts(QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

void Drop(DDTabWidget* target, const QString& text, const QString& sourceId)
{
    // The event only borrows the payload, so the pointer keeps it alive until the handler has
    // returned.
    std::unique_ptr<QMimeData> mime(DDTabMimeData::Create(text, sourceId));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // Straight to the pane: outside a real drag Qt routes drops to the drag's target.
    static_cast<QObject*>(target)->event(&drop);
}

using DDTabs = MainWindowTest;

TEST_F(DDTabs, ThePayloadIsOneStreamedStringAndItsText)
{
    std::unique_ptr<QMimeData> mime(DDTabMimeData::Create("Action Assigner", "12345"));
    EXPECT_EQ(mime->text(), "Action Assigner");
    const QByteArray data = mime->data("application/assignet-ddtab");
    // The stream writes a big-endian byte count and then UTF-16 text: 0x0a is 10 bytes for the
    // five characters of "12345", and with the 4 count bytes that makes 14. The explicit length is
    // needed because the data contains zero bytes, and the literal is split so that the digits do
    // not join the hex escapes.
    EXPECT_EQ(data, QByteArray("\x00\x00\x00\x0a\x00" "1\x00" "2\x00" "3\x00" "4\x00" "5", 14));
    QString id;
    EXPECT_TRUE(DDTabMimeData::Decode(data, id));
    EXPECT_EQ(id, "12345");
    // Malformed payloads from elsewhere are refused.
    for (const QByteArray& bad : {QByteArray("\x00\x00\x01\x00\x00", 5), QByteArray("\x7f", 1), data + "x"}) {
        // The first payload announces 256 bytes and brings one, the second is too short for the
        // count itself, and the third has one byte left over. A refusal must leave the output as
        // it was.
        QString out = "unchanged";
        EXPECT_FALSE(DDTabMimeData::Decode(bad, out));
        EXPECT_EQ(out, "unchanged");
    }
}

TEST_F(DDTabs, APageMovesToTheRightPaneAndBack)
{
    MainWindowQt* window = Open();
    DDTabWidget* left = window->GetLeftTabWidget();
    DDTabWidget* right = window->GetRightTabWidget();
    // Index 1 is the Profile Manager, so the page being moved is not the current one; the drop
    // goes by the text in the payload.
    left->setCurrentIndex(1);
    Drop(right, "Action Assigner", left->GetId());
    EXPECT_EQ(TabTexts(left), (QStringList{"Shortcut Manager", "Profile Manager"}));
    EXPECT_EQ(TabTexts(right), QStringList{"Action Assigner"});
    // The very same page widget has moved; it was not built anew.
    EXPECT_EQ(right->widget(0), window->GetActionAssignerPage());
    Drop(right, "Shortcut Manager", left->GetId());
    EXPECT_EQ(TabTexts(right), (QStringList{"Action Assigner", "Shortcut Manager"}));
    EXPECT_EQ(right->currentIndex(), 0); // the new tab is not made current
    // A returning page is appended at the end rather than put back in its former place.
    Drop(left, "Action Assigner", right->GetId());
    EXPECT_EQ(TabTexts(left), (QStringList{"Profile Manager", "Action Assigner"}));
    EXPECT_EQ(TabTexts(right), QStringList{"Shortcut Manager"});
}

TEST_F(DDTabs, DropsThatChangeNothing)
{
    MainWindowQt* window = Open();
    DDTabWidget* left = window->GetLeftTabWidget();
    DDTabWidget* right = window->GetRightTabWidget();
    const QStringList before = TabTexts(left);
    Drop(left, "Shortcut Manager", left->GetId());     // back onto its own pane
    Drop(right, "Profile Manager", left->GetId());     // not a movable page
    // The source pane is real, but the text names none of its pages.
    Drop(right, "Nothing", left->GetId());
    Drop(left, "Shortcut Manager", "unknown-pane");    // already here
    EXPECT_EQ(TabTexts(left), before);
    EXPECT_EQ(right->count(), 0);
}

TEST_F(DDTabs, AMoveWithoutTextIsRefusedAndForeignDataIgnored)
{
    MainWindowQt* window = Open();
    DDTabWidget* right = window->GetRightTabWidget();
    QMimeData noText;
    // The pane id is well formed, so the missing text is the only reason left to refuse the move.
    noText.setData(DDTabMimeData::Format(), DDTabMimeData::Encode(window->GetLeftTabWidget()->GetId()));
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &noText, Qt::LeftButton, Qt::NoModifier);
    // The event starts out accepted, so a refusal can come only from the handler. The second event
    // starts ignored for the opposite reason.
    move.accept();
    // event() is protected in the widget classes but public in QObject; the virtual call still
    // reaches the pane.
    static_cast<QObject*>(right)->event(&move);
    EXPECT_FALSE(move.isAccepted());

    std::unique_ptr<QMimeData> good(DDTabMimeData::Create("Action Assigner", window->GetLeftTabWidget()->GetId()));
    QDragMoveEvent move2(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, good.get(), Qt::LeftButton, Qt::NoModifier);
    move2.ignore();
    static_cast<QObject*>(right)->event(&move2);
    EXPECT_TRUE(move2.isAccepted());
    // Move was offered as well, but the handler settles on copy.
    EXPECT_EQ(move2.dropAction(), Qt::CopyAction);

    QMimeData text;
    text.setText("Action Assigner");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    enter.accept();
    static_cast<QObject*>(right)->event(&enter);
    EXPECT_FALSE(enter.isAccepted());
    // The drop is sent although the enter was refused, so the drop handler has to check the format
    // for itself.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(right)->event(&drop);
    EXPECT_EQ(right->count(), 0);
}

// DragTextAt gives the title of the page that a press would drag, or an empty string when no drag
// may start. The cases change one condition at a time: the button, the current page and the kind
// of page.
TEST_F(DDTabs, OnlyALeftPressOnTheCurrentMovablePageStartsADrag)
{
    MainWindowQt* window = Open();
    DDTabWidget* left = window->GetLeftTabWidget();
    auto* bar = qobject_cast<DDTabBar*>(left->tabBar());
    ASSERT_NE(bar, nullptr);
    left->setCurrentIndex(0);
    window->resize(1600, 800);
    // The centre is worked out at each call, so it follows the layout after the resize.
    auto at = [bar](int index) { return bar->tabRect(index).center(); };
    EXPECT_EQ(bar->DragTextAt(Qt::LeftButton, at(0)), "Shortcut Manager");
    EXPECT_EQ(bar->DragTextAt(Qt::RightButton, at(0)), "");
    // The press lands on a tab that is not the current one, which is enough to rule out a drag.
    EXPECT_EQ(bar->DragTextAt(Qt::LeftButton, at(1)), "");
    left->setCurrentIndex(1);
    EXPECT_EQ(bar->DragTextAt(Qt::LeftButton, at(1)), ""); // Profile Manager
    left->setCurrentIndex(2);
    EXPECT_EQ(bar->DragTextAt(Qt::LeftButton, at(2)), "Action Assigner");
}

} // namespace
} // namespace mainwindow_test
