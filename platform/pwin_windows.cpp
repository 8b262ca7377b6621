// The window registry: handles with class name, text, parent, owner, styles
// and placement; the foreground and focus windows; Qt top-level widgets.
#include "pwin_internal.h"
#include "testcontrol_win.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The last error that GetWindowLongPtrW and SetLongInRegistry give for an index other than
// GWL_STYLE and GWL_EXSTYLE.
constexpr DWORD kInvalidIndex = 1413;

// One registry entry. A window sits in exactly one z-order list: its parent's children when it has
// a parent, otherwise TopLevel(). Parent and owner are not set together; CreateLocked and
// SetParent drop the owner of a window that has a parent. Visibility, the enabled state and
// minimized or maximized are kept as bits of style, not as separate fields.
struct Window {
    std::wstring className;
    std::wstring text;
    HWND parent = nullptr;
    HWND owner = nullptr;
    LONG style = 0;
    LONG exStyle = 0;
    RECT rect{0, 0, 640, 480};
    UINT showCmd = SW_SHOWNORMAL;
    // The thread that created the entry. GetFocus, GetActiveWindow and SetFocus compare it with
    // the caller's thread.
    DWORD thread = 0;
    DWORD process = 0;
    std::vector<HWND> children; // in z order, topmost first
    // Set by WindowForWidget. When the application has no active Qt window, only entries with this
    // flag lose the foreground and focus.
    bool fromQt = false;
};

