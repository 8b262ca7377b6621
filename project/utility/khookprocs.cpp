#include "khookprocs.h"

#include <QString>
#include <array>
#include <exception>

#include "kfunctions.h"
#include "kinputguards.h"
#include "kkeyhandler.h"
#include "kkeythread.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlmaxkbdx.h"
#include "kxmloptionsqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"
#include "pmax.h"

namespace ValdruneQt {

KeyThread* mKeyThread = nullptr;
int modifiers = 3;
int prevModifiers = 3;
int lastVkCode = 0;
bool passNextKeyUp = false;
bool passNextKeyDown = false;
VisualInterfaceForm* viFormDlg = nullptr;
HHOOK keyboardHook = nullptr;
HHOOK messageHook = nullptr;

namespace {

constexpr int kPopupOwnKey = 65535;

// Keys the user holds (by the key the engine counts), and keys whose
// key-down from the user reached the host. UI thread only.
std::array<bool, 256> userHeld{};
std::array<bool, 256> hostDown{};

bool IsModifierKey(DWORD vk)
{
    return vk >= DWORD(VK_LSHIFT) && vk <= DWORD(VK_RMENU);
}

int CountedKey(DWORD vk)
{
    return vk == DWORD(VK_CLEAR) ? VK_NUMPAD5 : int(vk);
}

int LiveMask()
{
    int mask = 3;
    if (GetAsyncKeyState(VK_SHIFT) < 0)
        mask += 4;
    if (GetAsyncKeyState(VK_CONTROL) < 0)
        mask += 8;
    if (GetAsyncKeyState(VK_MENU) < 0)
        mask += 16;
    return mask;
}

bool HostAcceleratorsOn()
{
    Interface* core = GetCOREInterface();
    return core && core->AcceleratorsEnabled() == 1;
}

// Answers of the settings lookups the hook makes on every event, kept while
// nothing they were read from has changed: the store's lookup generation
// (its lists, current documents, shortcut ids and profile times) and the
// revisions of the documents read (every edit moves a document's revision
// on). Each answer is the lookup's own, read again after any change; an
// answer that is never asked for is never read. UI thread only.
struct KeyAnswers {
    quint64 epoch = 0; // the selection the answers were read under
    bool keyIdKnown = false;
    int keyId = -1;
    bool functionKnown = false;
    XmlFunctionQt* function = nullptr;
    quint64 functionRevision = 0;
    bool forceViKnown = false;
    bool forceVi = false;
    bool dependentKnown = false;
    int dependent = 0;
    bool visualKnown = false;
    bool visual = false;
};

struct LookupCache {
    bool valid = false;
    quint64 epoch = 0; // moves on whenever the selection is read again
    quint64 generation = 0;
    XmlValdruneQt* mainSettings = nullptr;
    quint64 mainRevision = 0;
    XmlProfileQt* profile = nullptr;
    quint64 profileRevision = 0;
    XmlLayoutQt* layout = nullptr;
    bool hostDefault = false;
    XmlOptionsQt* options = nullptr;
    quint64 optionsRevision = 0;
    bool overrideOn = false;
    std::array<KeyAnswers, 256> keys{};
};

LookupCache lookupCache;

// The selection part of the cache, read again when the store or one of the
// documents it was read from changed.
void RefreshSelection()
{
    LookupCache& c = lookupCache;
    XmlValdruneQt* mainSettings = Valdrune::GetMainSettings();
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    // The generation first: while it holds, every pointer kept is alive.
    if (c.valid && c.generation == Valdrune::LookupGeneration() && c.mainSettings == mainSettings &&
        c.layout == layout && (!mainSettings || mainSettings->Revision() == c.mainRevision) &&
        (!c.profile || c.profile->Revision() == c.profileRevision))
        return;
    QString time;
    XmlProfileQt* profile = Valdrune::GetSelectedProfile(time);
    c.profile = profile;
    c.layout = layout;
    c.hostDefault = profile && layout && time == HostDefaultProfileId;
    c.mainSettings = mainSettings;
    // Read after the lookup, so that they hold what it read.
    c.generation = Valdrune::LookupGeneration();
    c.mainRevision = mainSettings ? mainSettings->Revision() : 0;
    c.profileRevision = profile ? profile->Revision() : 0;
    c.options = nullptr;
    ++c.epoch;
    c.valid = true;
}

// The answers about one key, valid for the current selection and while its
// shortcut is unchanged.
KeyAnswers& AnswersOf(int vk)
{
    KeyAnswers& a = lookupCache.keys[std::size_t(vk) & 0xFF];
    if (a.epoch != lookupCache.epoch || (a.function && a.function->Revision() != a.functionRevision)) {
        a = KeyAnswers();
        a.epoch = lookupCache.epoch;
    }
    return a;
}

// The selected profile and the current layout, read once per event (from
// the cache while nothing changed), and the lookups of the event's key: the
// hook does nothing that could change a document while it decides.
struct Store {
    XmlProfileQt* profile = nullptr;
    XmlLayoutQt* layout = nullptr;
    bool hostDefault = false;

