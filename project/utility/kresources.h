// The plug-in's language resources: the string table compiled into the
// module, handed to the string service of the module handle.
#pragma once

#include "pwin.h"

namespace ValdruneQt {

// Loads the embedded string table and makes it the table of the module.
// Returns the number of texts installed.
int InstallLanguageResources(HINSTANCE module);

} // namespace ValdruneQt
