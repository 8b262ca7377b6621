// Shared part of the fuzz targets over the settings readers: the host set up
// once (an application object, a settings root on a fast temporary folder,
// the plug-in's texts), the fuzz bytes as a device or a file, and the round
// trip every document target ends with: save to a temporary file, load that
// file again through the same load path, and require the same content.
#pragma once

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDomNodeList>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "kfunctions.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "kxmldocumentqt.h"
#include "pshell.h"
#include "testcontrol.h"

namespace fuzz {

// Stops the run with a message saying what no longer holds; libFuzzer keeps
// the input that did it.
inline void Check(bool holds, const char* what, const QString& detail = QString())
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.toUtf8().constData());
    std::abort();
}

// Both texts, for a message about a difference.
inline QString Difference(const QString& before, const QString& after)
{
    return QStringLiteral("--- before\n%1\n--- after\n%2").arg(before, after);
}

// The temporary folder every target works in: under /dev/shm when there is
// one (a save per run goes to memory, not to a disk), else the system's.
// Removed when the process exits normally (every fork-mode worker makes one
// of its own); a process stopped by a fault leaves it for a look.
inline QTemporaryDir*& ScratchDir()
{
    static QTemporaryDir* dir = nullptr;
    return dir;
}

inline const QString& ScratchRoot()
{
    static const QString path = [] {
        const QString shm = QStringLiteral("/dev/shm");
        ScratchDir() = QDir(shm).exists() ? new QTemporaryDir(shm + QStringLiteral("/valdrune-fuzz-XXXXXX"))
                                          : new QTemporaryDir();
        Check(ScratchDir()->isValid(), "no temporary folder");
        std::atexit([] {
            delete ScratchDir();
            ScratchDir() = nullptr;
        });
        return ScratchDir()->path();
    }();
    return path;
}

inline QString ScratchFile(const QString& name)
{
    return ScratchRoot() + QLatin1Char('/') + name;
}

// Once per process: an application object on the offscreen platform (one
// that can show widgets when the code under test opens windows), a fresh
// simulated host whose settings root is a scratch folder, and the plug-in's
// string table (documents know their kind by its texts).
inline void InitializeHost(int* argc, char*** argv, bool widgets = false)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Warnings about damaged input would be printed on every run.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
            std::abort();
        }
    });
    static QGuiApplication* application =
        widgets ? new QApplication(*argc, *argv) : new QGuiApplication(*argc, *argv);
    (void)application;
    platform::test::ResetAll();
    platform::test::SetShellLaunchEnabled(false);
    const QString root = ScratchFile(QStringLiteral("root"));
    Check(QDir().mkpath(root), "no settings root");
    platform::test::SetSettingsRoot(root);
    ValdruneQt::hInstance = platform::RegisterModule(L"Valdrune");
    Check(ValdruneQt::InstallLanguageResources(ValdruneQt::hInstance) > 0, "no string table");
    ValdruneQt::Valdrune::CreateFolders();
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The document's text without its XML declaration: the save writes a
// declaration of its own (UTF-8, no "standalone"), which is not content.
// Every other top-level node is written as ToString writes it.
inline QString Content(const QDomDocument& document)
{
    QString text;
    QTextStream stream(&text);
    const QDomNodeList nodes = document.childNodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomNode node = nodes.item(i);
        if (node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml"))
            continue;
        node.save(stream, 1);
        stream << '\n';
    }
    stream.flush();
    return text;
}

// What must survive a save and a load: the document's text and its own
// getters. Derived harnesses fill Getters with what a caller would read.
template <typename Document>
struct RoundTrip {
    // Loads a saved file through the reader under test.
    virtual std::unique_ptr<Document> Reload(const QString& path) const = 0;
    // A text of what the getters give, compared across the round trip.
    virtual QString Getters(Document& document) const = 0;
    // The document's content as a text; a document class keeping its
    // content apart from the base's tree overrides both.
    virtual QString Text(const Document& document) const { return Content(document.GetDocument()); }
    virtual bool HasRoot(const Document& document) const
    {
        return !document.GetDocument().firstChildElement().isNull();
    }
    // The save under test; 0 on success. Documents the store keeps at a
    // fixed place override it with their own Save.
    virtual int Save(Document& document, const QString& path) const
    {
        return document.SaveToFile(path);
    }
    virtual ~RoundTrip() = default;

