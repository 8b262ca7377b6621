#include "icore.h"

#include <climits>
#include <cwchar>
#include <cwctype>

#include "brannochclassdesc.h"

namespace {

// The undo manager library's functions, by their exported (decorated) names.
// Members are called through plain pointers with the object first; the
// getter returns a reference, which is a pointer where it is called.
using GetUndoMgrProc = UndoManager* (*)();
using UndoNameStrProc = const wchar_t* (*)(UndoManager*, int);
using UndoCountProc = int (*)(UndoManager*);
const char* const kGetUndoMgrExport = "?getUndoMgr@@YAAEAVUndoManager@@XZ";
const char* const kUndoNameStrExport = "?undoNameStr@UndoManager@@QEAAPEB_WH@Z";
const char* const kUndoCountExport = "?undoCount@UndoManager@@QEAAHXZ";

// Kept from their first successful lookup.
HMODULE undoModule = nullptr;
GetUndoMgrProc getUndoMgr = nullptr;
UndoNameStrProc undoNameStr = nullptr;
UndoCountProc undoCount = nullptr;

// Prints format to the listener with %s as the system's text of the last
// error.
void ReportLastError(const MCHAR* format)
{
    const DWORD error = GetLastError();
    MCHAR message[512];
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message, 512, nullptr))
        message[0] = L'\0';
    ListenerPrintf(format, message);
}

template <typename Proc>
Proc FindExport(HMODULE module, const char* name)
{
    // Through the generic function type, as the loader hands functions out.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

UndoManager* TheUndoManager()
{
    // Fetched once, and kept even when the host gave none.
    static UndoManager* const manager = getUndoMgr();
    return manager;
}

// The integer at the start of text as the C library's wide atoi reads it:
// blanks, a sign, digits; 0 when there are none.
int LeadingInteger(const MCHAR* text)
{
    const long value = std::wcstol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

IGripManager* TheGripManager()
{
    static IGripManager* const grips = dynamic_cast<IGripManager*>(GetCOREInterface(GRIP_MANAGER_INTERFACE));
    return grips;
}

} // namespace

ICore::ICore()
    : FPInterfaceDesc(CORE_INTERFACE_ID, L"Core", 0, GetBrannochClassDesc(), FP_STATIC_METHODS),
      m_core(GetCOREInterface7())
{
    AppendFunction(kGetUndoName, L"GetUndoName", 0, TYPE_STRING, FP_NO_REDRAW, 1,
                   L"index", 0, TYPE_INDEX);
    AppendFunction(kGetActiveGripName, L"GetActiveGripName", 0, TYPE_STRING, FP_NO_REDRAW, 0);
    AppendFunction(kGetSnapAngle, L"GetSnapAngle", 0, TYPE_FLOAT, FP_NO_REDRAW, 0);
    AppendFunction(kSetSnapAngle, L"SetSnapAngle", 0, TYPE_FLOAT, FP_NO_REDRAW, 1,
                   L"newVal", 0, TYPE_FLOAT);
    AppendFunction(kSetManipTooltip, L"SetManipTooltip", 0, TYPE_BOOL, FP_NO_REDRAW, 2,
                   L"node", 0, TYPE_REFTARG,
                   L"tooltip", 0, TYPE_STRING);
}

ICore::~ICore() = default;

FPStatus ICore::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    (void)t;
    switch (fid) {
    case kGetUndoName: {
        const int index = p->params[0].i;
        const std::unique_ptr<WStr> name = GetUndoName(index);
        result.Load(TYPE_STRING, name ? name->data() : nullptr);
        return FPS_OK;
    }
    case kGetActiveGripName: {
        const std::unique_ptr<WStr> name = GetActiveGripName();
        result.Load(TYPE_STRING, name ? name->data() : nullptr);
        return FPS_OK;
    }
    case kGetSnapAngle:
        result.Load(TYPE_FLOAT, GetSnapAngle());
        return FPS_OK;
    case kSetSnapAngle: {
        const float newVal = p->params[0].f;
        result.Load(TYPE_FLOAT, SetSnapAngle(newVal));
        return FPS_OK;
    }
    case kSetManipTooltip: {
        auto* node = static_cast<ReferenceTarget*>(p->params[0].ptr);
        const MCHAR* tooltip = p->params[1].Text();
        result.Load(TYPE_BOOL, SetManipTooltip(node, tooltip));
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

std::unique_ptr<WStr> ICore::GetUndoName(int index)
{
    if (!undoModule) {
        undoModule = GetModuleHandleW(L"undomgr.dll");
        if (!undoModule) {
            ReportLastError(L"Error loading undomgr.dll: %s\n");
            return nullptr;
        }
    }
    if (!getUndoMgr) {
        getUndoMgr = FindExport<GetUndoMgrProc>(undoModule, kGetUndoMgrExport);
        if (!getUndoMgr) {
            ReportLastError(L"Error getting getUndoMgr: %s\n");
            return nullptr;
        }
    }
    if (!undoNameStr) {
        undoNameStr = FindExport<UndoNameStrProc>(undoModule, kUndoNameStrExport);
        if (!undoNameStr) {
            ReportLastError(L"Error getting UndoManager::undoNameStr: %s\n");
            return nullptr;
        }
    }
    // The entry count, where the host offers it, bounds the index.
    if (!undoCount)
        undoCount = FindExport<UndoCountProc>(undoModule, kUndoCountExport);
    UndoManager* manager = TheUndoManager();
    if (!manager)
        return nullptr;
    if (!theHold.Execute(HOLD_LIST_UNDO_NAMES, reinterpret_cast<ULONG_PTR>(manager), 0, 0))
        return nullptr;
    if (index < 0 || (undoCount && index >= undoCount(manager)))
        return nullptr;
    const wchar_t* stored = undoNameStr(manager, index);
    if (!stored)
        return nullptr;
    auto name = std::make_unique<WStr>(stored);
    const std::wstring& text = name->str();
    if (text.compare(0, 6, L"ResID ") == 0) {
        const int id = LeadingInteger(text.c_str() + text.find(L' ') + 1);
        // A string the resource library does not have (or no resource
        // library at all) gives the empty text.
        HMODULE resources = GetModuleHandleW(L"res1.dll");
        *name = resources ? MaxSDK::GetResourceStringAsMSTR(resources, static_cast<UINT>(id)) : WStr();
    }
    return name;
}

std::unique_ptr<WStr> ICore::GetActiveGripName()
{
    IGripManager* grips = TheGripManager();
    IBaseGrip* grip = grips ? grips->GetActiveGrip() : nullptr;
    if (!grip)
        return nullptr;
    auto name = std::make_unique<WStr>();
    grip->GetGripName(*name);
    return name;
}

float ICore::GetSnapAngle()
{
    return m_core ? m_core->GetSnapAngle() : 0.0f;
}

float ICore::SetSnapAngle(float newVal)
{
    if (!m_core)
        return 0.0f;
    const float old = m_core->GetSnapAngle();
    m_core->SetSnapAngle(newVal);
    return old;
}

BOOL ICore::SetManipTooltip(ReferenceTarget* node, const MCHAR* tooltip)
{
    if (!node || !tooltip)
        return FALSE;
    auto* manipulator = dynamic_cast<SimpleManipulator*>(node->GetInterface(SIMPLE_MANIPULATOR_INTERFACE));
    if (!manipulator)
        return FALSE;
    manipulator->mToolTip = tooltip;
    return TRUE;
}
