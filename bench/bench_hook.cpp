// The keyboard hook's cost per event, with a profile of 105 assignments and
// a host hotkey file of 1,000 bindings ("override" off, so every key-down
// also asks the hotkey file): for an assigned key, an unassigned key and a
// key the host binds, key-downs and key-ups apart, and for the assigned key
// the first key-down of a gesture apart from the further taps. Each figure
// is a median, 99th percentile and maximum over at least 10,000 events.
// Bars: median key-down under 2 microseconds, no return over 1 millisecond.
// Then the longest return in a burst of interleaved keys 20 ms apart, the
// worker running (bar 1 millisecond). Last, reported: the delay from the end
// of the tap window to the executed variant. The program exits non-zero when
// a figure misses its bar.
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

#include "bench_figures.h"
#include "bench_settings.h"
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
constexpr int kEventsPerFigure = 10000;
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
        bench::StartHost(root.path());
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

// Counts the tap messages the worker and the hook post (each a check that
// the gestures really happened), and drops every message.
class TapCounter : public QObject {
public:
    int taps = 0;     // WM_KEY_TAP messages
    int tapCount = 0; // the sum of their tap counts
    bool consume = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == EventWMWithParameters::EventType) {
            auto* message = static_cast<EventWMWithParameters*>(event);
            if (message->code == WM_KEY_TAP) {
                ++taps;
                tapCount += message->value1.toInt();
            }
            return consume;
        }
        return false;
    }
};

TapCounter* counter = nullptr;
bool missedABar = false;

// Lets the worker finish its look and sleep again, and delivers what was
// posted to the counter.
void Settle()
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (mKeyThread && mKeyThread->RunningWorkers() > pt::ClockWaiters() && Clock::now() < deadline)
        std::this_thread::yield();
    QCoreApplication::sendPostedEvents(Recipient(), EventWMWithParameters::EventType);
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

LRESULT TimedCall(int vk, bool up, std::vector<double>& samples)
{
    const auto start = Clock::now();
    const LRESULT result = CallHook(vk, up);
    samples.push_back(Micros(Clock::now() - start));
    return result;
}

const char* Verdict(bool within)
{
    if (!within)
        missedABar = true;
    return within ? "within" : "OVER THE BAR";
}

// Median (bar 2 us for key-downs), 99th percentile and maximum (bar 1 ms) of
// one kind of call.
void Report(const std::string& name, std::vector<double> samples, bool keyDown)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n ? samples[n / 2] : 0;
    const double p99 = n ? samples[std::min(n - 1, (n * 99 + 99) / 100 - 1)] : 0;
    const double worst = n ? samples.back() : 0;
    char line[512];
    if (keyDown)
        std::snprintf(line, sizeof line,
                      "%s: median %.3f us (bar %.0f us: %s), p99 %.3f us, max %.1f us (bar %.0f us: %s), %zu events",
                      name.c_str(), median, kEventBarUs, Verdict(median < kEventBarUs), p99, worst, kBurstBarUs,
                      Verdict(worst < kBurstBarUs), n);
    else
        std::snprintf(line, sizeof line,
                      "%s: median %.3f us (reported), p99 %.3f us, max %.1f us (bar %.0f us: %s), %zu events",
                      name.c_str(), median, p99, worst, kBurstBarUs, Verdict(worst < kBurstBarUs), n);
    reportLines.push_back(line);
    if (n < std::size_t(kEventsPerFigure)) {
        missedABar = true;
        reportLines.push_back("  fewer events than " + std::to_string(kEventsPerFigure) + ": OVER THE BAR");
    }
}

