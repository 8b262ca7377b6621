#include "kgutility.h"

#include <QCoreApplication>
#include <QLocale>

#include "kfunctions.h"
#include "khookprocs.h"
#include "kkestraboxmenuactiontable.h"
#include "kmaxmenuactiontable.h"
#include "kresources.h"
#include "kvaldrune.h"
#include "kxmloptionsqt.h"

namespace ValdruneQt {

QCoreApplication* qtApplication = nullptr;

namespace {

// The rollup page of the utilities panel: an empty panel.
constexpr int kUtilityPageTemplate = 3000;

// Host notifications the plug-in registers but has nothing to do for.
void NotifyProc240(void*, NotifyInfo*) {}
void NotifyProc241(void*, NotifyInfo*) {}

// Runs one method of the host-side start-up script's struct; a script error
// (the struct is missing, say) is the host's ordinary report.
void RunUserSetMethod(const wchar_t* script)
{
    FPValue scratch;
    ExecuteMAXScriptScript(script, false, &scratch, true);
}

} // namespace

// ---- module entry ------------------------------------------------------------
void AttachModule(HINSTANCE module)
{
    MaxSDK::Util::UseLanguagePackLocale(module);
    hInstance = module;
    InstallLanguageResources(module);
    DisableThreadLibraryCalls(module);
    if (!qtApplication)
        qtApplication = QCoreApplication::instance();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ShutdownModule()
{
    // Saved on the host's shutdown notification already; nothing may use
    // the documents once the module's code is gone.
    Valdrune::FreeDocuments();
}

// ---- global utility ------------------------------------------------------------
GUtility::GUtility() = default;
GUtility::~GUtility() = default;

DWORD GUtility::Start()
{
    RegisterNotification(RebuildMenusNotifyProc, nullptr, kNotifyMenusReady);
    RegisterNotification(EraseMenusNotifyProc, nullptr, kNotifyMenusErased);
    RegisterNotification(NotifyProc240, nullptr, kNotifyCode240);
    RegisterNotification(NotifyProc241, nullptr, kNotifyCode241);
    Valdrune::Init();
    XmlOptionsQt* options = Valdrune::GetOptions();
    if (options && !options->IsDeactivated())
        InstallHooks();
    // The main action opens the main window wherever the user binds it.
    ActivateMaxMenuActionTable();
    DebugPrint(L"%i \n", int(GetLastError()));
    return 1;
}

void GUtility::Stop()
{
    UnRegisterNotification(RebuildMenusNotifyProc, nullptr, kNotifyMenusReady);
    UnRegisterNotification(EraseMenusNotifyProc, nullptr, kNotifyMenusErased);
    UnRegisterNotification(NotifyProc240, nullptr, kNotifyCode240);
    UnRegisterNotification(NotifyProc241, nullptr, kNotifyCode241);
    UninstallHooks();
    DeactivateMaxMenuActionTable();
}

// The host made the object with Create and frees it through here, after Stop.
void GUtility::DeleteThis()
{
    delete this;
}

// ---- menu notifications ----------------------------------------------------------
void RebuildMenusNotifyProc(void*, NotifyInfo* info)
{
    if (!info || info->intcode != kNotifyMenusReady)
        return;
    RemovePluginMenus();
    // Removes the pack's menus, then installs the pack's action table
    // (loading the pack and running its scripts).
    KestraboxOnMenusReady();
    RunUserSetMethod(L"valdruneUserSet.rebuildDefaultMenu()");
}

void EraseMenusNotifyProc(void*, NotifyInfo* info)
{
    if (!info || info->intcode != kNotifyMenusErased)
        return;
    RunUserSetMethod(L"valdruneUserSet.eraseMenu()");
    RemovePluginMenus();
    // Removes the pack's menus and deactivates the pack's action table.
    KestraboxOnMenusErased();
}

// ---- utility panel -------------------------------------------------------------
Utility::Utility() = default;
Utility::~Utility() = default;

void Utility::BeginEditParams(Interface* ip, IUtil* iu)
{
    m_Util = iu;
    m_Interface = ip;
    if (ip)
        m_Page = ip->AddRollupPage(hInstance, kUtilityPageTemplate, UtilityDlgProc, GetString(6), 0, 0,
                                   ROLLUP_CAT_STANDARD);
}

void Utility::EndEditParams(Interface* ip, IUtil* iu)
{
    (void)iu;
    m_Util = nullptr;
    m_Interface = nullptr;
    if (ip && m_Page)
        ip->DeleteRollupPage(m_Page);
    m_Page = nullptr;
}

void Utility::DeleteThis() {}

std::intptr_t UtilityDlgProc(HWND, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_DESTROY:
    case 0x0110: // the page's initialisation
    case 0x0111: // a command of the page
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- class descriptors -------------------------------------------------------------
int UtilityDesc::IsPublic()
{
    return 1;
}

void* UtilityDesc::Create(BOOL)
{
    return new Utility();
}

const MCHAR* UtilityDesc::ClassName()
{
    return GetString(8);
}

SClass_ID UtilityDesc::SuperClassID()
{
    return UTILITY_CLASS_ID;
}

Class_ID UtilityDesc::ClassID()
{
    return kUtilityClassId;
}

const MCHAR* UtilityDesc::Category()
{
    return L"Valdrune Utility";
}

int UtilityDesc::NumActionTables()
{
    return 0;
}

ActionTable* UtilityDesc::GetActionTable(int)
{
    return nullptr;
}

const MCHAR* UtilityDesc::InternalName()
{
    return L"Valdrune Utility";
}

HINSTANCE UtilityDesc::HInstance()
{
    return hInstance;
}

int GUtilityDesc::IsPublic()
{
    return 1;
}

void* GUtilityDesc::Create(BOOL)
{
    // The host keeps global utilities as GUP objects.
    return static_cast<GUP*>(new GUtility());
}

const MCHAR* GUtilityDesc::ClassName()
{
    return GetString(7);
}

SClass_ID GUtilityDesc::SuperClassID()
{
    return GUP_CLASS_ID;
}

Class_ID GUtilityDesc::ClassID()
{
    return kGUtilityClassId;
}

const MCHAR* GUtilityDesc::Category()
{
    return L"Valdrune";
}

int GUtilityDesc::NumActionTables()
{
    return 1;
}

ActionTable* GUtilityDesc::GetActionTable(int)
{
    return GetMaxMenuActionTable();
}

const MCHAR* GUtilityDesc::InternalName()
{
    return L"ValdruneGUP";
}

HINSTANCE GUtilityDesc::HInstance()
{
    return hInstance;
}

UtilityDesc* GetUtilityDesc()
{
    static UtilityDesc desc;
    return &desc;
}

GUtilityDesc* GetGUtilityDesc()
{
    static GUtilityDesc desc;
    return &desc;
}

} // namespace ValdruneQt
