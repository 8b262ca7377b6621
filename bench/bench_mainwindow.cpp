// Opening the main window (construct, show and first paint) over a large
// store, one full refresh of the open window after each kind of change it
// has to show, and a page of the shortcut list scrolled into sight. Bars:
// 300 ms to open, 100 ms to refresh or scroll.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_figures.h"
#include "bench_settings.h"
#include "kfunctions.h"
#include "kmainwindowqt.h"
#include "kresources.h"
#include "kshortcutsfunctionslist.h"
#include "kshortcutswidget.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmlprofileqt.h"
#include "pwin.h"
#include "testcontrol.h"

using namespace ValdruneQt;
using bench::Hex;
using bench::Ms;

namespace {

constexpr int kShortcuts = 500;
constexpr int kProfiles = 50;
constexpr double kOpenBarMs = 300;
constexpr double kRefreshBarMs = 100;

// The changes a refresh is timed after, in turn.
enum Change { kRename, kAdd, kRemove, kSwitchProfile, kChanges };
const char* const kChangeNames[kChanges] = {"ReInitViews(eReInitAll) after a rename", "ReInitViews(eReInitAll) after an add",
                                            "ReInitViews(eReInitAll) after a delete",
                                            "ReInitViews(eReInitAll) after a profile switch"};

// The runs of a figure; fewer under a profiler when BENCH_PROFILE_RUNS says
// so (its figures then are no figures of record).
int Runs(int standard)
{
    const int asked = qEnvironmentVariableIntValue("BENCH_PROFILE_RUNS");
    return asked > 0 ? asked : standard;
}

std::vector<double> openSamples;
std::vector<double> scrollSamples;
std::vector<double> refreshSamples[kChanges];
bool workChecked = true;

struct Settings {
    QTemporaryDir root;
    Settings()
    {
        bench::StartHost(root.path());
        bench::WriteLayouts();
        bench::WritePropertiesOnlyShortcuts(kShortcuts);
        for (int n = 0; n < kProfiles; ++n) {
            QString assignments;
            for (int k = 0; k < 60; ++k)
                assignments += QStringLiteral("    <assignment key_id=\"%1\" virt=\"%2\" function=\"%3\" open=\"%4\" "
                                              "learning=\"1\"/>\n")
                                   .arg(20 + k)
                                   .arg(65 + k % 26)
                                   .arg(Hex((n * 60 + k) % kShortcuts))
                                   .arg(k < 4 ? 1 : 0);
            bench::Write(Valdrune::GetProfilesDir() + "/" + Hex(1000 + n) + ".xml",
                  bench::ProfileText(QStringLiteral("Profile %1").arg(n), QStringLiteral("16%1").arg(n), assignments));
        }
        Valdrune::Init();
    }
};

Settings& Shared()
{
    static Settings* settings = new Settings;
    return *settings;
}

void Close()
{
    if (mainWindow)
        mainWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_OpenMainWindow(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        Close();
        const auto start = std::chrono::steady_clock::now();
        OpenMainWindow();
        QCoreApplication::processEvents(); // the first paint
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        openSamples.push_back(ms);
        if (!mainWindow || !mainWindow->isVisible() ||
            mainWindow->GetShortCutsWidget()->GetTable()->rowCount() != kShortcuts ||
            mainWindow->GetMainTabWidget()->count() != 3 + 4)
            workChecked = false;
    }
    Close();
}
BENCHMARK(BM_OpenMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(100));

QTableWidget* ShortcutTable()
{
    return mainWindow->GetShortCutsWidget()->GetTable();
}

// The row that shows the shortcut; -1 when none.
int RowOf(const XmlFunctionQt* shortcut)
{
    QTableWidget* table = ShortcutTable();
    for (int row = 0; row < table->rowCount(); ++row)
        if (ShortCutsFunctionsList::FunctionOfItem(table->item(row, 2)) == shortcut)
            return row;
    return -1;
}

// The status the row of the shortcut shows once scrolled into sight.
QImage StatusShown(const XmlFunctionQt* shortcut)
{
    const int row = RowOf(shortcut);
    if (row >= 0)
        ShortcutTable()->scrollToItem(ShortcutTable()->item(row, 2));
    auto* status = row < 0 ? nullptr : qobject_cast<QLabel*>(ShortcutTable()->cellWidget(row, 1));
    return status ? status->pixmap(Qt::ReturnByValue).toImage() : QImage();
}

// Each refresh follows a real change that it has to show, made untimed
// before it: a shortcut renamed through its document (to the top of the
// list and back, so the rows between move), a shortcut added (at the top),
// that one deleted again (the store steps of the delete button, whose
// refresh is the one timed), the selected profile switched (the statuses
// of the shortcuts either profile assigns change). After each, the table
// must show the change.
void BM_ReInitViewsAll(benchmark::State& state)
{
    Shared();
    XmlProfileQt* profiles[2] = {Valdrune::GetProfileByTime(QStringLiteral("160")),
                                 Valdrune::GetProfileByTime(QStringLiteral("161"))};
    // Shortcut 0 is assigned in the first profile only, shortcut 60 in the
    // second only.
    XmlFunctionQt* onlyFirst = Valdrune::GetFunctionById(Hex(0));
    XmlFunctionQt* onlySecond = Valdrune::GetFunctionById(Hex(60));
    XmlFunctionQt* renamed = Valdrune::GetFunctionById(Hex(7));
    if (!profiles[0] || !profiles[1] || !onlyFirst || !onlySecond || !renamed) {
        workChecked = false;
        return;
    }
    Valdrune::SetSelectedProfile(profiles[0]);
    Close();
    OpenMainWindow();
    QCoreApplication::processEvents();
    XmlFunctionQt* added = nullptr;
    int profileShown = 0;
    int n = 0;
    for (auto _ : state) {
        const Change change = Change(n++ % kChanges);
        const QImage statusBefore = change == kSwitchProfile ? StatusShown(onlyFirst) : QImage();
        QString expectedName;
        switch (change) {
        case kRename:
            expectedName = renamed->GetName().startsWith(QLatin1String("A ")) ? QStringLiteral("Shortcut 7")
                                                                                : QStringLiteral("A Shortcut 7");
            renamed->SetProperty(QStringLiteral("name"), expectedName);
            break;
        case kAdd:
            added = new XmlFunctionQt(QString());
            added->SetProperty(QStringLiteral("name"), QStringLiteral("A new shortcut"));
            if (!Valdrune::AddFunction(added)) {
                workChecked = false;
                added = nullptr;
            }
            break;
        case kRemove:
            if (added) {
                MainWindowQt::RemoveFunctionFromEditorCombobox(added);
                MainWindowQt::ClearFunctionFromAssignmentTabs(added);
                Valdrune::RemoveFunction(added);
            }
            break;
        case kSwitchProfile:
            profileShown = 1 - profileShown;
            Valdrune::SetSelectedProfile(profiles[profileShown]);
            break;
        case kChanges:
            break;
        }

        const auto start = std::chrono::steady_clock::now();
        MainWindowQt::ReInitViews(QStringLiteral("QWERTY US"), eReInitAll);
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        refreshSamples[change].push_back(ms);

        const int shortcuts = Valdrune::GetFunctionsList()->size();
        bool shown = ShortcutTable()->rowCount() == shortcuts &&
                     shortcuts == kShortcuts + (change == kAdd ? 1 : 0) &&
                     mainWindow->GetMainTabWidget()->count() == 3 + 4;
        switch (change) {
        case kRename:
            shown = shown && RowOf(renamed) == Valdrune::IndexOfFunction(renamed) &&
                    ShortcutTable()->item(RowOf(renamed), 2)->text() == expectedName;
            break;
        case kAdd:
            shown = shown && added && RowOf(added) == Valdrune::IndexOfFunction(added) &&
                    ShortcutTable()->item(RowOf(added), 2)->text() == QLatin1String("A new shortcut");
            break;
        case kRemove:
            for (int row = 0; shown && row < ShortcutTable()->rowCount(); ++row)
                shown = ShortcutTable()->item(row, 2)->text() != QLatin1String("A new shortcut");
            added = nullptr;
            break;
        case kSwitchProfile:
            shown = shown && Valdrune::GetSelectedProfile() == profiles[profileShown] &&
                    !StatusShown(onlyFirst).isNull() && StatusShown(onlyFirst) != statusBefore &&
                    StatusShown(onlyFirst) != StatusShown(onlySecond);
            break;
        case kChanges:
            break;
        }
        if (!shown)
            workChecked = false;
        // The replaced pages go, as they do between two user actions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Close();
}
BENCHMARK(BM_ReInitViewsAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(300));

// Scrolling the shortcut list of the open window a page down, from the top
// to the bottom: each page's rows get their cell widgets as they come into
// sight, then the list is painted. A window scrolled to the bottom is
// closed and opened afresh (untimed), so every page timed is one not seen
// before.
void BM_ScrollShortcutList(benchmark::State& state)
{
    Shared();
    Close();
    OpenMainWindow();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QScrollBar* bar = ShortcutTable()->verticalScrollBar();
        if (bar->value() >= bar->maximum()) {
            Close();
            OpenMainWindow();
            QCoreApplication::processEvents();
            bar = ShortcutTable()->verticalScrollBar();
        }
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
        QCoreApplication::processEvents(); // the paint
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        scrollSamples.push_back(ms);
        // Every row in sight shows its buttons.
        QTableWidget* table = ShortcutTable();
        const int first = table->rowAt(0);
        int last = table->rowAt(table->viewport()->height() - 1);
        if (last < 0)
            last = table->rowCount() - 1;
        if (first < 0 || bar->pageStep() < 10)
            workChecked = false;
        for (int row = std::max(0, first); row <= last; ++row) {
            if (!table->cellWidget(row, 0) || !table->cellWidget(row, 3) || !table->cellWidget(row, 4))
                workChecked = false;
        }
    }
    Close();
}
BENCHMARK(BM_ScrollShortcutList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(150));

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    bench::RunBenchmarks(&argc, argv, bench::Arguments::Unchecked);
    const bool ok = bench::ReportRuns({{"open main window", openSamples, kOpenBarMs},
                                       {kChangeNames[kRename], refreshSamples[kRename], kRefreshBarMs},
                                       {kChangeNames[kAdd], refreshSamples[kAdd], kRefreshBarMs},
                                       {kChangeNames[kRemove], refreshSamples[kRemove], kRefreshBarMs},
                                       {kChangeNames[kSwitchProfile], refreshSamples[kSwitchProfile], kRefreshBarMs},
                                       {"scroll the shortcut list a page down", scrollSamples, kRefreshBarMs}},
                                      workChecked, bench::NoRuns::Pass, 48);
    Valdrune::ResetForTests();
    return ok ? 0 : 1;
}
