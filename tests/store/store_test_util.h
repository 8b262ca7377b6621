// Helpers of the core store's tests: a fresh store over a fresh simulated
// host, files in the host's folders, fixture folders, and answers to the
// real message boxes the store shows.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmloptionsqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"
#include "kxmlwheeleventsqt.h"
#include "pcatalogue.h"
#include "valdrune_test_env.h"
#include "test_files.h"


namespace store_test {

using namespace ValdruneQt;

// These helpers build documents as XML text, put them into the simulated host's folders and answer
// message boxes from a timer. StoreTest resets the static store before and after each test, so a
// test sees only the files it wrote itself. The usual path is a text builder, then WriteAll, then
// Valdrune::Init. AnswerBox must be called before the code that opens the box, and its result must
// be kept for as long as an answer is wanted.
inline QString FixturePath(const QString& name)
{
    return QStringLiteral(TEST_SOURCE_DIR "/fixtures/store/") + name;
}

using valdrune_test::ReadAll;
using valdrune_test::WriteAll;

// Copies a fixture folder tree into a folder.
inline void CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path below the source folder is kept, so "from/x/a.xml" becomes "to/x/a.xml". Empty
        // folders are not copied, since only files are visited.
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        // A failure here ends only this function; the caller goes on, in a test already marked as
        // failed.
        ASSERT_TRUE(WriteAll(target, ReadAll(source))) << target.toStdString();
    }
}

