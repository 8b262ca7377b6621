// Messages sent to windows: the subclass chains of the common controls
// library in front of each window's own procedure, the answers of that
// procedure (text, icons), hung windows, enumeration of the top-level
// windows, and the record of invalidations and redraws.
#include "pwin_internal.h"
#include "testcontrol_win.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One link in a window's chain, identified by its procedure and id together. Links are shared
// because a delivery works on its own copy of the chain and may still hold a link that has since
// left the window's list.
struct Subclass {
    SUBCLASSPROC procedure;
    UINT_PTR id;
    DWORD_PTR refData;
    // Cleared on removal, which is how a copied chain learns that the link is gone.
    bool installed = true;
};

// State kept per window. Writers create the entry with Extras()[window], while readers use find,
// so a query adds no entry. ExtrasMutex() guards all of it.
struct WindowExtras {
    std::vector<std::shared_ptr<Subclass>> chain; // newest first
    // Index 1 is the icon set with ICON_BIG; any other wParam of WM_SETICON lands in index 0.
    HICON icons[2] = {nullptr, nullptr};
    bool hung = false;
    std::vector<platform::test::PaintRecord> paints;
    std::vector<MSG> sent;
};

// Guards Extras() and blockedSends. It is not recursive, so it must be free while a subclass
// procedure runs: that procedure may call back into functions here that lock it.
std::mutex& ExtrasMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<HWND, WindowExtras>& Extras()
{
    static auto* extras = new std::map<HWND, WindowExtras>;
    return *extras;
}
int blockedSends = 0;

// One run of a chain on this thread.
struct ChainRun {
    HWND window;
    std::vector<std::shared_ptr<Subclass>> chain;
    // Position of the link to try next. It moves on before a link is called, so DefSubclassProc
    // inside that link continues behind it.
    std::size_t next = 0;
    const Subclass* current = nullptr;
};
// Deliveries in progress on this thread, innermost last. The pointers refer to locals of Deliver,
// so each must be popped before its frame ends.
thread_local std::vector<ChainRun*> runs;

LRESULT OwnProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETTEXTLENGTH:
        return GetWindowTextLengthW(window);
    case WM_GETTEXT:
        return GetWindowTextW(window, reinterpret_cast<LPWSTR>(lParam), int(wParam));
    // Swaps the icon and answers with the previous one, null if none was set.
    case WM_SETICON: {
        std::lock_guard<std::mutex> lock(ExtrasMutex());
        HICON& slot = Extras()[window].icons[wParam == ICON_BIG ? 1 : 0];
        const HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return LRESULT(previous);
    }
    // Every message without its own case is recorded and answered with 0. A message that a
    // subclass swallows never gets here, so it is missing from the record.
    default: {
        std::lock_guard<std::mutex> lock(ExtrasMutex());
        Extras()[window].sent.push_back(MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}});
        return 0;
    }
    }
}

// Calls the next installed link, or the window's own procedure once the chain is used up. With
// chain {B, A}, B is called with next at 1; its DefSubclassProc comes back here and calls A with
// next at 2; A's DefSubclassProc then reaches OwnProcedure.
LRESULT RunNext(ChainRun& run, UINT message, WPARAM wParam, LPARAM lParam)
{
    while (run.next < run.chain.size() && !run.chain[run.next]->installed)
        ++run.next;
    if (run.next >= run.chain.size())
        return OwnProcedure(run.window, message, wParam, lParam);
    const std::shared_ptr<Subclass> sub = run.chain[run.next++];
    const Subclass* outer = run.current;
    run.current = sub.get();
    const LRESULT result = sub->procedure(run.window, message, wParam, lParam, sub->id, sub->refData);
    run.current = outer;
    return result;
}

// Copies the chain under the lock and runs the copy without it, so procedures may add or remove
// subclasses during the delivery. A link added meanwhile first takes part in the next delivery. A
// window without an entry goes straight to OwnProcedure.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ChainRun run;
    run.window = window;
    {
        std::lock_guard<std::mutex> lock(ExtrasMutex());
        auto found = Extras().find(window);
        if (found != Extras().end())
            run.chain = found->second.chain;
    }
    runs.push_back(&run);
    // Pops in a destructor so that runs stays balanced even if a procedure throws.
    struct Pop {
        ~Pop() { runs.pop_back(); }
    } pop;
    return RunNext(run, message, wParam, lParam);
}

