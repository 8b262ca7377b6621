// The host program's parts: key names and Qt keys to virtual keys, the key
// view feeding the input queue, the context panel, the menu bar and the
// script file's lines.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "hostkeys.h"
#include "hostscript.h"
#include "hostwidgets.h"
#include "hostwindow.h"
#include "pcontext.h"
#include "pmax.h"
#include "pplugin.h"
#include "pscene.h"
#include "testcontrol.h"
#include "testcontrol_scene.h"

namespace {

// Feeds key names, Qt events, combo box choices and script lines to the host's parts and reads the
// effect back from the platform's simulated state: the processed key log, the async key state, the
// host context, the scene and the listener. Two parameterised suites cover the translation to
// virtual keys without a window. The HostPartsTest fixture resets that shared state and then
// builds a new window for each test. Its Run method hands one line to a new ScriptRunner and keeps
// the errors for the test to inspect.
struct KeyEvent {
    int vk;
    bool up;
    bool injected;
    bool operator==(const KeyEvent& other) const
    {
        return vk == other.vk && up == other.up && injected == other.injected;
    }
};

// Lets gtest print a failed key list readably, an F press as "0x46 down". The stream is put back
// to decimal after the code, so later numbers are not printed in hex.
std::ostream& operator<<(std::ostream& out, const KeyEvent& key)
{
    return out << std::hex << "0x" << key.vk << std::dec << (key.up ? " up" : " down")
               << (key.injected ? " injected" : "");
}

// Reduces the platform's key records to the three values the tests compare. The flag bits become
// booleans, so a user's F press is {'F', false, false} and its release {'F', true, false}.
std::vector<KeyEvent> ProcessedKeys()
{
    std::vector<KeyEvent> keys;
    for (const platform::test::KeyRecord& record : platform::test::ProcessedKeys())
        keys.push_back({int(record.vkCode), (record.flags & LLKHF_UP) != 0, (record.flags & LLKHF_INJECTED) != 0});
    return keys;
}

// ---- key names -----------------------------------------------------------

struct CombinationCase {
    const char* text;
    // The expected keys in press order; an empty list stands for a text that must be refused as a
    // whole.
    std::vector<host::VirtualKey> keys;
};

// gtest calls this to show the parameter, so a failing case is named by its text.
void PrintTo(const CombinationCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class KeyCombinationTest : public ::testing::TestWithParam<CombinationCase> {};

TEST_P(KeyCombinationTest, GivesTheModifiersThenTheKey)
{
    const CombinationCase& c = GetParam();
    const std::vector<host::VirtualKey> keys = host::KeyCombination(QString::fromLatin1(c.text));
    // Must be an ASSERT: the loop below indexes the expected keys by the size of the result.
    ASSERT_EQ(keys.size(), c.keys.size()) << c.text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].vk, c.keys[i].vk) << c.text << " part " << i;
        EXPECT_EQ(keys[i].extended, c.keys[i].extended) << c.text << " part " << i;
    }
}

// A plain ctrl, shift or alt means the left key. In "ctrl++" the second plus is the key itself,
// while "ctrl+" has nothing after the separator and gives no keys. "0x41" is a code in hex and
// equals 'A'; "0x100" no longer fits in a byte and is refused, as is F25, one past the last
// function key.
INSTANTIATE_TEST_SUITE_P(
    Names, KeyCombinationTest,
    ::testing::Values(CombinationCase{"F", {{'F', false}}}, CombinationCase{"f", {{'F', false}}},
                      CombinationCase{"7", {{'7', false}}},
                      CombinationCase{"ctrl+shift+A", {{VK_LCONTROL, false}, {VK_LSHIFT, false}, {'A', false}}},
                      CombinationCase{"Alt+F4", {{VK_LMENU, false}, {VK_F4, false}}},
                      CombinationCase{"rctrl+Delete", {{VK_RCONTROL, true}, {VK_DELETE, true}}},
                      CombinationCase{"ctrl++", {{VK_LCONTROL, false}, {VK_OEM_PLUS, false}}},
                      CombinationCase{"numpad5", {{VK_NUMPAD5, false}}}, CombinationCase{"F24", {{VK_F24, false}}},
                      CombinationCase{"[", {{VK_OEM_4, false}}}, CombinationCase{"0x41", {{'A', false}}},
                      // Unknown names, a non-modifier before the key, empty parts.
                      CombinationCase{"nokey", {}}, CombinationCase{"A+ctrl", {}}, CombinationCase{"ctrl+", {}},
                      CombinationCase{"", {}}, CombinationCase{"F25", {}}, CombinationCase{"0x100", {}},
                      CombinationCase{"ctrl+nokey", {}}));

