// The ray scene on real meshes: hits against the analytic sphere, the
// nearer of two parallel faces both ways, ties, misses, grazing rays,
// direction length, and meshes the scene refuses.
#include <gtest/gtest.h>

#include <random>

#include "rayscene.h"
#include "shapes.h"

using Valdrune::Embree::Intersection;
using Valdrune::Embree::RayScene;

namespace {

// The direction is stored as given, without normalising it, so a test can pass a longer one and
// check that distances scale with it.
Ray MakeRay(const Point3& p, const Point3& dir)
{
    Ray ray;
    ray.p = p;
    ray.dir = dir;
    return ray;
}

// With these values Sag is 2 * (1 - cos(7.5 degrees)), about 0.017. The tolerances below depend on
// it, so a coarser sphere loosens them.
constexpr float Radius = 2.0f;
constexpr int Segments = 48;
constexpr int Rings = 24;
// How far the flat faces lie inside the sphere at most.
const float Sag = Radius * (1.0f - std::cos(3.14159265f / Rings));

TEST(RayScene, HitsOnASphereMatchTheAnalyticSphere)
{
    const Mesh sphere = shapes::Triangulated(MakeSpherePoly(Radius, Segments, Rings));
    RayScene scene;
    ASSERT_TRUE(scene.AddMesh(&sphere));
    // The fixed seed repeats the same engine sequence on each run, so a failing index i can be
    // reproduced with the same library.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 500; ++i) {
        const Point3 origin(coord(random) * 6, coord(random) * 6, coord(random) * 6);
        // Origins nearer than 2.5 to the centre are skipped. This keeps each start outside the
        // sphere, so the wall where the line enters is ahead and is the nearest hit.
        if (Length(origin) < Radius + 0.5f)
            continue;
        // Aimed at a point well inside the sphere, so the line crosses it.
        const Point3 target(coord(random) * 0.8f, coord(random) * 0.8f, coord(random) * 0.8f);
        // The target is at most 0.8 * sqrt(3), about 1.39, from the centre. That is inside even
        // the flattened faces, which stay beyond about 1.98, so a miss here is a failure and not
        // bad luck.
        const Point3 dir = Normalize(target - origin);
        const float t = shapes::RaySphere(origin, dir, Radius);
        ASSERT_GT(t, 0.0f);
        Intersection hit;
        ASSERT_TRUE(scene.IntersectWithHit(MakeRay(origin, dir), hit)) << i;
        ++hits;
        // A face can lie up to Sag inside the sphere along the normal. A slanted ray travels
        // further to cover that depth, so Sag is divided by the cosine between the ray and the
        // normal. The targets keep that cosine above about 0.72, so the quotient stays below about
        // 0.024.
        EXPECT_NEAR(hit.distance, t, Sag / std::fabs(DotProd(dir, Normalize(origin + dir * t))) + 1e-3f);
        EXPECT_EQ(hit.direction, dir);
        EXPECT_EQ(hit.origin, origin);
        EXPECT_LE(Length(hit.point), Radius + 1e-4f);
        // The corners lie on the sphere and the flat faces cut inside it, so a hit falls in the
        // thin shell between Radius - Sag and Radius.
        EXPECT_GE(Length(hit.point), Radius - Sag - 1e-4f);
        Point3 point;
        int triangle = -1;
        ASSERT_TRUE(scene.Intersect(MakeRay(origin, dir), point, triangle));
        EXPECT_EQ(point, hit.point);
        ASSERT_GE(triangle, 0);
        ASSERT_LT(triangle, sphere.getNumFaces());
        // The index must name the face that was really hit: the point has to lie in that
        // triangle's plane.
        EXPECT_LT(shapes::DistanceToFacePlane(sphere, triangle, point), 1e-4f);
    }
    // Guards against the loop passing because nearly every origin was skipped.
    EXPECT_GT(hits, 100);
}

TEST(RayScene, ARayStartingInsideTheSphereFindsTheNearerSide)
{
    const Mesh sphere = shapes::Triangulated(MakeSpherePoly(Radius, Segments, Rings));
    RayScene scene;
    ASSERT_TRUE(scene.AddMesh(&sphere));
    // Off centre towards +x: the +x wall is nearer whichever way the ray points.
    const Point3 origin(1.0f, 0.1f, 0.05f);
    // The +x wall is about 1.0 away and the -x wall about 3.0. For the second ray the nearer wall
    // is behind the origin, so the reported direction is the reverse of the one passed in.
    for (const Point3& dir : {Point3(1, 0, 0), Point3(-1, 0, 0)}) {
        Intersection hit;
        ASSERT_TRUE(scene.IntersectWithHit(MakeRay(origin, dir), hit));
        EXPECT_EQ(hit.direction, Point3(1, 0, 0));
        EXPECT_NEAR(hit.distance, shapes::RaySphere(origin, Point3(1, 0, 0), Radius), Sag + 1e-3f);
        EXPECT_GT(hit.point.x, 1.5f);
    }
}

