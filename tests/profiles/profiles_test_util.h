// The Profile page's tests: the main window's store (profiles "Alpha" with
// three assignments, "Beta", two protected ones, three shortcuts) plus a
// custom scripts document, a Profile page without a main window, archives
// built with minizip, and scripted answers for the modal questions.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <unzip.h>
#include <zip.h>

#include "../mainwindow/mainwindow_test_util.h"
#include "kprofiletab.h"
#include "kprofiletabcardwidget.h"
#include "krenamedlgqt.h"
#include "kxmlcustomscripts.h"

namespace profiles_test {

using namespace ValdruneQt;

inline const QString kScriptId = QStringLiteral("dddddddddddddddddddddddddddddddd");

// Answers the modal windows in the order they come up: "yes", "no", "ok"
// for message boxes, "accept" and "cancel" for the rename dialog. The texts
// of the message boxes are kept.
class Answers {
public:
    explicit Answers(QStringList answers) : m_Answers(std::move(answers))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { Poll(); });
        m_Timer.start(5);
    }
    QStringList texts;
    int Left() const { return m_Answers.size(); }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A new box may take the address of the last one: marked, not compared.
        if (!modal || modal->property("answered").toBool())
            return;
        modal->setProperty("answered", true);
        const QString answer = m_Answers.isEmpty() ? QStringLiteral("cancel") : m_Answers.takeFirst();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            texts << box->text();
            const QMessageBox::StandardButton button = answer == "yes" ? QMessageBox::Yes
                                                       : answer == "no" ? QMessageBox::No
                                                                        : QMessageBox::Ok;
            if (box->button(button))
                box->button(button)->click();
            else
                box->reject();
        } else if (auto* rename = qobject_cast<RenameDlgQt*>(modal)) {
            texts << rename->windowTitle();
            (answer == "accept" ? rename->GetOkButton() : rename->GetCancelButton())->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    }
    QStringList m_Answers;
    QTimer m_Timer;
};

struct RawEntry {
    QByteArray name;
    QByteArray bytes;
    // When set: the header's uncompressed size, instead of the real one.
    qint64 forgedSize = -1;
    // When set: the entry is encrypted with it.
    const char* password = nullptr;
};

// Writes the entries as a ZIP archive (deflate); a forged size is written
// into the headers as it is.
inline bool WriteZip(const QString& path, const QVector<RawEntry>& entries)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    for (const RawEntry& entry : entries) {
        zip_fileinfo info{};
        if (entry.password) {
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.constData()),
                                    static_cast<uInt>(entry.bytes.size()));
            if (zipOpenNewFileInZip3_64(zf, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                        Z_DEFAULT_STRATEGY, entry.password, crc, 0) != ZIP_OK)
                return false;
            zipWriteInFileInZip(zf, entry.bytes.constData(), static_cast<unsigned>(entry.bytes.size()));
            zipCloseFileInZip(zf);
        } else if (entry.forgedSize < 0) {
            if (zipOpenNewFileInZip64(zf, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 0) != ZIP_OK)
                return false;
            zipWriteInFileInZip(zf, entry.bytes.constData(), static_cast<unsigned>(entry.bytes.size()));
            zipCloseFileInZip(zf);
        } else {
            // Stored raw: the bytes as they are, the size and CRC as given.
            if (zipOpenNewFileInZip2(zf, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) !=
                ZIP_OK)
                return false;
            zipWriteInFileInZip(zf, entry.bytes.constData(), static_cast<unsigned>(entry.bytes.size()));
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.constData()),
                                    static_cast<uInt>(entry.bytes.size()));
            zipCloseFileInZipRaw(zf, static_cast<uLong>(entry.forgedSize), crc);
        }
    }
    return zipClose(zf, nullptr) == ZIP_OK;
}

// Entry names of an archive, in order.
inline QStringList ZipNames(const QString& path)
{
    QStringList names;
    unzFile uf = unzOpen64(QFile::encodeName(path).constData());
    if (!uf)
        return names;
    for (int r = unzGoToFirstFile(uf); r == UNZ_OK; r = unzGoToNextFile(uf)) {
        char name[512] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(uf, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        names << QString::fromUtf8(name);
    }
    unzClose(uf);
    return names;
}

// Every file below the folder with its bytes, by relative path.
inline QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), valdrune_test::ReadAll(path));
    }
    return files;
}

class ProfilesTest : public mainwindow_test::MainWindowTest {
public:
    using MainWindowTest::Function;
    using MainWindowTest::Profile;

protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        WriteStore(true);
        WriteScripts();
        Valdrune::Init();
        m_Outside = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_Outside->isValid());
        DialogSeam::SetFileDialogHandler([this](int, const QString&, const QString&, const QString&) {
            return m_NextFile;
        });
    }

    void TearDown() override
    {
        m_Page.reset();
        mainwindow_test::FlushDeletes();
        MainWindowTest::TearDown();
    }

    static void WriteScripts()
    {
        Write(Valdrune::GetSettingsDir() + "/PexilCustomScripts.xml",
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_CUSTOMSCRIPTS>\n"
                             "    <script id=\"%1\" name=\"Greet\" body=\"print 1\"/>\n"
                             "</PEXIL_XML_CUSTOMSCRIPTS>\n")
                  .arg(kScriptId)
                  .toUtf8());
    }

    ProfileTab* Page()
    {
        if (!m_Page)
            m_Page = std::make_unique<ProfileTab>();
        return m_Page.get();
    }
    ProfileTabCardWidget* Card() { return Page()->GetCard(); }

    QString Outside(const QString& name) const { return m_Outside->filePath(name); }

    // Exports the selected profile to the path; true when the card said so.
    bool Export(const QString& path)
    {
        m_NextFile = path;
        return Card()->ZipExportDialog();
    }

    // Runs the import with the answers; the texts the user saw.
    QStringList Import(const QString& path, const QStringList& answers)
    {
        Answers script(answers);
        Card()->ImportZip(path);
        QCoreApplication::processEvents();
        return script.texts;
    }

    // Starts a fresh store in an empty settings root (the old one is left
    // as it is).
    void SwitchToEmptyRoot()
    {
        m_Page.reset();
        mainwindow_test::FlushDeletes();
        Valdrune::ResetForTests();
        m_Second = std::make_unique<QTemporaryDir>();
        platform::test::SetSettingsRoot(m_Second->path().toStdWString());
        Valdrune::Init();
    }

    QString m_NextFile;
    std::unique_ptr<QTemporaryDir> m_Outside;
    std::unique_ptr<QTemporaryDir> m_Second;
    std::unique_ptr<ProfileTab> m_Page;
};

} // namespace profiles_test
