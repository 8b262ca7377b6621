// The simulated host core: folders under one settings root, notifications,
// accelerators, the main window, rollup pages, redraws, debug output and the
// script listener.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>

#include "pmax.h"
#include "pmax_internal.h"
#include "pwin.h"
#include "testcontrol_max.h"

using namespace platform::maxdetail;

// ---- host wide string ----------------------------------------------------
WStr& WStr::toLower()
{
    // Goes through QString because its lower-casing also covers letters beyond ASCII. The string
    // is changed in place and returned, so calls can be chained.
    m_text = QString::fromStdWString(m_text).toLower().toStdWString();
    return *this;
}

// Keeps the indices sorted and without repeats, so {5, 3, 3, 4} is stored as 3, 4, 5.
// FormatScriptValue folds neighbouring indices into runs and depends on that order.
void FPValue::LoadBitArray(std::vector<int> indices)
{
    Clear();
    type = TYPE_BITARRAY;
    std::sort(indices.begin(), indices.end());
    // std::unique drops equal neighbours and nothing else, so the sort has to come first.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    bits = std::move(indices);
}

namespace {

// ---- folders -------------------------------------------------------------
struct DirEntry {
    int id;
    const char* relative;
    bool trailingSeparator;
};

// The folder ids that GetDir knows, with paths relative to the settings root; for other ids it
// returns "".
const DirEntry kDirs[] = {
    {19, "user/ENU/en-US/UI", true},
    {20, "install", true},
    {27, "user/ENU/usermacros", false},
    {31, "user/ENU", false},
    {38, "user/ENU/en-US/plugcfg", false},
};

// Guards defaultRoot, settingsRoot and dirPaths. Functions whose names end in Locked expect the
// caller to hold it already; they must not lock it again, since std::mutex is not recursive.
std::mutex dirMutex;
// Made on first need and then kept, so that later resets empty and reuse the same folder.
std::unique_ptr<QTemporaryDir> defaultRoot;
// Empty means that no root is in force; EnsureRootLocked then falls back to the temporary one.
QString settingsRoot;
std::map<int, std::wstring> dirPaths;

// Creates the folders on disk and rebuilds the id-to-path map. With the root /tmp/r, id 31 becomes
// /tmp/r/user/ENU and id 19 becomes /tmp/r/user/ENU/en-US/UI/.
void BuildDirsLocked()
{
    // Destroys the strings that GetDir handed out pointers to, so a path from GetDir must be
    // copied if it is to outlast a change of root or a reset.
    dirPaths.clear();
    QDir root(settingsRoot);
    for (const DirEntry& d : kDirs) {
        root.mkpath(QString::fromLatin1(d.relative));
        // cleanPath removes a trailing slash, which is why the separator is added after it.
        QString path = QDir::cleanPath(root.absoluteFilePath(QString::fromLatin1(d.relative)));
        if (d.trailingSeparator)
            path += QLatin1Char('/');
        dirPaths[d.id] = path.toStdWString();
    }
}

void EnsureRootLocked()
{
    if (!settingsRoot.isEmpty())
        return;
    if (!defaultRoot) {
        defaultRoot = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/valdrune-host-XXXXXX"));
    }
    settingsRoot = defaultRoot->path();
    BuildDirsLocked();
}

// ---- notifications -------------------------------------------------------
struct Registration {
    NOTIFYPROC proc;
    void* param;
    int code;
    // Identifies one registration. Without it, a broadcast could not tell a registration that was
    // removed and made again from the one it copied.
    unsigned long serial;
};

std::mutex notifyMutex;
std::vector<Registration> registrations;
unsigned long nextSerial = 1;

// Locks for the length of the check alone, so the caller must not hold notifyMutex.
bool StillRegistered(unsigned long serial)
{
    std::lock_guard<std::mutex> lock(notifyMutex);
    return std::any_of(registrations.begin(), registrations.end(),
                       [serial](const Registration& r) { return r.serial == serial; });
}

// ---- output --------------------------------------------------------------
std::mutex outputMutex;
std::wstring listenerText;
std::wstring debugText;
int listenerFlushes = 0;
// The sinks are copied under outputMutex and called after it is released, so a sink may itself
// write to or read the recorded text.
std::function<void(const std::wstring&)> listenerSink;
std::function<void(const std::wstring&)> debugSink;
std::vector<HINSTANCE> languagePackModules;

// ---- the core interface --------------------------------------------------
std::atomic<bool> acceleratorsOn{true};
// Affects GetCOREInterface alone; the test control reaches the core through Core() and keeps
// working while this is false.
std::atomic<bool> coreAvailable{true};

class HostCore : public Interface {
public:
    // The pointer leads into dirPaths and stays valid until the folders are rebuilt by
    // SetSettingsRoot or ResetCore.
    const MCHAR* GetDir(int which) override
    {
        std::lock_guard<std::mutex> lock(dirMutex);
        EnsureRootLocked();
        auto it = dirPaths.find(which);
        return it == dirPaths.end() ? L"" : it->second.c_str();
    }