struct EventCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Tells apart keys that Qt reports alike: both Shift keys arrive as Key_Shift, with 50 for the
    // left and 62 for the right.
    quint32 nativeScanCode;
    // 0 when the Qt key has no virtual key here, as for the volume key.
    int vk;
    bool extended;
};

void PrintTo(const EventCase& c, std::ostream* out)
{
    *out << "Qt key 0x" << std::hex << int(c.key) << " modifiers 0x" << int(c.modifiers) << std::dec << " scan "
         << c.nativeScanCode;
}

class QtKeyTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(QtKeyTest, GivesThePhysicalVirtualKey)
{
    const EventCase& c = GetParam();
    // The native virtual key and native modifiers are passed as 0, so the result has to come from
    // the Qt key, its modifiers and the scan code.
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.nativeScanCode, 0, 0);
    const host::VirtualKey key = host::VirtualKeyFromEvent(event);
    EXPECT_EQ(key.vk, c.vk) << "Qt key 0x" << std::hex << int(c.key);
    EXPECT_EQ(key.extended, c.extended) << "Qt key 0x" << std::hex << int(c.key);
}

// The expected key is the physical one, not the character: Shift+1 arrives as an exclamation mark
// and must give '1'. The keypad modifier decides the extended flag in opposite ways: Left is
// extended on the arrow block and not on the keypad, whereas the keypad's Enter and slash are
// extended.
INSTANTIATE_TEST_SUITE_P(
    Keys, QtKeyTest,
    ::testing::Values(EventCase{Qt::Key_A, Qt::NoModifier, 38, 'A', false},
                      EventCase{Qt::Key_Exclam, Qt::ShiftModifier, 10, '1', false},
                      EventCase{Qt::Key_Question, Qt::ShiftModifier, 61, VK_OEM_2, false},
                      EventCase{Qt::Key_5, Qt::KeypadModifier, 84, VK_NUMPAD5, false},
                      EventCase{Qt::Key_Slash, Qt::KeypadModifier, 106, VK_DIVIDE, true},
                      EventCase{Qt::Key_Enter, Qt::KeypadModifier, 104, VK_RETURN, true},
                      EventCase{Qt::Key_Left, Qt::NoModifier, 113, VK_LEFT, true},
                      EventCase{Qt::Key_Left, Qt::KeypadModifier, 83, VK_LEFT, false},
                      EventCase{Qt::Key_F5, Qt::NoModifier, 71, VK_F5, false},
                      EventCase{Qt::Key_Shift, Qt::ShiftModifier, 50, VK_LSHIFT, false},
                      EventCase{Qt::Key_Shift, Qt::ShiftModifier, 62, VK_RSHIFT, false},
                      EventCase{Qt::Key_Control, Qt::ControlModifier, 105, VK_RCONTROL, true},
                      EventCase{Qt::Key_VolumeUp, Qt::NoModifier, 123, 0, false}));

// ---- the window and its parts ----------------------------------------------

class HostPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetAll();
        platform::test::ResetHostContext();
        platform::test::ResetScene();
        platform::test::FillHostCatalogue();
        platform::test::ClearKeyLogs();
        // Built last, so the window starts from the reset context and the filled catalogue.
        m_Window = std::make_unique<host::HostWindow>();
    }

    void TearDown() override
    {
        // The context panel follows changes made elsewhere, so the window goes before the context
        // is reset.
        m_Window.reset();
        platform::test::ResetHostContext();
    }

    // Runs one script line as line 7 of a file.
    bool Run(const QString& line)
    {
        m_Errors.clear();
        // A new runner for each line, so the errors kept are those of the last line alone.
        host::ScriptRunner runner(m_Window.get());
        const bool done = runner.RunLine(line, 7);
        m_Errors = runner.Errors();
        return done;
    }

    std::unique_ptr<host::HostWindow> m_Window;
    QStringList m_Errors;
};