// Everything below is guarded by RegistryMutex().
std::mutex& RegistryMutex()
{
    // Allocated once and not freed, so a widget destroyed while the process shuts down can still
    // lock it. The mutex is not recursive: code that holds it must not call a function that takes
    // it again.
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<HWND, Window>& Windows()
{
    static auto* windows = new std::map<HWND, Window>;
    return *windows;
}
std::vector<HWND>& TopLevel() // z order, topmost first
{
    static auto* order = new std::vector<HWND>;
    return *order;
}
// The next handle value, advanced by 2 for each window. Values are not reused, not even after
// ResetWindows, so a stale handle can't come to mean a newer window. The desktop's handle lies
// below the starting value and is never given out.
std::uintptr_t nextWindow = 0x20010;
HWND foreground = nullptr;
HWND focus = nullptr;

// The desktop is a window of its own that is never in the registry.
HWND__* const kDesktop = reinterpret_cast<HWND__*>(std::uintptr_t(0x10010));

// Needs the registry lock. The pointer leads into a std::map, so it survives inserting or erasing
// other windows and dies only with its own entry. Null and the desktop give nullptr, and the last
// error is left alone.
Window* FindLocked(HWND window)
{
    auto found = Windows().find(window);
    return found == Windows().end() ? nullptr : &found->second;
}

// FindLocked for the public calls that must report a bad handle. The desktop fails here too, so a
// function that accepts it has to test for kDesktop first.
Window* FindOrFail(HWND window)
{
    Window* found = FindLocked(window);
    if (!found)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return found;
}

// Climbs parent links but not owner links, so an owned dialog is its own root. A handle that is
// not registered comes back unchanged, so the result is not proof that the window exists.
HWND RootLocked(HWND window)
{
    while (Window* w = FindLocked(window)) {
        if (!w->parent)
            return window;
        window = w->parent;
    }
    return window;
}

// A window counts as within itself. SetParent relies on that to refuse a window as its own parent,
// and the focus checks rely on it to cover the window as well as its descendants. A null window is
// within nothing.
bool IsWithinLocked(HWND window, HWND ancestor)
{
    for (HWND at = window; at; at = FindLocked(at) ? FindLocked(at)->parent : nullptr) {
        if (at == ancestor)
            return true;
    }
    return false;
}

// The handle is put in front even if it was not in the list, so callers must pass a registered
// window without a parent: SetForegroundWindow looks up each entry of this list and uses the
// result without a test.
void RaiseLocked(HWND topLevel)
{
    auto& order = TopLevel();
    auto found = std::find(order.begin(), order.end(), topLevel);
    if (found != order.end())
        order.erase(found);
    order.insert(order.begin(), topLevel);
}

// Adds an entry for the calling thread and process. An unknown parent or owner fails before a
// handle is used up, and so does the desktop; a window on the desktop is made with a null parent.
HWND CreateLocked(const wchar_t* className, const wchar_t* text, HWND parent, HWND owner, LONG style)
{
    if ((parent && !FindLocked(parent)) || (owner && !FindLocked(owner))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND handle = reinterpret_cast<HWND>(nextWindow);
    nextWindow += 2;
    Window window;
    window.className = className ? className : L"";
    window.text = text ? text : L"";
    window.parent = parent;
    // Owners are stored as root windows: with a child C of top-level T passed as owner, T is
    // recorded. A parent takes precedence and leaves the owner empty.
    window.owner = parent ? nullptr : (owner ? RootLocked(owner) : nullptr);
    window.style = style;
    window.thread = GetCurrentThreadId();
    window.process = GetCurrentProcessId();
    Windows()[handle] = window;
    // A new child goes to the bottom of its parent's z order, while a new top-level window goes to
    // the front.
    if (parent)
        FindLocked(parent)->children.push_back(handle);
    else
        TopLevel().insert(TopLevel().begin(), handle);
    return handle;
}

void DestroyLocked(HWND handle, std::vector<QPointer<QObject>>* filters);

// Qt widgets registered as windows, each with the object that keeps the
// window's text, visibility and enabled flag in step with the widget.
struct QtWindow {
    // Becomes null by itself once the widget is gone, so ApplyToQtWidget can tell a dead widget
    // from a live one.
    QPointer<QWidget> widget;
    QPointer<QObject> watcher;
};
std::map<HWND, QtWindow>& QtWindows()
{
    static auto* windows = new std::map<HWND, QtWindow>;
    return *windows;
}

// Removes a window after its descendants and the windows it owns, so no entry is left with a
// parent or owner that no longer exists. Watchers of Qt windows go into filters for deletion once
// the lock is released; with null filters they are left to the widgets that are their QObject
// parents.
void DestroyLocked(HWND handle, std::vector<QPointer<QObject>>* filters)
{
    Window* window = FindLocked(handle);
    if (!window)
        return;
    // A copy, because each recursive call erases the child from this window's own list while the
    // loop runs.
    const std::vector<HWND> children = window->children;
    for (HWND child : children)
        DestroyLocked(child, filters);
    // The owned windows are collected first, since destroying one erases from the map being
    // walked. If one of them has already gone along with another, its own call finds no entry and
    // returns.
    std::vector<HWND> owned;
    for (const auto& entry : Windows()) {
        if (entry.second.owner == handle)
            owned.push_back(entry.first);
    }
    for (HWND w : owned)
        DestroyLocked(w, filters);
    window = FindLocked(handle);
    if (window->parent) {
        auto& siblings = FindLocked(window->parent)->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    auto& order = TopLevel();
    order.erase(std::remove(order.begin(), order.end(), handle), order.end());
    if (foreground == handle)
        foreground = nullptr;
    if (focus == handle)
        focus = nullptr;
    auto qt = QtWindows().find(handle);
    if (qt != QtWindows().end()) {
        if (filters)
            filters->push_back(qt->second.watcher);
        QtWindows().erase(qt);
    }
    Windows().erase(handle);
}

// Returns the characters copied without the terminator, and cuts long text to fit. Text of 5
// characters with bufferMax 4 gives min(5, 3) = 3: three characters, then the terminator at index
// 3. With bufferMax 1 the result is an empty string and 0.
int CopyText(const std::wstring& text, LPWSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const int count = std::min<int>(int(text.size()), bufferMax - 1);
    std::wmemcpy(buffer, text.data(), std::size_t(count));
    buffer[count] = L'\0';
    return count;
}

// Needs the lock and a registered window. The foreground is always set to the root, so passing a
// child brings its whole top-level window forward.
void SetForegroundLocked(HWND window)
{
    const HWND root = RootLocked(window);
    foreground = root;
    RaiseLocked(root);
    const Window* w = FindLocked(root);
    // Focus already inside this root stays on its control. Otherwise it moves to the root itself,
    // or to nothing when the root is disabled.
    if (!focus || !IsWithinLocked(focus, root))
        focus = (w && !(w->style & WS_DISABLED)) ? root : nullptr;
}

// Callers run this after releasing the registry lock. A watcher already deleted along with its
// widget reads as null and is passed over.
void DeleteWatchers(std::vector<QPointer<QObject>>& watchers)
{
    for (auto& watcher : watchers) {
        if (!watcher)
            continue;
        // A QObject may be deleted directly only on the thread it lives on; elsewhere deleteLater
        // leaves the deletion to that thread's event loop.
        if (watcher->thread() == QThread::currentThread())
            delete watcher.data();
        else
            watcher->deleteLater();
    }
}

// Keeps a registered widget's window in step with the widget.
class WidgetWatcher : public QObject {
public:
    // The widget is the QObject parent, so the watcher cannot outlive it. The handle may outlive
    // its registry entry, which is why eventFilter looks it up for each event.
    WidgetWatcher(HWND window, QWidget* widget) : QObject(widget), window_(window) {}

    // Copies state from the widget to the registry, never the other way, and always returns false
    // so that the widget still handles the event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // Taken on each event, so a thread that holds the lock must not show, hide, enable or
        // retitle a registered widget: the event would come back here and wait for itself.
        std::lock_guard<std::mutex> lock(RegistryMutex());
        Window* window = FindLocked(window_);
        // The window can be unregistered while its watcher still waits for deletion.
        if (!window)
            return false;
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            window->text = widget->windowTitle().toStdWString();
            break;
        case QEvent::Show:
            window->style |= WS_VISIBLE;
            break;
        case QEvent::Hide:
            window->style &= ~WS_VISIBLE;
            break;
        case QEvent::EnabledChange:
            if (widget->isEnabled())
                window->style &= ~WS_DISABLED;
            else
                window->style |= WS_DISABLED;
            break;
        default:
            break;
        }
        return false;
    }

private:
    HWND window_;
};

// Carries Qt's active window over to the registry. It takes the lock itself, so it must be called
// with the registry unlocked.
void OnQtActiveWindowChanged()
{
    QWidget* active = QApplication::activeWindow();
    if (active) {
        // May register the widget and locks the registry to do so, hence the call before the lock
        // below. The entry is looked up again afterwards because the lock was free in between.
        const HWND window = platform::WindowForWidget(active);
        std::lock_guard<std::mutex> lock(RegistryMutex());
        if (FindLocked(window))
            SetForegroundLocked(window);
        return;
    }
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* front = FindLocked(foreground);
    if (front && front->fromQt) {
        foreground = nullptr;
        if (focus && FindLocked(focus) && FindLocked(focus)->fromQt)
            focus = nullptr;
    }
}

// Sees every window activation of the application.
class ActivationWatcher : public QObject {
public:
    explicit ActivationWatcher(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // isWidgetType must come first, since the filter sits on the application and sees events
        // of objects that are not widgets, for which the cast would be invalid. isWindow leaves
        // out child widgets, which Qt also sends these events.
        if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            OnQtActiveWindowChanged();
        return false;
    }
};

// What a change of a registered Qt window asks of its widget.
enum class QtChange { Styles, Show, Place };

// Hands a change of a registered Qt window's styles (frame and caption,
// topmost, transparent for input), show state or placement to its widget,
// so that the screen shows what the registry says. Only the hints whose
// bits changed are touched. Runs on the widget's thread with the registry
// unlocked (the widget's own events lock it).
void ApplyToQtWidget(HWND handle, QtChange change, LONG oldStyle = 0, LONG oldExStyle = 0, int showCommand = 0)
{
    // Copies of the widget pointer and the registry values are taken under the lock and used after
    // it. A window without a live Qt widget ends the call here, so callers can pass any handle.
    QPointer<QWidget> widget;
    LONG style = 0;
    LONG exStyle = 0;
    RECT rect{};
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto qt = QtWindows().find(handle);
        const Window* w = FindLocked(handle);
        if (qt == QtWindows().end() || !qt->second.widget || !w)
            return;
        widget = qt->second.widget;
        style = w->style;
        exStyle = w->exStyle;
        rect = w->rect;
    }
    // Captures by value because the call may run later on another thread, after this function has
    // returned. The widget can be deleted before then, so the QPointer is tested again inside.
    auto apply = [widget, change, oldStyle, oldExStyle, style, exStyle, rect, showCommand]() {
        if (!widget)
            return;
        switch (change) {
        case QtChange::Styles: {
            Qt::WindowFlags flags = widget->windowFlags();
            const Qt::WindowFlags before = flags;
            const LONG frame = WS_CAPTION | WS_THICKFRAME;
            // XOR leaves only the bits that changed. The widget turns frameless only when both
            // caption and thick frame are gone: dropping WS_THICKFRAME alone leaves WS_CAPTION
            // set, so the flag stays off and the test below ends the call.
            if ((oldStyle ^ style) & frame)
                flags.setFlag(Qt::FramelessWindowHint, !(style & frame));
            if ((oldExStyle ^ exStyle) & WS_EX_TOPMOST)
                flags.setFlag(Qt::WindowStaysOnTopHint, (exStyle & WS_EX_TOPMOST) != 0);
            if ((oldExStyle ^ exStyle) & WS_EX_TRANSPARENT)
                flags.setFlag(Qt::WindowTransparentForInput, (exStyle & WS_EX_TRANSPARENT) != 0);
            // Setting the flags hides the widget, so a change that makes no difference to Qt must
            // not get that far.
            if (flags == before)
                return;
            // Read before the flags are set, because afterwards the widget is hidden and may have
            // lost its state and geometry.
            const bool shown = widget->isVisible();
            const Qt::WindowStates states = widget->windowState();
            const QRect geometry = widget->geometry();
            widget->setWindowFlags(flags); // hides the widget
            widget->setGeometry(geometry);
            if (shown) {
                widget->setWindowState(states);
                widget->show();
            }
            if (exStyle & WS_EX_TOPMOST)
                widget->raise();
            return;
        }
        case QtChange::Show: {
            // The name of a dynamic property on the widget that holds its geometry from before it
            // was maximized. It is written only when the widget is not maximized yet, so
            // maximizing twice does not replace the normal size with the full one.
            const char* normal = "platformNormalGeometry";
            switch (showCommand) {
            case SW_HIDE:
                widget->hide();
                return;
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
                widget->showMinimized();
                return;
            case SW_SHOWMAXIMIZED: {
                // The work area of its screen, also without a window manager
                // that would do it.
                if (!widget->isMaximized())
                    widget->setProperty(normal, widget->geometry());
                QScreen* screen = widget->screen();
                widget->showMaximized();
                if (screen)
                    widget->setGeometry(screen->availableGeometry());
                return;
            }
            case SW_SHOWNORMAL:
            case SW_RESTORE: {
                widget->showNormal();
                const QVariant saved = widget->property(normal);
                // Put back after showNormal, so the saved rectangle has the last word. Setting an
                // invalid QVariant removes the property, and a later restore without a maximize in
                // between leaves the geometry to Qt.
                if (saved.isValid()) {
                    widget->setGeometry(saved.toRect());
                    widget->setProperty(normal, QVariant());
                }
                return;
            }
            case SW_SHOW:
            case SW_SHOWNA:
            case SW_SHOWNOACTIVATE:
                widget->show();
                return;
            // ShowInRegistry accepts the same set of commands and turns others down before this is
            // reached.
            default:
                return;
            }
        }
        case QtChange::Place: {
            // The registry's rectangle is the frame's.
            const int frameWidth = widget->frameGeometry().width() - widget->width();
            const int frameHeight = widget->frameGeometry().height() - widget->height();
            widget->move(int(rect.left), int(rect.top));
            widget->resize(std::max(0, int(rect.right - rect.left) - frameWidth),
                           std::max(0, int(rect.bottom - rect.top) - frameHeight));
            return;
        }
        }
    };
    // On the widget's own thread the change is done on return. From another thread it is queued,
    // since widgets may be used only on their thread, and the caller goes on before the screen has
    // changed.
    if (QThread::currentThread() == widget->thread())
        apply();
    else
        QMetaObject::invokeMethod(widget.data(), apply, Qt::QueuedConnection);
}

} // namespace

