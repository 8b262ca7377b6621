// Fuzz target of the profile archive import: any bytes, as an archive file,
// imported by the Profile page's card (the path the "import archive"
// command takes) into an empty settings root. Nothing may be written outside
// the profiles and shortcuts folders and the custom scripts file, no file
// outside the settings root may change, every document the import keeps
// has a file of its own in its folder, and a new start-up reads the saved
// files back to the same documents.
//
// The settings root lies inside the folder that holds the archive, so that
// an entry that escaped the root would show as a changed file there. The
// store starts once from the empty root; after each input the imported
// documents are removed and the root's files and the store's settings
// documents are put back as they were, which is checked (a full start-up
// per input would cost most of the run). The next start-up's reading is
// that of the start-up: the profiles and shortcuts folders through the
// store's loaders and the custom scripts file through its own.
#include <QDialog>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QMap>
#include <QMetaObject>
#include <QObject>

#include "fuzz_document.h"
#include "kcatalogue.h"
#include "kprofiletabcardwidget.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"

using namespace ValdruneQt;

namespace {

// The import's windows (its messages and questions), each answered with its
// cancel or "no" as soon as it shows. They are never put on the (offscreen)
// screen: a window made and painted per input would cost more than the
// import.
class ModalAnswerer : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A dialog gets its first children while it is made, before it is
        // shown.
        if (event->type() == QEvent::ChildAdded) {
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                dialog->setAttribute(Qt::WA_DontShowOnScreen);
        } else if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
        return false;
    }
};

struct Places {
    QString outside;  // holds the archive and the settings root
    QString root;     // the settings root
    QString archive;  // the archive file
    QString sentinel; // a file beside the archive that must stay as it is
};

const Places& Folders()
{
    static const Places places = [] {
        Places p;
        p.outside = fuzz::ScratchFile(QStringLiteral("archive"));
        p.root = p.outside + QStringLiteral("/settings/root");
        p.archive = p.outside + QStringLiteral("/import.zip");
        p.sentinel = p.outside + QStringLiteral("/settings/keep.xml");
        return p;
    }();
    return places;
}

// Every file below the folder with its bytes, by path.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, fuzz::ReadFile(path));
    }
    return files;
}

bool Below(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

// The store as it starts from the empty root: its settings documents' texts
// and the root's files.
struct Pristine {
    XmlDocumentQt* mainSettingsDocument = nullptr;
    XmlDocumentQt* customScriptsDocument = nullptr;
    QString mainSettings;  // their texts
    QString customScripts;
    QMap<QString, QByteArray> files;   // the root's files
    QMap<QString, QByteArray> outside; // the files of the folder that holds the root
};

Pristine* pristine = nullptr;

QString MainSettingsText()
{
    return fuzz::Content(Valdrune::GetMainSettings()->GetDocument());
}

QString CustomScriptsText()
{
    return fuzz::Content(Valdrune::GetCustomScripts()->GetDocument());
}

// Puts the root's files back as they were (now is what the folder that
// holds it held after the import): the new ones removed, the changed ones
// rewritten.
void RestoreFiles(const QMap<QString, QByteArray>& now, const QMap<QString, QByteArray>& files)
{
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (Below(it.key(), Folders().root) && !files.contains(it.key()))
            QFile::remove(it.key());
    }
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (now.value(it.key()) != it.value() || !now.contains(it.key()))
            fuzz::Check(fuzz::WriteFile(it.key(), it.value()), "a settings file could not be put back", it.key());
    }
}

// The store and the root as they were before the input; after is what the
// folder that holds the root held after the import.
void RestoreEmptyStore(const QMap<QString, QByteArray>& after)
{
    while (!Valdrune::GetProfilesList()->isEmpty())
        Valdrune::RemoveProfile(Valdrune::GetProfilesList()->last());
    while (!Valdrune::GetFunctionsList()->isEmpty())
        Valdrune::RemoveFunction(Valdrune::GetFunctionsList()->last());
    Valdrune::GetMainSettings()->CopyContent(pristine->mainSettingsDocument);
    Valdrune::GetMainSettings()->SetClean(true);
    Valdrune::GetCustomScripts()->CopyContent(pristine->customScriptsDocument);
    Valdrune::GetCustomScripts()->SetClean(true);
    RebuildCustomScriptsMap();
    Valdrune::InvalidateLookups();
    RestoreFiles(after, pristine->files);
    fuzz::Check(MainSettingsText() == pristine->mainSettings, "the main settings were not put back");
    fuzz::Check(CustomScriptsText() == pristine->customScripts, "the custom scripts were not put back");
}

// The store's documents that match their files (clean), by path, as texts.
QMap<QString, QString> SavedDocuments()
{
    QMap<QString, QString> documents;
    const QString profiles = Valdrune::GetProfilesDir();
    for (XmlProfileQt* profile : *Valdrune::GetProfilesList()) {
        if (profile->IsClean())
            documents.insert(profiles + QLatin1Char('/') + profile->GetFileName(),
                             fuzz::Content(profile->GetDocument()));
    }
    const QString functions = Valdrune::GetFunctionsDir();
    for (XmlFunctionQt* function : *Valdrune::GetFunctionsList()) {
        if (function->IsClean())
            documents.insert(functions + QLatin1Char('/') + function->GetFileName(),
                             fuzz::Content(function->GetDocument()));
    }
    if (XmlCustomScripts* scripts = Valdrune::GetCustomScripts()) {
        if (scripts->IsClean() && QFileInfo::exists(scripts->GetFullPath()))
            documents.insert(scripts->GetFullPath(), fuzz::Content(scripts->GetDocument()));
    }
    return documents;
}

