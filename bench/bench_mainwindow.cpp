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
#include "kfunctions.h"
#include "kmainwindowqt.h"
#include "kresources.h"
#include "kshortcutswidget.h"
#include "kvaldrune.h"
#include "kxmlprofileqt.h"
#include "pwin.h"
#include "testcontrol.h"

using namespace ValdruneQt;
using bench::Ms;

namespace {

constexpr int kShortcuts = 500;
constexpr int kProfiles = 50;
constexpr double kOpenBarMs = 300;
constexpr double kRefreshBarMs = 100;

std::vector<double> openSamples;
std::vector<double> refreshSamples;
bool workChecked = true;

QString Hex(int n)
{
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

struct Settings {
    QTemporaryDir root;
    Settings()
    {
        platform::test::ResetAll();
        platform::test::SetSettingsRoot(root.path().toStdWString());
        hInstance = platform::RegisterModule(L"Valdrune");
        InstallLanguageResources(hInstance);
        const QString layouts = QStringLiteral(":/layouts");
        for (const QString& name : QDir(layouts).entryList(QDir::Files)) {
            QFile in(layouts + "/" + name);
            in.open(QIODevice::ReadOnly);
            Write(Valdrune::GetLayoutsDir() + name, in.readAll());
        }
        for (int n = 0; n < kShortcuts; ++n)
            Write(Valdrune::GetFunctionsDir() + "/" + Hex(n) + ".xml",
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PEXIL_XML_FUNCTION>\n"
                                 "    <properties name=\"Shortcut %1\" version=\"1003\" id=\"%2\" time=\"17%1\" "
                                 "dependent=\"1107\" forcevi=\"0\"/>\n</PEXIL_XML_FUNCTION>\n")
                      .arg(n)
                      .arg(Hex(n))
                      .toUtf8());
        for (int n = 0; n < kProfiles; ++n) {
            QString assignments;
            for (int k = 0; k < 60; ++k)
                assignments += QStringLiteral("    <assignment key_id=\"%1\" virt=\"%2\" function=\"%3\" open=\"%4\" "
                                              "learning=\"1\"/>\n")
                                   .arg(20 + k)
                                   .arg(65 + k % 26)
                                   .arg(Hex((n * 60 + k) % kShortcuts))
                                   .arg(k < 4 ? 1 : 0);
            Write(Valdrune::GetProfilesDir() + "/" + Hex(1000 + n) + ".xml",
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PEXIL_XML_PROFILE>\n"
                                 "    <properties name=\"Profile %1\" layout=\"QWERTY US\" time=\"16%1\"/>\n%2"
                                 "</PEXIL_XML_PROFILE>\n")
                      .arg(n)
                      .arg(assignments)
                      .toUtf8());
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool ok = bench::Report("open main window", openSamples, kOpenBarMs, bench::NoRuns::Pass, 28);
    ok = bench::Report("ReInitViews(eReInitAll)", refreshSamples, kRefreshBarMs, bench::NoRuns::Pass, 28) && ok;
    ok = bench::WorkDone(workChecked) && ok;
    Valdrune::ResetForTests();
    return ok ? 0 : 1;
}
