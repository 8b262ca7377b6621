// The "Mesh" interface: a triangle mesh a script holds, changed in place:
// selection level and soft-selection queries, a transform with a texture
// offset, normals and smoothing-group checks, a cylindrical bend, and
// planar cuts (a wedge, grids of planes by count or size, a clip to an
// oriented box) and retriangulation, the cuts done on a poly-mesh copy.
#pragma once

#include "pbox3.h"
#include "pfunctionpublish.h"
#include "pmesh.h"

constexpr Interface_ID MESH_INTERFACE_ID(0x445ddd85, 0x24dd2aa1);

class IMesh : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kGetSelectionLevel = 0,
        kSetSelectionLevel = 1,
        kHasSoftSelection = 2,
        kTransformMesh = 3,
        kMarkAllFNormalsSpecified = 4,
        kAllFacesHaveSG = 5,
        kBend = 6,
        kWedgeSlice = 7,
        kGridSliceByCount = 8,
        kGridSliceBySize = 9,
        kBoxClip = 10,
        kRetriangulate = 11,
    };
    enum : EnumID { kSelectionLevelEnum = 0 };
    // The mesh's selection-level values.
    enum SelectionLevel : int { object = 1, vertex = 2, edge = 8, face = 4 };

    // Planes one grid call cuts along one axis at most.
    static constexpr int kMaxGridPlanes = 10000;

    IMesh();
    ~IMesh() override;

    // The dual axes of the transform's rows (D0 . p is the first local
    // coordinate of p up to the translation, and so on); false, with
    // nothing set, for a singular transform.
    static bool DualAxes(const Matrix3& tm, Point3 dual[3]);

    int GetSelectionLevel(Mesh* mesh);
    void SetSelectionLevel(Mesh* mesh, int level);
    BOOL HasSoftSelection(Mesh* mesh);
    // The mesh itself (null for none).
    Mesh* TransformMesh(Mesh* mesh, const Matrix3* tm, int mapChannel, const Point3* offsetUVW);
    void MarkAllFNormalsSpecified(Mesh* mesh);
    BOOL AllFacesHaveSG(Mesh* mesh);
    void Bend(Mesh* mesh, const Matrix3* tm, const Box3* bounds, int axis, float bias);
    void WedgeSlice(Mesh* mesh, const Ray* ray, float offsetA, float offsetB);
    void GridSliceByCount(Mesh* mesh, const Box3* bounds, const Point3* segCount, int axes, BOOL split, BOOL selOnly,
                          float threshold);
    void GridSliceBySize(Mesh* mesh, const Box3* bounds, const Matrix3* tm, const Point3* size, int axes, BOOL split,
                         BOOL selOnly, float threshold);
    void BoxClip(Mesh* mesh, const Box3* box, const Matrix3* tm, int axes, BOOL selOnly, float threshold);
    void Retriangulate(Mesh* mesh, int flag);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

