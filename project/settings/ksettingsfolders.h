// Where the settings documents live: the settings folder and its
// sub-folders, the layouts folder and the host-side files, all computed from
// the host's directory table whenever they are needed (nothing is cached),
// and the creation of the writable folders before a save. It holds no state
// and needs no document, so the documents and the core store both build on
// it; the store keeps its folder members as forwards to these.
#pragma once

#include <QString>

namespace ValdruneQt {

class SettingsFolders {
public:
    // Host directory 38 + "/Valdrune" and its sub-folders.
    static void GetSettingsDir(QString& out);
    static void GetProfilesDir(QString& out);
    static void GetFunctionsDir(QString& out);
    static void GetWheelEventsDir(QString& out);
    // Host directory 20 immediately followed by "plugins/Valdrune/layouts/".
    static void GetLayoutsDir(QString& out);
    // Host directory 19 + "DefaultUI.kbdx".
    static void GetHostHotkeyFile(QString& out);
    // Parent of host directory 31 + "/ENU/en-US/plugcfg/valdruneWheelEvents.xml".
    static void GetWheelEventsExportFile(QString& out);

    static QString GetSettingsDir() { QString s; GetSettingsDir(s); return s; }
    static QString GetProfilesDir() { QString s; GetProfilesDir(s); return s; }
    static QString GetFunctionsDir() { QString s; GetFunctionsDir(s); return s; }
    static QString GetWheelEventsDir() { QString s; GetWheelEventsDir(s); return s; }
    static QString GetLayoutsDir() { QString s; GetLayoutsDir(s); return s; }

    // Makes sure the settings folder and its "profiles", "functions" and
    // "WheelEvents" folders exist, in that order, each with any missing
    // parents. Reports nothing; the layouts folder is never created.
    static void CreateFolders();

private:
    SettingsFolders() = delete;
};

} // namespace ValdruneQt
