// The WrapConform interface through the script bridge: vertices moved to
// the closest point of a sphere (against the analytic projection), cutoffs,
// selections and soft weights, the closest-point service missing or
// failing, and projections along a normal and the vertices' own normals.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "brannochclassdesc.h"
#include "interfaces.h"
#include "iwrapconform.h"
#include "script_values.h"
#include "testcontrol.h"
#include "testcontrol_meshops.h"

namespace {

namespace pt = platform::test;
using namespace scriptvalues;

constexpr float kRadius = 5.0f;

// Points at the radius in directions spread over the sphere (none at a pole).
Mesh PointsAround(float radius, int count)
{
    Mesh mesh;
    mesh.setNumVerts(count);
    for (int i = 0; i < count; ++i) {
        const float z = -0.9f + 1.8f * float(i) / float(count - 1);
        const float phi = 2.39996f * float(i);
        const float r = std::sqrt(1 - z * z);
        mesh.verts[std::size_t(i)] = Point3(r * std::cos(phi), r * std::sin(phi), z) * radius;
    }
    return mesh;
}

// The closest point of the segment ab to p.
Point3 OnSegment(const Point3& p, const Point3& a, const Point3& b)
{
    const Point3 ab = b - a;
    const float len = DotProd(ab, ab);
    const float t = len > 0 ? std::fmax(0.0f, std::fmin(1.0f, DotProd(p - a, ab) / len)) : 0.0f;
    return a + ab * t;
}

// The closest point of the triangle to p: the foot on its plane when it
// falls inside, else the nearest of its edges' points.
Point3 OnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c)
{
    const Point3 n = CrossProd(b - a, c - a);
    const float nn = DotProd(n, n);
    if (nn > 0) {
        const Point3 foot = p - n * (DotProd(p - a, n) / nn);
        const bool inside = DotProd(CrossProd(b - a, foot - a), n) >= 0 && DotProd(CrossProd(c - b, foot - b), n) >= 0 &&
                            DotProd(CrossProd(a - c, foot - c), n) >= 0;
        if (inside)
            return foot;
    }
    Point3 best = OnSegment(p, a, b);
    for (const Point3& q : {OnSegment(p, b, c), OnSegment(p, c, a)}) {
        if (Length(q - p) < Length(best - p))
            best = q;
    }
    return best;
}

// Every triangle of the poly mesh's fans, one by one.
Point3 BruteClosest(const MNMesh& mesh, const Point3& p)
{
    Point3 best;
    float bestDistance = 1e30f;
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        const std::vector<int>& loop = mesh.F(f).vtx;
        for (std::size_t k = 1; k + 1 < loop.size(); ++k) {
            const Point3 q = OnTriangle(p, mesh.V(loop[0]).p, mesh.V(loop[k]).p, mesh.V(loop[k + 1]).p);
            if (Length(q - p) < bestDistance) {
                bestDistance = Length(q - p);
                best = q;
            }
        }
    }
    return best;
}

class WrapConform : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetAll();
        pt::ResetMeshOps();
        Valdrune::PublishInterfaces();
        sphere = std::make_unique<ParametricObject>(ParametricObject::Kind::Sphere, kRadius, 0.0f, 48, 24);
    }
    Call Move(Mesh& mesh, float cutoff, bool useSelection, const Matrix3& tm = Matrix3())
    {
        return Script(L"WrapConform", L"MoveToClosestPointOnSurface",
                   {MeshValue(&mesh), Ref(sphere.get()), Matrix(tm), Num(cutoff), Bool(useSelection)});
    }
    std::unique_ptr<ParametricObject> sphere;
};

// The faceted sphere lies within this of the true one.
constexpr float kFacetError = 0.2f;

TEST_F(WrapConform, ClosestPointsOnASphereAreTheRadialProjections)
{
    Mesh mesh = PointsAround(8.0f, 40);
    const std::vector<Point3> before = mesh.verts;
    const int invalidations = mesh.TopologyCacheInvalidations();
    ASSERT_TRUE(Move(mesh, -1.0f, false).ok);
    const MNMesh target = sphere->BuildPoly();
    for (std::size_t v = 0; v < before.size(); ++v) {
        // The faceted sphere's own closest point, and near the analytic one.
        EXPECT_LT(Length(mesh.verts[v] - BruteClosest(target, before[v])), 1e-4f) << v;
        EXPECT_LT(Length(mesh.verts[v] - Normalize(before[v]) * kRadius), kFacetError) << v;
    }
    EXPECT_EQ(mesh.TopologyCacheInvalidations(), invalidations + 1);
    // Through a transform: the sphere moved to (10, 0, 0).
    Mesh moved = PointsAround(8.0f, 10);
    for (Point3& p : moved.verts)
        p += Point3(10, 0, 0);
    const std::vector<Point3> start = moved.verts;
    Move(moved, -1.0f, false, TransMatrix(Point3(10, 0, 0)));
    for (std::size_t v = 0; v < start.size(); ++v)
        EXPECT_LT(Length(moved.verts[v] - (Normalize(start[v] - Point3(10, 0, 0)) * kRadius + Point3(10, 0, 0))),
                  kFacetError);
    const pt::ClosestPointCounts counts = pt::ClosestPointStats();
    EXPECT_EQ(counts.queriesMade, 1); // one query, kept for later calls
    EXPECT_EQ(counts.prepared, counts.ended);
}

