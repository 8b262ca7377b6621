// The poly-mesh and triangle-mesh routines on real meshes: fills, borders
// of a mesh with a hole, triangle maps, map seams and smoothing borders,
// selections, transformed copies and point sums, each checked against what
// the test works out from the geometry itself.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "mesh.h"
#include "shapes.h"

namespace VM = Valdrune::Mesh;

namespace {

std::set<int> Bits(const BitArray& set)
{
    std::set<int> bits;
    for (int i = 0; i < set.GetSize(); ++i) {
        if (set[i])
            bits.insert(i);
    }
    return bits;
}

BitArray SetOf(int size, const std::set<int>& bits)
{
    BitArray set(size);
    for (int b : bits)
        set.Set(b);
    return set;
}

// The edges with exactly one face, worked out from the face loops alone.
std::set<std::pair<int, int>> OpenVertexPairs(const MNMesh& mesh)
{
    std::map<std::pair<int, int>, int> uses;
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        const auto& loop = mesh.F(f).vtx;
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const int a = loop[i];
            const int b = loop[(i + 1) % loop.size()];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    std::set<std::pair<int, int>> open;
    for (const auto& entry : uses) {
        if (entry.second == 1)
            open.insert(entry.first);
    }
    return open;
}

std::set<std::pair<int, int>> VertexPairs(const MNMesh& mesh, const std::set<int>& edges)
{
    std::set<std::pair<int, int>> pairs;
    for (int e : edges)
        pairs.insert({std::min(mesh.E(e).v1, mesh.E(e).v2), std::max(mesh.E(e).v1, mesh.E(e).v2)});
    return pairs;
}

TEST(MeshRoutines, TheBorderOfAMeshWithAHoleIsItsOpenEdges)
{
    MNMesh mesh = shapes::HoledPlaneAndBox();
    BitArray all(mesh.FaceCount());
    all.SetAll();
    std::unique_ptr<BitArray> border(VM::GetFaceBorder(&mesh, all));
    ASSERT_TRUE(border);
    EXPECT_EQ(border->GetSize(), mesh.EdgeCount());
    // Outer square 12 edges, the hole 4; the closed box adds none.
    EXPECT_EQ(border->NumberSet(), 16);
    EXPECT_EQ(VertexPairs(mesh, Bits(*border)), OpenVertexPairs(mesh));

    // The box alone is closed.
    BitArray boxFaces = SetOf(mesh.FaceCount(), {8, 9, 10, 11, 12, 13});
    EXPECT_TRUE(VM::CollectBorderEdges(&mesh, boxFaces).empty());
}

TEST(MeshRoutines, OneQuadsBorderIsItsFourEdgesInOrder)
{
    MNMesh plane = MakePlanePoly(4.0f, 4, 4);
    const VM::BorderList border = VM::CollectBorderEdges(&plane, SetOf(plane.FaceCount(), {5}));
    ASSERT_EQ(border.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(border[i].first, plane.F(5).edg[i]);
        EXPECT_EQ(border[i].second, &plane.E(plane.F(5).edg[i]));
    }
    // Two neighbouring quads share one edge: 6 border edges.
    EXPECT_EQ(VM::CollectBorderEdges(&plane, SetOf(plane.FaceCount(), {5, 6})).size(), 6u);
}

TEST(MeshRoutines, BorderTestsStayInsideSetsOfAnySize)
{
    MNMesh plane = MakePlanePoly(4.0f, 4, 4);
    // A set shorter than the face count: face 1 is in it, its neighbour 2
    // is beyond its end and counts as outside.
    const VM::BorderList shortSet = VM::CollectBorderEdges(&plane, SetOf(2, {1}));
    EXPECT_EQ(shortSet.size(), 4u);
    // A set longer than the face count: bits past the faces are ignored.
    EXPECT_EQ(VM::CollectBorderEdges(&plane, SetOf(100, {0, 50, 99})).size(), 4u);
    EXPECT_TRUE(VM::CollectBorderEdges(nullptr, SetOf(2, {1})).empty());
    MNMesh unfilled = plane;
    unfilled.ClearFlag(MN_MESH_FILLED_IN);
    EXPECT_EQ(VM::GetFaceBorder(&unfilled, SetOf(16, {1})), nullptr);
}

TEST(MeshRoutines, FillFacesStopsAtTheFence)
{
    MNMesh mesh = shapes::HoledPlaneAndBox();
    std::unique_ptr<BitArray> all(VM::FillFaces(&mesh, BitArray(mesh.EdgeCount()), 3));
    EXPECT_EQ(all->NumberSet(), mesh.FaceCount());

    // The border of the left column of the grid (faces 0, 3, 5) fences it.
    const BitArray region = SetOf(mesh.FaceCount(), {0, 3, 5});
    std::unique_ptr<BitArray> fence(VM::GetFaceBorder(&mesh, region));
    for (int seed : {0, 3, 5}) {
        std::unique_ptr<BitArray> filled(VM::FillFaces(&mesh, *fence, seed));
        EXPECT_EQ(Bits(*filled), Bits(region)) << seed;
    }
    // Without a fence between them, a fill from the grid never reaches the
    // box (another element).
    BitArray oneEdge(mesh.EdgeCount());
    oneEdge.Set(mesh.F(8).edg[0]);
    std::unique_ptr<BitArray> grid(VM::FillFaces(&mesh, oneEdge, 4));
    EXPECT_EQ(Bits(*grid), std::set<int>({0, 1, 2, 3, 4, 5, 6, 7}));

    for (int seed : {-1, mesh.FaceCount()}) {
        std::unique_ptr<BitArray> none(VM::FillFaces(&mesh, *fence, seed));
        EXPECT_EQ(none->GetSize(), mesh.FaceCount());
        EXPECT_EQ(none->NumberSet(), 0) << seed;
    }
}

TEST(MeshRoutines, FillFacesWithAFenceShorterThanTheEdges)
{
    // A script's fence of one bit (the first quad's first edge) on a plane
    // with many more edges: the fill ends and covers the whole plane.
    MNMesh plane = MakePlanePoly(4.0f, 6, 6);
    BitArray fence(1);
    fence.Set(0);
    std::unique_ptr<BitArray> filled(VM::FillFaces(&plane, fence, 20));
    EXPECT_EQ(filled->NumberSet(), plane.FaceCount());
}

TEST(MeshRoutines, FirstSetBit)
{
    EXPECT_EQ(VM::FirstSetBit(BitArray(10)), -1);
    EXPECT_EQ(VM::FirstSetBit(BitArray()), -1);
    EXPECT_EQ(VM::FirstSetBit(SetOf(10, {7, 3})), 3);
    EXPECT_EQ(VM::FirstSetBit(SetOf(10, {9})), 9);
}

TEST(MeshRoutines, TrianglesMapToTheirFaces)
{
    MNMesh mesh;
    for (int i = 0; i < 7; ++i)
        mesh.AddVertex(Point3(std::cos(float(i)), std::sin(float(i)), 0));
    mesh.AddFace({0, 1, 2, 3});
    mesh.AddFace({0, 3, 4, 5, 6});
    EXPECT_EQ(VM::MapTrianglesToFaces(&mesh), std::vector<int>({0, 0, 1, 1, 1}));

    // The map follows the triangulated copy: each triangle's corners are
    // corners of its face.
    MNMesh sphere = MakeSpherePoly(1.0f, 8, 5);
    const std::vector<int> map = VM::MapTrianglesToFaces(&sphere);
    Mesh tri;
    sphere.OutToTri(tri);
    ASSERT_EQ(static_cast<int>(map.size()), tri.getNumFaces());
    EXPECT_EQ(tri.getNumFaces(), 2 * 8 * (5 - 2) + 2 * 8);
    for (std::size_t t = 0; t < map.size(); ++t) {
        const auto& loop = sphere.F(map[t]).vtx;
        for (DWORD v : tri.faces[t].v)
            EXPECT_NE(std::find(loop.begin(), loop.end(), int(v)), loop.end());
    }
}

TEST(MeshRoutines, MapSeamsOfOneChannelAndOfAll)
{
    // The sphere's map closes along one meridian, and each pole triangle
    // has a pole map vertex of its own: the seams are every edge at a pole
    // and the meridian's edges between the rings.
    const int segments = 12;
    const int rings = 6;
    MNMesh sphere = MakeSpherePoly(1.0f, segments, rings);
    std::unique_ptr<BitArray> seams(VM::GetMapSeams(&sphere, 1));
    ASSERT_TRUE(seams);
    EXPECT_EQ(seams->NumberSet(), 2 * segments + (rings - 2));
    int atPoles = 0;
    for (int e : Bits(*seams)) {
        EXPECT_TRUE(sphere.E(e).GetFlag(MN_EDGE_MAP_SEAM)); // the flags stay
        const Point3 a = sphere.V(sphere.E(e).v1).p;
        const Point3 b = sphere.V(sphere.E(e).v2).p;
        if (std::fabs(a.z) > 0.999f || std::fabs(b.z) > 0.999f) {
            ++atPoles;
            continue;
        }
        // The meridian: the half plane y = 0, x > 0.
        EXPECT_NEAR(a.y, 0.0f, 1e-6f);
        EXPECT_NEAR(b.y, 0.0f, 1e-6f);
        EXPECT_GT(a.x + b.x, 0.0f);
    }
    EXPECT_EQ(atPoles, 2 * segments);
    // A channel the mesh has no map for marks nothing.
    std::unique_ptr<BitArray> none(VM::GetMapSeams(&sphere, 0));
    EXPECT_EQ(none->NumberSet(), 0);

    // Channel 100: every channel. Give channel 2 a map split along x = 0.
    sphere.SetMapNum(3);
    MNMap* map = sphere.M(2);
    map->v = {Point3(0, 0, 0), Point3(1, 0, 0)};
    for (int f = 0; f < sphere.FaceCount(); ++f) {
        float x = 0;
        for (int v : sphere.F(f).vtx)
            x += sphere.V(v).p.x;
        map->f.push_back(std::vector<int>(sphere.F(f).vtx.size(), x > 0 ? 1 : 0));
    }
    std::unique_ptr<BitArray> second(VM::GetMapSeams(&sphere, 2));
    std::unique_ptr<BitArray> every(VM::GetMapSeams(&sphere, 100));
    EXPECT_GT(second->NumberSet(), 0);
    BitArray both = *seams;
    both |= *second;
    EXPECT_EQ(Bits(*every), Bits(both));
    EXPECT_EQ(VM::GetMapSeams(nullptr, 1), nullptr);
    MNMesh empty;
    EXPECT_EQ(VM::GetMapSeams(&empty, 1), nullptr);
}

TEST(MeshRoutines, SmoothingBordersOfABoxAreAllItsEdges)
{
    MNMesh box = MakeBoxPoly(2.0f);
    std::unique_ptr<BitArray> borders(VM::GetSGBorders(&box));
    ASSERT_TRUE(borders);
    EXPECT_EQ(borders->NumberSet(), 12);
    for (int e = 0; e < box.EdgeCount(); ++e)
        EXPECT_FALSE(box.E(e).GetFlag(MN_EDGE_SG_FENCE)); // cleared again

    // Two groups on a plane: the columns left of x = 0 in group 1, the
    // others in 2; the fence is the middle line's edges.
    MNMesh plane = MakePlanePoly(4.0f, 4, 2);
    for (int f = 0; f < plane.FaceCount(); ++f)
        plane.SetFaceSmGroup(f, f % 4 < 2 ? 1u : 2u);
    std::unique_ptr<BitArray> middle(VM::GetSGBorders(&plane));
    EXPECT_EQ(middle->NumberSet(), 2);
    for (int e : Bits(*middle)) {
        EXPECT_FLOAT_EQ(plane.V(plane.E(e).v1).p.x, 0.0f);
        EXPECT_FLOAT_EQ(plane.V(plane.E(e).v2).p.x, 0.0f);
    }
    // The sphere is smooth all over.
    MNMesh sphere = MakeSpherePoly(1.0f, 8, 4);
    EXPECT_EQ(std::unique_ptr<BitArray>(VM::GetSGBorders(&sphere))->NumberSet(), 0);
}

TEST(MeshRoutines, ClearEdgeFlagsClearsOnlyThoseBits)
{
    MNMesh box = MakeBoxPoly(1.0f);
    for (int e = 0; e < box.EdgeCount(); ++e)
        box.SetEdgeFlags(e, MN_SEL | MN_EDGE_MAP_SEAM);
    VM::ClearEdgeFlags(&box, MN_EDGE_MAP_SEAM);
    for (int e = 0; e < box.EdgeCount(); ++e)
        EXPECT_EQ(box.E(e).flags, MN_SEL);
    VM::ClearEdgeFlags(nullptr, MN_SEL);
}

TEST(MeshRoutines, MeshMapSeamsOfATriangleMesh)
{
    // The triangulated box: each side has its own map, so every side's
    // outline is open in the map, and the diagonals are not.
    Mesh box = shapes::Triangulated(MakeBoxPoly(1.0f));
    std::unique_ptr<BitArray> seams(VM::GetMeshMapSeams(&box, 1, false));
    ASSERT_TRUE(seams);
    EXPECT_EQ(seams->GetSize(), 3 * box.getNumFaces());
    for (int f = 0; f < box.getNumFaces(); ++f) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ((*seams)[3 * f + j], box.faces[std::size_t(f)].getEdgeVis(j)) << f << "," << j;
    }
    EXPECT_EQ(box.getNumVerts(), 8); // not consumed: untouched
    EXPECT_EQ(VM::GetMeshMapSeams(&box, 0, false), nullptr);
    EXPECT_EQ(VM::GetMeshMapSeams(nullptr, 1, false), nullptr);

