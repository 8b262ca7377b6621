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

} // namespace

void SettingsFolders::GetSettingsDir(QString& out)
{
    out = HostDir(38) + "/Valdrune";
}

void SettingsFolders::GetProfilesDir(QString& out)
{
    out = HostDir(38) + "/Valdrune/profiles";
}

void SettingsFolders::GetFunctionsDir(QString& out)
{
    out = HostDir(38) + "/Valdrune/functions";
}

void SettingsFolders::GetWheelEventsDir(QString& out)
{
    out = HostDir(38) + "/Valdrune/WheelEvents";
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