// ---- foreground, focus ------------------------------------------------------

HWND GetForegroundWindow()
{
    // Before the lock, because the first call on the application thread may already record an
    // active window, which locks the registry.
    platform::detail::FollowQtActiveWindow();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return foreground;
}

// Fails only for a window that is not registered. Handles to be told are gathered under the lock
// and the messages posted after its release.
BOOL SetForegroundWindow(HWND window)
{
    platform::detail::FollowQtActiveWindow();
    std::vector<HWND> deactivated;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        if (!FindOrFail(window))
            return FALSE;
        const Window* before = FindLocked(foreground);
        // Kept as a number, since the foreground changes on the next line. Zero stands for no
        // previous foreground window, and then no message is sent.
        const DWORD previousProcess = before ? before->process : 0;
        SetForegroundLocked(window);
        const Window* after = FindLocked(foreground);
        // The application that loses the foreground hears of it on its
        // top-level windows.
        if (previousProcess && after && after->process != previousProcess) {
            // If the foreground goes from a window of process 10 to one of process 20, each
            // top-level window of process 10 gets WM_ACTIVATEAPP with FALSE. A change within one
            // process sends nothing.
            for (HWND top : TopLevel()) {
                if (FindLocked(top)->process == previousProcess)
                    deactivated.push_back(top);
            }
        }
    }
    for (HWND top : deactivated)
        PostMessageW(top, WM_ACTIVATEAPP, FALSE, 0);
    return TRUE;
}

