// Bringing one profile file, or one shortcut file or exported shortcut
// package, into the core store. A clash with a loaded document is resolved
// in three steps: the offer to overwrite the namesake, a fresh file name,
// then the rename dialog. The imported document is saved, selected and
// shown. UI thread only.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QVector>
#include <memory>

#include "kfunctions.h"

class QDomDocument;
class QWidget;

namespace ValdruneQt {

class XmlDocumentQt;
class XmlFunctionQt;

// The first document of the list bearing the name, other than except; null
// when none (or without a list).
template <typename Document>
Document* FirstNamed(const QVector<Document*>* list, const QString& name, const Document* except = nullptr)
{
    if (!list)
        return nullptr;
    for (Document* document : *list) {
        if (document != except && document->GetProperty(QStringLiteral("name")) == name)
            return document;
    }
    return nullptr;
}

// Gives the imported document a fresh file name when a loaded document of
// its kind (other than itself) or a file of its folder bears its own; with
// needXmlSuffix also when the name lacks the ".xml" the start-up load reads.
template <typename Document>
void MakeFileNameFree(Document* imported, const QVector<Document*>* list, const QString& folder, bool needXmlSuffix)
{
    bool taken = (needXmlSuffix && !imported->GetFileName().endsWith(QStringLiteral(".xml"))) ||
                 QFileInfo::exists(QDir(folder).filePath(imported->GetFileName()));
    if (list) {
        for (const Document* other : *list) {
            if (other != imported && other->GetFileName() == imported->GetFileName())
                taken = true;
        }
    }
    if (taken)
        imported->SetFileName(GetUniqueFileName(imported));
}

// Asks the question with Yes and No; whether the answer was Yes.
bool AskYesNo(const QString& text);

// Runs the rename dialog for the document; whether it was accepted.
bool RenameAccepted(const QString& title, int mode, XmlDocumentQt* document, QWidget* parent);

// Reads a shortcut file or an exported shortcut package into a new shortcut
// named after the file, with a fresh time stamp; a package's script block
// goes to scriptBlock. Null when the file cannot be opened, or when it is
// neither (then "Error reading file" is shown over parent).
std::unique_ptr<XmlFunctionQt> ReadFunctionFile(const QString& path, QDomDocument& scriptBlock, QWidget* parent);

// True when the document was imported and the main window exists; false
// when the file cannot be read or is not accepted, when the user refused
// the rename, or when no main window exists (the import then stands).
// A profile whose file cannot be written is not imported: the failure is
// shown, false is returned and the store keeps what it held before.
bool ImportProfile(const QString& path);
bool ImportFunction(const QString& path);

} // namespace ValdruneQt
