// Small file helpers of the tests, and readable texts in failure messages.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the global namespace,
// where QString lives. The byte helpers report failure only through their results: ReadAll gives
// empty bytes for an unopenable file.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace valdrune_test {

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    // Opening a QFile creates no folders, so missing parents are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace valdrune_test