// The foreground window as seen by the calling thread: null when another thread created it.
// GetFocus limits the focus window in the same way.
HWND GetActiveWindow()
{
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindLocked(foreground);
    return (w && w->thread == self) ? foreground : nullptr;
}

HWND GetFocus()
{
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindLocked(focus);
    return (w && w->thread == self) ? focus : nullptr;
}

// Returns the window that had the focus, whichever thread it belongs to. That can be null on
// success as well, so null alone doesn't show a failure.
HWND SetFocus(HWND window)
{
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const HWND previous = focus;
    // Null clears the focus but leaves the foreground window and the z order as they are.
    if (!window) {
        focus = nullptr;
        return previous;
    }
    Window* w = FindOrFail(window);
    if (!w)
        return nullptr;
    if (w->thread != self) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // One disabled window anywhere up the parent chain refuses the focus. Lookups need no null
    // test here, because DestroyLocked removes children before their parent and so each parent
    // link leads to a live entry.
    for (HWND at = window; at; at = FindLocked(at)->parent) {
        if (FindLocked(at)->style & WS_DISABLED) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    // Focus on a child also brings its top-level window to the foreground and to the front, so
    // focus lies within the foreground window.
    const HWND root = RootLocked(window);
    foreground = root;
    RaiseLocked(root);
    focus = window;
    return previous;
}

// ---- tree ---------------------------------------------------------------------

HWND GetDesktopWindow()
{
    return kDesktop;
}

// Falls back to the owner for a top-level window. Null with no error set means that the window has
// neither.
HWND GetParent(HWND window)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    if (!w)
        return nullptr;
    return w->parent ? w->parent : w->owner;
}