    // Safe from any thread; the window belongs to the thread that asks first
    // (the UI thread in practice: the host program hands over its own).
    HWND GetMAXHWnd() override
    {
        std::lock_guard<std::mutex> lock(windowMutex);
        // A window that was destroyed in the meantime is replaced, so callers get a live handle
        // rather than a stale one.
        if (!mainWindow || !IsWindow(mainWindow)) {
            mainWindow = platform::CreateStandInWindow(L"HostMainWindow", L"Host", nullptr);
            // Marks the window as made here, which lets Reset destroy it; a window given by
            // SetMainWindowHandle is left to its owner.
            mainWindowOwned = true;
        }
        return mainWindow;
    }

    void EnableAccelerators() override { acceleratorsOn = true; }
    void DisableAccelerators() override { acceleratorsOn = false; }
    BOOL AcceleratorsEnabled() override { return acceleratorsOn.load() ? TRUE : FALSE; }

    HWND AddRollupPage(HINSTANCE module, int dialogId, RollupDialogProc proc, const MCHAR* title, LPARAM param,
                       DWORD flags, int category) override
    {
        HWND page = platform::CreateStandInWindow(L"RollupPage", title ? title : L"", GetMAXHWnd());
        // The page is recorded before its proc runs, so a proc that looks at RollupPages during
        // its first message finds itself there.
        rollups.push_back({page, module, dialogId, proc, title ? title : L"", param, flags, category});
        if (proc)
            proc(page, 0x0110, 0, param);
        return page;
    }

    // Drops the record, tells the proc with message 0x0002 and then destroys the window. A page
    // that is not recorded is ignored.
    void DeleteRollupPage(HWND page) override
    {
        auto it = std::find_if(rollups.begin(), rollups.end(),
                               [page](const platform::test::RollupPage& r) { return r.page == page; });
        if (it == rollups.end())
            return;
        // Copied out because erase invalidates the iterator. With the record gone first, a proc
        // that calls DeleteRollupPage for the same page again finds nothing to delete.
        const RollupDialogProc proc = it->proc;
        rollups.erase(it);
        if (proc)
            proc(page, 0x0002, 0, 0);
        // The proc may have destroyed the window itself, hence the check.
        if (IsWindow(page))
            platform::DestroyStandInWindow(page);
    }

    IActionManager* GetActionManager() override;
    IMenuManager* GetMenuManager() override;

    TimeValue GetTime() override { return time; }
    void ForceCompleteRedraw() override { ++completeRedraws; }
    void RedrawViews(TimeValue t, DWORD flags) override { viewRedraws.push_back({t, flags}); }

    // Destroys the pages before the main window, which is their parent. Their procs get no message
    // here, unlike in DeleteRollupPage.
    void Reset()
    {
        // Held for the whole reset, so nothing called from here may ask for GetMAXHWnd, which
        // locks the same mutex.
        std::lock_guard<std::mutex> lock(windowMutex);
        for (const auto& r : rollups)
            if (IsWindow(r.page))
                platform::DestroyStandInWindow(r.page);
        rollups.clear();
        if (mainWindowOwned && mainWindow && IsWindow(mainWindow))
            platform::DestroyStandInWindow(mainWindow);
        mainWindow = nullptr;
        mainWindowOwned = false;
        time = 0;
        completeRedraws = 0;
        viewRedraws.clear();
    }

    std::mutex windowMutex;
    HWND mainWindow = nullptr;
    bool mainWindowOwned = false;
    std::vector<platform::test::RollupPage> rollups;
    TimeValue time = 0;
    int completeRedraws = 0;
    std::vector<platform::test::ViewRedraw> viewRedraws;
};

// The instance is built on first use, so it does not depend on the order in which static objects
// are set up.
HostCore& Core()
{
    static HostCore core;
    return core;
}

} // namespace

// The managers live with the actions; the core hands them out.
namespace platform::maxdetail {
IActionManager* ActionManagerInstance();
IMenuManager* MenuManagerInstance();
} // namespace platform::maxdetail

IActionManager* HostCore::GetActionManager()
{
    return ActionManagerInstance();
}

IMenuManager* HostCore::GetMenuManager()
{
    return MenuManagerInstance();
}