inline QStringList FilesIn(const QString& folder)
{
    // Sorted by name, so results can be compared with a fixed list. A folder that does not exist
    // gives an empty list, just like an empty one.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The answer given to a message box, and what the box showed.
struct BoxAnswer {
    QString title;
    QString text;
    QStringList buttons;
    // Stays false when no box came, and also when a box was rejected for lack of the button.
    bool answered = false;
    // Becomes null once the timer is deleted, so Cancel does nothing after a box has been
    // answered.
    QPointer<QTimer> timer;

    // Stops waiting (for a box that should not come).
    void Cancel()
    {
        if (timer)
            timer->deleteLater();
    }
};

// Clicks the button with this text (mnemonics aside) on the first modal
// message box that has such a button. A box without it is left alone, so
// that several answers can wait for boxes that follow each other; a box
// still unanswered after many polls is rejected so that no test can hang.
inline std::shared_ptr<BoxAnswer> AnswerBox(const QString& buttonText)
{
    auto answer = std::make_shared<BoxAnswer>();
    auto* timer = new QTimer;
    answer->timer = timer;
    timer->setInterval(5);
    auto polls = std::make_shared<int>(0);
    // The timer holds the answer only weakly. When the test lets go of its pointer, the next tick
    // finds nothing and deletes the timer; a strong pointer would keep both alive and polling.
    std::weak_ptr<BoxAnswer> weak = answer;
    QObject::connect(timer, &QTimer::timeout, [timer, weak, buttonText, polls] {
        auto answer = weak.lock();
        if (!answer) {
            timer->deleteLater();
            return;
        }
        // Gives null when no modal window is open or when it is some other dialog; the timer then
        // simply waits for its next tick.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The loop runs to the end even after a match, because the answer reports the texts of all
        // buttons.
        QAbstractButton* wanted = nullptr;
        QStringList shownTexts;
        for (QAbstractButton* button : box->buttons()) {
            QString shown = button->text();
            shown.remove(QLatin1Char('&'));
            shownTexts.append(shown);
            if (shown == buttonText)
                wanted = button;
        }
        if (!wanted) {
            // Only ticks that find a message box without the button count, not the wait for a box
            // to appear. At 5 ms a tick, the limit is reached after about ten seconds.
            if (++*polls > 2000)
                box->reject();
            return;
        }
        // Stopped before the click, because code that runs on from the click may open another box,
        // which this answer must not touch.
        timer->stop();
        timer->deleteLater();
        // Everything is read before the click, since the click closes the box.
        answer->title = box->windowTitle();
        answer->text = box->text();
        answer->buttons = shownTexts;
        answer->answered = true;
        wanted->click();
    });
    // The timer fires only while an event loop runs. For a blocking message box that is the box's
    // own loop, which is how a button gets clicked while the test waits.
    timer->start();
    return answer;
}

class StoreTest : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        // These maps are global, so without clearing them the entries of one test would be seen by
        // the next.
        CustomScriptNameMap.clear();
        KestraboxCategoryMap.clear();
        KestraboxMacroMap.clear();
        KestraboxRecordMap.clear();
        KestraboxNameMap.clear();
    }

    void TearDown() override
    {
        // The reverse of SetUp: the store goes first, while the environment it was started in
        // still stands.
        Valdrune::ResetForTests();
        PluginTest::TearDown();
    }

    static QString SettingsDir() { return Valdrune::GetSettingsDir(); }
    static QString ProfilesDir() { return Valdrune::GetProfilesDir(); }
    static QString FunctionsDir() { return Valdrune::GetFunctionsDir(); }
    static QString WheelEventsDir() { return Valdrune::GetWheelEventsDir(); }
    static QString LayoutsDir() { return Valdrune::GetLayoutsDir(); }
    static QString ExportFile()
    {
        QString path;
        Valdrune::GetWheelEventsExportFile(path);
        return path;
    }

    // The shipped keyboard layouts in the host's layouts folder.
    static void InstallLayouts()
    {
        const QString shipped = QStringLiteral(TEST_SOURCE_DIR "/../resources/layouts");
        for (const QString& name : FilesIn(shipped))
            ASSERT_TRUE(WriteAll(LayoutsDir() + name, ReadAll(shipped + "/" + name)));
    }

    // The fixture's "Valdrune" folder as the settings folder.
    static void InstallSettings(const QString& fixture)
    {
        CopyTree(FixturePath(fixture) + "/Valdrune", SettingsDir());
    }

    // Fills in the selections of the built-in template. They are given as times, and "0" selects
    // nothing by itself. A negative slot leaves the quick slots alone; slot 4 with "2" makes slot
    // 4 active for the profile with time "2".
    static QString MainSettingsText(const QString& profile, const QString& function, const QString& wheelEvents,
                                    int activeSlot = -1, const QString& slotProfile = QString())
    {
        QString text = XmlValdruneQt::Template();
        // A replacement without a match changes nothing and reports nothing, so these texts must
        // agree with the template to the letter.
        text.replace(QStringLiteral("<profiles selected=\"0\">"),
                     QStringLiteral("<profiles selected=\"%1\">").arg(profile));
        text.replace(QStringLiteral("<functions selected=\"0\">"),
                     QStringLiteral("<functions selected=\"%1\">").arg(function));
        text.replace(QStringLiteral("<wheelevents selected=\"0\">"),
                     QStringLiteral("<wheelevents selected=\"%1\">").arg(wheelEvents));
        if (activeSlot >= 0)
            text.replace(QStringLiteral("<quick name=\"%1\" selected=\"0\" active=\"0\" />").arg(activeSlot),
                         QStringLiteral("<quick name=\"%1\" selected=\"%2\" active=\"1\" />")
                             .arg(activeSlot)
                             .arg(slotProfile));
        return text;
    }

    // Belongs before Init, which reads the main settings.
    static void WriteMainSettings(const QString& text) { ASSERT_TRUE(WriteAll(SettingsDir() + "/Pexil.xml", text.toUtf8())); }

    // The values go into the XML as they are, so a name with a quote or an ampersand has to be
    // passed already escaped. The assignments are inserted as elements after the properties.
    static QByteArray ProfileText(const QString& name, const QString& time, const QString& layout = "QWERTY US",
                                  const QString& assignments = QString())
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<PEXIL_XML_PROFILE>\n    <properties name=\"%1\" layout=\"%2\" time=\"%3\"/>\n%4"
                              "</PEXIL_XML_PROFILE>\n")
            .arg(name, layout, time, assignments)
            .toUtf8();
    }

    // The order of the parameters differs from that of the placeholders, where the version comes
    // before the id. The actions are raw XML, such as complete input elements.
    static QByteArray FunctionText(const QString& name, const QString& id, const QString& time,
                                   const QString& actions = QString(), const QString& version = "1003",
                                   const QString& dependent = "1107")
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<PEXIL_XML_FUNCTION>\n    <properties name=\"%1\" version=\"%2\" id=\"%3\" time=\"%4\" "
                              "dependent=\"%5\" forcevi=\"0\"/>\n%6</PEXIL_XML_FUNCTION>\n")
            .arg(name, version, id, time, dependent, actions)
            .toUtf8();
    }

    static QByteArray WheelEventsText(const QString& name, const QString& time, const QString& active = "on")
    {
        QString text = XmlWheelEventsQt::Template();
        // The template's opening tag has no time here, so it is replaced as a whole to add one.
        text.replace(QStringLiteral("<events active=\"on\" name=\"Official WheelEvents\">"),
                     QStringLiteral("<events active=\"%1\" name=\"%2\" time=\"%3\">").arg(active, name, time));
        return text.toUtf8();
    }

    // Keeps the order of the list, so one comparison checks both the names and the sorting.
    static QStringList Names(const QVector<XmlProfileQt*>& list)
    {
        QStringList names;
        for (XmlProfileQt* p : list)
            names << p->GetName();
        return names;
    }

    static QStringList Names(const QVector<XmlFunctionQt*>& list)
    {
        QStringList names;
        for (XmlFunctionQt* f : list)
            names << f->GetName();
        return names;
    }

    static QStringList Names(const QVector<XmlWheelEventsQt*>& list)
    {
        QStringList names;
        for (XmlWheelEventsQt* w : list)
            names << w->GetRootAttribute("name");
        return names;
    }

    static QString ListenerText() { return QString::fromStdWString(platform::test::ListenerText()); }
    static QString DebugText() { return QString::fromStdWString(platform::test::DebugOutput()); }
};

} // namespace store_test
