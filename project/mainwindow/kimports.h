// Bringing one profile file, or one shortcut file or exported shortcut
// package, into the core store. A clash with a loaded document is resolved
// in three steps: the offer to overwrite the namesake, a fresh file name,
// then the rename dialog. The imported document is saved, selected and
// shown. UI thread only.
#pragma once

#include <QString>

namespace ValdruneQt {

// True when the document was imported and the main window exists; false
// when the file cannot be read or is not accepted, when the user refused
// the rename, or when no main window exists (the import then stands).
// A profile whose file cannot be written is not imported: the failure is
// shown, false is returned and the store keeps what it held before.
bool ImportProfile(const QString& path);
bool ImportFunction(const QString& path);

} // namespace ValdruneQt
