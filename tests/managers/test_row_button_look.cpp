// The row buttons of a freshly built Shortcut Manager list look and measure
// as buttons given the same settings and their sheet in the plain order
// (sheet set on an unpolished button, polished when first shown).
#include <QImage>
#include <QTableWidget>
#include <QToolButton>

#include "kshortcutswidget.h"
#include "manager_table_test.h"

namespace managers_test {
namespace {

class RowButtonLookTest : public ManagerTableTest {};

// A button with the settings of the given one, its sheet set last and not
// polished before it is shown.
QToolButton* PlainTwin(const QToolButton* button)
{
    auto* twin = new QToolButton(button->parentWidget());
    twin->setObjectName(button->objectName());
    twin->setSizePolicy(button->sizePolicy());
    twin->setEnabled(button->isEnabled());
    twin->setIcon(button->icon());
    twin->setIconSize(button->iconSize());
    twin->setAutoRaise(button->autoRaise());
    twin->setStyleSheet(button->styleSheet());
    return twin;
}

TEST_F(RowButtonLookTest, EachRowButtonLooksAsOneGivenItsSheetBeforePolishing)
{
    ShortCutsWidget widget;
    widget.resize(900, 400);
    QTableWidget* table = widget.GetTable();
    ASSERT_GT(table->rowCount(), 0);
    QList<QToolButton*> buttons;
    for (const char* name : {"m_Edit", "m_Clone", "m_Save", "m_Export", "m_Delete"})
        buttons.append(Button(table, 0, name));
    buttons.append(table->cellWidget(0, 4)->findChild<QToolButton*>("m_TypeIcon"));
    QList<QToolButton*> twins;
    for (QToolButton* button : buttons) {
        ASSERT_TRUE(button);
        twins.append(PlainTwin(button));
    }
    widget.show();
    for (QToolButton* twin : twins)
        twin->show();
    QCoreApplication::processEvents();
    for (int i = 0; i < buttons.size(); ++i) {
        QToolButton* button = buttons[i];
        QToolButton* twin = twins[i];
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->styleSheet(), "background:transparent");
        EXPECT_EQ(button->sizeHint(), twin->sizeHint());
        EXPECT_EQ(button->minimumSizeHint(), twin->minimumSizeHint());
        EXPECT_EQ(button->palette(), twin->palette());
        EXPECT_EQ(button->font(), twin->font());
        EXPECT_EQ(button->autoFillBackground(), twin->autoFillBackground());
        EXPECT_EQ(button->testAttribute(Qt::WA_Hover), twin->testAttribute(Qt::WA_Hover));
        EXPECT_EQ(button->testAttribute(Qt::WA_StyleSheet), twin->testAttribute(Qt::WA_StyleSheet));
        twin->resize(button->size());
        const QImage shown = button->grab().toImage();
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(shown, twin->grab().toImage());
    }
}

} // namespace
} // namespace managers_test