TEST_F(WrapConform, TheCutoffLimitsTheMove)
{
    Mesh mesh;
    mesh.setNumVerts(1);
    mesh.verts[0] = Point3(0, 8, 0); // 3 from the surface
    Move(mesh, 2.0f, false);
    EXPECT_EQ(mesh.verts[0], Point3(0, 8, 0));
    Move(mesh, -1.0f, false);
    EXPECT_NEAR(Length(mesh.verts[0]), kRadius, kFacetError);
}

TEST_F(WrapConform, SelectionsChooseTheVertices)
{
    Mesh mesh = PointsAround(8.0f, 4);
    const std::vector<Point3> before = mesh.verts;
    mesh.selLevel = MESH_VERTEX;
    mesh.vertSel.Set(1);
    mesh.vertSel.Set(2);
    Move(mesh, -1.0f, true);
    EXPECT_EQ(mesh.verts[0], before[0]);
    EXPECT_EQ(mesh.verts[3], before[3]);
    EXPECT_NEAR(Length(mesh.verts[1]), kRadius, kFacetError);
    EXPECT_NEAR(Length(mesh.verts[2]), kRadius, kFacetError);
    // At object level every vertex moves.
    mesh.selLevel = MESH_OBJECT;
    Move(mesh, -1.0f, true);
    for (const Point3& p : mesh.verts)
        EXPECT_NEAR(Length(p), kRadius, kFacetError);
}

TEST_F(WrapConform, SoftSelectionWeightsMoveThatPartOfTheWay)
{
    Mesh mesh = PointsAround(8.0f, 3);
    const std::vector<Point3> before = mesh.verts;
    mesh.selLevel = MESH_VERTEX;
    mesh.setVDataSupport(VDATA_SELECT);
    float* weights = mesh.vertexFloat(VDATA_SELECT);
    weights[0] = 1.0f;
    weights[1] = 0.5f;
    weights[2] = 0.0f;
    Move(mesh, -1.0f, true);
    EXPECT_NEAR(Length(mesh.verts[0]), kRadius, kFacetError);
    EXPECT_NEAR(Length(mesh.verts[1]), (8.0f + kRadius) / 2, kFacetError);
    EXPECT_EQ(mesh.verts[2], before[2]);
}

TEST_F(WrapConform, AVertexOnTheSurfaceStaysWhereItIs)
{
    // The sphere's pole is a corner of its faces: distance 0 exactly.
    Mesh mesh;
    mesh.setNumVerts(2);
    mesh.verts[0] = Point3(0, 0, kRadius);
    mesh.verts[1] = Point3(0, 0, -kRadius);
    mesh.selLevel = MESH_VERTEX;
    mesh.setVDataSupport(VDATA_SELECT);
    mesh.vertexFloat(VDATA_SELECT)[0] = 0.5f;
    mesh.vertexFloat(VDATA_SELECT)[1] = 1.0f;
    Move(mesh, -1.0f, true);
    EXPECT_EQ(mesh.verts[0], Point3(0, 0, kRadius));
    EXPECT_EQ(mesh.verts[1], Point3(0, 0, -kRadius));
}

TEST_F(WrapConform, TheServiceIsLookedUpAgainWhileItIsMissing)
{
    // As if the module had loaded before the host offered the service.
    pt::SetClosestPointServiceAvailable(false);
    Valdrune::LookUpClosestPointService();
    // The library linked here (a loaded copy of the module keeps its own
    // lookup).
    auto* wrap = dynamic_cast<IWrapConform*>(GetBrannochClassDesc()->GetInterface(WRAPCONFORM_INTERFACE_ID));
    ASSERT_NE(wrap, nullptr);
    Mesh mesh = PointsAround(8.0f, 3);
    const std::vector<Point3> before = mesh.verts;
    wrap->MoveToClosestPointOnSurface(&mesh, sphere.get(), nullptr, -1.0f, FALSE, 0);
    EXPECT_EQ(mesh.verts, before);
    pt::SetClosestPointServiceAvailable(true);
    wrap->MoveToClosestPointOnSurface(&mesh, sphere.get(), nullptr, -1.0f, FALSE, 0);
    for (const Point3& p : mesh.verts)
        EXPECT_NEAR(Length(p), kRadius, kFacetError);
}