    // The plane's map has no seams: only its outline is open.
    Mesh plane = shapes::Triangulated(MakePlanePoly(2.0f, 3, 3));
    auto* consumed = new Mesh(plane);
    std::unique_ptr<BitArray> open(VM::GetMeshMapSeams(consumed, 1, true));
    BitArray meshOpen;
    plane.FindOpenEdges(meshOpen);
    EXPECT_EQ(Bits(*open), Bits(meshOpen));
    EXPECT_EQ(open->NumberSet(), 12);
    EXPECT_EQ(consumed->getNumVerts(), plane.getNumMapVerts(1));
    delete consumed;
}

TEST(MeshRoutines, SelectedVertsFollowTheSelectionLevel)
{
    Mesh box = shapes::Triangulated(MakeBoxPoly(1.0f));
    box.vertSel.Set(3);
    box.faceSel.Set(0);
    box.edgeSel.Set(3 * 5 + 2); // face 5, corner 2 to corner 0

    box.selLevel = MESH_VERTEX;
    EXPECT_EQ(VM::GetSelectedVerts(&box), &box.vertSel);

    box.selLevel = MESH_OBJECT;
    std::unique_ptr<BitArray> none(VM::GetSelectedVerts(&box));
    EXPECT_NE(none.get(), &box.vertSel);
    EXPECT_EQ(none->GetSize(), 8);
    EXPECT_EQ(none->NumberSet(), 0);

    box.selLevel = MESH_FACE;
    std::unique_ptr<BitArray> corners(VM::GetSelectedVerts(&box));
    EXPECT_EQ(Bits(*corners), std::set<int>({int(box.faces[0].v[0]), int(box.faces[0].v[1]), int(box.faces[0].v[2])}));

    box.selLevel = MESH_EDGE;
    std::unique_ptr<BitArray> ends(VM::GetSelectedVerts(&box));
    EXPECT_EQ(Bits(*ends), std::set<int>({int(box.faces[5].v[2]), int(box.faces[5].v[0])}));
}

