// Under a virtual X server (1280x1024): a picture of the Profile page of the
// main window over a copy of the host program's sample settings, with the
// sample profile's keys on the on-screen keyboard below the card.
#include <QComboBox>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "kelidedlabelqt.h"
#include "kkeyboardlayoutqt.h"
#include "kprofiletab.h"
#include "kprofiletabcardwidget.h"
#include "kquickprofilewidget.h"
#include "kvaldrunepushbuttonqt.h"
#include "../mainwindow/mainwindow_test_util.h"
#include "screen_checks.h"

namespace profiles_test {
namespace {

using namespace ValdruneQt;

class ProfilesScreen : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb" || qEnvironmentVariableIsEmpty("VALDRUNE_SCREENSHOT_DIR"))
            GTEST_SKIP() << "run through the profiles_screen test (Xvfb)";
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        // The sample settings as the host program ships them.
        const QString sample = QStringLiteral(TEST_SOURCE_DIR "/../hostapp/sample");
        QDirIterator it(sample, QDir::Files, QDirIterator::Subdirectories);
        int copied = 0;
        while (it.hasNext()) {
            const QString source = it.next();
            const QString copy = QDir(RootPath()).filePath(QDir(sample).relativeFilePath(source));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
            ASSERT_TRUE(QFile::copy(source, copy)) << copy.toStdString();
            ++copied;
        }
        ASSERT_GT(copied, 0);
        Valdrune::Init();
    }

    void TearDown() override
    {
        if (mainWindow)
            mainWindow->close();
        mainwindow_test::FlushDeletes();
        Valdrune::ResetForTests();
        PluginTest::TearDown();
    }
};

TEST_F(ProfilesScreen, ThePageShowsTheCardAboveTheKeyboardWithTheSampleKeys)
{
    ASSERT_EQ(Valdrune::GetProfilesList()->size(), 1);
    OpenMainWindow();
    ASSERT_NE(mainWindow, nullptr);
    mainWindow->resize(1260, 980);
    ProfileTab* page = mainWindow->GetProfileTab();
    mainWindow->GetMainTabWidget()->setCurrentWidget(page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow));
    QTest::qWait(200);
    mainwindow_test::FlushDeletes();
    QTest::qWait(100);

    KeyboardLayoutQt* keyboard = page->GetKeyboard();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(keyboard->isVisible());
    ProfileTabCardWidget* card = page->GetCard();
    EXPECT_EQ(card->GetNameEdit()->text(), "Sample Profile");
    EXPECT_EQ(card->GetProfilesCombobox()->currentText(), "Sample Profile");

    const QImage shot = valdrune_test::SaveShot(page, QStringLiteral("profiles_page.png"));
    EXPECT_GT(valdrune_test::ColoursIn(shot, shot.rect(), 5), 20);
    const qreal ratio = shot.devicePixelRatio();

    // From the top: the card, the keyboard, the six slots.
    const QRect cardArea(card->mapTo(page, QPoint()), card->size());
    const QRect keysArea(keyboard->mapTo(page, QPoint()), keyboard->size());
    EXPECT_LE(cardArea.bottom(), keysArea.top());
    EXPECT_TRUE(page->rect().contains(keysArea)) << "the keyboard is cut off";
    // The keyboard keeps its proportions as the window sizes it.
    EXPECT_EQ(keyboard->height(), static_cast<int>(static_cast<float>(keyboard->width()) * 0.32885f));
    for (QuickProfileWidget* quick : page->GetQuickProfiles()) {
        EXPECT_TRUE(quick->isVisible());
        EXPECT_GE(quick->mapTo(page, QPoint()).y(), keysArea.bottom());
    }
    // The card's name field, where the page shows it.
    QLineEdit* field = card->GetNameEdit();
    EXPECT_EQ(page->childAt(field->mapTo(page, field->rect().center())), field);

    // The sample profile's four keys (F, G, H, J) carry their shortcuts'
    // names in a strip that is painted; a key without a shortcut has none.
    const struct {
        int key;
        const char* name;
    } keys[] = {{48, "Tap Counter"}, {49, "Modifier Keys"}, {50, "Context Probe"}, {51, "Pass Through"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        ValdrunePushButtonQt* button = keyboard->GetKeyButton(k.key);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->m_label, k.name);
        ElidedLabelQt* strip = button->GetLabelWidget();
        ASSERT_NE(strip, nullptr);
        EXPECT_TRUE(strip->isVisible());
        const QRect stripArea(strip->mapTo(page, QPoint()), strip->size());
        EXPECT_TRUE(keysArea.contains(stripArea));
        EXPECT_GT(valdrune_test::ColoursIn(shot, QRect(stripArea.topLeft() * ratio, stripArea.size() * ratio), 1), 2);
    }
    ValdrunePushButtonQt* plain = keyboard->GetKeyButton(47); // D, not assigned
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->m_label.isEmpty());
    EXPECT_FALSE(plain->GetLabelWidget()->isVisible());
}

} // namespace
} // namespace profiles_test
