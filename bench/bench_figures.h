// The figures the bench programs take and print: times of one run (in
// milliseconds) with their median and worst against a bar, and times of one
// call (in microseconds) with their median, 99th percentile and worst. Each
// program includes it; the programs run their benchmarks, and print and
// judge their figures, with it.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

// Windows are made on the offscreen platform unless QT_QPA_PLATFORM names
// one; called before the application object is made.
inline void UseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Whether the command line may hold only Google Benchmark's own arguments.
enum class Arguments { Checked, Unchecked };

// Runs the benchmarks the command line selects, then shuts the library
// down. With Arguments::Checked an argument the library does not know is
// reported and nothing runs: false (the program exits with 2).
inline bool RunBenchmarks(int* argc, char** argv, Arguments arguments = Arguments::Checked)
{
    benchmark::Initialize(argc, argv);
    if (arguments == Arguments::Checked && benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

inline double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Microseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// What a figure without a single run says: nothing to judge, or a miss.
enum class NoRuns { Pass, Miss };

// Prints one figure of times in milliseconds (runs, median, worst, bar) and
// whether the worst run (and so the median too) stays under the bar.
// nameWidth and runsWidth line the columns up for the program's names.
inline bool Report(const char* name, std::vector<double> samples, double bar, NoRuns noRuns = NoRuns::Pass,
                   int nameWidth = 34, int runsWidth = 4)
{
    if (samples.empty()) {
        if (noRuns == NoRuns::Pass)
            return true;
        std::printf("%-*s no runs  bar %6.0f ms  MISSED\n", nameWidth, name, bar);
        return false;
    }
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    const double worst = samples.back();
    const bool ok = median < bar && worst < bar;
    std::printf("%-*s runs %*zu  median %8.2f ms  worst %8.2f ms  bar %6.0f ms  %s\n", nameWidth, name, runsWidth,
                samples.size(), median, worst, bar, ok ? "ok" : "MISSED");
    return ok;
}

// The closing line of a program whose runs check the work they timed;
// whether the work was done.
inline bool WorkDone(bool workChecked)
{
    if (!workChecked)
        std::printf("the work was not done as expected\n");
    return workChecked;
}

// One figure of times in milliseconds, for ReportRuns.
struct Runs {
    const char* name;
    const std::vector<double>& samples;
    double bar;
};

// Prints every figure in order (a miss does not stop the others), then the
// closing line on the work; whether every figure stays under its bar and
// the work was done. The columns and empty figures as in Report.
inline bool ReportRuns(std::initializer_list<Runs> figures, bool workChecked, NoRuns noRuns = NoRuns::Pass,
                       int nameWidth = 34, int runsWidth = 4)
{
    bool ok = true;
    for (const Runs& figure : figures)
        ok = Report(figure.name, figure.samples, figure.bar, noRuns, nameWidth, runsWidth) && ok;
    return WorkDone(workChecked) && ok;
}

// The figures of one kind of call, each call timed on its own.
struct Figure {
    std::string name;
    std::size_t samples = 0;
    double median = 0;
    double p99 = 0;
    double worst = 0;
    double bar = 0;
    bool tailCounts = false; // the bar holds for the 99th percentile as well
    int wrong = 0;
    bool Within() const { return wrong == 0 && median < bar && (!tailCounts || p99 < bar); }
};

inline std::vector<Figure>& Figures()
{
    static std::vector<Figure> figures;
    return figures;
}

// Takes the figures of the calls timed (us, in microseconds) into Figures()
// and the benchmark's counters; a call with a wrong result fails the
// benchmark with wrongMessage.
inline void Record(benchmark::State& state, const std::string& name, std::vector<double> us, double bar,
                   bool tailCounts, int wrong, const char* wrongMessage)
{
    Figure f;
    f.name = name;
    f.samples = us.size();
    f.bar = bar;
    f.tailCounts = tailCounts;
    f.wrong = wrong;
    if (!us.empty()) {
        std::sort(us.begin(), us.end());
        f.median = us[us.size() / 2];
        f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        f.worst = us.back();
    }
    state.counters["median_us"] = f.median;
    state.counters["p99_us"] = f.p99;
    state.counters["worst_us"] = f.worst;
    if (wrong)
        state.SkipWithError(wrongMessage);
    Figures().push_back(f);
}

} // namespace bench
