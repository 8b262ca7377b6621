// The Mesh interface through the script bridge on real meshes: selection
// levels, the transform with its texture offset, normals and smoothing
// checks, the bend against the analytic bend, and the cuts against plane
// arithmetic.
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

#include "imesh.h"
#include "interfaces.h"
#include "script_values.h"
#include "testcontrol.h"
#include "testcontrol_meshops.h"

namespace {

namespace pt = platform::test;
using namespace scriptvalues;

// A box of triangles from lo to hi (two triangles a side).
Mesh BoxMesh(const Point3& lo, const Point3& hi)
{
    Mesh mesh;
    pt::MakeBox().OutToTri(mesh);
    for (Point3& p : mesh.verts)
        p = Point3(lo.x + p.x * (hi.x - lo.x), lo.y + p.y * (hi.y - lo.y), lo.z + p.z * (hi.z - lo.z));
    return mesh;
}

// The host's triangulation type every slice and face retriangulation passes
// in the build for host release 26000; the other builds call the form
// without it, which the stand-in records as -1.
constexpr int kExpectedTriangulationType = BRANNOCH_HOST_RELEASE == 26000 ? 2 : -1;

class MeshInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetAll();
        pt::ResetMeshOps();
        Valdrune::PublishInterfaces();
    }
};

TEST_F(MeshInterface, SelectionLevelsAndSoftSelection)
{
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(1, 1, 1));
    EXPECT_EQ(Script(L"Mesh", L"GetSelectionLevel", {MeshValue(&mesh)}).result.s, L"object");
    for (const wchar_t* level : {L"vertex", L"edge", L"face", L"object"}) {
        ASSERT_TRUE(Script(L"Mesh", L"SetSelectionLevel", {MeshValue(&mesh), Name(level)}).ok);
        const Call read = Script(L"Mesh", L"GetSelectionLevel", {MeshValue(&mesh)});
        EXPECT_EQ(read.result.type, TYPE_NAME);
        EXPECT_EQ(read.result.s, level);
    }
    EXPECT_EQ(mesh.selLevel, MESH_OBJECT);
    EXPECT_FALSE(Script(L"Mesh", L"HasSoftSelection", {MeshValue(&mesh)}).result.b);
    mesh.setVDataSupport(VDATA_SELECT);
    EXPECT_TRUE(Script(L"Mesh", L"HasSoftSelection", {MeshValue(&mesh)}).result.b);
    // No mesh: nothing happens, the queries answer 0 and false.
    EXPECT_TRUE(Script(L"Mesh", L"SetSelectionLevel", {FPValue(), Name(L"face")}).ok);
    EXPECT_EQ(Script(L"Mesh", L"GetSelectionLevel", {FPValue()}).result.i, 0);
    EXPECT_FALSE(Script(L"Mesh", L"HasSoftSelection", {FPValue()}).result.b);
}

TEST_F(MeshInterface, TransformMovesVerticesAndOffsetsOnlyUAndV)
{
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(1, 1, 1));
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, 2);
    mesh.mapVerts(1)[0] = Point3(0.1f, 0.2f, 0.3f);
    mesh.mapVerts(1)[1] = Point3(0.4f, 0.5f, 0.6f);
    const std::vector<Point3> before = mesh.verts;
    Call call = Script(L"Mesh", L"TransformMesh", {MeshValue(&mesh), Matrix(Matrix3())},
                    {{L"offsetUVW", P3(0.5f, 0, 0)}});
    ASSERT_TRUE(call.ok) << std::string(call.error.begin(), call.error.end());
    EXPECT_EQ(call.result.ptr, &mesh);
    EXPECT_EQ(mesh.verts, before);
    EXPECT_FLOAT_EQ(mesh.mapVerts(1)[0].x, 0.6f);
    EXPECT_FLOAT_EQ(mesh.mapVerts(1)[0].y, 0.2f);
    EXPECT_FLOAT_EQ(mesh.mapVerts(1)[1].z, 0.6f);
    // A translation and an absent channel: only the vertices move.
    call = Script(L"Mesh", L"TransformMesh", {MeshValue(&mesh), Matrix(TransMatrix(Point3(1, 2, 3)))},
               {{L"mapChannel", Int(5)}, {L"offsetUVW", P3(1, 1, 1)}});
    ASSERT_TRUE(call.ok);
    for (std::size_t v = 0; v < before.size(); ++v)
        EXPECT_EQ(mesh.verts[v], before[v] + Point3(1, 2, 3));
    EXPECT_FLOAT_EQ(mesh.mapVerts(1)[0].x, 0.6f);
    EXPECT_TRUE(Script(L"Mesh", L"TransformMesh", {FPValue(), Matrix(Matrix3())}).result.IsUndefined());
}

