#include "kkestraboxpackloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cstdlib>
#include <exception>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "kfunctions.h"
#include "kvaldrune.h"
#include "pciphertext.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {

const QString kPackPrefix = QStringLiteral("valdrune_kestrabox");
const QString kMacroKeyword = QStringLiteral("macroscript ");
const QString kCategoryKey = QStringLiteral("category:\"");
const QString kProductPrefix = QStringLiteral("Valdrune ");
const QString kUserMacrosTail = QStringLiteral("/Kestrabox/usermacros");
const QString kStdScriptsTail = QStringLiteral("/Kestrabox/stdscripts");
const QString kListFileName = QStringLiteral("log.txt");
const wchar_t kCantLoadFile[] = L"Can't load file: %s\n";

// Command ids of the Kestrabox table's described commands: no pack macro may
// take one of them.
constexpr int kFirstDescribedCommand = 3100;
constexpr int kLastDescribedCommand = 3103;

// Plain macro files already read (absolute paths).
QSet<QString> collectedFiles;

QString HostDir(int id)
{
    Interface* core = GetCOREInterface();
    const MCHAR* dir = core ? core->GetDir(id) : nullptr;
    return dir ? QString::fromWCharArray(dir) : QString();
}

// A report for the user: to the listener unless "noverbosity" is on.
void Report(const wchar_t* format, const QString& argument)
{
    if (noVerbosityCached.load(std::memory_order_relaxed))
        return;
    const std::wstring wide = argument.toStdWString();
    ListenerPrintf(format, wide.c_str());
}

// The entries of a folder in listing order, without links of any kind: a
// link is neither read nor walked into. A folder that cannot be listed gives
// nothing.
QFileInfoList ListFolder(const QString& folder)
{
    if (folder.isEmpty())
        return QFileInfoList();
    const QDir dir(folder);
    if (!dir.exists())
        return QFileInfoList();
    QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                          QDir::Unsorted);
    QFileInfoList kept;
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.isJunction())
            continue;
        kept.append(entry);
    }
    return kept;
}

// A pack file: the name begins with the pack prefix and ends in the
// extension, both compared lower-cased.
bool IsPackFile(const QFileInfo& entry, const QString& extension)
{
    if (!entry.isFile())
        return false;
    const QString lower = entry.fileName().toLower();
    return lower.startsWith(kPackPrefix) && QFileInfo(lower).suffix() == extension;
}

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    const bool good = file.error() == QFileDevice::NoError;
    file.close();
    if (!good)
        bytes.clear();
    return good;
}

// The deciphered text of a file's bytes, as UTF-8. Throws what the cipher
// text form throws.
QString DecipherFileText(const QByteArray& bytes)
{
    std::istringstream in(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::ostringstream out;
    ReadDecipheredText(in, out);
    return QString::fromUtf8(out.str().c_str(), static_cast<int>(out.str().size()));
}

void RunScript(const QString& text)
{
    const std::wstring wide = text.toStdWString();
    FPValue scratch;
    ExecuteMAXScriptScript(wide.c_str(), false, &scratch, true);
}

// Reads, deciphers and runs one enciphered script. A file that cannot be
// read, that fails to decipher, or whose non-blank content deciphers to
// nothing is reported and not run.
void RunEncipheredScript(const QString& path)
{
    QString text;
    try {
        QByteArray bytes;
        if (!ReadWholeFile(path, bytes)) {
            Report(kCantLoadFile, path);
            return;
        }
        text = DecipherFileText(bytes);
        if (text.isEmpty()) {
            if (!bytes.trimmed().isEmpty())
                Report(kCantLoadFile, path);
            return;
        }
    } catch (const std::exception&) {
        Report(kCantLoadFile, path);
        return;
    }
    RunScript(text);
}

QString CategoryFromName(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    return parts.size() >= 4 ? parts.at(2) : GetQString(46);
}

void RegisterPlainMacro(const QString& name, const QString& category)
{
    KestraboxCategoryMap[category] = true;
    const int id = NewKestraboxMacroId();
    KestraboxMacroMap[id] = qMakePair(name, category);
}

// The text of a line without its line end.
QString WithoutLineEnd(QString line)
{
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

void CollectPlainMacroFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QString name;
    QString category;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const int keyword = line.indexOf(kMacroKeyword, 0, Qt::CaseInsensitive);
        if (keyword >= 0) {
            if (!name.isEmpty() && category.isEmpty())
                RegisterPlainMacro(name, CategoryFromName(name));
            name.clear();
            category.clear();
            name = WithoutLineEnd(line.mid(keyword + kMacroKeyword.size()));
        }
        if (!name.isEmpty() && line.contains(kCategoryKey, Qt::CaseInsensitive)) {
            const int first = line.indexOf(QLatin1Char('"'));
            const int last = line.lastIndexOf(QLatin1Char('"'));
            category = last > first ? line.mid(first + 1, last - first - 1) : QString();
            if (category.contains(kProductPrefix, Qt::CaseInsensitive))
                category.remove(0, kProductPrefix.size());
            RegisterPlainMacro(name, category);
            name.clear();
            category.clear();
        }
    }
}

