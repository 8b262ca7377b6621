// String tables, modules, and the window registry with foreground and focus.
#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "testcontrol_win.h"

namespace {

// Sets the string table of one module before each test. The module is registered again under the
// same name every time, which yields the same handle instead of a second module.
class StringsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = platform::RegisterModule(L"StringsTest");
        // Id 2 has an empty text and id 4 is left out, so that the tests can compare an empty
        // entry with a missing one.
        platform::SetModuleStrings(module, {{1, L"Hello"}, {2, L""}, {3, L"Custom Code"}});
    }
    HINSTANCE module = nullptr;
};

TEST_F(StringsTest, LoadStringCopiesCutsAndReportsMissingIds)
{
    struct Case {
        UINT id;
        int bufferMax;
        // The number of characters copied, without the terminator.
        int result;
        std::wstring text;
        DWORD error;
    };
    const Case cases[] = {
        {1, 64, 5, L"Hello", ERROR_SUCCESS},
        {1, 6, 5, L"Hello", ERROR_SUCCESS}, // exactly fits with the terminator
        {1, 5, 4, L"Hell", ERROR_SUCCESS},  // cut to fit
        {1, 1, 0, L"", ERROR_SUCCESS},
        {3, 64, 11, L"Custom Code", ERROR_SUCCESS},
        {2, 64, 0, L"", ERROR_RESOURCE_NAME_NOT_FOUND}, // an empty text counts as none
        {4, 64, 0, L"", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Larger than the largest bufferMax of 64, so that the element just behind the permitted
        // part can always be read.
        wchar_t buffer[80];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        // A successful load leaves the last error alone, so a leftover code would spoil the
        // comparison for those cases.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadStringW(module, c.id, buffer, c.bufferMax), c.result) << c.id << "/" << c.bufferMax;
        EXPECT_EQ(std::wstring(buffer), c.text) << c.id << "/" << c.bufferMax;
        EXPECT_EQ(GetLastError(), c.error) << c.id << "/" << c.bufferMax;
        // With bufferMax 5 the call writes four letters and the terminator to elements 0 to 4, and
        // element 5 must still hold the filler.
        EXPECT_EQ(buffer[c.bufferMax], L'#') << "wrote past the buffer";
    }
}

TEST_F(StringsTest, LoadStringWithoutABufferGivesTheTextItself)
{
    const wchar_t* text = nullptr;
    // A buffer size of 0 changes the meaning of the buffer argument: it is then the address of a
    // pointer that receives the location of the text. Nothing is copied, and the result is the
    // length of the whole text.
    EXPECT_EQ(LoadStringW(module, 3, reinterpret_cast<LPWSTR>(&text), 0), 11);
    ASSERT_NE(text, nullptr);
    // Built from the returned length, because a string resource reached this way need not end with
    // a terminator.
    EXPECT_EQ(std::wstring(text, 11), L"Custom Code");
}

TEST_F(StringsTest, LoadStringOfAnUnknownModuleFails)
{
    // Starts non-empty, so the last check shows that the failed call itself emptied the buffer.
    wchar_t buffer[8] = L"x";
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(0x1234), 1, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(buffer[0], L'\0');
}

TEST_F(StringsTest, ModulesAreFoundByNameAndExportRegisteredFunctions)
{
    EXPECT_EQ(platform::RegisterModule(L"stringstest.dll"), module); // same image
    EXPECT_EQ(GetModuleHandleW(L"STRINGSTEST.DLL"), module);
    EXPECT_EQ(GetModuleHandleW(L"StringsTest"), module);
    EXPECT_EQ(GetModuleHandleW(L"nosuchmodule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // Null asks for the module of the running program, which always exists and is not the
    // registered one.
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(GetModuleHandleW(nullptr), module);

    // A member function of a local struct can't use the automatic variables of the enclosing test,
    // so the counter has to be static.
    static int calls = 0;
    struct Exported {
        static std::intptr_t Bump() { return ++calls; }
    };
    platform::RegisterProcAddress(module, "Bump", reinterpret_cast<void*>(&Exported::Bump));
    FARPROC found = GetProcAddress(module, "Bump");
    ASSERT_NE(found, nullptr);
    // The counter outlives the test, so a repeated run in the same process doesn't start at 0. The
    // check therefore compares with the value before the call.
    const int before = calls;
    EXPECT_EQ(found(), before + 1);
    EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // A pointer value this small is an export ordinal and not the address of a name, so it must
    // not be read as a string.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(std::uintptr_t(5))), nullptr);
    EXPECT_TRUE(DisableThreadLibraryCalls(module));
}

// Builds a small tree: host is top-level, view is its child and edit is a child of view. The
// dialog is a top-level window too, only owned by host, and many checks turn on that difference.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetWin();
        host = platform::CreateStandInWindow(L"HostMainWindow", L"Host", nullptr);
        view = platform::CreateStandInWindow(L"ViewPanel", L"", host);
        edit = platform::CreateStandInWindow(L"RichEdit20W", L"", view);
        dialog = platform::CreateStandInOwnedWindow(L"#32770", L"Edit UVWs", host);
    }
    void TearDown() override { platform::test::ResetWin(); }
    HWND host = nullptr, view = nullptr, edit = nullptr, dialog = nullptr;
};

TEST_F(WindowsTest, ParentsOwnersAndNames)
{
    EXPECT_EQ(GetParent(edit), view);
    EXPECT_EQ(GetParent(view), host);
    EXPECT_EQ(GetParent(dialog), host); // an owned pop-up reports its owner
    EXPECT_EQ(GetParent(host), nullptr);
    EXPECT_EQ(GetAncestor(edit, GA_ROOT), host);
    // GA_ROOT climbs through parents only and stops at the dialog; GA_ROOTOWNER also follows
    // owners and so reaches host.
    EXPECT_EQ(GetAncestor(dialog, GA_ROOT), dialog);
    EXPECT_EQ(GetAncestor(dialog, GA_ROOTOWNER), host);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), host);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), dialog); // newest on top
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), host);

    // Holds six characters and the terminator. The class name just fits, while the nine-character
    // title is cut to "Edit U".
    wchar_t buffer[7];
    EXPECT_EQ(GetClassNameW(dialog, buffer, 7), 6);
    EXPECT_EQ(std::wstring(buffer), L"#32770");
    EXPECT_EQ(GetWindowTextW(dialog, buffer, 7), 6);
    EXPECT_EQ(std::wstring(buffer), L"Edit U");
    EXPECT_EQ(GetWindowTextLengthW(dialog), 9);
    EXPECT_EQ(GetClassNameW(reinterpret_cast<HWND>(0x99), buffer, 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    EXPECT_EQ(SetParent(view, edit), nullptr); // would make a cycle
    // The result is the previous parent. The dialog was top-level, so that is the desktop and not
    // its owner.
    EXPECT_EQ(SetParent(dialog, view), GetDesktopWindow());
    EXPECT_EQ(GetParent(dialog), view);
}

TEST_F(WindowsTest, ForegroundAndFocus)
{
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_TRUE(SetForegroundWindow(edit));
    EXPECT_EQ(GetForegroundWindow(), host); // always a top-level window
    // Bringing a child to the foreground raises its top-level window, and the focus goes to that
    // window rather than to the child.
    EXPECT_EQ(GetFocus(), host);
    EXPECT_EQ(SetFocus(edit), host);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(GetActiveWindow(), host);

    // Other threads see the foreground window, but neither focus nor active window.
    HWND otherFocus = edit, otherActive = edit, otherForeground = nullptr;
    std::thread([&] {
        otherFocus = GetFocus();
        otherActive = GetActiveWindow();
        otherForeground = GetForegroundWindow();
    }).join();
    EXPECT_EQ(otherFocus, nullptr);
    EXPECT_EQ(otherActive, nullptr);
    EXPECT_EQ(otherForeground, host);

    EXPECT_TRUE(SetForegroundWindow(dialog));
    EXPECT_EQ(GetFocus(), dialog);
    EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(0x99)));
    EXPECT_EQ(GetForegroundWindow(), dialog);
}