    Store()
    {
        RefreshSelection();
        profile = lookupCache.profile;
        layout = lookupCache.layout;
        if (profile && layout)
            hostDefault = lookupCache.hostDefault;
    }
    bool Ready() const { return profile && layout; }
    // The foreground gate, asked once per event: nothing the hook does while
    // it decides moves the foreground or enables a window.
    bool Foreground() const
    {
        if (!foregroundKnown) {
            foreground = IsFgMAXHWndExist();
            foregroundKnown = true;
        }
        return foreground;
    }
    int KeyId(int vk) const
    {
        if (!layout)
            return -1;
        KeyAnswers& a = AnswersOf(vk);
        if (!a.keyIdKnown) {
            a.keyId = layout->GetKeyIdByVirt(vk);
            a.keyIdKnown = true;
        }
        return a.keyId;
    }
    // A key counts as assigned only when its assignment names a shortcut
    // that is loaded: a key whose shortcut is gone (a removed or damaged
    // file, an empty id) goes on to the host, and its assignment stays.
    bool Assigned(int vk) const { return FunctionOfVk(vk) != nullptr; }
    XmlFunctionQt* FunctionOfVk(int vk) const
    {
        const int id = KeyId(vk);
        if (id < 0)
            return nullptr;
        KeyAnswers& a = AnswersOf(vk);
        if (!a.functionKnown) {
            const QString functionId = profile->GetFunctionOfKey(id);
            a.function = functionId.isEmpty() ? nullptr : Valdrune::GetFunctionById(functionId);
            a.functionRevision = a.function ? a.function->Revision() : 0;
            a.functionKnown = true;
        }
        return a.function;
    }
    // The shortcut's "forcevi" (which writes a missing one as "0", as the
    // shortcut's own reading does).
    bool ForceVi(int vk) const
    {
        XmlFunctionQt* function = FunctionOfVk(vk);
        if (!function)
            return false;
        KeyAnswers& a = AnswersOf(vk);
        if (!a.forceViKnown) {
            a.forceVi = function->GetForceVi();
            // Writing the missing value changes nothing read here.
            a.functionRevision = function->Revision();
            a.forceViKnown = true;
        }
        return a.forceVi;
    }
    int Dependent(int vk) const
    {
        XmlFunctionQt* function = FunctionOfVk(vk);
        if (!function)
            return 0;
        KeyAnswers& a = AnswersOf(vk);
        if (!a.dependentKnown) {
            a.dependent = function->GetDependent();
            a.dependentKnown = true;
        }
        return a.dependent;
    }
    bool HasVisualAssignment(int vk) const
    {
        const int id = KeyId(vk);
        if (id < 0)
            return false;
        KeyAnswers& a = AnswersOf(vk);
        if (!a.visualKnown) {
            a.visual = profile->HasVisualAssignment(id);
            a.visualKnown = true;
        }
        return a.visual;
    }

private:
    mutable bool foregroundKnown = false;
    mutable bool foreground = false;
};

// The general option "override", from the cache while the options are
// unchanged.
bool OverrideOption(XmlOptionsQt* options)
{
    static const QString kGeneral = QStringLiteral("general");
    static const QString kOverride = QStringLiteral("override");
    LookupCache& c = lookupCache;
    if (c.options != options || options->Revision() != c.optionsRevision) {
        c.overrideOn = options->GetOptionActive(kGeneral, kOverride);
        c.options = options;
        c.optionsRevision = options->Revision();
    }
    return c.overrideOn;
}

void Post(int code, const QVariant& v1, const QVariant& v2, const QVariant& v3, const QVariant& v4)
{
    if (!Recipient())
        EnsureRecipient();
    if (Recipient())
        RecipientEventQt::postEventWMWithParameters(code, v1, v2, v3, v4);
}

void PostShowVisualInterface(int vk, int mask)
{
    Post(WM_SHOW_VISUAL_INTERFACE, 0, vk, mask, 0);
}

void Resend(DWORD vk, bool up)
{
    keybd_event(BYTE(vk & 0xFF), 0x45, up ? (KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP) : 0, MARKER_RESENT);
}

enum Decision { ePass, eSwallow };

// Re-sends the event and swallows it; NumLock always reaches the host.
Decision ResendAndSwallow(DWORD vk, bool up)
{
    Resend(vk, up);
    return vk == DWORD(VK_NUMLOCK) ? ePass : eSwallow;
}

void ReportWorkerFailure(const char* what)
{
    if (what)
        DebugPrint(L"Valdrune: the tap worker could not start: %s\n", QString::fromUtf8(what).toStdWString().c_str());
    else
        DebugPrint(L"Valdrune: the tap worker could not start\n");
}

// The tap logic of a key-down of an assigned key: the shared record decides
// whether the press adds a tap, is an auto-repeat or begins a sequence.
void CountPress(const KBDLLHOOKSTRUCT& event, int vk, int mask, int kind)
{
    if (!mKeyThread)
        return;
    const bool sameAsLast = vk == lastVkCode && mask == prevModifiers;
    if (!sameAsLast)
        prevModifiers = mask;
    try {
        mKeyThread->Press(event.time, DWORD(vk), mask, kind == FUNCTION_KIND_CLASSIC, sameAsLast);
    } catch (const std::exception& error) {
        ReportWorkerFailure(error.what());
    } catch (...) {
        ReportWorkerFailure(nullptr);
    }
}

// Steps 10d to 12 of the decision: the assigned-key test of the main path,
// the pop-up in front and the accelerators off.
Decision AfterMainPath(const KBDLLHOOKSTRUCT& event, bool up, int vk, bool mainPath, const Store& store);

Decision AssignedKeyTest(const KBDLLHOOKSTRUCT& event, bool up, int vk, const Store& store)
{
    return AfterMainPath(event, up, vk, true, store);
}

Decision PopupAndAcceleratorTests(const KBDLLHOOKSTRUCT& event, bool up, const Store& store)
{
    const DWORD raw = event.vkCode;
    // The pop-up in front.
    const HWND popup = PublishedVisualInterfaceWindow();
    if (viFormDlg && popup) {
        for (HWND w = GetForegroundWindow(); w; w = GetParent(w)) {
            if (w != popup)
                continue;
            if (store.Ready()) {
                if (store.hostDefault)
                    return ePass;
                if (store.Assigned(int(raw)))
                    return ResendAndSwallow(raw, up);
            }
            break;
        }
    }
    // Accelerators off.
    if (!HostAcceleratorsOn() && store.Foreground()) {
        if (IsModifierKey(raw))
            return ePass;
        const int mask = LiveMask();
        if (store.Ready()) {
            if (store.hostDefault)
                return ePass;
            if (store.Assigned(int(raw)))
                Resend(raw, up);
            if (ActionPerformed(int(raw), mask, store.profile, store.layout))
                Resend(raw, up);
        }
        return ePass;
    }
    return ePass;
}

Decision AfterMainPath(const KBDLLHOOKSTRUCT& event, bool up, int vk, bool mainPath, const Store& store)
{
    if (mainPath && store.Ready()) {
        if (store.hostDefault)
            return ePass;
        if (store.Assigned(vk))
            return ResendAndSwallow(event.vkCode, up);
    }
    if (mainPath && store.Ready() && ActionPerformed(vk, modifiers, store.profile, store.layout))
        return ResendAndSwallow(event.vkCode, up);
    return PopupAndAcceleratorTests(event, up, store);
}

// Steps 7 to 12 for an event that is not the engine's own.
Decision Decide(const KBDLLHOOKSTRUCT& event, bool up)
{
    const DWORD raw = event.vkCode;
    const bool modifierKey = IsModifierKey(raw);
    const Store store;
    bool popupUndecided = false;

    if (!viFormDlg) {
        // Forced pop-up and the visual-assignment key.
        if (HostAcceleratorsOn() && store.Foreground() && store.Ready()) {
            if (store.hostDefault)
                return ePass;
            if (!up && !modifierKey) {
                if (store.ForceVi(int(raw)) || store.HasVisualAssignment(int(raw))) {
                    PostShowVisualInterface(int(raw), LiveMask());
                    return eSwallow;
                }
            }
        }
    } else if (!modifierKey) {
        // The pop-up is open: keys re-target or close it.
        if (store.Ready()) {
            if (store.hostDefault)
                return ePass;
            if (store.HasVisualAssignment(int(raw))) {
                if (!up) {
                    Post(WM_TIMER_HIDE_VISUAL_INTERFACE_DLG, 0, 0, 0, 0);
                    return eSwallow;
                }
                popupUndecided = true;
            }
        }
        if (!popupUndecided) {
            PostShowVisualInterface(int(raw), LiveMask());
            return eSwallow;
        }
    } else {
        // A modifier while the pop-up is open: the pop-up shows the new mask.
        int mask = 3;
        struct Group {
            int bit;
            DWORD left, right, generic;
        };
        const Group groups[] = {{4, DWORD(VK_LSHIFT), DWORD(VK_RSHIFT), DWORD(VK_SHIFT)},
                                {8, DWORD(VK_LCONTROL), DWORD(VK_RCONTROL), DWORD(VK_CONTROL)},
                                {16, DWORD(VK_LMENU), DWORD(VK_RMENU), DWORD(VK_MENU)}};
        for (const Group& group : groups) {
            const bool mine = raw == group.left || raw == group.right || raw == group.generic;
            const bool down = GetAsyncKeyState(int(group.generic)) < 0;
            if ((down && !(up && mine)) || (!down && !up && mine))
                mask += group.bit;
        }
        if (!up)
            Post(WM_SHOW_VISUAL_INTERFACE, 0, kPopupOwnKey, mask, 0);
    }

    // Main path.
    if (!(HostAcceleratorsOn() && store.Foreground()))
        return PopupAndAcceleratorTests(event, up, store);
    const int vk = CountedKey(raw);
    modifiers = 3;

    if (modifierKey) {
        if (viFormDlg) {
            const int mask = LiveMask();
            if (!Recipient())
                EnsureRecipient();
            if (Recipient()) {
                RecipientEventQt::postEventWMWithParameters(WM_SHOW_VISUAL_INTERFACE, 0, kPopupOwnKey, mask, 0);
                return eSwallow;
            }
        }
        return AssignedKeyTest(event, up, vk, store);
    }

    if (!up) {
        int mask = LiveMask();
        if ((event.flags & LLKHF_ALTDOWN) && !(mask & 16))
            mask += 16;
        modifiers = mask;
        XmlOptionsQt* options = Valdrune::GetOptions();
        XmlMaxKbdx* hostKeys = Valdrune::GetMaxKbdx();
        // The host's own binding is a set look-up; the option is read only
        // for a key the host binds.
        if (options && hostKeys && hostKeys->HasShortcut(vk, mask) && !OverrideOption(options))
            return ePass;
        if (event.dwExtraInfo == MARKER_ORIGINAL_KEY) {
            // The key-down an "Original key behavior" variant re-sent.
            passNextKeyDown = false;
            return ePass;
        }
        if (store.Ready()) {
            if (store.hostDefault)
                return ePass;
            if (store.FunctionOfVk(vk))
                CountPress(event, vk, mask, store.Dependent(vk));
        }
        lastVkCode = vk;
    } else {
        const int index = resentKeys.indexOf(vk);
        if (index >= 0) {
            resentKeys.remove(index);
            passNextKeyUp = true;
            keybd_event(BYTE(vk & 0xFF), 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, MARKER_ORIGINAL_KEY);
        }
    }
    return AssignedKeyTest(event, up, vk, store);
}

} // namespace

LRESULT CALLBACK WinEventHandler(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode != 0 || !lParam)
        return CallNextHookEx(keyboardHook, nCode, wParam, lParam);
    const auto& event = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    const bool up = wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
    if (!down && !up)
        return CallNextHookEx(keyboardHook, nCode, wParam, lParam);
    const DWORD raw = event.vkCode & 0xFF;
    const bool injected = event.flags & LLKHF_INJECTED;
    PublishHostState();

