// The module entry and the six exported functions through which the host
// loads the plug-in and takes its class descriptors.
#include "kfunctions.h"
#include "kgutility.h"
#include "pplugin.h"

PLUGIN_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        ValdruneQt::AttachModule(module);
    return TRUE;
}

PLUGIN_EXPORT const MCHAR* LibDescription()
{
    return ValdruneQt::GetString(1);
}

PLUGIN_EXPORT int LibNumberClasses()
{
    return 2;
}

PLUGIN_EXPORT ClassDesc* LibClassDesc(int index)
{
    switch (index) {
    case 0:
        return ValdruneQt::GetUtilityDesc();
    case 1:
        return ValdruneQt::GetGUtilityDesc();
    default:
        return nullptr;
    }
}

PLUGIN_EXPORT DWORD LibVersion()
{
    return ValdruneQt::kLibVersion;
}

PLUGIN_EXPORT int LibInitialize()
{
    return 1;
}

PLUGIN_EXPORT int LibShutdown()
{
    ValdruneQt::ShutdownModule();
    return 1;
}

