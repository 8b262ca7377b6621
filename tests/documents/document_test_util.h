// Helpers of the settings-document tests: files in the simulated host's
// folders, fixtures, damaged copies and folders that cannot be written.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

#include "kvaldrune.h"
#include "test_files.h"


namespace documents_test {

inline QString FixturePath(const QString& name)
{
    return QStringLiteral(TEST_SOURCE_DIR "/fixtures/documents/") + name;
}

inline QString ShippedLayoutsFolder()
{
    return QStringLiteral(TEST_SOURCE_DIR "/../resources/layouts");
}

using valdrune_test::ReadAll;
using valdrune_test::WriteAll;

// The text cut off right after the first occurrence of marker: what is left
// when a write stopped in the middle of the file.
inline QByteArray CutAfter(const QByteArray& text, const QByteArray& marker)
{
    const int at = text.indexOf(marker);
    EXPECT_GE(at, 0) << "marker not in the text: " << marker.constData();
    return text.left(at + marker.size());
}

inline QString SettingsFile(const QString& name)
{
    return ValdruneQt::Valdrune::GetSettingsDir() + "/" + name;
}

// Puts a plain file where a folder is expected, so nothing can be written
// into that folder (also when the tests run with full rights).
inline void BlockFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ASSERT_TRUE(WriteAll(folder, "not a folder"));
}

} // namespace documents_test