TEST_F(WindowsTest, DisablingAWindowTakesTheFocusFromIt)
{
    SetFocus(edit);
    // EnableWindow returns whether the window was disabled before, not whether the call succeeded.
    EXPECT_FALSE(EnableWindow(host, FALSE)); // was enabled
    EXPECT_FALSE(IsWindowEnabled(host));
    EXPECT_TRUE(IsWindowEnabled(edit)); // its own flag
    EXPECT_EQ(GetFocus(), nullptr);
    // Null is returned both for a refusal and when no window had the focus before, so only the
    // GetFocus call that follows tells the two apart. The successful call further down returns
    // null as well.
    EXPECT_EQ(SetFocus(edit), nullptr); // a disabled ancestor refuses focus
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(host, TRUE)); // was disabled
    EXPECT_EQ(SetFocus(edit), nullptr);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(WindowsTest, VisibilityPlacementAndStyles)
{
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_TRUE(ShowWindow(host, SW_HIDE)); // was visible
    EXPECT_FALSE(IsWindowVisible(edit));  // hidden with its parent
    // The result tells whether the window was visible before; the previous call hid it, so this
    // one returns false although it works.
    EXPECT_FALSE(ShowWindow(host, SW_SHOWMINIMIZED));
    WINDOWPLACEMENT placement{};
    // The caller must fill in the length before the call, as Win32 uses it to check the structure.
    placement.length = sizeof(placement);
    ASSERT_TRUE(GetWindowPlacement(host, &placement));
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMINIMIZED));
    // Three 4-byte values, two points of 8 bytes and a rectangle of 16 bytes: 12 + 16 + 16 = 44.
    EXPECT_EQ(sizeof(placement), 44u);

    // The two flags make the zero position and size ignored, so only the topmost state changes.
    EXPECT_TRUE(SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_NE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
    EXPECT_NE(style & WS_POPUP, 0);
    EXPECT_EQ(SetWindowLongPtrW(dialog, GWL_STYLE, style & ~LONG_PTR(WS_CAPTION)), style);
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CAPTION, 0);
}