// The value between the first double quote at or after the key (found
// without regard to case) and the next one; empty when the key or a quote is
// missing. found tells whether the first quote was there.
QString QuotedValue(const QString& header, const QString& key, bool* found = nullptr)
{
    if (found)
        *found = false;
    const int at = header.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const int open = header.indexOf(QLatin1Char('"'), at);
    if (open < 0)
        return QString();
    if (found)
        *found = true;
    const int close = header.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0)
        return QString();
    return header.mid(open + 1, close - open - 1);
}

} // namespace

int NewKestraboxMacroId()
{
    while (true) {
        const int r1 = std::rand() & 255;
        const int r2 = std::rand() & 255;
        const int r3 = std::rand() & 255;
        const int r4 = std::rand() & 127;
        const int id = (((r1 * 256 + r2) * 256 + r3) * 128) + r4;
        if (id >= kFirstDescribedCommand && id <= kLastDescribedCommand)
            continue;
        if (KestraboxMacroMap.contains(id) || KestraboxRecordMap.contains(id))
            continue;
        return id;
    }
}

void SplitAtUnderscore(const std::wstring& text, std::vector<std::wstring>& parts)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t cut = text.find(L'_', start);
        if (cut == std::wstring::npos) {
            parts.push_back(text.substr(start));
            return;
        }
        parts.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
}

bool ReadDecipheredText(std::istream& in, std::ostream& out)
{
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A text without framed sections is hex as a whole: the line break and
    // blanks a file ends with are not part of it.
    if (text.find(Pexil::kBeginEncryptionMarker) == std::string::npos) {
        std::size_t end = text.size();
        while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                           text[end - 1] == '\n' || text[end - 1] == '\f' || text[end - 1] == '\v'))
            --end;
        text.resize(end);
    }
    out << Pexil::DecipherFramedText(text);
    return true;
}

QString GetKestraboxFolder(int kind)
{
    switch (kind) {
    case eKestraboxListFolder:
        return HostDir(38) + QStringLiteral("/Valdrune/KestraboxStd_Partial");
    case eKestraboxHostScripts:
        return HostDir(20) + QStringLiteral("stdplugs/stdscripts");
    default:
        return HostDir(38) + QStringLiteral("/Valdrune");
    }
}

bool IsBareKestraboxScriptName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return !QDir::isAbsolutePath(name);
}

void ForgetCollectedKestraboxFiles()
{
    collectedFiles.clear();
}

void CollectKestraboxFiles(const QString& folder)
{
    for (const QFileInfo& entry : ListFolder(folder)) {
        if (entry.isDir()) {
            CollectKestraboxFiles(entry.filePath());
            continue;
        }
        if (!IsPackFile(entry, QStringLiteral("mcr")))
            continue;
        const QString key = entry.absoluteFilePath();
        if (collectedFiles.contains(key))
            continue;
        collectedFiles.insert(key);
        CollectPlainMacroFile(entry.filePath());
    }
}

