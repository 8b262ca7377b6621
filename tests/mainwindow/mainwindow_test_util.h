// A loaded store for the main window's tests: two keyboard layouts, four
// profiles (two of them protected), three shortcuts and one wheel-event set,
// with the profile "Alpha" selected and its keys Q and A opened.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "kdialogseam.h"
#include "kmainwindowqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"
#include "kxmlwheeleventsqt.h"
#include "test_files.h"
#include "valdrune_test_env.h"

namespace mainwindow_test {

using namespace ValdruneQt;

// The time value doubles as a profile's key: the main settings select Alpha by this string, not by
// its name.
inline const QString kAlphaTime = QStringLiteral("1700000000001");
inline const QString kBetaTime = QStringLiteral("1700000000002");
// Shortcut ids, in contrast, are what a profile's assignments refer to in their function
// attribute.
inline const QString kZetaId = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
inline const QString kEtaId = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
inline const QString kThetaId = QStringLiteral("cccccccccccccccccccccccccccccccc");

// Runs what was deleted later.
inline void FlushDeletes()
{
    valdrune_test::FlushEvents();
}

class MainWindowTest : public valdrune_test::PluginTest {
protected:
    // The order matters. Old state is dropped first, then the files are written, and only then
    // does Init load them; files written later would not be in the loaded store.
    void SetUp() override
    {
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        WriteStore(true);
        Valdrune::Init();
    }

    // Undoes the setup from the outside in: the window closes and its pending deletions run while
    // the store it shows still exists, and only then is the store reset. The file dialog handler
    // is cleared so that it cannot reach into the next test.
    void TearDown() override
    {
        CloseWindow();
        DialogSeam::SetFileDialogHandler({});
        Valdrune::ResetForTests();
        PluginTest::TearDown();
    }

    // Can be called with no window open; pending deletions are flushed either way.
    static void CloseWindow()
    {
        if (mainWindow)
            mainWindow->close();
        FlushDeletes();
    }

    // Builds a profile file with a fixed layout. The texts go in without XML escaping, so names
    // must not contain characters such as & or <. Assignments must be complete lines, and the
    // default adds none.
    static QByteArray Profile(const QString& name, const QString& time, const QString& assignments = QString())
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<PEXIL_XML_PROFILE>\n    <properties name=\"%1\" layout=\"QWERTY US\" time=\"%2\"/>\n%3"
                              "</PEXIL_XML_PROFILE>\n")
            .arg(name, time, assignments)
            .toUtf8();
    }

    // Builds a shortcut file. It holds both an id, used by assignments, and a time, used by the
    // settings' selection. Texts are not escaped here either.
    static QByteArray Function(const QString& name, const QString& id, const QString& time)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<PEXIL_XML_FUNCTION>\n    <properties name=\"%1\" version=\"1003\" id=\"%2\" "
                              "time=\"%3\" dependent=\"1107\" forcevi=\"0\"/>\n</PEXIL_XML_FUNCTION>\n")
            .arg(name, id, time)
            .toUtf8();
    }

    // The assertion returns from this helper only, so after a failed write WriteStore carries on
    // with the remaining files, with the test already marked as failed.
    static void Write(const QString& path, const QByteArray& data) { ASSERT_TRUE(valdrune_test::WriteAll(path, data)); }

    // selectProfile: whether the main settings select "Alpha".
    static void WriteStore(bool selectProfile)
    {
        const QString layouts = QStringLiteral(TEST_SOURCE_DIR "/../resources/layouts");
        // The file name is appended directly to the layouts directory, while the directories below
        // get a slash added.
        for (const QString& name : QDir(layouts).entryList(QDir::Files))
            Write(Valdrune::GetLayoutsDir() + name, valdrune_test::ReadAll(layouts + "/" + name));
        // The settings start from the program's own template, and the selections are set by
        // replacing exact text. If the template's wording changes, replace() finds nothing and
        // silently leaves the selection as it was.
        QString settings = XmlValdruneQt::Template();
        settings.replace(QStringLiteral("<profiles selected=\"0\">"),
                         QStringLiteral("<profiles selected=\"%1\">").arg(selectProfile ? kAlphaTime : "0"));
        // This is Eta's time from below, so Eta is the selected shortcut whatever selectProfile
        // says.
        settings.replace(QStringLiteral("<functions selected=\"0\">"),
                         QStringLiteral("<functions selected=\"1700000000102\">"));
        Write(Valdrune::GetSettingsDir() + "/Pexil.xml", settings.toUtf8());
        const QString profiles = Valdrune::GetProfilesDir() + "/";
        // Three keys are assigned but only two are open: key 31 with Zeta and key 45 with Eta. Key
        // 50 also has Eta but stays closed, so tests can tell assigned from open.
        Write(profiles + "a0000000000000000000000000000001.xml",
              Profile("Alpha", kAlphaTime,
                      QStringLiteral("    <assignment key_id=\"31\" virt=\"81\" function=\"%1\" open=\"1\" learning=\"1\"/>\n"
                                     "    <assignment key_id=\"50\" virt=\"72\" function=\"%2\" open=\"0\" learning=\"1\"/>\n"
                                     "    <assignment key_id=\"45\" virt=\"65\" function=\"%2\" open=\"1\" learning=\"1\"/>\n")
                          .arg(kZetaId, kEtaId)));
        Write(profiles + "a0000000000000000000000000000002.xml", Profile("Beta", kBetaTime));
        Write(profiles + "a0000000000000000000000000000003.xml", Profile("Host Default", "100000000000000003"));
        Write(profiles + "a0000000000000000000000000000004.xml", Profile("Reserved", "100000000000000002"));
        const QString functions = Valdrune::GetFunctionsDir() + "/";
        // The file names differ from the ids, which are found only inside the documents.
        Write(functions + "f0000000000000000000000000000001.xml", Function("Zeta", kZetaId, "1700000000101"));
        Write(functions + "f0000000000000000000000000000002.xml", Function("Eta", kEtaId, "1700000000102"));
        Write(functions + "f0000000000000000000000000000003.xml", Function("Theta", kThetaId, "1700000000103"));
    }

    // Returns the first match, or null if no profile has the name. Several tests use the result
    // unchecked, so they must ask for a name that WriteStore or the test itself put there.
    static XmlProfileQt* ProfileNamed(const QString& name)
    {
        for (XmlProfileQt* profile : *Valdrune::GetProfilesList())
            if (profile->GetName() == name)
                return profile;
        return nullptr;
    }

    static XmlFunctionQt* FunctionNamed(const QString& name)
    {
        for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
            if (function->GetName() == name)
                return function;
        return nullptr;
    }

    // Returns the global window. Tests do not delete it; TearDown closes it.
    static MainWindowQt* Open()
    {
        OpenMainWindow();
        return mainWindow;
    }
};

} // namespace mainwindow_test
