// The "Poly" interface: topology and direction queries of Editable Poly
// objects and Edit Poly modifiers, and the edits, cuts and ray casts that
// scripts cannot do quickly themselves.
#pragma once

#include <memory>

#include "editpolydelta.h"
#include "pfunctionpublish.h"

constexpr Interface_ID POLY_INTERFACE_ID(0x1c1c38dc, 0x79738057);

class IPoly : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kRemoveEdges = 0,
        kGetEdgeOtherVert = 1,
        kGetVertPos = 2,
        kGetFaceEdges = 3,
        kGetFaceBorder = 4,
        kGetSortedFaceBorder = 5,
        kGetShiftedLoop = 6,
        kGetShiftedRing = 7,
        kGetSGBorders = 8,
        kGetMapSeams = 9,
        kGetFaceClusters = 10,
        kGetOutlineDir = 11,
        kGetExtrudeDir = 12,
        kGetFacesByUVShell = 13,
        kGetFacesInsideCutEdges = 14,
        kGetFacesInsideFence = 15,
        kGetIntersections = 16,
        kCutFromToPoly = 17,
        kCutFromToPolyMod = 18,
        kExtrudeAlongTMs = 19,
        kApplyDelta = 20,
        kToggleFloater = 21,
        kShowingPolyOperationDialog = 22,
    };
    enum CutType { vertex = 1, face = 3 };
    enum FloaterID { matID = 0, smoothGroup = 1 };
    enum ExtrudeType { group = 0, local = 1 };
    enum : EnumID { kCutTypeEnum = 0, kFloaterIDEnum = 1, kExtrudeTypeEnum = 2 };

    IPoly();

    int RemoveEdges(ReferenceTarget* poly, DWORD flag, BOOL removeVerts);
    int GetEdgeOtherVert(ReferenceTarget* poly, int edge, int vert);
    std::unique_ptr<Point3> GetVertPos(ReferenceTarget* poly, int vert);
    std::unique_ptr<BitArray> GetSGBorders(ReferenceTarget* poly);
    std::unique_ptr<BitArray> GetMapSeams(ReferenceTarget* poly, int mapChannel);
    std::unique_ptr<Tab<BitArray*>> GetFaceClusters(ReferenceTarget* poly, BitArray* faces);
    std::unique_ptr<Tab<Point3*>> GetOutlineDir(ReferenceTarget* poly, DWORD faceFlags, BitArray* verts);
    std::unique_ptr<Tab<Point3*>> GetExtrudeDir(ReferenceTarget* poly, DWORD faceFlags, BitArray* verts, int extType,
                                                float bias);
    std::unique_ptr<BitArray> GetFacesByUVShell(ReferenceTarget* poly, int innerFace, int mapChannel);
    std::unique_ptr<BitArray> GetFaceEdges(ReferenceTarget* poly, BitArray* faces);
    std::unique_ptr<BitArray> GetFaceBorder(ReferenceTarget* poly, BitArray* faces);
    std::unique_ptr<Tab<int>> GetSortedFaceBorder(ReferenceTarget* poly, BitArray* faces, Tab<int>* sortedVerts);
    std::unique_ptr<BitArray> GetFacesInsideCutEdges(ReferenceTarget* poly, BitArray* cutEdges);
    std::unique_ptr<BitArray> GetFacesInsideFence(ReferenceTarget* poly, BitArray* fenceEdges, int innerFace);
    std::unique_ptr<BitArray> GetShiftedLoop(ReferenceTarget* poly, int dir, int count, BOOL moveOnly, BOOL add,
                                             INode* node);
    std::unique_ptr<BitArray> GetShiftedRing(ReferenceTarget* poly, int dir, int count, BOOL moveOnly, BOOL add,
                                             INode* node);
    int GetIntersections(ReferenceTarget* poly, Tab<Ray>* rays, Tab<Point3*>* hitPositions, Tab<int>* hitFaces,
                         BOOL useEmbree, INode* node);
    int CutFromToPoly(ReferenceTarget* obj, int startIdx, Ray* ray, int type, Point3* endPos);
    int CutFromToPolyMod(ReferenceTarget* obj, int startIdx, Ray* ray, int type, Point3* endPos, BitArray* supportEdges,
                         INode* node, TimeValue t);
    void ExtrudeAlongTMs(ReferenceTarget* poly, BitArray* faces, Tab<Matrix3>* tms);
    void ApplyDelta(ReferenceTarget* poly, Tab<Point3>* delta);
    void ToggleFloater(ReferenceTarget* poly, int floaterID);
    BOOL ShowingPolyOperationDialog();

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

namespace Valdrune {
// Moves the window so that its centre is at the cursor, keeping its size.
void CenterWindowAtCursor(HWND window);
} // namespace Valdrune

namespace Valdrune::Mesh {
// The edges of the border loop that holds the last collected border edge,
// in walking order; the vertex reached over each is appended to
// sortedVerts. Null without a mesh or topology.
Tab<int>* GetSortedFaceBorder(MNMesh* mesh, const BitArray& faces, Tab<int>& sortedVerts);
// The two ray casters: the hit count; positions and faces get one entry a
// ray (-2 and (0, 0, 0) for a miss).
int IntersectRaysEmbree(MNMesh* mesh, Tab<Ray>& rays, Tab<Point3*>& positions, Tab<int>& faces);
int IntersectRaysHost(MNMesh* mesh, Tab<Ray>& rays, Tab<Point3*>& positions, Tab<int>& faces);
} // namespace Valdrune::Mesh