void ScanMacroHeaders(QVector<KestraboxMacroRecord>& records, const QString& text, const QString& path)
{
    // Positions are found in the text itself (case-insensitively): a
    // lower-cased copy can differ in length (U+0130 lower-cases to two
    // characters), and its positions would cut the text in the wrong place.
    QVector<int> bounds;
    for (int at = text.indexOf(kMacroKeyword, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(kMacroKeyword, at + 1, Qt::CaseInsensitive))
        bounds.append(at);
    if (bounds.isEmpty())
        return;
    bounds.append(text.size());

    for (int b = 0; b + 1 < bounds.size(); ++b) {
        const QString segment = text.mid(bounds[b], bounds[b + 1] - bounds[b]);
        const int close = segment.lastIndexOf(QLatin1Char(')'));
        if (close < 0)
            continue;
        // Walk back to the matching "(": pos ends one character before it.
        int depth = 1;
        int pos = close - 1;
        while (pos >= 0) {
            const QChar c = segment.at(pos);
            if (c == QLatin1Char('('))
                --depth;
            else if (c == QLatin1Char(')'))
                ++depth;
            --pos;
            if (depth == 0)
                break;
        }
        if (depth != 0 || pos < 0)
            continue;
        // The body runs from there to its closing parenthesis.
        const QString body = segment.mid(pos, close - pos + 1);
        if (body.isEmpty())
            continue;
        const QString header = segment.left(pos);

        KestraboxMacroRecord record;
        record.filePath = path;
        // The name ends at the first line end. A plain search: a pattern
        // search finds nothing in a text that is not valid UTF-16 (the
        // header ends in half a surrogate pair when the character before the
        // body's "(" is one), and the name would run on over every later
        // line of the header.
        QString name = header.mid(kMacroKeyword.size());
        for (int i = 0; i < name.size(); ++i) {
            if (name.at(i) == QLatin1Char('\n') || name.at(i) == QLatin1Char('\r')) {
                name.truncate(i);
                break;
            }
        }
        record.name = name;
        record.buttonText = QuotedValue(header, QStringLiteral("buttontext:"));
        bool categoryQuoted = false;
        record.category = QuotedValue(header, QStringLiteral("category:"), &categoryQuoted);
        if (categoryQuoted && record.category.contains(kProductPrefix, Qt::CaseInsensitive))
            record.category.remove(0, kProductPrefix.size());
        record.internalCategory = QuotedValue(header, QStringLiteral("internalcategory:"));
        record.toolTip = QuotedValue(header, QStringLiteral("tooltip:"));
        record.body = body;
        records.append(record);
    }
}

void LoadKestraboxUserMacros(const QString& folder)
{
    for (const QFileInfo& entry : ListFolder(folder)) {
        if (entry.isDir()) {
            LoadKestraboxUserMacros(entry.filePath());
            continue;
        }
        if (!IsPackFile(entry, QStringLiteral("pmcr")))
            continue;
        const QString path = folder + QLatin1Char('/') + entry.fileName().toLower();
        try {
            QByteArray bytes;
            if (!ReadWholeFile(entry.filePath(), bytes)) {
                Report(kCantLoadFile, path);
                continue;
            }
            QVector<KestraboxMacroRecord> records;
            ScanMacroHeaders(records, DecipherFileText(bytes), path);
            for (const KestraboxMacroRecord& record : records) {
                std::vector<std::wstring> parts;
                SplitAtUnderscore(record.name.toStdWString(), parts);
                QString category = parts.size() < 4 ? GetQString(46) : QString::fromStdWString(parts[2]);
                if (!record.category.isEmpty())
                    category = record.category;

                const QString lowerCategory = category.toLower();
                bool knownCategory = false;
                for (auto it = KestraboxCategoryMap.constBegin(); it != KestraboxCategoryMap.constEnd(); ++it)
                    if (it.key().toLower() == lowerCategory) {
                        knownCategory = true;
                        break;
                    }
                if (!knownCategory)
                    KestraboxCategoryMap.insert(category, true);

                const QString lowerName = record.name.toLower();
                bool duplicate = false;
                for (auto it = KestraboxMacroMap.constBegin(); it != KestraboxMacroMap.constEnd(); ++it)
                    if (it.value().first.toLower() == lowerName) {
                        duplicate = true;
                        break;
                    }

                const int id = NewKestraboxMacroId();
                if (duplicate)
                    continue;
                KestraboxMacroMap[id] = qMakePair(record.name, category);
                KestraboxRecordMap[id] = record;
                const std::wstring wideName = record.name.toStdWString();
                DebugPrint(L"%s", wideName.c_str());
                DebugPrint(L" %i \n", id);
            }
        } catch (const std::exception&) {
            Report(kCantLoadFile, path);
        }
    }
}

void RunKestraboxStdScripts()
{
    const QString folder = HostDir(38) + kStdScriptsTail;
    const QString plainCopies = HostDir(20) + QStringLiteral("stdplugs/stdscripts/");
    for (const QFileInfo& entry : ListFolder(folder)) {
        if (entry.isDir()) {
            CollectKestraboxFiles(entry.filePath());
            continue;
        }
        if (!IsPackFile(entry, QStringLiteral("pms")))
            continue;
        const std::wstring plainCopy = (plainCopies + entry.completeBaseName() + QStringLiteral(".ms")).toStdWString();
        if (DoesFileExist(plainCopy.c_str(), true))
            continue;
        RunEncipheredScript(folder + QLatin1Char('/') + entry.fileName());
    }
}

void RunKestraboxListedScripts()
{
    const QString listPath = GetKestraboxFolder(eKestraboxListFolder) + QLatin1Char('/') + kListFileName;
    const QString base = GetKestraboxFolder(eKestraboxHostScripts);
    QFile list(listPath);
    // Read as bytes: lines end at "\n", and WithoutLineEnd takes the "\r" of
    // a CR-LF end off. Qt's text mode would drop every "\r", also one inside
    // a line, and turn a name that is not bare into another file's name. The
    // line is decoded whole: a NUL byte stays in the name (which is then not
    // bare) rather than cutting it short to another file's name.
    if (!list.open(QIODevice::ReadOnly))
        return;
    QStringList names;
    while (!list.atEnd()) {
        const QByteArray bytes = list.readLine();
        const QString line = WithoutLineEnd(QString::fromUtf8(bytes.constData(), bytes.size()));
        if (!line.isEmpty())
            names.append(line);
    }
    list.close();

    for (const QString& name : names) {
        if (!IsBareKestraboxScriptName(name)) {
            Report(L"Refused script name in the Kestrabox list file (a bare file name is required): %s\n", name);
            continue;
        }
        const QString path = base + QLatin1Char('/') + name;
        const std::wstring widePath = path.toStdWString();
        if (!DoesFileExist(widePath.c_str(), true))
            continue;
        RunEncipheredScript(path);
    }
}

} // namespace ValdruneQt
