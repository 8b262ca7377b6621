// Hooks, the input queue, the key state and the delivery of messages to
// windows.
//
// A key event (from the user through test control, or injected with
// keybd_event) waits in the input queue until the input is pumped. It then
// runs through the low-level keyboard hooks, newest hook first; a hook that
// returns non-zero swallows it. An event no hook swallowed changes the key
// state and becomes a key message in the queue of the thread that owns the
// focus window. Retrieving a message (PeekMessageW, or the pump) runs the
// keyboard or mouse thread hooks and then the message hooks; dispatching it
// records it at its window.
#include "pwin_internal.h"
#include "testcontrol_win.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using platform::detail::NowMicros;
using platform::detail::TakeFault;

// Reported when WH_KEYBOARD_LL is requested for a single thread; ErrorText knows the same number.
constexpr DWORD kGlobalOnlyHook = 1429;
// Chains() is indexed directly by hook kind. The highest kind accepted is WH_KEYBOARD_LL (13), so
// a new kind of 16 or more needs a larger value here.
constexpr int kHookKinds = 16;

// ---- hook registry -----------------------------------------------------------

struct Hook {
    HHOOK handle;
    int kind;
    HOOKPROC procedure;
    DWORD threadId; // 0: all threads
    // Atomic because a walk reads it without holding HookMutex() while another thread may be
    // removing the hook.
    std::atomic<bool> installed{true};
};

// Guards the chains and nextHook. It must not be held while a hook runs, since hooks may install
// or remove hooks themselves.
std::mutex& HookMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
// Per kind, newest first. Guarded by HookMutex().
std::array<std::vector<std::shared_ptr<Hook>>, kHookKinds>& Chains()
{
    static auto* chains = new std::array<std::vector<std::shared_ptr<Hook>>, kHookKinds>;
    return *chains;
}
// Grows by 4 per hook and is not rewound by ResetInput, so a stale handle cannot match a hook
// installed later.
std::uintptr_t nextHook = 0x30010;
std::atomic<int> slowHookCalls{0};

// One walk along a chain, on this thread.
struct ChainWalk {
    // A copy of the chain taken when the walk began. The shared pointers keep a hook alive here
    // even after it has been removed from its chain.
    std::vector<std::shared_ptr<Hook>> hooks;
    std::size_t next = 0;
    int kind = 0;
    std::int64_t calleeMicros = 0; // time spent in hooks called from the current one
};
// A stack, since a hook may retrieve a message and so start another walk inside its own.
// CallNextHookEx continues the one on top.
thread_local std::vector<std::unique_ptr<ChainWalk>> walks;

// Calls the next installed hook and measures the time spent in that hook alone. If A takes 50 ms,
// 30 of them inside B through CallNextHookEx, B leaves 30 in calleeMicros; A then counts 50 - 30 =
// 20 ms and leaves 50 for whoever called A.
LRESULT CallNextInWalk(std::size_t walkIndex, int code, WPARAM wParam, LPARAM lParam)
{
    ChainWalk* walk = walks[walkIndex].get();
    // Hooks removed since the copy was made are passed over, so an unhooked procedure is not
    // entered by a walk already under way.
    while (walk->next < walk->hooks.size() && !walk->hooks[walk->next]->installed.load())
        ++walk->next;
    if (walk->next >= walk->hooks.size())
        return 0;
    // The position moves on before the call, so that CallNextHookEx from inside this hook reaches
    // the following one and not the same hook again.
    const std::shared_ptr<Hook> hook = walk->hooks[walk->next++];
    // Set aside because the calling hook may use CallNextHookEx more than once; the times of all
    // those calls are added up for it.
    const std::int64_t outerCallee = walk->calleeMicros;
    walk->calleeMicros = 0;
    const std::int64_t start = NowMicros();
    const LRESULT result = hook->procedure(code, wParam, lParam);
    const std::int64_t elapsed = NowMicros() - start;
    walk = walks[walkIndex].get();
    const std::int64_t own = elapsed - walk->calleeMicros;
    walk->calleeMicros = outerCallee + elapsed;
    // Only counted: the result of a slow hook is still used. The limit is in milliseconds, the
    // measured time in microseconds.
    if (walk->kind == WH_KEYBOARD_LL && own > std::int64_t(platform::test::kLowLevelHookTimeoutMs) * 1000)
        ++slowHookCalls;
    return result;
}

