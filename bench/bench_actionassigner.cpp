// The Action Assigner over the stand-in host's whole catalogue: building the
// list, and filtering it by a typed text one keystroke at a time (each
// keystroke refilters and lays the visible rows out again). Bar: 50 ms per
// keystroke, median and worst.
#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_figures.h"
#include "bench_settings.h"
#include "kactionassignerlist.h"
#include "kactionassignerwidget.h"
#include "kfunctions.h"
#include "klineedit.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "testcontrol.h"

using namespace ValdruneQt;
using bench::Ms;

namespace {

constexpr double kKeystrokeBarMs = 50;
constexpr double kBuildBarMs = 1000;
std::vector<double> buildSamples;
std::vector<double> keySamples;
bool workChecked = true;

struct Host {
    QTemporaryDir root;
    Host()
    {
        bench::StartHost(root.path());
        platform::test::FillHostCatalogue();
    }
};

Host& TheHost()
{
    static Host host;
    return host;
}

// One key as the user types it (press and release reach the field).
void Type(QWidget* field, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

void TypeText(QWidget* field, const QString& text)
{
    for (const QChar c : text)
        Type(field, c.toUpper().unicode(), QString(c));
}

void BM_BuildActionAssigner(benchmark::State& state)
{
    TheHost();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto widget = std::make_unique<ActionAssignerWidget>();
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000);
        buildSamples.push_back(ms);
        if (widget->GetModel()->rowCount() < 300)
            workChecked = false;
    }
}
BENCHMARK(BM_BuildActionAssigner)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// Typed texts: each is typed key by key and then erased key by key.
void BM_FilterKeystroke(benchmark::State& state)
{
    TheHost();
    ActionAssignerWidget widget;
    widget.resize(900, 700);
    widget.show();
    QCoreApplication::processEvents();
    const int all = widget.GetModel()->rowCount();
    const QStringList texts{"rot", "select", "Sc", "mo", "e", "xyz", "Toggle", "("};
    LineEdit* field = widget.GetFilterField();
    for (auto _ : state) {
        for (const QString& text : texts) {
            for (int i = 0; i < text.size() * 2; ++i) {
                const auto start = std::chrono::steady_clock::now();
                if (i < text.size())
                    TypeText(field, text.mid(i, 1));
                else
                    Type(field, Qt::Key_Backspace, QString());
                // The table lays its visible rows out as a person sees them.
                widget.GetTable()->viewport()->repaint();
                const double ms = Ms(std::chrono::steady_clock::now() - start);
                keySamples.push_back(ms);
            }
            if (widget.GetTable()->model()->rowCount() != all)
                workChecked = false;
        }
        TypeText(field, "rot");
        const int rot = widget.GetTable()->model()->rowCount();
        if (rot == 0 || rot >= all)
            workChecked = false;
        for (int i = 0; i < 3; ++i)
            Type(field, Qt::Key_Backspace, QString());
    }
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    bench::RunBenchmarks(&argc, argv, bench::Arguments::Unchecked);
    const bool ok = bench::ReportRuns({{"build the action assigner", buildSamples, kBuildBarMs},
                                       {"filter, one keystroke", keySamples, kKeystrokeBarMs}},
                                      workChecked, bench::NoRuns::Pass, 34, 5);
    Valdrune::ResetForTests();
    return ok ? 0 : 1;
}
