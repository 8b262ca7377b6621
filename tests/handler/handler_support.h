// Helpers of the key handler's tests: a store with the shipped keyboard
// layouts, one profile assigning keys to shortcuts built from a short list
// of variants, the scene, and what ran once the posted work was delivered.
#pragma once

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QAbstractButton>
#include <QMessageBox>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "khookprocs.h"
#include "kkeyhandler.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kvaldruneaction.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "testcontrol.h"
#include "testcontrol_scene.h"
#include "valdrune_test_env.h"

namespace handler_test {

using namespace ValdruneQt;
namespace pt = platform::test;

// One variant of a shortcut: its key and the attributes of its target.
struct Variant {
    QString input;
    QString mode;
    int selection;
    int press;
    int modifiers;
    QString target; // the action element's other attributes, as XML text
};

inline QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// "Custom Code" variant running the custom script with that id.
inline QString Script(const QString& id)
{
    return QStringLiteral("group=\"Custom Code\" maxscript=\"%1\"").arg(id);
}

// A shortcut document: one input per input named by a variant (with the
// global mark for the inputs listed), the variant tree and the actions.
inline QByteArray ShortcutText(const QString& id, int kind, const QList<Variant>& variants,
                               const QStringList& globalInputs = QStringList())
{
    QStringList inputs;
    for (const Variant& v : variants) {
        if (!inputs.contains(v.input))
            inputs << v.input;
    }
    for (const QString& g : globalInputs) {
        if (!inputs.contains(g))
            inputs << g;
    }
    QString body;
    for (const QString& input : inputs) {
        body += QStringLiteral("  <input type=\"%1\"%2>\n    <modes>\n")
                    .arg(Escaped(input), globalInputs.contains(input) ? QStringLiteral(" global=\"1\"") : QString());
        QStringList modes;
        for (const Variant& v : variants) {
            if (v.input == input && !modes.contains(v.mode))
                modes << v.mode;
        }
        for (const QString& mode : modes)
            body += QStringLiteral("      <mode name=\"%1\"/>\n").arg(Escaped(mode));
        body += QStringLiteral("    </modes>\n");
        for (const Variant& v : variants) {
            if (v.input != input)
                continue;
            body += QStringLiteral("    <action mode=\"%1\" selection=\"%2\" press=\"%3\" modifiers=\"%4\" %5/>\n")
                        .arg(Escaped(v.mode))
                        .arg(v.selection)
                        .arg(v.press)
                        .arg(v.modifiers)
                        .arg(v.target);
        }
        body += QStringLiteral("  </input>\n");
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_FUNCTION>\n"
                          "  <properties name=\"S%1\" version=\"1003\" id=\"%1\" time=\"1\" dependent=\"%2\" "
                          "forcevi=\"0\"/>\n%3</PEXIL_XML_FUNCTION>\n")
        .arg(id)
        .arg(kind)
        .arg(body)
        .toUtf8();
}

class HandlerTest : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        KestraboxMacroMap.clear();
        KestraboxRecordMap.clear();
        KestraboxNameMap.clear();
        resentKeys.clear();
        pt::ResetScene();
        const QString layouts = Valdrune::GetLayoutsDir();
        QDir().mkpath(layouts);
        QFile::copy(QStringLiteral(TEST_SOURCE_DIR "/../resources/layouts/qwerty_us.xml"),
                    layouts + QStringLiteral("qwerty_us.xml"));
        Valdrune::Init();
        QByteArray profile = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_PROFILE>\n"
                                            "  <properties name=\"Test\" layout=\"QWERTY US\" time=\"42\"/>\n"
                                            "</PEXIL_XML_PROFILE>\n")
                                 .toUtf8();
        QBuffer buffer(&profile);
        buffer.open(QIODevice::ReadOnly);
        m_Profile = new XmlProfileQt(QString(), &buffer);
        ASSERT_TRUE(Valdrune::AddProfile(m_Profile));
        Valdrune::SetSelectedProfile(m_Profile);
        Valdrune::SetCurrentLayout(Valdrune::GetLayouts().value(QStringLiteral("qwerty_us.xml")));
        ASSERT_NE(Valdrune::GetCurrentLayout(), nullptr);
        FlushPosted();
        pt::ClearScriptRuns();
    }

    void TearDown() override
    {
        FlushPosted();
        pt::ResetScene();
        Valdrune::ResetForTests();
        resentKeys.clear();
        passNextKeyDown = false;
        PluginTest::TearDown();
    }

    // Assigns the key to a new shortcut made of the variants.
    XmlFunctionQt* Assign(int vk, int kind, const QList<Variant>& variants,
                          const QStringList& globalInputs = QStringList())
    {
        const QString id = QStringLiteral("%1").arg(++m_NextId, 32, 10, QLatin1Char('0'));
        QByteArray text = ShortcutText(id, kind, variants, globalInputs);
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        auto* function = new XmlFunctionQt(QString(), &buffer);
        EXPECT_TRUE(Valdrune::AddFunction(function));
        const int keyId = Valdrune::GetCurrentLayout()->GetKeyIdByVirt(vk);
        EXPECT_GE(keyId, 0);
        m_Profile->SetAssignment(keyId, vk, id, 0);
        return function;
    }

    // A custom script whose body prints the tag.
    QString AddScript(const QString& tag, const QString& name = QString())
    {
        QString id;
        EXPECT_TRUE(Valdrune::GetCustomScripts()->AddScript(name.isNull() ? tag : name,
                                                           QStringLiteral("print \"%1\"").arg(tag), id));
        return id;
    }

    static void FlushPosted()
    {
        if (RecipientEventQt* recipient = Recipient())
            QCoreApplication::sendPostedEvents(recipient);
    }

    // Handles the gesture and delivers what it posted; the scripts that ran.
    static QStringList Press(int vk, int count = 1, int modifiers = 3, bool override = false)
    {
        pt::ClearScriptRuns();
        PexilKeyHandler(vk, count, modifiers, override);
        FlushPosted();
        QStringList texts;
        for (const std::wstring& text : pt::ScriptTexts())
            texts << QString::fromStdWString(text);
        return texts;
    }

    static QString Printed(const QString& tag) { return QStringLiteral("print \"%1\"").arg(tag); }

    XmlProfileQt* m_Profile = nullptr;
    int m_NextId = 0;
};

// While it lives, closes every message box as soon as it shows, clicking the
// button with that text (or rejecting the box); counts what it closed.
class BoxCloser {
public:
    explicit BoxCloser(const QString& buttonText = QString()) : m_Button(buttonText)
    {
        m_Timer.setInterval(5);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { CloseOpenBox(); });
        m_Timer.start();
    }

    int shown = 0;
    QString title;
    QString text;

private:
    void CloseOpenBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++shown;
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* button : box->buttons()) {
            QString label = button->text();
            label.remove(QLatin1Char('&'));
            if (!m_Button.isEmpty() && label == m_Button) {
                button->click();
                return;
            }
        }
        box->reject();
    }

    QString m_Button;
    QTimer m_Timer;
};

} // namespace handler_test
