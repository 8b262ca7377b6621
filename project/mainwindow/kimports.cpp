#include "kimports.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <memory>

#include "kcatalogue.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kmainwindowqt.h"
#include "kprofiletab.h"
#include "krenamedlgqt.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmldocumentqt.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

namespace {

const QString kTime = QStringLiteral("time");
const QString kId = QStringLiteral("id");

QString LayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

// A failed save of an imported profile: shown, and the import ends there.
void ReportUnsavedProfile(const XmlProfileQt* profile)
{
    QMessageBox::critical(nullptr, GetQString(50), QStringLiteral("Can't save profile: ") + profile->GetFilePath(),
                          QMessageBox::Ok);
}

// A failed save of an imported shortcut: shown, and the import ends there.
void ReportUnsavedFunction(const XmlFunctionQt* function)
{
    const QString where = Valdrune::GetFunctionsDir() + QLatin1Char('/') + function->GetFileName();
    QMessageBox::critical(nullptr, GetQString(50),
                          QStringLiteral("Can't save Shortcut: ") + function->GetName() + QLatin1Char('\n') + where,
                          QMessageBox::Ok);
}

// Overwrites the namesake with the imported content, keeping the namesake's
// own value of the property kept. When its file cannot be written the
// failure is reported and the namesake gets back what it held (content and
// clean state). Whether it was saved.
template <typename Document>
bool OverwriteNamesake(Document* namesake, Document* imported, const QString& kept,
                       void (*report)(const Document*))
{
    const QString value = namesake->GetProperty(kept);
    const QDomDocument before = namesake->GetDocument().cloneNode(true).toDocument();
    const bool wasClean = namesake->IsClean();
    namesake->CopyContent(imported);
    namesake->SetProperty(kept, value);
    namesake->SetClean(false);
    if (namesake->Save())
        return true;
    report(namesake);
    namesake->GetDocument() = before;
    namesake->InvalidateLookups();
    Valdrune::InvalidateLookups();
    namesake->SetClean(wasClean);
    return false;
}

void ShowPage(QWidget* page)
{
    if (mainWindow && mainWindow->GetMainTabWidget() && page)
        mainWindow->GetMainTabWidget()->setCurrentWidget(page);
}

// The scripts of a package's script block that may go into the custom
// scripts: a script under an id already in use with another body is only
// taken when the user agrees to replace it.
void MergePackageScripts(const QDomElement& block)
{
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    if (!scripts || block.isNull())
        return;
    QDomDocument accepted;
    QDomElement root = accepted.createElement(block.tagName());
    accepted.appendChild(root);
    const QDomNodeList found = block.elementsByTagName(QStringLiteral("script"));
    for (int i = 0; i < found.size(); ++i) {
        const QDomElement script = found.item(i).toElement();
        QString name;
        QString body;
        if (scripts->GetScript(script.attribute(kId), name, body) && body != script.attribute(QStringLiteral("body"))) {
            const QString question =
                QStringLiteral("The imported shortcut carries another script under the id of the custom script "
                               "\"%1\". Replace that script with the imported one? [Yes][No]")
                    .arg(name);
            if (!AskYesNo(question))
                continue;
        }
        root.appendChild(accepted.importNode(script, true));
    }
    if (root.hasChildNodes()) {
        scripts->ImportScripts(root);
        RebuildCustomScriptsMap();
    }
}

} // namespace

bool ImportProfile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    auto imported = std::make_unique<XmlProfileQt>(QFileInfo(path).fileName(), &file);
    file.close();
    if (!imported->IsValid())
        return false;
    imported->SetProperty(kTime, GetUniqueId());

    // The store takes only a profile whose file is written: an added profile
    // is saved before it is registered, and an overwritten namesake whose
    // save fails gets its own content back. A failed save is shown and
    // leaves the store, its files and the selection as they were.
    auto addSaved = [&imported]() -> XmlProfileQt* {
        if (!imported->Save()) {
            ReportUnsavedProfile(imported.get());
            return nullptr;
        }
        XmlProfileQt* added = imported.get();
        Valdrune::AddProfile(imported.release());
        Valdrune::SetSelectedProfile(added);
        return added;
    };

    QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    XmlProfileQt* chosen = nullptr;
    const QString profilesDir = Valdrune::GetProfilesDir();
    if (!list || list->isEmpty()) {
        MakeFileNameFree(imported.get(), list, profilesDir, true);
        chosen = addSaved();
        if (!chosen)
            return false;
    } else {
        XmlProfileQt* namesake = FirstNamed<XmlProfileQt>(list, imported->GetName());
        if (namesake && AskYesNo(QStringLiteral("Override existing profile with the same name? [Yes][No]")) &&
            !ProtectedProfileIds.contains(namesake->GetProperty(kTime))) {
            // The namesake keeps its identity: quick slots and selections
            // name it by its time.
            if (!OverwriteNamesake(namesake, imported.get(), kTime, &ReportUnsavedProfile))
                return false;
            chosen = namesake;
            Valdrune::SetSelectedProfile(chosen);
        } else {
            MakeFileNameFree(imported.get(), list, profilesDir, true);
            if (FirstNamed<XmlProfileQt>(list, imported->GetName()) &&
                !RenameAccepted(
                    QStringLiteral("The profile with name: already exists. Please rename the imported one"),
                    eRenameProfile, imported.get(), nullptr))
                return false;
            chosen = addSaved();
            if (!chosen)
                return false;
        }
    }
    Valdrune::SetSelectedProfile(chosen);
    if (!mainWindow)
        return false;
    MainWindowQt::ReInitViews(LayoutName(), eReInitAll);
    if (mainWindow)
        ShowPage(mainWindow->GetProfileTab());
    return mainWindow != nullptr;
}

