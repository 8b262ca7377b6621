// Time of one call of a cheap published function through the script
// engine's side of a call: the interface and the function found by name,
// the arguments converted to the declared types, the dispatch by id and the
// result converted back, with everything the call made freed. Each kind of
// call apart: Core.SetSnapAngle with one float argument, Core.GetSnapAngle
// without arguments. Each call is timed on its own; the figures are the
// median, the 99th percentile and the worst call over many thousands. Bar:
// under 2 microseconds (median; scripts call these in loops over every
// vertex). Every result is checked against the angle the call before set.
// The program exits non-zero when a figure misses its bar or a call gave a
// wrong result.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "interfaces.h"
#include "pfunctionpublish.h"
#include "pmax_services.h"

namespace {

constexpr double kBarUs = 2.0;
constexpr int kSamples = 200000;

using bench::Figure;
using bench::Figures;
using bench::Microseconds;

// Every call gave the right result and the median stays under the bar.
bool Within(const Figure& f)
{
    return f.samples > 0 && f.Within();
}

void Record(benchmark::State& state, const std::string& name, std::vector<double> us, int wrong)
{
    bench::Record(state, name, std::move(us), kBarUs, false, wrong, "a call gave a wrong result");
}

// One call of function of iface, timed on its own: the time goes into us
// (in microseconds) and the benchmark's iteration time. Whether the call
// succeeded.
bool TimedCall(benchmark::State& state, const std::wstring& iface, const std::wstring& function,
               std::vector<FPValue>& args, FPValue& result, std::vector<double>& us)
{
    std::vector<platform::KeywordArgument> keywords;
    std::wstring error;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = platform::CallPublishedFunction(iface, function, args, keywords, result, error);
    const auto end = std::chrono::steady_clock::now();
    const double t = Microseconds(start, end);
    us.push_back(t);
    state.SetIterationTime(t * 1e-6);
    return ok;
}

// The names come as a script has them (not as declared), so the lookup
// compares ignoring case as it does for every script.
void BM_Bridge_SetSnapAngle(benchmark::State& state)
{
    Valdrune::PublishInterfaces();
    const std::wstring iface = L"core";
    const std::wstring function = L"setSnapAngle";
    std::vector<double> us;
    us.reserve(kSamples);
    int wrong = 0;
    float previous = GetCOREInterface7()->GetSnapAngle();
    int i = 0;
    for (auto _ : state) {
        std::vector<FPValue> args(1);
        // Scripts pass integers and floats; alternate both conversions.
        const float angle = static_cast<float>(i % 90);
        if (i % 2)
            args[0].LoadInt(i % 90);
        else
            args[0].LoadFloat(angle);
        FPValue result;
        const bool ok = TimedCall(state, iface, function, args, result, us);
        if (!ok || result.type != TYPE_FLOAT || result.f != previous || GetCOREInterface7()->GetSnapAngle() != angle)
            ++wrong;
        previous = angle;
        ++i;
    }
    Record(state, "Core.SetSnapAngle <number>", std::move(us), wrong);
}

void BM_Bridge_GetSnapAngle(benchmark::State& state)
{
    Valdrune::PublishInterfaces();
    const std::wstring iface = L"Core";
    const std::wstring function = L"GetSnapAngle";
    std::vector<double> us;
    us.reserve(kSamples);
    int wrong = 0;
    int i = 0;
    for (auto _ : state) {
        const float angle = static_cast<float>(i % 45) + 0.5f;
        GetCOREInterface7()->SetSnapAngle(angle);
        std::vector<FPValue> args;
        FPValue result;
        const bool ok = TimedCall(state, iface, function, args, result, us);
        if (!ok || result.type != TYPE_FLOAT || result.f != angle)
            ++wrong;
        ++i;
    }
    Record(state, "Core.GetSnapAngle()", std::move(us), wrong);
}

BENCHMARK(BM_Bridge_SetSnapAngle)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kSamples);
BENCHMARK(BM_Bridge_GetSnapAngle)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kSamples);

bool PrintFigures()
{
    bool within = true;
    std::printf("Published call through the script bridge, one call at a time (median / 99th percentile / "
                "worst):\n");
    for (const Figure& f : Figures()) {
        std::printf("  %-30s %7zu calls: %6.3f / %6.3f / %8.2f us; bar %.0f us (median) -> %s\n", f.name.c_str(),
                    f.samples, f.median, f.p99, f.worst, kBarUs,
                    f.wrong ? "WRONG RESULT" : Within(f) ? "within the bar" : "OVER THE BAR");
        within = within && Within(f);
    }
    if (Figures().empty()) {
        std::printf("  no figure was taken\n");
        return false;
    }
    return within;
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::RunBenchmarks(&argc, argv))
        return 2;
    return PrintFigures() ? 0 : 1;
}
