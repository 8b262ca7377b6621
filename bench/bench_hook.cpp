// The keyboard hook's cost per event, with a profile of 105 assignments and
// a host hotkey file of 1,000 bindings ("override" off, so every key-down
// also asks the hotkey file): for an assigned key, an unassigned key and a
// key the host binds. Bar: under 2 microseconds, median per event. Then the
// longest time the hook takes to return in a burst of interleaved keys 20 ms
// apart, tap workers running. Bar: under 1 millisecond. Last, reported: the
// delay from the end of the tap window to the executed variant.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kcatalogue.h"
#include "kfunctions.h"
#include "khookprocs.h"
#include "kkeythread.h"
#include "krecipienteventqt.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmloptionsqt.h"
#include "kxmlprofileqt.h"
#include "testcontrol.h"

namespace {

using namespace ValdruneQt;
namespace pt = platform::test;
using Clock = std::chrono::steady_clock;

constexpr double kEventBarUs = 2.0;
constexpr double kBurstBarUs = 1000.0;
constexpr int kAssignments = 105;
constexpr int kHostBindings = 1000;
constexpr int kAssignedKey = 'A';
constexpr int kUnassignedKey = 'Q';
constexpr int kHostBoundKey = 'H';

std::vector<std::string> reportLines;

double Micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Settings root, layouts, 105 shortcuts assigned to 105 keys, the hotkey
// file, "override" off, the host window in front and the hooks installed.
struct Environment {
    QTemporaryDir root;
    HWND host = nullptr;
    XmlFunctionQt* assigned = nullptr;

    Environment()
    {
        pt::ResetAll();
        pt::SetSettingsRoot(root.path().toStdWString());
        hInstance = platform::RegisterModule(L"Valdrune");
        InstallLanguageResources(hInstance);
        Valdrune::ResetForTests();
        InstallKeyboardLayouts();
        WriteHotkeys();
        Valdrune::Init();
        host = platform::CreateStandInWindow(L"HostMainWindow", L"Host", nullptr);
        pt::SetMainWindowHandle(host);
        SetForegroundWindow(host);
        SetFocus(host);

        auto* profile = new XmlProfileQt();
        profile->SetProperty("name", "Bench");
        profile->SetProperty("time", "1700000000555");
        profile->SetProperty("layout", "QWERTY US");
        Valdrune::AddProfile(profile);
        Valdrune::SetSelectedProfile(profile);
        const QString layoutFile = Valdrune::GetLayoutNames().value("QWERTY US");
        XmlLayoutQt* layout = Valdrune::GetLayouts().value(layoutFile);
        Valdrune::SetCurrentLayout(layout);
        const int skip = layout->GetKeyIdByVirt(kUnassignedKey);
        int made = 0;
        for (int keyId = 0; made < kAssignments; ++keyId) {
            if (keyId == skip)
                continue;
            auto* function = new XmlFunctionQt();
            const QString id = QString("%1").arg(made, 32, 10, QChar('0'));
            function->SetProperty("id", id);
            function->SetProperty("name", QString("Bench %1").arg(made));
            function->SetDependent(FUNCTION_KIND_CONTEXT);
            function->SetForceVi(false);
            Valdrune::AddFunction(function);
            const int virt = layout->GetVirtByKeyId(keyId);
            profile->SetAssignment(keyId, virt < 0 ? 0 : virt, id, 0);
            if (virt == kAssignedKey)
                assigned = function;
            ++made;
        }
        // One tap of the assigned key runs a script.
        QString scriptId;
        Valdrune::GetCustomScripts()->AddScript("Bench tap", "print 1", scriptId);
        RebuildCustomScriptsMap();
        if (assigned) {
            const QString id = assigned->GetId();
            assigned->SetContent(
                QString("<PEXIL_XML_FUNCTION><properties name=\"Bench tap\" version=\"1003\" id=\"%1\" "
                        "time=\"1700000000777\" dependent=\"1108\" forcevi=\"0\"/>"
                        "<input type=\"No modifier\" global=\"1\"><modes><mode name=\"global\"><selection name=\"0\">"
                        "<modifiers name=\"3\"><press name=\"1\"/></modifiers></selection></mode></modes>"
                        "<action mode=\"global\" selection=\"0\" press=\"1\" modifiers=\"3\" group=\"Custom Code\" "
                        "maxscript=\"%2\"/></input></PEXIL_XML_FUNCTION>")
                    .arg(id, scriptId));
        }
        Valdrune::GetOptions()->SetOptionActiveByTitle(
            "general", "Override Existing Max Shortcut if a Shortcut is assigned to key", false);
        EnsureRecipient();
        pt::UseDrivenClock(true);
        InstallHooks();
    }

