// Stand-in host SDK: what a plug-in module shows the host. The module entry
// and the six exported plug-in functions, class descriptors, the global
// utility plug-in and the utility-panel plug-in. Only what the plug-ins use
// is declared here.
//
// The host side, LoadPluginModule, loads a module file the way the host
// does: the module gets a handle, its entry runs at process attach, the six
// exports are resolved, the descriptors are read and the global utility
// objects are started; UnloadPluginModule undoes all of it in reverse order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pwin.h"

using MCHAR = wchar_t;

class Interface;
class ActionTable;
class FPInterface;
class Interface_ID;
class ISave;
class ILoad;

// ---- class and super class ids --------------------------------------------
// The host names a plug-in class by its kind (super class id) and a pair of
// 32-bit numbers.
using SClass_ID = DWORD;

constexpr SClass_ID UTILITY_CLASS_ID = 0x1020; // a utility-panel plug-in
constexpr SClass_ID GUP_CLASS_ID = 0x10E0;     // a global utility plug-in

class Class_ID {
public:
    constexpr Class_ID() = default;
    constexpr Class_ID(DWORD a, DWORD b) : m_a(a), m_b(b) {}
    constexpr DWORD PartA() const { return m_a; }
    constexpr DWORD PartB() const { return m_b; }
    constexpr bool operator==(const Class_ID& other) const { return m_a == other.m_a && m_b == other.m_b; }
    constexpr bool operator!=(const Class_ID& other) const { return !(*this == other); }
    constexpr bool operator<(const Class_ID& other) const
    {
        return m_a < other.m_a || (m_a == other.m_a && m_b < other.m_b);
    }

private:
    DWORD m_a = 0xFFFFFFFF;
    DWORD m_b = 0xFFFFFFFF;
};

// ---- class descriptors ----------------------------------------------------
// What the host knows of one plug-in class before it makes an object of it.
class ClassDesc {
public:
    virtual ~ClassDesc() = default;
    // Non-zero when users may make objects of the class.
    virtual int IsPublic() = 0;
    // A new object of the class; loading is non-zero when the host makes it
    // to read a saved scene into.
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const MCHAR* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const MCHAR* Category() = 0;
    // Host action tables the class brings along.
    virtual int NumActionTables() { return 0; }
    virtual ActionTable* GetActionTable(int index)
    {
        (void)index;
        return nullptr;
    }
    // Non-zero when the user may make an object of the class now.
    virtual BOOL OkToCreate(Interface* ip)
    {
        (void)ip;
        return TRUE;
    }
    // The class's name in every language; ClassName() by default.
    virtual const MCHAR* NonLocalizedClassName() { return ClassName(); }
    // Which rollup pages of the class start open (a bit per page).
    virtual DWORD InitialRollupPageState() { return 0x7FFFFFFF; }

    // The function-publishing interfaces that hang on the class, in the order
    // they were made (pfunctionpublish.h: every interface descriptor made
    // with this descriptor adds itself, and takes itself out when destroyed).
    int NumInterfaces() const { return static_cast<int>(m_interfaces.size()); }
    // Null outside 0 .. NumInterfaces() - 1.
    FPInterface* GetInterfaceAt(int index) const;
    // Null when no interface of the class has the id.
    FPInterface* GetInterface(const Interface_ID& id) const;
    void AddInterface(FPInterface* fpi);
    void RemoveInterface(FPInterface* fpi);

private:
    std::vector<FPInterface*> m_interfaces;
};

// The descriptor form plug-ins derive from: adds the names the host uses
// to find the class and the module it comes from.
class ClassDesc2 : public ClassDesc {
public:
    // The class's fixed, untranslated name; null by default.
    virtual const MCHAR* InternalName() { return nullptr; }
    // The module the class lives in; null by default.
    virtual HINSTANCE HInstance() { return nullptr; }
};

