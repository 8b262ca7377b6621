/*
 * Forwards to the shortcut's own members and adds two sequences on top. UpgradeImportedFunction
 * repairs, converts, completes and saves a shortcut from outside; ExportFunctionToFile makes the
 * export text, loads it into a document and writes that to disk.
 */
#include "kfunctionversions.h"

#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"

namespace ValdruneQt {

bool HasNoModifierMode(const XmlFunctionQt& function, const QString& mode)
{
    return function.HasNoModifierMode(mode);
}

void UpgradeDependent(XmlFunctionQt& function)
{
    function.UpgradeDependent();
}

bool RenameObjectsModeToGlobal(XmlFunctionQt& function)
{
    return function.RenameObjectsModeToGlobal();
}

bool ConvertToCurrentVersion(XmlFunctionQt& function)
{
    return function.ConvertToCurrentVersion();
}

void EnsureOverrideMode(XmlFunctionQt& function)
{
    function.EnsureOverrideMode();
}

void EnsureDefaultModes(XmlFunctionQt& function)
{
    function.EnsureDefaultModes();
}

bool UpgradeImportedFunction(XmlFunctionQt& function)
{
    function.UpgradeDependent();
    bool converted = true;
    // Versions compare as numbers: with 1003 current, 1002 is converted and 1003 is not. An empty
    // version reads as 0 and is converted too.
    if (function.GetVersion().toInt() < FUNCTION_VERSION_CURRENT.toInt())
        converted = function.ConvertToCurrentVersion();
    // These steps and the save run even when the conversion failed, but the result is then false.
    function.EnsureOverrideMode();
    function.EnsureDefaultModes();
    // Written whatever changed: the shortcut came from outside and is not in
    // its file yet. An unsaved document's save reports its own failure.
    function.SetClean(false);
    const bool saved = function.Save();
    return converted && saved;
}

QString GetExportText(const XmlFunctionQt& function, const XmlCustomScripts* scripts)
{
    return function.GetExportText(scripts);
}

bool ExportFunctionToFile(const XmlFunctionQt& function, const XmlCustomScripts* scripts, const QString& path)
{
    const QString text = function.GetExportText(scripts);
    if (text.isEmpty())
        return false;
    XmlDocumentQt file;
    // Text that does not load as a document is not written to the path.
    if (!file.SetContent(text))
        return false;
    // SaveToFile reports success as 0.
    return file.SaveToFile(path) == 0;
}

} // namespace ValdruneQt