TEST_F(MeshInterface, SpecifiedNormalsAndSmoothingGroups)
{
    Mesh empty;
    EXPECT_TRUE(Script(L"Mesh", L"AllFacesHaveSG", {MeshValue(&empty)}).result.b);
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(1, 1, 1));
    for (Face& f : mesh.faces)
        f.smGroup = 1;
    EXPECT_TRUE(Script(L"Mesh", L"AllFacesHaveSG", {MeshValue(&mesh)}).result.b);
    mesh.faces[7].smGroup = 0;
    EXPECT_FALSE(Script(L"Mesh", L"AllFacesHaveSG", {MeshValue(&mesh)}).result.b);

    // Normal faces past the mesh's faces stay as they are.
    mesh.SpecifyNormals();
    mesh.GetSpecifiedNormals()->SetNumFaces(mesh.getNumFaces() + 2);
    ASSERT_TRUE(Script(L"Mesh", L"MarkAllFNormalsSpecified", {MeshValue(&mesh)}).ok);
    MeshNormalSpec* normals = mesh.GetSpecifiedNormals();
    for (int f = 0; f < mesh.getNumFaces(); ++f)
        EXPECT_EQ(normals->Face(f).mSpecified, 7u);
    EXPECT_EQ(normals->Face(mesh.getNumFaces()).mSpecified, 0u);
}

// The bend as written out: radial axis k, radius c, the angle from the
// wrapped coordinate, back through the transform's inverse (a translation
// here).
Point3 AnalyticBend(Point3 v, const Point3& shift, const Point3& lo, const Point3& hi, int axis, float bias)
{
    const int k = axis == 0 ? 2 : (axis == 1 ? 0 : 1);
    const float low = lo[k] - 1e-6f;
    const float high = hi[k] + 1e-6f;
    const double c = low + (high - low) * (bias + 1) * 0.5;
    Point3 p = v + shift;
    double x = p.x, y = p.y, z = p.z;
    if (axis == 0) {
        const double a = y / c;
        y = z * std::sin(a);
        z = z * std::cos(a);
    } else if (axis == 1) {
        const double a = z / c;
        const double ox = x;
        x = ox * std::cos(a);
        z = ox * std::sin(a);
    } else {
        const double a = x / c;
        x = y * std::sin(a);
        y = y * std::cos(a);
    }
    return Point3(float(x), float(y), float(z)) - shift;
}

TEST_F(MeshInterface, BendOfABoxIsTheAnalyticBend)
{
    const Point3 shift(0.5f, -0.25f, 0.0f);
    const Point3 lo(0, 0, 0);
    const Point3 hi(2, 3, 10);
    struct Case {
        int axis;
        float bias;
    };
    for (const Case c : {Case{0, 1.0f}, Case{0, -0.5f}, Case{1, 0.0f}, Case{2, 0.5f}}) {
        Mesh mesh = BoxMesh(lo, hi);
        const std::vector<Point3> before = mesh.verts;
        ASSERT_TRUE(Script(L"Mesh", L"Bend",
                        {MeshValue(&mesh), Matrix(TransMatrix(shift)), Box(lo, hi), Int(c.axis), Num(c.bias)})
                        .ok);
        for (std::size_t v = 0; v < before.size(); ++v) {
            const Point3 want = AnalyticBend(before[v], shift, lo, hi, c.axis, c.bias);
            EXPECT_NEAR(mesh.verts[v].x, want.x, 1e-4) << "axis " << c.axis << " vertex " << v;
            EXPECT_NEAR(mesh.verts[v].y, want.y, 1e-4);
            EXPECT_NEAR(mesh.verts[v].z, want.z, 1e-4);
        }
    }
    // Axis 0 over z 0..10 with bias 1: radius 10.000001, and (0, 0, 10)
    // stays where it is.
    Mesh point;
    point.setNumVerts(1);
    point.verts[0] = Point3(0, 0, 10);
    Script(L"Mesh", L"Bend", {MeshValue(&point), Matrix(Matrix3()), Box(lo, hi), Int(0), Num(1.0f)});
    EXPECT_NEAR(point.verts[0].z, 10.0f, 1e-5);
    EXPECT_NEAR(point.verts[0].y, 0.0f, 1e-5);
}

