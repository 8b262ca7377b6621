// The on-screen keyboard for a profile of 105 assignments (every key of the
// US grid): built, and rebuilt after one drop of a shortcut on a key; and
// the visual-interface pop-up, from the hold message to the pop-up shown.
// Bars: 50 ms to build or rebuild the keyboard, 100 ms to show the pop-up.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_figures.h"
#include "bench_settings.h"
#include "kfunctionmimedata.h"
#include "kfunctions.h"
#include "kkeyboardlayoutqt.h"
#include "kmainwindowqt.h"
#include "kprofiletab.h"
#include "krecipienteventqt.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "kvaldrunepushbuttonqt.h"
#include "kvisualinterfaceform.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "pwin.h"
#include "testcontrol.h"

using namespace ValdruneQt;
using bench::Hex;
using bench::Ms;

namespace {

constexpr int kAssignments = 105;
// Shortcuts 105 to 119 start out on no key, which leaves fifteen for BM_DropThenRebuild to drop.
constexpr int kShortcuts = 120;
constexpr double kKeyboardBarMs = 50;
constexpr double kPopupBarMs = 100;

// In milliseconds, one entry per completed pass; main reads them once the benchmarks have run.
std::vector<double> buildSamples;
std::vector<double> dropSamples;
std::vector<double> popupSamples;
// Starts true and is only ever cleared, so one failed check in any benchmark stands until main
// hands it to the report.
bool workChecked = true;

struct Settings {
    QTemporaryDir root;
    // The order matters: the host gets its root first, the layouts, shortcuts and profile are
    // written before Init, and the window opens after it.
    Settings()
    {
        bench::StartHost(root.path());
        bench::WriteLayouts();
        bench::WritePropertiesOnlyShortcuts(kShortcuts);
        QString assignments;
        // Key ids are distinct but the virtual codes wrap after Z: key 25 gets 90, key 26 gets 65
        // again. Key k holds shortcut k.
        for (int k = 0; k < kAssignments; ++k)
            assignments += QStringLiteral("    <assignment key_id=\"%1\" virt=\"%2\" function=\"%3\" open=\"0\" "
                                          "learning=\"1\"/>\n")
                               .arg(k)
                               .arg(65 + k % 26)
                               .arg(Hex(k));
        bench::Write(Valdrune::GetProfilesDir() + "/" + Hex(1000) + ".xml",
              bench::ProfileText(QStringLiteral("Full keyboard"), QStringLiteral("161"), assignments));
        Valdrune::Init();
        OpenMainWindow();
        QCoreApplication::processEvents();
    }
};

Settings& Shared()
{
    // Built on the first call, which comes from a benchmark and so after main has made the
    // QApplication; later calls reuse the same store and window.
    static Settings* settings = new Settings;
    return *settings;
}

// Null while no main window is open, so callers test the result.
KeyboardLayoutQt* Keyboard()
{
    return mainWindow ? mainWindow->GetProfileTab()->GetKeyboard() : nullptr;
}

// The keyboard of the profile page rebuilt from the current layout, laid
// out and painted.
void RebuildKeyboard()
{
    // The window must be open, as it is used unchecked here; without a current layout the type
    // falls back to 0.
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    mainWindow->GetProfileTab()->RebuildKeyboardLayout(layout ? layout->GetType() : 0, KeyTextTable);
    // Callers stop their clock after this, so the pending layout and paint work counts in the
    // sample.
    QCoreApplication::processEvents();
}

// Every assigned key shows its shortcut's name.
bool KeyboardShowsTheProfile()
{
    KeyboardLayoutQt* keyboard = Keyboard();
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!keyboard || !profile || keyboard->GetKeyButtons().size() < 100) // the US grid: 104 keys
        return false;
    int shown = 0;
    for (int k = 0; k < kAssignments; ++k) {
        // An id without a button on the grid is skipped and simply not counted as shown.
        if (!keyboard->GetKeyButton(k))
            continue;
        const QString id = profile->GetFunctionOfKey(k);
        XmlFunctionQt* function = Valdrune::GetFunctionById(id);
        if (function && keyboard->GetKeyLabel(k) == function->GetProperty(QStringLiteral("name")))
            ++shown;
    }
    // With 105 assignments, at least 95 labels must match.
    return shown >= kAssignments - 10; // modifier keys of the grid take no label
}