// ---- plug-in kinds --------------------------------------------------------
// Results of saving and loading scene data.
enum IOResult : int { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

// What Start returns: whether the host keeps the object running.
constexpr DWORD GUPRESULT_NOKEEP = 0; // the host frees it at once, no Stop
constexpr DWORD GUPRESULT_KEEP = 1;   // the host keeps it until Stop

// A global utility plug-in: the host makes one at start-up, starts it and
// stops it when it shuts down.
class GUP {
public:
    virtual ~GUP() = default;
    virtual DWORD Start() = 0;
    virtual void Stop() = 0;
    // A command of another plug-in or script; 0 by default.
    virtual DWORD_PTR Control(DWORD parameter)
    {
        (void)parameter;
        return 0;
    }
    // The object's part of a saved scene; IO_OK by default.
    virtual IOResult Save(ISave* isave)
    {
        (void)isave;
        return IO_OK;
    }
    virtual IOResult Load(ILoad* iload)
    {
        (void)iload;
        return IO_OK;
    }
    // The host is done with the object; by default it frees itself.
    virtual void DeleteThis() { delete this; }
};

// The host's Utilities panel, as a utility-panel plug-in sees it while its
// page is open.
class IUtil {
public:
    virtual ~IUtil() = default;
    // Closes the plug-in's page (EndEditParams follows).
    virtual void CloseUtility() = 0;
};

// A utility-panel plug-in: the host makes one when the user opens it in the
// Utilities panel; BeginEditParams and EndEditParams bracket its page.
class UtilityObj {
public:
    virtual ~UtilityObj() = default;
    virtual void BeginEditParams(Interface* ip, IUtil* iu) = 0;
    virtual void EndEditParams(Interface* ip, IUtil* iu) = 0;
    virtual void SelectionSetChanged(Interface* ip, IUtil* iu)
    {
        (void)ip;
        (void)iu;
    }
    // The host is done with the object; by default it frees itself.
    virtual void DeleteThis() { delete this; }
    virtual void SetStartupParam(const MCHAR* param) { (void)param; }
};

// ---- module entry and exports ---------------------------------------------
// Reasons the module entry is called with.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// Marks a function the module exports by its plain name.
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The module entry, exported as "DllMain"; optional.
using DllMainProc = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);
// The six exports, by name, that every plug-in module has.
using LibDescriptionProc = const MCHAR* (*)();
using LibNumberClassesProc = int (*)();
using LibClassDescProc = ClassDesc* (*)(int index);
using LibVersionProc = DWORD (*)();
using LibInitializeProc = int (*)();
using LibShutdownProc = int (*)();

namespace platform {

// One class of a loaded module, with the object the host made of it.
struct LoadedClass {
    ClassDesc* desc = nullptr;
    SClass_ID superClassId = 0;
    std::wstring className;    // ClassName(), "" for null
    std::wstring internalName; // InternalName() of a ClassDesc2, else ""
    GUP* gup = nullptr;        // the started global utility object
    DWORD startResult = 0;
};

// A module loaded by LoadPluginModule. Not copyable; unloads itself when
// destroyed.
class LoadedModule {
public:
    LoadedModule() = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    LoadedModule(LoadedModule&& other) noexcept;
    LoadedModule& operator=(LoadedModule&& other) noexcept;

    // True when the module was loaded and initialised.
    bool IsLoaded() const { return m_library != nullptr; }
    // Why loading failed ("" when it did not).
    const std::wstring& Error() const { return m_error; }
    const std::wstring& Path() const { return m_path; }
    // The module's name: its file name without the extension.
    const std::wstring& Name() const { return m_name; }
    HINSTANCE Handle() const { return m_handle; }
    const std::wstring& Description() const { return m_description; }
    DWORD Version() const { return m_version; }
    const std::vector<LoadedClass>& Classes() const { return m_classes; }
    // The descriptors of that super class id, in export order.
    std::vector<ClassDesc*> ClassesOf(SClass_ID superClassId) const;

    // Stops the global utility objects (newest first) and frees them with
    // DeleteThis. The host does this for every module before it closes any
    // window the plug-ins left open; nothing happens a second time.
    void StopAll();
    // StopAll when not done yet, then LibShutdown, the entry with process
    // detach, and the library is closed. Does nothing when not loaded.
    // Returns what LibShutdown returned (0 when it was not called).
    int Unload();

private:
    friend LoadedModule LoadPluginModule(const std::wstring& path);

    void* m_library = nullptr;
    std::wstring m_error;
    std::wstring m_path;
    std::wstring m_name;
    HINSTANCE m_handle = nullptr;
    std::wstring m_description;
    DWORD m_version = 0;
    std::vector<LoadedClass> m_classes;
    DllMainProc m_dllMain = nullptr;
    LibShutdownProc m_shutdown = nullptr;
};

// Loads a module as the host does:
// 1. opens the library (all symbols bound now, kept local to the module);
// 2. registers a module handle under the file's base name;
// 3. runs its "DllMain" export, when it has one, with process attach;
// 4. resolves the six exports (a missing one fails the load);
// 5. LibInitialize (0 fails the load);
// 6. reads LibDescription, LibVersion and every descriptor of LibClassDesc
//    up to LibNumberClasses (null ones are skipped);
// 7. makes one object of each public global utility class and starts it;
//    one whose Start gives GUPRESULT_NOKEEP is freed again at once.
// A failed load leaves nothing open and tells why in Error().
LoadedModule LoadPluginModule(const std::wstring& path);

// The module files of a plug-in folder: every "*.so" file directly in it,
// sorted by name. Empty for a missing folder.
std::vector<std::wstring> PluginModuleFiles(const std::wstring& folder);

} // namespace platform
