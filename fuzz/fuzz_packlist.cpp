// Fuzz target of the script pack's list file reader
// (RunKestraboxListedScripts): any bytes as the list file. Every entry that
// is not a bare file name is refused with one listener report, and no
// script runs but the one file the host's scripts folder holds.
#include <QDir>

#include "fuzz_document.h"
#include "kkestraboxpackloader.h"

using namespace ValdruneQt;

namespace {

const QString kPresent = QStringLiteral("present.ms");
const QString kRefused = QStringLiteral("Refused script name in the Kestrabox list file (a bare file name is required): ");

// A bare file name, decided here on its own: not empty, no folder part, no
// "..", no drive, no control character.
bool Bare(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeHost(argc, argv);
    const QString scripts = GetKestraboxFolder(eKestraboxHostScripts);
    fuzz::Check(QDir().mkpath(scripts) && QDir().mkpath(GetKestraboxFolder(eKestraboxListFolder)),
                "no pack folders");
    fuzz::Check(fuzz::WriteFile(scripts + QLatin1Char('/') + kPresent, "print \"present\"\n"), "no script file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString list = GetKestraboxFolder(eKestraboxListFolder) + QStringLiteral("/log.txt");
    fuzz::Check(fuzz::WriteFile(list, bytes), "the list file was not written");
    platform::test::ClearListener();
    platform::test::ClearScriptRuns();
    RunKestraboxListedScripts();

    // The entries as the reader should see them: lines, "\r\n" or "\n" ended,
    // every byte of a line in its name (a NUL too: QString::fromUtf8 of a
    // QByteArray alone would stop there).
    int refused = 0, present = 0;
    for (QByteArray line : bytes.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        const QString name = QString::fromUtf8(line.constData(), line.size());
        if (name.isEmpty())
            continue;
        if (!Bare(name))
            ++refused;
        else if (name == kPresent)
            ++present;
    }
    int reports = 0;
    for (const QString& line : QString::fromStdWString(platform::test::ListenerText()).split(QLatin1Char('\n')))
        if (line.startsWith(kRefused))
            ++reports;
    fuzz::Check(reports == refused, "refused entries and reports differ",
                QStringLiteral("%1 refused, %2 reports").arg(refused).arg(reports));
    fuzz::Check(int(platform::test::ScriptRuns().size()) <= present, "a script ran that the list does not name");
    return 0;
}
