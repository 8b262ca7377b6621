// Profile archives: exporting a profile with 105 assignments over 100
// shortcuts, with 100 custom scripts, through the Profile page's card, and
// importing that archive into an empty settings root and into a root that
// already holds 100 other shortcuts and scripts. Each run is timed on its
// own; the figures are the median and the worst run. Bar: under 1 s each.
// Every run checks what it wrote: the archive's entries, or the documents
// and files of the import.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unzip.h>
#include <vector>

#include "bench_figures.h"
#include "bench_settings.h"
#include "kdialogseam.h"
#include "kfunctions.h"
#include "kprofiletab.h"
#include "kprofiletabcardwidget.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmlprofileqt.h"
#include "testcontrol.h"

using namespace ValdruneQt;
using bench::Hex;
using bench::Ms;

namespace {

// Five more than kShortcuts, so keys 100 to 104 wrap round to shortcuts 0 to 4 and those five
// shortcuts each serve two keys.
constexpr int kAssignments = 105;
constexpr int kShortcuts = 100;
constexpr int kScripts = 100;
constexpr double kBarMs = 1000;
constexpr int kRuns = 30;

// One time in milliseconds per iteration. The benchmarks append here and main reads the vectors
// once all of them have run.
std::vector<double> exportSamples;
std::vector<double> importEmptySamples;
std::vector<double> importBesideSamples;
// Shared by the set-up code and all three benchmarks. It only ever goes from true to false, so one
// failed check anywhere marks the whole run as wrong.
bool workChecked = true;

// A failed write does not stop the run; it is remembered in workChecked and reported at the end.
void Write(const QString& path, const QByteArray& data)
{
    if (!bench::Write(path, data))
        workChecked = false;
}

// A shortcut as users build them: a global tap row whose first tap runs
// its custom script and whose others run host actions, three Editable
// Poly levels and an override row.
QByteArray Shortcut(const QString& name, const QString& id, const QString& script, int n)
{
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign in the name is not taken
    // for a marker. The number then fills %3: n = 5 gives the time 17100000005.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<PEXIL_XML_FUNCTION>\n"
                                  "    <properties name=\"%1\" version=\"1003\" id=\"%2\" time=\"17%3\" "
                                  "dependent=\"1108\" forcevi=\"0\"/>\n")
                       .arg(name, id)
                       .arg(100000000 + n);
    text += QStringLiteral("    <input type=\"No modifier\" global=\"1\">\n        <modes>\n"
                           "            <mode name=\"global\">\n                <selection name=\"0\">\n"
                           "                    <modifiers name=\"3\">\n");
    for (int press = 1; press <= 4; ++press)
        text += QStringLiteral("                        <press name=\"%1\"/>\n").arg(press);
    text += QStringLiteral("                    </modifiers>\n                </selection>\n            </mode>\n"
                           "        </modes>\n"
                           "        <action mode=\"global\" selection=\"0\" press=\"1\" modifiers=\"3\" "
                           "group=\"Custom Code\" maxscript=\"%1\"/>\n")
                .arg(script);
    // Each shortcut has its own range of action numbers: n = 0 gives 2, 3 and 4, n = 1 gives 6, 7
    // and 8. No two shortcuts name the same host action.
    for (int press = 2; press <= 4; ++press)
        text += QStringLiteral("        <action mode=\"global\" selection=\"0\" press=\"%1\" modifiers=\"3\" "
                               "group=\"Main UI\" category=\"Edit\" action=\"Action %2\"/>\n")
                    .arg(press)
                    .arg(n * 4 + press);
    text += QStringLiteral("    </input>\n    <input type=\"Editable Poly\">\n        <modes>\n");
    // Used twice below, for the modes and then for their actions, so that each action refers to a
    // mode declared in the same input.
    const char* levels[] = {"vertex", "edge", "polygon"};
    for (const char* level : levels)
        text += QStringLiteral("            <mode name=\"%1\">\n                <selection name=\"1\">\n"
                               "                    <modifiers name=\"3\">\n"
                               "                        <press name=\"1\"/>\n"
                               "                    </modifiers>\n                </selection>\n            </mode>\n")
                    .arg(QLatin1String(level));
    text += QStringLiteral("        </modes>\n");
    // One arg replaces both places of %1, the mode and the start of the action name: level edge
    // with n = 7 gives "edge tool 7".
    for (const char* level : levels)
        text += QStringLiteral("        <action mode=\"%1\" selection=\"1\" press=\"1\" modifiers=\"3\" "
                               "group=\"Editable Poly\" category=\"Modeling\" action=\"%1 tool %2\"/>\n")
                    .arg(QLatin1String(level))
                    .arg(n);
    // This row declares its mode and press but has no action.
    text += QStringLiteral("    </input>\n    <input type=\"Override Mode\">\n        <modes>\n"
                           "            <mode name=\"global\">\n                <selection name=\"0\">\n"
                           "                    <modifiers name=\"3\">\n"
                           "                        <press name=\"1\"/>\n"
                           "                    </modifiers>\n                </selection>\n            </mode>\n"
                           "        </modes>\n    </input>\n</PEXIL_XML_FUNCTION>\n");
    return text.toUtf8();
}

