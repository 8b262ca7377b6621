/*
 * Builds a ZIP archive through minizip in the order Open, AddFile or AddBytes as often as needed,
 * then Commit. AddFile loads a file and passes its bytes to AddBytes, so both share one writing
 * path. m_Failed keeps a failure until the next Open, and Discard clears away whatever handle and
 * temporary file are left.
 */
#include "kprofilearchivewriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <zip.h>

namespace ValdruneQt {

namespace {
// Entry names are written as UTF-8 and flagged so.
constexpr uLong kUtf8NameFlag = 1u << 11;
// The largest file an entry is made from; settings files are far smaller.
constexpr qint64 kMaxSourceBytes = 64 * 1024 * 1024;
} // namespace

ProfileArchiveWriter::ProfileArchiveWriter(const QString& path) : m_Path(path) {}

ProfileArchiveWriter::~ProfileArchiveWriter()
{
    Discard();
}

// The handle is closed before its file is removed. Both members are reset, so a second call does
// nothing, nor does one after a successful Commit.
void ProfileArchiveWriter::Discard()
{
    if (m_Handle) {
        zipClose(static_cast<zipFile>(m_Handle), nullptr);
        m_Handle = nullptr;
    }
    if (!m_TemporaryPath.isEmpty()) {
        QFile::remove(m_TemporaryPath);
        m_TemporaryPath.clear();
    }
}

bool ProfileArchiveWriter::Open()
{
    Discard();
    // Holds until the end of this method, so an early return leaves the object refusing entries
    // and Commit.
    m_Failed = true;
    if (m_Path.isEmpty())
        return false;
    const QFileInfo target(m_Path);
    if (target.isDir())
        return false;
    // A unique name in the target's folder, so that the final rename stays
    // within one file system.
    QTemporaryFile reserve(QDir(target.absolutePath()).filePath(target.fileName() + QStringLiteral(".XXXXXX")));
    // Otherwise the file would be deleted when reserve goes out of scope, while the archive is
    // still being written.
    reserve.setAutoRemove(false);
    if (!reserve.open())
        return false;
    m_TemporaryPath = reserve.fileName();
    // The archive is an ordinary file of the user's, not a private one.
    reserve.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther);
    reserve.close();
    m_Handle = zipOpen64(QFile::encodeName(m_TemporaryPath).constData(), APPEND_STATUS_CREATE);
    if (!m_Handle) {
        Discard();
        return false;
    }
    m_Failed = false;
    return true;
}

bool ProfileArchiveWriter::AddFile(const QString& entryName, const QString& sourcePath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly) || source.size() > kMaxSourceBytes) {
        m_Failed = true;
        return false;
    }
    const QByteArray bytes = source.readAll();
    // readAll hands back what it got even after an error, so only error() shows a short read.
    if (source.error() != QFileDevice::NoError) {
        m_Failed = true;
        return false;
    }
    return AddBytes(entryName, bytes);
}

bool ProfileArchiveWriter::AddBytes(const QString& entryName, const QByteArray& bytes)
{
    if (!m_Handle || m_Failed || entryName.isEmpty()) {
        m_Failed = true;
        return false;
    }
    zip_fileinfo info{};
    const QDateTime now = QDateTime::currentDateTime();
    info.tmz_date.tm_sec = static_cast<uInt>(now.time().second());
    info.tmz_date.tm_min = static_cast<uInt>(now.time().minute());
    info.tmz_date.tm_hour = static_cast<uInt>(now.time().hour());
    info.tmz_date.tm_mday = static_cast<uInt>(now.date().day());
    // minizip counts months from 0, so March goes in as 2, while the year is given in full.
    info.tmz_date.tm_mon = static_cast<uInt>(now.date().month() - 1);
    info.tmz_date.tm_year = static_cast<uInt>(now.date().year());
    const QByteArray name = entryName.toUtf8();
    auto* handle = static_cast<zipFile>(m_Handle);
    // The negative window bits ask for raw deflate data without a zlib header, as ZIP entries
    // need.
    if (zipOpenNewFileInZip4_64(handle, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, kUtf8NameFlag, 0) != ZIP_OK) {
        m_Failed = true;
        return false;
    }
    const bool written =
        bytes.isEmpty() || zipWriteInFileInZip(handle, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    // The entry is closed even when the write failed; either failure spoils the archive.
    const bool closed = zipCloseFileInZip(handle) == ZIP_OK;
    if (!written || !closed) {
        m_Failed = true;
        return false;
    }
    return true;
}

bool ProfileArchiveWriter::Commit()
{
    if (!m_Handle || m_Failed) {
        Discard();
        return false;
    }
    const int closed = zipClose(static_cast<zipFile>(m_Handle), nullptr);
    // zipClose frees the handle even when it fails; without this reset Discard would close it a
    // second time.
    m_Handle = nullptr;
    if (closed != ZIP_OK) {
        Discard();
        return false;
    }
    // rename() replaces an existing target in one step.
    if (std::rename(QFile::encodeName(m_TemporaryPath).constData(), QFile::encodeName(m_Path).constData()) != 0) {
        Discard();
        return false;
    }
    m_TemporaryPath.clear();
    return true;
}

} // namespace ValdruneQt