TEST_F(MeshInterface, BendMapsAnyAxisNumberToARadialAxis)
{
    // Axis -4: the radial axis is (-4 + 2) mod 3 = 1 (y, bounds 0..3), not
    // a negative component; the angle comes from x (the "any other" form).
    const Point3 lo(0, 0, 0);
    const Point3 hi(2, 3, 10);
    Mesh mesh = BoxMesh(lo, hi);
    const std::vector<Point3> before = mesh.verts;
    Script(L"Mesh", L"Bend", {MeshValue(&mesh), Matrix(Matrix3()), Box(lo, hi), Int(-4), Num(0.0f)});
    const float c = 1.5f;
    for (std::size_t v = 0; v < before.size(); ++v) {
        const float a = before[v].x / c;
        EXPECT_NEAR(mesh.verts[v].x, before[v].y * std::sin(a), 1e-4) << v;
        EXPECT_NEAR(mesh.verts[v].y, before[v].y * std::cos(a), 1e-4) << v;
    }
}

TEST_F(MeshInterface, BendWithASingularTransformLeavesTheMeshAlone)
{
    // Without an inverse the bent points cannot be brought back: the call
    // does nothing (no script error, and no vertex moved, so no NaN or
    // infinity written into the mesh).
    const Point3 lo(0, 0, 0);
    const Point3 hi(2, 3, 10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Matrix3 tm;
    };
    const Case cases[] = {
        {"a flattened axis", Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 0), Point3(1, 2, 3))},
        {"two rows the same", Matrix3(Point3(1, 0, 0), Point3(0, 1, 1), Point3(0, 1, 1), Point3())},
        {"rows in one plane", Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(1, 1, 0), Point3())},
        {"all zero", Matrix3(Point3(), Point3(), Point3(), Point3())},
        {"a NaN", Matrix3(Point3(1, 0, 0), Point3(0, nan, 0), Point3(0, 0, 1), Point3())},
        {"an infinity", Matrix3(Point3(inf, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3())},
    };
    for (const Case& c : cases) {
        for (int axis : {0, 1, 2}) {
            Mesh mesh = BoxMesh(lo, hi);
            const std::vector<Point3> before = mesh.verts;
            const Call call =
                Script(L"Mesh", L"Bend", {MeshValue(&mesh), Matrix(c.tm), Box(lo, hi), Int(axis), Num(0.5f)});
            EXPECT_TRUE(call.ok) << c.name << ": " << std::string(call.error.begin(), call.error.end());
            EXPECT_EQ(mesh.verts, before) << c.name << ", axis " << axis;
        }
    }
    // A transform that is merely small still bends and is undone: a scale of
    // 1/1000 along z, bent about x (radial axis z, radius 10.000001).
    Mesh mesh = BoxMesh(lo, hi);
    const std::vector<Point3> before = mesh.verts;
    const Matrix3 squash(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 0.001f), Point3());
    ASSERT_TRUE(Script(L"Mesh", L"Bend", {MeshValue(&mesh), Matrix(squash), Box(lo, hi), Int(0), Num(1.0f)}).ok);
    const double c = 10.000001;
    for (std::size_t v = 0; v < before.size(); ++v) {
        const double angle = before[v].y / c;
        EXPECT_NEAR(mesh.verts[v].x, before[v].x, 1e-5) << v;
        EXPECT_NEAR(mesh.verts[v].y, 0.001 * before[v].z * std::sin(angle), 1e-5) << v;
        EXPECT_NEAR(mesh.verts[v].z, before[v].z * std::cos(angle), 1e-3) << v;
    }
}

// Every vertex of the mesh lies on one of the planes or off the cut range.
bool AllVerticesWithin(const Mesh& mesh, const Point3& lo, const Point3& hi, float eps = 1e-4f)
{
    for (const Point3& p : mesh.verts) {
        for (int a = 0; a < 3; ++a) {
            if (p[a] < lo[a] - eps || p[a] > hi[a] + eps)
                return false;
        }
    }
    return true;
}

int VerticesAt(const Mesh& mesh, int axis, float value)
{
    int count = 0;
    for (const Point3& p : mesh.verts)
        count += std::fabs(p[axis] - value) < 1e-4f ? 1 : 0;
    return count;
}

