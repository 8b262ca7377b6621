// Host hotkey file: which key and accelerator-flag pairs the host binds, read
// from the file the host names, its default file, or nothing.
#include "document_test_util.h"
#include "kxmlmaxkbdx.h"
#include "testcontrol.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

class HostHotkeysTest : public valdrune_test::PluginTest {
protected:
    // Asks the library for the path, so the tests write and remove the same file that Load falls
    // back to.
    QString DefaultFile() const
    {
        QString path;
        Valdrune::GetHostHotkeyFile(path);
        return path;
    }
};

TEST_F(HostHotkeysTest, BindingsOfTheHostFile)
{
    XmlMaxKbdx hotkeys;
    EXPECT_EQ(hotkeys.GetFileName().size(), 36);
    ASSERT_TRUE(hotkeys.LoadFile(FixturePath("host_hotkeys.kbdx")));
    struct Row {
        int key;
        int mask;
        bool bound;
    };
    // The masks are sums of the Windows accelerator flags: 1 virtual key, 2 no-invert, 4 Shift, 8
    // Ctrl, 16 Alt. Ctrl+S is 1 + 2 + 8 = 11, and 27 adds Alt to that. Key and mask must both
    // match exactly, so 67 is bound with 9 but not with 11.
    const Row rows[] = {
        {83, 11, true},  // Ctrl+S
        {83, 3, false},  // S alone
        {83, 15, false}, // Ctrl+Shift+S
        {87, 3, true},   {90, 7, true},
        {67, 11, false}, // the host file says 9 for Ctrl, without the no-invert bit
        {67, 9, true},   {112, 27, true},
        {49, 19, true},  // inside a group: still a shortcut element
        {68, 0, true},   // a flag value that is no number reads as 0
        {0, 0, false},   {999, 11, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(hotkeys.HasShortcut(row.key, row.mask), row.bound) << row.key << " " << row.mask;
}

TEST_F(HostHotkeysTest, TheHostsCurrentFileComesFirst)
{
    // Key 81 is bound only in the default file and key 83 only in the fixture, so the lookups tell
    // which file was read.
    ASSERT_TRUE(WriteAll(DefaultFile(), "<ADSK_KBD><shortcut fVirt=\"3\" accleleratorKey=\"81\"/></ADSK_KBD>"));
    platform::test::SetKeyboardFile(FixturePath("host_hotkeys.kbdx").toStdWString());
    XmlMaxKbdx hotkeys;
    EXPECT_TRUE(hotkeys.Load());
    EXPECT_TRUE(hotkeys.HasShortcut(83, 11));
    EXPECT_FALSE(hotkeys.HasShortcut(81, 3));

    // An empty path from the host sends Load to the default file.
    platform::test::SetKeyboardFile(L"");
    XmlMaxKbdx fallback;
    EXPECT_TRUE(fallback.Load());
    EXPECT_TRUE(fallback.HasShortcut(81, 3));
    EXPECT_FALSE(fallback.HasShortcut(83, 11));
}

TEST_F(HostHotkeysTest, NoReadableFileBindsNothing)
{
    platform::test::SetKeyboardFile(L"");
    // The default file must go too, or Load would fall back to it.
    QFile::remove(DefaultFile());
    XmlMaxKbdx hotkeys;
    EXPECT_FALSE(hotkeys.Load());
    EXPECT_TRUE(hotkeys.GetRootElement().isNull());
    EXPECT_FALSE(hotkeys.HasShortcut(83, 11));

    platform::test::SetKeyboardFile((RootPath() + "/missing.kbdx").toStdWString());
    XmlMaxKbdx missing;
    EXPECT_FALSE(missing.Load());
    // A missing file must not make the pair of zeros look bound.
    EXPECT_FALSE(missing.HasShortcut(0, 0));
}

TEST_F(HostHotkeysTest, DamagedFileKeepsTheBindingsBeforeTheDamage)
{
    const QByteArray whole = ReadAll(FixturePath("host_hotkeys.kbdx"));
    const QString path = RootPath() + "/damaged.kbdx";
    // The marker ends inside the element after key 90, before that element's key is given. It must
    // match the fixture byte for byte, including the line break and indentation.
    ASSERT_TRUE(WriteAll(path, CutAfter(whole, "accleleratorKey=\"90\" actionID=\"40062\" actionTableID=\"0\" />\n  <shortcut fVirt=\"9\"")));
    XmlMaxKbdx hotkeys;
    EXPECT_TRUE(hotkeys.LoadFile(path));
    EXPECT_TRUE(hotkeys.HasShortcut(83, 11));
    EXPECT_TRUE(hotkeys.HasShortcut(90, 7));
    EXPECT_FALSE(hotkeys.HasShortcut(67, 9));
    EXPECT_FALSE(hotkeys.HasShortcut(112, 27));
}

TEST_F(HostHotkeysTest, ReloadingForgetsTheEarlierFile)
{
    XmlMaxKbdx hotkeys;
    ASSERT_TRUE(hotkeys.LoadFile(FixturePath("host_hotkeys.kbdx")));
    // The failed load still clears the old bindings; keeping them would answer for a file no
    // longer in use.
    EXPECT_FALSE(hotkeys.LoadFile(RootPath() + "/missing.kbdx"));
    EXPECT_FALSE(hotkeys.HasShortcut(83, 11));
}

} // namespace
