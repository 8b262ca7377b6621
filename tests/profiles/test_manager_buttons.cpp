// The Profile Manager's row buttons and renames against the Profile page of
// an open main window: the card and the six quick slots follow what the
// manager does to a profile, in the store, the settings and the files.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "kprofileslistwidget.h"
#include "kquickprofilewidget.h"
#include "profiles_test_util.h"

namespace profiles_test {
namespace {

using mainwindow_test::kAlphaTime;
using mainwindow_test::kBetaTime;

// Runs the manager's row buttons and name cells against an open main window and checks that the
// store, the settings, the files and the widgets agree afterwards. A test first writes the quick
// slot settings, then calls Open, because the slots, the card and the table are reached through
// mainWindow. Click finds a button by the profile name its row shows, presses it and lets Deliver
// run what the press queued; a rename goes through the table cell and Deliver in the same way.
// ExpectListsFollowTheStore then compares the card's and the slots' lists with the store.
class ManagerButtonsTest : public ProfilesTest {
protected:
    static XmlValdruneQt* Settings() { return Valdrune::GetMainSettings(); }
    static ProfileTab* WindowPage() { return mainWindow->GetProfileTab(); }
    // An index outside the list gives a null pointer, not an assert, so callers keep to 0 through
    // 5.
    static QuickProfileWidget* Slot(int slot) { return WindowPage()->GetQuickProfiles().value(slot); }
    static ProfileTabCardWidget* WindowCard() { return WindowPage()->GetCard(); }
    static QTableWidget* Table() { return mainWindow->GetProfilesListWidget()->GetTable(); }

