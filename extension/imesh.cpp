/*
 * Publishes queries and in-place edits on a caller's triangle mesh. _dispatch_fn unpacks each call
 * and hands it to the matching method, which checks its pointers before use. Bend, TransformMesh
 * and the attribute setters write to the mesh directly, while slicing, clipping and
 * retriangulation run inside PolyMeshPass on a polygon copy that is written back at the end.
 * DualAxes supplies the inverse directions that Bend, GridSliceBySize and BoxClip need, and a
 * singular transform makes those three return before changing anything.
 */
#include "imesh.h"

#include <cmath>

#include "brannochclassdesc.h"
#include "hostrelease.h"

namespace {

// Builds the poly mesh, joins its triangles into polygons, does the work
// and writes the result back into the same mesh.
template <typename Work>
void PolyMeshPass(Mesh& mesh, Work work)
{
    // The work sees only the polygon copy; the caller's mesh keeps its old contents until OutToTri
    // overwrites it. The round trip happens even when the work cuts nothing, so the triangulation
    // may still change.
    MNMesh poly(mesh);
    poly.MakePolyMesh(0, FALSE);
    work(poly);
    poly.OutToTri(mesh);
}

void SlicePoly(MNMesh& poly, const Point3& normal, float offset, float threshold, bool split, bool remove,
               bool selOnly)
{
    // An ordinary if, not a preprocessor switch, so both overloads must exist for the code to
    // compile whichever branch is taken.
    if (Valdrune::kPassTriangulationType)
        poly.Slice(normal, offset, threshold, split, remove, selOnly, MN_SEL, Valdrune::kTriangulationType);
    else
        poly.Slice(normal, offset, threshold, split, remove, selOnly, MN_SEL);
}

bool Finite(float value)
{
    return std::isfinite(value);
}

} // namespace

// Each dual axis is perpendicular to the two other rows and has dot product 1 with its own row,
// which also makes the three vectors the columns of the inverse of the 3x3 part. Rows (2,0,0),
// (0,1,0), (0,0,1) give a triple product of 2 and a first dual axis of (0.5,0,0). Translation
// plays no part; callers deal with it themselves.
bool IMesh::DualAxes(const Matrix3& tm, Point3 dual[3])
{
    const Point3 r0 = tm.GetRow(0);
    const Point3 r1 = tm.GetRow(1);
    const Point3 r2 = tm.GetRow(2);
    // The three denominators are the same triple product.
    const float det = DotProd(r0, CrossProd(r1, r2));
    // Written as a negated comparison so that a NaN determinant is rejected along with zero.
    if (!(std::fabs(det) > 0.0f) || !Finite(det))
        return false;
    const Point3 d0 = CrossProd(r1, r2) / DotProd(r0, CrossProd(r1, r2));
    const Point3 d1 = CrossProd(r2, r0) / DotProd(r1, CrossProd(r2, r0));
    const Point3 d2 = CrossProd(r0, r1) / DotProd(r2, CrossProd(r0, r1));
    // A tiny but nonzero determinant can still overflow the divisions. The results are held in
    // locals until this check passes, so the caller's array is never half written.
    for (const Point3& d : {d0, d1, d2}) {
        if (!Finite(d.x) || !Finite(d.y) || !Finite(d.z))
            return false;
    }
    dual[0] = d0;
    dual[1] = d1;
    dual[2] = d2;
    return true;
}

