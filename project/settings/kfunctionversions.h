// Older shortcut forms brought to the current one, and the exported shortcut
// package (a shortcut together with the custom scripts it uses): the free
// forms of the shortcut's own members, plus the upgrade sequence of a
// shortcut taken in from outside and the export to a file.
#pragma once

#include <QString>

namespace ValdruneQt {

class XmlFunctionQt;
class XmlCustomScripts;

// Kind repair before conversion: a kind-1100 shortcut's "No modifier"
// variants in mode "objects" move to mode "global"; a shortcut without kind
// becomes 1102.
void UpgradeDependent(XmlFunctionQt& function);
// Whether an action under the input "No modifier" has the mode.
bool HasNoModifierMode(const XmlFunctionQt& function, const QString& mode);
// Rebuilds the shortcut in the current form (version "1003", kinds 1107 or
// 1108, variant tree paths for every variant). False, with the shortcut
// unchanged, when it has no shortcut root. The caller saves.
bool ConvertToCurrentVersion(XmlFunctionQt& function);
// Under "No modifier": the first mode "objects" of the tree and the
// variants in mode "objects" move to "global". Always true.
bool RenameObjectsModeToGlobal(XmlFunctionQt& function);
// The input "Override Mode" exists with a variant tree.
void EnsureOverrideMode(XmlFunctionQt& function);
// Each of "Editable Poly", "Edit Poly", "Unwrap UVW" that exists has a tree.
void EnsureDefaultModes(XmlFunctionQt& function);
// A shortcut taken in from outside: kind repair, conversion when older than
// "1003", the "Override Mode" and "default" paths, then Save. Returns what
// the conversion and the save returned (false when either failed).
bool UpgradeImportedFunction(XmlFunctionQt& function);

// The exported text: the plain shortcut when it names no custom script, else
// the package holding the shortcut and the scripts of the given custom
// scripts document that it names. Empty when the package cannot be made (no
// scripts document for a shortcut that names scripts, or no package names).
QString GetExportText(const XmlFunctionQt& function, const XmlCustomScripts* scripts);
// Writes the exported text to path (UTF-8, indent 4). True when it was
// written; false when there was nothing to write or the write failed.
bool ExportFunctionToFile(const XmlFunctionQt& function, const XmlCustomScripts* scripts, const QString& path);

} // namespace ValdruneQt
