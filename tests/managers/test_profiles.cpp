// The Profile Manager page against the fixture store: rows, protection,
// renames, the row buttons with the files on disk and the drag payload.
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

#include "kprofilemimedata.h"
#include "kprofiletab.h"
#include "kprofileslistwidget.h"
#include "kprofilesmanagerwidget.h"
#include "manager_table_test.h"

namespace managers_test {
namespace {

class ProfileManagerTest : public ManagerTableTest {};

TEST_F(ProfileManagerTest, RowsShowNameLockTypeAndQuickSlotStatus)
{
    Valdrune::GetMainSettings()->SetQuickProfile(2, kBetaTime);
    ProfilesListWidget widget;
    QTableWidget* table = widget.GetTable();
    EXPECT_EQ(table->objectName(), "ProfilesManagerList");
    ASSERT_EQ(table->rowCount(), 4);
    QStringList names;
    for (int row = 0; row < 4; ++row)
        names.append(table->item(row, 2)->text());
    EXPECT_EQ(names, (QStringList{"Alpha", "Beta", "Host Default", "Reserved"}));
    const struct {
        const char* name;
        bool locked;
        const char* type;
        bool quick;
    } cases[] = {{"Alpha", false, "Valdrune", false},
                 {"Beta", false, "Valdrune", true},
                 {"Host Default", true, "3dsMax", false},
                 {"Reserved", true, "Valdrune", false}};
    for (const auto& c : cases) {
        const int row = RowOf(table, c.name);
        XmlProfileQt* profile = ProfileNamed(c.name);
        QWidget* type = table->cellWidget(row, 4);
        auto* lock = type->findChild<QLabel*>("ManagerProfileTypeLabel");
        auto* title = type->findChild<QLabel*>("ManagerProfileTitleLabel");
        ASSERT_TRUE(lock && title) << c.name;
        EXPECT_EQ(title->text(), c.type) << c.name;
        const int extent = ScaleToScreen(18);
        QIcon red(":/Icons/24x24/UI/Icons/ValdruneLockRed-24x24.png");
        EXPECT_EQ(lock->pixmap(Qt::ReturnByValue).toImage() == red.pixmap(extent, extent).toImage(), c.locked)
            << c.name;
        const QImage status = qobject_cast<QLabel*>(table->cellWidget(row, 1))->pixmap(Qt::ReturnByValue).toImage();
        QIcon on(":/Icons/24x24/UI/Icons/ValdruneState-24x24_n.png");
        EXPECT_EQ(status == on.pixmap(extent, extent)
                                .scaled(extent, extent, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                .toImage(),
                  c.quick)
            << c.name;
        EXPECT_EQ(widget.StatusPixmap(profile, extent).toImage(), status);
    }
}

TEST_F(ProfileManagerTest, RenamesProtectionAndEmptyNames)
{
    ProfilesListWidget widget;
    QTableWidget* table = widget.GetTable();
    PostedMessages posted(true);

    // A protected profile keeps its name.
    int row = RowOf(table, "Host Default");
    emit table->cellDoubleClicked(row, 2);
    table->item(row, 2)->setText("Mine");
    EXPECT_EQ(table->item(row, 2)->text(), "Host Default");
    EXPECT_EQ(ProfileNamed("Host Default")->GetProperty("time"), "100000000000000003");

    // An emptied cell gets the name back and posts nothing (before, it
    // posted a rename from "-1", which a refused clash wrote into the name).
    row = RowOf(table, "Beta");
    emit table->cellDoubleClicked(row, 2);
    table->item(row, 2)->setText("");
    EXPECT_EQ(table->item(row, 2)->text(), "Beta");
    EXPECT_EQ(ProfileNamed("Beta")->GetName(), "Beta");
    posted.Deliver();
    EXPECT_TRUE(posted.messages.isEmpty());

    // A new name is stored (in memory only) and the rename is posted.
    table->item(row, 2)->setText("Gamma");
    XmlProfileQt* gamma = ProfileNamed("Gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_FALSE(valdrune_test::ReadAll(Valdrune::GetProfilesDir() + "/" + gamma->GetFileName()).contains("Gamma"));
    posted.Deliver();
    ASSERT_EQ(posted.Codes(), QList<int>{WM_PROFILE_CHANGED});
    EXPECT_EQ(posted.messages[0].v2.toString(), kBetaTime);
    EXPECT_EQ(posted.messages[0].v3.toString(), "Beta");
}

TEST_F(ProfileManagerTest, AListMadeEmptyStillRemembersTheRenamedName)
{
    Valdrune::ResetForTests();
    QDir(Valdrune::GetProfilesDir()).removeRecursively();
    Valdrune::Init();
    const int before = Valdrune::GetProfilesList()->size();
    ProfilesListWidget widget;
    XmlProfileQt* profile = Valdrune::AddNewProfile();
    ASSERT_NE(profile, nullptr);
    profile->SetName("Kappa");
    widget.ReInitList();
    ASSERT_EQ(widget.GetTable()->rowCount(), before + 1);
    const int row = RowOf(widget.GetTable(), "Kappa");
    emit widget.GetTable()->cellDoubleClicked(row, 2);
    EXPECT_EQ(widget.GetRememberedName(), "Kappa");
}

TEST_F(ProfileManagerTest, TheRowButtonsWithTheFilesOnDisk)
{
    MainWindowQt* window = Open();
    QTableWidget* table = window->GetProfilesListWidget()->GetTable();
    const QString folder = Valdrune::GetProfilesDir();

    // Protected profiles are saved and exported like any other, not deleted.
    XmlProfileQt* host = ProfileNamed("Host Default");
    host->SetProperty("layout", "QWERTY UK");
    Button(table, RowOf(table, "Host Default"), "m_Save")->click();
    EXPECT_TRUE(valdrune_test::ReadAll(folder + "/" + host->GetFileName()).contains("QWERTY UK"));
    Button(table, RowOf(table, "Host Default"), "m_Delete")->click();
    EXPECT_NE(ProfileNamed("Host Default"), nullptr);
    EXPECT_TRUE(QFile::exists(folder + "/" + host->GetFileName()));

    // Export: the current in-memory text, the profile's own flag untouched.
    XmlProfileQt* beta = ProfileNamed("Beta");
    beta->SetProperty("layout", "QWERTY UK");
    const QString exported = RootPath() + "/beta.xml";
    QStringList captions;
    AnswerFileDialogs({exported}, &captions);
    Button(table, RowOf(table, "Beta"), "m_Export")->click();
    EXPECT_EQ(captions, QStringList{"Export Current Profile"});
    EXPECT_TRUE(valdrune_test::ReadAll(exported).contains("QWERTY UK"));
    EXPECT_FALSE(beta->IsClean());

    // Clone: "Beta copy 1" in its sorted row.
    Button(table, RowOf(table, "Beta"), "m_Clone")->click();
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(RowOf(table, "Beta copy 1"), RowOf(table, "Beta") + 1);

    // Delete of a profile in a quick slot empties the slot first.
    Valdrune::GetMainSettings()->SetQuickProfile(1, kBetaTime);
    const QString file = folder + "/" + beta->GetFileName();
    Button(table, RowOf(table, "Beta"), "m_Delete")->click();
    FlushDeletes();
    EXPECT_EQ(ProfileNamed("Beta"), nullptr);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Valdrune::GetMainSettings()->GetQuickProfile(1), "0");

    // Edit selects and shows the profile page.
    table = window->GetProfilesListWidget()->GetTable();
    Button(table, RowOf(table, "Host Default"), "m_Edit")->click();
    EXPECT_EQ(Valdrune::GetSelectedProfile(), ProfileNamed("Host Default"));
    EXPECT_EQ(window->GetMainTabWidget()->currentWidget(), static_cast<QWidget*>(window->GetProfileTab()));
}

TEST_F(ProfileManagerTest, DeletingTheSelectedProfileTakesItsAssignmentPagesAway)
{
    MainWindowQt* window = Open();
    ASSERT_FALSE(window->AssignmentPages().isEmpty());
    QTableWidget* table = window->GetProfilesListWidget()->GetTable();
    Button(table, RowOf(table, "Alpha"), "m_Delete")->click();
    FlushDeletes();
    EXPECT_EQ(ProfileNamed("Alpha"), nullptr);
    EXPECT_TRUE(window->AssignmentPages().isEmpty());
}

TEST_F(ProfileManagerTest, ANameDragsTheProfile)
{
    ProfilesListWidget widget;
    widget.resize(600, 300);
    widget.show();
    QTableWidget* table = widget.GetTable();
    auto drags = RecordDrags();
    const int row = RowOf(table, "Beta");
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(row, 0)).center());
    EXPECT_EQ(drags->count, 0);
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(row, 2)).center());
    ASSERT_EQ(drags->count, 1);
    EXPECT_EQ(drags->data.value("application/assignet-profile_mg"),
              (ProfileNamed("Beta")->GetFileName() + " " + kBetaTime).toLocal8Bit());
    EXPECT_TRUE(drags->text.isEmpty());
}

TEST(ProfileMimeDataTest, OnlyTwoPartsWithATimeAreAccepted)
{
    const struct {
        QByteArray data;
        bool ok;
    } cases[] = {{"a.xml 1700000000001", true}, {"a b.xml 1700000000001", false}, {"a.xml", false},
                 {"a.xml 17x", false},          {" 1700", false},                  {"", false}};
    for (const auto& c : cases) {
        QString file, time;
        EXPECT_EQ(ProfileMimeData::Decode(c.data, file, time), c.ok) << c.data.toStdString();
    }
}

TEST_F(ProfileManagerTest, TheHeaderButtons)
{
    ProfilesManagerWidget header;
    EXPECT_EQ(header.findChild<QLabel*>("scmMainLabel")->text(), "Profile Manager");
    EXPECT_FALSE(header.AddNewButton());
    platform::test::ClearShellRequests();
    header.GetDirButton()->click();
    const auto requests = platform::test::ShellRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(QString::fromStdWString(requests[0].arguments.back()).endsWith("Valdrune/profiles"));
    AnswerFileDialogs({});
    EXPECT_FALSE(header.OpenButton());
}

} // namespace
} // namespace managers_test
