// Shared set-up of the shortcut document tests: a fresh simulation with its
// own settings root, and helpers to build documents and read them back
// through the DOM (attribute order is not kept by the writer).
#pragma once

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QStringList>
#include <memory>

#include <gtest/gtest.h>

#include "kxmlfunctionqt.h"

#if __has_include("kresources.h")
#include "valdrune_test_env.h"
namespace shortcut_test {
using TestBase = valdrune_test::PluginTest;
}
#else
#include <QTemporaryDir>
#include "testcontrol.h"
namespace shortcut_test {
// Until the shared test environment can be built: the same fresh simulation
// and settings root, without the string table (these tests need no texts).
class TestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetAll();
        m_Root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_Root->isValid());
        platform::test::SetSettingsRoot(m_Root->path());
    }
    void TearDown() override { m_Root.reset(); }
    QString RootPath() const { return m_Root->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_Root;
};
} // namespace shortcut_test
#endif

namespace shortcut_test {

inline std::unique_ptr<ValdruneQt::XmlFunctionQt> FromText(const QString& text,
                                                           const QString& fileName = QString())
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return std::make_unique<ValdruneQt::XmlFunctionQt>(fileName, &buffer);
}

inline std::unique_ptr<ValdruneQt::XmlFunctionQt> FromFixture(const QString& name)
{
    QFile file(QStringLiteral(TEST_SOURCE_DIR "/shortcut/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return std::make_unique<ValdruneQt::XmlFunctionQt>(QString(), &file);
}

// Every element named tag, in document order.
inline QList<QDomElement> Elements(const QDomDocument& document, const QString& tag)
{
    QList<QDomElement> out;
    const QDomNodeList list = document.elementsByTagName(tag);
    for (int i = 0; i < list.count(); ++i)
        out.append(list.item(i).toElement());
    return out;
}

inline QList<QDomElement> Elements(const QDomNode& root, const QString& tag)
{
    QList<QDomElement> out;
    const QDomNodeList list = root.toElement().elementsByTagName(tag);
    for (int i = 0; i < list.count(); ++i)
        out.append(list.item(i).toElement());
    return out;
}

// The variant paths under one mode as "selection/modifiers/press" texts, in
// document order; a level without children shows as far as it goes.
inline QStringList Paths(const ValdruneQt::XmlFunctionQt& doc, const QString& input, const QString& mode)
{
    QStringList out;
    QDomNode modeNode;
    if (!doc.FindMode(input, mode, modeNode))
        return out;
    for (QDomElement s = modeNode.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
        if (!s.hasChildNodes())
            out << s.attribute("name");
        for (QDomElement m = s.firstChildElement(); !m.isNull(); m = m.nextSiblingElement()) {
            if (!m.hasChildNodes())
                out << s.attribute("name") + "/" + m.attribute("name");
            for (QDomElement p = m.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
                out << s.attribute("name") + "/" + m.attribute("name") + "/" + p.attribute("name");
        }
    }
    return out;
}

// The keys of the actions of one input as "mode/selection/press/modifiers:action".
inline QStringList ActionKeys(const ValdruneQt::XmlFunctionQt& doc, const QString& input)
{
    QStringList out;
    QDomNode inputNode;
    if (!doc.FindInput(input, inputNode))
        return out;
    for (QDomElement a = inputNode.firstChildElement("action"); !a.isNull(); a = a.nextSiblingElement("action"))
        out << QString("%1/%2/%3/%4:%5")
                   .arg(a.attribute("mode"), a.attribute("selection"), a.attribute("press"),
                        a.attribute("modifiers"), a.attribute("action"));
    return out;
}

inline QStringList AttributeNames(const QDomNode& node)
{
    QStringList names;
    const QDomNamedNodeMap map = node.attributes();
    for (int i = 0; i < map.count(); ++i)
        names << map.item(i).nodeName();
    names.sort();
    return names;
}

} // namespace shortcut_test