// Runs the chain of a kind for a message of thread forThread (0: only hooks
// for all threads see it... and thread hooks of no one). Returns the first
// hook's result, 0 without hooks. No lock is held while hooks run.
LRESULT RunChain(int kind, DWORD forThread, int code, WPARAM wParam, LPARAM lParam)
{
    auto walk = std::make_unique<ChainWalk>();
    walk->kind = kind;
    {
        // The lock covers only the copying. A hook installed after this point is first seen by the
        // next walk.
        std::lock_guard<std::mutex> lock(HookMutex());
        for (const auto& hook : Chains()[std::size_t(kind)]) {
            if (hook->threadId == 0 || hook->threadId == forThread)
                walk->hooks.push_back(hook);
        }
    }
    if (walk->hooks.empty())
        return 0;
    walks.push_back(std::move(walk));
    const std::size_t index = walks.size() - 1;
    // Takes the walk off the stack on every way out, exceptions included. Without it a later
    // CallNextHookEx would continue a walk that has ended.
    struct Pop {
        ~Pop() { walks.pop_back(); }
    } pop;
    return CallNextInWalk(index, code, wParam, lParam);
}

// ---- key state -----------------------------------------------------------------

std::array<std::atomic<BYTE>, 256> asyncState{};   // 0x80 down
std::array<std::atomic<BYTE>, 256> messageState{}; // 0x80 down, 0x01 toggled

// Codes outside 0 to 255 count as up instead of indexing past the table.
bool AsyncDown(int vk)
{
    return vk >= 0 && vk < 256 && (asyncState[std::size_t(vk)].load() & 0x80);
}

