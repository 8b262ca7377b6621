// What a freshly opened main window shows on its keyboard and in its lists
// of shortcuts and profiles, against values worked out here: the key strips'
// colours and places, and each list's entries.
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "../mainwindow/mainwindow_test_util.h"
#include "kassignmenttab.h"
#include "kelidedlabelqt.h"
#include "kkeyboardlayoutqt.h"
#include "kprofiletab.h"
#include "kprofiletabcardwidget.h"
#include "kquickprofilewidget.h"
#include "kvaldrunepushbuttonqt.h"

namespace views_test {
namespace {

using namespace ValdruneQt;

// Opens the main window on the fixture's store, lets pending events run and then compares widgets
// with expectations computed in the test itself. The first test walks the keyboard's keys and
// works out each strip's colour, visibility and rectangle from the key's state and size. The
// second compares the shortcut and profile lists with the store's own lists. Neither changes the
// store.
class FreshWindowTest : public mainwindow_test::MainWindowTest {};

TEST_F(FreshWindowTest, KeysShowTheirStripsInTheirColours)
{
    ASSERT_TRUE(Open());
    QApplication::processEvents();
    KeyboardLayoutQt* keyboard = mainWindow->GetProfileTab()->GetKeyboard();
    ASSERT_NE(keyboard, nullptr);
    const QString normal = QApplication::palette().color(QPalette::Window).name();
    ASSERT_EQ(keyboard->GetKeyButtons().size(), 104);
    for (ValdrunePushButtonQt* key : keyboard->GetKeyButtons()) {
        SCOPED_TRACE(key->objectName().toStdString());
        EXPECT_EQ(key->parentWidget(), keyboard);
        EXPECT_TRUE(keyboard->rect().contains(key->geometry()));
        ElidedLabelQt* strip = key->GetLabelWidget();
        // State 2 is the visual-interface key. Its strip is red and shows even without a label,
        // while other strips take the window colour and hide when empty.
        const bool visual = key->GetState() == 2;
        EXPECT_EQ(strip->styleSheet(),
                  QStringLiteral("background-color: ") + (visual ? QStringLiteral("red;") : normal + ";"));
        EXPECT_EQ(strip->isVisibleTo(key), !key->m_label.isEmpty() || visual);
        const int w = key->width();
        const int h = key->height();
        // Both points lie inside the rectangle. A key 40 high gives a top of 24 and a bottom of 24
        // + 16 - 3 = 37. The divisions truncate separately: for 33 the bottom is 19 + 13 - 3 = 29.
        EXPECT_EQ(strip->geometry(), QRect(QPoint(2, h * 3 / 5), QPoint(w - 3, h * 3 / 5 + h * 2 / 5 - 3)));
    }
    EXPECT_EQ(keyboard->GetKeyLabel(31), "Zeta");
    EXPECT_EQ(keyboard->GetKeyLabel(45), "Eta");
}

TEST_F(FreshWindowTest, ListsHoldTheStore)
{
    ASSERT_TRUE(Open());
    QApplication::processEvents();
    const QVector<XmlFunctionQt*>* shortcuts = Valdrune::GetFunctionsList();
    const QList<QWidget*> pages = mainWindow->AssignmentPages();
    ASSERT_EQ(pages.size(), 2);
    for (QWidget* widget : pages) {
        auto* page = static_cast<AssignmentTab*>(widget);
        QComboBox* list = page->GetFunctionsCombobox();
        // Stops at a wrong count, as the loop reads the store's list by the combo box's row.
        ASSERT_EQ(list->count(), shortcuts->size());
        for (int row = 0; row < list->count(); ++row) {
            EXPECT_EQ(list->itemText(row), shortcuts->at(row)->GetName()) << row;
            EXPECT_EQ(list->itemData(row).value<QObject*>(), shortcuts->at(row)) << row;
        }
        EXPECT_EQ(page->GetCurrentFunction(), list->currentData().value<QObject*>());
    }

    ProfileTab* profileTab = mainWindow->GetProfileTab();
    mainWindow->GetMainTabWidget()->setCurrentWidget(profileTab);
    QApplication::processEvents();
    QList<QComboBox*> profileLists{profileTab->GetCard()->findChild<QComboBox*>(QStringLiteral("m_Combobox"))};
    for (QuickProfileWidget* quick : profileTab->findChildren<QuickProfileWidget*>())
        profileLists << quick->findChild<QComboBox*>();
    // One list belongs to the card and six to the quick profile widgets. A failed findChild still
    // adds a null entry, so each pointer is checked below too.
    ASSERT_EQ(profileLists.size(), 7);
    for (QComboBox* list : profileLists) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), Valdrune::GetProfilesList()->size());
    }
}

} // namespace
} // namespace views_test