    // Saves document (which holds only what its reader accepted and edits
    // made through its own setters) and requires the saved file to read
    // back whole to the same text and getters.
    void Run(Document& document, const QString& path) const
    {
        // Getters first: some of them fill in a missing default.
        const QString getters = Getters(document);
        const QString text = Text(document);
        const int saved = Save(document, path);
        // A document with no root element (nothing was readable) has
        // nothing to keep, and a file of it would not read back: refused.
        if (!HasRoot(document)) {
            Check(saved != 0, "a document without a root element was saved");
            return;
        }
        Check(saved == 0, "a loaded and edited document was not saved", text);
        const std::unique_ptr<Document> again = Reload(path);
        Check(again != nullptr, "the saved file was not loaded");
        Check(!again->HadReadError(), "the saved file does not read back whole",
              QString::fromUtf8(ReadFile(path)));
        const QString gettersAgain = Getters(*again);
        Check(gettersAgain == getters, "the saved file reads back with other values",
              Difference(getters, gettersAgain));
        const QString textAgain = Text(*again);
        Check(textAgain == text, "the saved file reads back to another document", Difference(text, textAgain));
    }
};

// A document class read from a device: the fuzz bytes through the
// constructor the store uses, the saved file through the same constructor.
template <typename Document>
std::unique_ptr<Document> LoadFromDevice(const QString& fileName, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return std::make_unique<Document>(fileName, &buffer);
}

template <typename Document>
std::unique_ptr<Document> LoadFromFile(const QString& fileName, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return std::make_unique<Document>(fileName, &file);
}

// The round trip of a document class read from a device under the file
// name the store would give it (fileName): the fuzz bytes and the saved
// file both go through the constructor the store uses.
template <typename Document>
struct DeviceRoundTrip : RoundTrip<Document> {
    explicit DeviceRoundTrip(QString name) : fileName(std::move(name)) {}
    std::unique_ptr<Document> Load(const QByteArray& bytes) const
    {
        return LoadFromDevice<Document>(fileName, bytes);
    }
    std::unique_ptr<Document> Reload(const QString& path) const override
    {
        return LoadFromFile<Document>(fileName, path);
    }
    // Where the round trip saves.
    QString SavePath() const { return ScratchFile(fileName); }

    const QString fileName;
};

// The round trip of a document the store keeps at a fixed place in the
// settings root: the fuzz bytes are written there and read through its own
// Load, and its own Save writes them back (the path Run is given is that
// place).
template <typename Document>
struct StoredRoundTrip : RoundTrip<Document> {
    // A document of the kind, not yet loaded.
    virtual std::unique_ptr<Document> Make() const { return std::make_unique<Document>(); }

    // Puts bytes at document's place and loads them; kind names the file in
    // the messages.
    void Load(Document& document, const QByteArray& bytes, const char* kind) const
    {
        const std::string file = std::string("the ") + kind + " file";
        Check(WriteFile(document.GetFullPath(), bytes), (file + " was not written").c_str());
        Check(document.Load(), (file + " was not opened").c_str());
    }
    std::unique_ptr<Document> Reload(const QString&) const override
    {
        std::unique_ptr<Document> document = Make();
        return document->Load() ? std::move(document) : nullptr;
    }
    int Save(Document& document, const QString&) const override { return document.Save() ? 0 : 1; }
};

// Values of one line, for Getters (kept apart by a character no XML text
// holds).
inline QString Fields(const QStringList& values)
{
    return values.join(QChar(0x1));
}

// A line per value, for Getters.
inline QString Lines(const QStringList& values)
{
    return values.join(QLatin1Char('\n'));
}

} // namespace fuzz
