/*
 * Loads a folder's plug-in modules and keeps them in load order, so that stopping and unloading
 * can run backwards through the same list. A module that fails leaves an error text and does not
 * end the loading.
 */
#include "hostplugins.h"

#include "pmax.h"
#include "pmax_services.h"

namespace host {

PluginHost::~PluginHost()
{
    UnloadAll();
}

int PluginHost::LoadFolder(const QString& folder)
{
    int loaded = 0;
    // The host's own libraries are there before any plug-in loads.
    platform::LoadHostLibraries();
    for (const std::wstring& file : platform::PluginModuleFiles(folder.toStdWString())) {
        platform::LoadedModule module = platform::LoadPluginModule(file);
        if (!module.IsLoaded()) {
            m_errors << QStringLiteral("%1: %2").arg(QString::fromStdWString(file), QString::fromStdWString(module.Error()));
            continue;
        }
        // Name and description are read before the move, which may empty the module.
        ListenerPrintf(L"-- Loaded plug-in %s (%s)\n", module.Name().c_str(), module.Description().c_str());
        m_modules.push_back(std::move(module));
        ++loaded;
    }
    return loaded;
}

void PluginHost::StopAll()
{
    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
        it->StopAll();
}

void PluginHost::UnloadAll()
{
    // All modules are stopped before the first is unloaded.
    StopAll();
    while (!m_modules.empty()) {
        m_modules.back().Unload();
        m_modules.pop_back();
    }
}

} // namespace host