TEST_F(WindowsTest, DestroyingAWindowTakesItsChildrenAndOwnedWindows)
{
    // Puts the focus deep inside the tree, so that destroying host has to clear it.
    SetFocus(edit);
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(dialog, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
    platform::DestroyStandInWindow(host);
    for (HWND window : {host, view, edit, dialog})
        EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

// Ties Qt's widgets to the simulated windows. Each step first asserts that Qt itself has the
// expected active window, so a failure after that points to the simulated side.
TEST(QtWindows, ForegroundFollowsTheActiveQtWindow)
{
    platform::test::ResetWin();
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    QWidget main;
    main.setWindowTitle(QStringLiteral("Main"));
    // Asking for the window is enough to create it, even before the widget is shown; later calls
    // return the same handle.
    const HWND mainWindow = platform::WindowForWidget(&main);
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(platform::WindowForWidget(&main), mainWindow);
    EXPECT_FALSE(IsWindowVisible(mainWindow));
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_EQ(QApplication::activeWindow(), &main);
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    EXPECT_EQ(GetForegroundWindow(), mainWindow);
    wchar_t buffer[16];
    GetWindowTextW(mainWindow, buffer, 16);
    EXPECT_EQ(std::wstring(buffer), L"Main");
    main.setWindowTitle(QStringLiteral("Renamed"));
    GetWindowTextW(mainWindow, buffer, 16);
    EXPECT_EQ(std::wstring(buffer), L"Renamed");

    // Declared outside the block because the handle is checked once more after the dialog is
    // destroyed.
    HWND dialogWindow = nullptr;
    {
        QDialog dialog(&main);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_EQ(QApplication::activeWindow(), &dialog);
        dialogWindow = GetForegroundWindow();
        EXPECT_EQ(dialogWindow, platform::WindowForWidget(&dialog));
        EXPECT_EQ(GetParent(dialogWindow), mainWindow); // owned by its parent widget's window
        // The state is switched in Qt and read back through the window function, then restored
        // while the dialog is still open.
        main.setEnabled(false);
        EXPECT_FALSE(IsWindowEnabled(mainWindow));
        main.setEnabled(true);
    }
    EXPECT_FALSE(IsWindow(dialogWindow)); // gone with its widget
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr); // another program in front
    platform::test::ResetWin();
}

} // namespace
