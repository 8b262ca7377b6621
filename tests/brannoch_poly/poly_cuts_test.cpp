// The Poly cuts, the extrusion along a path and the ray casts on the open
// tube and the seamed grid: what the host is asked to do, the mesh read
// back, the listener's answers, and out tables given to a second call.
#include <gtest/gtest.h>

#include <cmath>

#include "poly_meshes.h"
#include "testcontrol_poly.h"
#include "testcontrol_scene.h"

namespace {

using namespace polymeshes;

constexpr int kCutParts = static_cast<int>(0x800027DFu);

class PolyCuts : public PolySceneTest {};

std::vector<std::wstring> CallNames(std::initializer_list<const wchar_t*> wanted)
{
    std::vector<std::wstring> names;
    for (const pt::PolyCall& call : pt::PolyCalls()) {
        for (const wchar_t* w : wanted) {
            if (call.what == w)
                names.push_back(call.what);
        }
    }
    return names;
}

TEST_F(PolyCuts, VertexCutOnTheTubeEndsAtTheRayPosition)
{
    const Tube tube = MakeOpenTube(6, 2);
    Object* obj = pt::NewEditablePoly(tube.mesh);
    MNMesh* mesh = pt::MeshOf(obj);
    ASSERT_EQ(mesh->VertexCount(), 18);
    // From the corner (2, 0) to a point on face (2, 1), seen from outside.
    const Point3 to(-0.75f, 0.4330127f, 0.75f);
    const Point3 along(0.8660254f, -0.5f, 0.0f);
    Ray ray{to, along};
    Point3 ignored(5, 5, 5); // an end position means nothing to a vertex cut
    EXPECT_EQ(Poly().CutFromToPoly(obj, tube.Vertex(2, 0), &ray, IPoly::vertex, &ignored), 18);
    ASSERT_EQ(mesh->VertexCount(), 19);
    EXPECT_EQ(mesh->V(18).p, to);
    const auto cuts = pt::PolyCalls(L"CutVertex");
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].a, tube.Vertex(2, 0));
    EXPECT_EQ(cuts[0].p1, to);
    EXPECT_EQ(cuts[0].p2, along);
    EXPECT_TRUE(pt::PolyCalls(L"CutFace").empty());
    ASSERT_EQ(pt::PolyCalls(L"LocalDataChanged").size(), 1u);
    EXPECT_EQ(pt::PolyCalls(L"LocalDataChanged")[0].a, kCutParts);

    // A start vertex the mesh does not have: the host cuts nothing and the
    // answer is -1; the object is still told.
    pt::ClearPolyCalls();
    EXPECT_EQ(Poly().CutFromToPoly(obj, 19, &ray, IPoly::vertex, nullptr), -1);
    EXPECT_EQ(mesh->VertexCount(), 19);
    EXPECT_EQ(pt::PolyCalls(L"LocalDataChanged").size(), 1u);
    // No ray, or an object that is no Editable Poly: refused before the host.
    pt::ClearPolyCalls();
    EXPECT_EQ(Poly().CutFromToPoly(obj, 0, nullptr, IPoly::vertex, nullptr), -1);
    Modifier* mod = pt::NewEditPolyWithLocalData(tube.mesh);
    EXPECT_EQ(Poly().CutFromToPoly(mod, 0, &ray, IPoly::vertex, nullptr), -1);
    EXPECT_TRUE(pt::PolyCalls().empty());

    // From the listener, as a script with a ray in a variable calls it
    // (indices 1-based both ways).
    pt::AddNode(L"Tube", obj);
    platform::SetScriptGlobal(L"cutRay", ScriptRay(Point3(0.5f, 0.5f, 0.5f), Point3(0, 0, -1)));
    EXPECT_EQ(Line(L"Poly.CutFromToPoly $Tube.baseObject 4 cutRay #vertex"), L"20\n");
    ASSERT_EQ(mesh->VertexCount(), 20);
    EXPECT_EQ(mesh->V(19).p, Point3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(pt::PolyCalls(L"CutVertex").back().a, tube.Vertex(3, 0));
    // A cut the host refuses shows as 0 (-1 plus one).
    EXPECT_EQ(Line(L"Poly.CutFromToPoly $Tube.baseObject 99 cutRay #vertex"), L"0\n");
}

