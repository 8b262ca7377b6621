// Stand-in for the operating system services the plug-ins use: input and
// hooks, windows and focus, time and threads, string resources and modules.
// Only what the plug-ins call is declared here.
//
// Everything acts on one in-process simulation (see the pwin_*.cpp files):
// later calls see what earlier calls did, from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class QWidget;

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPCSTR = const char*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using LONGLONG = std::int64_t;
using SHORT = std::int16_t;
using LPVOID = void*;
using LPDWORD = DWORD*;
using PBOOL = BOOL*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// Calling-convention markers of the platform; nothing on this one.
#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif

struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HHOOK__;
using HHOOK = HHOOK__*;
using HANDLE = void*;
using HLOCAL = void*;
using FARPROC = std::intptr_t (*)();

union LARGE_INTEGER {
    LONGLONG QuadPart;
};

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// ---- errors --------------------------------------------------------------
// The error codes the stand-in reports through GetLastError.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_INVALID_HOOK_FILTER = 1426;
constexpr DWORD ERROR_INVALID_FILTER_PROC = 1427;
constexpr DWORD ERROR_HOOK_NEEDS_HMOD = 1428;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

DWORD GetLastError();
void SetLastError(DWORD error);

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(WORD primary, WORD sub)
{
    return (DWORD(sub) << 10) | primary;
}
// Only FORMAT_MESSAGE_FROM_SYSTEM is understood: the text of an error code
// the stand-in reports. With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really
// an LPWSTR* that receives a block to release with LocalFree. Returns the
// number of characters written, 0 on failure (unknown code:
// ERROR_MR_MID_NOT_FOUND; buffer too small: ERROR_INSUFFICIENT_BUFFER).
DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* arguments);
HLOCAL LocalFree(HLOCAL memory);

// ---- process heap --------------------------------------------------------
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);

// ---- strings and modules -------------------------------------------------
// Copies the text of a string id of the module's string table into buffer
// (at most bufferMax - 1 characters plus the terminating zero). Returns the
// number of characters copied, 0 when the id has no text. With bufferMax 0,
// buffer is really a const wchar_t** that receives a read-only pointer to the
// text (valid until the module's table is replaced) and the text's length is
// returned. A null module means the program's own module.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);

// The module of that name (case-insensitive, ".dll" assumed without an
// extension); null name: the program's own module. Null with
// ERROR_MOD_NOT_FOUND when no such module is registered.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// A function registered under that name for the module; null with
// ERROR_PROC_NOT_FOUND otherwise (ordinals are not supported).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL DisableThreadLibraryCalls(HMODULE module);

namespace platform {
// Registers a module (a loaded library) by name and returns its handle; a
// name already registered returns the existing handle.
HINSTANCE RegisterModule(const wchar_t* name);
// Replaces the module's string table.
void SetModuleStrings(HINSTANCE module, const std::map<UINT, std::wstring>& strings);
// Makes a function findable with GetProcAddress(module, name).
void RegisterProcAddress(HINSTANCE module, const char* name, void* function);
// Takes one function out, or the whole module (as if it were unloaded: its
// handle no longer works; the program's own module stays).
void UnregisterProcAddress(HINSTANCE module, const char* name);
void UnregisterModule(HINSTANCE module);
} // namespace platform

// ---- time ----------------------------------------------------------------
// One clock behind all of these: the real one, or one that tests drive.
DWORD GetTickCount();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);

// ---- threads -------------------------------------------------------------
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

// Threads run on POSIX threads. A thread made with CREATE_SUSPENDED does not
// start its routine until ResumeThread brings its suspend count to 0.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// A thread that has begun its routine cannot be suspended over POSIX
// threads: SuspendThread then fails with ERROR_NOT_SUPPORTED. Before it has
// begun (created suspended), the count goes up and the routine stays held.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);
// Honoured only for a thread that has not begun its routine (it then never
// runs, and its handle is signalled with the exit code) or has already ended.
// A running thread cannot be stopped over POSIX threads: FALSE with
// ERROR_NOT_SUPPORTED.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// A thread handle is signalled when its routine has returned. Finite
// time-outs count on the same clock as GetTickCount.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Closing a handle never stops or frees a running thread.
BOOL CloseHandle(HANDLE handle);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Scheduling values are kept per thread and read back; the host scheduler
// itself is not changed by them.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL SetThreadPriorityBoost(HANDLE thread, BOOL disableBoost);
BOOL GetThreadPriorityBoost(HANDLE thread, PBOOL boostDisabled);
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
DWORD SetThreadIdealProcessor(HANDLE thread, DWORD idealProcessor);

// ---- window messages -----------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_INPUT = 0x00FF;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr DWORD QS_ALLINPUT = 0x04FF;