    ~Environment()
    {
        pt::UseDrivenClock(false);
        UninstallHooks();
        Valdrune::ResetForTests();
    }

    void WriteHotkeys()
    {
        const QString path = root.path() + "/bench.kbdx";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ADSK_KBD>\n");
        const int masks[] = {3, 7, 11, 15, 19, 23, 27, 31};
        int written = 0;
        file.write(QString("  <shortcut fVirt=\"3\" accleleratorKey=\"%1\" actionID=\"0\" actionTableID=\"0\" />\n")
                       .arg(kHostBoundKey)
                       .toUtf8());
        ++written;
        for (int vk = 8; vk < 256 && written < kHostBindings; ++vk) {
            for (int mask : masks) {
                if (written >= kHostBindings)
                    break;
                if ((vk == kAssignedKey || vk == kUnassignedKey || vk == kHostBoundKey) && mask == 3)
                    continue;
                file.write(QString("  <shortcut fVirt=\"%1\" accleleratorKey=\"%2\" actionID=\"%3\" "
                                   "actionTableID=\"0\" />\n")
                               .arg(mask)
                               .arg(vk)
                               .arg(written)
                               .toUtf8());
                ++written;
            }
        }
        file.write("</ADSK_KBD>\n");
        file.close();
        pt::SetKeyboardFile(path.toStdWString());
    }
};

Environment* env = nullptr;

// Lets every worker finish or sleep again, and drops what was posted.
void Settle()
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (mKeyThread && mKeyThread->RunningWorkers() > pt::ClockWaiters() && Clock::now() < deadline)
        std::this_thread::yield();
    QCoreApplication::removePostedEvents(Recipient());
}

// Drains the re-sent copies the hook queued (they run the hook again,
// outside the timing).
void Drain()
{
    platform::PumpInput();
    Settle();
}

LRESULT CallHook(int vk, bool up)
{
    KBDLLHOOKSTRUCT data{DWORD(vk), 0, up ? LLKHF_UP : 0u, GetTickCount(), 0};
    return WinEventHandler(HC_ACTION, up ? WM_KEYUP : WM_KEYDOWN, reinterpret_cast<LPARAM>(&data));
}

void PerEvent(benchmark::State& state, int vk, const char* name)
{
    std::vector<double> samples;
    samples.reserve(100000);
    int events = 0;
    for (auto _ : state) {
        const bool up = events % 2;
        const auto start = Clock::now();
        benchmark::DoNotOptimize(CallHook(vk, up));
        samples.push_back(Micros(Clock::now() - start));
        ++events;
        if (events % 8 == 0) {
            // Four taps make a gesture; the next sequence starts afresh.
            state.PauseTiming();
            Drain();
            pt::AdvanceClock(400);
            Settle();
            state.ResumeTiming();
        }
    }
    Drain();
    pt::AdvanceClock(400);
    Settle();
    const double median = Median(samples);
    const double worst = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    state.counters["median_us"] = median;
    state.counters["max_us"] = worst;
    reportLines.push_back(std::string("hook, ") + name + ": median " + std::to_string(median) + " us per event (max " +
                          std::to_string(worst) + " us), bar " + std::to_string(kEventBarUs) + " us -> " +
                          (median < kEventBarUs ? "within the bar" : "OVER THE BAR"));
}

