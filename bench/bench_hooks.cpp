// What a script key handler registered through the Hooks interface adds to
// one key event of the host's main thread. One auto-repeat of a held key is
// pumped at a time through the stand-in's input (low-level hooks, the
// thread's queue, the keyboard thread hooks, delivery), first with no hook,
// then with the handler installed by Hooks.SetKeyboardHook; the handler's
// own script work (the same function called directly with the same
// arguments) is timed apart. Added cost = with - without - the script's own
// work, in medians; the worst events are printed too. Bar: under 10
// microseconds. Every event is checked: the handler must have run (it
// writes the key it got) and the key must have reached the window. The program exits
// non-zero when the figure misses its bar or an event went wrong.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "ihooks.h"
#include "interfaces.h"
#include "pmax_script.h"
#include "testcontrol.h"

namespace {

namespace pt = platform::test;

constexpr double kBarUs = 10.0;
constexpr int kSamples = 20000;

struct Series {
    std::vector<double> us;
    int wrong = 0;
    double Median() const { return Sorted()[us.size() / 2]; }
    double Worst() const { return Sorted().back(); }
    std::vector<double> Sorted() const
    {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        if (s.empty())
            s.push_back(0);
        return s;
    }
};

Series without;
Series with;
Series scriptOnly;

using bench::Microseconds;

HWND Prepare()
{
    Valdrune::PublishInterfaces();
    Valdrune::ReleaseHooks();
    pt::ResetAll();
    const HWND main = GetCOREInterface()->GetMAXHWnd();
    SetFocus(main);
    ExecuteMAXScriptScript(L"lastKey = 0\nfn benchKey flags vk = (lastKey = vk; false)");
    pt::PressKey('A'); // held from here on: every event below is a repeat
    platform::PumpInput();
    return main;
}

// One repeat of the held key, pumped; whether it reached the window.
bool OneEvent(Series& series, benchmark::State& state)
{
    pt::ClearDeliveredMessages();
    pt::PressKey('A');
    const auto start = std::chrono::steady_clock::now();
    platform::PumpInput();
    const auto end = std::chrono::steady_clock::now();
    const double t = Microseconds(start, end);
    series.us.push_back(t);
    state.SetIterationTime(t * 1e-6);
    return pt::DeliveredMessages(nullptr).size() == 1;
}

void BM_KeyEvent_NoHook(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        if (!OneEvent(without, state))
            ++without.wrong;
    }
}

void BM_KeyEvent_ScriptHandler(benchmark::State& state)
{
    Prepare();
    FPValue ok;
    ExecuteMAXScriptScript(L"Hooks.SetKeyboardHook true eventHandler:benchKey", false, &ok);
    if (!(ok.type == TYPE_BOOL && ok.b)) {
        state.SkipWithError("the hook was not installed");
        ++with.wrong;
        return;
    }
    FPValue zero;
    zero.LoadInt(0);
    for (auto _ : state) {
        platform::SetScriptGlobal(L"lastKey", zero);
        const bool delivered = OneEvent(with, state);
        // The handler ran for this event: it wrote the key.
        if (!delivered || platform::GetScriptGlobal(L"lastKey").i != 'A')
            ++with.wrong;
    }
    Valdrune::ReleaseHooks();
}

void BM_ScriptHandlerAlone(benchmark::State& state)
{
    Prepare();
    const FPValue handler = platform::GetScriptGlobal(L"benchKey");
    std::vector<FPValue> args(2);
    args[0].LoadInt(0x401E0001);
    args[1].LoadInt('A');
    for (auto _ : state) {
        FPValue result;
        std::wstring error;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = platform::CallScriptFunction(handler, args, {}, {}, result, error);
        const auto end = std::chrono::steady_clock::now();
        const double t = Microseconds(start, end);
        scriptOnly.us.push_back(t);
        state.SetIterationTime(t * 1e-6);
        if (!ok || platform::GetScriptGlobal(L"lastKey").i != 'A')
            ++scriptOnly.wrong;
    }
}

BENCHMARK(BM_KeyEvent_NoHook)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kSamples);
BENCHMARK(BM_KeyEvent_ScriptHandler)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kSamples);
BENCHMARK(BM_ScriptHandlerAlone)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kSamples);

bool PrintFigures()
{
    if (without.us.empty() || with.us.empty() || scriptOnly.us.empty()) {
        std::printf("no figure was taken\n");
        return false;
    }
    const double added = with.Median() - without.Median() - scriptOnly.Median();
    const bool right = without.wrong == 0 && with.wrong == 0 && scriptOnly.wrong == 0;
    std::printf("One key event of the host's main thread (median / worst over %zu events):\n", with.us.size());
    std::printf("  without a hook                %8.3f / %8.2f us\n", without.Median(), without.Worst());
    std::printf("  with the script key handler   %8.3f / %8.2f us\n", with.Median(), with.Worst());
    std::printf("  the handler's own script work %8.3f / %8.2f us\n", scriptOnly.Median(), scriptOnly.Worst());
    std::printf("  added by the Hooks interface  %8.3f us (median); bar %.0f us -> %s\n", added, kBarUs,
                !right ? "WRONG EVENT" : added < kBarUs ? "within the bar" : "OVER THE BAR");
    return right && added < kBarUs;
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::RunBenchmarks(&argc, argv))
        return 2;
    return PrintFigures() ? 0 : 1;
}
