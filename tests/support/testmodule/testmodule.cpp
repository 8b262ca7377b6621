// A small plug-in module for the host program's tests. It has the module
// entry and the six exports, a utility-panel class and a global utility
// class. Every step the host takes it through is written to the debug
// output ("testmodule: <step>"), so tests can read the order; the global
// utility greets in the listener, adds a "Test Module" menu to the host's
// menu bar and reports every key its low-level keyboard hook sees to the
// listener while it runs, and whether the host window was in front.
//
// Built with TESTMODULE_INCOMPLETE it exports only the entry and
// LibDescription, which the host must refuse to load.
#include "pmax.h"
#include "pplugin.h"

namespace {

HINSTANCE moduleHandle = nullptr;

void Step(const wchar_t* step)
{
    DebugPrint(L"testmodule: %s\n", step);
}

} // namespace

#ifndef TESTMODULE_INCOMPLETE
namespace {

// The menu item's action: greets in the listener.
class HelloAction : public ActionItem {
public:
    int GetId() override { return 1; }
    bool ExecuteAction() override
    {
        ListenerPrintf(L"Test module says hello\n");
        return true;
    }
    void GetButtonText(WStr& text) override { text = L"Hello"; }
    void GetMenuText(WStr& text) override { text = L"Say Hello"; }
    void GetDescriptionText(WStr& text) override { text = L"Greets in the listener"; }
    void GetCategoryText(WStr& text) override { text = L"Test Module"; }
    void DeleteThis() override {}
};

LRESULT CALLBACK KeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        Interface* core = GetCOREInterface();
        const bool inFront = core && GetForegroundWindow() == core->GetMAXHWnd();
        ListenerPrintf(L"Test module saw key 0x%02X %hs%hs\n", unsigned(key->vkCode),
                       (key->flags & LLKHF_UP) ? "up" : "down", inFront ? " (host window in front)" : "");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class TestGup : public GUP {
public:
    DWORD Start() override
    {
        Step(L"start");
        ListenerPrintf(L"Test module started\n");
        Interface* core = GetCOREInterface();
        IMenuManager* menus = core ? core->GetMenuManager() : nullptr;
        IMenu* bar = menus ? menus->GetMainMenuBar() : nullptr;
        if (bar) {
            m_menu = GetIMenu();
            m_menu->SetTitle(L"Test Module");
            IMenuItem* hello = GetIMenuItem();
            hello->SetActionItem(&m_hello);
            m_menu->AddItem(hello);
            menus->RegisterMenu(m_menu);
            m_barItem = GetIMenuItem();
            m_barItem->SetSubMenu(m_menu);
            m_barItem->SetUseCustomTitle(true);
            m_barItem->SetTitle(L"Test Module");
            bar->AddItem(m_barItem);
            menus->UpdateMenuBar();
        }
        m_hook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyHook, moduleHandle, 0);
        return GUPRESULT_KEEP;
    }

    void Stop() override
    {
        Step(L"stop");
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
        Interface* core = GetCOREInterface();
        IMenuManager* menus = core ? core->GetMenuManager() : nullptr;
        if (menus && m_menu) {
            if (IMenu* bar = menus->GetMainMenuBar())
                bar->RemoveItem(m_barItem);
            menus->UnRegisterMenu(m_menu);
            menus->UpdateMenuBar();
        }
        m_menu = nullptr;
        m_barItem = nullptr;
    }

    void DeleteThis() override
    {
        Step(L"delete");
        delete this;
    }

private:
    HelloAction m_hello;
    IMenu* m_menu = nullptr;
    IMenuItem* m_barItem = nullptr;
    HHOOK m_hook = nullptr;
};

class TestUtility : public UtilityObj {
public:
    void BeginEditParams(Interface*, IUtil*) override { Step(L"begin edit"); }
    void EndEditParams(Interface*, IUtil*) override { Step(L"end edit"); }
};

class TestGupDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override
    {
        Step(L"create gup");
        return new TestGup;
    }
    const MCHAR* ClassName() override { return L"Test Global Utility"; }
    SClass_ID SuperClassID() override { return GUP_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x1A2B3C4D, 0x5E6F7081); }
    const MCHAR* Category() override { return L"Test Module"; }
    const MCHAR* InternalName() override { return L"TestModuleGUP"; }
    HINSTANCE HInstance() override { return moduleHandle; }
};

class TestUtilityDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override
    {
        Step(L"create utility");
        return new TestUtility;
    }
    const MCHAR* ClassName() override { return L"Test Utility"; }
    SClass_ID SuperClassID() override { return UTILITY_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x1A2B3C4E, 0x5E6F7082); }
    const MCHAR* Category() override { return L"Test Module"; }
    const MCHAR* InternalName() override { return L"Test Utility"; }
    HINSTANCE HInstance() override { return moduleHandle; }
};

} // namespace
#endif

PLUGIN_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        moduleHandle = module;
        DisableThreadLibraryCalls(module);
        Step(L"attach");
    } else if (reason == DLL_PROCESS_DETACH) {
        Step(L"detach");
    }
    return TRUE;
}

PLUGIN_EXPORT const MCHAR* LibDescription()
{
    return L"Host test module";
}

#ifndef TESTMODULE_INCOMPLETE
PLUGIN_EXPORT int LibNumberClasses()
{
    return 2;
}

PLUGIN_EXPORT ClassDesc* LibClassDesc(int index)
{
    static TestUtilityDesc utilityDesc;
    static TestGupDesc gupDesc;
    switch (index) {
    case 0:
        return &utilityDesc;
    case 1:
        return &gupDesc;
    default:
        return nullptr;
    }
}

PLUGIN_EXPORT DWORD LibVersion()
{
    return 0x55F03700;
}

PLUGIN_EXPORT int LibInitialize()
{
    Step(L"initialize");
    return 1;
}

PLUGIN_EXPORT int LibShutdown()
{
    Step(L"shutdown");
    return 1;
}
#endif
