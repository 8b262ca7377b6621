// Figures of the core store: the start-up load over a large settings folder
// and the profile-wide macro repair, each run timed on its own; the figures
// are the median and the worst run, and the bar holds for both. The program
// exits non-zero when a figure misses its bar or the repairs did not happen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <vector>

#include "bench_figures.h"
#include "bench_settings.h"
#include "kcatalogue.h"
#include "kfunctions.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"
#include "kxmlwheeleventsqt.h"
#include "pcatalogue.h"
#include "testcontrol.h"

using namespace ValdruneQt;
using bench::Hex;
using bench::Write;

namespace {

constexpr int kShortcuts = 1000;
constexpr int kVariants = 50;
constexpr int kProfiles = 50;
constexpr int kWheelEventSets = 10;
constexpr int kInitRuns = 9;
constexpr int kFixRuns = 15;

// The number of runs of each figure: its own, or the one named by
// VALDRUNE_BENCH_SAMPLES for a reduced run (instruction counts under
// valgrind), which says so under its figure.
int Runs(int own)
{
    const int reduced = qEnvironmentVariableIntValue("VALDRUNE_BENCH_SAMPLES");
    return reduced > 0 ? reduced : own;
}

struct Spread {
    double median = 0;
    double worst = 0;
};

Spread SpreadOf(std::vector<double> runs)
{
    Spread spread;
    if (runs.empty())
        return spread;
    std::sort(runs.begin(), runs.end());
    spread.median = runs[runs.size() / 2];
    spread.worst = runs.back();
    return spread;
}

const char* Reduced()
{
    return qEnvironmentVariableIntValue("VALDRUNE_BENCH_SAMPLES") > 0 ? " (a reduced run: too few runs for the bar)"
                                                                       : "";
}


// One shortcut of kVariants variants over the host's macros.
QByteArray ShortcutText(int n)
{
    static const char* const modes[] = {"vertex", "edge", "polygon", "border", "element", "global", "objects"};
    static const int masks[] = {3, 7, 11, 15, 19, 23, 27, 31};
    QString actions;
    for (int v = 0; v < kVariants; ++v) {
        const int macro = (n + v) % 120;
        actions += QStringLiteral("        <action mode=\"%1\" selection=\"%2\" press=\"%3\" modifiers=\"%4\" "
                                  "group=\"Main UI\" category=\"Tools\" action=\"Macro %5\" macroId=\"%5\" "
                                  "macroCategory=\"Tools\" macroName=\"M%5\" macroInternalCategory=\"Tools\" "
                                  "macroFileName=\"Macro_Tools\"/>\n")
                       .arg(modes[v % 7])
                       .arg(v / 7 % 4)
                       .arg(v % 4 + 1)
                       .arg(masks[v / 28 % 8])
                       .arg(macro);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PEXIL_XML_FUNCTION>\n"
                          "    <properties name=\"Shortcut %1\" version=\"1003\" id=\"%2\" time=\"17%1\" "
                          "dependent=\"1108\" forcevi=\"0\"/>\n    <input type=\"Editable Poly\">\n%3    </input>\n"
                          "</PEXIL_XML_FUNCTION>\n")
        .arg(n)
        .arg(Hex(n))
        .arg(actions)
        .toUtf8();
}

QByteArray ProfileText(int n, int keys)
{
    QString assignments;
    for (int k = 1; k <= keys; ++k)
        assignments += QStringLiteral("    <assignment key_id=\"%1\" virt=\"%1\" function=\"%2\" open=\"0\"/>\n")
                           .arg(k)
                           .arg(Hex((n * 7 + k) % kShortcuts));
    return bench::ProfileText(QStringLiteral("Profile %1").arg(n), QStringLiteral("16%1").arg(n), assignments);
}

struct Settings {
    QTemporaryDir root;