TEST(RayScene, BetweenParallelFacesTheNearerWinsAndTiesGoBehind)
{
    const Mesh squares = shapes::ParallelSquares(0.0f, 3.0f);
    RayScene scene;
    ASSERT_TRUE(scene.AddMesh(&squares));
    struct Case {
        const char* what;
        Point3 origin;
        Point3 dir;
        // Points from the origin towards the hit and keeps the length of dir; it is the negated
        // dir when the hit is behind.
        Point3 wantDirection;
        // Counted in multiples of dir, not in scene units: from z = 2 to the face at z = 3 with a
        // dir of length 2 gives 0.5.
        float wantDistance;
        float wantZ;
        bool lowFace;
    } cases[] = {
        {"nearer ahead", {0.3f, 0.2f, 2.0f}, {0, 0, 1}, {0, 0, 1}, 1.0f, 3.0f, false},
        {"nearer behind", {0.3f, 0.2f, 1.0f}, {0, 0, 1}, {0, 0, -1}, 1.0f, 0.0f, true},
        {"pointing down, nearer behind", {0.3f, 0.2f, 2.0f}, {0, 0, -1}, {0, 0, 1}, 1.0f, 3.0f, false},
        {"tie goes behind", {0.3f, 0.2f, 1.5f}, {0, 0, 1}, {0, 0, -1}, 1.5f, 0.0f, true},
        {"tie pointing down", {0.3f, 0.2f, 1.5f}, {0, 0, -1}, {0, 0, 1}, 1.5f, 3.0f, false},
        {"direction of length 2", {0.3f, 0.2f, 2.0f}, {0, 0, 2}, {0, 0, 2}, 0.5f, 3.0f, false},
        {"outside, both faces ahead", {0.3f, 0.2f, -1.0f}, {0, 0, 1}, {0, 0, 1}, 1.0f, 0.0f, true},
        {"outside, both faces behind", {0.3f, 0.2f, -1.0f}, {0, 0, -1}, {0, 0, 1}, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        Intersection hit;
        ASSERT_TRUE(scene.IntersectWithHit(MakeRay(c.origin, c.dir), hit)) << c.what;
        EXPECT_EQ(hit.direction, c.wantDirection) << c.what;
        EXPECT_NEAR(hit.distance, c.wantDistance, 1e-5f) << c.what;
        EXPECT_NEAR(hit.point.z, c.wantZ, 1e-5f) << c.what;
        EXPECT_NEAR(hit.point.x, 0.3f, 1e-5f) << c.what;
        Point3 point;
        int triangle = -1;
        ASSERT_TRUE(scene.Intersect(MakeRay(c.origin, c.dir), point, triangle)) << c.what;
        // Triangles 0 and 1 form the square at z = 0, and higher indices belong to the one at z =
        // 3.
        EXPECT_EQ(triangle < 2, c.lowFace) << c.what;
    }
}

TEST(RayScene, AMissLeavesTheOutputsAlone)
{
    const Mesh squares = shapes::ParallelSquares(0.0f, 3.0f);
    RayScene scene;
    ASSERT_TRUE(scene.AddMesh(&squares));
    const Ray misses[] = {
        MakeRay({5, 5, 1}, {0, 0, 1}),    // beside both squares
        MakeRay({0, 0, 1}, {1, 0, 0}),    // parallel to them, between
        MakeRay({-5, 0, 1}, {1, 0.1f, 0}), // parallel, passing over
    };
    for (const Ray& ray : misses) {
        // Arbitrary starting values, so that any write to the outputs on a miss shows up.
        Point3 point(9, 8, 7);
        int triangle = 42;
        EXPECT_FALSE(scene.Intersect(ray, point, triangle));
        EXPECT_EQ(point, Point3(9, 8, 7));
        EXPECT_EQ(triangle, 42);
        Intersection hit;
        hit.distance = 123.0f;
        hit.point = Point3(1, 2, 3);
        EXPECT_FALSE(scene.IntersectWithHit(ray, hit));
        EXPECT_EQ(hit.distance, 123.0f);
        EXPECT_EQ(hit.point, Point3(1, 2, 3));
    }
}

TEST(RayScene, RaysThroughASharedEdgeOrACornerHit)
{
    // The squares' diagonal from (-2,-2) to (2,2) is shared by their two
    // triangles; (2, -2) is a corner; a ray just outside the side misses.
    const Mesh squares = shapes::ParallelSquares(0.0f, 3.0f);
    RayScene scene;
    ASSERT_TRUE(scene.AddMesh(&squares));
    // The first two points lie on the diagonal, the third on a corner and the fourth on the side x
    // = 2. From z = -1 the lower square is 1 away and the upper one 4.
    for (const Point3& at : {Point3(0.5f, 0.5f, -1), Point3(-1, -1, -1), Point3(2, -2, -1), Point3(2, 0.3f, -1)}) {
        Point3 point;
        int triangle = -1;
        ASSERT_TRUE(scene.Intersect(MakeRay(at, {0, 0, 1}), point, triangle)) << at.x << "," << at.y;
        EXPECT_NEAR(point.z, 0.0f, 1e-5f);
        // Either triangle is accepted, because a point on the shared diagonal belongs to both.
        EXPECT_TRUE(triangle == 0 || triangle == 1);
    }
    Point3 point;
    int triangle = -1;
    EXPECT_FALSE(scene.Intersect(MakeRay({2.001f, 0.3f, -1}, {0, 0, 1}), point, triangle));
}

TEST(RayScene, TheSceneRefusesANullMeshAndIndicesOutsideTheVertices)
{
    RayScene scene;
    EXPECT_FALSE(scene.AddMesh(nullptr));
    EXPECT_TRUE(scene.GeometryIds().empty());

    Mesh broken = shapes::ParallelSquares(0.0f, 3.0f);
    broken.faces[3].setVerts(4, 6, 8); // vertex 8 does not exist
    EXPECT_FALSE(scene.AddMesh(&broken));
    EXPECT_TRUE(scene.GeometryIds().empty());
    Point3 point;
    int triangle = -1;
    // The same ray hits once a sound mesh is added below, so this miss shows that nothing of the
    // refused mesh stayed in the scene.
    EXPECT_FALSE(scene.Intersect(MakeRay({0.3f, 0.2f, 1}, {0, 0, 1}), point, triangle));

    // The scene still takes a sound mesh afterwards.
    const Mesh squares = shapes::ParallelSquares(0.0f, 3.0f);
    EXPECT_TRUE(scene.AddMesh(&squares));
    EXPECT_EQ(scene.GeometryIds().size(), 1u);
    EXPECT_TRUE(scene.Intersect(MakeRay({0.3f, 0.2f, 1}, {0, 0, 1}), point, triangle));
}

TEST(RayScene, AnEmptyMeshGivesNoHits)
{
    RayScene scene;
    Mesh empty;
    // The return value is left unchecked: the test only requires that a later query finds nothing.
    scene.AddMesh(&empty);
    Point3 point;
    int triangle = -1;
    EXPECT_FALSE(scene.Intersect(MakeRay({0, 0, 0}, {0, 0, 1}), point, triangle));
}

TEST(RayScene, TwoMeshesKeepTheirOwnIdsAndFaceIndices)
{
    const Mesh low = shapes::ParallelSquares(0.0f, 100.0f);
    const Mesh box = shapes::Triangulated(MakeBoxPoly(1.0f));
    RayScene scene;
    ASSERT_TRUE(scene.AddMesh(&low));
    ASSERT_TRUE(scene.AddMesh(&box));
    ASSERT_EQ(scene.GeometryIds().size(), 2u);
    EXPECT_NE(scene.GeometryIds()[0], scene.GeometryIds()[1]);
    // From just above the box's top, the top (z = 0.5) is nearer than z = 0.
    Point3 point;
    int triangle = -1;
    // The ray points up, where the next face is at z = 100, so the hit on the box's top, 0.1 below
    // the origin, is found behind it.
    ASSERT_TRUE(scene.Intersect(MakeRay({0.1f, 0.1f, 0.6f}, {0, 0, 1}), point, triangle));
    EXPECT_NEAR(point.z, 0.5f, 1e-5f);
    // The index is looked up in the box's own faces, so it must count from the start of that mesh
    // and not continue after the faces of the first one.
    EXPECT_LT(shapes::DistanceToFacePlane(box, triangle, point), 1e-6f);
}

} // namespace
