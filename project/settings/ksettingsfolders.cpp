/*
 * Turns directories reported by the host into the paths of the settings folders and files, and
 * creates the folders that the saves write to. Each getter asks the host anew through HostDir, so
 * a directory changed in the host shows up at the next call.
 */
#include "ksettingsfolders.h"

#include <QDir>
#include <QFileInfo>

#include "pmax.h"

namespace ValdruneQt {

namespace {

QString HostDir(int id)
{
    Interface* core = GetCOREInterface();
    if (!core)
        return QString();
    const MCHAR* dir = core->GetDir(id);
    return dir ? QString::fromWCharArray(dir) : QString();
}

// The settings folder, followed by the sub-folder path when there is one.
QString SettingsPath(const char* subFolder = "")
{
    return HostDir(38) + "/Valdrune" + QLatin1String(subFolder);
}

} // namespace

void SettingsFolders::GetSettingsDir(QString& out)
{
    out = SettingsPath();
}

void SettingsFolders::GetProfilesDir(QString& out)
{
    out = SettingsPath("/profiles");
}

void SettingsFolders::GetFunctionsDir(QString& out)
{
    out = SettingsPath("/functions");
}

void SettingsFolders::GetWheelEventsDir(QString& out)
{
    out = SettingsPath("/WheelEvents");
}

void SettingsFolders::GetLayoutsDir(QString& out)
{
    out = HostDir(20) + "plugins/Valdrune/layouts/";
}

void SettingsFolders::GetHostHotkeyFile(QString& out)
{
    out = HostDir(19) + "DefaultUI.kbdx";
}

void SettingsFolders::GetWheelEventsExportFile(QString& out)
{
    QDir userData(HostDir(31));
    // QDir drops a trailing slash, and QFileInfo's absolutePath() is the folder that holds the
    // path, so this line goes up one level: "C:/a/b/" becomes "C:/a/b" and then "C:/a".
    const QString parent = QFileInfo(userData.absolutePath()).absolutePath();
    out = parent + "/ENU/en-US/plugcfg/valdruneWheelEvents.xml";
}

void SettingsFolders::CreateFolders()
{
    QString folders[4];
    GetSettingsDir(folders[0]);
    GetProfilesDir(folders[1]);
    GetFunctionsDir(folders[2]);
    GetWheelEventsDir(folders[3]);
    for (const QString& folder : folders) {
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
    }
}

} // namespace ValdruneQt
