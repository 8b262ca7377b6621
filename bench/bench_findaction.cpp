// Time of one variant lookup (FindAction), each kind of call apart:
//   - cold after a load: the first lookup on a freshly read shortcut (it
//     builds the lookup index);
//   - cold after an edit: the first lookup after an edit of a variant (the
//     index is built again);
//   - warm: a lookup on an index that is up to date.
// On a shortcut with every variant filled (5 inputs x 8 modes x 4 selections
// x 8 masks x 4 presses = 5,120 variants) and on one of 1,000 variants. Each
// call is timed on its own; the figures are the median, the 99th percentile
// and the worst call. Bars: a cold lookup under 1 ms (median and 99th
// percentile; the worst call is shown, on a shared machine it also holds
// the scheduler's pauses), a warm one under 10 microseconds (median). Every lookup is checked against
// the variant it must find. The program exits non-zero when a figure misses
// its bar or a lookup found the wrong variant.
#include <QBuffer>
#include <QCoreApplication>
#include <QtGlobal>
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "kxmlfunctionqt.h"

namespace {

constexpr double kColdBarUs = 1000.0;
constexpr double kWarmBarUs = 10.0;
constexpr int kLoadSamples = 1000;
constexpr int kEditSamples = 5000;
constexpr int kWarmSamples = 200000;

struct Key {
    QString input;
    QString mode;
    int selection;
    int press;
    int modifiers;
    int actionId;
};

const QStringList kInputs = {"Editable Poly", "Edit Poly", "Unwrap UVW", "No modifier", "Override Mode"};
const QStringList kModes = {"global", "objects", "vertex", "edge", "border", "polygon", "element", "default"};
const int kMasks[] = {3, 7, 11, 15, 19, 23, 27, 31};

// A shortcut with the given inputs x modes x selections x masks x presses,
// each variant with its tree path and a host action, in the shape the
// editor writes: per input the variant tree, then the actions.
struct Shortcut {
    QByteArray bytes;
    QVector<Key> keys; // in a scattered order
};

Shortcut Make(int inputs, int modes, int selections, int masks, int presses)
{
    Shortcut s;
    QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_FUNCTION>\n"
                   "    <properties name=\"Bench\" version=\"1003\" id=\"0123456789abcdef0123456789abcdef\" "
                   "time=\"1\" dependent=\"1108\" forcevi=\"0\"/>\n";
    int id = 0;
    for (int i = 0; i < inputs; ++i) {
        text += QString("    <input type=\"%1\">\n        <modes>\n").arg(kInputs[i]);
        for (int m = 0; m < modes; ++m) {
            text += QString("            <mode name=\"%1\">\n").arg(kModes[m]);
            for (int sel = 0; sel < selections; ++sel) {
                text += QString("                <selection name=\"%1\">\n").arg(sel);
                for (int k = 0; k < masks; ++k) {
                    text += QString("                    <modifiers name=\"%1\">\n").arg(kMasks[k]);
                    for (int p = 1; p <= presses; ++p)
                        text += QString("                        <press name=\"%1\"/>\n").arg(p);
                    text += "                    </modifiers>\n";
                }
                text += "                </selection>\n";
            }
            text += "            </mode>\n";
        }
        text += "        </modes>\n";
        for (int m = 0; m < modes; ++m)
            for (int sel = 0; sel < selections; ++sel)
                for (int k = 0; k < masks; ++k)
                    for (int p = 1; p <= presses; ++p) {
                        ++id;
                        text += QString("        <action mode=\"%1\" selection=\"%2\" press=\"%3\" modifiers=\"%4\" "
                                        "group=\"Main UI\" category=\"Tools\" action=\"Action %5\" tableId=\"1\" "
                                        "actionId=\"%5\"/>\n")
                                    .arg(kModes[m])
                                    .arg(sel)
                                    .arg(p)
                                    .arg(kMasks[k])
                                    .arg(id);
                        s.keys.append(Key{kInputs[i], kModes[m], sel, p, kMasks[k], id});
                    }
        text += "    </input>\n";
    }
    text += "</PEXIL_XML_FUNCTION>\n";
    s.bytes = text.toUtf8();
    // Visit the keys in a scattered order, so no lookup profits from the last.
    QVector<Key> scattered;
    const int n = s.keys.size();
    for (int i = 0, j = 0; i < n; ++i, j = (j + 7919) % n)
        scattered.append(s.keys[j]);
    s.keys = scattered;
    return s;
}

std::unique_ptr<ValdruneQt::XmlFunctionQt> Load(const Shortcut& s)
{
    QByteArray bytes = s.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return std::make_unique<ValdruneQt::XmlFunctionQt>("bench.xml", &buffer);
}

const Shortcut& EveryVariant()
{
    // 5 inputs, all 8 modes, selections 0 to 3, the eight masks, 4 presses.
    static const Shortcut s = Make(5, 8, 4, 8, 4);
    return s;
}

const Shortcut& Thousand()
{
    // 5 inputs x 5 modes x 4 selections x 5 masks x 2 presses = 1,000 actions.
    static const Shortcut s = Make(5, 5, 4, 5, 2);
    return s;
}

// True when the node is the variant of the key (its own id).
bool IsVariantOf(const QDomNode& node, const Key& key)
{
    return !node.isNull() && node.toElement().attribute("actionId").toInt() == key.actionId;
}

// One timed lookup, in microseconds.
double TimedLookup(const ValdruneQt::XmlFunctionQt& doc, const Key& k, bool& right)
{
    const auto start = std::chrono::steady_clock::now();
    const QDomNode action = doc.FindAction(k.input, k.mode, k.selection, k.press, k.modifiers);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(action);
    right = IsVariantOf(action, k);
    return bench::Microseconds(start, end);
}

// One timed lookup of k as a benchmark's iteration: its time goes into us
// and the iteration time, a wrong answer into wrong.
void TimedStep(benchmark::State& state, const ValdruneQt::XmlFunctionQt& doc, const Key& k, std::vector<double>& us,
               int& wrong)
{
    bool right = false;
    const double t = TimedLookup(doc, k, right);
    us.push_back(t);
    state.SetIterationTime(t * 1e-6);
    wrong += right ? 0 : 1;
}

using bench::Figure;
using bench::Figures;

void Record(benchmark::State& state, const std::string& name, std::vector<double> us, double bar, bool tailCounts,
            int wrong)
{
    bench::Record(state, name, std::move(us), bar, tailCounts, wrong, "a lookup found the wrong variant");
}

// The first lookup on a freshly read document; the read is not timed.
void ColdAfterLoad(benchmark::State& state, const Shortcut& s, const std::string& name)
{
    std::vector<double> us;
    us.reserve(kLoadSamples);
    int wrong = 0;
    int i = 0;
    for (auto _ : state) {
        std::unique_ptr<ValdruneQt::XmlFunctionQt> doc = Load(s);
        TimedStep(state, *doc, s.keys[i], us, wrong);
        i = (i + 1) % s.keys.size();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    Record(state, name, std::move(us), kColdBarUs, true, wrong);
}

// The first lookup after an edit of another variant (its group written,
// each time with a new value); the edit is not timed.
void ColdAfterEdit(benchmark::State& state, const Shortcut& s, const std::string& name)
{
    std::unique_ptr<ValdruneQt::XmlFunctionQt> doc = Load(s);
    std::vector<double> us;
    us.reserve(kEditSamples);
    int wrong = 0;
    int i = 0;
    int edits = 0;
    const int n = s.keys.size();
    for (auto _ : state) {
        const Key& e = s.keys[(i + n / 2) % n];
        if (!doc->SetActionGroup(e.input, e.mode, e.selection, e.press, e.modifiers,
                                 QString("Group %1").arg(edits++)))
            ++wrong;
        TimedStep(state, *doc, s.keys[i], us, wrong);
        i = (i + 1) % n;
    }
    // The edits happened: the last edited variant holds the last value.
    const Key& last = s.keys[(i - 1 + n / 2 + n) % n];
    QString group;
    if (edits > 0 && (!doc->GetActionGroup(last.input, last.mode, last.selection, last.press, last.modifiers, group) ||
                      group != QString("Group %1").arg(edits - 1)))
        ++wrong;
    Record(state, name, std::move(us), kColdBarUs, true, wrong);
}

void Warm(benchmark::State& state, const Shortcut& s, const std::string& name)
{
    std::unique_ptr<ValdruneQt::XmlFunctionQt> doc = Load(s);
    // The first lookup builds the index; the ones timed are the later ones.
    bool right = false;
    TimedLookup(*doc, s.keys[0], right);
    std::vector<double> us;
    us.reserve(kWarmSamples);
    int wrong = right ? 0 : 1;
    int i = 0;
    const int n = s.keys.size();
    for (auto _ : state) {
        TimedStep(state, *doc, s.keys[i], us, wrong);
        i = (i + 1 == n) ? 0 : i + 1;
    }
    Record(state, name, std::move(us), kWarmBarUs, false, wrong);
}

// The number of calls of each kind: the figures' own, or the one named by
// VALDRUNE_BENCH_SAMPLES for a reduced run (instruction counts under
// valgrind); a reduced run says so under its figures.
int Samples(int own)
{
    const int reduced = qEnvironmentVariableIntValue("VALDRUNE_BENCH_SAMPLES");
    return reduced > 0 ? reduced : own;
}

// One benchmark: a kind of lookup over a shortcut, with the name of its
// figure and its number of calls.
struct Run {
    const char* name;
    void (*kind)(benchmark::State&, const Shortcut&, const std::string&);
    const Shortcut& (*shortcut)();
    const char* figure;
    int samples;
};

void Register()
{
    static const Run runs[] = {
        {"BM_FindAction_EveryVariant_ColdAfterLoad", ColdAfterLoad, EveryVariant, "5,120 variants, cold after a load",
         kLoadSamples},
        {"BM_FindAction_EveryVariant_ColdAfterEdit", ColdAfterEdit, EveryVariant, "5,120 variants, cold after an edit",
         kEditSamples},
        {"BM_FindAction_EveryVariant_Warm", Warm, EveryVariant, "5,120 variants, warm", kWarmSamples},
        {"BM_FindAction_1000Actions_ColdAfterLoad", ColdAfterLoad, Thousand, "1,000 variants, cold after a load",
         kLoadSamples},
        {"BM_FindAction_1000Actions_ColdAfterEdit", ColdAfterEdit, Thousand, "1,000 variants, cold after an edit",
         kEditSamples},
        {"BM_FindAction_1000Actions_Warm", Warm, Thousand, "1,000 variants, warm", kWarmSamples},
    };
    for (const Run& run : runs)
        benchmark::RegisterBenchmark(run.name,
                                     [&run](benchmark::State& state) { run.kind(state, run.shortcut(), run.figure); })
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime()
            ->Iterations(Samples(run.samples));
}

// Prints each figure against its bar after the usual table; false when one
// misses it.
bool PrintFigures()
{
    bool within = true;
    std::printf("FindAction, one call at a time (median / 99th percentile / worst):\n");
    for (const Figure& f : Figures()) {
        std::printf("  %-36s %7zu calls: %8.2f / %8.2f / %8.2f us; bar %.0f us (%s) -> %s\n", f.name.c_str(),
                    f.samples, f.median, f.p99, f.worst, f.bar, f.tailCounts ? "median and 99th percentile" : "median",
                    f.wrong ? "WRONG VARIANT FOUND" : f.Within() ? "within the bar" : "OVER THE BAR");
        within = within && f.Within();
    }
    if (Figures().empty()) {
        std::printf("  no figure was taken\n");
        return false;
    }
    if (qEnvironmentVariableIntValue("VALDRUNE_BENCH_SAMPLES") > 0)
        std::printf("  a reduced run (VALDRUNE_BENCH_SAMPLES): too few calls for the bars\n");
    return within;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Register();
    if (!bench::RunBenchmarks(&argc, argv))
        return 2;
    return PrintFigures() ? 0 : 1;
}