bool IsHung(HWND window)
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    auto found = Extras().find(window);
    return found != Extras().end() && found->second.hung;
}

} // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A hung window would block the caller for good. Here the send is counted and answered with 0,
    // and nothing is delivered or recorded.
    if (IsHung(window)) {
        std::lock_guard<std::mutex> lock(ExtrasMutex());
        ++blockedSends; // the caller would wait until the window answers
        return 0;
    }
    return Deliver(window, message, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result)
{
    (void)flags;
    (void)timeoutMs;
    // Cleared first so that the failing paths also leave a defined value.
    if (result)
        *result = 0;
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (IsHung(window)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    const LRESULT answer = Deliver(window, message, wParam, lParam);
    if (result)
        *result = DWORD_PTR(answer);
    // The return value reports delivery only; the window's answer, which may itself be 0, travels
    // through result.
    return 1;
}

BOOL EnumWindows(WNDENUMPROC procedure, LPARAM lParam)
{
    if (!procedure) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The handles are collected before any callback runs, since a callback may destroy or reorder
    // windows and so upset a walk by GW_HWNDNEXT.
    std::vector<HWND> order;
    for (HWND at = GetWindow(GetDesktopWindow(), GW_CHILD); at; at = GetWindow(at, GW_HWNDNEXT))
        order.push_back(at);
    for (HWND window : order) {
        // An earlier callback may have destroyed this window.
        if (!IsWindow(window))
            continue;
        if (!procedure(window, lParam))
            break;
    }
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    // A null rect means the whole window. The leading false marks an InvalidateRect record;
    // RedrawWindow stores true there, along with its flags.
    Extras()[window].paints.push_back({false, rect == nullptr, erase != 0, 0});
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    Extras()[window].paints.push_back({true, rect == nullptr && region == nullptr, (flags & RDW_ERASE) != 0, flags});
    return TRUE;
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR refData)
{
    if (!procedure || !IsWindow(window)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the thread that owns the window may subclass it.
    if (platform::detail::WindowThread(window) != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    auto& chain = Extras()[window].chain;
    // A repeated pair of procedure and id replaces only refData and keeps its place in the chain.
    // Since copies share the link, a run that has not reached it yet passes on the new value.
    for (auto& sub : chain) {
        if (sub->procedure == procedure && sub->id == id) {
            sub->refData = refData;
            return TRUE;
        }
    }
    // Inserting at the front makes the newest subclass see a message first.
    chain.insert(chain.begin(), std::make_shared<Subclass>(Subclass{procedure, id, refData}));
    return TRUE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id)
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    auto found = Extras().find(window);
    if (found == Extras().end())
        return FALSE;
    auto& chain = found->second.chain;
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if ((*it)->procedure == procedure && (*it)->id == id) {
            (*it)->installed = false; // a run under way skips it from now on
            chain.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// Meant to be called from a subclass procedure: it continues the innermost run of this thread. If
// there is none, or it belongs to another window, the message goes directly to OwnProcedure.
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (runs.empty() || runs.back()->window != window)
        return OwnProcedure(window, message, wParam, lParam);
    return RunNext(*runs.back(), message, wParam, lParam);
}

namespace platform::detail {

// Delivers without the window and hung checks that SendMessageW makes.
LRESULT DeliverToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Deliver(window, message, wParam, lParam);
}

void ResetSubclassing()
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    for (auto& entry : Extras()) {
        // Runs in progress hold copies of these chains, so clearing the map alone would not stop
        // them from calling the old links.
        for (auto& sub : entry.second.chain)
            sub->installed = false;
    }
    Extras().clear();
    blockedSends = 0;
}

} // namespace platform::detail

namespace platform::test {

int WindowSubclassCount(HWND window)
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    auto found = Extras().find(window);
    return found == Extras().end() ? 0 : int(found->second.chain.size());
}

int AllWindowSubclasses()
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    int count = 0;
    for (const auto& entry : Extras())
        count += int(entry.second.chain.size());
    return count;
}

HICON WindowIcon(HWND window, bool big)
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    auto found = Extras().find(window);
    return found == Extras().end() ? nullptr : found->second.icons[big ? 1 : 0];
}

// Affects SendMessageW and SendMessageTimeoutW, which test the flag before delivering. The window
// need not have an entry yet.
void SetWindowHung(HWND window, bool hung)
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    Extras()[window].hung = hung;
}

int BlockedSends()
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    return blockedSends;
}

std::vector<PaintRecord> WindowPaints(HWND window)
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    auto found = Extras().find(window);
    return found == Extras().end() ? std::vector<PaintRecord>() : found->second.paints;
}

std::vector<MSG> SentMessages(HWND window)
{
    std::lock_guard<std::mutex> lock(ExtrasMutex());
    auto found = Extras().find(window);
    return found == Extras().end() ? std::vector<MSG>() : found->second.sent;
}

} // namespace platform::test