// Null while the test control has switched the interface off; callers have to check for that, as
// HostMenus does.
Interface* GetCOREInterface()
{
    return coreAvailable.load() ? &Core() : nullptr;
}

bool DoesFileExist(const MCHAR* path, bool allowDirectory)
{
    if (!path || !*path)
        return false;
    const QFileInfo info(QString::fromWCharArray(path));
    return info.isFile() || (allowDirectory && info.isDir());
}

// Just records the module; repeated calls add repeated entries.
void MaxSDK::Util::UseLanguagePackLocale(HINSTANCE module)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    languagePackModules.push_back(module);
}

// ---- notifications -------------------------------------------------------
int RegisterNotification(NOTIFYPROC proc, void* param, int code)
{
    if (!proc)
        return 0;
    std::lock_guard<std::mutex> lock(notifyMutex);
    // The same proc, param and code are kept once, and the call still returns 1. A single
    // UnRegisterNotification therefore removes them, however often they were registered.
    const bool known = std::any_of(registrations.begin(), registrations.end(), [&](const Registration& r) {
        return r.proc == proc && r.param == param && r.code == code;
    });
    if (!known)
        registrations.push_back({proc, param, code, nextSerial++});
    return 1;
}

int UnRegisterNotification(NOTIFYPROC proc, void* param, int code)
{
    std::lock_guard<std::mutex> lock(notifyMutex);
    auto it = std::find_if(registrations.begin(), registrations.end(), [&](const Registration& r) {
        return r.proc == proc && r.param == param && r.code == code;
    });
    if (it == registrations.end())
        return 0;
    registrations.erase(it);
    return 1;
}

// Copies the matching registrations under the lock and calls them without it, so a receiver may
// register, unregister or broadcast again. Receivers added during the broadcast are not called in
// it.
void BroadcastNotification(int code, void* callParam)
{
    std::vector<Registration> targets;
    {
        std::lock_guard<std::mutex> lock(notifyMutex);
        for (const Registration& r : registrations)
            if (r.code == code)
                targets.push_back(r);
    }
    for (const Registration& r : targets) {
        // If the first receiver unregisters the second, the second must not be called any more,
        // because its param may already be gone.
        if (!StillRegistered(r.serial))
            continue;
        NotifyInfo info;
        info.intcode = code;
        info.callParam = callParam;
        r.proc(r.param, &info);
    }
}

void BroadcastNotification(int code)
{
    BroadcastNotification(code, nullptr);
}

// ---- formatting ----------------------------------------------------------
namespace platform::maxdetail {

// In a wide format the C library takes %s as narrow text, while the host takes it as wide. "%s %S
// %hs %d" therefore becomes "%ls %s %s %d".
std::wstring TranslateHostFormat(const wchar_t* format)
{
    std::wstring out;
    if (!format)
        return out;
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        // Remembered so that the per cent sign can still be doubled if the conversion turns out to
        // be unfinished.
        const std::size_t specStart = out.size();
        out += *p++;
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        // wcschr also finds the terminating null, so *p has to be tested first or the scan would
        // run past the end of the format.
        while (*p && std::wcschr(L"-+ #0'", *p))
            out += *p++;
        while (*p && ((*p >= L'0' && *p <= L'9') || *p == L'*'))
            out += *p++;
        if (*p == L'.') {
            out += *p++;
            while (*p && ((*p >= L'0' && *p <= L'9') || *p == L'*'))
                out += *p++;
        }
        // Held back from the output because the conversion letter decides its fate: "ll" in %lld
        // is kept, while text conversions replace or drop it.
        std::wstring length;
        while (*p && std::wcschr(L"hlLqjzt", *p))
            length += *p++;
        // Doubling the sign makes plain text of the rest: "50%" becomes "50%%", which prints as
        // 50%.
        if (!*p) {
            // An unfinished conversion at the end is printed as it stands.
            out.insert(specStart, 1, L'%');
            out += length;
            break;
        }
        wchar_t conversion = *p++;
        if (conversion == L's' || conversion == L'c') {
            // Wide unless asked for narrow with 'h'.
            length = (length == L"h") ? L"" : L"l";
        } else if (conversion == L'S' || conversion == L'C') {
            // The other width: narrow in a wide format.
            conversion = (conversion == L'S') ? L's' : L'c';
            length.clear();
        }
        out += length;
        out += conversion;
    }
    return out;
}

