// Reads a profile archive. Every entry is outside input: its header's size
// is never trusted for an allocation, an entry is read in pieces up to a cap
// and refused when it is larger or its byte count differs from the header,
// and its name is reduced to a bare file name before anyone may use it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace ValdruneQt {

class ProfileArchiveReader {
public:
    // The most bytes one entry may unpack to, and all entries together;
    // settings files are far smaller.
    static const qint64 kMaxEntryBytes;
    static const qint64 kMaxTotalBytes;
    // The most entries that are looked at.
    static const int kMaxEntries;

    enum EntryStatus {
        eEntryRead = 0,
        eEntryTooLarge = 1,   // the header or the unpacked bytes pass the cap
        eEntryDamaged = 2,    // unpacking failed, the CRC or the byte count is wrong
        eEntryEncrypted = 3,  // encrypted entries are not read
        eEntryBadName = 4,    // the name gives no safe file name
    };

    struct Entry {
        QString name;      // the name as the archive holds it
        QString fileName;  // the safe bare file name (empty for eEntryBadName)
        QByteArray bytes;  // the unpacked bytes (empty unless eEntryRead)
        int status = eEntryRead;
    };

    explicit ProfileArchiveReader(const QString& path);
    ~ProfileArchiveReader();
    ProfileArchiveReader(const ProfileArchiveReader&) = delete;
    ProfileArchiveReader& operator=(const ProfileArchiveReader&) = delete;

    // False when the file is no readable ZIP archive.
    bool Open();
    // Every entry in archive order (at most kMaxEntries); truncated is set
    // when entries were left unread because of the caps or damage.
    QVector<Entry> ReadEntries(bool* truncated = nullptr);
    void Close();

    // The file name an entry becomes: its name less any folders (both '/'
    // and '\' separate) and less its extension, followed by ".xml". Empty,
    // for a refused name, when the name is empty, absolute (a leading
    // separator or a drive letter), holds a ".." part or a control
    // character, or when its base is empty, only dots or over 200 long.
    static QString SafeFileName(const QString& entryName);

    // The words of a status for a message.
    static QString StatusText(int status);

private:
    QString m_Path;
    void* m_Handle = nullptr;
};

} // namespace ValdruneQt