// Moves a window between z-order lists and keeps its style, owner and the foreground in line with
// its new place.
HWND SetParent(HWND child, HWND newParent)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Window* w = FindOrFail(child);
    if (!w)
        return nullptr;
    // The desktop is not in the registry, so it is turned into null, the registry's form of "top
    // level", before the lookup that would reject it.
    if (newParent == kDesktop)
        newParent = nullptr;
    if (newParent && !FindOrFail(newParent))
        return nullptr;
    // Refuses a loop in the parent links, which would keep RootLocked climbing for ever. With B a
    // child of A, SetParent(A, B) climbs from B to A, meets the child and fails.
    if (newParent && IsWithinLocked(newParent, child)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A top-level window reports the desktop, so null is returned only for a failure.
    const HWND previous = w->parent ? w->parent : kDesktop;
    // The old parent decides which list holds the window, so it has to be unlinked before
    // w->parent is overwritten.
    if (w->parent) {
        auto& siblings = FindLocked(w->parent)->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    } else {
        auto& order = TopLevel();
        order.erase(std::remove(order.begin(), order.end(), child), order.end());
    }
    w->parent = newParent;
    if (newParent) {
        w->style = (w->style | WS_CHILD) & ~WS_POPUP;
        w->owner = nullptr;
        // A moved window goes to the front of its new siblings, unlike one made by CreateLocked,
        // which goes to the back.
        FindLocked(newParent)->children.insert(FindLocked(newParent)->children.begin(), child);
        // The foreground must be a top-level window. Once it becomes a child, the root above its
        // new parent takes over.
        if (foreground == child)
            foreground = RootLocked(newParent);
    } else {
        w->style &= ~WS_CHILD;
        TopLevel().insert(TopLevel().begin(), child);
    }
    return previous;
}