TEST_F(MeshInterface, GridSliceByCountCutsAtEvenSteps)
{
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(9, 1, 1));
    const int facesBefore = mesh.getNumFaces();
    ASSERT_TRUE(Script(L"Mesh", L"GridSliceByCount",
                    {MeshValue(&mesh), Box(Point3(0, 0, 0), Point3(9, 1, 1)), P3(3, 1, 1), Int(7), Bool(false),
                     Bool(false), Num(0.001f)})
                    .ok);
    const auto calls = pt::SliceCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(calls[0].offset, 3.0f);
    EXPECT_FLOAT_EQ(calls[1].offset, 6.0f);
    for (const auto& call : calls) {
        EXPECT_EQ(call.normal, Point3(1, 0, 0));
        EXPECT_FALSE(call.remove);
        EXPECT_EQ(call.triangulationType, kExpectedTriangulationType);
    }
    // The four long sides are cut in three: new corners at x = 3 and 6.
    EXPECT_EQ(VerticesAt(mesh, 0, 3.0f), 4);
    EXPECT_EQ(VerticesAt(mesh, 0, 6.0f), 4);
    EXPECT_GT(mesh.getNumFaces(), facesBefore);
    EXPECT_TRUE(AllVerticesWithin(mesh, Point3(0, 0, 0), Point3(9, 1, 1)));

    // 2.5 segments: cuts at 9 / 2.5 times 1 and 2.
    pt::ClearMeshOpRecords();
    Script(L"Mesh", L"GridSliceByCount",
        {MeshValue(&mesh), Box(Point3(0, 0, 0), Point3(9, 1, 1)), P3(2.5f, 1, 1), Int(1), Bool(true), Bool(false),
         Num(0.001f)});
    ASSERT_EQ(pt::SliceCalls().size(), 2u);
    EXPECT_FLOAT_EQ(pt::SliceCalls()[0].offset, 3.6f);
    EXPECT_FLOAT_EQ(pt::SliceCalls()[1].offset, 7.2f);
    EXPECT_TRUE(pt::SliceCalls()[0].split);
}

TEST_F(MeshInterface, GridSliceByCountRefusesEndlessCounts)
{
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(1, 1, 1));
    const float inf = std::numeric_limits<float>::infinity();
    // Not a number of segments: no cut along that axis.
    Script(L"Mesh", L"GridSliceByCount",
        {MeshValue(&mesh), Box(Point3(0, 0, 0), Point3(1, 1, 1)), P3(inf, std::nanf(""), 2), Int(7), Bool(false),
         Bool(false), Num(0.001f)});
    ASSERT_EQ(pt::SliceCalls().size(), 1u);
    EXPECT_EQ(pt::SliceCalls()[0].normal, Point3(0, 0, 1));
    // A huge count is capped (bounds far from the mesh keep it quick).
    pt::ClearMeshOpRecords();
    Script(L"Mesh", L"GridSliceByCount",
        {MeshValue(&mesh), Box(Point3(100, 0, 0), Point3(200, 1, 1)), P3(1e9f, 1, 1), Int(1), Bool(false),
         Bool(false), Num(0.001f)});
    EXPECT_EQ(static_cast<int>(pt::SliceCalls().size()), IMesh::kMaxGridPlanes);
}

TEST_F(MeshInterface, GridSliceBySizeCutsAtMultiplesOfTheSize)
{
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(6, 1, 1));
    Script(L"Mesh", L"GridSliceBySize",
        {MeshValue(&mesh), Box(Point3(0.5f, 0, 0), Point3(5, 1, 1)), Matrix(Matrix3()), P3(2, 1, 1), Int(1),
         Bool(false), Bool(false), Num(0.001f)});
    ASSERT_EQ(pt::SliceCalls().size(), 2u);
    EXPECT_FLOAT_EQ(pt::SliceCalls()[0].offset, 2.0f);
    EXPECT_FLOAT_EQ(pt::SliceCalls()[1].offset, 4.0f);
    EXPECT_EQ(VerticesAt(mesh, 0, 2.0f), 4);
    EXPECT_EQ(VerticesAt(mesh, 0, 4.0f), 4);

    // Through a scaled and moved transform: planes at local x = 2 and 4 are
    // world x = 2 * 2 + 1 and 2 * 4 + 1; the dual axis is not normalised.
    pt::ClearMeshOpRecords();
    Mesh wide = BoxMesh(Point3(0, 0, 0), Point3(12, 1, 1));
    const Matrix3 tm = ScaleMatrix(Point3(2, 1, 1)) * TransMatrix(Point3(1, 0, 0));
    Script(L"Mesh", L"GridSliceBySize",
        {MeshValue(&wide), Box(Point3(0.5f, 0, 0), Point3(5, 1, 1)), Matrix(tm), P3(2, 1, 1), Int(1), Bool(false),
         Bool(false), Num(0.001f)});
    ASSERT_EQ(pt::SliceCalls().size(), 2u);
    EXPECT_EQ(pt::SliceCalls()[0].normal, Point3(0.5f, 0, 0));
    EXPECT_EQ(VerticesAt(wide, 0, 5.0f), 4);
    EXPECT_EQ(VerticesAt(wide, 0, 9.0f), 4);
}

