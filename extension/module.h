// Module-wide values of the library, set once: its own module handle, the
// shared text buffer of the string loads, the host process's module handle
// and the id of the thread that loaded the library (the host's main thread).
#pragma once

#include "pmax.h"

// String ids of the library's string table.
constexpr int IDS_LIBDESCRIPTION = 1;
constexpr int IDS_CATEGORY = 2;
constexpr int IDS_CLASS_NAME = 3;

// Loads string id into the shared buffer of 256 characters and returns it;
// null before the module handle is known or when the table has no such
// string. The text stays valid until the next string load.
const MCHAR* GetString(int id);

namespace Valdrune {

// The entry's part at process attach: keeps the module handle, gives the
// module its string table and turns off thread notifications.
void AttachModule(HINSTANCE module);
// Null until AttachModule.
HINSTANCE ModuleHandle();

// Taken at module load, after the interfaces are built.
void CaptureHostThread();
HINSTANCE HostProcessModule();
DWORD HostMainThreadId();

} // namespace Valdrune
