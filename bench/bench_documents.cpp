// Figures of the settings documents with long texts: a start over a custom
// script of several MB, one edit of it, and its save.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <malloc.h>

#include "bench_figures.h"
#include "bench_settings.h"
#include "kfunctions.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "testcontrol.h"

using namespace ValdruneQt;

namespace {

constexpr int kBodyBytes = 6 * 1024 * 1024;

// A script body as users write them: lines of code with quotes, comparisons,
// tabs and line ends, every one of which the file escapes.
QString ScriptBody()
{
    QString body;
    body.reserve(kBodyBytes + 128);
    for (int line = 0; body.size() < kBodyBytes; ++line)
        body += QStringLiteral("\tif (count%1 < limit && name != \"item %1\") then print \"<%1>\" & \"done\"\r\n")
                    .arg(line);
    return body;
}

struct Settings {
    QTemporaryDir root;
    QString body = ScriptBody();

    Settings()
    {
        bench::StartHost(root.path());
        Valdrune::CreateFolders();
        XmlCustomScripts scripts;
        QString id;
        scripts.AddScript("Small", "print 1", id);
        scripts.AddScript("Long", body, id);
        scripts.AddScript("After", "print 3", id);
        scripts.Save();
    }
};

Settings& Shared()
{
    static Settings* settings = new Settings;
    return *settings;
}

bool g_missed = false;

void BM_LongScriptStartEditSave(benchmark::State& state)
{
    Settings& settings = Shared();
    double worst = 0;
    std::vector<double> runs;
    bool whole = true;
    for (auto _ : state) {
        Valdrune::ResetForTests();
        malloc_trim(0);
        const auto start = std::chrono::steady_clock::now();
        Valdrune::Init();
        XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
        QString id;
        scripts->AddScript("Edit", "print 4", id);
        const bool saved = scripts->Save();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The work happened: the long body is held whole and the save went through.
        int found = 0;
        const QDomNodeList list = scripts->GetDocument().elementsByTagName("script");
        for (int i = 0; i < list.size(); ++i)
            found += list.item(i).toElement().attribute("body") == settings.body;
        whole = whole && saved && found == 1;
        runs.push_back(seconds);
        worst = std::max(worst, seconds);
        benchmark::DoNotOptimize(found);
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs.empty() ? 0 : runs[runs.size() / 2];
    g_missed = g_missed || !whole || worst >= 1.0;
    std::printf("Start, edit and save with a %d-character script body: median %.3f s, worst %.3f s over %zu runs "
                "(bar: under 1 s) %s%s\n",
                int(settings.body.size()), median, worst, runs.size(), worst < 1.0 ? "within bar" : "OVER BAR",
                whole ? "" : " (BODY NOT KEPT)");
}
BENCHMARK(BM_LongScriptStartEditSave)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    bench::RunBenchmarks(&argc, argv, bench::Arguments::Unchecked);
    Valdrune::ResetForTests();
    return g_missed ? 1 : 0;
}