TEST_F(PolyCuts, FaceCutOnTheModifierEndsAtTheEndPosition)
{
    const SeamedGrid grid = MakeSeamedGrid();
    Modifier* mod = pt::NewEditPolyWithLocalData(grid.mesh);
    EPolyMod* epm = Valdrune::GetEPolyMod(mod);
    ASSERT_TRUE(epm);
    // A support edge of the mesh before the cut, and one bit already set in
    // the caller's set, which is kept.
    const int support = grid.Horizontal(1, 1);
    pt::EditPolyRestMesh(mod)->SetEdgeFlags(support, 0x1000);
    BitArray supportEdges = Bits(1, {0});
    const Point3 start(1.5f, 0.5f, 0.0f);
    const Point3 end(2.5f, 1.5f, 0.0f);
    Ray ray{start, Point3(0, 0, -1)};
    Point3 endPos = end;

    // Without an end a face cut is refused and nothing is asked of the host.
    EXPECT_EQ(Poly().CutFromToPolyMod(mod, SeamedGrid::Face(1, 0), &ray, IPoly::face, nullptr, &supportEdges,
                                      nullptr, 0),
              -1);
    EXPECT_TRUE(pt::PolyCalls().empty());
    EXPECT_EQ(supportEdges.GetSize(), 1);

    const TimeValue t = 320;
    EXPECT_EQ(Poly().CutFromToPolyMod(mod, SeamedGrid::Face(1, 0), &ray, IPoly::face, &endPos, &supportEdges,
                                      nullptr, t),
              12);
    EXPECT_EQ(CallNames({L"CutStart", L"CutEnd", L"Commit", L"LocalDataChanged"}),
              (std::vector<std::wstring>{L"CutStart", L"CutEnd", L"Commit", L"LocalDataChanged"}));
    const pt::PolyCall startCall = pt::PolyCalls(L"CutStart")[0];
    EXPECT_EQ(startCall.a, IPoly::face); // the level: faces
    EXPECT_EQ(startCall.b, SeamedGrid::Face(1, 0));
    EXPECT_EQ(startCall.p1, start);
    EXPECT_EQ(startCall.p2, Point3(0, 0, -1));
    EXPECT_EQ(pt::PolyCalls(L"CutEnd")[0].p1, end);
    EXPECT_EQ(pt::PolyCalls(L"Commit")[0].a, t);
    EXPECT_EQ(pt::PolyCalls(L"LocalDataChanged")[0].a, kCutParts);
    // The output mesh read back: the cut's end vertex where it was asked.
    MNMesh* out = epm->EpModGetOutputMesh(nullptr);
    ASSERT_EQ(out->VertexCount(), 13);
    EXPECT_EQ(out->V(12).p, end);
    EXPECT_EQ(supportEdges.GetSize(), out->EdgeCount());
    EXPECT_EQ(SetOf(supportEdges), (std::set<int>{0, support}));

    // From the listener: the end as a keyword, the face and the answer 1-based.
    INode* node = pt::AddNode(L"Grid", pt::NewEditablePoly(grid.mesh));
    pt::ApplyModifier(node, mod);
    platform::SetScriptGlobal(L"cutRay", ScriptRay(start, Point3(0, 0, -1)));
    EXPECT_EQ(Line(L"Poly.CutFromToPolyMod $Grid.modifiers[1] 2 cutRay #face endPos:[0.5,1.5,0]"), L"14\n");
    out = epm->EpModGetOutputMesh(nullptr);
    ASSERT_EQ(out->VertexCount(), 14);
    EXPECT_EQ(out->V(13).p, Point3(0.5f, 1.5f, 0));
    EXPECT_EQ(pt::PolyCalls(L"CutStart").back().b, SeamedGrid::Face(1, 0));
    EXPECT_EQ(Line(L"Poly.CutFromToPolyMod $Grid.modifiers[1] 2 cutRay #face"), L"0\n");
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->VertexCount(), 14);
}