TEST_F(MeshInterface, GridSliceBySizeSkipsUnusableAxesAndSingularTransforms)
{
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(6, 6, 6));
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Point3 size;
        Point3 hi;
        Matrix3 tm;
        std::size_t cuts;
    };
    const Matrix3 flat(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 0), Point3(0, 0, 0));
    const Case cases[] = {
        {Point3(0, 2, -1), Point3(5, 5, 5), Matrix3(), 2}, // only y: x has size 0, z a negative size
        {Point3(2, 2, 2), Point3(inf, 5, 5), Matrix3(), 4}, // x unbounded: y and z only
        {Point3(2, std::nanf(""), 2), Point3(5, 5, 5), Matrix3(), 4},
        {Point3(2, 2, 2), Point3(5, 5, 5), flat, 0}, // singular: nothing at all
        // Capped (the x planes moved far from the mesh keep it quick).
        {Point3(1e-6f, 2, 2), Point3(5, 5, 5), TransMatrix(Point3(1000, 0, 0)),
         std::size_t(IMesh::kMaxGridPlanes) + 4},
    };
    for (const Case& c : cases) {
        pt::ClearMeshOpRecords();
        Mesh copy = mesh;
        Script(L"Mesh", L"GridSliceBySize",
            {MeshValue(&copy), Box(Point3(0.5f, 0.5f, 0.5f), c.hi), Matrix(c.tm), P3(c.size), Int(7), Bool(false),
             Bool(false), Num(0.001f)});
        EXPECT_EQ(pt::SliceCalls().size(), c.cuts);
    }
}

TEST_F(MeshInterface, BoxClipKeepsWhatIsInsideTheBox)
{
    const Point3 lo(1, 1, 1);
    const Point3 hi(3, 4, 2);
    // A slab whose top (z = 1.5) crosses the clip box; its sides and
    // bottom lie outside it.
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(5, 5, 1.5f));
    Script(L"Mesh", L"BoxClip", {MeshValue(&mesh), Box(lo, hi), Matrix(Matrix3()), Int(63), Bool(false), Num(0.001f)});
    ASSERT_EQ(pt::SliceCalls().size(), 6u);
    EXPECT_EQ(pt::SliceCalls()[0].normal, Point3(0, 0, -1));
    EXPECT_FLOAT_EQ(pt::SliceCalls()[0].offset, -2.0f);
    EXPECT_TRUE(pt::SliceCalls()[0].remove);
    EXPECT_GT(mesh.getNumFaces(), 0);
    EXPECT_TRUE(AllVerticesWithin(mesh, lo, hi));
    // What is left is the top's rectangle, cut at the box's side planes.
    EXPECT_EQ(VerticesAt(mesh, 2, 1.5f), mesh.getNumVerts());
    EXPECT_EQ(VerticesAt(mesh, 0, 1.0f), 2);
    EXPECT_EQ(VerticesAt(mesh, 0, 3.0f), 2);
    EXPECT_EQ(VerticesAt(mesh, 1, 4.0f), 2);
    // A box that holds none of the mesh leaves none of it.
    Mesh shell = BoxMesh(Point3(0, 0, 0), Point3(5, 5, 5));
    Script(L"Mesh", L"BoxClip", {MeshValue(&shell), Box(lo, hi), Matrix(Matrix3()), Int(63), Bool(false), Num(0.001f)});
    EXPECT_EQ(shell.getNumFaces(), 0);

    // Only the top plane: what is above z = 2 goes, the rest stays.
    pt::ClearMeshOpRecords();
    Mesh top = BoxMesh(Point3(0, 0, 0), Point3(5, 5, 5));
    Script(L"Mesh", L"BoxClip", {MeshValue(&top), Box(lo, hi), Matrix(Matrix3()), Int(1), Bool(false), Num(0.001f)});
    ASSERT_EQ(pt::SliceCalls().size(), 1u);
    EXPECT_TRUE(AllVerticesWithin(top, Point3(0, 0, 0), Point3(5, 5, 2)));
    EXPECT_EQ(VerticesAt(top, 2, 0.0f), 4);
    EXPECT_EQ(VerticesAt(top, 2, 2.0f), 4);
    // A singular transform clips nothing.
    pt::ClearMeshOpRecords();
    const Matrix3 flat(Point3(1, 0, 0), Point3(2, 0, 0), Point3(0, 0, 1), Point3(0, 0, 0));
    Script(L"Mesh", L"BoxClip", {MeshValue(&top), Box(lo, hi), Matrix(flat), Int(63), Bool(false), Num(0.001f)});
    EXPECT_TRUE(pt::SliceCalls().empty());
}