TEST_F(HostPartsTest, KeyViewSendsUserKeysToTheInputQueue)
{
    host::KeyView* view = m_Window->Keys();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, 41, 0, 0);
    // The last argument marks the event as an auto-repeat, which is what sets it apart from the
    // first press.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, 41, 0, 0, QString(), true);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_F, Qt::NoModifier, 41, 0, 0, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F, Qt::NoModifier, 41, 0, 0);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &repeatRelease); // Qt's half of a repeat: no event
    QApplication::sendEvent(view, &repeat);
    // The high bit of the state means the key is down, which makes the signed value negative.
    EXPECT_LT(GetAsyncKeyState('F'), 0);
    QApplication::sendEvent(view, &release);

    // Four events give three records: a held key shows as down, down, up, since the release half
    // of the repeat is dropped.
    EXPECT_EQ(ProcessedKeys(),
              (std::vector<KeyEvent>{{'F', false, false}, {'F', false, false}, {'F', true, false}}));
    EXPECT_GE(GetAsyncKeyState('F'), 0);
}

TEST_F(HostPartsTest, KeyViewKeepsKeysThatWouldBeShortcuts)
{
    QKeyEvent mnemonic(QEvent::ShortcutOverride, Qt::Key_F, Qt::AltModifier, 41, 0, 0);
    // Starts out ignored, so the accepted flag checked below can only come from the view.
    // Accepting the override makes Qt deliver Alt+F as a key press and not use it as a shortcut or
    // menu mnemonic.
    mnemonic.ignore();
    QApplication::sendEvent(m_Window->Keys(), &mnemonic);
    EXPECT_TRUE(mnemonic.isAccepted());
}

TEST_F(HostPartsTest, KeyViewReleasesHeldKeysWhenItLosesTheFocus)
{
    host::KeyView* view = m_Window->Keys();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 50, 0, 0);
    QApplication::sendEvent(view, &press);
    // The press came from the left Shift, and the state of the general VK_SHIFT follows it.
    ASSERT_LT(GetAsyncKeyState(VK_SHIFT), 0);

    // After the focus is gone the real release would go to another widget, so the view has to send
    // it now or Shift would stay down.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(view, &focusOut);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_EQ(ProcessedKeys(), (std::vector<KeyEvent>{{VK_LSHIFT, false, false}, {VK_LSHIFT, true, false}}));
}

TEST_F(HostPartsTest, ContextPanelSetsTheHostContext)
{
    const QList<QComboBox*> combos = m_Window->Context()->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2);
    // The object is chosen first because the levels that exist depend on it; Unwrap UVW, for one,
    // has no border level.
    combos[0]->setCurrentIndex(combos[0]->findText(QStringLiteral("Edit Poly")));
    combos[1]->setCurrentIndex(combos[1]->findText(QStringLiteral("polygon")));
    const platform::HostContext context = platform::CurrentHostContext();
    EXPECT_EQ(context.object, platform::PanelObject::EditPoly);
    EXPECT_EQ(context.level, 4);
    EXPECT_EQ(context.selectedNodes, 1);

    // A change made elsewhere shows in the panel.
    platform::test::SetHostContext({platform::PanelObject::UnwrapUVW, 2, 3, 1});
    // Lets the panel take in the outside change before its combo boxes are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(combos[0]->currentText(), QStringLiteral("Unwrap UVW"));
    EXPECT_EQ(combos[1]->currentText(), QStringLiteral("edge"));
}