TEST_F(PolyCuts, ExtrudeAlongTMsTakesEachClusterOfTheFaceSetAlongThePath)
{
    const Tube tube = MakeOpenTube(6, 2);
    Object* obj = pt::NewEditablePoly(tube.mesh);
    MNMesh* mesh = pt::MeshOf(obj);
    const std::vector<Point3> before = [&] {
        std::vector<Point3> p;
        for (int v = 0; v < mesh->VertexCount(); ++v)
            p.push_back(mesh->V(v).p);
        return p;
    }();
    // Faces (0, 0) and (3, 1) share no vertex: two clusters. The stand-in
    // host moves a cluster's corners through the path's last transform.
    Tab<Matrix3> path;
    Matrix3 first = TransMatrix(Point3(0, 0, 1));
    Matrix3 last = TransMatrix(Point3(0.5f, 0, 2));
    path.Append(1, &first);
    path.Append(1, &last);
    BitArray faces = Bits(40, {tube.Face(0, 0), tube.Face(3, 1), 25, 39}); // bits past the mesh: no faces
    Poly().ExtrudeAlongTMs(obj, &faces, &path);
    const auto calls = pt::PolyCalls(L"ExtrudeAlongPath");
    ASSERT_EQ(calls.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(calls[std::size_t(k)].a, k);      // the cluster
        EXPECT_EQ(calls[std::size_t(k)].b, 2);      // the whole path
        EXPECT_EQ(calls[std::size_t(k)].result, 0); // not aligned
    }
    const std::set<int> moved{tube.Vertex(0, 0), tube.Vertex(1, 0), tube.Vertex(1, 1), tube.Vertex(0, 1),
                              tube.Vertex(3, 1), tube.Vertex(4, 1), tube.Vertex(4, 2), tube.Vertex(3, 2)};
    for (int v = 0; v < mesh->VertexCount(); ++v) {
        const Point3 want = moved.count(v) ? before[std::size_t(v)] + Point3(0.5f, 0, 2) : before[std::size_t(v)];
        EXPECT_EQ(mesh->V(v).p, want) << v;
    }

    // Two faces side by side are one cluster; no faces, no extrusion.
    pt::ClearPolyCalls();
    BitArray side = Bits(12, {tube.Face(1, 0), tube.Face(2, 0)});
    Poly().ExtrudeAlongTMs(obj, &side, &path);
    EXPECT_EQ(pt::PolyCalls(L"ExtrudeAlongPath").size(), 1u);
    pt::ClearPolyCalls();
    Poly().ExtrudeAlongTMs(obj, nullptr, &path);
    EXPECT_TRUE(pt::PolyCalls(L"ExtrudeAlongPath").empty());

    // From the listener with the path in a variable: face (5, 1) alone.
    pt::AddNode(L"Tube", obj);
    pt::ClearPolyCalls();
    const Point3 corner = mesh->V(tube.Vertex(5, 2)).p;
    platform::SetScriptGlobal(L"path", ScriptMatrices({TransMatrix(Point3(0, 0, 3))}));
    EXPECT_EQ(Line(L"Poly.ExtrudeAlongTMs $Tube.baseObject " + ScriptBits({tube.Face(5, 1)}) + L" path"),
              L"undefined\n");
    ASSERT_EQ(pt::PolyCalls(L"ExtrudeAlongPath").size(), 1u);
    EXPECT_EQ(pt::PolyCalls(L"ExtrudeAlongPath")[0].b, 1);
    EXPECT_EQ(mesh->V(tube.Vertex(5, 2)).p, corner + Point3(0, 0, 3));
}

// Rays at the tube from outside, aimed at the middle of a face's width: the
// hit lies on the face at the hexagon's inner radius cos 30° (at heights
// off the diagonals of the faces' triangles).
TEST_F(PolyCuts, OutTablesGivenToASecondCastAreRefilled)
{
    const Tube tube = MakeOpenTube(6, 2);
    Object* obj = pt::NewEditablePoly(tube.mesh);
    const float c30 = std::sqrt(3.0f) / 2.0f;
    const float s30 = 0.5f;
    const Point3 out30(c30, s30, 0);
    Ray face00{out30 * 3.0f + Point3(0, 0, 0.1f), -out30};
    Ray face31{-out30 * 3.0f + Point3(0, 0, 0.6f), out30};
    Ray downTheAxis{Point3(0, 0, 3), Point3(0, 0, -1)}; // no caps: nothing to hit
    const Point3 hit00 = out30 * c30 + Point3(0, 0, 0.1f);
    const Point3 hit31 = -out30 * c30 + Point3(0, 0, 0.6f);
    auto near = [](const Point3& a, const Point3& b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    };
    for (BOOL embree : {FALSE, TRUE}) {
        SCOPED_TRACE(embree ? "ray scene" : "host");
        Tab<Point3*> positions;
        Tab<int> faces;
        Tab<Ray> three;
        three.Append(1, &face00);
        three.Append(1, &downTheAxis);
        three.Append(1, &face31);
        ASSERT_EQ(Poly().GetIntersections(obj, &three, &positions, &faces, embree, nullptr), 2);
        ASSERT_EQ(positions.Count(), 3);
        EXPECT_EQ(faces[0], tube.Face(0, 0));
        EXPECT_EQ(faces[1], -2);
        EXPECT_EQ(faces[2], tube.Face(3, 1));
        EXPECT_TRUE(near(*positions[0], hit00));
        EXPECT_EQ(*positions[1], Point3(0, 0, 0));
        EXPECT_TRUE(near(*positions[2], hit31));

        // The same tables again with one ray: they hold that ray's answer
        // only (the three points of the first call are freed).
        Tab<Ray> one;
        one.Append(1, &face31);
        ASSERT_EQ(Poly().GetIntersections(obj, &one, &positions, &faces, embree, nullptr), 1);
        ASSERT_EQ(positions.Count(), 1);
        ASSERT_EQ(faces.Count(), 1);
        EXPECT_EQ(faces[0], tube.Face(3, 1));
        EXPECT_TRUE(near(*positions[0], hit31));

        // And growing again: a miss first.
        Tab<Ray> two;
        two.Append(1, &downTheAxis);
        two.Append(1, &face00);
        ASSERT_EQ(Poly().GetIntersections(obj, &two, &positions, &faces, embree, nullptr), 1);
        ASSERT_EQ(positions.Count(), 2);
        EXPECT_EQ(faces[0], -2);
        EXPECT_EQ(faces[1], tube.Face(0, 0));
        EXPECT_TRUE(near(*positions[1], hit00));
        for (int k = 0; k < positions.Count(); ++k)
            delete positions[k];
    }
}

} // namespace