// A script body of about twenty lines of code.
QString ScriptBody(int n)
{
    QString body;
    for (int line = 0; line < 20; ++line)
        body += QStringLiteral("if selection.count > %1 then ( for o in selection do o.name = \"part %2_%1\" )\r\n")
                    .arg(line)
                    .arg(n);
    return body;
}

// Moves the process to another settings root. Valdrune::Init is left to the caller, so that files
// can be written under the root before it.
void StartStore(const QString& root)
{
    Valdrune::ResetForTests();
    bench::StartHost(root);
}

void WriteLayouts()
{
    if (!bench::WriteLayouts())
        workChecked = false;
}

// Writes count shortcuts, each with its own script, into the store's
// folders; first names the first shortcut's number (names and ids follow).
void WriteShortcutsAndScripts(int first, int count, const QString& prefix)
{
    // The folders must exist before the shortcut files are written into them.
    Valdrune::CreateFolders();
    XmlCustomScripts scripts;
    for (int n = first; n < first + count; ++n) {
        QString scriptId;
        // The script is added first because the shortcut's text needs the id that AddScript hands
        // back in scriptId.
        if (!scripts.AddScript(QStringLiteral("%1 script %2").arg(prefix).arg(n), ScriptBody(n), scriptId))
            workChecked = false;
        Write(Valdrune::GetFunctionsDir() + "/" + Hex(n) + ".xml",
              Shortcut(QStringLiteral("%1 %2").arg(prefix).arg(n), Hex(n), scriptId, n));
    }
    // Saved once, after the loop, for all the scripts together.
    if (!scripts.Save())
        workChecked = false;
}

// The installation the archive comes from: the profile and what it uses.
struct Source {
    // The settings and the archive have separate folders, so the exported file never lies inside
    // the root it was made from.
    QTemporaryDir root;
    QTemporaryDir out;
    QString archive;
    Source()
    {
        StartStore(root.path());
        WriteLayouts();
        WriteShortcutsAndScripts(0, kShortcuts, QStringLiteral("Shortcut"));
        QString assignments;
        // Key 102, for example, gets virt 150 (0x30 + 102) and the id of shortcut 2.
        for (int key = 0; key < kAssignments; ++key)
            assignments += QStringLiteral("    <assignment key_id=\"%1\" virt=\"%2\" function=\"%3\" open=\"0\" "
                                          "learning=\"1\"/>\n")
                               .arg(key)
                               .arg(0x30 + key)
                               .arg(Hex(key % kShortcuts));
        // The number 5000 lies outside the shortcut numbers used here, 0 to 99 and 1000 to 1099.
        // The export check expects this file name as the archive's first entry.
        Write(Valdrune::GetProfilesDir() + "/" + Hex(5000) + ".xml",
              bench::ProfileText(QStringLiteral("Shared Profile"), QStringLiteral("1600000000001"), assignments));
        Valdrune::Init();
        // Only the path is set here. The file appears with the first export, which is why
        // ImportRuns tests whether it exists.
        archive = out.filePath(QStringLiteral("shared.zip"));
    }
};