// For an enum type the enum's id follows the type, which shifts the later values by one: in
// GetSelectionLevel the final 0 and 1 are the flags and the parameter count. Types marked
// TYPE_BY_REF arrive as pointers and, being FPP_IN_PARAM, are read through const pointers in
// _dispatch_fn. A change to a signature here needs the same change there.
IMesh::IMesh() : FPInterfaceDesc(MESH_INTERFACE_ID, L"Mesh", 0, GetBrannochClassDesc(), FP_STATIC_METHODS)
{
    AppendFunction(kGetSelectionLevel, L"GetSelectionLevel", 0, TYPE_ENUM, kSelectionLevelEnum, 0, 1,
                   L"mesh", 0, TYPE_MESH);
    AppendFunction(kSetSelectionLevel, L"SetSelectionLevel", 0, TYPE_VOID, 0, 2,
                   L"mesh", 0, TYPE_MESH,
                   L"level", 0, TYPE_ENUM, kSelectionLevelEnum);
    AppendFunction(kHasSoftSelection, L"HasSoftSelection", 0, TYPE_BOOL, 0, 1,
                   L"mesh", 0, TYPE_MESH);
    AppendFunction(kTransformMesh, L"TransformMesh", 0, TYPE_MESH, 0, 4,
                   L"mesh", 0, TYPE_MESH,
                   L"tm", 0, TYPE_MATRIX3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"mapChannel", 0, TYPE_INT, f_keyArgDefault, 1,
                   // The origin when left out.
                   L"offsetUVW", 0, TYPE_POINT3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM, f_keyArgDefault, nullptr);
    AppendFunction(kMarkAllFNormalsSpecified, L"MarkAllFNormalsSpecified", 0, TYPE_VOID, FP_NO_REDRAW, 1,
                   L"mesh", 0, TYPE_MESH);
    AppendFunction(kAllFacesHaveSG, L"AllFacesHaveSG", 0, TYPE_BOOL, FP_NO_REDRAW, 1,
                   L"mesh", 0, TYPE_MESH);
    AppendFunction(kBend, L"Bend", 0, TYPE_VOID, 0, 5,
                   L"mesh", 0, TYPE_MESH,
                   L"tm", 0, TYPE_MATRIX3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"bounds", 0, TYPE_BOX3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"axis", 0, TYPE_INT,
                   L"bias", 0, TYPE_FLOAT);
    AppendFunction(kWedgeSlice, L"WedgeSlice", 0, TYPE_VOID, 0, 4,
                   L"mesh", 0, TYPE_MESH,
                   L"ray", 0, TYPE_RAY | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"offsetA", 0, TYPE_FLOAT,
                   L"offsetB", 0, TYPE_FLOAT);
    AppendFunction(kGridSliceByCount, L"GridSliceByCount", 0, TYPE_VOID, 0, 7,
                   L"mesh", 0, TYPE_MESH,
                   L"bounds", 0, TYPE_BOX3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"segCount", 0, TYPE_POINT3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"axes", 0, TYPE_INT,
                   L"split", 0, TYPE_BOOL,
                   L"selOnly", 0, TYPE_BOOL,
                   L"threshold", 0, TYPE_FLOAT);
    AppendFunction(kGridSliceBySize, L"GridSliceBySize", 0, TYPE_VOID, 0, 8,
                   L"mesh", 0, TYPE_MESH,
                   L"bounds", 0, TYPE_BOX3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"tm", 0, TYPE_MATRIX3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"size", 0, TYPE_POINT3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"axes", 0, TYPE_INT,
                   L"split", 0, TYPE_BOOL,
                   L"selOnly", 0, TYPE_BOOL,
                   L"threshold", 0, TYPE_FLOAT);
    AppendFunction(kBoxClip, L"BoxClip", 0, TYPE_VOID, 0, 6,
                   L"mesh", 0, TYPE_MESH,
                   L"box", 0, TYPE_BOX3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"tm", 0, TYPE_MATRIX3 | TYPE_BY_REF, f_inOut, FPP_IN_PARAM,
                   L"axes", 0, TYPE_INT,
                   L"selOnly", 0, TYPE_BOOL,
                   L"threshold", 0, TYPE_FLOAT);
    AppendFunction(kRetriangulate, L"Retriangulate", 0, TYPE_VOID, FP_NO_REDRAW, 2,
                   L"mesh", 0, TYPE_MESH,
                   L"flag", 0, TYPE_INT, f_keyArgDefault, 1);
    AppendEnum(kSelectionLevelEnum, 4,
               L"object", static_cast<int>(object),
               L"vertex", static_cast<int>(vertex),
               L"edge", static_cast<int>(edge),
               L"face", static_cast<int>(face));
}

