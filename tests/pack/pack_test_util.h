// Fixtures of the pack tests: a fresh simulated host with empty pack maps,
// and helpers that write pack files made from readable text (enciphered
// with the tests' encoder) into the host folders.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <string>

#include "../cipher/testencoder.h"
#include "kkestraboxmenuactiontable.h"
#include "kvaldrune.h"
#include "testcontrol.h"
#include "valdrune_test_env.h"

namespace pack_test {

inline const std::string kBegin = "--begin encryption--";
inline const std::string kEnd = "--end encryption--";

// The whole text enciphered, as the hex text form.
inline std::string WholeHex(const std::string& plain)
{
    return cipher_test::ToHex(cipher_test::EncipherForm(plain));
}

// A plain text with one framed section holding the enciphered text.
inline std::string Framed(const std::string& before, const std::string& secret, const std::string& after)
{
    return before + kBegin + WholeHex(secret) + "\r\n" + kEnd + after;
}

inline QString HostDir(int id)
{
    return QString::fromWCharArray(GetCOREInterface()->GetDir(id));
}

// Host folder 38 (plug-in configuration) and the pack folders under it.
inline QString UserMacrosDir() { return HostDir(38) + "/Kestrabox/usermacros"; }
inline QString StdScriptsDir() { return HostDir(38) + "/Kestrabox/stdscripts"; }
inline QString ListFileDir() { return HostDir(38) + "/Valdrune/KestraboxStd_Partial"; }
inline QString HostScriptsDir() { return HostDir(20) + "stdplugs/stdscripts"; }
inline QString PlainMacrosDir() { return HostDir(27); }

// Writes bytes to folder/name, making the folder; returns the path.
inline QString WriteFile(const QString& folder, const QString& name, const std::string& bytes)
{
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    return path;
}

// An enciphered macro definition as the pack writes them.
inline std::string MacroDefinition(const std::string& name, const std::string& category,
                                   const std::string& buttonText, const std::string& body)
{
    return "macroScript " + name + "\r\ncategory:\"" + category + "\"\r\nbuttonText:\"" + buttonText +
           "\"\r\ntooltip:\"" + buttonText + " tip\"\r\n(\r\n" + body + "\r\n)\r\n";
}

class PackTest : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ValdruneQt::ResetKestraboxForTests();
        ValdruneQt::noVerbosityCached.store(false);
    }

    void TearDown() override
    {
        ValdruneQt::ResetKestraboxForTests();
        PluginTest::TearDown();
    }

    static std::wstring Listener() { return platform::test::ListenerText(); }

    // Whether some recorded script text contains the fragment.
    static bool Ran(const std::wstring& fragment)
    {
        for (const std::wstring& text : platform::test::ScriptTexts())
            if (text.find(fragment) != std::wstring::npos)
                return true;
        return false;
    }

    // The pack macro names in id order.
    static QStringList MacroNames()
    {
        QStringList names;
        for (auto it = ValdruneQt::KestraboxMacroMap.constBegin(); it != ValdruneQt::KestraboxMacroMap.constEnd();
             ++it)
            names.append(it.value().first);
        return names;
    }

    // The pack id of the (first) macro of that name; -1 when none.
    static int PackId(const QString& name)
    {
        for (auto it = ValdruneQt::KestraboxMacroMap.constBegin(); it != ValdruneQt::KestraboxMacroMap.constEnd();
             ++it)
            if (it.value().first == name)
                return it.key();
        return -1;
    }
};

} // namespace pack_test
