// The module entry and the six exported functions through which the host
// loads the library and takes its class descriptor.
#include "brannochclassdesc.h"
#include "hostrelease.h"
#include "ihooks.h"
#include "interfaces.h"
#include "module.h"

namespace {

// The interfaces are made while the module loads, before its entry runs.
const bool interfacesPublished = (Valdrune::PublishInterfaces(), true);

} // namespace

PLUGIN_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    (void)interfacesPublished;
    if (reason == DLL_PROCESS_ATTACH)
        Valdrune::AttachModule(module);
    return TRUE;
}

PLUGIN_EXPORT const MCHAR* LibDescription()
{
    return GetString(IDS_LIBDESCRIPTION);
}

PLUGIN_EXPORT int LibNumberClasses()
{
    return 1;
}

PLUGIN_EXPORT ClassDesc* LibClassDesc(int index)
{
    return index == 0 ? GetBrannochClassDesc() : nullptr;
}

PLUGIN_EXPORT DWORD LibVersion()
{
    return Valdrune::kLibVersion;
}

PLUGIN_EXPORT int LibInitialize()
{
    return 1;
}

PLUGIN_EXPORT int LibShutdown()
{
    // Nothing that calls into the library may outlive it.
    Valdrune::ReleaseHooks();
    return 1;
}
