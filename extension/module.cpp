/*
 * Keeps the handles and thread id that the rest of the library asks for, and loads strings through
 * one static buffer, which works only after AttachModule has stored the handle and registered the
 * table.
 */
#include "module.h"

#include <map>
#include <string>

namespace {

HINSTANCE moduleHandle = nullptr;
HINSTANCE hostProcessModule = nullptr;
DWORD hostMainThread = 0;

constexpr int kTextBufferSize = 256;
MCHAR textBuffer[kTextBufferSize];

// The library's string table (English, United States).
const std::map<UINT, std::wstring>& StringTable()
{
    static const std::map<UINT, std::wstring> table = {
        {IDS_LIBDESCRIPTION, L"Valdrune Kestrabox"},
        {IDS_CATEGORY, L"Valdrune"},
        {IDS_CLASS_NAME, L"Brannoch"},
    };
    return table;
}

} // namespace

const MCHAR* GetString(int id)
{
    if (!moduleHandle)
        return nullptr;
    // The load returns the number of characters copied, so 0 means that no text was found.
    if (LoadStringW(moduleHandle, static_cast<UINT>(id), textBuffer, kTextBufferSize) <= 0)
        return nullptr;
    return textBuffer;
}

namespace Valdrune {

void AttachModule(HINSTANCE module)
{
    moduleHandle = module;
    platform::SetModuleStrings(module, StringTable());
    DisableThreadLibraryCalls(module);
}

HINSTANCE ModuleHandle()
{
    return moduleHandle;
}

void CaptureHostThread()
{
    // A null name asks for the process's executable, not for this library.
    hostProcessModule = GetModuleHandleW(nullptr);
    hostMainThread = GetCurrentThreadId();
}

HINSTANCE HostProcessModule()
{
    return hostProcessModule;
}

DWORD HostMainThreadId()
{
    return hostMainThread;
}

} // namespace Valdrune
