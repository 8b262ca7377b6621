// What the host sees of the plug-in: the global utility object that wires
// the plug-in into the host when it is started and stopped, the small
// utility-panel object, their two class descriptors and the two menu
// notifications. UI thread only.
#pragma once

#include "pmax.h"
#include "pplugin.h"

class QCoreApplication;

namespace ValdruneQt {

// The Qt application object as the module entry found it (kept once).
extern QCoreApplication* qtApplication;

// The global utility object: Start hooks the plug-in into the host, Stop
// takes it out again.
class GUtility : public GUP {
public:
    GUtility();
    ~GUtility() override;
    // Registers the notifications, loads the core store and, unless the
    // option "deactivate" is on, installs the keyboard hooks. Returns 1.
    DWORD Start() override;
    // Unregisters the notifications and removes the hooks.
    void Stop() override;
    // Frees the object (the host calls it after Stop).
    void DeleteThis() override;
};

// The utility-panel object: one plain rollup page while it is open.
class Utility : public UtilityObj {
public:
    Utility();
    ~Utility() override;
    void BeginEditParams(Interface* ip, IUtil* iu) override;
    void EndEditParams(Interface* ip, IUtil* iu) override;
    void DeleteThis() override;

    IUtil* GetUtil() const { return m_Util; }
    Interface* GetInterface() const { return m_Interface; }
    HWND GetPage() const { return m_Page; }

private:
    IUtil* m_Util = nullptr;
    Interface* m_Interface = nullptr;
    HWND m_Page = nullptr;
};

class UtilityDesc : public ClassDesc2 {
public:
    int IsPublic() override;
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override;
    SClass_ID SuperClassID() override;
    Class_ID ClassID() override;
    const MCHAR* Category() override;
    int NumActionTables() override;
    ActionTable* GetActionTable(int index) override;
    const MCHAR* InternalName() override;
    HINSTANCE HInstance() override;
};

class GUtilityDesc : public ClassDesc2 {
public:
    int IsPublic() override;
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override;
    SClass_ID SuperClassID() override;
    Class_ID ClassID() override;
    const MCHAR* Category() override;
    int NumActionTables() override;
    ActionTable* GetActionTable(int index) override;
    const MCHAR* InternalName() override;
    HINSTANCE HInstance() override;
};

// The one instance of each descriptor (made on first use).
UtilityDesc* GetUtilityDesc();
GUtilityDesc* GetGUtilityDesc();

// Class ids of the two classes.
constexpr Class_ID kUtilityClassId(0x23370C5B, 0x3EC86CEC);
constexpr Class_ID kGUtilityClassId(0x243F0A8A, 0x2EA00CE8);
// The plug-in's version as the host reads it: host release 22000, API 55.
constexpr DWORD kLibVersion = 0x55F03700;

// Host notification codes the plug-in listens to.
constexpr int kNotifyMenusReady = 80;
constexpr int kNotifyMenusErased = 266;
constexpr int kNotifyCode240 = 240;
constexpr int kNotifyCode241 = 241;

// Menus ready (code 80): rebuilds the plug-in's menus. Menus erased (code
// 266): takes them away. Any other code does nothing.
void RebuildMenusNotifyProc(void* param, NotifyInfo* info);
void EraseMenusNotifyProc(void* param, NotifyInfo* info);

// The rollup page's procedure: answers TRUE for the messages a plain page
// handles and does nothing else.
std::intptr_t UtilityDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The module entry's work at process attach: keeps the module handle and
// the Qt application, installs the language resources.
void AttachModule(HINSTANCE module);
// The module's work when the host shuts it down (LibShutdown), after the
// global utility object was stopped: frees the core store's documents.
void ShutdownModule();

} // namespace ValdruneQt