TEST(MeshRoutines, SelectionSetsLongerThanTheMeshStayInsideIt)
{
    Mesh box = shapes::Triangulated(MakeBoxPoly(1.0f));
    // Bits past the mesh's 36 edges and 12 faces, as a script may send.
    BitArray edges(1000);
    edges.Set(3 * 12);
    edges.Set(999);
    edges.Set(0);
    std::unique_ptr<BitArray> ends(VM::GetEdgeSelVerts(&box, edges));
    EXPECT_EQ(Bits(*ends), std::set<int>({int(box.faces[0].v[0]), int(box.faces[0].v[1])}));
    BitArray faces(100);
    faces.Set(12);
    faces.Set(99);
    EXPECT_EQ(std::unique_ptr<BitArray>(VM::GetFaceSelVerts(&box, faces))->NumberSet(), 0);
    EXPECT_EQ(VM::GetEdgeSelVerts(nullptr, edges), nullptr);
}

TEST(MeshRoutines, TransformedCopies)
{
    Mesh torus = shapes::Triangulated(MakeTorusPoly(3.0f, 1.0f, 12, 8));
    EXPECT_EQ(VM::TransformedMeshCopy(&torus, Matrix3()), &torus);

    const Matrix3 tm = RotateZMatrix(0.5f) * TransMatrix(Point3(1, 2, 3));
    std::unique_ptr<Mesh> moved(VM::TransformedMeshCopy(&torus, tm));
    ASSERT_NE(moved.get(), &torus);
    ASSERT_EQ(moved->getNumVerts(), torus.getNumVerts());
    ASSERT_EQ(moved->getNumFaces(), torus.getNumFaces());
    for (int v = 0; v < torus.getNumVerts(); ++v) {
        const Point3 p = torus.verts[std::size_t(v)];
        const float c = std::cos(0.5f);
        const float s = std::sin(0.5f);
        const Point3 want(p.x * c - p.y * s + 1, p.x * s + p.y * c + 2, p.z + 3);
        EXPECT_NEAR(Length(moved->verts[std::size_t(v)] - want), 0.0f, 1e-5f);
    }
    for (int f = 0; f < torus.getNumFaces(); ++f) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(moved->faces[std::size_t(f)].v[j], torus.faces[std::size_t(f)].v[j]);
    }
    EXPECT_TRUE(moved->mapSupport(1));
    EXPECT_EQ(moved->getNumMapVerts(1), torus.getNumMapVerts(1));
}

