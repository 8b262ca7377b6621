// Test control of the poly editing stand-ins (ppolyops.h): Edit Poly
// modifiers with local data, the records of the host routines the tools
// call, the dialog status, the cursor and the mesh interfaces.
#pragma once

#include <string>
#include <vector>

#include "ppolyops.h"

namespace platform::test {

// An Edit Poly modifier applied to `applications` objects (nodes may be
// null) whose mesh for each starts as a copy of the mesh. Each application
// has a mod context with Edit Poly local data; the modifier's output mesh
// is its mesh with the transform offsets of the local data's operation data
// added, made anew (a new mesh object) whenever the local data changes or
// a cut ends. Owned by the stand-in until ResetPolyOps.
Modifier* NewEditPolyWithLocalData(const MNMesh& mesh, const std::vector<INode*>& nodes = {nullptr});
// Whether the modifier is one of those; ApplyModifier puts one on a node's
// stack (where scripts reach it as $Name.modifiers[n]).
bool IsEditPolyWithLocalData(Modifier* modifier);
// Its mesh before offsets for the application.
MNMesh* EditPolyRestMesh(Modifier* modifier, int application = 0);
// Gives the application's local data no mesh but a vertex set instead.
void DetachEditPolyMesh(Modifier* modifier, int application, const BitArray& vertexSet);

// One call to a host routine of ppolyops.h, the Editable Poly or the Edit
// Poly modifier.
struct PolyCall {
    std::wstring what;   // e.g. L"CutVertex", L"CutFace", L"CutStart", L"LocalDataChanged"
    const void* who = nullptr; // the interface or mesh called
    int a = 0, b = 0;    // indices, levels, flags, shifts
    Point3 p1, p2, p3;   // points and directions
    int result = 0;
};
std::vector<PolyCall> PolyCalls();
std::vector<PolyCall> PolyCalls(const std::wstring& what);
void ClearPolyCalls();

// The dialog status: whether it is in charge and whether a dialog shows.
void SetPolyDialogStatus(bool inCharge, bool showing);
// Switches a mesh interface of every poly mesh on or off (on at start).
void SetMNMeshInterfaceAvailable(Interface_ID id, bool available);
void SetCursorPosition(POINT point);
// Frees the stand-in's Edit Poly modifiers, floater windows and records,
// and the undo records held on the undo and redo stacks (and any open hold).
void ResetPolyOps();

} // namespace platform::test
