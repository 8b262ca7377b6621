// Host services for scripting extensions: the angle snap, core interfaces by
// id, the grip manager, string resources of host libraries and the host's
// undo-manager library over the hold's undo list.
#include "pmax_services.h"

#include <map>
#include <vector>

#include "pclosestpoint.h"
#include "testcontrol_max.h"
#include "testcontrol_services.h"

namespace {

// ---- the later core interface ---------------------------------------------------
class HostInterface7 : public Interface7 {
public:
    float GetSnapAngle() override { return m_snapAngle; }
    void SetSnapAngle(float angle) override { m_snapAngle = angle; }
    // Starting angle. ResetServices writes the same 5.0f, so change both together.
    float m_snapAngle = 5.0f;
};

HostInterface7& TheInterface7()
{
    static HostInterface7 core;
    return core;
}

// ---- the grip manager ------------------------------------------------------------
class HostGrip : public IBaseGrip {
public:
    void GetGripName(WStr& name) override { name = m_name; }
    std::wstring m_name;
};

class HostGripManager : public IGripManager {
public:
    Interface_ID GetID() override { return GRIP_MANAGER_INTERFACE; }
    // An empty name stands for no active grip. Otherwise the caller gets the one shared m_grip, so
    // a later SetActiveGrip also changes the name read through a pointer handed out earlier.
    IBaseGrip* GetActiveGrip() override { return m_grip.m_name.empty() ? nullptr : &m_grip; }
    HostGrip m_grip;
};

HostGripManager& TheGripManager()
{
    static HostGripManager manager;
    return manager;
}

// Core interfaces by id; the host's own are there from the start.
std::map<std::pair<DWORD, DWORD>, BaseInterface*>& CoreInterfaces()
{
    // Built on the first call and keyed by both halves of the id. The map holds plain pointers and
    // never deletes them, so a registered interface must outlive its entry.
    static std::map<std::pair<DWORD, DWORD>, BaseInterface*> interfaces{
        {{GRIP_MANAGER_INTERFACE.PartA(), GRIP_MANAGER_INTERFACE.PartB()}, &TheGripManager()},
        {{CLOSEST_POINT_INTERFACE.PartA(), CLOSEST_POINT_INTERFACE.PartB()}, platform::HostClosestPointService()}};
    return interfaces;
}

// ---- the undo-manager library -----------------------------------------------------
const char* const kGetterName = "?getUndoMgr@@YAAEAVUndoManager@@XZ";
const char* const kNameReaderName = "?undoNameStr@UndoManager@@QEAAPEB_WH@Z";
const char* const kCountReaderName = "?undoCount@UndoManager@@QEAAHXZ";

bool undoManagerNull = false;
// Negative means no override; zero or more is returned by Hold::Execute in place of the real
// listing.
int namesCommandResult = -1;
// ResetServices leaves this count alone, so measure calls as the difference between two readings.
int getterCalls = 0;

} // namespace

// The names of the undo list as the last list command left them, newest first.
class UndoManager {
public:
    std::vector<std::wstring> names;
};

namespace {

UndoManager& TheUndoManager()
{
    static UndoManager manager;
    return manager;
}

// The call is counted before the null switch is looked at, so calls that return null count too.
UndoManager* HostGetUndoMgr()
{
    ++getterCalls;
    return undoManagerNull ? nullptr : &TheUndoManager();
}

// The result points into the string held in names, so it is good only until the next successful
// list command or ResetServices replaces the list. With three names, indexes 0 to 2 are valid and
// 3 gives null.
const wchar_t* HostUndoNameStr(UndoManager* manager, int index)
{
    if (!manager || index < 0 || index >= static_cast<int>(manager->names.size()))
        return nullptr;
    return manager->names[static_cast<std::size_t>(index)].c_str();
}

// Counts the names of the last listing, not the current undo list; the two differ until the list
// command runs again.
int HostUndoCount(UndoManager* manager)
{
    return manager ? static_cast<int>(manager->names.size()) : 0;
}

} // namespace

Interface7* GetCOREInterface7()
{
    return GetCOREInterface() ? &TheInterface7() : nullptr;
}

BaseInterface* GetCOREInterface(Interface_ID id)
{
    // Without a core interface even the ids registered from the start give null.
    if (!GetCOREInterface())
        return nullptr;
    auto found = CoreInterfaces().find({id.PartA(), id.PartB()});
    return found == CoreInterfaces().end() ? nullptr : found->second;
}