HWND GetAncestor(HWND window, UINT flags)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    if (!w)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        // Owners are left out here, unlike in GetParent; a top-level window has the desktop as its
        // parent.
        return w->parent ? w->parent : kDesktop;
    case GA_ROOT:
        return RootLocked(window);
    // Alternates between climbing to the root and stepping to its owner. For a control C in a
    // dialog D owned by T, the steps are C to D, then D to T, which has no owner and is returned.
    case GA_ROOTOWNER: {
        HWND at = RootLocked(window);
        int guard = 0;
        while (const Window* root = FindLocked(at)) {
            // The limit of 1000 steps ends the climb if parent and owner links together form a
            // loop.
            if (!root->owner || ++guard > 1000)
                break;
            at = RootLocked(root->owner);
        }
        return at;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetWindow(HWND window, UINT command)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const std::vector<HWND>* siblings = nullptr;
    const Window* w = nullptr;
    // The desktop has no entry or siblings, so only GW_CHILD gives a result: the topmost top-level
    // window. Other commands return null without setting an error.
    if (window == kDesktop) {
        if (command == GW_CHILD)
            return TopLevel().empty() ? nullptr : TopLevel().front();
        return nullptr;
    }
    w = FindOrFail(window);
    if (!w)
        return nullptr;
    // Top-level windows are siblings of each other, whatever their owners.
    siblings = w->parent ? &FindLocked(w->parent)->children : &TopLevel();
    switch (command) {
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
        return w->owner;
    case GW_HWNDFIRST:
        return siblings->empty() ? nullptr : siblings->front();
    case GW_HWNDNEXT: {
        auto at = std::find(siblings->begin(), siblings->end(), window);
        // The first test guards the increment, and the second finds the window at the bottom of
        // the z order. Null there is the normal end of a walk, so no error is set.
        if (at == siblings->end() || ++at == siblings->end())
            return nullptr;
        return *at;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// ---- attributes ---------------------------------------------------------------

int GetClassNameW(HWND window, LPWSTR buffer, int bufferMax)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // Answered before the lookup, because the desktop is not in the registry and FindOrFail would
    // reject it.
    if (window == kDesktop)
        return CopyText(L"#32769", buffer, bufferMax);
    const Window* w = FindOrFail(window);
    return w ? CopyText(w->className, buffer, bufferMax) : 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    if (!w) {
        // An unknown window still leaves an empty string, so a caller that ignores the result
        // doesn't read an uninitialized buffer.
        if (buffer && bufferMax > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return CopyText(w->text, buffer, bufferMax);
}

// The full length without the terminator. A buffer for GetWindowTextW needs one more, or the last
// character is cut off.
int GetWindowTextLengthW(HWND window)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    return w ? int(w->text.size()) : 0;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Window* w = FindOrFail(window);
    if (!w)
        return FALSE;
    // Null text counts as empty. For a Qt window the text holds until the widget's title next
    // changes and WidgetWatcher copies it in.
    w->text = text ? text : L"";
    return TRUE;
}

// Uses FindLocked so that asking about a dead handle leaves the last error untouched.
BOOL IsWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return (window == kDesktop || FindLocked(window)) ? TRUE : FALSE;
}

// Looks at the window's own flag only; a disabled parent doesn't count, unlike the parent chain in
// IsWindowVisible.
BOOL IsWindowEnabled(HWND window)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked; FALSE also comes
// back for an unknown window.
BOOL EnableWindow(HWND window, BOOL enable)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Window* w = FindOrFail(window);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // A disabled window can't hold the focus, nor can its descendants. Enabling it again does
        // not bring the focus back.
        if (focus && IsWithinLocked(focus, window))
            focus = nullptr;
    }
    return wasDisabled;
}

BOOL IsWindowVisible(HWND window)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (!FindLocked(window))
        return FALSE;
    // Visible means that the window and every parent above it have WS_VISIBLE, so a shown child of
    // a hidden dialog gives FALSE. Owners play no part.
    for (HWND at = window; at; at = FindLocked(at)->parent) {
        if (!(FindLocked(at)->style & WS_VISIBLE))
            return FALSE;
    }
    return TRUE;
}

namespace {

// ShowWindow's change of the registry: false when the window or the command
// is unknown (nothing changed).
bool ShowInRegistry(HWND window, int command, BOOL& wasVisible)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Window* w = FindOrFail(window);
    if (!w)
        return false;
    // The window's own flag from before the change, without regard to its parents, so it can
    // differ from what IsWindowVisible says.
    wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        // Hiding gives up the foreground and any focus inside without choosing a successor. It
        // keeps showCmd and the minimize and maximize bits, so a later SW_SHOW brings a maximized
        // window back maximized.
        w->style &= ~WS_VISIBLE;
        if (foreground == window)
            foreground = nullptr;
        if (focus && IsWithinLocked(focus, window))
            focus = nullptr;
        return true;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        // Both minimize commands are stored as one value, which GetWindowPlacement reports. The
        // minimize and maximize bits exclude each other, so setting one clears the other.
        w->showCmd = SW_SHOWMINIMIZED;
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        break;
    case SW_SHOWMAXIMIZED:
        w->showCmd = SW_SHOWMAXIMIZED;
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->showCmd = SW_SHOWNORMAL;
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        break;
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        break;
    // Leaves before the line that sets WS_VISIBLE, so an unknown command changes nothing.
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    w->style |= WS_VISIBLE;
    return true;
}

} // namespace

BOOL ShowWindow(HWND window, int command)
{
    BOOL wasVisible = FALSE;
    // The registry lock is released by now, which it must be: showing or hiding the widget sends
    // it an event that WidgetWatcher answers by taking that lock.
    if (ShowInRegistry(window, command, wasVisible))
        ApplyToQtWidget(window, QtChange::Show, 0, 0, command);
    return wasVisible;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    if (!w)
        return FALSE;
    // The caller must fill in length before the call; any other size is refused and the structure
    // stays as it was.
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    placement->flags = 0;
    placement->showCmd = w->showCmd;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    // Minimizing and maximizing leave the rectangle alone, so this is still the normal position
    // while showCmd tells of another state.
    placement->rcNormalPosition = w->rect;
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    if (!w)
        return FALSE;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = w->rect;
    return TRUE;
}