// Roughly the reverse of SideOf: the low-level hooks see VK_LSHIFT, while the key message posted
// afterwards carries VK_SHIFT.
int GenericOf(int vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// The side-specific code the low-level hooks see for a generic modifier.
int SideOf(int vk, DWORD scan, bool extended)
{
    switch (vk) {
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return vk;
    }
}

// Changes the down bit in one atomic step and leaves the toggle bit as it was.
void SetDown(std::array<std::atomic<BYTE>, 256>& table, int vk, bool down)
{
    auto& entry = table[std::size_t(vk & 0xFF)];
    if (down)
        entry.fetch_or(0x80);
    else
        entry.fetch_and(BYTE(~0x80));
}

// Derives the generic key from its two sides, so releasing left Shift while right Shift is held
// leaves VK_SHIFT down.
void UpdateGeneric(std::array<std::atomic<BYTE>, 256>& table, int generic, int left, int right)
{
    const bool down = (table[std::size_t(left)].load() & 0x80) || (table[std::size_t(right)].load() & 0x80);
    SetDown(table, generic, down);
}

// Records a key that no low-level hook swallowed in both tables. The async table holds only down
// bits; toggles live in messageState.
void ApplyKey(int vk, bool up)
{
    // Must be read before the loop below overwrites the down bit, or every press would look like a
    // repeat.
    const bool wasDown = AsyncDown(vk);
    for (auto* table : {&asyncState, &messageState}) {
        SetDown(*table, vk, !up);
        UpdateGeneric(*table, VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        UpdateGeneric(*table, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        UpdateGeneric(*table, VK_MENU, VK_LMENU, VK_RMENU);
    }
    // Only the first down event toggles, not auto-repeat. Caps Lock goes from 0x00 to 0x81 when
    // pressed, stays 0x81 on repeats, and is 0x01 after release; the next press makes it 0x80.
    if (!up && !wasDown) {
        messageState[std::size_t(vk)].fetch_xor(0x01);
        const int generic = GenericOf(vk);
        if (generic != vk)
            messageState[std::size_t(generic)].fetch_xor(0x01);
    }
}

// ---- input queue ---------------------------------------------------------------

struct InputEvent {
    // Selects which group of fields below is meaningful; time is used by both.
    bool mouse = false;
    // keys
    int vk = 0; // as the low-level hooks see it
    DWORD scan = 0;
    DWORD flags = 0; // LLKHF_*
    ULONG_PTR extraInfo = 0;
    DWORD time = 0;
    // mouse
    HWND window = nullptr;
    UINT message = 0;
    POINT pt{0, 0};
    DWORD mouseData = 0;
};

// Guards the input queue and the three logs. Hooks reach it through keybd_event, so it must be
// free whenever a hook chain runs.
std::mutex& InputMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
// Guarded by InputMutex().
std::deque<InputEvent>& InputQueue()
{
    static auto* queue = new std::deque<InputEvent>;
    return *queue;
}
// One record per key event that went through the low-level hooks, including the swallowed ones.
std::vector<platform::test::KeyRecord>& KeyLog()
{
    static auto* log = new std::vector<platform::test::KeyRecord>;
    return *log;
}
// The arguments of keybd_event as passed in, before generic modifiers are turned into left or
// right codes.
std::vector<platform::test::InjectedKey>& InjectedLog()
{
    static auto* log = new std::vector<platform::test::InjectedKey>;
    return *log;
}
// Messages that were dispatched, plus key messages that could not be queued for any window; those
// have a null hwnd.
std::vector<MSG>& DeliveredLog()
{
    static auto* log = new std::vector<MSG>;
    return *log;
}

std::atomic<bool> pumpScheduled{false};
std::atomic<QCoreApplication*> pumpScheduledOn{nullptr};

// Asks Qt to run PumpInput later on the application's thread. Without a QCoreApplication nothing
// is scheduled and the input waits for an explicit PumpInput.
void SchedulePump()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // One pending call is enough for any number of events. The application is compared as well
    // because a call queued on an application that is since gone will not run; a new application
    // needs its own.
    if (pumpScheduled.exchange(true) && pumpScheduledOn.load() == app)
        return;
    pumpScheduledOn = app;
    QMetaObject::invokeMethod(
        app,
        [] {
            // Cleared before pumping, so input that arrives during the pump schedules another run.
            // Clearing it afterwards could leave an event waiting with no pump to come.
            pumpScheduled = false;
            platform::PumpInput();
        },
        Qt::QueuedConnection);
}

void Enqueue(const InputEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(InputMutex());
        InputQueue().push_back(event);
    }
    SchedulePump();
}

// Builds the queued form of a key. Releasing an injected extended key gives flags 0x01 | 0x80 |
// 0x10 = 0x91. LLKHF_ALTDOWN is missing here because the state of Alt is known only once earlier
// events have been processed.
InputEvent KeyEvent(int vk, bool up, DWORD scan, bool extended, bool injected, ULONG_PTR extraInfo)
{
    InputEvent event;
    event.vk = SideOf(vk & 0xFF, scan, extended);
    event.scan = scan;
    event.flags = (extended ? LLKHF_EXTENDED : 0) | (up ? LLKHF_UP : 0) | (injected ? LLKHF_INJECTED : 0);
    event.extraInfo = extraInfo;
    // The time of queuing, not of pumping, so a delay in the pump does not show in the time stamp.
    event.time = GetTickCount();
    return event;
}

void RecordDelivered(const MSG& message)
{
    std::lock_guard<std::mutex> lock(InputMutex());
    DeliveredLog().push_back(message);
}

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool IsMouseMessage(UINT message)
{
    return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
}

// Takes one key through hooks, log, key state, raw input and message queue, in that order. The
// event is passed by value because the Alt flag is added to it.
void ProcessKey(InputEvent event)
{
    const bool up = event.flags & LLKHF_UP;
    const bool isAlt = GenericOf(event.vk) == VK_MENU;
    // The tables do not yet include this event, so for Alt itself the answer comes from the event:
    // down on press, up on release.
    const bool altDown = isAlt ? !up : AsyncDown(VK_MENU);
    if (altDown)
        event.flags |= LLKHF_ALTDOWN;
    const bool ctrlDown = AsyncDown(VK_CONTROL) || GenericOf(event.vk) == VK_CONTROL;
    // Chooses between WM_SYSKEY and WM_KEY messages. Alt+X is a system key, so are Alt alone (its
    // release too) and F10, but Ctrl+Alt+X is an ordinary WM_KEYDOWN.
    const bool system = !ctrlDown && (altDown || isAlt || event.vk == VK_F10);
    const UINT message = up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);

    // Hooks get a pointer to this local copy, valid only during the call. What a hook writes into
    // it is seen by older hooks, but not by the log or the message below, which use event.
    KBDLLHOOKSTRUCT data{DWORD(event.vk), event.scan, event.flags, event.time, event.extraInfo};
    // Runs before ApplyKey, so a hook that asks GetAsyncKeyState about this key gets its state
    // before the event.
    const LRESULT result = RunChain(WH_KEYBOARD_LL, 0, HC_ACTION, message, reinterpret_cast<LPARAM>(&data));
    const bool swallowed = result != 0;
    {
        std::lock_guard<std::mutex> lock(InputMutex());
        KeyLog().push_back({DWORD(event.vk), event.scan, event.flags, event.time, event.extraInfo, swallowed});
    }
    // A swallowed key leaves both state tables untouched and produces neither raw input nor a
    // message. Swallowing only the release therefore leaves the key down.
    if (swallowed)
        return;

    // Read before ApplyKey, because bit 30 of the message tells whether the key was already down.
    const bool wasDown = AsyncDown(event.vk);
    ApplyKey(event.vk, up);

    // The lParam layout of key messages: repeat count 1 in the low word, scan code in bits 16 to
    // 23, then extended (24), Alt (29), previously down (30) and release (31). Releasing scan code
    // 0x1E gives 0xC01E0001.
    LPARAM keyData = 1 | LPARAM((event.scan & 0xFF) << 16);
    if (event.flags & LLKHF_EXTENDED)
        keyData |= LPARAM(1) << 24;
    if (altDown && system)
        keyData |= LPARAM(1) << 29;
    if (wasDown || up)
        keyData |= LPARAM(1) << 30;
    if (up)
        keyData |= LPARAM(1) << 31;
    // Sent before the focus window is looked up, so raw input does not depend on the key message
    // finding a target.
    platform::detail::DeliverRawKeyboard(SideOf(event.vk, event.scan, event.flags & LLKHF_EXTENDED), event.scan,
                                         event.flags & LLKHF_EXTENDED, up);
    const HWND target = platform::detail::FocusWindowAnyThread();
    MSG posted{target, message, WPARAM(GenericOf(event.vk)), LPARAM(std::uint32_t(keyData)), event.time, {0, 0}};
    const DWORD thread = platform::detail::WindowThread(target);
    // No focus window, no owning thread or a refused post: the key is logged with a null window
    // instead of vanishing, so DeliveredMessages(nullptr) still shows it.
    if (!target || !thread || !platform::detail::PostToThread(thread, posted)) {
        posted.hwnd = nullptr;
        RecordDelivered(posted); // reached no window
    }
}