INT_PTR Hold::Execute(int command, ULONG_PTR arg1, ULONG_PTR arg2, ULONG_PTR arg3)
{
    (void)arg2;
    (void)arg3;
    if (command != HOLD_LIST_UNDO_NAMES)
        return 0;
    // The override comes before the checks on arg1 and Holding, and it leaves names as they were.
    if (namesCommandResult >= 0)
        return namesCommandResult;
    // The list is read from the undo manager itself, and not while a hold
    // is being put together.
    if (arg1 != reinterpret_cast<ULONG_PTR>(&TheUndoManager()) || Holding())
        return 0;
    // The labels are copied in reverse: "Move", "Rotate" becomes "Rotate" at index 0 and "Move" at
    // index 1. The assign drops the previous listing.
    std::vector<std::wstring> labels = platform::test::UndoLabels();
    TheUndoManager().names.assign(labels.rbegin(), labels.rend());
    return 1;
}

namespace MaxSDK {

WStr GetResourceStringAsMSTR(HINSTANCE module, UINT id)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
    // copying it. That text need not end in a null, so the returned length must bound the copy.
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return WStr();
    return WStr(std::wstring(text, static_cast<std::size_t>(length)));
}

} // namespace MaxSDK

namespace platform {

void LoadHostLibraries()
{
    // A library that is already loaded is left as it is, which keeps a reduced set of exports
    // chosen earlier through LoadUndoManagerLibrary.
    if (!GetModuleHandleW(L"undomgr.dll"))
        test::LoadUndoManagerLibrary();
    if (!GetModuleHandleW(L"res1.dll"))
        RegisterModule(L"res1.dll");
    // A failed GetModuleHandleW sets the last error, so it is cleared here for the caller.
    SetLastError(ERROR_SUCCESS);
}

} // namespace platform

namespace platform::test {

void ResetServices()
{
    TheInterface7().m_snapAngle = 5.0f;
    TheGripManager().m_grip.m_name.clear();
    undoManagerNull = false;
    namesCommandResult = -1;
    TheUndoManager().names.clear();
    // Restores the entry if it was replaced or removed; entries set under other ids stay.
    SetCoreInterface(CLOSEST_POINT_INTERFACE, platform::HostClosestPointService());
}

void SetCoreInterface(Interface_ID id, BaseInterface* iface)
{
    if (iface)
        CoreInterfaces()[{id.PartA(), id.PartB()}] = iface;
    else
        CoreInterfaces().erase({id.PartA(), id.PartB()});
}

void SetActiveGrip(const std::wstring& name)
{
    TheGripManager().m_grip.m_name = name;
}

void LoadUndoManagerLibrary(bool getter, bool nameReader, bool countReader)
{
    HINSTANCE module = RegisterModule(L"undomgr.dll");
    const std::pair<const char*, std::pair<bool, void*>> exports[] = {
        {kGetterName, {getter, reinterpret_cast<void*>(&HostGetUndoMgr)}},
        {kNameReaderName, {nameReader, reinterpret_cast<void*>(&HostUndoNameStr)}},
        {kCountReaderName, {countReader, reinterpret_cast<void*>(&HostUndoCount)}},
    };
    // Unwanted exports are removed, not just skipped, so a repeated call with fewer flags also
    // takes away what an earlier call had registered.
    for (const auto& [name, wanted] : exports) {
        if (wanted.first)
            RegisterProcAddress(module, name, wanted.second);
        else
            UnregisterProcAddress(module, name);
    }
}

void UnloadLibrary(const std::wstring& name)
{
    // Looking up a library that is not loaded changes the last error, so the caller's value is
    // saved and put back.
    const DWORD error = GetLastError();
    if (HMODULE module = GetModuleHandleW(name.c_str()))
        UnregisterModule(module);
    SetLastError(error);
}

void SetUndoManagerNull(bool null)
{
    undoManagerNull = null;
}

// Passing 0 makes the list command report failure; a negative value brings back the real listing.
void SetUndoNamesCommandResult(int result)
{
    namesCommandResult = result;
}

void SetResourceLibraryStrings(const std::map<UINT, std::wstring>& strings)
{
    SetModuleStrings(RegisterModule(L"res1.dll"), strings);
}

int UndoManagerGetterCalls()
{
    return getterCalls;
}

} // namespace platform::test