// Messages go to the queue of the thread that made the window (or of the
// thread named). The queue is read with PeekMessageW; the UI thread's queue is
// also drained by platform::PumpInput.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Retrieves from the calling thread's queue. Message hooks (WH_GETMESSAGE)
// see every retrieved message; keyboard and mouse thread hooks see key and
// mouse messages first and may discard them. Window and range filters are
// honoured (0, 0 means every message).
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Posts WM_CHAR for a key-down of a letter, digit, space or Enter.
BOOL TranslateMessage(const MSG* message);
// Delivers the message to its window: it is recorded there (tests read it).
LRESULT DispatchMessageW(const MSG* message);
// Returns WAIT_OBJECT_0 + i when handle i is signalled, WAIT_OBJECT_0 + count
// when the calling thread's queue holds a message, WAIT_TIMEOUT or
// WAIT_FAILED. Only waitAll FALSE is supported.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

// ---- hooks ---------------------------------------------------------------
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_MOUSE = 7;
constexpr int WH_KEYBOARD_LL = 13;
constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// One chain per hook kind; a new hook goes to the head of its chain, so the
// most recently installed hook is called first and reaches older ones with
// CallNextHookEx. threadId 0 makes a hook for all threads (it then needs a
// module handle, except WH_KEYBOARD_LL); otherwise it sees only messages
// retrieved by that thread. Low-level hooks are called on the thread that
// pumps the input (platform::PumpInput).
HHOOK SetWindowsHookExW(int idHook, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the next hook of the chain being run on this thread; 0 when there is
// none. The handle argument is not consulted.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

constexpr DWORD LLKHF_EXTENDED = 0x01;
constexpr DWORD LLKHF_INJECTED = 0x10;
constexpr DWORD LLKHF_ALTDOWN = 0x20;
constexpr DWORD LLKHF_UP = 0x80;

struct KBDLLHOOKSTRUCT {
    DWORD vkCode;
    DWORD scanCode;
    DWORD flags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct MOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
};

struct MOUSEHOOKSTRUCTEX : MOUSEHOOKSTRUCT {
    DWORD mouseData;
};

// ---- keyboard ------------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
// Digits and letters are their upper-case character codes ('0'..'9', 'A'..'Z').
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70; // VK_F1 + n - 1 is Fn, up to F24
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;

constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

// Queues an injected key event (any thread). It goes through the low-level
// keyboard hooks with LLKHF_INJECTED and its extra information, after the
// hook call running now has returned. The generic Shift, Ctrl and Alt codes
// reach the hooks as their left-hand (right-hand when extended, or scan
// 0x36 for Shift) codes.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo);
// High bit (negative result): the key is down now, as far as events that
// passed every low-level hook go. Generic Shift, Ctrl and Alt are down when
// either side is. Mouse buttons follow mouse input. Any thread.
SHORT GetAsyncKeyState(int vk);
// The keyboard state as key messages have left it (high bit down, low bit
// toggled, e.g. NumLock on); SetKeyboardState replaces it and leaves the
// async state alone.
SHORT GetKeyState(int vk);
BOOL GetKeyboardState(BYTE* keyState);
BOOL SetKeyboardState(const BYTE* keyState);

// ---- windows -------------------------------------------------------------
constexpr LONG WS_OVERLAPPED = 0x00000000;
constexpr LONG WS_POPUP = LONG(0x80000000u);
constexpr LONG WS_CHILD = 0x40000000;
constexpr LONG WS_MINIMIZE = 0x20000000;
constexpr LONG WS_VISIBLE = 0x10000000;
constexpr LONG WS_DISABLED = 0x08000000;
constexpr LONG WS_MAXIMIZE = 0x01000000;
constexpr LONG WS_CAPTION = 0x00C00000;
constexpr LONG WS_BORDER = 0x00800000;
constexpr LONG WS_DLGFRAME = 0x00400000;
constexpr LONG WS_THICKFRAME = 0x00040000;
constexpr LONG WS_EX_DLGMODALFRAME = 0x00000001;
constexpr LONG WS_EX_TOPMOST = 0x00000008;
constexpr LONG WS_EX_TRANSPARENT = 0x00000020;

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

const HWND HWND_TOP = nullptr;
const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOACTIVATE = 0x0010;

// The foreground window is a top-level window; focus and the active window
// are reported only to the thread that made the window, as the platform does.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetActiveWindow();
HWND GetFocus();
// Returns the window that had the focus; fails (null, focus unchanged) for a
// disabled or unknown window.
HWND SetFocus(HWND window);
HWND GetDesktopWindow();
// The parent of a child window, the owner of an owned pop-up, else null.
HWND GetParent(HWND window);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND window, UINT flags);
// Top-level windows in z order (GW_CHILD of the desktop is the topmost).
HWND GetWindow(HWND window, UINT command);
int GetClassNameW(HWND window, LPWSTR buffer, int bufferMax);
int GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax);
int GetWindowTextLengthW(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
BOOL IsWindow(HWND window);
BOOL IsWindowEnabled(HWND window);
// Returns non-zero when the window was disabled before the call. Disabling
// the focus window takes the focus away.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowVisible(HWND window);
// Returns non-zero when the window was visible before the call.
BOOL ShowWindow(HWND window, int command);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// ---- messages sent to windows, painting (pwin_subclass.cpp) ----------------
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETICON = 0x0080;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
struct HICON__;
using HICON = HICON__*;
// Runs the window's subclass chain (newest first; the last DefSubclassProc
// reaches the window's own procedure) with the message and returns its
// result. The window's own procedure answers WM_GETTEXTLENGTH, WM_GETTEXT
// (wParam characters with the terminator) and WM_SETICON (returns the
// previous icon of the kind); other messages are recorded at the window and
// give 0. A window marked hung (test control) does not answer: the call
// blocks the caller (recorded) and gives 0.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
// As SendMessageW; for a hung window it gives 0 at once (ERROR_TIMEOUT)
// instead of blocking. The answer goes into result.
constexpr DWORD ERROR_TIMEOUT = 1460;
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result);
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lParam);
// Calls the procedure for each top-level window in z order (topmost first),
// on a copy of the order taken at the start; stops when it returns FALSE.
BOOL EnumWindows(WNDENUMPROC procedure, LPARAM lParam);
// Marks the client area (rect null: all of it) for repainting; recorded.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_FRAME = 0x0400;
struct HRGN__;
using HRGN = HRGN__*;
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
constexpr UINT SWP_FRAMECHANGED = 0x0020;