    // The engine's own events.
    if (event.dwExtraInfo == MARKER_NUMLOCK || event.dwExtraInfo == MARKER_PASS)
        return CallNextHookEx(keyboardHook, nCode, wParam, lParam);
    if (event.dwExtraInfo == MARKER_RESENT) {
        if (raw == DWORD(VK_NUMLOCK))
            return CallNextHookEx(keyboardHook, nCode, wParam, lParam);
        return -1;
    }

    if (!injected)
        userHeld[std::size_t(CountedKey(raw) & 0xFF)] = down;
    // The held flag follows the timed key on every path: its key-up clears
    // it here, before anything below may pass or swallow the event.
    if (up && event.dwExtraInfo != MARKER_ORIGINAL_KEY && mKeyThread)
        mKeyThread->KeyReleased(event.time, DWORD(CountedKey(raw)));
    if (down && event.dwExtraInfo == MARKER_ORIGINAL_KEY && !userHeld[std::size_t(CountedKey(raw) & 0xFF)]) {
        // The variant ran after the user had let go of the key: its key-up
        // follows at once, so the host is not left with the key down.
        const int index = resentKeys.indexOf(int(raw));
        if (index >= 0)
            resentKeys.remove(index);
        passNextKeyUp = true;
        keybd_event(BYTE(raw), 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, MARKER_ORIGINAL_KEY);
    }

