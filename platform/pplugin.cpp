// The host's module loader: opens a plug-in module, runs its entry, takes
// its descriptors through the six exports and starts its global utilities.
#include "pplugin.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <dlfcn.h>
#include <utility>

#include "pmax.h"

namespace platform {

namespace {

// dlerror hands out the pending message once and clears it, so this must run right after the
// loader call that failed. With nothing pending it returns null, which the fallback text covers.
std::wstring LastLoaderError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text).toStdWString() : std::wstring(L"unknown loader error");
}

// The first dlerror call drops a message left by an earlier loader call. A missing export comes
// back as null, and callers test the pointer itself.
template <typename Proc>
Proc FindExport(void* library, const char* name)
{
    dlerror();
    return reinterpret_cast<Proc>(dlsym(library, name));
}

// Building a std::wstring from a null pointer is undefined, and a plug-in may return null for its
// texts.
std::wstring TextOrEmpty(const MCHAR* text)
{
    return text ? std::wstring(text) : std::wstring();
}

} // namespace

LoadedModule::~LoadedModule()
{
    Unload();
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
{
    *this = std::move(other);
}

// The source ends up with a null m_library, so its destructor's Unload returns at once and the
// library is closed by one owner.
LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept
{
    if (this != &other) {
        // Whatever this object held is shut down first; overwriting m_library would otherwise
        // leave that library open with no owner.
        Unload();
        m_library = std::exchange(other.m_library, nullptr);
        m_error = std::move(other.m_error);
        m_path = std::move(other.m_path);
        m_name = std::move(other.m_name);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_description = std::move(other.m_description);
        m_version = std::exchange(other.m_version, 0);
        m_classes = std::move(other.m_classes);
        other.m_classes.clear();
        m_dllMain = std::exchange(other.m_dllMain, nullptr);
        m_shutdown = std::exchange(other.m_shutdown, nullptr);
    }
    return *this;
}

std::vector<ClassDesc*> LoadedModule::ClassesOf(SClass_ID superClassId) const
{
    std::vector<ClassDesc*> found;
    for (const LoadedClass& loaded : m_classes) {
        if (loaded.superClassId == superClassId)
            found.push_back(loaded.desc);
    }
    return found;
}

void LoadedModule::StopAll()
{
    // The pointer is set to null before Stop runs, so a second StopAll, or the one inside Unload,
    // finds nothing left to stop.
    for (auto it = m_classes.rbegin(); it != m_classes.rend(); ++it) {
        if (GUP* gup = std::exchange(it->gup, nullptr)) {
            gup->Stop();
            gup->DeleteThis();
        }
    }
}

// The order matters: the utility objects, the descriptors and both function pointers have their
// code in the library, so all use of them must end before dlclose. The name, description and
// version are the host's own copies and stay readable afterwards.
int LoadedModule::Unload()
{
    if (!m_library)
        return 0;
    StopAll();
    const int shutdown = m_shutdown ? m_shutdown() : 0;
    if (m_dllMain)
        m_dllMain(m_handle, DLL_PROCESS_DETACH, nullptr);
    m_classes.clear();
    dlclose(m_library);
    m_library = nullptr;
    m_dllMain = nullptr;
    m_shutdown = nullptr;
    return shutdown;
}

LoadedModule LoadPluginModule(const std::wstring& path)
{
    LoadedModule module;
    module.m_path = path;
    const QString file = QString::fromStdWString(path);
    // Only the last extension is cut off: "tools.v2.so" gives "tools.v2".
    module.m_name = QFileInfo(file).completeBaseName().toStdWString();

    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at some
    // later call. RTLD_LOCAL keeps the equally named exports of several modules apart.
    void* library = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        module.m_error = L"cannot open the module: " + LastLoaderError();
        return module;
    }

    // The handle exists before the entry runs, as the platform loader gives it.
    module.m_handle = RegisterModule(module.m_name.c_str());
    auto dllMain = FindExport<DllMainProc>(library, "DllMain");
    if (dllMain && !dllMain(module.m_handle, DLL_PROCESS_ATTACH, nullptr)) {
        // A refused attach unloads the module again without a detach.
        dlclose(library);
        module.m_error = L"the module entry refused to attach";
        return module;
    }

    // Used for failures after a successful attach. m_library is still null at this point, so the
    // destructor would do nothing, and the detach and dlclose have to happen here.
    auto fail = [&](const std::wstring& why) {
        if (dllMain)
            dllMain(module.m_handle, DLL_PROCESS_DETACH, nullptr);
        dlclose(library);
        module.m_error = why;
        return std::move(module);
    };

    const auto description = FindExport<LibDescriptionProc>(library, "LibDescription");
    const auto numberClasses = FindExport<LibNumberClassesProc>(library, "LibNumberClasses");
    const auto classDesc = FindExport<LibClassDescProc>(library, "LibClassDesc");
    const auto version = FindExport<LibVersionProc>(library, "LibVersion");
    const auto initialize = FindExport<LibInitializeProc>(library, "LibInitialize");
    const auto shutdown = FindExport<LibShutdownProc>(library, "LibShutdown");
    const std::pair<const char*, bool> exports[] = {
        {"LibDescription", description != nullptr}, {"LibNumberClasses", numberClasses != nullptr},
        {"LibClassDesc", classDesc != nullptr},     {"LibVersion", version != nullptr},
        {"LibInitialize", initialize != nullptr},   {"LibShutdown", shutdown != nullptr},
    };
    // The first missing name in table order is the one reported.
    for (const auto& [name, found] : exports) {
        if (!found)
            return fail(L"the module does not export " + QString::fromLatin1(name).toStdWString());
    }

    // What the module exports can be found through its handle as well.
    if (dllMain)
        RegisterProcAddress(module.m_handle, "DllMain", reinterpret_cast<void*>(dllMain));
    RegisterProcAddress(module.m_handle, "LibDescription", reinterpret_cast<void*>(description));
    RegisterProcAddress(module.m_handle, "LibNumberClasses", reinterpret_cast<void*>(numberClasses));
    RegisterProcAddress(module.m_handle, "LibClassDesc", reinterpret_cast<void*>(classDesc));
    RegisterProcAddress(module.m_handle, "LibVersion", reinterpret_cast<void*>(version));
    RegisterProcAddress(module.m_handle, "LibInitialize", reinterpret_cast<void*>(initialize));
    RegisterProcAddress(module.m_handle, "LibShutdown", reinterpret_cast<void*>(shutdown));

    // After a refused LibInitialize the module gets its detach but no LibShutdown, since
    // m_shutdown is not set yet.
    if (!initialize())
        return fail(L"LibInitialize failed");

    // From here on the object owns the library, and leaving this function by any route ends in
    // Unload, LibShutdown included.
    module.m_library = library;
    module.m_dllMain = dllMain;
    module.m_shutdown = shutdown;
    module.m_description = TextOrEmpty(description());
    module.m_version = version();

    const int count = numberClasses();
    for (int i = 0; i < count; ++i) {
        ClassDesc* desc = classDesc(i);
        if (!desc)
            continue;
        LoadedClass loaded;
        loaded.desc = desc;
        loaded.superClassId = desc->SuperClassID();
        loaded.className = TextOrEmpty(desc->ClassName());
        // A descriptor that is a plain ClassDesc keeps an empty internalName.
        if (auto* desc2 = dynamic_cast<ClassDesc2*>(desc))
            loaded.internalName = TextOrEmpty(desc2->InternalName());
        module.m_classes.push_back(std::move(loaded));
    }

    // The host registers the action tables that the descriptors hand out.
    Interface* core = GetCOREInterface();
    if (IActionManager* actions = core ? core->GetActionManager() : nullptr) {
        for (const LoadedClass& loaded : module.m_classes) {
            for (int t = 0; t < loaded.desc->NumActionTables(); ++t) {
                if (ActionTable* table = loaded.desc->GetActionTable(t))
                    actions->RegisterActionTable(table);
            }
        }
    }

    // The global utilities start once every descriptor is known.
    for (LoadedClass& loaded : module.m_classes) {
        if (loaded.superClassId != GUP_CLASS_ID || !loaded.desc->IsPublic())
            continue;
        // Create returns an untyped pointer, so a class with this super class id must hand out the
        // address of its GUP part for the cast to be right.
        auto* gup = static_cast<GUP*>(loaded.desc->Create(FALSE));
        if (!gup)
            continue;
        // The result is kept even when the object is freed, so Classes() still shows how the start
        // went. A value other than GUPRESULT_NOKEEP counts as keep.
        loaded.startResult = gup->Start();
        if (loaded.startResult == GUPRESULT_NOKEEP)
            gup->DeleteThis();
        else
            loaded.gup = gup;
    }
    return module;
}

// The paths are absolute, and files the process may not read are left out.
std::vector<std::wstring> PluginModuleFiles(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    const QDir dir(QString::fromStdWString(folder));
    if (!dir.exists())
        return files;
    const QFileInfoList entries =
        dir.entryInfoList(QStringList() << QStringLiteral("*.so"), QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries)
        files.push_back(QDir::toNativeSeparators(entry.absoluteFilePath()).toStdWString());
    return files;
}

} // namespace platform
