/*
 * Unpacks a ZIP archive into memory through minizip and gives each entry a status, so that one bad
 * entry need not stop the ones after it. Open must succeed first; ReadEntries then walks the
 * directory, gets a usable name from SafeFileName and unpacks only what passes the name,
 * encryption and size tests, in that order. The methods share one handle, which Close or the
 * destructor releases.
 */
#include "kprofilearchivereader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <unzip.h>

namespace ValdruneQt {

const qint64 ProfileArchiveReader::kMaxEntryBytes = 8 * 1024 * 1024;
const qint64 ProfileArchiveReader::kMaxTotalBytes = 64 * 1024 * 1024;
const int ProfileArchiveReader::kMaxEntries = 4096;

namespace {
constexpr uLong kEncryptedFlag = 1u << 0;
constexpr uLong kUtf8NameFlag = 1u << 11;
constexpr int kChunk = 64 * 1024;
constexpr uLong kMaxNameBytes = 4096;
} // namespace

ProfileArchiveReader::ProfileArchiveReader(const QString& path) : m_Path(path) {}

ProfileArchiveReader::~ProfileArchiveReader()
{
    Close();
}

// Drops an archive that is already open, so a repeated call starts over without leaking the
// handle.
bool ProfileArchiveReader::Open()
{
    Close();
    if (m_Path.isEmpty() || !QFileInfo(m_Path).isFile())
        return false;
    m_Handle = unzOpen64(QFile::encodeName(m_Path).constData());
    return m_Handle != nullptr;
}

void ProfileArchiveReader::Close()
{
    if (m_Handle) {
        unzClose(static_cast<unzFile>(m_Handle));
        m_Handle = nullptr;
    }
}

// Starts at the first entry on each call. Without an open archive the list is empty and truncated
// is false. Entries that reduce to the same fileName are all returned, and the caller has to
// settle the clash.
QVector<ProfileArchiveReader::Entry> ProfileArchiveReader::ReadEntries(bool* truncated)
{
    QVector<Entry> entries;
    if (truncated)
        *truncated = false;
    auto* handle = static_cast<unzFile>(m_Handle);
    if (!handle)
        return entries;
    qint64 total = 0;
    QByteArray chunk(kChunk, '\0');
    int result = unzGoToFirstFile(handle);
    for (; result == UNZ_OK; result = unzGoToNextFile(handle)) {
        // Leaving here keeps result at UNZ_OK, which reports the truncation below. An archive of
        // exactly 4096 small entries ends with UNZ_END_OF_LIST_OF_FILE instead and counts as
        // complete.
        if (entries.size() >= kMaxEntries || total >= kMaxTotalBytes)
            break;
        unz_file_info64 info{};
        QByteArray rawName(static_cast<int>(kMaxNameBytes) + 1, '\0');
        if (unzGetCurrentFileInfo64(handle, &info, rawName.data(), kMaxNameBytes + 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        Entry entry;
        // An overlong name is cut here and gets no fileName, so the entry ends as eEntryBadName.
        rawName.truncate(static_cast<int>(qMin<uLong>(info.size_filename, kMaxNameBytes)));
        entry.name = (info.flag & kUtf8NameFlag) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        entry.fileName = info.size_filename > kMaxNameBytes ? QString() : SafeFileName(entry.name);
        if (entry.fileName.isEmpty()) {
            entry.status = eEntryBadName;
        } else if (info.flag & kEncryptedFlag) {
            entry.status = eEntryEncrypted;
        } else if (info.uncompressed_size > static_cast<ZPOS64_T>(kMaxEntryBytes)) {
            entry.status = eEntryTooLarge;
        } else if (unzOpenCurrentFile(handle) != UNZ_OK) {
            entry.status = eEntryDamaged;
        } else {
            // Read in pieces: the header's size decides nothing but the
            // final comparison.
            QByteArray bytes;
            int status = eEntryRead;
            for (;;) {
                const int got = unzReadCurrentFile(handle, chunk.data(), kChunk);
                if (got < 0) {
                    status = eEntryDamaged;
                    break;
                }
                if (got == 0)
                    break;
                // Both caps are tested before the append. With 60 MiB already read, an entry of 5
                // MiB is refused although it is under 8 MiB; total stays at 60 MiB, so a smaller
                // entry after it can still be read.
                if (bytes.size() + static_cast<qint64>(got) > kMaxEntryBytes ||
                    total + bytes.size() + got > kMaxTotalBytes) {
                    status = eEntryTooLarge;
                    break;
                }
                bytes.append(chunk.constData(), got);
            }
            // A CRC error shows at the close.
            const int closed = unzCloseCurrentFile(handle);
            if (status == eEntryRead && closed != UNZ_OK)
                status = eEntryDamaged;
            if (status == eEntryRead && static_cast<ZPOS64_T>(bytes.size()) != info.uncompressed_size)
                status = eEntryDamaged;
            entry.status = status;
            if (status == eEntryRead) {
                total += bytes.size();
                entry.bytes = bytes;
            }
        }
        entries.append(entry);
    }
    // Entries left unread: the caps, or a directory that ends in damage.
    if (truncated && result != UNZ_END_OF_LIST_OF_FILE)
        *truncated = true;
    return entries;
}

// For "sets/My.Game.xml" the last part is "My.Game.xml", the base "My.Game" and the result
// "My.Game.xml". A folder entry such as "sets/" has an empty last part and is refused.
QString ProfileArchiveReader::SafeFileName(const QString& entryName)
{
    if (entryName.isEmpty())
        return QString();
    for (const QChar c : entryName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    }
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Absolute names: a leading separator or a drive letter.
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return QString();
    const QStringList parts = name.split(QLatin1Char('/'));
    // Every part is checked though only the last is used, so "../a.xml" is refused, not reduced to
    // "a.xml".
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return QString();
    }
    const QString bare = parts.last();
    // The name less its extension (the text after its last dot).
    const int dot = bare.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? bare : bare.left(dot);
    // Leading dots go: a settings folder's scan passes over hidden files, so
    // a document saved as ".name.xml" would be gone at the next start. A name
    // of dots alone is left empty and refused.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.trimmed().isEmpty() || base.size() > 200 || base.contains(QLatin1Char(':')))
        return QString();
    return base + QStringLiteral(".xml");
}

QString ProfileArchiveReader::StatusText(int status)
{
    switch (status) {
    case eEntryRead:
        return QStringLiteral("read");
    case eEntryTooLarge:
        return QStringLiteral("too large");
    case eEntryDamaged:
        return QStringLiteral("damaged");
    case eEntryEncrypted:
        return QStringLiteral("encrypted");
    case eEntryBadName:
        return QStringLiteral("unsafe name");
    default:
        return QStringLiteral("unreadable");
    }
}

} // namespace ValdruneQt
