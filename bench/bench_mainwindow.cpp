// Opening the main window (construct and show) over a large store, and one
// full refresh of the open window. Bars: 300 ms to open, 100 ms to refresh.
#include <QApplication>
#include <QDir>
#include <QFile>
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
#include "kshortcutswidget.h"
#include "kvaldrune.h"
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

std::vector<double> openSamples;
std::vector<double> refreshSamples;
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
BENCHMARK(BM_OpenMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

void BM_ReInitViewsAll(benchmark::State& state)
{
    Shared();
    OpenMainWindow();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        mainWindow->GetShortCutsWidget()->GetTable()->setRowCount(0);
        const auto start = std::chrono::steady_clock::now();
        MainWindowQt::ReInitViews(QStringLiteral("QWERTY US"), eReInitAll);
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        refreshSamples.push_back(ms);
        if (mainWindow->GetShortCutsWidget()->GetTable()->rowCount() != kShortcuts ||
            mainWindow->GetMainTabWidget()->count() != 3 + 4)
            workChecked = false;
        // The replaced pages go, as they do between two user actions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Close();
}
BENCHMARK(BM_ReInitViewsAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    bench::RunBenchmarks(&argc, argv, bench::Arguments::Unchecked);
    const bool ok = bench::ReportRuns({{"open main window", openSamples, kOpenBarMs},
                                       {"ReInitViews(eReInitAll)", refreshSamples, kRefreshBarMs}},
                                      workChecked, bench::NoRuns::Pass, 28);
    Valdrune::ResetForTests();
    return ok ? 0 : 1;
}