TEST_F(HostPartsTest, ScriptContextLinesSetTheModifyPanel)
{
    struct Case {
        const char* line;
        platform::HostContext context;
    };
    // The words after the object are the level, the selection count and the node count.
    // "Unwrap_UVW 3 5 4" gives level 3, 5 selected items and 4 nodes, and shows that case is
    // ignored and that a level may be a number. Without a node count an object gets 1 node and
    // "nothing" gets 0.
    const Case cases[] = {
        {"context editable_poly vertex 2", {platform::PanelObject::EditablePoly, 1, 2, 1}},
        {"context Unwrap_UVW 3 5 4", {platform::PanelObject::UnwrapUVW, 3, 5, 4}},
        {"context no_modifier objects 0 3", {platform::PanelObject::NoModifier, 0, 0, 3}},
        {"context edit_poly element 1", {platform::PanelObject::EditPoly, 5, 1, 1}},
        {"context nothing", {platform::PanelObject::Nothing, 0, 0, 0}},
        {"context nothing objects 0 2", {platform::PanelObject::Nothing, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        // Stops at a refused line, since the context would still be the one set by the case before
        // it.
        ASSERT_TRUE(Run(QString::fromLatin1(c.line))) << c.line << ": " << m_Errors.join(QLatin1Char(';')).toStdString();
        const platform::HostContext context = platform::CurrentHostContext();
        EXPECT_EQ(context.object, c.context.object) << c.line;
        EXPECT_EQ(context.level, c.context.level) << c.line;
        EXPECT_EQ(context.selectionCount, c.context.selectionCount) << c.line;
        EXPECT_EQ(context.selectedNodes, c.context.selectedNodes) << c.line;
    }
}

TEST_F(HostPartsTest, TheContextShowsInTheSceneThePluginsRead)
{
    struct Case {
        const char* line;
        bool hasObject;
        // A default Class_ID stands for a row without a particular class to expect.
        Class_ID classId;
        int nodes;
    };
    const Case cases[] = {
        {"context editable_poly vertex 2", true, EDITABLE_POLY_CLASS_ID, 1},
        {"context edit_poly edge 1 3", true, EDIT_POLY_CLASS_ID, 3},
        {"context unwrap_uvw polygon 4 2", true, UNWRAP_UVW_CLASS_ID, 2},
        {"context no_modifier", true, Class_ID(), 1},
        {"context nothing objects 0 2", false, Class_ID(), 2},
        {"context nothing", false, Class_ID(), 0},
    };
    Interface* core = GetCOREInterface();
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(QString::fromLatin1(c.line))) << c.line;
        BaseObject* object = GetCurEditObject(core);
        EXPECT_EQ(object != nullptr, c.hasObject) << c.line;
        if (object && c.classId != Class_ID()) {
            EXPECT_EQ(object->ClassID(), c.classId) << c.line;
        }
        // With no modifier the panel still shows an object, which must be none of the three
        // classes the other rows name.
        if (object && c.classId == Class_ID()) {
            EXPECT_NE(object->ClassID(), EDITABLE_POLY_CLASS_ID) << c.line;
            EXPECT_NE(object->ClassID(), EDIT_POLY_CLASS_ID) << c.line;
            EXPECT_NE(object->ClassID(), UNWRAP_UVW_CLASS_ID) << c.line;
        }
        EXPECT_EQ(GetSelNodeCount(core), c.nodes) << c.line;
    }
}

TEST_F(HostPartsTest, ScriptKeyLinesPressAndReleaseInOrder)
{
    ASSERT_TRUE(Run(QStringLiteral("key ctrl+shift+A")));
    // The modifiers go down in the written order and come up in reverse, so both are held for the
    // whole press of A.
    EXPECT_EQ(ProcessedKeys(), (std::vector<KeyEvent>{{VK_LCONTROL, false, false},
                                                      {VK_LSHIFT, false, false},
                                                      {'A', false, false},
                                                      {'A', true, false},
                                                      {VK_LSHIFT, true, false},
                                                      {VK_LCONTROL, true, false}}));

    // The log keeps growing, so without this the six records above would come before the taps.
    platform::test::ClearKeyLogs();
    ASSERT_TRUE(Run(QStringLiteral("tap B 3")));
    EXPECT_EQ(ProcessedKeys(), (std::vector<KeyEvent>{{'B', false, false},
                                                      {'B', true, false},
                                                      {'B', false, false},
                                                      {'B', true, false},
                                                      {'B', false, false},
                                                      {'B', true, false}}));

    // The key stays down after its line is done, until an "up" line releases it; "alt" is the left
    // Alt and shows in the general VK_MENU state.
    ASSERT_TRUE(Run(QStringLiteral("down alt")));
    EXPECT_LT(GetAsyncKeyState(VK_MENU), 0);
    ASSERT_TRUE(Run(QStringLiteral("up alt")));
    EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);

    platform::test::ClearKeyLogs();
    // A hold of zero milliseconds still sends both the press and the release.
    ASSERT_TRUE(Run(QStringLiteral("hold Q 0")));
    EXPECT_EQ(ProcessedKeys(), (std::vector<KeyEvent>{{'Q', false, false}, {'Q', true, false}}));
}

TEST_F(HostPartsTest, OtherScriptLinesGoToTheListener)
{
    platform::test::ClearScriptRuns();
    ASSERT_TRUE(Run(QStringLiteral("print \"from the script\"")));
    // Comment lines and blank lines succeed but run nothing, so the four lines here give two
    // script runs.
    ASSERT_TRUE(Run(QStringLiteral("# a comment")));
    ASSERT_TRUE(Run(QStringLiteral("   ")));
    // The mark sends the rest to the listener with its leading spaces removed. Without it the line
    // would begin with the command word "key".
    ASSERT_TRUE(Run(QStringLiteral(">  key = 5")));
    const std::vector<std::wstring> texts = platform::test::ScriptTexts();
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"print \"from the script\"", L"key = 5"}));
    EXPECT_TRUE(m_Window->Listener()->Text().contains(QStringLiteral("print \"from the script\"")));
    EXPECT_TRUE(ProcessedKeys().empty());
}

