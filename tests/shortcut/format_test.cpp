// The shortcut document's template, properties and shape.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "kvaldrune.h"
#include "shortcut_support.h"

using ValdruneQt::XmlFunctionQt;

namespace {

// Adds no state of its own; each test builds the document it needs.
class FormatTest : public shortcut_test::TestBase {};

TEST_F(FormatTest, TemplateOfANewShortcut)
{
    XmlFunctionQt doc;
    EXPECT_TRUE(doc.IsClean());
    const QDomElement root = doc.GetDocument().documentElement();
    EXPECT_EQ(root.tagName(), "PEXIL_XML_FUNCTION");
    // The template has whitespace text before properties, so firstChild of the root is not an
    // element. Code that looks for properties has to use firstChildElement.
    ASSERT_TRUE(root.firstChild().isText());
    EXPECT_EQ(root.firstChild().nodeValue(), "\t");
    const QDomElement properties = root.firstChildElement();
    EXPECT_EQ(properties.tagName(), "properties");
    EXPECT_EQ(shortcut_test::AttributeNames(properties), QStringList({"id", "name", "time", "version"}));
    EXPECT_EQ(doc.GetName(), "my function");
    EXPECT_EQ(doc.GetVersion(), "1002");
    EXPECT_EQ(doc.GetId(), "000000");
    EXPECT_EQ(doc.GetProperty("time"), " ");
    EXPECT_EQ(properties.text(), " ");
    EXPECT_TRUE(doc.GetDocument().firstChild().isProcessingInstruction());
    EXPECT_TRUE(doc.GetDocument().firstChild().nodeValue().contains("standalone=\"yes\""));
    EXPECT_TRUE(doc.GetDocument().elementsByTagName("input").isEmpty());
    // The template has no dependent attribute, which reads as 0. GetFunctionKind does not use that
    // value: it derives 1108 from a document without inputs.
    EXPECT_EQ(doc.GetDependent(), 0);
    EXPECT_EQ(doc.GetFunctionKind(), 1108);
}

// Text that is not a number and a missing attribute both read as 0, so a caller cannot tell them
// apart by this value.
TEST_F(FormatTest, DependentReadsAsNumber)
{
    struct Case {
        const char* properties;
        int dependent;
    } cases[] = {
        {"<properties dependent=\"1104\"/>", 1104},
        {"<properties dependent=\"abc\"/>", 0},
        {"<properties/>", 0}, // an old document without a kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        auto doc = shortcut_test::FromText(QString("<PEXIL_XML_FUNCTION>%1</PEXIL_XML_FUNCTION>").arg(c.properties));
        EXPECT_EQ(doc->GetDependent(), c.dependent);
    }
    XmlFunctionQt doc;
    EXPECT_TRUE(doc.SetDependent(ValdruneQt::FUNCTION_KIND_CONTEXT));
    EXPECT_EQ(doc.GetProperty("dependent"), "1108");
    EXPECT_FALSE(doc.IsClean());
}

TEST_F(FormatTest, ForceViIsWrittenWhenMissing)
{
    XmlFunctionQt doc;
    // This getter can write: when forcevi is missing it stores 0 and the document counts as
    // edited. Merely asking a new document therefore leaves something to save.
    EXPECT_FALSE(doc.GetForceVi());
    EXPECT_EQ(doc.GetProperty("forcevi"), "0");
    EXPECT_FALSE(doc.IsClean());

    doc.SetClean(true);
    EXPECT_TRUE(doc.SetForceVi(true));
    EXPECT_FALSE(doc.IsClean());
    doc.SetClean(true);
    EXPECT_TRUE(doc.GetForceVi());
    EXPECT_TRUE(doc.IsClean()); // a present value is only read
}

// The kind comes from the content. Anything but exactly one input gives 1108. With one input,
// having no presses or just press 1 under selection 0 gives 1105, while more presses or another
// selection give 1106. The last case has a single press, so selection 2 alone decides it.
TEST_F(FormatTest, FunctionKindFromShape)
{
    struct Case {
        const char* what;
        const char* body;
        int kind;
    } cases[] = {
        {"no input", "", 1108},
        {"two inputs", "<input type=\"A\"/><input type=\"B\"/>", 1108},
        {"one input without presses", "<input type=\"A\"/>", 1105},
        {"press 1 under selection 0",
         "<input type=\"A\"><modes><mode name=\"global\"><selection name=\"0\"><modifiers name=\"3\">"
         "<press name=\"1\"/></modifiers></selection></mode></modes></input>",
         1105},
        {"presses 1 to 4",
         "<input type=\"A\"><modes><mode name=\"global\"><selection name=\"0\"><modifiers name=\"3\">"
         "<press name=\"1\"/><press name=\"2\"/><press name=\"3\"/><press name=\"4\"/></modifiers></selection>"
         "</mode></modes></input>",
         1106},
        {"press 1 under selection 2",
         "<input type=\"A\"><modes><mode name=\"global\"><selection name=\"2\"><modifiers name=\"3\">"
         "<press name=\"1\"/></modifiers></selection></mode></modes></input>",
         1106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = shortcut_test::FromText(QString("<PEXIL_XML_FUNCTION><properties/>%1</PEXIL_XML_FUNCTION>").arg(c.body));
        EXPECT_EQ(doc->GetFunctionKind(), c.kind);
    }
}

TEST_F(FormatTest, SaveWritesIntoTheShortcutsFolder)
{
    // The name given to the constructor becomes the file name inside the functions folder. Reading
    // that file into a second document proves that the edit reached the disk and not just the
    // clean flag.
    XmlFunctionQt doc("0123456789abcdef0123456789abcdef.xml");
    doc.SetProperty("name", "Saved");
    ASSERT_FALSE(doc.IsClean());
    EXPECT_TRUE(doc.Save());
    EXPECT_TRUE(doc.IsClean());
    QFile file(ValdruneQt::Valdrune::GetFunctionsDir() + "/0123456789abcdef0123456789abcdef.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    XmlFunctionQt back("back.xml", &file);
    EXPECT_EQ(back.GetName(), "Saved");
}

TEST_F(FormatTest, FailedSaveIsReportedAsAFailure)
{
    // A directory where the file should be makes every write fail.
    XmlFunctionQt doc("blocked.xml");
    ValdruneQt::Valdrune::CreateFolders();
    ASSERT_TRUE(QDir().mkpath(ValdruneQt::Valdrune::GetFunctionsDir() + "/blocked.xml"));
    EXPECT_FALSE(doc.Save()) << "even a document without edits reports the failed write";
    // The failed write must leave the flag as it was: clean here, and still edited after the name
    // is set below. Clearing it on failure would make an unsaved change look saved.
    EXPECT_TRUE(doc.IsClean());
    doc.SetProperty("name", "Edited");
    EXPECT_FALSE(doc.Save());
    EXPECT_FALSE(doc.IsClean());
}

// SetDependent stores the kind as its number, so these values are part of the file format.
// Inserting a constant in the middle would shift the later ones and change how saved documents
// read.
TEST_F(FormatTest, KindNumbers)
{
    using namespace ValdruneQt;
    const int kinds[] = {FUNCTION_KIND_LEGACY_GLOBAL, FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL,
                         FUNCTION_KIND_LEGACY_CONTEXT, FUNCTION_KIND_CLASSIC,
                         FUNCTION_KIND_MULTI_PRESS, FUNCTION_KIND_SINGLE_TAP,
                         FUNCTION_KIND_MULTI_TAP, FUNCTION_KIND_GLOBAL,
                         FUNCTION_KIND_CONTEXT};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kinds[i], 1100 + i);
}

} // namespace
