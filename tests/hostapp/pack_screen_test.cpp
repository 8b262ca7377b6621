// The sample script pack in the host program: the program started as a
// person starts it (no settings folder given, so it copies the sample
// settings with the pack), with the real plug-in, under a virtual X server.
// The pack's menus must show in the window's menu bar. Also the script
// line that prints the menu bar, in-process.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "host_run.h"
#include "hostscript.h"
#include "hostwidgets.h"
#include "hostwindow.h"
#include "pmax.h"
#include "testcontrol.h"

namespace {

// The entries of the last "Menu bar: ..." (or "Menu TITLE: ...") line that
// follows position from in the output; from moves past it.
QStringList PrintedMenu(const QString& out, const QString& prefix, int* from)
{
    const int at = out.indexOf(prefix, *from);
    if (at < 0)
        return {QStringLiteral("<no line \"%1\">").arg(prefix)};
    const int end = out.indexOf(QLatin1Char('\n'), at);
    *from = end < 0 ? out.size() : end;
    return out.mid(at + prefix.size(), end - at - prefix.size()).split(QStringLiteral(" | "));
}

std::string Show(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

TEST(HostPackScreen, SamplePackMenusShowInTheMenuBar)
{
    const QString host = qEnvironmentVariable("VALDRUNE_HOST");
    const QString plugins = qEnvironmentVariable("VALDRUNE_PLUGINS");
    const QString shots = qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR");
    if (host.isEmpty() || plugins.isEmpty() || shots.isEmpty())
        GTEST_SKIP() << "run through the hostapp_pack_screen test, which names the host program";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString shot = QDir(shots).filePath(QStringLiteral("hostapp_pack_screen.png"));
    QFile::remove(shot);
    // No --settings: the program makes a fresh settings root from its sample.
    const valdrune_test::HostRun run = valdrune_test::RunHostScript(
        host, {QStringLiteral("--plugins"), plugins, QStringLiteral("--screenshot"), shot},
        work.filePath(QStringLiteral("pack.txt")),
        "# the bar and the pack's menus as the window shows them\n"
        "menubar\n"
        "menubar Kestrabox Modeling\n"
        "menubar Kestrabox Selection\n"
        "# an enciphered macro runs from its menu\n"
        "menu Kestrabox Selection/Select Loop\n"
        "# a plain macro, which the host read from the user's macro folder\n"
        "menu Kestrabox Modeling/Bevel\n"
        "# the start-up script's menus out of the bar and in again\n"
        "valdruneUserSet.eraseMenu()\n"
        "menubar\n"
        "valdruneUserSet.rebuildDefaultMenu()\n"
        "menubar\n");
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << "\nstdout:\n" << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Can't load file"))) << out.toStdString();

    // The pack's standard script ran at the start, before the host-side menus.
    const int standard = out.indexOf(QStringLiteral("\"Kestrabox standard script ran\"\n"));
    const int hostMenus = out.indexOf(QStringLiteral("valdruneUserSet.rebuildDefaultMenu()\n"));
    EXPECT_GE(standard, 0) << out.toStdString();
    EXPECT_LT(standard, hostMenus) << out.toStdString();

    // The host's menus, then one menu per pack category, each once.
    int from = 0;
    const QStringList bar = PrintedMenu(out, QStringLiteral("Menu bar: "), &from);
    ASSERT_GE(bar.size(), 5) << Show(bar);
    EXPECT_EQ(bar.mid(0, 3), (QStringList{"&File", "&Edit", "&Tools"})) << Show(bar);
    EXPECT_EQ(bar.count(QStringLiteral("Kestrabox Modeling")), 1) << Show(bar);
    EXPECT_EQ(bar.count(QStringLiteral("Kestrabox Selection")), 1) << Show(bar);
    // Items are titled with the host macro's button text (the plain macros,
    // which the host read at start) or the pack record's; they follow the
    // macro names' order.
    EXPECT_EQ(PrintedMenu(out, QStringLiteral("Menu Kestrabox Modeling: "), &from),
              (QStringList{"Bevel", "Inset"}));
    EXPECT_EQ(PrintedMenu(out, QStringLiteral("Menu Kestrabox Selection: "), &from),
              (QStringList{"Select Loop", "Select Ring"}));
    const int ran = out.indexOf(QStringLiteral("\"Kestrabox: select loop\"\n"), from);
    EXPECT_GT(out.indexOf(QStringLiteral("\"Kestrabox: bevel\"\n"), ran), ran) << out.toStdString();
    EXPECT_GT(ran, 0) << out.toStdString();
    from = std::max(from, ran);

    const QStringList erased = PrintedMenu(out, QStringLiteral("Menu bar: "), &from);
    EXPECT_FALSE(erased.contains(QStringLiteral("Kestrabox Modeling"))) << Show(erased);
    EXPECT_FALSE(erased.contains(QStringLiteral("Kestrabox Selection"))) << Show(erased);
    EXPECT_EQ(erased.mid(0, 3), (QStringList{"&File", "&Edit", "&Tools"})) << Show(erased);
    const QStringList rebuilt = PrintedMenu(out, QStringLiteral("Menu bar: "), &from);
    EXPECT_EQ(rebuilt, bar);

    QImage image;
    ASSERT_TRUE(image.load(shot)) << "no screenshot at " << shot.toStdString() << "\n" << run.err.toStdString();
    EXPECT_EQ(image.width(), host::HostWindow::kWidth);
    EXPECT_EQ(image.height(), host::HostWindow::kHeight);
}

class MenuBarLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetAll();
        platform::test::FillHostCatalogue();
        m_Window = std::make_unique<host::HostWindow>();
    }
    void TearDown() override
    {
        platform::test::SetMenuBarUpdateHandler(nullptr);
        m_Window.reset();
        platform::test::ResetAll();
    }

