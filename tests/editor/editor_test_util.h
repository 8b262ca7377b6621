// A loaded store for the shortcut editor's tests: one context-sensitive
// shortcut with every kind of variant in its "Edit Poly" input, a second
// plain one, and a custom script.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "kcatalogue.h"
#include "kdialogseam.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmlvaldruneqt.h"
#include "pcatalogue.h"
#include "pcolors.h"
#include "test_files.h"
#include "valdrune_test_env.h"

namespace editor_test {

using namespace ValdruneQt;

inline const QString kMainId = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
inline const QString kOtherId = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
// This id links two files: the main shortcut's press 2 variant names it and the custom scripts
// document defines it. It has to be the same in both for the variant to find its script.
inline const QString kScriptId = QStringLiteral("cccccccccccccccccccccccccccccccc");
inline const QString kMainTime = QStringLiteral("1700000000101");
inline const QString kOtherTime = QStringLiteral("1700000000102");

using valdrune_test::FlushEvents;

// Runs the action when a modal widget of that kind is up (polling).
template <typename Widget>
void WhenModal(std::function<void(Widget*)> act)
{
    // The timer has no parent and deletes itself, either after acting or after giving up. Call
    // this before the code that opens the dialog, since a modal exec does not return until the
    // dialog closes.
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, polls] {
        auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
        if (!widget) {
            // At one poll every 5 ms, 2000 polls are about ten seconds. After that the timer goes
            // away without running the action and without reporting a failure.
            if (++*polls > 2000)
                timer->deleteLater();
            return;
        }
        // Stopping first keeps the action from running twice if it spins an event loop of its own.
        // deleteLater leaves the timer and the captured values alive while this handler is still
        // running.
        timer->stop();
        timer->deleteLater();
        act(widget);
    });
    timer->start(5);
}

// The box must offer the given standard button, because QMessageBox::button returns null for one
// it does not have.
inline void AnswerBox(QMessageBox::StandardButton button)
{
    WhenModal<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); });
}

// The tree and the variants differ on purpose of coverage: press 1 has a path under modifiers 11
// and 3 but no variant, while presses 2, 3 and 4 under modifiers 3 have both.
inline QByteArray MainShortcut()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<PEXIL_XML_FUNCTION>
    <properties name="Main" version="1003" id="%1" time="%2" dependent="1108" forcevi="0"/>
    <input type="Edit Poly" global="0">
        <modes>
            <mode name="vertex">
                <selection name="1">
                    <modifiers name="11">
                        <press name="1"/>
                    </modifiers>
                    <modifiers name="3">
                        <press name="1"/>
                        <press name="2"/>
                        <press name="3"/>
                        <press name="4"/>
                    </modifiers>
                </selection>
            </mode>
        </modes>
        <action mode="vertex" selection="1" press="2" modifiers="3" group="Custom Code" maxscript="%3"/>
        <action mode="vertex" selection="1" press="3" modifiers="3" group="Original key behavior"/>
        <action mode="vertex" selection="1" press="4" modifiers="3" group="Nowhere Group" category="X"/>
    </input>
    <input type="Override Mode" global="1">
        <modes>
            <mode name="global">
                <selection name="0">
                    <modifiers name="3">
                        <press name="1"/>
                    </modifiers>
                </selection>
            </mode>
        </modes>
    </input>
</PEXIL_XML_FUNCTION>
)")
        .arg(kMainId, kMainTime, kScriptId)
        .toUtf8();
}

// The shortcut has the "Override Mode" path but no variants in any input.
inline QByteArray PlainShortcut(const QString& name, const QString& id, const QString& time)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<PEXIL_XML_FUNCTION>
    <properties name="%1" version="1003" id="%2" time="%3" dependent="1107" forcevi="0"/>
    <input type="Override Mode" global="1">
        <modes><mode name="global"><selection name="0"><modifiers name="3"><press name="1"/></modifiers></selection></mode></modes>
    </input>
</PEXIL_XML_FUNCTION>
)")
        .arg(name, id, time)
        .toUtf8();
}

class EditorTest : public valdrune_test::PluginTest {
protected:
    // The order matters: the old store is dropped, the files are written, and only then does Init
    // load them. Files written after Init would not be in the list from which "Main" is selected.
    void SetUp() override
    {
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        CustomScriptNameMap.clear();
        platform::test::ResetColors();
        platform::test::FillFullHostCatalogue();
        const QString functions = Valdrune::GetFunctionsDir() + "/";
        QDir().mkpath(functions);
        Write(functions + "f0000000000000000000000000000001.xml", MainShortcut());
        Write(functions + "f0000000000000000000000000000002.xml", PlainShortcut("Other", kOtherId, kOtherTime));
        // The body is an XML attribute, so its quotes are escaped; once loaded it reads print
        // "hi".
        Write(Valdrune::GetSettingsDir() + "/PexilCustomScripts.xml",
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_CUSTOMSCRIPTS>\n"
                             "    <script id=\"%1\" name=\"Greet\" body=\"print &quot;hi&quot;\"/>\n"
                             "</PEXIL_XML_CUSTOMSCRIPTS>\n")
                  .arg(kScriptId)
                  .toUtf8());
        Valdrune::Init();
        Valdrune::SetSelectedFunction(Named("Main"));
    }

    void TearDown() override
    {
        // Pending events are delivered while the store is still loaded, and the base class is torn
        // down last.
        FlushEvents();
        DialogSeam::SetFileDialogHandler({});
        Valdrune::ResetForTests();
        PluginTest::TearDown();
    }

    // A failed ASSERT leaves only this function, so the caller carries on with the failure
    // recorded.
    static void Write(const QString& path, const QByteArray& data) { ASSERT_TRUE(valdrune_test::WriteAll(path, data)); }

    // Returns the first shortcut of that name as a pointer into the store's list, or null if there
    // is none. The caller does not own it.
    static XmlFunctionQt* Named(const QString& name)
    {
        for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
            if (function->GetName() == name)
                return function;
        return nullptr;
    }
};

} // namespace editor_test
