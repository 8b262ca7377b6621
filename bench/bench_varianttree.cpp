// Time of one fill of the variant tree for one mode of a shortcut whose
// every variant is filled (4 selections x 8 masks x 4 presses = 128 tap rows,
// each with a host action), and of the refill that follows one cell edit
// (the edit written through the document's operations, then the fill). Each
// fill is timed on its own; the figures are the median and the worst fill.
// Bar: under 50 ms each, median and worst. Every fill is checked to have
// built all rows; the program exits non-zero on a miss.
#include <QApplication>
#include <QDir>
#include <QStandardItem>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_figures.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctions.h"
#include "kresources.h"
#include "ktreemodel.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "pcatalogue.h"
#include "pshell.h"
#include "testcontrol.h"

using namespace ValdruneQt;

namespace {

constexpr double kBarMs = 50.0;
constexpr int kSamples = 200;
const int kMasks[] = {3, 7, 11, 15, 19, 23, 27, 31};
bool missed = false;

QByteArray FullShortcut()
{
    QString tree;
    QString actions;
    for (int s = 0; s <= 3; ++s) {
        tree += QStringLiteral("<selection name=\"%1\">").arg(s);
        for (int m : kMasks) {
            tree += QStringLiteral("<modifiers name=\"%1\">").arg(m);
            for (int p = 1; p <= 4; ++p) {
                tree += QStringLiteral("<press name=\"%1\"/>").arg(p);
                actions += QStringLiteral("<action mode=\"vertex\" selection=\"%1\" press=\"%2\" modifiers=\"%3\" "
                                          "group=\"Main UI\" category=\"Edit\" action=\"Undo %1%2%3\" tableId=\"1\" "
                                          "actionId=\"%4\"/>\n")
                               .arg(s)
                               .arg(p)
                               .arg(m)
                               .arg(s * 1000 + m * 10 + p);
            }
            tree += QStringLiteral("</modifiers>");
        }
        tree += QStringLiteral("</selection>");
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_FUNCTION>"
                          "<properties name=\"Full\" version=\"1003\" id=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" "
                          "time=\"17\" dependent=\"1108\" forcevi=\"0\"/>"
                          "<input type=\"Edit Poly\" global=\"0\"><modes><mode name=\"vertex\">%1</mode></modes>\n%2"
                          "</input></PEXIL_XML_FUNCTION>\n")
        .arg(tree, actions)
        .toUtf8();
}

int CountRows(QStandardItem* item)
{
    int rows = 0;
    for (int r = 0; r < item->rowCount(); ++r)
        rows += 1 + CountRows(item->child(r, 0));
    return rows;
}

void Report(const char* what, std::vector<double>& ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double worst = ms.back();
    const bool ok = median < kBarMs && worst < kBarMs;
    if (!ok)
        missed = true;
    std::printf("%-36s median %7.2f ms  worst %7.2f ms  (bar %.0f ms) %s\n", what, median, worst, kBarMs,
                ok ? "ok" : "MISSED");
}

void RunFigures()
{
    QTemporaryDir root;
    platform::test::ResetAll();
    platform::test::SetShellLaunchEnabled(false);
    platform::test::SetSettingsRoot(root.path().toStdWString());
    platform::test::FillFullHostCatalogue();
    hInstance = platform::RegisterModule(L"Valdrune");
    InstallLanguageResources(hInstance);
    Valdrune::ResetForTests();
    QDir().mkpath(Valdrune::GetFunctionsDir());
    QFile file(Valdrune::GetFunctionsDir() + "/f0000000000000000000000000000001.xml");
    file.open(QIODevice::WriteOnly);
    file.write(FullShortcut());
    file.close();
    Valdrune::Init();
    XmlFunctionQt* function = Valdrune::GetFunctionsList()->value(0);
    Valdrune::SetSelectedFunction(function);

    FunctionEditorTreeWidget tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    tree.resize(1200, 800);
    tree.show();
    std::vector<double> fill, refill;
    for (int i = 0; i < kSamples; ++i) {
        const auto start = std::chrono::steady_clock::now();
        tree.FillTree(1, 3);
        fill.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (CountRows(tree.GetModel()->item(0, 0)) != 4 + 32 + 128)
            missed = true;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (int i = 0; i < kSamples; ++i) {
        const int press = 1 + i % 4;
        const auto start = std::chrono::steady_clock::now();
        function->SetActionGroup(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, press, 3,
                                 i % 2 ? QStringLiteral("Main UI") : ACTION_GROUP_ORIGINAL_KEY);
        tree.FillTree(1, 3);
        refill.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (CountRows(tree.GetModel()->item(0, 0)) != 4 + 32 + 128)
            missed = true;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Report("fill, one full mode (164 rows)", fill);
    Report("refill after one edit", refill);
}

void BM_FillFullMode(benchmark::State& state)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function) {
        state.SkipWithError("no shortcut");
        return;
    }
    FunctionEditorTreeWidget tree(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, MODE_WORD_VERTICES, nullptr);
    for (auto _ : state) {
        tree.FillTree(1, 3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_FillFullMode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    RunFigures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return missed ? 1 : 0;
}