// The saved documents as a start-up reads them, by path, as texts: the
// profiles folder through the store's loader (which puts what it reads in
// place of the imported profiles: those are freed), the shortcuts folder
// through the store's loader into lists of their own, the custom scripts
// file through its document's Load.
QMap<QString, QString> ReadAgain()
{
    QMap<QString, QString> documents;
    const QString profiles = Valdrune::GetProfilesDir();
    const QVector<XmlProfileQt*> imported = *Valdrune::GetProfilesList();
    Valdrune::LoadProfiles(profiles);
    qDeleteAll(imported);
    for (XmlProfileQt* profile : *Valdrune::GetProfilesList())
        documents.insert(profiles + QLatin1Char('/') + profile->GetFileName(), fuzz::Content(profile->GetDocument()));

    const QString functions = Valdrune::GetFunctionsDir();
    QMap<QString, XmlFunctionQt*> map;
    QVector<XmlFunctionQt*> list;
    Valdrune::LoadFunctions(functions, map, list);
    for (XmlFunctionQt* function : list)
        documents.insert(functions + QLatin1Char('/') + function->GetFileName(),
                         fuzz::Content(function->GetDocument()));
    qDeleteAll(list);

    XmlCustomScripts scripts;
    if (QFileInfo::exists(scripts.GetFullPath()) && scripts.Load())
        documents.insert(scripts.GetFullPath(), fuzz::Content(scripts.GetDocument()));
    return documents;
}

// Each document of the store has a bare file name, so that it is written in
// its own folder.
void CheckFileNames()
{
    auto bare = [](const QString& name) {
        return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
               name != QLatin1String(".") && name != QLatin1String("..");
    };
    for (XmlProfileQt* profile : *Valdrune::GetProfilesList())
        fuzz::Check(bare(profile->GetFileName()), "an imported profile's file name is not a bare name",
                    profile->GetFileName());
    for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
        fuzz::Check(bare(function->GetFileName()), "an imported shortcut's file name is not a bare name",
                    function->GetFileName());
}

ModalAnswerer* answerer = nullptr;
ProfileTabCardWidget* card = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeHost(argc, argv, true);
    const Places& p = Folders();
    fuzz::Check(QDir().mkpath(p.root), "no settings root");
    fuzz::Check(fuzz::WriteFile(p.sentinel, QByteArrayLiteral("<kept/>\n")), "no sentinel file");
    platform::test::SetSettingsRoot(p.root.toStdWString());
    // A first start on the empty root.
    Valdrune::ResetForTests();
    Valdrune::CreateFolders();
    Valdrune::Init();
    pristine = new Pristine;
    pristine->mainSettingsDocument = new XmlDocumentQt;
    pristine->mainSettingsDocument->CopyContent(Valdrune::GetMainSettings());
    pristine->customScriptsDocument = new XmlDocumentQt;
    pristine->customScriptsDocument->CopyContent(Valdrune::GetCustomScripts());
    // Clean, as each restore leaves them.
    Valdrune::GetMainSettings()->SetClean(true);
    Valdrune::GetCustomScripts()->SetClean(true);
    pristine->mainSettings = MainSettingsText();
    pristine->customScripts = CustomScriptsText();
    pristine->files = Snapshot(p.root);
    pristine->outside = Snapshot(p.outside);
    answerer = new ModalAnswerer;
    qApp->installEventFilter(answerer);
    card = new ProfileTabCardWidget(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Places& p = Folders();
    const QByteArray archive = fuzz::Bytes(data, size);
    fuzz::Check(fuzz::WriteFile(p.archive, archive), "the archive was not written");
    // The folder as the last input's restore left it, with this archive.
    QMap<QString, QByteArray> before = pristine->outside;
    before.insert(p.archive, archive);

    card->ImportZip(p.archive);
    // The import's notice to the views, and the answers to its windows.
    QCoreApplication::sendPostedEvents();

    // What changed: only the imported documents' folders and the scripts.
    const QString profiles = Valdrune::GetProfilesDir();
    const QString functions = Valdrune::GetFunctionsDir();
    const QString scripts = Valdrune::GetCustomScripts() ? Valdrune::GetCustomScripts()->GetFullPath() : QString();
    const QMap<QString, QByteArray> after = Snapshot(p.outside);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        fuzz::Check(after.contains(it.key()), "the import removed a file", it.key());
    bool written = false;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (before.value(it.key()) == it.value() && before.contains(it.key()))
            continue;
        written = true;
        fuzz::Check(Below(it.key(), p.root), "the import wrote outside the settings root", it.key());
        fuzz::Check(Below(it.key(), profiles) || Below(it.key(), functions) || it.key() == scripts,
                    "the import wrote outside the profiles and shortcuts folders", it.key());
    }
    // An archive that brought nothing (most damaged ones) left the store as
    // it was: nothing to read again or to put back.
    if (!written && Valdrune::GetProfilesList()->isEmpty() && Valdrune::GetFunctionsList()->isEmpty() &&
        Valdrune::GetMainSettings()->IsClean() && Valdrune::GetCustomScripts()->IsClean())
        return 0;
    CheckFileNames();

    // A new start-up reads what the import saved as it was kept.
    const QMap<QString, QString> saved = SavedDocuments();
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it)
        fuzz::Check(QFileInfo::exists(it.key()), "a document the import kept has no file", it.key());
    const QMap<QString, QString> again = ReadAgain();
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it) {
        fuzz::Check(again.contains(it.key()), "a saved document is not read at the next start", it.key());
        fuzz::Check(again.value(it.key()) == it.value(), "a saved document reads back to another one",
                    it.key() + QLatin1Char('\n') + fuzz::Difference(it.value(), again.value(it.key())));
    }

    RestoreEmptyStore(after);
    return 0;
}