// Mouse events pass no low-level hook. The button state changes first, even when the window turns
// out to be unknown; WH_MOUSE hooks run later, when the message is retrieved.
void ProcessMouse(const InputEvent& event)
{
    switch (event.message) {
    case WM_LBUTTONDOWN: SetDown(asyncState, VK_LBUTTON, true); SetDown(messageState, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetDown(asyncState, VK_LBUTTON, false); SetDown(messageState, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: SetDown(asyncState, VK_RBUTTON, true); SetDown(messageState, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetDown(asyncState, VK_RBUTTON, false); SetDown(messageState, VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: SetDown(asyncState, VK_MBUTTON, true); SetDown(messageState, VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetDown(asyncState, VK_MBUTTON, false); SetDown(messageState, VK_MBUTTON, false); break;
    default: break;
    }
    const DWORD thread = platform::detail::WindowThread(event.window);
    // Unlike a key without a target, such an event is dropped without a log entry.
    if (!thread)
        return;
    // The high word carries the wheel movement; the low word stays zero. A movement of 120 arrives
    // as 0x00780000.
    const WPARAM wParam = event.message == WM_MOUSEWHEEL ? WPARAM(event.mouseData & 0xFFFF0000u) : 0;
    // Packs x into the low and y into the high 16 bits. The masks keep a negative x from spilling
    // into y: (-1, 2) becomes 0x0002FFFF.
    const LPARAM lParam = LPARAM(std::uint32_t((event.pt.x & 0xFFFF) | ((event.pt.y & 0xFFFF) << 16)));
    platform::detail::PostToThread(thread, MSG{event.window, event.message, wParam, lParam, event.time, event.pt});
}

// Takes one event and frees the lock again, so that the hooks run for it can queue further input.
bool PopInput(InputEvent* event)
{
    std::lock_guard<std::mutex> lock(InputMutex());
    if (InputQueue().empty())
        return false;
    *event = InputQueue().front();
    InputQueue().pop_front();
    return true;
}

// Retrieval of one message of the calling thread with the thread hooks.
bool Retrieve(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove, bool windowsOnly)
{
    const DWORD self = GetCurrentThreadId();
    for (;;) {
        // A message discarded by a hook is already out of the queue, so the loop goes on to the
        // next match and returns false only when none is left.
        if (!platform::detail::TakeFromQueue(message, window, filterMin, filterMax, remove, windowsOnly))
            return false;
        const int code = remove ? HC_ACTION : HC_NOREMOVE;
        if (IsKeyMessage(message->message)) {
            // A hook can discard only when the message is being removed. When merely peeking, the
            // message stays queued, and looping would find the same one forever.
            if (RunChain(WH_KEYBOARD, self, code, message->wParam, message->lParam) != 0 && remove)
                continue; // discarded
        } else if (IsMouseMessage(message->message)) {
            MOUSEHOOKSTRUCTEX data{};
            data.pt = message->pt;
            data.hwnd = message->hwnd;
            data.wHitTestCode = 1; // client area
            data.mouseData = message->message == WM_MOUSEWHEEL ? DWORD(message->wParam & 0xFFFF0000u) : 0;
            if (RunChain(WH_MOUSE, self, code, message->message, reinterpret_cast<LPARAM>(&data)) != 0 && remove)
                continue;
        }
        // The result is ignored, so these hooks cannot discard a message. They get the caller's
        // own MSG, though, and may change what the caller receives.
        RunChain(WH_GETMESSAGE, self, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(message));
        return true;
    }
}

// Lets one thread pump at a time, so events are processed in queue order.
std::mutex& PumpMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
// Per thread, so it detects a nested call on the pumping thread while other threads wait for
// PumpMutex().
thread_local bool pumping = false;

} // namespace

// ---- hooks ---------------------------------------------------------------------

HHOOK SetWindowsHookExW(int idHook, HOOKPROC procedure, HINSTANCE module, DWORD threadId)
{
    if (TakeFault("SetWindowsHookExW"))
        return nullptr;
    // Rejects other kinds before idHook is used as an index into the chains.
    if (idHook != WH_KEYBOARD && idHook != WH_GETMESSAGE && idHook != WH_MOUSE && idHook != WH_KEYBOARD_LL) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!procedure) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    if (idHook == WH_KEYBOARD_LL && threadId != 0) {
        SetLastError(kGlobalOnlyHook);
        return nullptr;
    }
    if (idHook != WH_KEYBOARD_LL && threadId == 0 && !module) {
        SetLastError(ERROR_HOOK_NEEDS_HMOD);
        return nullptr;
    }
    // Handle and chain position are assigned under one lock, so a hook nearer the head of its
    // chain also has the higher handle.
    std::lock_guard<std::mutex> lock(HookMutex());
    auto hook = std::make_shared<Hook>();
    hook->handle = reinterpret_cast<HHOOK>(nextHook);
    nextHook += 4;
    hook->kind = idHook;
    hook->procedure = procedure;
    hook->threadId = threadId;
    auto& chain = Chains()[std::size_t(idHook)];
    chain.insert(chain.begin(), hook);
    return hook->handle;
}

// Searches every kind, since the handle alone does not tell the chain. The procedure may still be
// running on another thread when this returns; only calls not yet begun are prevented.
BOOL UnhookWindowsHookEx(HHOOK hook)
{
    if (TakeFault("UnhookWindowsHookEx"))
        return FALSE;
    std::lock_guard<std::mutex> lock(HookMutex());
    for (auto& chain : Chains()) {
        for (auto it = chain.begin(); it != chain.end(); ++it) {
            if ((*it)->handle == hook) {
                (*it)->installed = false; // a walk under way skips it from now on
                chain.erase(it);
                return TRUE;
            }
        }
    }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK /*hook*/, int code, WPARAM wParam, LPARAM lParam)
{
    // Called outside any hook there is no walk to continue, so the answer is 0, as at the end of a
    // chain.
    if (walks.empty())
        return 0;
    return CallNextInWalk(walks.size() - 1, code, wParam, lParam);
}

// ---- keys ------------------------------------------------------------------------

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo)
{
    const InputEvent event = KeyEvent(vk, flags & KEYEVENTF_KEYUP, scan, flags & KEYEVENTF_EXTENDEDKEY, true, extraInfo);
    {
        // The record and the queued event under one lock: the hook sends
        // these on its hot path.
        std::lock_guard<std::mutex> lock(InputMutex());
        InjectedLog().push_back({vk, scan, flags, extraInfo});
        InputQueue().push_back(event);
    }
    SchedulePump();
}

SHORT GetAsyncKeyState(int vk)
{
    // Only the down bit is reported; the low bit is always 0 here.
    return AsyncDown(vk) ? SHORT(0x8000) : SHORT(0);
}

SHORT GetKeyState(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    const BYTE state = messageState[std::size_t(vk)].load();
    // 0x8000 makes the SHORT negative, which is why callers test for < 0. A key that is down and
    // toggled gives 0x8001.
    return SHORT(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

BOOL GetKeyboardState(BYTE* keyState)
{
    if (!keyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each entry is read on its own, so a key processed at the same moment on another thread may
    // be only partly reflected.
    for (std::size_t i = 0; i < 256; ++i)
        keyState[i] = messageState[i].load();
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* keyState)
{
    if (!keyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Keeps just the down and toggle bits. Entries are taken as given; the generic Shift, Ctrl and
    // Alt entries are worked out from their sides again when the next key is applied.
    for (std::size_t i = 0; i < 256; ++i)
        messageState[i] = BYTE(keyState[i] & 0x81);
    return TRUE;
}

// ---- messages ----------------------------------------------------------------------

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (TakeFault("PostMessageW"))
        return FALSE;
    // A null window means the calling thread's own queue, not a broadcast.
    if (!window)
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    const DWORD thread = platform::detail::WindowThread(window);
    if (!thread) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!platform::detail::PostToThread(thread, MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}})) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The false lets messages without a window through as well, whereas PumpInput asks for window
    // messages only.
    return Retrieve(message, window, filterMin, filterMax, removeFlags & PM_REMOVE, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message || !IsKeyMessage(message->message))
        return FALSE;
    // Releases and system keys count as handled but produce no character.
    if (message->message != WM_KEYDOWN)
        return TRUE;
    const int vk = int(message->wParam);
    wchar_t character = 0;
    // Shift and Caps Lock cancel each other: with both active, A gives 'a'; with just one of them,
    // 'A'. Digits are posted unchanged whatever Shift is.
    if (vk >= 'A' && vk <= 'Z')
        character = (GetKeyState(VK_SHIFT) < 0) != ((GetKeyState(VK_CAPITAL) & 1) != 0) ? wchar_t(vk)
                                                                                         : wchar_t(vk - 'A' + 'a');
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE)
        character = wchar_t(vk);
    else if (vk == VK_RETURN)
        character = L'\r';
    if (character && message->hwnd)
        PostMessageW(message->hwnd, WM_CHAR, WPARAM(character), message->lParam);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    // The window may have been destroyed while the message was queued; it is then dropped without
    // being logged.
    if (!message || !message->hwnd || !IsWindow(message->hwnd))
        return 0;
    // Logged before delivery and with the lock released again, so the window's handler can itself
    // queue input or read the logs.
    RecordDelivered(*message);
    return platform::detail::DeliverToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

namespace platform {

void PumpInput()
{
    // Must come before PumpMutex() is locked: the mutex is not recursive, and a nested call would
    // block on its own thread.
    if (pumping)
        return; // called from inside a hook or a delivery: the running pump goes on
    std::lock_guard<std::mutex> pumpLock(PumpMutex());
    pumping = true;
    // Declared after pumpLock and so destroyed first: the flag is cleared before another thread
    // can start pumping.
    struct Done {
        ~Done() { pumping = false; }
    } done;
    // Done before the first key, because ProcessKey sends it to whatever window has the focus at
    // that moment.
    detail::FollowQtActiveWindow();
    // Input comes first, then messages. Handling a message may queue new input, so the passes
    // repeat until one finds both queues empty.
    for (;;) {
        bool worked = false;
        InputEvent event;
        while (PopInput(&event)) {
            worked = true;
            if (event.mouse)
                ProcessMouse(event);
            else
                ProcessKey(event);
        }
        MSG message;
        // Takes only messages that belong to a window; thread messages stay queued for
        // PeekMessageW.
        while (Retrieve(&message, nullptr, 0, 0, true, true)) {
            worked = true;
            DispatchMessageW(&message);
        }
        if (!worked)
            return;
    }
}

namespace detail {

void ResetInput()
{
    {
        // Hooks are marked as removed before the chains are emptied, so a walk still running
        // elsewhere skips them.
        std::lock_guard<std::mutex> lock(HookMutex());
        for (auto& chain : Chains()) {
            for (auto& hook : chain)
                hook->installed = false;
            chain.clear();
        }
    }
    std::lock_guard<std::mutex> lock(InputMutex());
    InputQueue().clear();
    KeyLog().clear();
    InjectedLog().clear();
    DeliveredLog().clear();
    for (std::size_t i = 0; i < 256; ++i) {
        asyncState[i] = 0;
        messageState[i] = 0;
    }
    slowHookCalls = 0;
    // A pump already queued in Qt still runs; it then handles whatever has been queued since, or
    // nothing.
    pumpScheduled = false;
}

} // namespace detail

namespace test {

// Acts as the user's keyboard: no LLKHF_INJECTED flag, no extra information and no entry in the
// injected log. Hooks and key state see the event only when the input is pumped.
void SendKey(int vk, bool up, DWORD scan, bool extended)
{
    Enqueue(KeyEvent(vk, up, scan, extended, false, 0));
}

void PressKey(int vk)
{
    SendKey(vk, false);
}

void ReleaseKey(int vk)
{
    SendKey(vk, true);
}

void TapKey(int vk)
{
    SendKey(vk, false);
    SendKey(vk, true);
}

// Names the target window directly; neither the focus nor the position decides where the message
// goes.
void SendMouse(HWND window, UINT message, POINT pt, DWORD mouseData)
{
    InputEvent event;
    event.mouse = true;
    event.window = window;
    event.message = message;
    event.pt = pt;
    event.mouseData = mouseData;
    event.time = GetTickCount();
    Enqueue(event);
}

std::size_t PendingInput()
{
    std::lock_guard<std::mutex> lock(InputMutex());
    return InputQueue().size();
}

// Writes the state at once, without hooks, logs or messages. Sides and generic keys are set
// separately: VK_LSHIFT alone leaves VK_SHIFT as it was, and VK_SHIFT alone is cleared when the
// next key is applied, since neither side is down.
void SetKeyDown(int vk, bool down)
{
    if (vk < 0 || vk > 255)
        return;
    SetDown(asyncState, vk, down);
    SetDown(messageState, vk, down);
}

// Only messageState has a toggle bit, so GetAsyncKeyState is not affected.
void SetKeyToggled(int vk, bool toggled)
{
    if (vk < 0 || vk > 255)
        return;
    if (toggled)
        messageState[std::size_t(vk)].fetch_or(0x01);
    else
        messageState[std::size_t(vk)].fetch_and(BYTE(~0x01));
}

std::vector<KeyRecord> ProcessedKeys()
{
    std::lock_guard<std::mutex> lock(InputMutex());
    return KeyLog();
}

std::vector<InjectedKey> InjectedKeys()
{
    std::lock_guard<std::mutex> lock(InputMutex());
    return InjectedLog();
}

// Leaves the delivered messages alone; ClearDeliveredMessages empties those.
void ClearKeyLogs()
{
    std::lock_guard<std::mutex> lock(InputMutex());
    KeyLog().clear();
    InjectedLog().clear();
}

int SlowHookCalls()
{
    return slowHookCalls.load();
}

// Counts the hooks of this kind for all threads together; an unknown kind gives 0.
int InstalledHooks(int idHook)
{
    if (idHook < 0 || idHook >= kHookKinds)
        return 0;
    std::lock_guard<std::mutex> lock(HookMutex());
    return int(Chains()[std::size_t(idHook)].size());
}

std::vector<MSG> DeliveredMessages(HWND window)
{
    std::lock_guard<std::mutex> lock(InputMutex());
    // Null returns the whole log, including keys that reached no window.
    if (!window)
        return DeliveredLog();
    std::vector<MSG> result;
    for (const MSG& message : DeliveredLog()) {
        if (message.hwnd == window)
            result.push_back(message);
    }
    return result;
}

void ClearDeliveredMessages()
{
    std::lock_guard<std::mutex> lock(InputMutex());
    DeliveredLog().clear();
}

} // namespace test

} // namespace platform