    // NumLock is kept on while the host is in front.
    if (down && raw == DWORD(VK_NUMLOCK) && IsFgMAXHWndExistForHook()) {
        keybd_event(BYTE(VK_NUMLOCK), 1, 0, MARKER_NUMLOCK);
        keybd_event(BYTE(VK_NUMLOCK), 0, KEYEVENTF_KEYUP, MARKER_NUMLOCK);
    }

    // A key whose key-down reached the host gets its key-up there too.
    if (up && !injected && hostDown[raw]) {
        hostDown[raw] = false;
        return CallNextHookEx(keyboardHook, nCode, wParam, lParam);
    }

    Decision decision = ePass;
    if (IsFocusInEditControl()) {
        decision = ePass;
    } else if (up && event.dwExtraInfo == MARKER_ORIGINAL_KEY) {
        // The key-up of an "Original key behavior" re-send.
        passNextKeyUp = false;
        decision = ePass;
    } else {
        decision = Decide(event, up);
    }

    if (decision == eSwallow)
        return -1;
    if (down && !injected)
        hostDown[raw] = true;
    return CallNextHookEx(keyboardHook, nCode, wParam, lParam);
}

LRESULT CALLBACK MsgEventHandler(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HC_ACTION && lParam) {
        // The worker reads the host's state only as published here.
        PublishHostState();
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message == WM_NCACTIVATE)
            SimulateNumLock();
    }
    return CallNextHookEx(messageHook, nCode, wParam, lParam);
}