TEST_F(MeshInterface, WedgeSliceKeepsWhatLiesInFrontOfBothPlanes)
{
    Mesh mesh = BoxMesh(Point3(0, 0, 0), Point3(4, 4, 1));
    // The ray's position is the first plane's normal, its direction the
    // second's: keep x >= 1 and y >= 2.
    Script(L"Mesh", L"WedgeSlice", {MeshValue(&mesh), RayValue(Point3(1, 0, 0), Point3(0, 1, 0)), Num(1), Num(2)});
    ASSERT_EQ(pt::SliceCalls().size(), 2u);
    EXPECT_FLOAT_EQ(pt::SliceCalls()[0].threshold, 0.0001f);
    EXPECT_TRUE(pt::SliceCalls()[1].remove);
    EXPECT_FALSE(pt::SliceCalls()[1].split);
    EXPECT_GT(mesh.getNumFaces(), 0);
    EXPECT_TRUE(AllVerticesWithin(mesh, Point3(1, 2, 0), Point3(4, 4, 1)));
    pt::ClearMeshOpRecords();
    EXPECT_TRUE(Script(L"Mesh", L"WedgeSlice", {FPValue(), RayValue(Point3(1, 0, 0), Point3(0, 1, 0)), Num(1), Num(2)}).ok);
    EXPECT_TRUE(pt::SliceCalls().empty());
}

TEST_F(MeshInterface, RetriangulateWorksOnFlaggedFacesOnly)
{
    // Two quads, each of two triangles across a hidden edge; the first is
    // a thin kite whose fan from corner 0 is poor.
    MNMesh poly;
    for (const Point3& p : {Point3(0, 0, 0), Point3(5, -0.2f, 0), Point3(10, 0, 0), Point3(5, 0.2f, 0),
                            Point3(20, 0, 0), Point3(21, 0, 0), Point3(21, 1, 0), Point3(20, 1, 0)})
        poly.AddVertex(p);
    poly.AddFace({0, 1, 2, 3});
    poly.AddFace({4, 5, 6, 7});
    pt::SelectFaces(poly, {0});
    Mesh mesh;
    poly.OutToTri(mesh);
    const Face before = mesh.faces[0];
    ASSERT_TRUE(Script(L"Mesh", L"Retriangulate", {MeshValue(&mesh)}).ok);
    ASSERT_EQ(pt::RetriangulateCalls().size(), 1u);
    EXPECT_EQ(pt::RetriangulateCalls()[0].face, 0);
    EXPECT_EQ(pt::RetriangulateCalls()[0].triangulationType, kExpectedTriangulationType);
    EXPECT_EQ(mesh.getNumFaces(), 4);
    // The new diagonal joins the kite's two wide corners (1 and 3).
    const Face& after = mesh.faces[0];
    EXPECT_NE(after.v[0], before.v[0]);
    EXPECT_TRUE(after.v[0] == 1 || after.v[0] == 3);
    pt::ClearMeshOpRecords();
    Script(L"Mesh", L"Retriangulate", {MeshValue(&mesh)}, {{L"flag", Int(2)}});
    EXPECT_TRUE(pt::RetriangulateCalls().empty());
}

} // namespace