IMesh::~IMesh() = default;

FPStatus IMesh::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    (void)t;
    // These helpers fetch pointers without checking them; the methods handle null. An omitted
    // offsetUVW, for one, arrives as its null default.
    auto mesh = [p]() { return static_cast<Mesh*>(p->params[0].ptr); };
    auto tm = [p](std::size_t k) { return static_cast<const Matrix3*>(p->params[k].ptr); };
    auto box = [p](std::size_t k) { return static_cast<const Box3*>(p->params[k].ptr); };
    auto point = [p](std::size_t k) { return static_cast<const Point3*>(p->params[k].ptr); };
    switch (fid) {
    case kGetSelectionLevel:
        result.Load(TYPE_ENUM, GetSelectionLevel(mesh()));
        return FPS_OK;
    case kSetSelectionLevel: {
        Mesh* target = mesh();
        SetSelectionLevel(target, p->params[1].i);
        return FPS_OK;
    }
    case kHasSoftSelection:
        result.Load(TYPE_BOOL, HasSoftSelection(mesh()));
        return FPS_OK;
    case kTransformMesh: {
        Mesh* target = mesh();
        const Matrix3* transform = tm(1);
        const int channel = p->params[2].i;
        const Point3* offset = point(3);
        // The returned mesh is the caller's own, so it is loaded without passing ownership.
        result.Load(TYPE_MESH, static_cast<void*>(TransformMesh(target, transform, channel, offset)));
        return FPS_OK;
    }
    case kMarkAllFNormalsSpecified:
        MarkAllFNormalsSpecified(mesh());
        return FPS_OK;
    case kAllFacesHaveSG:
        result.Load(TYPE_BOOL, AllFacesHaveSG(mesh()));
        return FPS_OK;
    case kBend: {
        Mesh* target = mesh();
        const Matrix3* transform = tm(1);
        const Box3* bounds = box(2);
        const int axis = p->params[3].i;
        const float bias = p->params[4].f;
        Bend(target, transform, bounds, axis, bias);
        return FPS_OK;
    }
    case kWedgeSlice: {
        Mesh* target = mesh();
        const auto* ray = static_cast<const Ray*>(p->params[1].ptr);
        const float a = p->params[2].f;
        const float b = p->params[3].f;
        WedgeSlice(target, ray, a, b);
        return FPS_OK;
    }
    case kGridSliceByCount: {
        Mesh* target = mesh();
        const Box3* bounds = box(1);
        const Point3* counts = point(2);
        const int axes = p->params[3].i;
        const BOOL split = p->params[4].i;
        const BOOL selOnly = p->params[5].i;
        const float threshold = p->params[6].f;
        GridSliceByCount(target, bounds, counts, axes, split, selOnly, threshold);
        return FPS_OK;
    }
    case kGridSliceBySize: {
        Mesh* target = mesh();
        const Box3* bounds = box(1);
        const Matrix3* transform = tm(2);
        const Point3* size = point(3);
        const int axes = p->params[4].i;
        const BOOL split = p->params[5].i;
        const BOOL selOnly = p->params[6].i;
        const float threshold = p->params[7].f;
        GridSliceBySize(target, bounds, transform, size, axes, split, selOnly, threshold);
        return FPS_OK;
    }
    case kBoxClip: {
        Mesh* target = mesh();
        const Box3* clip = box(1);
        const Matrix3* transform = tm(2);
        const int axes = p->params[3].i;
        const BOOL selOnly = p->params[4].i;
        const float threshold = p->params[5].f;
        BoxClip(target, clip, transform, axes, selOnly, threshold);
        return FPS_OK;
    }
    case kRetriangulate: {
        Mesh* target = mesh();
        Retriangulate(target, p->params[1].i);
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

int IMesh::GetSelectionLevel(Mesh* mesh)
{
    // 0 for a missing mesh matches none of the published levels, which are 1, 2, 4 and 8.
    return mesh ? static_cast<int>(mesh->selLevel) : 0;
}

void IMesh::SetSelectionLevel(Mesh* mesh, int level)
{
    // The level is stored as given, without a check against the published values.
    if (mesh)
        mesh->selLevel = static_cast<DWORD>(level);
}

BOOL IMesh::HasSoftSelection(Mesh* mesh)
{
    // Tests that weights are present, not what they hold: a mesh whose weights are all zero still
    // answers TRUE. Support for the channel is checked before its data is requested.
    return mesh && mesh->vDataSupport(VDATA_SELECT) && mesh->vertexFloat(VDATA_SELECT) && mesh->getNumVerts() > 0;
}

Mesh* IMesh::TransformMesh(Mesh* mesh, const Matrix3* tm, int mapChannel, const Point3* offsetUVW)
{
    if (!mesh)
        return nullptr;
    // A null or identity transform leaves the vertices as they are, yet the texture offset below
    // still applies.
    if (tm && !tm->IsIdentity()) {
        for (Point3& p : mesh->verts)
            p = tm->PointTransform(p);
    }
    const Point3 offset = offsetUVW ? *offsetUVW : Point3(0, 0, 0);
    // Only x and y of the offset are used, so an offset of (0, 0, 5) changes nothing. The channel
    // must exist before its vertices are fetched.
    if (mesh->mapSupport(mapChannel) && (offset.x != 0.0f || offset.y != 0.0f)) {
        Point3* uvw = mesh->mapVerts(mapChannel);
        for (int i = 0; i < mesh->getNumMapVerts(mapChannel); ++i) {
            uvw[i].x += offset.x;
            uvw[i].y += offset.y;
        }
    }
    return mesh;
}

void IMesh::MarkAllFNormalsSpecified(Mesh* mesh)
{
    MeshNormalSpec* normals = mesh ? mesh->GetSpecifiedNormals() : nullptr;
    if (!normals || normals->GetNumFaces() < 1)
        return;
    // Stops at the shorter of the two face counts, so a normal set that covers 10 faces of a
    // 12-face mesh is not read past its end.
    for (int f = 0; f < mesh->getNumFaces() && f < normals->GetNumFaces(); ++f)
        normals->Face(f).SpecifyAll();
}

BOOL IMesh::AllFacesHaveSG(Mesh* mesh)
{
    if (!mesh)
        return FALSE;
    for (const Face& f : mesh->faces) {
        if (f.smGroup == 0)
            return FALSE;
    }
    // Reached for a mesh without faces as well, which therefore counts as having smoothing groups
    // everywhere.
    return TRUE;
}

// Moves each vertex into the space of tm, rolls it around an axis there and brings it back. One
// coordinate, divided by the radius c, becomes the angle, and the radial coordinate becomes the
// distance from the centre. At radial distance c the arc length equals the original length: with c
// 5, a point at y 5 and z 5 turns by 1 radian. Points further out are stretched, points nearer in
// are squeezed.
void IMesh::Bend(Mesh* mesh, const Matrix3* tm, const Box3* bounds, int axis, float bias)
{
    if (!mesh || !tm || !bounds)
        return;
    // The radial axis, whatever the axis number.
    const int k = (((axis + 2) % 3) + 3) % 3;
    const float lo = bounds->pmin[k] - 1e-6f;
    const float hi = bounds->pmax[k] + 1e-6f;
    // Bias picks the radius between the bounds: -1 gives lo, 0 the middle and 1 gives hi. Bounds
    // of 0 to 10 with bias 0 give about 5. Since c divides the coordinates below, an exact zero is
    // replaced.
    float c = lo + (hi - lo) * (bias + 1.0f) * 0.5f;
    if (c == 0.0f)
        c = 1e-6f;
    Point3 dual[3];
    if (!DualAxes(*tm, dual))
        return; // no inverse to bring the vertices back
    // The dual axes are laid out as columns, so that multiplying a row vector by this matrix
    // yields its dot products with the three axes. The translation row is zero because the loop
    // subtracts the translation itself.
    const Matrix3 inverse(Point3(dual[0].x, dual[1].x, dual[2].x), Point3(dual[0].y, dual[1].y, dual[2].y),
                          Point3(dual[0].z, dual[1].z, dual[2].z), Point3());
    for (Point3& vertex : mesh->verts) {
        Point3 p = tm->PointTransform(vertex);
        if (axis == 0) {
            const float angle = p.y / c;
            // The order matters: z is the radius for both results, so it may be overwritten only
            // after y has been computed.
            p.y = p.z * std::sin(angle);
            p.z = p.z * std::cos(angle);
        } else if (axis == 1) {
            const float angle = p.z / c;
            // x is the radius here and is overwritten first, so the old value is kept for the
            // sine.
            const float x = p.x;
            p.x = x * std::cos(angle);
            p.z = x * std::sin(angle);
        } else {
            const float angle = p.x / c;
            p.x = p.y * std::sin(angle);
            p.y = p.y * std::cos(angle);
        }
        vertex = inverse.VectorTransform(p - tm->GetTrans());
    }
}

// The ray serves as a pair of plane normals, not as an origin and direction: p goes with offsetA
// and dir with offsetB. Both cuts remove one side, and the second works on what the first left, so
// the result is the part kept by both planes.
void IMesh::WedgeSlice(Mesh* mesh, const Ray* ray, float offsetA, float offsetB)
{
    if (!mesh || !ray)
        return;
    PolyMeshPass(*mesh, [&](MNMesh& poly) {
        SlicePoly(poly, ray->p, offsetA, 0.0001f, false, true, false);
        SlicePoly(poly, ray->dir, offsetB, 0.0001f, false, true, false);
    });
}

void IMesh::GridSliceByCount(Mesh* mesh, const Box3* bounds, const Point3* segCount, int axes, BOOL split,
                             BOOL selOnly, float threshold)
{
    if (!mesh || !bounds || !segCount)
        return;
    PolyMeshPass(*mesh, [&](MNMesh& poly) {
        // Bits 1, 2 and 4 of axes select x, y and z, so 5 cuts along x and z.
        for (int a = 0; a < 3; ++a) {
            if (!(axes & (1 << a)))
                continue;
            const float count = (*segCount)[a];
            const float lo = bounds->pmin[a];
            const float hi = bounds->pmax[a];
            // Counts and bounds that are not numbers cut nothing.
            if (!Finite(count) || !Finite(lo) || !Finite(hi))
                continue;
            Point3 normal;
            normal = a == 0 ? Point3(1, 0, 0) : (a == 1 ? Point3(0, 1, 0) : Point3(0, 0, 1));
            // Cuts fall strictly between the bounds: 0 to 100 with count 4 gives planes at 25, 50
            // and 75. A count of 1 or less never enters the loop, so a zero count is never divided
            // by. A fractional count is allowed; 2.5 over the same range cuts at 40 and 80.
            for (int i = 1; i < count && i <= kMaxGridPlanes; ++i)
                SlicePoly(poly, normal, lo + (hi - lo) / count * i, threshold, split != 0, false, selOnly != 0);
        }
    });
}

// Planes lie at whole multiples of the size in the local space of tm, not at distances measured
// from the box edge. The plane ranges are worked out first and the mesh is converted afterwards,
// with each dual axis serving as the normal of its family of planes.
void IMesh::GridSliceBySize(Mesh* mesh, const Box3* bounds, const Matrix3* tm, const Point3* size, int axes,
                            BOOL split, BOOL selOnly, float threshold)
{
    if (!mesh || !bounds || !tm || !size)
        return;
    Point3 dual[3];
    if (!DualAxes(*tm, dual))
        return;
    // Per axis: the first multiple of the size inside the bounds and how
    // many planes follow it; an axis without a usable size is left alone.
    double first[3] = {0, 0, 0};
    int planes[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a) {
        const double step = (*size)[a];
        const double lo = bounds->pmin[a];
        const double hi = bounds->pmax[a];
        if (!(axes & (1 << a)) || !(step > 0.0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi))
            continue;
        // With bounds -25 to 25 and size 10, k is -2 and last is 2, which gives five planes from
        // -20 to 20. If no multiple lies inside, as with 1 to 9, k is 1 and last is 0, and the
        // axis is skipped.
        const double k = std::ceil(lo / step);
        const double last = std::floor(hi / step);
        if (!std::isfinite(k) || !std::isfinite(last) || last < k)
            continue;
        first[a] = k;
        // The cap is applied while the count is still a double, since converting a value too large
        // for an int is undefined.
        planes[a] = static_cast<int>(std::min(last - k + 1.0, static_cast<double>(kMaxGridPlanes)));
    }
    const Point3 start =
        tm->PointTransform(Point3(static_cast<float>(size->x * first[0]), static_cast<float>(size->y * first[1]),
                                  static_cast<float>(size->z * first[2])));
    PolyMeshPass(*mesh, [&](MNMesh& poly) {
        for (int a = 0; a < 3; ++a) {
            // The dot product with start is the first plane's local coordinate plus the shift from
            // the translation, and each further plane adds one size. In the example above, a tm
            // that only moves x by 5 puts the planes at -15, -5, 5, 15 and 25.
            for (int i = 0; i < planes[a]; ++i)
                SlicePoly(poly, dual[a], DotProd(dual[a], start) + static_cast<float>(i) * (*size)[a], threshold,
                          split != 0, false, selOnly != 0);
        }
    });
}

void IMesh::BoxClip(Mesh* mesh, const Box3* box, const Matrix3* tm, int axes, BOOL selOnly, float threshold)
{
    if (!mesh || !box || !tm)
        return;
    Point3 dual[3];
    if (!DualAxes(*tm, dual))
        return;
    struct Side {
        int bit;
        Point3 normal;
        const Point3* corner;
    };
    // Bits pair up as maximum then minimum: 1 and 2 for the third axis, 4 and 8 for the first, 16
    // and 32 for the second, so 63 uses all six sides. Normals point into the box, negated at pmax
    // and plain at pmin. With an identity tm and a top at z 10, bit 1 gives normal (0,0,-1) and
    // offset -10.
    const Side sides[6] = {
        {1, -dual[2], &box->pmax}, {2, dual[2], &box->pmin}, {4, -dual[0], &box->pmax},
        {8, dual[0], &box->pmin},  {16, -dual[1], &box->pmax}, {32, dual[1], &box->pmin},
    };
    PolyMeshPass(*mesh, [&](MNMesh& poly) {
        // Each cut works on what the earlier ones left, so the sides combine as an intersection.
        for (const Side& side : sides) {
            if (axes & side.bit)
                SlicePoly(poly, side.normal, DotProd(side.normal, *side.corner), threshold, false, true,
                          selOnly != 0);
        }
    });
}

void IMesh::Retriangulate(Mesh* mesh, int flag)
{
    if (!mesh)
        return;
    PolyMeshPass(*mesh, [&](MNMesh& poly) {
        for (int f = 0; f < poly.FaceCount(); ++f) {
            // A face qualifies when it shares at least one bit with flag: 5 matches faces with bit
            // 1 or bit 4. A flag of 0 matches no face.
            if (!(poly.F(f).flags & static_cast<DWORD>(flag)))
                continue;
            if (Valdrune::kPassTriangulationType)
                poly.RetriangulateFace(f, Valdrune::kTriangulationType);
            else
                poly.RetriangulateFace(f);
        }
    });
}