void BM_Hook_AssignedKey(benchmark::State& state)
{
    PerEvent(state, kAssignedKey, "assigned key");
}
void BM_Hook_UnassignedKey(benchmark::State& state)
{
    PerEvent(state, kUnassignedKey, "unassigned key");
}
void BM_Hook_HostBoundKey(benchmark::State& state)
{
    PerEvent(state, kHostBoundKey, "host-bound key");
}

// Interleaved keys 20 ms apart: taps and holds of assigned keys with and
// without modifiers, unassigned and host-bound keys, workers running.
void BM_Hook_Burst(benchmark::State& state)
{
    const int pattern[][2] = {{kAssignedKey, 0},  {'S', 0},           {kAssignedKey, 1}, {VK_LSHIFT, 0},
                              {'S', 1},           {kUnassignedKey, 0}, {'S', 0},          {VK_LSHIFT, 1},
                              {kHostBoundKey, 0}, {'S', 1},           {kUnassignedKey, 1}, {kHostBoundKey, 1},
                              {'D', 0},           {kAssignedKey, 0},  {'D', 1},          {kAssignedKey, 1}};
    double worst = 0;
    for (auto _ : state) {
        for (const auto& step : pattern) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(CallHook(step[0], step[1] != 0));
            worst = std::max(worst, Micros(Clock::now() - start));
            state.PauseTiming();
            Drain();
            pt::AdvanceClock(20);
            Settle();
            state.ResumeTiming();
        }
    }
    pt::AdvanceClock(2000);
    Settle();
    state.counters["max_us"] = worst;
    reportLines.push_back("hook, burst of interleaved keys 20 ms apart: longest return " + std::to_string(worst) +
                          " us, bar " + std::to_string(kBurstBarUs) + " us -> " +
                          (worst < kBurstBarUs ? "within the bar" : "OVER THE BAR"));
}

// One tap of the assigned key, then the clock moves in 10 ms steps: how far
// past the end of the tap window the variant ran (the worker polls every
// 50 ms), and the wall time from the step that ended the wait to the script
// having run (worker wake-up, the tap message and the execute event).
void BM_TapToExecution(benchmark::State& state)
{
    std::vector<double> pastWindowMs;
    std::vector<double> wallUs;
    for (auto _ : state) {
        state.PauseTiming();
        Drain();
        pt::AdvanceClock(400);
        Settle();
        pt::ClearScriptRuns();
        state.ResumeTiming();
        const DWORD pressed = GetTickCount();
        CallHook(kAssignedKey, false);
        CallHook(kAssignedKey, true);
        platform::PumpInput();
        bool ran = false;
        for (int step = 0; step < 100 && !ran; ++step) {
            const auto start = Clock::now();
            pt::AdvanceClock(10);
            const auto deadline = Clock::now() + std::chrono::seconds(2);
            while (mKeyThread && mKeyThread->RunningWorkers() > pt::ClockWaiters() && Clock::now() < deadline)
                std::this_thread::yield();
            QCoreApplication::sendPostedEvents(Recipient());
            QCoreApplication::sendPostedEvents(Recipient());
            if (!pt::ScriptTexts().empty()) {
                ran = true;
                wallUs.push_back(Micros(Clock::now() - start));
                pastWindowMs.push_back(double(GetTickCount() - pressed) - tapWindowMs.load());
            }
        }
        if (!ran)
            state.SkipWithError("the tapped variant did not run");
    }
    const double median = Median(wallUs);
    state.counters["past_window_ms"] = Median(pastWindowMs);
    state.counters["wall_us"] = median;
    reportLines.push_back("tap window end to executed variant: median " + std::to_string(Median(pastWindowMs)) +
                          " ms of host time past the window (worker polls every 50 ms, clock in 10 ms steps), "
                          "then " + std::to_string(median) + " us wall time to run it (reported, no bar)");
}

BENCHMARK(BM_Hook_AssignedKey)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hook_UnassignedKey)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hook_HostBoundKey)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hook_Burst)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapToExecution)->Iterations(30)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    env = new Environment();
    benchmark::RunSpecifiedBenchmarks();
    delete env;
    benchmark::Shutdown();
    for (const std::string& line : reportLines)
        std::printf("%s\n", line.c_str());
    return 0;
}
