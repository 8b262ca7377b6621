// Time of one variant lookup (FindAction) on a shortcut with every variant
// filled and on one of 1,000 actions. Bar: under 10 microseconds each,
// median of the repetitions.
#include <QBuffer>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "kxmlfunctionqt.h"

namespace {

constexpr double kBarMicroseconds = 10.0;

struct Key {
    QString input;
    QString mode;
    int selection;
    int press;
    int modifiers;
};

const QStringList kInputs = {"Editable Poly", "Edit Poly", "Unwrap UVW", "No modifier", "Override Mode"};
const QStringList kModes = {"global", "objects", "vertex", "edge", "border", "polygon", "element", "default"};
const int kMasks[] = {3, 7, 11, 15, 19, 23, 27, 31};

// A shortcut with the given inputs x modes x selections x masks x presses,
// each variant with its tree path and a host action.
struct Shortcut {
    std::unique_ptr<ValdruneQt::XmlFunctionQt> doc;
    QVector<Key> keys;
};

Shortcut Make(int inputs, int modes, int selections, int masks, int presses)
{
    Shortcut s;
    QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PEXIL_XML_FUNCTION>"
                   "<properties name=\"Bench\" id=\"0123456789abcdef0123456789abcdef\" time=\"1\" dependent=\"1108\"/>";
    for (int i = 0; i < inputs; ++i) {
        text += QString("<input type=\"%1\"><modes>").arg(kInputs[i]);
        for (int m = 0; m < modes; ++m) {
            text += QString("<mode name=\"%1\">").arg(kModes[m]);
            for (int sel = 0; sel < selections; ++sel) {
                text += QString("<selection name=\"%1\">").arg(sel);
                for (int k = 0; k < masks; ++k) {
                    text += QString("<modifiers name=\"%1\">").arg(kMasks[k]);
                    for (int p = 1; p <= presses; ++p)
                        text += QString("<press name=\"%1\"/>").arg(p);
                    text += "</modifiers>";
                }
                text += "</selection>";
            }
            text += "</mode>";
        }
        text += "</modes>";
        int id = 0;
        for (int m = 0; m < modes; ++m)
            for (int sel = 0; sel < selections; ++sel)
                for (int k = 0; k < masks; ++k)
                    for (int p = 1; p <= presses; ++p) {
                        text += QString("<action mode=\"%1\" selection=\"%2\" press=\"%3\" modifiers=\"%4\" "
                                        "group=\"Main UI\" category=\"Tools\" action=\"Action %5\" tableId=\"1\" "
                                        "actionId=\"%5\"/>")
                                    .arg(kModes[m])
                                    .arg(sel)
                                    .arg(p)
                                    .arg(kMasks[k])
                                    .arg(++id);
                        s.keys.append(Key{kInputs[i], kModes[m], sel, p, kMasks[k]});
                    }
        text += "</input>";
    }
    text += "</PEXIL_XML_FUNCTION>";
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    s.doc = std::make_unique<ValdruneQt::XmlFunctionQt>("bench.xml", &buffer);
    // Visit the keys in a scattered order, so no lookup profits from the last.
    QVector<Key> scattered;
    const int n = s.keys.size();
    for (int i = 0, j = 0; i < n; ++i, j = (j + 7919) % n)
        scattered.append(s.keys[j]);
    s.keys = scattered;
    return s;
}

void Lookup(benchmark::State& state, const Shortcut& s)
{
    int i = 0;
    int found = 0;
    const int n = s.keys.size();
    // The first lookup reads the document; the ones timed are the later ones.
    s.doc->FindAction(s.keys[0].input, s.keys[0].mode, 0, 1, 3);
    for (auto _ : state) {
        const Key& k = s.keys[i];
        const QDomNode action = s.doc->FindAction(k.input, k.mode, k.selection, k.press, k.modifiers);
        found += action.isNull() ? 0 : 1;
        benchmark::DoNotOptimize(action);
        i = (i + 1 == n) ? 0 : i + 1;
    }
    if (found != int(state.iterations()))
        state.SkipWithError("a variant was not found");
    state.counters["actions"] = n;
    state.counters["bar_us"] = kBarMicroseconds;
}

void BM_FindAction_EveryVariant(benchmark::State& state)
{
    // 5 inputs, all 8 modes, selections 0 to 3, the eight masks, 4 presses.
    static const Shortcut s = Make(5, 8, 4, 8, 4);
    Lookup(state, s);
}

void BM_FindAction_1000Actions(benchmark::State& state)
{
    // 5 inputs x 5 modes x 4 selections x 5 masks x 2 presses = 1,000 actions.
    static const Shortcut s = Make(5, 5, 4, 5, 2);
    Lookup(state, s);
}

BENCHMARK(BM_FindAction_EveryVariant)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FindAction_1000Actions)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Prints, after the usual table, one line per benchmark: its median against
// the bar.
class BarReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            const double us = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            m_Lines.push_back(std::string(run.run_name.function_name) + ": median " + std::to_string(us) +
                              " us per lookup, bar " + std::to_string(kBarMicroseconds) + " us -> " +
                              (us < kBarMicroseconds ? "within the bar" : "OVER THE BAR"));
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const std::string& line : m_Lines)
            std::printf("%s\n", line.c_str());
    }

private:
    std::vector<std::string> m_Lines;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BarReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