    bool Run(const QString& line)
    {
        host::ScriptRunner runner(m_Window.get());
        const bool done = runner.RunLine(line, 3);
        m_Errors = runner.Errors();
        return done;
    }

    // The printed lines of the listener view that start with "Menu ".
    QStringList MenuLines() const
    {
        return m_Window->Listener()->Text().split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Menu ")));
    }

    std::unique_ptr<host::HostWindow> m_Window;
    QStringList m_Errors;
};

TEST_F(MenuBarLineTest, PrintsTheBarAndAMenuAsTheWindowShowsThem)
{
    ASSERT_TRUE(Run(QStringLiteral("menubar"))) << m_Errors.join(QLatin1Char(';')).toStdString();
    ASSERT_TRUE(Run(QStringLiteral("menubar edit"))) << m_Errors.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(MenuLines(), (QStringList{"Menu bar: &File | &Edit | &Tools",
                                        "Menu edit: Undo | Redo | - | Select All | Select None | Select Invert"}));
}

TEST_F(MenuBarLineTest, ShowsAMenuTheStartupScriptAddedOnceTheBarIsUpdated)
{
    // As the program does: the bar is rebuilt on the host's update.
    host::HostWindow* window = m_Window.get();
    platform::test::SetMenuBarUpdateHandler([window] { window->ScheduleMenuBarUpdate(); });
    IMenu* menu = GetIMenu();
    menu->SetTitle(L"Pack");
    GetCOREInterface()->GetMenuManager()->RegisterMenu(menu, 0);
    // The rebuild is a queued call, which the line lets run first.
    ASSERT_TRUE(ExecuteMAXScriptScript(L"valdruneUserSet.rebuildDefaultMenu()"));
    ASSERT_TRUE(Run(QStringLiteral("menubar")));
    ASSERT_TRUE(ExecuteMAXScriptScript(L"valdruneUserSet.eraseMenu()"));
    ASSERT_TRUE(Run(QStringLiteral("menubar")));
    EXPECT_EQ(MenuLines(), (QStringList{"Menu bar: &File | &Edit | &Tools | Pack", "Menu bar: &File | &Edit | &Tools"}));
}

TEST_F(MenuBarLineTest, AMenuTheBarDoesNotShowIsReported)
{
    EXPECT_FALSE(Run(QStringLiteral("menubar Nowhere")));
    EXPECT_EQ(m_Errors, QStringList{"line 3: the menu bar shows no menu \"Nowhere\""});
    EXPECT_TRUE(MenuLines().isEmpty());
}

} // namespace
