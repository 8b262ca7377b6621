// The options dialog: rows, changes, the close sequence with the hooks and
// the wheel-event set, reset, load, save and the keyboard chart.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "khookprocs.h"
#include "koptionswidget.h"
#include "kxmloptionsqt.h"
#include "managers_test_util.h"

namespace managers_test {
namespace {

class OptionsTest : public ManagersTest {
protected:
    void TearDown() override
    {
        UninstallHooks();
        ManagersTest::TearDown();
    }
    static QStringList Titles(QTableWidget* table)
    {
        QStringList titles;
        for (int r = 0; r < table->rowCount(); ++r)
            titles.append(table->item(r, 0)->text());
        return titles;
    }
    static QCheckBox* Box(QTableWidget* table, const QString& title)
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == title)
                return table->cellWidget(r, 1)->findChild<QCheckBox*>();
        return nullptr;
    }
    static QSpinBox* Spin(QTableWidget* table) { return qobject_cast<QSpinBox*>(table->cellWidget(table->rowCount() - 1, 1)); }
    static void Close(OptionsWidget* w)
    {
        w->close();
        FlushDeletes();
    }
};

const QString kOverride = "Override Existing Max Shortcut if a Shortcut is assigned to key";

TEST_F(OptionsTest, RowsInTitleOrderWithoutLearningAndTheTapWindow)
{
    auto* options = new OptionsWidget;
    QTableWidget* table = options->GetTable();
    QStringList expected;
    for (auto it = Valdrune::GetOptions()->GetOptionElementsByTitle().cbegin();
         it != Valdrune::GetOptions()->GetOptionElementsByTitle().cend(); ++it)
        if (it.value().attribute("name") != "learningoff")
            expected.append(it.key());
    expected.append(GetQString(148));
    EXPECT_EQ(Titles(table), expected);
    EXPECT_FALSE(Titles(table).contains("Deactivate Learning mode for all functions"));
    QCheckBox* override = Box(table, kOverride);
    ASSERT_NE(override, nullptr);
    EXPECT_TRUE(override->isChecked());
    EXPECT_FALSE(override->isEnabled());
    EXPECT_EQ(Spin(table)->value(), tapWindowMs.load());
    // The host is locked while the window is open.
    EXPECT_FALSE(GetCOREInterface()->AcceleratorsEnabled());
    Close(options);
    EXPECT_TRUE(GetCOREInterface()->AcceleratorsEnabled());
}

TEST_F(OptionsTest, RowColoursStayInRange)
{
    platform::test::SetThemeColor(0, 0xFCFCFC);
    platform::test::SetThemeColor(20, 0x000000);
    EXPECT_EQ(OptionsWidget::EvenRowColor(0xFCFCFC), QColor(255, 255, 255));
    EXPECT_EQ(OptionsWidget::OddRowColor(0x050505), QColor(0, 0, 0));
    EXPECT_EQ(OptionsWidget::EvenRowColor(0x102030), QColor(0x3A, 0x2A, 0x1A));
    auto* options = new OptionsWidget;
    EXPECT_EQ(options->GetTable()->item(0, 0)->background().color(), QColor(255, 255, 255));
    EXPECT_EQ(options->GetTable()->item(1, 0)->background().color(), QColor(0xF2, 0xF2, 0xF2));
    Close(options);
}

TEST_F(OptionsTest, ChangesGoToTheDocumentAndTheCloseSavesAndSwitchesHooks)
{
    auto* options = new OptionsWidget;
    QTableWidget* table = options->GetTable();
    const QString deactivate = [&] {
        for (auto it = Valdrune::GetOptions()->GetOptionElementsByTitle().cbegin();
             it != Valdrune::GetOptions()->GetOptionElementsByTitle().cend(); ++it)
            if (it.value().attribute("name") == "deactivate")
                return it.key();
        return QString();
    }();
    ASSERT_FALSE(deactivate.isEmpty());
    Box(table, deactivate)->setChecked(true);
    EXPECT_TRUE(Valdrune::GetOptions()->IsDeactivated());
    Spin(table)->setValue(420);
    EXPECT_EQ(tapWindowMs.load(), 420);
    const QString file = Valdrune::GetSettingsDir() + "/PexilOptions.xml";
    EXPECT_FALSE(valdrune_test::ReadAll(file).contains("420"));
    InstallHooks();
    ASSERT_NE(keyboardHook, nullptr);
    Close(options);
    EXPECT_TRUE(valdrune_test::ReadAll(file).contains("420"));
    EXPECT_EQ(keyboardHook, nullptr);

    options = new OptionsWidget;
    Box(options->GetTable(), deactivate)->setChecked(false);
    Close(options);
    EXPECT_NE(keyboardHook, nullptr);
}