    Settings()
    {
        bench::StartHost(root.path());
        platform::test::FillFullHostCatalogue();
        // Macros "M0".."M119" whose ids differ from the stored ones by one
        // slot, so that every variant needs a look-up.
        for (int m = 0; m < 120; ++m)
            platform::test::AddMacro(L"Tools", (L"M" + std::to_wstring(m)), L"Macro " + std::to_wstring(m),
                                     L"Macro " + std::to_wstring(m), L"", L"Tools", L"/host/Macro_Tools.mcr");
        for (int n = 0; n < kShortcuts; ++n)
            Write(Valdrune::GetFunctionsDir() + "/" + Hex(n) + ".xml", ShortcutText(n));
        for (int n = 0; n < kProfiles; ++n)
            Write(Valdrune::GetProfilesDir() + "/" + Hex(n) + ".xml", ProfileText(n, 100));
        QString set = XmlWheelEventsQt::Template();
        for (int n = 0; n < kWheelEventSets; ++n)
            Write(Valdrune::GetWheelEventsDir() + "/" + Hex(n) + ".xml",
                  QString(set).replace("name=\"Official WheelEvents\"",
                                       QStringLiteral("name=\"Set %1\" time=\"15%1\"").arg(n))
                      .toUtf8());
    }
};

bool& Failed()
{
    static bool failed = false;
    return failed;
}

Settings& Shared()
{
    static Settings* settings = new Settings;
    return *settings;
}

void BM_InitLargeSettings(benchmark::State& state)
{
    Shared();
    std::vector<double> runs;
    for (auto _ : state) {
        Valdrune::ResetForTests();
        // The memory the previous run freed is given back first, so that
        // the allocator's clean-up is not counted as loading time.
        malloc_trim(0);
        const auto start = std::chrono::steady_clock::now();
        Valdrune::Init();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runs.push_back(seconds);
        std::printf("  Init run: %.3f s\n", seconds);
        benchmark::DoNotOptimize(Valdrune::GetFunctionsList()->size());
    }
    const int documents = Valdrune::GetFunctionsList()->size() + Valdrune::GetProfilesList()->size() +
                          Valdrune::GetWheelEventsList()->size();
    const Spread spread = SpreadOf(runs);
    state.counters["documents"] = documents;
    state.counters["median_s"] = spread.median;
    state.counters["worst_s"] = spread.worst;
    const bool within = documents == kShortcuts + kProfiles + kWheelEventSets && spread.worst < 1.0;
    std::printf("Init: %d shortcuts of %d variants, %d profiles, %d wheel-event sets, %zu runs: median %.3f s, "
                "worst %.3f s (%.1f us per document at the median; bar 1 s, median and worst)%s -> %s\n",
                Valdrune::GetFunctionsList()->size(), kVariants, Valdrune::GetProfilesList()->size(),
                Valdrune::GetWheelEventsList()->size(), runs.size(), spread.median, spread.worst,
                spread.median * 1e6 / std::max(documents, 1), Reduced(),
                documents != kShortcuts + kProfiles + kWheelEventSets ? "DOCUMENTS MISSING"
                : within                                                ? "within the bar"
                                                                        : "OVER THE BAR");
    if (!within)
        Failed() = true;
}

// Counts the macro references of the variants of every shortcut assigned
// to a key of the profile: fine ones (the host knows the stored id and its
// text is the stored action text, as the repair tests) and stale ones.
struct ReferenceCount {
    int fine = 0;
    int stale = 0;
};

ReferenceCount CountReferences(XmlProfileQt* profile)
{
    ReferenceCount count;
    if (!profile)
        return count;
    static const char* const modes[] = {"vertex", "edge", "polygon", "border", "element", "global", "objects"};
    static const int masks[] = {3, 7, 11, 15, 19, 23, 27, 31};
    MacroDir& dir = GetMacroScriptDir();
    for (int key : profile->GetAssignedKeys()) {
        XmlFunctionQt* function = Valdrune::GetFunctionById(profile->GetFunctionOfKey(key));
        if (!function)
            continue;
        for (int v = 0; v < kVariants; ++v) {
            QString action, category, name, internal, file;
            int macroId = -1;
            if (!function->GetMacro("Editable Poly", modes[v % 7], v / 7 % 4, v % 4 + 1, masks[v / 28 % 8], action,
                                    macroId, category, name, internal, file))
                continue;
            const MacroID id = static_cast<MacroID>(macroId & 0xFFFF);
            MacroEntry* macro = dir.ValidID(id) ? dir.GetMacro(id) : nullptr;
            if (macro && GetMacroText(macro) == action)
                ++count.fine;
            else
                ++count.stale;
        }
    }
    return count;
}

void BM_FixProfileMacros(benchmark::State& state)
{
    Shared();
    Valdrune::ResetForTests();
    Valdrune::Init();
    noVerbosityCached.store(true); // the report itself is not measured
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    std::vector<double> runs;
    bool repairsMissing = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Every run starts from the stale references on disk.
        Valdrune::ResetForTests();
        Valdrune::Init();
        noVerbosityCached.store(true);
        profile = Valdrune::GetSelectedProfile();
        const ReferenceCount before = CountReferences(profile);
        if (before.stale == 0)
            repairsMissing = true; // nothing to repair: the figure would mean nothing
        malloc_trim(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        Valdrune::FixProfileMacros();
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The repairs happened: every stale reference of the profile's
        // shortcuts now names the host's macro (none of them is missing or
        // duplicated in the catalogue).
        state.PauseTiming();
        const ReferenceCount after = CountReferences(profile);
        if (after.stale != 0 || after.fine != before.stale + before.fine)
            repairsMissing = true;
        std::printf("  FixProfileMacros run: %.1f ms; %d stale references before, %d left after, %d fine after\n",
                    runs.back() * 1e3, before.stale, after.stale, after.fine);
        state.ResumeTiming();
    }
    const int keys = profile ? profile->GetAssignedKeys().size() : 0;
    state.counters["keys"] = keys;
    const Spread spread = SpreadOf(runs);
    state.counters["median_ms"] = spread.median * 1e3;
    state.counters["worst_ms"] = spread.worst * 1e3;
    const bool within = !runs.empty() && spread.worst < 0.1 && !repairsMissing;
    std::printf("FixProfileMacros: %d keys of %d variants each, %zu runs: median %.1f ms, worst %.1f ms (bar 100 ms, "
                "median and worst)%s%s -> %s\n",
                keys, kVariants, runs.size(), spread.median * 1e3, spread.worst * 1e3,
                repairsMissing ? ", REPAIRS MISSING" : ", every stale reference repaired", Reduced(),
                within ? "within the bar" : "OVER THE BAR");
    if (!within)
        Failed() = true;
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_InitLargeSettings", BM_InitLargeSettings)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Runs(kInitRuns));
    benchmark::RegisterBenchmark("BM_FixProfileMacros", BM_FixProfileMacros)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Runs(kFixRuns));
    if (!bench::RunBenchmarks(&argc, argv))
        return 2;
    Valdrune::ResetForTests();
    return Failed() ? 1 : 0;
}
