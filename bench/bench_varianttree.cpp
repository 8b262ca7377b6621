// Time of one fill of the variant tree for one mode of a shortcut whose
// every variant is filled (4 selections x 8 masks x 4 presses = 128 tap rows,
// each with a host action), and of the refill that follows one cell edit
// (the edit written through the document's operations, then the fill). Each
// fill is timed on its own; the figures are the median and the worst fill.
// Bar: under 50 ms each, median and worst. Each fill is also timed together
// with the event pass that follows it (the rows and widgets of the fill
// before freed, the tree painted), and that whole wait is printed beside
// the figures, without a bar.
// Every fill is checked to have built all rows and to have been painted, and
// every refill to show its edit; the program exits non-zero on a miss.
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
#include "kbelongfunctionsmodelitems.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctions.h"
#include "kresources.h"
#include "ktreemodel.h"
#include "ktreeviewcustom.h"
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

// The group cell of the tap row at the place, searched among the rows below
// parent; null when no row has that place.
const QStandardItem* GroupCell(const QStandardItem* parent, const BelongFunctionsModelItems& place)
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        const QStandardItem* first = parent->child(r, 0);
        if (first->data(FunctionEditorTreeWidget::eRolePlace).value<BelongFunctionsModelItems>() == place)
            return parent->child(r, FunctionEditorTreeWidget::eColumnGroup);
        if (const QStandardItem* found = GroupCell(first, place))
            return found;
    }
    return nullptr;
}

// Counts the paints of the widget it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The event pass that follows a fill in the application's loop: the rows
// and widgets of the fill before are freed and the tree is painted. Whether
// the viewport was painted.
bool EventPass(PaintCounter& counter)
{
    const int before = counter.paints;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return counter.paints > before;
}

// Prints the whole wait of a fill (the fill and the event pass after it),
// which the bar does not judge: it is on the fill.
void ReportWait(const char* name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s runs %4zu  median %8.2f ms  worst %8.2f ms  (whole wait, no bar)\n", name, ms.size(),
                ms[ms.size() / 2], ms.back());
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
    PaintCounter counter;
    tree.GetView()->viewport()->installEventFilter(&counter);
    EventPass(counter);
    // Each sample: the fill timed alone (the bar's figure), then the event
    // pass after it, so that fill plus pass is what the user waits for until
    // the new rows show.
    std::vector<double> fill, fillShown, refill, refillShown;
    for (int i = 0; i < kSamples; ++i) {
        const auto start = std::chrono::steady_clock::now();
        tree.FillTree(1, 3);
        const auto filled = std::chrono::steady_clock::now();
        const bool painted = EventPass(counter);
        const auto shown = std::chrono::steady_clock::now();
        fill.push_back(bench::Ms(filled - start));
        fillShown.push_back(bench::Ms(shown - start));
        if (!painted || CountRows(tree.GetModel()->item(0, 0)) != 4 + 32 + 128)
            missed = true;
    }
    for (int i = 0; i < kSamples; ++i) {
        const int press = 1 + i % 4;
        const QString group = i % 2 ? QStringLiteral("Main UI") : ACTION_GROUP_ORIGINAL_KEY;
        const auto start = std::chrono::steady_clock::now();
        function->SetActionGroup(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, press, 3, group);
        tree.FillTree(1, 3);
        const auto filled = std::chrono::steady_clock::now();
        const bool painted = EventPass(counter);
        const auto shown = std::chrono::steady_clock::now();
        refill.push_back(bench::Ms(filled - start));
        refillShown.push_back(bench::Ms(shown - start));
        // The refill shows the edit.
        const QStandardItem* cell = GroupCell(
            tree.GetModel()->invisibleRootItem(),
            BelongFunctionsModelItems(INPUT_TYPE_EDIT_POLY, MODE_NAME_VERTEX, 1, press, 3));
        if (!painted || CountRows(tree.GetModel()->item(0, 0)) != 4 + 32 + 128 || !cell || cell->text() != group)
            missed = true;
    }
    if (!bench::ReportRuns({{"fill, one full mode (164 rows)", fill, kBarMs},
                            {"refill after one edit", refill, kBarMs}},
                           !missed, bench::NoRuns::Miss))
        missed = true;
    ReportWait("fill, until freed and painted", fillShown);
    ReportWait("refill, until freed and painted", refillShown);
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