// ---- window subclassing (the common controls library) --------------------
using SUBCLASSPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR refData);
// Installs (procedure, id) on the window, or replaces the reference data of
// that pair when it is already installed. Only the thread that made the
// window may subclass it.
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR refData);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
// Inside a subclass procedure: the next one of the chain, or the window's
// own procedure.
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- raw input (pwin_rawinput.cpp) ------------------------------------------
struct HRAWINPUT__;
using HRAWINPUT = HRAWINPUT__*;
struct RAWINPUTDEVICE {
    WORD usUsagePage;
    WORD usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
};
constexpr DWORD RIDEV_REMOVE = 0x00000001;
constexpr UINT RID_INPUT = 0x10000003;
constexpr DWORD RIM_TYPEKEYBOARD = 1;
constexpr WORD RI_KEY_BREAK = 1;
constexpr WORD RI_KEY_E0 = 2;
constexpr WORD RI_KEY_E1 = 4;
struct RAWINPUTHEADER {
    DWORD dwType;
    DWORD dwSize;
    HANDLE hDevice;
    WPARAM wParam;
};
struct RAWKEYBOARD {
    WORD MakeCode;
    WORD Flags;
    WORD Reserved;
    WORD VKey;
    UINT Message;
    ULONG_PTR ExtraInformation;
};
struct RAWINPUT {
    RAWINPUTHEADER header;
    union {
        RAWKEYBOARD keyboard;
    } data;
};
// Registers (or with RIDEV_REMOVE and no target, removes) the devices for
// the process: keyboard input then arrives as WM_INPUT at the target while
// the target's top-level window is the foreground window (flags 0). A new
// registration of a device replaces the one before.
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);
// Copies the record of a WM_INPUT lParam: header and keyboard data. Returns
// the bytes copied, or (UINT)-1 with the last error set for an unknown
// handle or a buffer that is too small (then *size is the size needed).
UINT GetRawInputData(HRAWINPUT input, UINT command, LPVOID data, UINT* size, UINT headerSize);
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;
// Scan codes (0xE0nn for the E0 ones) to side-specific keys and keys to
// their scan codes, for the modifier keys and the keys the key engine uses.
UINT MapVirtualKeyW(UINT code, UINT mapType);

namespace platform {
// Makes a window for the host program and tests, owned by the calling
// thread: a visible child of parent, or a visible top-level window when
// parent is null.
HWND CreateStandInWindow(const wchar_t* className, const wchar_t* text, HWND parent);
// A visible top-level pop-up owned by owner (a dialog of that window).
HWND CreateStandInOwnedWindow(const wchar_t* className, const wchar_t* text, HWND owner);
// Destroys the window, its children and the windows it owns.
void DestroyStandInWindow(HWND window);
// The handle of a Qt widget's top-level window, registered on first use
// (class name: the widget's class, text: its title; destroyed with it). Call
// on the application thread. With a running QApplication the foreground and
// focus windows follow the application's active window.
HWND WindowForWidget(QWidget* widget);

// Runs everything queued: input events through the low-level hooks, then
// the calling thread's window messages through the thread hooks to their
// windows, until nothing is left. Call on the UI thread; a call from inside
// a hook returns at once (events are never delivered re-entrantly). With a
// QCoreApplication, queuing input schedules this on the application thread.
void PumpInput();
} // namespace platform