TEST_F(HostPartsTest, BadScriptLinesAreReportedWithTheirNumber)
{
    const struct {
        const char* line;
        // The start of the message, without the line number; more text may follow it.
        const char* error;
    } cases[] = {
        {"key nokey", "unknown key \"nokey\""},
        {"key A B", "key needs one key"},
        {"tap A", "tap needs a key and a number"},
        {"tap A 0", "tap needs a count from 1 to 100"},
        {"hold A soon", "hold needs a time in milliseconds"},
        {"wait -5", "wait needs a time in milliseconds"},
        {"context sphere", "unknown object \"sphere\""},
        {"context unwrap_uvw border", "\"unwrap_uvw\" has no level \"border\""},
        {"context edit_poly 6", "\"edit_poly\" has no level \"6\""},
        {"context edit_poly 1 many", "bad selection count \"many\""},
        {"menu Nowhere/Nothing", "no menu item \"Nowhere\""},
        {"menu", "no menu path given"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Run(QString::fromLatin1(c.line))) << c.line;
        // Run clears the errors first, so this means exactly one error for each bad line. It must
        // be an ASSERT because first() needs an entry.
        ASSERT_EQ(m_Errors.size(), 1) << c.line;
        // Run passes 7 as the line number, hence the fixed prefix.
        EXPECT_TRUE(m_Errors.first().startsWith(QStringLiteral("line 7: ") + QString::fromLatin1(c.error)))
            << c.line << " gave " << m_Errors.first().toStdString();
    }
    // A bad line is refused before a key is sent: "hold A soon" names a valid key, yet A is not
    // pressed.
    EXPECT_TRUE(ProcessedKeys().empty());
}

TEST_F(HostPartsTest, AMissingScriptFileIsReported)
{
    // Uses a runner of its own because Run handles single lines. The message has no line number,
    // as no line was ever read.
    host::ScriptRunner runner(m_Window.get());
    EXPECT_FALSE(runner.RunFile(QStringLiteral("/nonexistent/script.txt")));
    ASSERT_EQ(runner.Errors().size(), 1);
    EXPECT_TRUE(runner.Errors().first().startsWith(QStringLiteral("cannot read /nonexistent/script.txt")));
}

TEST_F(HostPartsTest, PluginMenusShowInTheMenuBarAndRunFromTheScript)
{
    // Reads the titles from the menu bar at each call, so it can be used again after every
    // rebuild.
    auto barTitles = [this] {
        QStringList titles;
        for (QAction* action : m_Window->menuBar()->actions())
            titles << action->text();
        return titles;
    };
    // Checked before the module is loaded, so finding the title later proves that it came from the
    // plugin.
    EXPECT_FALSE(barTitles().contains(QStringLiteral("Test Module")));

    platform::LoadedModule module = platform::LoadPluginModule(
        QDir(QStringLiteral(TEST_PLUGIN_DIR)).filePath(QStringLiteral("TestModule.so")).toStdWString());
    ASSERT_TRUE(module.IsLoaded());
    // The test rebuilds the bar itself after loading and again after unloading, before it looks at
    // the titles.
    m_Window->RebuildMenuBar();
    EXPECT_TRUE(barTitles().contains(QStringLiteral("Test Module")));

    // Emptied first, because the listener's whole text is compared below.
    platform::test::ClearListener();
    // Slashes part the menu levels, names may contain spaces, and case is ignored: the path finds
    // "Test Module" and its item.
    ASSERT_TRUE(Run(QStringLiteral("menu test module/say hello"))) << m_Errors.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(platform::test::ListenerText(), L"Test module says hello\n");
    // "Say Hello" is an item that runs, not a submenu, so a path going below it finds nothing.
    EXPECT_FALSE(Run(QStringLiteral("menu Test Module/Say Hello/More")));

    module.Unload();
    m_Window->RebuildMenuBar();
    EXPECT_FALSE(barTitles().contains(QStringLiteral("Test Module")));
}

} // namespace