bool AskYesNo(const QString& text)
{
    return QMessageBox::warning(nullptr, GetQString(13), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool RenameAccepted(const QString& title, int mode, XmlDocumentQt* document, QWidget* parent)
{
    auto* dialog = new RenameDlgQt(title, mode, document, parent, nullptr, QStringLiteral("copy"));
    const int result = dialog->exec();
    dialog->close();
    delete dialog;
    return result == QDialog::Accepted;
}

std::unique_ptr<XmlFunctionQt> ReadFunctionFile(const QString& path, QDomDocument& scriptBlock, QWidget* parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return nullptr;
    auto imported = std::make_unique<XmlFunctionQt>(QFileInfo(path).fileName());
    XmlDocumentQt plain(QString(), &file);
    file.close();

    switch (plain.GetDocType()) {
    case DOC_TYPE_FUNCTION_EXPORT: {
        const QDomElement block = plain.GetDocument().elementsByTagName(GetQString(59)).item(0).toElement();
        if (!block.isNull())
            scriptBlock.appendChild(scriptBlock.importNode(block, true));
        const QDomElement root = plain.GetDocument().elementsByTagName(GetQString(54)).item(0).toElement();
        if (!root.isNull()) {
            QDomDocument& target = imported->GetDocument();
            const QDomElement copy = target.importNode(root, true).toElement();
            target.replaceChild(copy, target.documentElement());
            imported->InvalidateLookups();
            Valdrune::InvalidateLookups();
        }
        break;
    }
    case DOC_TYPE_FUNCTION:
        imported->CopyContent(&plain);
        break;
    default:
        QMessageBox::critical(parent, GetQString(50), QStringLiteral("Error reading file"), QMessageBox::Ok);
        return nullptr;
    }
    imported->SetProperty(kTime, GetUniqueId());
    return imported;
}

bool ImportFunction(const QString& path)
{
    QDomDocument scriptBlock;
    std::unique_ptr<XmlFunctionQt> imported = ReadFunctionFile(path, scriptBlock, nullptr);
    if (!imported)
        return false;
    const QDomElement scripts = scriptBlock.documentElement();

    QVector<XmlFunctionQt*>* list = Valdrune::GetFunctionsList();
    const QString functionsDir = Valdrune::GetFunctionsDir();
    // An added shortcut needs an id no loaded shortcut bears: profiles name
    // the shortcut of a key by it.
    auto freeId = [&imported] {
        const QString id = imported->GetProperty(kId);
        if (id.isEmpty() || Valdrune::GetFunctionById(id))
            imported->SetProperty(kId, GetUniqueFileName(imported.get(), true));
    };
    // As with profiles, the store takes only a shortcut whose file is
    // written: an added shortcut is saved before it is registered, and an
    // overwritten namesake whose save fails gets its own content back. The
    // package's scripts are merged once the shortcut is saved (its file does
    // not depend on them), so a failed save leaves the store, the custom
    // scripts, the files and the selection as they were, and asks nothing
    // about scripts of a shortcut that is not imported.
    auto addSaved = [&imported, &scripts]() -> XmlFunctionQt* {
        if (!imported->Save()) {
            ReportUnsavedFunction(imported.get());
            return nullptr;
        }
        MergePackageScripts(scripts);
        XmlFunctionQt* added = imported.get();
        Valdrune::AddFunction(imported.release());
        return added;
    };
    XmlFunctionQt* chosen = nullptr;
    if (!list || list->isEmpty()) {
        MakeFileNameFree(imported.get(), list, functionsDir, true);
        freeId();
        chosen = addSaved();
        if (!chosen)
            return false;
    } else {
        XmlFunctionQt* namesake = FirstNamed<XmlFunctionQt>(list, imported->GetName());
        if (namesake && AskYesNo(QStringLiteral("Override existing function with the same name? [Yes][No]"))) {
            // The namesake keeps its id: profiles assign it by that id.
            if (!OverwriteNamesake(namesake, imported.get(), kId, &ReportUnsavedFunction))
                return false;
            MergePackageScripts(scripts);
            chosen = namesake;
        } else {
            MakeFileNameFree(imported.get(), list, functionsDir, true);
            if (FirstNamed<XmlFunctionQt>(list, imported->GetName()) &&
                !RenameAccepted(QStringLiteral("The function with same name already exists. Please rename the "
                                               "imported one"),
                                eRenameFunction, imported.get(), nullptr))
                return false;
            freeId();
            chosen = addSaved();
            if (!chosen)
                return false;
        }
    }
    Valdrune::SetSelectedFunction(chosen);
    if (!mainWindow)
        return false;
    MainWindowQt::ReInitViews(LayoutName(), eReInitFunctions);
    if (mainWindow)
        ShowPage(mainWindow->GetFunctionsTab());
    return mainWindow != nullptr;
}

} // namespace ValdruneQt