TEST_F(OptionsTest, FailedWritesOfTheCloseAreShownAndTheScriptStillRuns)
{
    XmlOptionsQt* options = Valdrune::GetOptions();
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    ASSERT_NE(set, nullptr);
    QString exportFile;
    Valdrune::GetWheelEventsExportFile(exportFile);
    const QString optionsFile = Valdrune::GetSettingsDir() + "/" + options->GetFileName();
    const QString setFile = set->GetFullPath();
    const QString exported = "Can't export the wheel events to " + QDir::toNativeSeparators(exportFile);
    const QString ownFile = "Can't save the wheel events \"" + set->GetName() + "\" to " +
                            QDir::toNativeSeparators(setFile);
    const QString optionsSaved = "Can't save the options to " + QDir::toNativeSeparators(optionsFile);
    const struct {
        const char* what;
        QStringList blocked; // files with a folder in their place
        QStringList shown;   // the texts the message holds; none: no message
    } cases[] = {
        {"the export file", {exportFile}, {exported}},
        {"the set's own file", {setFile}, {ownFile}},
        {"the options file", {optionsFile}, {optionsSaved}},
        {"all three", {exportFile, setFile, optionsFile}, {optionsSaved, ownFile, exported}},
        {"nothing blocked", {}, {}},
    };
    for (const auto& c : cases) {
        for (const QString& file : c.blocked) {
            QFile::remove(file);
            ASSERT_TRUE(QDir().mkpath(file)) << c.what;
        }
        // The set contradicts the option: the close brings it in line.
        const bool deactivated = options->IsWheelEventsDeactivated();
        set->SetRootAttribute("active", deactivated ? "on" : "off");
        platform::test::ClearScriptRuns();
        auto box = store_test::AnswerBox("OK");
        Close(new OptionsWidget);
        EXPECT_EQ(set->IsActive(), !deactivated) << c.what;
        ASSERT_EQ(platform::test::ScriptTexts().size(), 1u) << c.what;
        EXPECT_EQ(platform::test::ScriptTexts()[0], L"valdruneUserSet.updateWheelEvents()") << c.what;
        EXPECT_EQ(box->answered, !c.shown.isEmpty()) << c.what << ": " << box->text.toStdString();
        const QStringList lines = box->text.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.shown.size()) << c.what << ": " << box->text.toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.shown[i])) << c.what << ": " << lines[i].toStdString();
        box->Cancel();
        for (const QString& file : c.blocked)
            ASSERT_TRUE(QDir().rmdir(file)) << c.what;
    }
    // Written again once they can be.
    const QByteArray active = QStringLiteral("active=\"%1\"").arg(set->IsActive() ? "on" : "off").toUtf8();
    EXPECT_TRUE(valdrune_test::ReadAll(exportFile).contains(active));
    EXPECT_TRUE(valdrune_test::ReadAll(setFile).contains(active));
    EXPECT_TRUE(valdrune_test::ReadAll(optionsFile).contains("wheelevents"));
}

TEST_F(OptionsTest, ResetShowsTheOldTapWindowUntilTheClose)
{
    auto* options = new OptionsWidget;
    Spin(options->GetTable())->setValue(500);
    options->findChild<QPushButton*>("btnReset")->click();
    EXPECT_EQ(Spin(options->GetTable())->value(), 500);
    Close(options);
    EXPECT_EQ(tapWindowMs.load(), 300);
}

