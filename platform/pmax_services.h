// Stand-in host SDK: host services that scripting extensions use. The
// later core interface with the angle snap, core interfaces by id (the grip
// manager among them), transform grips, simple manipulators, string
// resources of host libraries and the host's undo-manager library. Only
// what the plug-ins use is declared here. UI thread only.
#pragma once

#include <string>

#include "pmax.h"
#include "pscene.h"

// ---- the later core interface ----------------------------------------------------
class Interface7 {
public:
    virtual ~Interface7() = default;
    // The angle snap in degrees (5 at start).
    virtual float GetSnapAngle() = 0;
    virtual void SetSnapAngle(float angle) = 0;
};

// Null while the host has no core interface.
Interface7* GetCOREInterface7();

// A core interface by its id; null when the host has none of that id.
BaseInterface* GetCOREInterface(Interface_ID id);

// ---- transform grips ----------------------------------------------------------------
// Interface id of the grip manager (a core interface).
constexpr Interface_ID GRIP_MANAGER_INTERFACE(0x59cb513c, 0x7a0a5232);

class IBaseGrip {
public:
    virtual ~IBaseGrip() = default;
    // The grip's name as the user sees it.
    virtual void GetGripName(WStr& name) = 0;
};

class IGripManager : public BaseInterface {
public:
    // Null while no grip is active.
    virtual IBaseGrip* GetActiveGrip() = 0;
};

// ---- manipulators -----------------------------------------------------------------
// Interface id a simple manipulator answers with itself.
constexpr Interface_ID SIMPLE_MANIPULATOR_INTERFACE(0x617c41d4, 0x6af06a5f);

// A manipulator helper with a tool-tip that the viewports show over it.
class SimpleManipulator : public Object, public BaseInterface {
public:
    Class_ID ClassID() override { return Class_ID(0x617c41d4, 0x6af06a5f); }
    Interface_ID GetID() override { return SIMPLE_MANIPULATOR_INTERFACE; }
    BaseInterface* GetInterface(Interface_ID id) override
    {
        return id == SIMPLE_MANIPULATOR_INTERFACE ? static_cast<BaseInterface*>(this) : Object::GetInterface(id);
    }
    WStr mToolTip;
};

// ---- string resources of host libraries --------------------------------------------
namespace MaxSDK {
// The text of string id of the module's string table; "" when it has none.
WStr GetResourceStringAsMSTR(HINSTANCE module, UINT id);
} // namespace MaxSDK

// ---- the host's undo-manager library ------------------------------------------------
// "undomgr.dll" exports, by their decorated names:
//   "?getUndoMgr@@YAAEAVUndoManager@@XZ"          UndoManager* ()
//   "?undoNameStr@UndoManager@@QEAAPEB_WH@Z"      const wchar_t* (UndoManager*, int)
//   "?undoCount@UndoManager@@QEAAHXZ"             int (UndoManager*)
// (members are called with the object first). The names are those of the
// undo list when Hold::Execute(HOLD_LIST_UNDO_NAMES, manager) last ran,
// newest first; an index outside the list gives null.
class UndoManager;
constexpr int HOLD_LIST_UNDO_NAMES = 2;

namespace platform {
// The host's own libraries that plug-ins find with GetModuleHandleW:
// "undomgr.dll" with its three exports and "res1.dll" (an empty string
// table). Registers what is not registered yet.
void LoadHostLibraries();
} // namespace platform
