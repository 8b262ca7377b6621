// The quick profile slots of the Profile page: checking, switching, drops
// from the Profile Manager and the card's commands.
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include "kprofilemimedata.h"
#include "kquickprofilewidget.h"
#include "krecipienteventqt.h"
#include "profiles_test_util.h"

namespace profiles_test {
namespace {

using mainwindow_test::kAlphaTime;
using mainwindow_test::kBetaTime;

class QuickSlotTest : public ProfilesTest {
protected:
    QuickProfileWidget* Slot(int slot) { return Page()->GetQuickProfiles().value(slot); }
    static XmlValdruneQt* Settings() { return Valdrune::GetMainSettings(); }

    // Drops the payload onto the widget through real drag events.
    static void Drop(QWidget* target, const QByteArray& payload)
    {
        QMimeData data;
        data.setData(ProfileMimeData::Format(), payload);
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }
};

TEST_F(QuickSlotTest, CheckingASlotSwitchesTheProfileAndUnchecksTheOthers)
{
    Settings()->SetQuickProfile(1, kAlphaTime);
    Settings()->SetQuickProfileActive(1, true);
    Settings()->SetQuickProfile(3, kBetaTime);
    ASSERT_TRUE(Slot(1)->GetCheckBox()->isChecked());
    EXPECT_TRUE(Slot(1)->ShowsActivePicture());
    Slot(3)->GetCheckBox()->click();
    EXPECT_FALSE(Slot(1)->GetCheckBox()->isChecked());
    EXPECT_FALSE(Settings()->IsQuickProfileActive(1));
    EXPECT_TRUE(Settings()->IsQuickProfileActive(3));
    EXPECT_FALSE(Slot(1)->ShowsActivePicture());
    EXPECT_TRUE(Slot(3)->ShowsActivePicture());
    EXPECT_EQ(Valdrune::GetSelectedProfile(), ProfileNamed("Beta"));
    EXPECT_EQ(Card()->GetNameEdit()->text(), "Beta");
    // Unchecking leaves the selection alone.
    Slot(3)->GetCheckBox()->click();
    EXPECT_FALSE(Settings()->IsQuickProfileActive(3));
    EXPECT_EQ(Valdrune::GetSelectedProfile(), ProfileNamed("Beta"));
}

TEST_F(QuickSlotTest, CheckingAnEmptySlotTakesTheSelectedProfile)
{
    Slot(4)->GetCheckBox()->click();
    EXPECT_EQ(Settings()->GetQuickProfile(4), kAlphaTime);
    EXPECT_EQ(Slot(4)->GetCombobox()->currentText(), "Alpha");
}

TEST_F(QuickSlotTest, DropsChooseTheProfileAndFileNamesMayHoldBlanks)
{
    const struct {
        QByteArray payload;
        bool taken;
    } table[] = {
        {ProfileMimeData::Encode("a0000000000000000000000000000002.xml", kBetaTime), true},
        {QByteArray("my beta profile.xml ") + kBetaTime.toLocal8Bit(), true},
        {QByteArray("unknown.xml 424242"), false},
        {QByteArray("nospace"), false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.payload.constData());
        Settings()->SetQuickProfile(0, QString());
        Slot(0)->UpdateCombobox();
        Drop(Slot(0)->GetPicture(), row.payload);
        EXPECT_EQ(Settings()->GetQuickProfile(0), row.taken ? kBetaTime : QString());
    }
    // On a checked slot the dropped profile is also selected.
    Settings()->SetQuickProfile(2, kAlphaTime);
    Slot(2)->UpdateCombobox();
    Slot(2)->GetCheckBox()->click();
    Drop(Slot(2)->GetCombobox(), QByteArray("b b.xml ") + kBetaTime.toLocal8Bit());
    EXPECT_EQ(Valdrune::GetSelectedProfile(), ProfileNamed("Beta"));
}

TEST_F(QuickSlotTest, DeletingTheProfileOfACheckedSlotEmptiesIt)
{
    Settings()->SetQuickProfile(5, kAlphaTime);
    Settings()->SetQuickProfileActive(5, true);
    ASSERT_TRUE(Slot(5)->GetCheckBox()->isChecked());
    const QString file = ProfileNamed("Alpha")->GetFilePath();
    EXPECT_TRUE(Card()->DeleteDialog());
    EXPECT_EQ(ProfileNamed("Alpha"), nullptr);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(Slot(5)->GetCheckBox()->isChecked());
    EXPECT_FALSE(Settings()->IsQuickProfileActive(5));
    EXPECT_TRUE(Settings()->GetQuickProfile(5).isEmpty() || Settings()->GetQuickProfile(5) == "0");
    // The card shows the next profile, and its rows follow the store.
    for (int row = 0; row < Card()->GetProfilesCombobox()->count(); ++row)
        EXPECT_EQ(Card()->GetProfilesCombobox()->itemText(row), Valdrune::GetProfilesList()->at(row)->GetName());
}

TEST_F(QuickSlotTest, CardCommandsWorkOnTheStoreAndTheFiles)
{
    // New: added, selected, listed in order.
    ASSERT_TRUE(Card()->AddNewDialog());
    XmlProfileQt* fresh = Valdrune::GetSelectedProfile();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetName(), "Default Profile");
    for (int row = 0; row < Card()->GetProfilesCombobox()->count(); ++row)
        EXPECT_EQ(Card()->GetProfilesCombobox()->itemText(row), Valdrune::GetProfilesList()->at(row)->GetName());
    EXPECT_EQ(Card()->GetProfilesCombobox()->currentText(), "Default Profile");
    // Save writes its file.
    ASSERT_TRUE(Card()->SaveProfile());
    EXPECT_TRUE(QFileInfo::exists(fresh->GetFilePath()));
    // Save as writes the chosen file; a failed write is reported.
    m_NextFile = Outside("saved.xml");
    ASSERT_TRUE(Card()->SaveDialog());
    EXPECT_TRUE(valdrune_test::ReadAll(m_NextFile).contains("Default Profile"));
    {
        Answers script({"ok"});
        m_NextFile = Outside("no/such/folder.xml");
        EXPECT_FALSE(Card()->SaveDialog());
        EXPECT_EQ(script.texts.size(), 1);
    }
    // Rename through the name field.
    Card()->GetNameEdit()->setFocus();
    QTest::keyClick(Card()->GetNameEdit(), Qt::Key_X);
    EXPECT_EQ(fresh->GetName(), "Default Profilex");
    // Load by suffix: an unknown one does nothing.
    m_NextFile = Outside("profile.txt");
    EXPECT_FALSE(Card()->LoadDialog());
    // Delete removes the file.
    const QString file = fresh->GetFilePath();
    ASSERT_TRUE(Card()->DeleteDialog());
    EXPECT_FALSE(QFileInfo::exists(file));
    // A protected profile is neither saved nor deleted.
    Card()->SelectProfile(ProfileNamed("Reserved"));
    EXPECT_FALSE(Card()->SaveProfile());
    EXPECT_FALSE(Card()->DeleteDialog());
    EXPECT_NE(ProfileNamed("Reserved"), nullptr);
}

TEST_F(QuickSlotTest, OpenAndImportCommandsTakeFilesByTheirSuffix)
{
    auto expectListed = [this](const char* name) {
        XmlProfileQt* profile = ProfileNamed(name);
        ASSERT_NE(profile, nullptr) << name;
        EXPECT_EQ(Valdrune::GetSelectedProfile(), profile);
        EXPECT_TRUE(QFileInfo::exists(profile->GetFilePath()));
        EXPECT_EQ(Card()->GetNameEdit()->text(), name);
        for (int slot = -1; slot < 6; ++slot) {
            QComboBox* combo = slot < 0 ? Card()->GetProfilesCombobox() : Slot(slot)->GetCombobox();
            ASSERT_EQ(combo->count(), Valdrune::GetProfilesList()->size());
            for (int row = 0; row < combo->count(); ++row)
                EXPECT_EQ(combo->itemData(row).value<QObject*>(), Valdrune::GetProfilesList()->at(row));
        }
    };
    // XML files: one keeps its own file name; one whose suffix is in
    // capitals is imported as well, under a name the start-up load reads.
    m_NextFile = Outside("nu profile.xml");
    Write(m_NextFile, Profile("Nu", "76"));
    EXPECT_TRUE(Card()->LoadDialog());
    expectListed("Nu");
    EXPECT_EQ(ProfileNamed("Nu")->GetFileName(), "nu profile.xml");
    m_NextFile = Outside("Kappa Profile.XML");
    Write(m_NextFile, Profile("Kappa", "77"));
    EXPECT_TRUE(Card()->LoadDialog());
    expectListed("Kappa");
    EXPECT_TRUE(ProfileNamed("Kappa")->GetFileName().endsWith(".xml"));
    // An archive, through the open command and through the import command.
    m_NextFile = Outside("lambda.zip");
    ASSERT_TRUE(WriteZip(m_NextFile, {{"lambda.xml", Profile("Lambda", "78")}}));
    EXPECT_TRUE(Card()->LoadDialog());
    expectListed("Lambda");
    m_NextFile = Outside("mu.zip");
    ASSERT_TRUE(WriteZip(m_NextFile, {{"mu.xml", Profile("Mu", "79")}}));
    EXPECT_TRUE(Card()->ZipImportDialog());
    expectListed("Mu");
    // The import command takes archives only; a cancelled dialog is no failure.
    const int count = Valdrune::GetProfilesList()->size();
    m_NextFile = Outside("Kappa Profile.XML");
    EXPECT_FALSE(Card()->ZipImportDialog());
    m_NextFile.clear();
    EXPECT_TRUE(Card()->ZipImportDialog());
    EXPECT_TRUE(Card()->LoadDialog());
    EXPECT_EQ(Valdrune::GetProfilesList()->size(), count);
}

TEST_F(QuickSlotTest, RowsFollowTheSortedListAfterAnImport)
{
    // "Aardvark" sorts first: an appended row would sit at the wrong place.
    const QString path = Outside("a.zip");
    ASSERT_TRUE(WriteZip(path, {{"aardvark.xml", Profile("Aardvark", "9")}}));
    Card()->ImportZip(path);
    for (int slot = -1; slot < 6; ++slot) {
        QComboBox* combo = slot < 0 ? Card()->GetProfilesCombobox() : Slot(slot)->GetCombobox();
        ASSERT_EQ(combo->count(), Valdrune::GetProfilesList()->size());
        for (int row = 0; row < combo->count(); ++row)
            EXPECT_EQ(combo->itemText(row), Valdrune::GetProfilesList()->at(row)->GetName());
    }
    EXPECT_EQ(Card()->GetProfilesCombobox()->currentText(), "Aardvark");
}

// Records the codes of the messages that reach the event recipient.
class SeenMessages : public QObject {
public:
    SeenMessages()
    {
        EnsureRecipient();
        Recipient()->installEventFilter(this);
    }
    ~SeenMessages() override { Recipient()->removeEventFilter(this); }
    QList<int> codes;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == EventWMWithParameters::EventType)
            codes << static_cast<EventWMWithParameters*>(event)->code;
        return false;
    }
};

TEST_F(QuickSlotTest, TheCardsRenameCheckForAProfileGoneBeforeDeliveryIsDropped)
{
    XmlProfileQt* beta = ProfileNamed("Beta");
    Card()->SelectProfile(beta);
    SeenMessages seen;
    // The card goes with its name field never edited: it asks for a check
    // of the selected profile's name, which is deleted before delivery.
    m_Page.reset();
    const QString file = beta->GetFilePath();
    Valdrune::RemoveProfile(beta);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_TRUE(seen.codes.contains(WM_PROFILE_RENAME_CHECK));
    EXPECT_EQ(ProfileNamed("Beta"), nullptr);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace profiles_test
