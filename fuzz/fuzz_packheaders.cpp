// Fuzz target of the script pack's macro-header scan (ScanMacroHeaders):
// any bytes as a deciphered macro text. Every record it gives must be cut
// from the text itself, in order: a header that begins with the macro
// keyword (any case) and the record's name, and after it the body, a piece
// of the text holding one parenthesised group (the "(" and its matching
// ")").
#include <QVector>

#include "fuzz_document.h"
#include "kkestraboxpackloader.h"
#include "kvaldrune.h"

using namespace ValdruneQt;

namespace {

// Whether body is one parenthesised group: opens with "(", closes with ")",
// and its parentheses come back to level 0 only at its last character.
bool IsOneGroup(const QString& body)
{
    if (body.size() < 2 || body.front() != QLatin1Char('(') || body.back() != QLatin1Char(')'))
        return false;
    int depth = 0;
    for (int i = 0; i < body.size(); ++i) {
        if (body.at(i) == QLatin1Char('('))
            ++depth;
        else if (body.at(i) == QLatin1Char(')'))
            --depth;
        if (depth <= 0 && i + 1 < body.size())
            return false;
    }
    return depth == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeHost(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Decoded whole, NUL bytes too, as the pack's decipherer hands its text
    // over (QString::fromUtf8 of a QByteArray alone would stop at a NUL).
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QString path = QStringLiteral("/pack/valdrune_kestrabox_fuzz.pmcr");
    QVector<KestraboxMacroRecord> records;
    ScanMacroHeaders(records, text, path);

    const QString keyword = QStringLiteral("macroscript ");
    fuzz::Check(records.size() <= text.count(keyword, Qt::CaseInsensitive), "more macros than headers");
    int from = 0;
    for (const KestraboxMacroRecord& record : records) {
        fuzz::Check(record.filePath == path, "a record without its file");
        // The body is cut with the one character before its "(" (the space
        // after the header).
        fuzz::Check(IsOneGroup(record.body.mid(1)), "a macro body that is not one parenthesised group",
                    record.body);
        fuzz::Check(!record.name.contains(QLatin1Char('\n')) && !record.name.contains(QLatin1Char('\r')),
                    "a macro name over more than one line", record.name);
        // Some header at or after the previous record's starts with the
        // keyword and the name, and the body follows it.
        bool found = false;
        for (int at = text.indexOf(keyword, from, Qt::CaseInsensitive); at >= 0 && !found;
             at = text.indexOf(keyword, at + 1, Qt::CaseInsensitive)) {
            if (text.midRef(at + keyword.size()).startsWith(record.name) &&
                text.indexOf(record.body, at + keyword.size() + record.name.size() - 1) >= 0) {
                found = true;
                from = at + 1;
            }
        }
        fuzz::Check(found, "a macro not cut from the text after its header",
                    fuzz::Difference(record.name, record.body));
    }
    return 0;
}
