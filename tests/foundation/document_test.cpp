/*
 * Exercises the XML document base on small documents: how they are named, which kind the root
 * gives them, how properties are read and set, and how content is saved, replaced and deleted.
 * Most tests build a document in memory with FromText, act on it, and then look at GetProperty,
 * IsClean or the file on disk. The clean flag runs through them: an edit that changes something
 * clears it, while SaveToFile and CopyContent leave it as it was. Tests that touch the disk take
 * their paths from the folder getters or from the root path of the run.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "kvaldrune.h"
#include "kxmldocumentqt.h"
#include "valdrune_test_env.h"

using ValdruneQt::Valdrune;
using ValdruneQt::XmlDocumentQt;

namespace {

class DocumentTest : public valdrune_test::PluginTest {
protected:
    // The byte array and the buffer are locals that end with this call, so the document has to
    // take all it needs from the device inside its constructor.
    static std::unique_ptr<XmlDocumentQt> FromText(const QString& text, const QString& fileName = "a.xml")
    {
        QByteArray bytes = text.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<XmlDocumentQt>(fileName, &buffer);
    }
};

// Shared sample with a root of kind 2. The tests below count on the name "Move" and on the single
// input of type "No modifier".
const char* kShortcut =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<PEXIL_XML_FUNCTION><properties name=\"Move\" time=\"5\" id=\"abc\"/><input type=\"No modifier\"/>"
    "</PEXIL_XML_FUNCTION>";

TEST_F(DocumentTest, EmptyFileNameDrawsUniqueName)
{
    XmlDocumentQt a, b;
    // A drawn name is 32 lowercase hex digits and the extension, 36 characters in all.
    const QRegularExpression form("^[0-9a-f]{32}\\.xml$");
    EXPECT_TRUE(form.match(a.GetFileName()).hasMatch()) << a.GetFileName().toStdString();
    EXPECT_TRUE(form.match(b.GetFileName()).hasMatch());
    EXPECT_NE(a.GetFileName(), b.GetFileName());
    // Asked while the document is still alive: its name counts as taken although this test saves
    // no file.
    EXPECT_TRUE(XmlDocumentQt::IsFileNameInUse(a.GetFileName()));
}

TEST_F(DocumentTest, DocumentWithoutContentHasNoRoot)
{
    XmlDocumentQt doc("x.xml");
    // A file name alone brings no root. Reads then fall back to -1, a null element or empty text,
    // and SetProperty returns false because there is nothing to hold the value.
    EXPECT_EQ(doc.GetDocType(), -1);
    EXPECT_TRUE(doc.GetRootElement().isNull());
    EXPECT_EQ(doc.GetProperty("name"), "");
    EXPECT_FALSE(doc.SetProperty("name", "n"));
    EXPECT_TRUE(doc.IsClean());
}

TEST_F(DocumentTest, KindFollowsRootElement)
{
    // The root name has to match exactly, case included: "PEXIL_XML_FUNCTION" is kind 2, the same
    // word in lowercase is -1.
    struct Case {
        const char* root;
        int kind;
    } cases[] = {
        {"PEXIL_XML_PROFILE", 1},       {"PEXIL_XML_FUNCTION", 2}, {"PEXIL_XML_CUSTOMSCRIPTS", 4},
        {"OPTIONS_XML_PEXIL", 5},       {"PEXIL_XML_PEXIL", -1},   {"events", -1},
        {"pexil_xml_function", -1},
    };
    for (const Case& c : cases) {
        auto doc = FromText(QString("<%1><properties/></%1>").arg(c.root));
        EXPECT_EQ(doc->GetDocType(), c.kind) << c.root;
    }
    // The root name of kind 7 is taken from the string table under id 51, so this check follows
    // the table where the cases above spell their names out.
    auto exported = FromText(QString("<%1/>").arg(ValdruneQt::GetQString(51)));
    EXPECT_EQ(exported->GetDocType(), 7);
}

TEST_F(DocumentTest, PropertiesAndCleanFlag)
{
    auto doc = FromText(kShortcut);
    EXPECT_TRUE(doc->IsClean());
    EXPECT_EQ(doc->GetProperty("name"), "Move");
    EXPECT_EQ(doc->GetProperty("missing"), "");

    EXPECT_TRUE(doc->SetProperty("name", "Move"));
    EXPECT_TRUE(doc->IsClean()) << "setting the value it already has is no edit";
    EXPECT_TRUE(doc->SetProperty("name", "Rotate"));
    EXPECT_FALSE(doc->IsClean());
    EXPECT_EQ(doc->GetProperty("name"), "Rotate");

    // Resetting the flag here matters: the rename has already cleared it, and the next check would
    // pass without the new attribute doing anything.
    doc->SetClean(true);
    EXPECT_TRUE(doc->SetProperty("layout", "QWERTY US"));
    EXPECT_FALSE(doc->IsClean()) << "a new attribute is an edit";

    doc->SetClean(true);
    EXPECT_FALSE(doc->SetProperty("name", QString("bad") + QChar(0x01)))
        << "a value the file cannot carry is refused";
    EXPECT_EQ(doc->GetProperty("name"), "Rotate");
    EXPECT_TRUE(doc->IsClean());

    QDomNode input = doc->GetDocument().elementsByTagName("input").item(0);
    // Here false means that nothing was changed. SetProperty returns true in the same situation,
    // so the two results cannot be read alike.
    EXPECT_FALSE(doc->SetNodeAttribute(input, "type", "No modifier"));
    EXPECT_TRUE(doc->IsClean());
    EXPECT_TRUE(doc->SetNodeAttribute(input, "type", "Edit Poly"));
    EXPECT_FALSE(doc->IsClean());
    // A QDomNode is a handle on shared data, so the edit made through the document is visible in
    // the handle taken before it.
    EXPECT_EQ(input.toElement().attribute("type"), "Edit Poly");
}

TEST_F(DocumentTest, PropertiesElementIsFirstInDocumentOrder)
{
    // The nested element is deeper but opens earlier in the text, and document order decides, so
    // "deep" wins over "top".
    auto doc = FromText("<R><a><properties name=\"deep\"/></a><properties name=\"top\"/></R>");
    EXPECT_EQ(doc->GetProperty("name"), "deep");
}

TEST_F(DocumentTest, SaveWritesDocumentAndCreatesFolders)
{
    auto doc = FromText(kShortcut);
    doc->SetProperty("name", "Saved");
    // No CreateFolders call comes first; the save itself has to leave all four folders in place.
    const QString path = Valdrune::GetFunctionsDir() + "/" + doc->GetFileName();
    ASSERT_EQ(doc->SaveToFile(path), 0);
    EXPECT_FALSE(doc->IsClean()) << "SaveToFile leaves the clean flag alone";
    for (const QString& folder : {Valdrune::GetSettingsDir(), Valdrune::GetProfilesDir(), Valdrune::GetFunctionsDir(),
                                  Valdrune::GetWheelEventsDir()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // XML allows either quote around the encoding, so both are accepted.
    EXPECT_TRUE(written.contains("encoding=\"UTF-8\"") || written.contains("encoding='UTF-8'"));
    EXPECT_TRUE(written.contains("\n    <properties")) << "indent of 4";
    file.close();
    auto again = FromText(QString::fromUtf8(written));
    EXPECT_EQ(again->GetProperty("name"), "Saved");
}

TEST_F(DocumentTest, FailedSaveReportsErrorAndKeepsOldFile)
{
    auto doc = FromText(kShortcut);
    // A path below a regular file cannot be written, whoever runs the test.
    QDir().mkpath(RootPath());
    QFile blocker(RootPath() + "/blocker");
    // Opening for writing is enough to create the file; it stays empty, since only its presence in
    // the path counts.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The edit makes the document unclean, so a failed save that reset the flag would show up
    // below.
    doc->SetProperty("name", "edited");
    EXPECT_NE(doc->SaveToFile(RootPath() + "/blocker/doc.xml"), 0);
    EXPECT_FALSE(doc->IsClean());
    EXPECT_TRUE(QFileInfo(Valdrune::GetProfilesDir()).isDir()) << "folders are made all the same";
}

TEST_F(DocumentTest, SetContentAndCopyContent)
{
    auto doc = FromText(kShortcut);
    // Empty text is refused before the old content is given up, so the name is still there
    // afterwards.
    EXPECT_FALSE(doc->SetContent(""));
    EXPECT_EQ(doc->GetProperty("name"), "Move");

    // True does not mean that the whole text was read: the tag at the end is cut off, yet the call
    // succeeds with the part before it.
    EXPECT_TRUE(doc->SetContent("<PEXIL_XML_PROFILE><properties name=\"P\"/><broken"));
    EXPECT_EQ(doc->GetProperty("name"), "P") << "what was read before the damage stays";
    EXPECT_TRUE(doc->IsClean());

    auto source = FromText(kShortcut, "b.xml");
    // SetContent left the flag clean, so it is cleared by hand to show that copying does not set
    // it again.
    doc->SetClean(false);
    EXPECT_FALSE(doc->CopyContent(nullptr));
    EXPECT_TRUE(doc->CopyContent(source.get()));
    EXPECT_EQ(doc->GetProperty("name"), "Move");
    // Only the content is taken over; the source is named "b.xml" and the document keeps its own
    // name.
    EXPECT_EQ(doc->GetFileName(), "a.xml");
    EXPECT_FALSE(doc->IsClean()) << "copying keeps the clean flag";
    // The copy is independent of the source.
    source->SetProperty("name", "Other");
    EXPECT_EQ(doc->GetProperty("name"), "Move");
}

TEST_F(DocumentTest, DeleteDocFileOnlyForProfilesAndShortcuts)
{
    // DeleteDocFile takes no path, so each file is saved in the folder of its kind, under the name
    // its document was built with.
    Valdrune::CreateFolders();
    auto shortcut = FromText(kShortcut, "s.xml");
    const QString shortcutPath = Valdrune::GetFunctionsDir() + "/s.xml";
    ASSERT_EQ(shortcut->SaveToFile(shortcutPath), 0);
    // Windows refuses to delete a file marked read-only until the mark is lifted, so a plain
    // delete would leave this one behind.
    QFile::setPermissions(shortcutPath, QFileDevice::ReadOwner);
    shortcut->DeleteDocFile();
    EXPECT_FALSE(QFileInfo::exists(shortcutPath)) << "a read-only shortcut file is deleted all the same";

    auto profile = FromText("<PEXIL_XML_PROFILE><properties/></PEXIL_XML_PROFILE>", "p.xml");
    const QString profilePath = Valdrune::GetProfilesDir() + "/p.xml";
    ASSERT_EQ(profile->SaveToFile(profilePath), 0);
    profile->DeleteDocFile();
    EXPECT_FALSE(QFileInfo::exists(profilePath));

    // This root is kind 5. The file sits under the document's own name in the settings folder, and
    // the call still has to leave it there.
    auto options = FromText("<OPTIONS_XML_PEXIL/>", "PexilOptions.xml");
    const QString optionsPath = Valdrune::GetSettingsDir() + "/PexilOptions.xml";
    ASSERT_EQ(options->SaveToFile(optionsPath), 0);
    options->DeleteDocFile();
    EXPECT_TRUE(QFileInfo::exists(optionsPath));
}

} // namespace
