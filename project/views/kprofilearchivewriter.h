// Writes a profile archive: a plain ZIP file whose entries, all at the root,
// are deflated copies of files or byte blocks. The archive is built under a
// temporary name beside the target and only renamed into place when every
// step succeeded, so a failed export leaves no partial archive and keeps an
// archive that was there before.
#pragma once

#include <QByteArray>
#include <QString>

namespace ValdruneQt {

class ProfileArchiveWriter {
public:
    explicit ProfileArchiveWriter(const QString& path);
    // Drops the temporary file when Commit did not run or failed.
    ~ProfileArchiveWriter();
    ProfileArchiveWriter(const ProfileArchiveWriter&) = delete;
    ProfileArchiveWriter& operator=(const ProfileArchiveWriter&) = delete;

    // Creates the temporary archive; false when it cannot be created.
    bool Open();
    // Adds an entry holding the file's bytes; false when the file cannot be
    // read or the entry cannot be written. A failure spoils the archive:
    // Commit then refuses.
    bool AddFile(const QString& entryName, const QString& sourcePath);
    bool AddBytes(const QString& entryName, const QByteArray& bytes);
    // Finishes the archive and renames it over the target path; false, with
    // the target untouched, when any step failed.
    bool Commit();

    const QString& GetPath() const { return m_Path; }

private:
    void Discard();

    QString m_Path;
    QString m_TemporaryPath;
    void* m_Handle = nullptr;
    bool m_Failed = false;
};

} // namespace ValdruneQt
