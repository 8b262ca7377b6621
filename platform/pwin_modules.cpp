// Modules (loaded images) with their string tables and named functions.
#include "pwin_internal.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>

namespace {

// Keeps a simulated table of loaded modules, each with strings and function pointers that the
// functions in namespace platform fill in. LoadStringW, GetModuleHandleW and GetProcAddress answer
// from that table and report failures through SetLastError. A handle is a made-up number used as
// map key, not the address of a real image. One mutex covers the table and the handle counter. A
// module must be registered before its strings or functions are set, because setting them on an
// unknown handle changes nothing.
struct Module {
    std::wstring key; // lower case, with an extension
    std::map<UINT, std::wstring> strings;
    std::map<std::string, void*> functions;
};

std::mutex& ModuleMutex()
{
    // Allocated once and not freed, so it stays usable while other static objects are being
    // destroyed. The mutex is not recursive: code holding it must not call a function here that
    // locks it again.
    static auto* mutex = new std::mutex;
    return *mutex;
}

HINSTANCE__* const kProgramModule = reinterpret_cast<HINSTANCE__*>(std::uintptr_t(0x400000));

// Guarded by ModuleMutex(); the program's own module is always there.
std::map<HINSTANCE, Module>& Modules()
{
    static auto* modules = new std::map<HINSTANCE, Module>{{kProgramModule, Module{}}};
    return *modules;
}
// Guarded by ModuleMutex(). It only grows, so the handle of an unregistered module is not given
// out again.
std::uintptr_t nextModule = 0x10000000;

// Reduces a path or bare name to the form modules are compared by: "C:\App\Foo" becomes "foo.dll",
// while "Foo.EXE" becomes "foo.exe". The directory goes first, so a dot in a folder name does not
// count as an extension.
std::wstring ModuleKey(const wchar_t* name)
{
    std::wstring key(name);
    const std::size_t slash = key.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        key.erase(0, slash + 1);
    for (wchar_t& c : key)
        c = wchar_t(std::towlower(wint_t(c)));
    if (key.find(L'.') == std::wstring::npos)
        key += L".dll";
    return key;
}

// The caller must hold ModuleMutex() for as long as it uses the returned pointer. Null stands for
// the program's own module, so callers that reject null have to test for it themselves.
Module* FindLocked(HINSTANCE module)
{
    auto found = Modules().find(module ? module : kProgramModule);
    return found == Modules().end() ? nullptr : &found->second;
}

} // namespace

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax)
{
    if (platform::detail::TakeFault("LoadStringW"))
        return 0;
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(ModuleMutex());
    const Module* found = FindLocked(module);
    const std::wstring* text = nullptr;
    if (found) {
        auto entry = found->strings.find(id);
        // An empty string counts as missing and ends in ERROR_RESOURCE_NAME_NOT_FOUND.
        if (entry != found->strings.end() && !entry->second.empty())
            text = &entry->second;
    }
    // With size 0, buffer is really the address of a pointer variable. The pointer stored there
    // leads into the module's own table, so it is good only until SetModuleStrings or
    // UnregisterModule replaces or drops that text.
    if (bufferMax == 0) {
        // Read-only access to the text itself.
        *reinterpret_cast<const wchar_t**>(buffer) = text ? text->c_str() : nullptr;
    } else {
        // Done before the error returns below, so a failed lookup leaves an empty string rather
        // than old contents.
        buffer[0] = L'\0';
    }
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    if (bufferMax == 0)
        return int(text->size());
    // One place is kept for the terminator: "Settings" with bufferMax 5 gives "Sett" and returns
    // 4. Truncation sets no error.
    const int count = std::min<int>(int(text->size()), bufferMax - 1);
    text->copy(buffer, std::size_t(count));
    buffer[count] = L'\0';
    return count;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (!moduleName)
        return kProgramModule;
    const std::wstring key = ModuleKey(moduleName);
    std::lock_guard<std::mutex> lock(ModuleMutex());
    for (const auto& entry : Modules()) {
        if (entry.first != kProgramModule && entry.second.key == key)
            return entry.first;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    std::lock_guard<std::mutex> lock(ModuleMutex());
    // Null is refused here instead of being passed on, since FindLocked would turn it into the
    // program's module.
    const Module* found = module ? FindLocked(module) : nullptr;
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Names below 0x10000 are ordinals, which no module here exports.
    if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
        // A null name ends up here as well, its value being below 0x10000.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto function = found->functions.find(procName);
    if (function == found->functions.end()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(function->second);
}

BOOL DisableThreadLibraryCalls(HMODULE module)
{
    std::lock_guard<std::mutex> lock(ModuleMutex());
    if (!module || !FindLocked(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace platform {

// Registering the same name twice gives the same handle, with strings and functions kept; a null
// or empty name gives the program's module.
HINSTANCE RegisterModule(const wchar_t* name)
{
    if (!name || !*name)
        return kProgramModule;
    const std::wstring key = ModuleKey(name);
    std::lock_guard<std::mutex> lock(ModuleMutex());
    for (const auto& entry : Modules()) {
        if (entry.first != kProgramModule && entry.second.key == key)
            return entry.first;
    }
    HINSTANCE handle = reinterpret_cast<HINSTANCE>(nextModule);
    nextModule += 0x100000;
    Modules()[handle].key = key;
    return handle;
}

// Replaces the whole string table instead of merging into it.
void SetModuleStrings(HINSTANCE module, const std::map<UINT, std::wstring>& strings)
{
    std::lock_guard<std::mutex> lock(ModuleMutex());
    if (Module* found = FindLocked(module))
        found->strings = strings;
}

void RegisterProcAddress(HINSTANCE module, const char* name, void* function)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(ModuleMutex());
    if (Module* found = FindLocked(module))
        found->functions[name] = function;
}

void UnregisterProcAddress(HINSTANCE module, const char* name)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(ModuleMutex());
    if (Module* found = FindLocked(module))
        found->functions.erase(name);
}

void UnregisterModule(HINSTANCE module)
{
    if (!module || module == kProgramModule)
        return;
    std::lock_guard<std::mutex> lock(ModuleMutex());
    Modules().erase(module);
}

} // namespace platform