void InstallHooks()
{
    modifiers = 3;
    lastVkCode = 0;
    // The recipient lives on the UI thread; the worker only posts to it.
    EnsureRecipient();
    PublishHostState();
    if (!mKeyThread)
        mKeyThread = new KeyThread();
    mKeyThread->Reset();
    // The worker runs from now on, so that no key-down has to start it; a
    // worker that cannot start now is tried again at the next press.
    try {
        mKeyThread->StartWorker();
    } catch (const std::exception& error) {
        ReportWorkerFailure(error.what());
    } catch (...) {
        ReportWorkerFailure(nullptr);
    }
    if (!keyboardHook)
        keyboardHook = SetWindowsHookExW(WH_KEYBOARD_LL, &WinEventHandler, hInstance, 0);
    if (!messageHook)
        messageHook = SetWindowsHookExW(WH_GETMESSAGE, &MsgEventHandler, hInstance, GetCurrentThreadId());
}

void UninstallHooks()
{
    modifiers = 3;
    lastVkCode = 0;
    if (keyboardHook) {
        UnhookWindowsHookEx(keyboardHook);
        keyboardHook = nullptr;
    }
    if (messageHook) {
        UnhookWindowsHookEx(messageHook);
        messageHook = nullptr;
    }
    if (mKeyThread) {
        mKeyThread->Reset();
        mKeyThread->RequestStop();
        if (mKeyThread->WaitForWorkers(kWorkerStopBoundMs)) {
            delete mKeyThread;
        } else {
            // A worker that does not end in time keeps its object: deleting
            // it under a running thread would be worse than the leak.
            DebugPrint(L"Valdrune: the tap worker did not end in time\n");
        }
        mKeyThread = nullptr;
    }
}

} // namespace ValdruneQt