// Built on first use and kept until the process ends, so the root and the archive outlast each
// benchmark. Only the first call switches the store to this root; callers that need it there start
// the store again themselves.
Source& Shared()
{
    static Source* source = new Source;
    return *source;
}

// A question or warning would wait for a person: it is closed, and the run
// counts as wrong.
void CloseModalsAsWrong(QTimer& timer)
{
    // A modal dialog runs its own event loop, in which this timer still fires. The dialog is
    // therefore closed within about 20 ms and the blocked call can return.
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            workChecked = false;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                std::printf("unexpected message: %s\n", box->text().toUtf8().constData());
            modal->close();
        }
    });
    timer.start(20);
}

// Names come in the order of the archive's directory, which the export check relies on for the
// first and last entry. An archive that cannot be opened gives an empty list, which fails that
// check.
QStringList EntryNames(const QString& path)
{
    QStringList names;
    unzFile uf = unzOpen64(QFile::encodeName(path).constData());
    if (!uf)
        return names;
    for (int r = unzGoToFirstFile(uf); r == UNZ_OK; r = unzGoToNextFile(uf)) {
        char name[256] = {};
        unz_file_info64 info{};
        // The size passed is one less than the zeroed buffer, so even a name that fills it stays
        // terminated.
        unzGetCurrentFileInfo64(uf, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        names << QString::fromUtf8(name);
    }
    unzClose(uf);
    return names;
}

// Without a script document the count is 0, which fails the import check because at least 100
// scripts are expected.
int ScriptCount()
{
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    return scripts ? scripts->GetDocument().elementsByTagName(QStringLiteral("script")).size() : 0;
}

void BM_ExportArchive(benchmark::State& state)
{
    Source& source = Shared();
    // Another benchmark may have left the store on a different root, so it is brought back to the
    // source's.
    StartStore(source.root.path());
    Valdrune::Init();
    // Answers the file dialog with the archive's path, so the export runs without a person. It is
    // cleared at the end so that no later dialog gets this answer.
    DialogSeam::SetFileDialogHandler([&source](int, const QString&, const QString&, const QString&) {
        return source.archive;
    });
    QTimer guard;
    CloseModalsAsWrong(guard);
    auto page = std::make_unique<ProfileTab>();
    for (auto _ : state) {
        // Removed before the clock starts, so the check below cannot pass on the archive of the
        // run before.
        QFile::remove(source.archive);
        const auto start = std::chrono::steady_clock::now();
        const bool exported = page->GetCard()->ZipExportDialog();
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        // With UseManualTime the benchmark library takes this value, in seconds, as the
        // iteration's time; the set-up and the checks stay out of it.
        state.SetIterationTime(ms / 1000.0);
        exportSamples.push_back(ms);
        // The profile, one shortcut entry per assigned key, the scripts.
        const QStringList names = EntryNames(source.archive);
        // 1 + 105 + 1 = 107 entries: a shortcut with two keys is counted twice. The size is tested
        // first, so first and last are not reached on an empty list.
        if (!exported || names.size() != 1 + kAssignments + 1 || names.first() != Hex(5000) + ".xml" ||
            names.last() != QStringLiteral("PexilCustomScripts.xml"))
            workChecked = false;
    }
    page.reset();
    DialogSeam::SetFileDialogHandler({});
}
BENCHMARK(BM_ExportArchive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);

// beside: the root already holds 100 other shortcuts and scripts.
void ImportRuns(benchmark::State& state, bool beside, std::vector<double>& samples)
{
    Source& source = Shared();
    if (!QFileInfo::exists(source.archive)) {
        // The archive of the export figure, made here when that one did not run.
        StartStore(source.root.path());
        Valdrune::Init();
        DialogSeam::SetFileDialogHandler([&source](int, const QString&, const QString&, const QString&) {
            return source.archive;
        });
        // The page ends with this block, before the loop below moves the store to another root.
        ProfileTab page;
        if (!page.GetCard()->ZipExportDialog())
            workChecked = false;
        DialogSeam::SetFileDialogHandler({});
    }
    QTimer guard;
    CloseModalsAsWrong(guard);
    const int shortcutsBefore = beside ? kShortcuts : 0;
    const int scriptsBefore = beside ? kScripts : 0;
    for (auto _ : state) {
        // An import changes its root, so each run gets a new one. Declared first, it is also
        // removed last, after the page and the store have let go of it.
        QTemporaryDir root;
        StartStore(root.path());
        WriteLayouts();
        // Numbers 1000 to 1099 and the name prefix keep these apart from the imported shortcuts 0
        // to 99.
        if (beside)
            WriteShortcutsAndScripts(1000, kShortcuts, QStringLiteral("Other"));
        Valdrune::Init();
        auto page = std::make_unique<ProfileTab>();
        const auto start = std::chrono::steady_clock::now();
        const bool imported = page->GetCard()->ImportZip(source.archive);
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        // Everything came in, in the store and in the folders.
        XmlProfileQt* profile = Valdrune::GetSelectedProfile();
        const int files = QDir(Valdrune::GetFunctionsDir()).entryList(QDir::Files).size();
        // The list and the folder must both hold 100 shortcuts for the empty root and 200 for the
        // other. The profile must also be the selected one and have its file on disk.
        if (!imported || !profile || profile->GetName() != QStringLiteral("Shared Profile") ||
            !QFileInfo::exists(profile->GetFilePath()) ||
            Valdrune::GetFunctionsList()->size() != shortcutsBefore + kShortcuts ||
            files != shortcutsBefore + kShortcuts || ScriptCount() != scriptsBefore + kScripts)
            workChecked = false;
        // Every key names an imported shortcut.
        for (int key = 0; profile && key < kAssignments; ++key) {
            XmlFunctionQt* shortcut = Valdrune::GetFunctionById(profile->GetFunctionOfKey(key));
            if (!shortcut || shortcut->GetName() != QStringLiteral("Shortcut %1").arg(key % kShortcuts))
                workChecked = false;
        }
        // The order matters: the page goes first, then the events still posted are delivered, and
        // only then is the store they may refer to reset.
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        Valdrune::ResetForTests();
    }
}

void BM_ImportArchiveIntoAnEmptyRoot(benchmark::State& state)
{
    ImportRuns(state, false, importEmptySamples);
}
BENCHMARK(BM_ImportArchiveIntoAnEmptyRoot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);

void BM_ImportArchiveBeside100Shortcuts(benchmark::State& state)
{
    ImportRuns(state, true, importBesideSamples);
}
BENCHMARK(BM_ImportArchiveBeside100Shortcuts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);

} // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before QApplication is constructed, because its constructor
    // loads it.
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    bench::RunBenchmarks(&argc, argv, bench::Arguments::Unchecked);
    const bool ok = bench::ReportRuns({{"export archive", exportSamples, kBarMs},
                                       {"import archive into an empty root", importEmptySamples, kBarMs},
                                       {"import archive beside 100 shortcuts", importBesideSamples, kBarMs}},
                                      workChecked, bench::NoRuns::Pass, 36);
    // Done while the application object still exists. The exit code is 0 only when ReportRuns
    // returned true.
    Valdrune::ResetForTests();
    return ok ? 0 : 1;
}
