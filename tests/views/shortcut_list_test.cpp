// The assignment card's shortcut list: its one-step fill against a run of
// addItem calls.
#include <QComboBox>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "../mainwindow/mainwindow_test_util.h"
#include "kshortcutlistcombobox.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"

namespace views_test {
namespace {

using namespace ValdruneQt;

class ShortcutListFillTest : public mainwindow_test::MainWindowTest {};

// One insertion gives the entries, the current entry and the one
// current-index signal that the same entries added one by one give.
TEST_F(ShortcutListFillTest, AppendingMatchesAddItem)
{
    const QVector<XmlFunctionQt*> shortcuts = *Valdrune::GetFunctionsList();
    ASSERT_EQ(shortcuts.size(), 3);
    for (const bool startEmpty : {true, false}) {
        ShortcutListComboBox list;
        QComboBox plain;
        if (!startEmpty) {
            list.addItem(QStringLiteral("first"));
            plain.addItem(QStringLiteral("first"));
        }
        QSignalSpy listChanges(&list, QOverload<int>::of(&QComboBox::currentIndexChanged));
        QSignalSpy plainChanges(&plain, QOverload<int>::of(&QComboBox::currentIndexChanged));
        list.AppendShortcuts(shortcuts);
        for (XmlFunctionQt* shortcut : shortcuts)
            plain.addItem(shortcut->GetName(), QVariant::fromValue<QObject*>(shortcut));
        ASSERT_EQ(list.count(), plain.count()) << startEmpty;
        for (int row = 0; row < plain.count(); ++row) {
            EXPECT_EQ(list.itemText(row), plain.itemText(row)) << row;
            EXPECT_EQ(list.itemData(row).value<QObject*>(), plain.itemData(row).value<QObject*>()) << row;
        }
        EXPECT_EQ(list.currentIndex(), plain.currentIndex()) << startEmpty;
        EXPECT_EQ(listChanges.count(), plainChanges.count()) << startEmpty;
    }
}

} // namespace
} // namespace views_test