void BM_BuildKeyboard(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        // Widgets the previous pass left for deferred deletion go before the clock starts, so no
        // sample pays for its predecessor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto start = std::chrono::steady_clock::now();
        RebuildKeyboard();
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        // Manual time is given in seconds, while the samples stay in milliseconds.
        state.SetIterationTime(ms / 1000.0);
        buildSamples.push_back(ms);
    }
    // Checked once, after the last rebuild and outside the timing.
    if (!KeyboardShowsTheProfile())
        workChecked = false;
}
BENCHMARK(BM_BuildKeyboard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_DropThenRebuild(benchmark::State& state)
{
    Shared();
    int n = 0;
    for (auto _ : state) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Ten keys and fifteen shortcuts give 30 different pairs. Key 30 gets shortcut 105 at n =
        // 0, 115 at n = 10 and 110 at n = 20, so each drop on it changes its assignment.
        const int keyId = 30 + n % 10;
        const QString functionId = Hex(kAssignments + n % (kShortcuts - kAssignments));
        ++n;
        // Looked up afresh in each pass, because a rebuild may have replaced the button.
        ValdrunePushButtonQt* key = Keyboard() ? Keyboard()->GetKeyButton(keyId) : nullptr;
        if (!key) {
            workChecked = false;
            break;
        }
        QMimeData mime;
        mime.setData(FunctionMimeData::Format(), FunctionMimeData::Encode(-1, functionId));
        mime.setText(QStringLiteral("dropped"));
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted event afterwards shows the key took the drop.
        drop.setAccepted(false);
        const auto start = std::chrono::steady_clock::now();
        // QWidget declares event() protected, QObject public, hence the cast. The call is
        // synchronous, so mime and drop outlive their use.
        static_cast<QObject*>(key)->event(&drop);
        QCoreApplication::processEvents();
        RebuildKeyboard();
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        dropSamples.push_back(ms);
        XmlProfileQt* profile = Valdrune::GetSelectedProfile();
        // The assignment must have reached the profile itself, not only the rebuilt keyboard.
        if (!drop.isAccepted() || !profile || profile->GetFunctionOfKey(keyId) != functionId)
            workChecked = false;
    }
}
BENCHMARK(BM_DropThenRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_HoldMessageToPopupShown(benchmark::State& state)
{
    Shared();
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    const int keyId = 31;
    // The check below compares the form with this same code, so the fallback serves without a
    // layout too.
    const int vk = layout ? layout->GetVirtByKeyId(keyId) : 'Q';
    for (auto _ : state) {
        // Made sure of before the clock starts, so that setting up the recipient is not timed.
        if (!EnsureRecipient()) {
            workChecked = false;
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        // The tap-timing worker's message for a key held past the threshold.
        RecipientEventQt::postEventWMWithParameters(WM_SHOW_VISUAL_INTERFACE, 1, vk, 3, 0);
        QCoreApplication::processEvents(); // handled, shown and painted
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        popupSamples.push_back(ms);
        VisualInterfaceForm* form = VisualInterfaceForm::Live();
        // The pop-up must be visible and belong to the key just posted, so one left from another
        // key does not pass.
        if (!form || !form->isVisible() || form->GetVkCode() != vk || !profile)
            workChecked = false;
        if (form)
            form->TimerDestroy();
        // Deletions are run here, untimed, to keep them out of the next pass's sample.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_HoldMessageToPopupShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    bench::RunBenchmarks(&argc, argv, bench::Arguments::Unchecked);
    const bool ok = bench::ReportRuns({{"build keyboard (105 assignments)", buildSamples, kKeyboardBarMs},
                                       {"drop on a key, then rebuild", dropSamples, kKeyboardBarMs},
                                       {"hold message to pop-up shown", popupSamples, kPopupBarMs}},
                                      workChecked, bench::NoRuns::Miss);
    // The window and its deferred deletions go first, while the store its pages show still exists;
    // only then is the store reset.
    if (mainWindow)
        mainWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Valdrune::ResetForTests();
    // The exit code is non-zero when the report fails.
    return ok ? 0 : 1;
}
