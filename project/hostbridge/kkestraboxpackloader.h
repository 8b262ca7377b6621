// The Kestrabox pack loader: finds the pack's files on disk, reads their
// macro scripts into the pack maps (kvaldrune.h) and runs the pack's scripts.
//
// Files: plain macros ".mcr" under the host's user macro-scripts folder,
// enciphered macros ".pmcr" under <plug-in configuration>/Kestrabox/usermacros,
// enciphered standard scripts ".pms" in <plug-in configuration>/Kestrabox/stdscripts
// (plain macros in its sub-folders), and the list file
// <plug-in configuration>/Valdrune/KestraboxStd_Partial/log.txt naming scripts
// of the host's stdplugs/stdscripts folder. Pack files are named
// "Valdrune_Kestrabox..." (any case). Folder walks follow no links.
//
// UI thread only: the maps have no lock.
#pragma once

#include <QString>
#include <QVector>
#include <iosfwd>
#include <string>
#include <vector>

namespace ValdruneQt {

struct KestraboxMacroRecord;

// Folder kinds of GetKestraboxFolder.
enum KestraboxFolderKind {
    eKestraboxListFolder = 31,   // <plug-in configuration>/Valdrune/KestraboxStd_Partial
    eKestraboxHostScripts = 33,  // <host root>stdplugs/stdscripts
};

// Plain pack macros of a folder tree into KestraboxCategoryMap and
// KestraboxMacroMap. A file read once is not read again until
// ForgetCollectedKestraboxFiles, so walking a folder again adds nothing twice.
void CollectKestraboxFiles(const QString& folder);
// Forgets which plain files were read (the maps were emptied).
void ForgetCollectedKestraboxFiles();

// Enciphered pack macros of a folder tree into KestraboxCategoryMap,
// KestraboxMacroMap and KestraboxRecordMap. A macro named like one already
// known (any case) is not added again.
void LoadKestraboxUserMacros(const QString& folder);

// Appends one record per macro definition of an enciphered macro text.
void ScanMacroHeaders(QVector<KestraboxMacroRecord>& records, const QString& text, const QString& path);

// Runs the enciphered standard scripts (those without a plain copy in the
// host's stdscripts folder); plain macros of its sub-folders go to
// CollectKestraboxFiles.
void RunKestraboxStdScripts();
// Runs the scripts that the list file names. A name must be a bare file name
// of the host's stdscripts folder; any other is refused with a listener report.
void RunKestraboxListedScripts();

// eKestraboxListFolder, eKestraboxHostScripts, or any other kind for
// <plug-in configuration>/Valdrune.
QString GetKestraboxFolder(int kind);

// Writes the whole text of in to out with its enciphered content deciphered
// (framed sections, or the whole text when it has no section). Throws
// std::out_of_range for a section without its end marker. Returns true.
bool ReadDecipheredText(std::istream& in, std::ostream& out);

// Appends the parts of text cut at every "_": consecutive "_" give empty
// parts, a trailing "_" gives no empty last part, an empty text no part.
void SplitAtUnderscore(const std::wstring& text, std::vector<std::wstring>& parts);

// A fresh pack macro id (0 to 2^31 - 1, from the C library's generator) that
// no pack macro and no described command of the Kestrabox table uses.
int NewKestraboxMacroId();

// Whether a list-file entry is a bare file name: not empty, no folder part,
// no "..", no drive or absolute path, no control characters.
bool IsBareKestraboxScriptName(const QString& name);

} // namespace ValdruneQt