// The assigned key in gestures of two taps: the first key-down begins a
// sequence, the second adds a tap; the worker posts the gesture once the
// tap window has passed (the clock moves on between gestures, untimed).
void BM_Hook_AssignedKey(benchmark::State& state)
{
    std::vector<double> first, further, ups;
    first.reserve(kEventsPerFigure);
    further.reserve(kEventsPerFigure);
    ups.reserve(2 * kEventsPerFigure);
    int gestures = 0;
    bool allSwallowed = true;
    counter->taps = counter->tapCount = 0;
    for (auto _ : state) {
        allSwallowed &= TimedCall(kAssignedKey, false, first) == -1;
        allSwallowed &= TimedCall(kAssignedKey, true, ups) == -1;
        allSwallowed &= TimedCall(kAssignedKey, false, further) == -1;
        allSwallowed &= TimedCall(kAssignedKey, true, ups) == -1;
        ++gestures;
        state.PauseTiming();
        Drain();
        pt::AdvanceClock(400);
        Settle();
        state.ResumeTiming();
    }
    std::vector<double> downs = first;
    downs.insert(downs.end(), further.begin(), further.end());
    Report("hook, assigned key, key-down", downs, true);
    Report("hook, assigned key, key-down, first of a gesture", first, true);
    Report("hook, assigned key, key-down, further tap", further, true);
    Report("hook, assigned key, key-up", ups, false);
    const bool posted = counter->taps == gestures && counter->tapCount == 2 * gestures;
    reportLines.push_back("  check: " + std::to_string(counter->taps) + " tap messages for " +
                          std::to_string(gestures) + " gestures of 2 taps, every event swallowed: " +
                          (posted && allSwallowed ? "yes" : "NO"));
    if (!posted || !allSwallowed) {
        missedABar = true;
        state.SkipWithError("the gestures were not all posted");
    }
}

// A key that passes to the host (unassigned, or bound by the host).
void PassingKey(benchmark::State& state, int vk, const std::string& name)
{
    std::vector<double> downs, ups;
    downs.reserve(kEventsPerFigure);
    ups.reserve(kEventsPerFigure);
    bool allPassed = true;
    int calls = 0;
    for (auto _ : state) {
        allPassed &= TimedCall(vk, false, downs) != -1;
        allPassed &= TimedCall(vk, true, ups) != -1;
        if (++calls % 64 == 0) {
            state.PauseTiming();
            Drain();
            state.ResumeTiming();
        }
    }
    Drain();
    Report("hook, " + name + ", key-down", downs, true);
    Report("hook, " + name + ", key-up", ups, false);
    counter->taps = 0;
    pt::AdvanceClock(400);
    Settle();
    const bool ok = allPassed && counter->taps == 0;
    reportLines.push_back(std::string("  check: every event passed to the host, nothing counted: ") +
                          (ok ? "yes" : "NO"));
    if (!ok) {
        missedABar = true;
        state.SkipWithError("the key did not pass");
    }
}

void BM_Hook_UnassignedKey(benchmark::State& state)
{
    PassingKey(state, kUnassignedKey, "unassigned key");
}
void BM_Hook_HostBoundKey(benchmark::State& state)
{
    PassingKey(state, kHostBoundKey, "host-bound key");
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
    char line[256];
    std::snprintf(line, sizeof line, "hook, burst of interleaved keys 20 ms apart: longest return %.1f us (bar %.0f us: %s)",
                  worst, kBurstBarUs, Verdict(worst < kBurstBarUs));
    reportLines.push_back(line);
}

// One tap of the assigned key, then the clock moves in 10 ms steps: how far
// past the end of the tap window the variant ran (the worker polls every
// 50 ms), and the wall time from the step that ended the wait to the script
// having run (worker wake-up, the tap message and the execute event).
void BM_TapToExecution(benchmark::State& state)
{
    std::vector<double> pastWindowMs;
    std::vector<double> wallUs;
    counter->consume = false; // the tap messages run their variant here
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
    counter->consume = true;
    const double median = Median(wallUs);
    state.counters["past_window_ms"] = Median(pastWindowMs);
    state.counters["wall_us"] = median;
    reportLines.push_back("tap window end to executed variant: median " + std::to_string(Median(pastWindowMs)) +
                          " ms of host time past the window (worker polls every 50 ms, clock in 10 ms steps), "
                          "then " + std::to_string(median) + " us wall time to run it (reported, no bar)");
}

BENCHMARK(BM_Hook_AssignedKey)->Iterations(kEventsPerFigure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hook_UnassignedKey)->Iterations(kEventsPerFigure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hook_HostBoundKey)->Iterations(kEventsPerFigure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hook_Burst)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapToExecution)->Iterations(30)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    env = new Environment();
    counter = new TapCounter();
    Recipient()->installEventFilter(counter);
    benchmark::RunSpecifiedBenchmarks();
    Recipient()->removeEventFilter(counter);
    delete counter;
    delete env;
    benchmark::Shutdown();
    for (const std::string& line : reportLines)
        std::printf("%s\n", line.c_str());
    if (missedABar)
        std::printf("bench_hook: a figure missed its bar\n");
    return missedABar ? 1 : 0;
}
