#include "kvaldrunemxsimp.h"

#include "kmainwindowqt.h"

namespace ValdruneQt {

namespace {

const MCHAR* const kVersion = L"2.0.00";

// Built while the module loads, which publishes it: id, name, description
// string id, no class descriptor, a core interface; then per function its
// id, name, description, result type, flags and argument count, and per
// argument its name, description and type.
ValdruneMxsImp valdruneInterface(VALDRUNE_INTERFACE_ID, L"Valdrune", 87, nullptr, FP_CORE,
                                 int(eValdruneGetVersion), L"GetVersion", 88, int(TYPE_STRING), 0, 0,
                                 int(eValdruneShowShortcutManager), L"ShowShortcutManager", 162, int(TYPE_VOID), 0, 0,
                                 int(eValdruneExecuteScriptCommand), L"ExecuteScriptCommand", 90, int(TYPE_VOID), 0, 1,
                                 L"scriptCommand", 91, int(TYPE_STRING),
                                 p_end);

} // namespace

ValdruneMxsImp& ValdruneInterface()
{
    return valdruneInterface;
}

ValdruneMxsImp::~ValdruneMxsImp() = default;

const MCHAR* ValdruneMxsImp::GetVersion()
{
    return kVersion;
}

void ValdruneMxsImp::ShowShortcutManager()
{
    OpenMainWindow();
}

FPStatus ValdruneMxsImp::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    (void)t;
    switch (fid) {
    case eValdruneGetVersion:
        result.LoadString(GetVersion());
        return FPS_OK;
    case eValdruneExecuteScriptCommand: {
        // The command is only shown, never run; it is an argument of the
        // format, not the format.
        FPParams none;
        const std::wstring command = (p ? p : &none)->params[0].s;
        ListenerPrintf(L"Displaying script command: %s", command.c_str());
        return FPS_OK;
    }
    case eValdruneShowShortcutManager:
        ShowShortcutManager();
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

} // namespace ValdruneQt