TEST_F(WrapConform, NothingMovesWhenTheQueryFailsOrNamesNoFace)
{
    Mesh mesh = PointsAround(8.0f, 3);
    const std::vector<Point3> before = mesh.verts;
    pt::FailClosestPointPrepare(true);
    Move(mesh, -1.0f, false);
    EXPECT_EQ(mesh.verts, before);
    pt::FailClosestPointPrepare(false);
    pt::AnswerBadClosestPointFace(true);
    Move(mesh, -1.0f, false);
    EXPECT_EQ(mesh.verts, before);
    // A target that cannot become a poly object.
    pt::AnswerBadClosestPointFace(false);
    LineShapeObject line({Point3(0, 0, 0), Point3(1, 0, 0)});
    Script(L"WrapConform", L"MoveToClosestPointOnSurface",
        {MeshValue(&mesh), Ref(&line), Matrix(Matrix3()), Num(-1), Bool(false)});
    EXPECT_EQ(mesh.verts, before);
}

TEST_F(WrapConform, TheTemporaryObjectsOfACallAreFreed)
{
    const int derived = pt::LiveDerivedObjects();
    const int meshes = pt::LiveMeshes();
    Mesh mesh = PointsAround(8.0f, 5);
    Move(mesh, -1.0f, false, TransMatrix(Point3(1, 0, 0)));
    Script(L"WrapConform", L"ProjectByNormal",
        {MeshValue(&mesh), Ref(sphere.get()), Matrix(TransMatrix(Point3(1, 0, 0))), P3(0, 0, 1), Num(-1),
         Bool(false)});
    EXPECT_EQ(pt::LiveDerivedObjects(), derived);
    EXPECT_EQ(pt::LiveMeshes(), meshes + 1); // the test's own mesh
}

TEST_F(WrapConform, ProjectByNormalCastsBothWays)
{
    ParametricObject plane(ParametricObject::Kind::Plane, 20.0f, 0.0f, 4, 4);
    Mesh mesh;
    mesh.setNumVerts(2);
    mesh.verts[0] = Point3(1, 2, 3);
    mesh.verts[1] = Point3(-3, 1, -4);
    auto project = [&](const Point3& normal, float cutoff) {
        return Script(L"WrapConform", L"ProjectByNormal",
                   {MeshValue(&mesh), Ref(&plane), Matrix(Matrix3()), P3(normal), Num(cutoff), Bool(false)});
    };
    // A normal of length 2 halves the distances (3 and 4 become 1.5 and 2).
    project(Point3(0, 0, 2), 1.8f);
    EXPECT_EQ(mesh.verts[0], Point3(1, 2, 0)); // the plane is behind it
    EXPECT_EQ(mesh.verts[1], Point3(-3, 1, -4));
    project(Point3(0, 0, 2), -1.0f);
    EXPECT_EQ(mesh.verts[1], Point3(-3, 1, 0));
}

TEST_F(WrapConform, ProjectLocalFollowsEachVertexsOwnNormal)
{
    // A coarse ball of radius 8 around the sphere: its averaged normals
    // point outwards, so each vertex lands where its radial line meets the
    // faceted sphere.
    Mesh ball;
    MakeSpherePoly(8.0f, 12, 8).OutToTri(ball);
    // Tilted, so that no radial line runs exactly through the target's poles.
    const float a = 0.3f;
    const Matrix3 tilt(Point3(1, 0, 0), Point3(0, std::cos(a), std::sin(a)), Point3(0, -std::sin(a), std::cos(a)),
                       Point3(0, 0, 0));
    for (Point3& p : ball.verts)
        p = tilt.PointTransform(p);
    const std::vector<Point3> before = ball.verts;
    ASSERT_TRUE(Script(L"WrapConform", L"ProjectLocal",
                    {MeshValue(&ball), Ref(sphere.get()), Matrix(Matrix3()), Num(-1), Bool(false)})
                    .ok);
    for (std::size_t v = 0; v < before.size(); ++v) {
        EXPECT_NEAR(Length(ball.verts[v]), kRadius, kFacetError) << v;
        EXPECT_LT(Length(Normalize(ball.verts[v]) - Normalize(before[v])), 0.05f) << v;
    }
}

} // namespace
