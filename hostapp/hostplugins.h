// The host's plug-ins: every module of the plug-in folder, loaded through
// the six exports and started; stopped and unloaded at exit.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "pplugin.h"

namespace host {

class PluginHost {
public:
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads every module file of the folder, in name order, after the
    // host's own libraries (platform::LoadHostLibraries). Returns the number
    // loaded; each loaded one is named in the listener, a module that fails
    // is reported in Errors() and the others still load.
    int LoadFolder(const QString& folder);
    const std::vector<platform::LoadedModule>& Modules() const { return m_modules; }
    const QStringList& Errors() const { return m_errors; }

    // Stops the global utility objects of every module, newest module first.
    void StopAll();
    // Unloads every module, newest first (stopping them first if needed).
    void UnloadAll();

private:
    std::vector<platform::LoadedModule> m_modules;
    QStringList m_errors;
};

} // namespace host