namespace {

// SetWindowPos's change of the registry.
void PositionInRegistry(Window& window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // The caller holds the lock and has looked the window up. Of the insertAfter values, only the
    // two topmost ones have an effect here, through WS_EX_TOPMOST.
    Window* w = &window;
    if (insertAfter == HWND_TOPMOST)
        w->exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST)
        w->exStyle &= ~WS_EX_TOPMOST;
    if (!(flags & SWP_NOMOVE)) {
        // A move keeps the size: {0, 0, 640, 480} moved to 100, 50 becomes {100, 50, 740, 530}. A
        // size of 300 by 200 in the same call then gives {100, 50, 400, 250}, measured from the
        // new corner.
        const LONG width = w->rect.right - w->rect.left;
        const LONG height = w->rect.bottom - w->rect.top;
        w->rect = {x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + cx;
        w->rect.bottom = w->rect.top + cy;
    }
}

} // namespace

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    LONG style = 0;
    LONG oldExStyle = 0;
    LONG exStyle = 0;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        Window* w = FindOrFail(window);
        if (!w)
            return FALSE;
        // This call doesn't change style, so passing the current value as the old one makes the
        // frame bits compare equal and leaves the widget's frame alone.
        style = w->style;
        oldExStyle = w->exStyle;
        PositionInRegistry(*w, insertAfter, x, y, cx, cy, flags);
        exStyle = w->exStyle;
    }
    if (oldExStyle != exStyle)
        ApplyToQtWidget(window, QtChange::Styles, style, oldExStyle);
    // Skipped only when both flags are set. With one of them, the whole registry rectangle is
    // applied, including the half that did not change.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        ApplyToQtWidget(window, QtChange::Place);
    return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    if (!w)
        return 0;
    // The cast through DWORD keeps bit 31 from being sign-extended where LONG_PTR has 64 bits: a
    // style with WS_POPUP reads as 0x80000000, without ones in the upper half.
    if (index == GWL_STYLE)
        return LONG_PTR(DWORD(w->style));
    if (index == GWL_EXSTYLE)
        return LONG_PTR(DWORD(w->exStyle));
    SetLastError(kInvalidIndex);
    return 0;
}

namespace {

// SetWindowLongPtrW's change of the registry.
LONG_PTR SetLongInRegistry(HWND window, int index, LONG_PTR value)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Window* w = FindOrFail(window);
    if (!w)
        return 0;
    LONG* field = index == GWL_STYLE ? &w->style : index == GWL_EXSTYLE ? &w->exStyle : nullptr;
    if (!field) {
        SetLastError(kInvalidIndex);
        return 0;
    }
    // Zero can be a valid previous value, so the last error is cleared on success; a caller that
    // gets 0 can tell the cases apart by it.
    SetLastError(ERROR_SUCCESS);
    const LONG_PTR previous = LONG_PTR(DWORD(*field));
    *field = LONG(DWORD(value));
    // Setting WS_DISABLED through the style takes the focus away just as EnableWindow does.
    if (index == GWL_STYLE && (*field & WS_DISABLED) && focus && IsWithinLocked(focus, window))
        focus = nullptr;
    return previous;
}

} // namespace

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    LONG style = 0;
    LONG exStyle = 0;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        // The old values are needed to find the changed bits. For an unknown window they stay 0,
        // which does no harm because ApplyToQtWidget finds no widget for it either.
        if (const Window* w = FindLocked(window)) {
            style = w->style;
            exStyle = w->exStyle;
        }
    }
    const LONG_PTR previous = SetLongInRegistry(window, index, value);
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        ApplyToQtWidget(window, QtChange::Styles, style, exStyle);
    return previous;
}

LONG GetWindowLongW(HWND window, int index)
{
    return LONG(DWORD(GetWindowLongPtrW(window, index)));
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    // The value goes through DWORD on the way in and the way out, so a negative LONG keeps its 32
    // bits and is not widened with ones.
    return LONG(DWORD(SetWindowLongPtrW(window, index, LONG_PTR(DWORD(value)))));
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindOrFail(window);
    if (!w)
        return 0;
    // The process is optional, and it is left unwritten when the window is unknown.
    if (processId)
        *processId = w->process;
    return w->thread;
}

// ---- stand-in helpers -----------------------------------------------------------

namespace platform {

HWND CreateStandInWindow(const wchar_t* className, const wchar_t* text, HWND parent)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const LONG style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
    return CreateLocked(className, text, parent, nullptr, style);
}