    // Compares the text in column 2 exactly and takes the first match, so two profiles of one name
    // can't be told apart here. Rows without an item in that column are skipped, and -1 means no
    // row shows the name.
    static int RowOf(const QString& name)
    {
        for (int row = 0; row < Table()->rowCount(); ++row)
            if (Table()->item(row, 2) && Table()->item(row, 2)->text() == name)
                return row;
        return -1;
    }
    static QToolButton* Button(const QString& profile, const char* name)
    {
        const int row = RowOf(profile);
        if (row < 0)
            return nullptr;
        // The edit button is itself the cell widget of column 0. The other buttons are children of
        // the widget in column 3 and are found by their object names.
        if (QString(name) == "m_Edit")
            return qobject_cast<QToolButton*>(Table()->cellWidget(row, 0));
        return Table()->cellWidget(row, 3)->findChild<QToolButton*>(name);
    }
    static void Click(const QString& profile, const char* name)
    {
        QToolButton* button = Button(profile, name);
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_NE(button, nullptr) << name << " of " << profile.toStdString();
        button->click();
        Deliver();
    }
    // Delivers the posted messages and the deferred deletes.
    static void Deliver()
    {
        // Handling one message can post another, so the queue is run several times before the
        // deletes are flushed. The flush is a separate step because deferred deletes can stay
        // queued when events are processed outside a running event loop.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, 0);
            QCoreApplication::processEvents();
        }
        mainwindow_test::FlushDeletes();
    }
    static bool SlotEmpty(int slot)
    {
        // A slot without a profile may be stored as an empty string or as "0", and both count as
        // empty.
        const QString time = Settings()->GetQuickProfile(slot);
        return time.isEmpty() || time == "0";
    }
    // The card's list and every slot's list hold the store's profiles, in
    // its order.
    static void ExpectListsFollowTheStore()
    {
        const QVector<XmlProfileQt*>& list = *Valdrune::GetProfilesList();
        // Slot -1 stands for the card, so one loop covers all seven lists.
        for (int slot = -1; slot < 6; ++slot) {
            SCOPED_TRACE(slot < 0 ? std::string("card") : "slot " + std::to_string(slot));
            QComboBox* combo = slot < 0 ? WindowCard()->GetProfilesCombobox() : Slot(slot)->GetCombobox();
            // The counts must match before the rows are compared, since list.at(row) needs a valid
            // index.
            ASSERT_EQ(combo->count(), list.size());
            for (int row = 0; row < combo->count(); ++row) {
                // The pointer is compared as well as the text, because a row with the right name
                // could still refer to another profile.
                EXPECT_EQ(combo->itemData(row).value<QObject*>(), list.at(row));
                EXPECT_EQ(combo->itemText(row), list.at(row)->GetName());
            }
        }
    }
};

TEST_F(ManagerButtonsTest, DeleteEmptiesTheSlotsThatShowedTheProfile)
{
    // Slots 2 and 4 share Beta but only slot 2 is checked, which shows that emptying a slot does
    // not depend on its check. Slot 0 holds Alpha as the control.
    Settings()->SetQuickProfile(2, kBetaTime);
    Settings()->SetQuickProfileActive(2, true);
    Settings()->SetQuickProfile(4, kBetaTime);
    Settings()->SetQuickProfile(0, kAlphaTime);
    Open();
    ASSERT_TRUE(Slot(2)->GetCheckBox()->isChecked());
    ASSERT_EQ(Slot(4)->GetCombobox()->currentText(), "Beta");
    // The paths are read before the click, since the deleted profile can't be asked for its path
    // afterwards.
    const QString betaFile = ProfileNamed("Beta")->GetFilePath();
    const QString alphaFile = ProfileNamed("Alpha")->GetFilePath();

    Click("Beta", "m_Delete");

    EXPECT_EQ(ProfileNamed("Beta"), nullptr);
    EXPECT_FALSE(QFileInfo::exists(betaFile));
    EXPECT_TRUE(QFileInfo::exists(alphaFile));
    // The checked slot is unchecked, dimmed, emptied and inactive.
    EXPECT_FALSE(Slot(2)->GetCheckBox()->isChecked());
    EXPECT_FALSE(Slot(2)->ShowsActivePicture());
    // Index -1 means that no row is chosen; the list itself still offers the remaining profiles.
    EXPECT_EQ(Slot(2)->GetCombobox()->currentIndex(), -1);
    EXPECT_FALSE(Settings()->IsQuickProfileActive(2));
    EXPECT_TRUE(SlotEmpty(2));
    EXPECT_EQ(Slot(4)->GetCombobox()->currentIndex(), -1);
    EXPECT_TRUE(SlotEmpty(4));
    // Another profile's slot keeps it; the selection stays.
    EXPECT_EQ(Settings()->GetQuickProfile(0), kAlphaTime);
    EXPECT_EQ(Slot(0)->GetCombobox()->currentText(), "Alpha");
    EXPECT_EQ(Valdrune::GetSelectedProfile(), ProfileNamed("Alpha"));
    EXPECT_EQ(WindowCard()->GetProfilesCombobox()->currentText(), "Alpha");
    EXPECT_EQ(WindowCard()->GetNameEdit()->text(), "Alpha");
    ExpectListsFollowTheStore();
}

TEST_F(ManagerButtonsTest, DeletingTheSelectedProfileShowsTheNextOne)
{
    Settings()->SetQuickProfile(1, kAlphaTime);
    Settings()->SetQuickProfileActive(1, true);
    Open();
    ASSERT_TRUE(Slot(1)->GetCheckBox()->isChecked());
    const QString alphaFile = ProfileNamed("Alpha")->GetFilePath();

    Click("Alpha", "m_Delete");

    EXPECT_EQ(ProfileNamed("Alpha"), nullptr);
    EXPECT_FALSE(QFileInfo::exists(alphaFile));
    // The card moved on to the profile that took the row, and it is the
    // selected one.
    ASSERT_NE(Valdrune::GetSelectedProfile(), nullptr);
    // This relies on the null check above: if both lookups gave null, they would compare equal and
    // the test would pass without a Beta.
    EXPECT_EQ(Valdrune::GetSelectedProfile(), ProfileNamed("Beta"));
    EXPECT_EQ(WindowCard()->GetProfilesCombobox()->currentText(), "Beta");
    EXPECT_EQ(WindowCard()->GetNameEdit()->text(), "Beta");
    EXPECT_FALSE(Slot(1)->GetCheckBox()->isChecked());
    EXPECT_FALSE(Settings()->IsQuickProfileActive(1));
    EXPECT_TRUE(SlotEmpty(1));
    ExpectListsFollowTheStore();
    EXPECT_TRUE(mainWindow->AssignmentPages().isEmpty());
}

TEST_F(ManagerButtonsTest, EditSelectsTheProfileAndUnchecksEverySlot)
{
    Settings()->SetQuickProfile(1, kAlphaTime);
    Settings()->SetQuickProfileActive(1, true);
    Settings()->SetQuickProfile(3, kBetaTime);
    Open();
    ASSERT_TRUE(Slot(1)->GetCheckBox()->isChecked());

    // Slot 3 already holds Beta, yet editing Beta must not check it: the loop below expects all
    // six slots unchecked.
    Click("Beta", "m_Edit");

    EXPECT_EQ(Valdrune::GetSelectedProfile(), ProfileNamed("Beta"));
    // The settings keep the selection as the profile's time, apart from the store's pointer, so
    // both are checked.
    EXPECT_EQ(Settings()->GetSelectedProfile(), kBetaTime);
    for (int slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(Slot(slot)->GetCheckBox()->isChecked());
        EXPECT_FALSE(Slot(slot)->ShowsActivePicture());
        EXPECT_FALSE(Settings()->IsQuickProfileActive(slot));
    }
    // The slots keep their profiles; only the check goes.
    EXPECT_EQ(Settings()->GetQuickProfile(1), kAlphaTime);
    EXPECT_EQ(Settings()->GetQuickProfile(3), kBetaTime);
    EXPECT_EQ(WindowCard()->GetProfilesCombobox()->currentText(), "Beta");
    EXPECT_EQ(WindowCard()->GetNameEdit()->text(), "Beta");
    EXPECT_EQ(mainWindow->GetMainTabWidget()->currentWidget(), static_cast<QWidget*>(WindowPage()));
    ExpectListsFollowTheStore();
}

TEST_F(ManagerButtonsTest, RenamesReachTheCardAndTheSlots)
{
    Settings()->SetQuickProfile(3, kBetaTime);
    Settings()->SetQuickProfile(5, kAlphaTime);
    Open();
    ASSERT_EQ(Slot(3)->GetCombobox()->currentText(), "Beta");
    const QString betaFile = ProfileNamed("Beta")->GetFilePath();
    const QByteArray betaOnDisk = valdrune_test::ReadAll(betaFile);

    // The cases run in order on one store and build on each other. The first profile becomes
    // Gamma, keeps Gamma when the clash with Alpha is cancelled, and becomes "Alpha copy" when the
    // offered name is accepted. Omega comes last because the two clashes need the name Alpha to be
    // in use.
    const struct {
        const char* time;  // the profile renamed
        const char* typed; // the text typed into its name cell
        QStringList answers;
        const char* name; // its name afterwards
        int dialogs;
    } cases[] = {
        {"1700000000002", "Gamma", {}, "Gamma", 0},
        // A clash asks for another name; a refusal puts the old one back.
        {"1700000000002", "Alpha", {"cancel"}, "Gamma", 1},
        {"1700000000002", "Alpha", {"accept"}, "Alpha copy", 1},
        // The selected profile's new name reaches the name field too.
        {"1700000000001", "Omega", {}, "Omega", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.name);
        XmlProfileQt* profile = Valdrune::GetProfileByTime(c.time);
        ASSERT_NE(profile, nullptr);
        // The row is looked up again by the current name in each pass, since the pass before may
        // have changed it.
        const int row = RowOf(profile->GetName());
        ASSERT_GE(row, 0);
        // The answers must be in place before the edit, because a clash dialog opened by it needs
        // a reply. The script also collects the dialogs' texts, which are counted below; a case
        // with no answers expects none.
        Answers script(c.answers);
        // The double click is signalled first, as when a user starts editing; setText then changes
        // the item, which makes the table report the change as typed text would.
        emit Table()->cellDoubleClicked(row, 2);
        Table()->item(row, 2)->setText(c.typed);
        Deliver();
        EXPECT_EQ(script.texts.size(), c.dialogs) << script.texts.join(" | ").toStdString();
        EXPECT_EQ(profile->GetName(), c.name);
        QComboBox* card = WindowCard()->GetProfilesCombobox();
        // The row is found by the profile's pointer, since its text is what the rename changes.
        const int cardRow = card->findData(QVariant::fromValue<QObject*>(profile));
        ASSERT_GE(cardRow, 0);
        EXPECT_EQ(card->itemText(cardRow), c.name);
        // While another profile is being renamed, the name field must keep the selected profile's
        // name. Only the last case changes it, to Omega.
        EXPECT_EQ(WindowCard()->GetNameEdit()->text(), Valdrune::GetSelectedProfile()->GetName());
        EXPECT_EQ(Slot(3)->GetCombobox()->currentText(), Valdrune::GetProfileByTime(kBetaTime)->GetName());
        EXPECT_EQ(Slot(5)->GetCombobox()->currentText(), Valdrune::GetProfileByTime(kAlphaTime)->GetName());
        ExpectListsFollowTheStore();
    }
    EXPECT_EQ(Valdrune::GetSelectedProfile()->GetName(), "Omega");
    // A rename stays in memory: the file is written by a save.
    EXPECT_EQ(valdrune_test::ReadAll(betaFile), betaOnDisk);
}

} // namespace
} // namespace profiles_test
