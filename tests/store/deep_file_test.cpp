// Settings files nested deeper than any the system writes: skipped at start
// like a damaged file, and the host starts with the others.
#include "store_test_util.h"

namespace store_test {
namespace {

class DeepFileTest : public StoreTest {
protected:
    // A well-formed file of that kind whose properties sit under levels of
    // nesting (deep enough to overflow the stack of the tree reader).
    static QByteArray Nested(const char* root, int levels)
    {
        QByteArray text = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + root + ">";
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return text + "</" + root + ">";
    }
};

TEST_F(DeepFileTest, TooDeepFilesAreSkippedAndTheOthersLoad)
{
    const int levels = 100000;
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/10good.xml", FunctionText("First", "a1", "1")));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/20deep.xml", Nested("PEXIL_XML_FUNCTION", levels)));
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/30good.xml", FunctionText("Last", "a3", "3")));
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/p1.xml", Nested("PEXIL_XML_PROFILE", levels)));
    ASSERT_TRUE(WriteAll(ProfilesDir() + "/p2.xml", ProfileText("Kept", "2")));
    ASSERT_TRUE(WriteAll(WheelEventsDir() + "/w1.xml", Nested("events", levels)));
    ASSERT_TRUE(WriteAll(WheelEventsDir() + "/w2.xml", WheelEventsText("Set", "7")));
    const QByteArray deepShortcut = Nested("PEXIL_XML_FUNCTION", levels);

    Valdrune::Init();

    EXPECT_EQ(Names(*Valdrune::GetFunctionsList()), QStringList({"First", "Last"}));
    EXPECT_EQ(Names(*Valdrune::GetProfilesList()), QStringList({"Kept"}));
    EXPECT_EQ(Names(*Valdrune::GetWheelEventsList()), QStringList({"Set"}));
    const QString listener = ListenerText();
    for (const QString& path : {FunctionsDir() + "/20deep.xml", ProfilesDir() + "/p1.xml", WheelEventsDir() + "/w1.xml"})
        EXPECT_TRUE(listener.contains("Can't load file: " + path + "\n")) << path.toStdString() << "\n"
                                                                           << listener.toStdString();
    EXPECT_TRUE(DebugText().contains("nested deeper than")) << DebugText().toStdString();
    // Skipped files are left as they were.
    EXPECT_EQ(ReadAll(FunctionsDir() + "/20deep.xml"), deepShortcut);
}

TEST_F(DeepFileTest, NestingAsDeepAsTheBoundStillLoads)
{
    // The bound counts the root as the first level.
    QByteArray text = FunctionText("Nested", "n1", "1");
    QByteArray inner;
    const int extra = XmlDocumentQt::kMaxDepth - 1;
    for (int i = 0; i < extra; ++i)
        inner += "<a>";
    for (int i = 0; i < extra; ++i)
        inner += "</a>";
    text.replace("</PEXIL_XML_FUNCTION>", inner + "</PEXIL_XML_FUNCTION>");
    ASSERT_TRUE(WriteAll(FunctionsDir() + "/10nested.xml", text));
    Valdrune::Init();
    EXPECT_EQ(Names(*Valdrune::GetFunctionsList()), QStringList({"Nested"}));
}

} // namespace
} // namespace store_test
