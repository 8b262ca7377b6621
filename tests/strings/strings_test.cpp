// Checks the plug-in's string table as it lies in the source tree: a file
// that does not parse, a repeated or unordered id, or a changed text that
// documents and the key engine compare with would otherwise only show up as
// odd behaviour at run time.
#include <QDomDocument>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>

namespace {

const char* const kStringsPath = TEST_SOURCE_DIR "/../resources/strings.xml";

struct StringTable {
    bool parsed = false;
    QString error;
    QStringList problems; // structural faults, one line each
    std::map<int, QString> texts;
};

StringTable ReadTable()
{
    StringTable table;
    QFile file(QString::fromUtf8(kStringsPath));
    if (!file.open(QIODevice::ReadOnly)) {
        table.error = "cannot open " + file.fileName();
        return table;
    }
    QDomDocument document;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, false, &table.error, &line, &column)) {
        table.error += QString(" at line %1, column %2").arg(line).arg(column);
        return table;
    }
    table.parsed = true;
    const QDomElement root = document.documentElement();
    if (root.tagName() != "strings")
        table.problems << "root element is " + root.tagName();
    int previous = 0;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isComment())
            continue;
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != "string") {
            table.problems << "unexpected node " + node.nodeName();
            continue;
        }
        bool ok = false;
        const int id = element.attribute("id").toInt(&ok);
        if (!ok || id <= 0 || id > 0xFFFF)
            table.problems << "bad id \"" + element.attribute("id") + "\"";
        else if (id <= previous)
            table.problems << QString("id %1 after %2: ids must be unique and ascending").arg(id).arg(previous);
        if (!element.firstChildElement().isNull())
            table.problems << QString("id %1 holds markup").arg(id);
        if (element.text().trimmed().isEmpty())
            table.problems << QString("id %1 has no text").arg(id);
        previous = std::max(previous, id);
        table.texts[id] = element.text();
    }
    return table;
}

QString Text(const StringTable& table, int id)
{
    const auto it = table.texts.find(id);
    return it == table.texts.end() ? QString() : it->second;
}

TEST(StringTableTest, IsWellFormedWithOneNonEmptyTextPerIdInOrder)
{
    const StringTable table = ReadTable();
    ASSERT_TRUE(table.parsed) << table.error.toStdString();
    EXPECT_TRUE(table.problems.isEmpty()) << table.problems.join("\n").toStdString();
    EXPECT_GT(table.texts.size(), 100u);
}

TEST(StringTableTest, TextsThatDataAndCodeCompareWith)
{
    const StringTable table = ReadTable();
    ASSERT_TRUE(table.parsed) << table.error.toStdString();

    // 13 is also the group that the macro repair writes for script-pack
    // actions ("Valdrune"); the editor only recognises it under that name.
    const std::map<int, QString> exact = {
        {53, "PEXIL_XML_PROFILE"},       {54, "PEXIL_XML_FUNCTION"},
        {56, "OPTIONS_XML_PEXIL"},       {57, "PEXIL_XML_CUSTOMSCRIPTS"},
        {59, "PEXIL_XML_EXPORTSCRIPTS"}, {48, "Custom Code"},
        {18, "Original key behavior"},   {30, "No modifier"},
        {42, "No modifier"},             {38, "Editable Poly"},
        {39, "Edit Poly"},               {40, "Unwrap UVW"},
        {44, "Override Mode"},           {13, "Valdrune"},
    };
    for (const auto& [id, text] : exact)
        EXPECT_EQ(Text(table, id).toStdString(), text.toStdString()) << "id " << id;

    // The script-pack table is named by one text and recognised by the other.
    EXPECT_EQ(Text(table, 14).toStdString(), Text(table, 64).toStdString());
    // The main action's context must not be hidden behind the pack's display name.
    EXPECT_NE(Text(table, 11).toStdString(), Text(table, 13).toStdString());
    // The "none" entry leads the script map, whose other keys are hexadecimal ids.
    EXPECT_LT(Text(table, 17), QString("0")) << Text(table, 17).toStdString();
    for (int id : {21, 22, 23})
        EXPECT_NE(Text(table, id).toStdString(), Text(table, 17).toStdString()) << "id " << id;

    // Document kinds are told apart by these root names: all distinct, and the
    // unused kinds never match a root that the system writes.
    const QSet<QString> otherRoots = {"PEXIL_XML_PEXIL", "PEXIL_XML_EXPORTSCRIPTS", "PEXIL_KBD_LAYOUT", "events"};
    QSet<QString> roots;
    for (int id : {51, 53, 54, 55, 56, 57, 58}) {
        const QString root = Text(table, id);
        EXPECT_FALSE(otherRoots.contains(root)) << "id " << id;
        EXPECT_FALSE(roots.contains(root)) << "id " << id << " repeats a root name";
        roots.insert(root);
    }

    // The leading text of an exported shortcut holds no element, so the
    // element appended after it becomes the document's root.
    QDomDocument exported;
    exported.setContent(Text(table, 52));
    EXPECT_TRUE(exported.documentElement().isNull());
    exported.appendChild(exported.createElement(Text(table, 51)));
    QDomDocument reread;
    ASSERT_TRUE(reread.setContent(exported.toString(1)));
    EXPECT_EQ(reread.documentElement().tagName().toStdString(), Text(table, 51).toStdString());
    EXPECT_TRUE(exported.toString(1).startsWith("<?xml"));

    // The mode row is recognised by its caption containing id 19.
    for (const QString& caption : {Text(table, 20), QString("Global [Not context sensitive]"),
                                   "If 2 " + Text(table, 15) + " selected", QString("Shift + Ctrl + Alt + Tap")})
        EXPECT_FALSE(caption.contains(Text(table, 19))) << caption.toStdString();
}

} // namespace
