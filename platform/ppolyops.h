// Stand-in host SDK: what the poly editing tools ask of the host. The
// Edit Poly modifier's operation data and local data, mod context lists,
// temporary mesh data (outline directions, chamfer data), face clusters,
// the mesh utility and local-extrusion interfaces of a poly mesh, the
// Editable Poly dialog status and the floaters' windows. Routines the host
// does in full (loop shifts, outline and extrusion directions, cuts) do
// the least a caller can check and are recorded (testcontrol_poly.h).
// UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "pfunctionpublish.h"
#include "pmax_services.h"
#include "pobjects.h"
#include "pscenesave.h"

class ISave;
class ILoad;

// ---- Edit Poly operation data ------------------------------------------------
// The data of one operation of the Edit Poly modifier, kept in its local
// data; the modifier saves and loads it with the scene.
class LocalPolyOpData {
public:
    virtual ~LocalPolyOpData() = default;
    virtual int OpID() = 0;
    virtual void DeleteThis() = 0;
    virtual LocalPolyOpData* Clone() = 0;
    virtual int GetQueryResult() { return 0; }
    virtual void NotifyChange() {}
    virtual void RescaleWorldUnits(float factor) = 0;
    virtual IOResult Save(ISave* isave) = 0;
    virtual IOResult Load(ILoad* iload) = 0;
};

// The id of the Edit Poly transform operation.
constexpr int ep_op_transform = 53;

// What the Edit Poly modifier keeps for one object it is applied to.
class EditPolyLocalData : public LocalModData {
public:
    ~EditPolyLocalData() override;
    LocalModData* Clone() override;
    // The current operation's data (owned); may be null.
    LocalPolyOpData* GetPolyOpData() { return mpOpData; }
    void SetPolyOpData(LocalPolyOpData* data) { mpOpData = data; }
    // The mesh the modifier works on here; may be null.
    MNMesh* GetMesh() { return mpMesh; }
    // The vertices the local data covers, as the host derives them from its
    // selection cache (used when there is no mesh).
    BitArray GetVertexSet() const { return mVertexSet; }
    DWORD GetFlags() const { return mFlags; }
    void SetFlag(DWORD flag) { mFlags |= flag; }

    LocalPolyOpData* mpOpData = nullptr;
    MNMesh* mpMesh = nullptr;
    BitArray mVertexSet;
    DWORD mFlags = 0;
};

using ModContextList = Tab<ModContext*>;
using INodeTab = Tab<INode*>;

// The mod contexts of the modifier and their nodes (empty for a modifier
// that keeps none).
void GetModContexts(Modifier* modifier, ModContextList& list, INodeTab& nodes);

// ---- temporary data, clusters, chamfer data ------------------------------------
class MNChamferData {
public:
    // The offsets of every vertex at the amount.
    void GetDelta(float amount, Tab<Point3>& delta) const;
    std::vector<Point3> vdir;
};

class MNTempData {
public:
    explicit MNTempData(MNMesh* mesh);
    // Per vertex: the outline direction of the faces carrying faceFlags (the
    // mean unit direction from their centres, zero off them); owned by the
    // temporary data.
    Tab<Point3>* OutlineDir(int extrusionType, DWORD faceFlags);
    MNChamferData* ChamferData();

private:
    MNMesh* m_mesh;
    std::unique_ptr<Tab<Point3>> m_outline;
    std::unique_ptr<MNChamferData> m_chamfer;
};

// The faces carrying the flag, grouped into clusters joined through edges;
// clust[f] is a face's cluster, -1 off the flag.
class MNFaceClusters {
public:
    MNFaceClusters(MNMesh& mesh, DWORD flag);
    // Per cluster the mean unit face normal and the mean of its corners.
    void GetNormalsCenters(MNMesh& mesh, Tab<Point3>& normals, Tab<Point3>& centers) const;
    std::vector<int> clust;
    int count = 0;
};

// ---- interfaces of a poly mesh -------------------------------------------------
constexpr Interface_ID IMNMESHUTILITIES8_INTERFACE_ID(0xf5235e73, 0x3b304334);
constexpr Interface_ID MNMESH_LOCAL_EXTRUDE_INTERFACE_ID(0x2555776b, 0x61143448);

// Edge loop and ring shifts of the selected edges (flag 1). The stand-in
// writes edge (e + shift) mod the edge count for every selected edge e
// into the result (loops) or (e - shift) (rings), and records the call.
class IMNMeshUtilities8 : public BaseInterface {
public:
    explicit IMNMeshUtilities8(MNMesh* mesh) : m_mesh(mesh) {}
    Interface_ID GetID() override { return IMNMESHUTILITIES8_INTERFACE_ID; }
    bool SelectEdgeLoopShift(int shift, BitArray& result);
    bool SelectEdgeRingShift(int shift, BitArray& result);

private:
    MNMesh* m_mesh;
};

// The local extrusion direction: every vertex of the flagged faces moves
// along the mean normal of its flagged faces.
class IMNMeshLocalExtrude : public BaseInterface {
public:
    explicit IMNMeshLocalExtrude(MNMesh* mesh) : m_mesh(mesh) {}
    Interface_ID GetID() override { return MNMESH_LOCAL_EXTRUDE_INTERFACE_ID; }
    void GetLocalExtrudeDirection(MNChamferData* data, DWORD faceFlags, float bias);

private:
    MNMesh* m_mesh;
};

// The mesh's interface of that id (the two above, unless switched off by
// the test control), owned by the stand-in; null otherwise.
BaseInterface* GetMNMeshInterface(MNMesh* mesh, Interface_ID id);

// ---- the Editable Poly dialogs and grips ----------------------------------------
namespace MaxSDK::Util {
class DlgShowingStatus {
public:
    virtual ~DlgShowingStatus() = default;
    // True when the status knows about the Editable Poly dialogs.
    virtual bool IsInCharge() = 0;
    virtual bool IsDialogShowing() = 0;
};
DlgShowingStatus* GetDlgShowingStatusForPolyObj();
} // namespace MaxSDK::Util

// The grip the Editable Poly shows for its operations.
class EditablePolyGrip : public IBaseGrip {
public:
    void GetGripName(WStr& name) override { name = L"Editable Poly"; }
};

// ---- cursor and window placement ------------------------------------------------
BOOL GetCursorPos(POINT* point);
// Moves and sizes the window (x, y its top left; width, height); repaint
// is recorded with the move.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
