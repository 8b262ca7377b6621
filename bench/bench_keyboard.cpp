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
using bench::Ms;

namespace {

constexpr int kAssignments = 105;
constexpr int kShortcuts = 120;
constexpr double kKeyboardBarMs = 50;
constexpr double kPopupBarMs = 100;

std::vector<double> buildSamples;
std::vector<double> dropSamples;
std::vector<double> popupSamples;
bool workChecked = true;

QString Hex(int n)
{
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

struct Settings {
    QTemporaryDir root;
    Settings()
    {
        platform::test::ResetAll();
        platform::test::SetSettingsRoot(root.path().toStdWString());
        hInstance = platform::RegisterModule(L"Valdrune");
        InstallLanguageResources(hInstance);
        const QString layouts = QStringLiteral(":/layouts");
        for (const QString& name : QDir(layouts).entryList(QDir::Files)) {
            QFile in(layouts + "/" + name);
            in.open(QIODevice::ReadOnly);
            Write(Valdrune::GetLayoutsDir() + name, in.readAll());
        }
        for (int n = 0; n < kShortcuts; ++n)
            Write(Valdrune::GetFunctionsDir() + "/" + Hex(n) + ".xml",
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PEXIL_XML_FUNCTION>\n"
                                 "    <properties name=\"Shortcut %1\" version=\"1003\" id=\"%2\" time=\"17%1\" "
                                 "dependent=\"1107\" forcevi=\"0\"/>\n</PEXIL_XML_FUNCTION>\n")
                      .arg(n)
                      .arg(Hex(n))
                      .toUtf8());
        QString assignments;
        for (int k = 0; k < kAssignments; ++k)
            assignments += QStringLiteral("    <assignment key_id=\"%1\" virt=\"%2\" function=\"%3\" open=\"0\" "
                                          "learning=\"1\"/>\n")
                               .arg(k)
                               .arg(65 + k % 26)
                               .arg(Hex(k));
        Write(Valdrune::GetProfilesDir() + "/" + Hex(1000) + ".xml",
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PEXIL_XML_PROFILE>\n"
                             "    <properties name=\"Full keyboard\" layout=\"QWERTY US\" time=\"161\"/>\n%1"
                             "</PEXIL_XML_PROFILE>\n")
                  .arg(assignments)
                  .toUtf8());
        Valdrune::Init();
        OpenMainWindow();
        QCoreApplication::processEvents();
    }
};

Settings& Shared()
{
    static Settings* settings = new Settings;
    return *settings;
}

KeyboardLayoutQt* Keyboard()
{
    return mainWindow ? mainWindow->GetProfileTab()->GetKeyboard() : nullptr;
}

// The keyboard of the profile page rebuilt from the current layout, laid
// out and painted.
void RebuildKeyboard()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    mainWindow->GetProfileTab()->RebuildKeyboardLayout(layout ? layout->GetType() : 0, KeyTextTable);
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
        if (!keyboard->GetKeyButton(k))
            continue;
        const QString id = profile->GetFunctionOfKey(k);
        XmlFunctionQt* function = Valdrune::GetFunctionById(id);
        if (function && keyboard->GetKeyLabel(k) == function->GetProperty(QStringLiteral("name")))
            ++shown;
    }
    return shown >= kAssignments - 10; // modifier keys of the grid take no label
}

void BM_BuildKeyboard(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto start = std::chrono::steady_clock::now();
        RebuildKeyboard();
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        buildSamples.push_back(ms);
    }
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
        const int keyId = 30 + n % 10;
        const QString functionId = Hex(kAssignments + n % (kShortcuts - kAssignments));
        ++n;
        ValdrunePushButtonQt* key = Keyboard() ? Keyboard()->GetKeyButton(keyId) : nullptr;
        if (!key) {
            workChecked = false;
            break;
        }
        QMimeData mime;
        mime.setData(FunctionMimeData::Format(), FunctionMimeData::Encode(-1, functionId));
        mime.setText(QStringLiteral("dropped"));
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        const auto start = std::chrono::steady_clock::now();
        static_cast<QObject*>(key)->event(&drop);
        QCoreApplication::processEvents();
        RebuildKeyboard();
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        dropSamples.push_back(ms);
        XmlProfileQt* profile = Valdrune::GetSelectedProfile();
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
    const int vk = layout ? layout->GetVirtByKeyId(keyId) : 'Q';
    for (auto _ : state) {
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
        if (!form || !form->isVisible() || form->GetVkCode() != vk || !profile)
            workChecked = false;
        if (form)
            form->TimerDestroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_HoldMessageToPopupShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool ok = bench::Report("build keyboard (105 assignments)", buildSamples, kKeyboardBarMs, bench::NoRuns::Miss);
    ok = bench::Report("drop on a key, then rebuild", dropSamples, kKeyboardBarMs, bench::NoRuns::Miss) && ok;
    ok = bench::Report("hold message to pop-up shown", popupSamples, kPopupBarMs, bench::NoRuns::Miss) && ok;
    ok = bench::WorkDone(workChecked) && ok;
    if (mainWindow)
        mainWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Valdrune::ResetForTests();
    return ok ? 0 : 1;
}