TEST_F(OptionsTest, ALoadedFileTakesTheStoresNameAndOtherKindsChangeNothing)
{
    const QString folder = Valdrune::GetSettingsDir();
    const QByteArray settings = valdrune_test::ReadAll(folder + "/Pexil.xml");
    // An options file named like the main settings.
    QString text = XmlOptionsQt::Template();
    text.replace("time=\"300\"", "time=\"640\"");
    const QString incoming = RootPath() + "/Pexil.xml";
    Write(incoming, text.toUtf8());
    auto* options = new OptionsWidget;
    AnswerFileDialogs({incoming});
    options->findChild<QPushButton*>("btnLoad")->click();
    EXPECT_EQ(Valdrune::GetOptions()->GetFileName(), "PexilOptions.xml");
    EXPECT_EQ(Valdrune::GetOptions()->GetTapThreshold(), 640);
    // A file of another kind changes nothing.
    const QString profile = RootPath() + "/profile.xml";
    Write(profile, Profile("P", "1"));
    XmlOptionsQt* current = Valdrune::GetOptions();
    AnswerFileDialogs({profile});
    options->findChild<QPushButton*>("btnLoad")->click();
    EXPECT_EQ(Valdrune::GetOptions(), current);
    Close(options);
    EXPECT_EQ(valdrune_test::ReadAll(folder + "/Pexil.xml"), settings);
    EXPECT_TRUE(valdrune_test::ReadAll(folder + "/PexilOptions.xml").contains("640"));
    EXPECT_EQ(tapWindowMs.load(), 640);

    // Save writes a copy; the document's own file name stays.
    options = new OptionsWidget;
    AnswerFileDialogs({RootPath() + "/copy.xml"});
    options->findChild<QPushButton*>("btnSave")->click();
    EXPECT_TRUE(valdrune_test::ReadAll(RootPath() + "/copy.xml").contains("640"));
    EXPECT_EQ(Valdrune::GetOptions()->GetFileName(), "PexilOptions.xml");
    Close(options);
}

TEST_F(OptionsTest, TheChartListsTheSelectedProfilesKeys)
{
    auto* options = new OptionsWidget;
    const QString chart = RootPath() + "/chart.txt";
    Valdrune::GetSelectedProfile()->SetAssignment(12, 87, "no-such-id", 0);
    AnswerFileDialogs({chart});
    options->findChild<QPushButton*>("btnChart")->click();
    const QString text = QString::fromUtf8(valdrune_test::ReadAll(chart));
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(text.startsWith("Current Profile Name:   \"Alpha\"\tLayout:   \"QWERTY US\" \n\n")) << text.toStdString();
    const QString q = layout->GetKeyText(31);
    EXPECT_TRUE(text.contains("Key:\t\"" + q + "\"" + QString(12 - q.size(), ' ') + "\tFunction:\t\"Zeta\" \n"))
        << text.toStdString();
    const QString w = layout->GetKeyText(12);
    EXPECT_TRUE(text.contains("Key:\t\"" + w + "\"" + QString(12 - w.size(), ' ') + "\tFunction:\t\n"));

    // Without a selected profile the chosen file is not touched.
    Valdrune::GetMainSettings()->SetSelectedProfile("0");
    Write(chart, "keep me");
    AnswerFileDialogs({chart});
    options->findChild<QPushButton*>("btnChart")->click();
    EXPECT_EQ(valdrune_test::ReadAll(chart), QByteArray("keep me"));
    Close(options);
}

TEST_F(OptionsTest, AWindowDeletedWithoutItsCloseStillGivesTheHostBack)
{
    auto* parent = new QWidget;
    new OptionsWidget(parent);
    EXPECT_FALSE(GetCOREInterface()->AcceleratorsEnabled());
    delete parent;
    EXPECT_TRUE(GetCOREInterface()->AcceleratorsEnabled());
    EXPECT_TRUE(IsWindowEnabled(GetCOREInterface()->GetMAXHWnd()));
}

} // namespace
} // namespace managers_test