// vswprintf reports a short buffer with a negative result and not with the size it needs, so the
// buffer is doubled from 256 characters up to 1048576.
std::wstring FormatHostV(const wchar_t* format, va_list args)
{
    if (!format)
        return std::wstring();
    const std::wstring translated = TranslateHostFormat(format);
    std::vector<wchar_t> buffer(256);
    while (buffer.size() <= (1u << 20)) {
        va_list copy;
        // Formatting uses up the argument list, so each attempt needs a fresh copy.
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), buffer.size(), translated.c_str(), copy);
        va_end(copy);
        if (n >= 0)
            return std::wstring(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
    // Too long, or a narrow argument that is no valid text: keep the format
    // so that the message is not lost altogether.
    return std::wstring(format) + L" [unformattable]";
}

void WriteListener(const std::wstring& text)
{
    std::function<void(const std::wstring&)> sink;
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        listenerText += text;
        sink = listenerSink;
    }
    if (sink)
        sink(text);
}

void WriteDebug(const std::wstring& text)
{
    std::function<void(const std::wstring&)> sink;
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        debugText += text;
        sink = debugSink;
    }
    if (sink)
        sink(text);
}

// Takes the mutexes one after another and not nested. Sinks are dropped along with the recorded
// text.
void ResetCore()
{
    Core().Reset();
    acceleratorsOn = true;
    coreAvailable = true;
    {
        std::lock_guard<std::mutex> lock(notifyMutex);
        registrations.clear();
    }
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        listenerText.clear();
        debugText.clear();
        listenerFlushes = 0;
        listenerSink = nullptr;
        debugSink = nullptr;
        languagePackModules.clear();
    }
    std::lock_guard<std::mutex> lock(dirMutex);
    if (defaultRoot) {
        // Only the process's own temporary root is emptied.
        QDir(defaultRoot->path()).removeRecursively();
        QDir().mkpath(defaultRoot->path());
    }
    // A root chosen by SetSettingsRoot is forgotten but left on disk; the core is back on its
    // temporary root afterwards.
    settingsRoot.clear();
    EnsureRootLocked();
}

} // namespace platform::maxdetail

void DebugPrint(const MCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatHostV(format, args);
    va_end(args);
    WriteDebug(text);
}

void ListenerPrintf(const MCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatHostV(format, args);
    va_end(args);
    WriteListener(text);
}

void ListenerFlush()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    ++listenerFlushes;
}

// ---- test control --------------------------------------------------------
namespace platform::test {

void SetSettingsRoot(const QString& dir)
{
    std::lock_guard<std::mutex> lock(dirMutex);
    // Made absolute so that a later change of the working directory does not move the root.
    settingsRoot = QDir(dir).absolutePath();
    QDir().mkpath(settingsRoot);
    BuildDirsLocked();
}

void SetSettingsRoot(const std::wstring& dir)
{
    SetSettingsRoot(QString::fromStdWString(dir));
}

QString SettingsRoot()
{
    std::lock_guard<std::mutex> lock(dirMutex);
    EnsureRootLocked();
    return settingsRoot;
}

void SetCoreInterfaceAvailable(bool available)
{
    coreAvailable = available;
}

void SetMainWindowHandle(HWND window)
{
    std::lock_guard<std::mutex> lock(Core().windowMutex);
    Core().mainWindow = window;
    Core().mainWindowOwned = false;
}

void SetTime(TimeValue t)
{
    Core().time = t;
}

int CompleteRedrawCount()
{
    return Core().completeRedraws;
}

std::vector<ViewRedraw> ViewRedraws()
{
    return Core().viewRedraws;
}

std::vector<HINSTANCE> LanguagePackModules()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    return languagePackModules;
}

std::vector<NotificationRegistration> NotificationRegistrations()
{
    std::lock_guard<std::mutex> lock(notifyMutex);
    std::vector<NotificationRegistration> out;
    for (const Registration& r : registrations)
        out.push_back({r.proc, r.param, r.code});
    return out;
}

std::vector<RollupPage> RollupPages()
{
    return Core().rollups;
}

std::wstring DebugOutput()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    return debugText;
}

void ClearDebugOutput()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    debugText.clear();
}

std::wstring ListenerText()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    return listenerText;
}

void ClearListener()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    listenerText.clear();
}

int ListenerFlushCount()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    return listenerFlushes;
}

void SetListenerSink(std::function<void(const std::wstring&)> sink)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    listenerSink = std::move(sink);
}

void SetDebugSink(std::function<void(const std::wstring&)> sink)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    debugSink = std::move(sink);
}

// Scripts go first so that the remembered bar entries are forgotten before the menus are reset.
// The core goes last, which also clears whatever the other resets write to the listener.
void ResetMax()
{
    ResetScripts();
    ResetUndo();
    ResetActions();
    ResetCore();
}

} // namespace platform::test
