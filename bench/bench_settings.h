// The settings a bench program works over: a fresh stand-in host whose
// settings root is a folder of the program's, and the documents it writes
// into the store's folders before the store reads them.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "kfunctions.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "pwin.h"
#include "testcontrol.h"

namespace bench {

// A document id: n in 32 hexadecimal digits.
inline QString Hex(int n)
{
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

// Writes data to path, making its folder first; whether all of it was
// written.
inline bool Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A fresh simulated host whose settings root is root, with the plug-in's
// module and string table.
inline void StartHost(const QString& root)
{
    platform::test::ResetAll();
    platform::test::SetSettingsRoot(root.toStdWString());
    ValdruneQt::hInstance = platform::RegisterModule(L"Valdrune");
    ValdruneQt::InstallLanguageResources(ValdruneQt::hInstance);
}

// Copies the built-in keyboard layouts into the store's layouts folder;
// whether every one was read and written.
inline bool WriteLayouts()
{
    bool written = true;
    const QString layouts = QStringLiteral(":/layouts");
    for (const QString& name : QDir(layouts).entryList(QDir::Files)) {
        QFile in(layouts + "/" + name);
        if (!in.open(QIODevice::ReadOnly))
            written = false;
        written = Write(ValdruneQt::Valdrune::GetLayoutsDir() + name, in.readAll()) && written;
    }
    return written;
}

// Shortcut n ("Shortcut n", id Hex(n)) with its properties only.
inline QByteArray PropertiesOnlyShortcut(int n)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PEXIL_XML_FUNCTION>\n"
                          "    <properties name=\"Shortcut %1\" version=\"1003\" id=\"%2\" time=\"17%1\" "
                          "dependent=\"1107\" forcevi=\"0\"/>\n</PEXIL_XML_FUNCTION>\n")
        .arg(n)
        .arg(Hex(n))
        .toUtf8();
}

// Shortcuts 0 to count - 1 with their properties only, in the store's
// shortcuts folder.
inline void WritePropertiesOnlyShortcuts(int count)
{
    for (int n = 0; n < count; ++n)
        Write(ValdruneQt::Valdrune::GetFunctionsDir() + "/" + Hex(n) + ".xml", PropertiesOnlyShortcut(n));
}

// A profile on the US grid with the given assignment lines.
inline QByteArray ProfileText(const QString& name, const QString& time, const QString& assignments)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PEXIL_XML_PROFILE>\n"
                          "    <properties name=\"%1\" layout=\"QWERTY US\" time=\"%2\"/>\n%3"
                          "</PEXIL_XML_PROFILE>\n")
        .arg(name, time, assignments)
        .toUtf8();
}

} // namespace bench