HWND CreateStandInOwnedWindow(const wchar_t* className, const wchar_t* text, HWND owner)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return CreateLocked(className, text, nullptr, owner, WS_POPUP | WS_CAPTION | WS_VISIBLE);
}

// Takes children and owned windows along. For a Qt window only the registration and the watcher
// go, while the widget lives on. An unknown handle does nothing.
void DestroyStandInWindow(HWND window)
{
    std::vector<QPointer<QObject>> watchers;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        DestroyLocked(window, &watchers);
    }
    DeleteWatchers(watchers);
}

// Returns the handle of the widget's top-level window and registers it on first use, so every
// widget inside one window gives the same handle. Call it with the registry unlocked.
HWND WindowForWidget(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* top = widget->window();
    QWidget* ownerWidget = top->parentWidget() ? top->parentWidget()->window() : nullptr;
    // The owner is registered first, by a recursive call that takes the lock itself, so this has
    // to happen before the lock below.
    const HWND owner = ownerWidget ? WindowForWidget(ownerWidget) : nullptr;
    HWND handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        for (const auto& entry : QtWindows()) {
            if (entry.second.widget == top)
                return entry.first;
        }
        LONG style = owner ? (WS_POPUP | WS_CAPTION) : (WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME);
        if (top->isVisible())
            style |= WS_VISIBLE;
        if (!top->isEnabled())
            style |= WS_DISABLED;
        handle = CreateLocked(QString::fromLatin1(top->metaObject()->className()).toStdWString().c_str(),
                              top->windowTitle().toStdWString().c_str(), nullptr, owner, style);
        if (!handle)
            return nullptr;
        Window* window = FindLocked(handle);
        window->fromQt = true;
        const QRect geometry = top->frameGeometry();
        // QRect::right() and bottom() name the last pixel inside, while a RECT ends one past it.
        // Left 10 and width 200 give right() 209, stored as 210.
        window->rect = {geometry.left(), geometry.top(), geometry.right() + 1, geometry.bottom() + 1};
        auto* watcher = new WidgetWatcher(handle, top);
        top->installEventFilter(watcher);
        QtWindows()[handle] = QtWindow{top, watcher};
    }
    // Runs while the widget is being destroyed and takes the lock, so a registered widget must not
    // be deleted with the lock held. Null is passed because the watcher is the widget's child and
    // goes with it. If the window was unregistered earlier, the handle is simply not found.
    QObject::connect(top, &QObject::destroyed, [handle] {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        DestroyLocked(handle, nullptr);
    });
    // After the lock is released, since following may record the active window at once.
    detail::FollowQtActiveWindow();
    return handle;
}

namespace detail {

DWORD WindowThread(HWND window)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const Window* w = FindLocked(window);
    return w ? w->thread : 0;
}

// Unlike GetFocus, this doesn't depend on which thread asks.
HWND FocusWindowAnyThread()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return focus;
}

// Starts following Qt's activation once for each application object. Cheap to call again, and
// without effect off the application thread or when there is no QApplication.
void FollowQtActiveWindow()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    // Only touched on the application thread.
    static QPointer<QApplication> followed;
    // The QPointer turns null when the application is destroyed, so a later QApplication in the
    // same process is followed anew.
    if (followed == app)
        return;
    // Set before the call at the end, because OnQtActiveWindowChanged can lead through
    // WindowForWidget back into this function, which must then return at once.
    followed = app;
    app->installEventFilter(new ActivationWatcher(app));
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                     [](Qt::ApplicationState) { OnQtActiveWindowChanged(); });
    // A window that was active before the filter was installed sends no new event, so it is picked
    // up here.
    if (QApplication::activeWindow())
        OnQtActiveWindowChanged();
}

void ResetWindows()
{
    std::vector<QPointer<QObject>> watchers;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        // The watchers are collected before the map is cleared, as it holds the registry's only
        // pointers to them. They are deleted after the lock is released, and the widgets
        // themselves stay.
        for (auto& entry : QtWindows())
            watchers.push_back(entry.second.watcher);
        QtWindows().clear();
        Windows().clear();
        TopLevel().clear();
        foreground = nullptr;
        focus = nullptr;
    }
    DeleteWatchers(watchers);
}

} // namespace detail

namespace test {

// Makes a window look as if another process had it, so that SetForegroundWindow sees a change of
// application. Its thread stays the same, and an unknown window is ignored.
void SetWindowProcess(HWND window, DWORD processId)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (Window* w = FindLocked(window))
        w->process = processId;
}

} // namespace test

} // namespace platform