TEST(MeshRoutines, FaceVertexPositionsAndWeightedSums)
{
    MNMesh plane = MakePlanePoly(2.0f, 2, 2);
    Tab<Point3*> corners = VM::GetFaceVertexPositions(&plane, 3);
    ASSERT_EQ(corners.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], &plane.P(plane.F(3).vtx[std::size_t(i)]));
    EXPECT_EQ(VM::GetFaceVertexPositions(&plane, 4).Count(), 0);
    EXPECT_EQ(VM::GetFaceVertexPositions(&plane, -1).Count(), 0);

    // Equal weights give the face's centre: (0.5, 0.5) for face 3.
    Tab<float> quarter;
    for (int i = 0; i < 4; ++i) {
        const float w = 0.25f;
        quarter.Append(1, &w);
    }
    const Point3 centre = VM::WeightedPointSum(corners, quarter);
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6f);

    // More weights than points: the extra weights are left out.
    Tab<float> six = quarter;
    const float extra[2] = {100.0f, 100.0f};
    six.Append(2, extra);
    EXPECT_EQ(VM::WeightedPointSum(corners, six), centre);
    // Fewer weights than points: the points without one are left out.
    Tab<float> one;
    const float w = 2.0f;
    one.Append(1, &w);
    EXPECT_EQ(VM::WeightedPointSum(corners, one), *corners[0] * 2.0f);
}

} // namespace
