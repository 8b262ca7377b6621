// The Poly interface on real poly meshes: queries against topology worked
// out here, edits read back, undo and redo, the Edit Poly offsets and their
// saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <tuple>

#include "interfaces.h"
#include "rayscene.h"

#include "ipoly.h"
#include "ipolyvalidator.h"
#include "mesh.h"
#include "pmax_script.h"
#include "testcontrol.h"
#include "testcontrol_max.h"
#include "testcontrol_poly.h"
#include "testcontrol_scene.h"

namespace pt = platform::test;

namespace {

// Publishes on each call, before the lookup by name, so a test needs no set-up of its own to reach
// the interface. The cast result is dereferenced at once, so a published interface named "Poly"
// that is an IPoly is a precondition.
IPoly& Poly()
{
    Valdrune::PublishInterfaces();
    return *dynamic_cast<IPoly*>(platform::FindPublishedInterface(L"Poly"));
}

// Indices are 0-based and must stay below size: Bits(9, {4}) has nine bits with only the fifth
// set. Tests choose size on purpose, sometimes longer or shorter than the mesh element count.
BitArray Bits(int size, std::initializer_list<int> set)
{
    BitArray bits(size);
    for (int k : set)
        bits.Set(k);
    return bits;
}

// Within float rounding of a hit computed as origin + t * direction.
::testing::AssertionResult Near(const Point3& a, const Point3& b, float tolerance = 1e-5f)
{
    // Each axis is compared on its own and the bound is inclusive. A NaN coordinate makes its
    // comparison false, so it fails rather than passing unnoticed.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Copies the positions by value in index order, so a snapshot taken before an edit stays unchanged
// while the mesh is edited and undone.
std::vector<Point3> Positions(const MNMesh& mesh)
{
    std::vector<Point3> out;
    for (int v = 0; v < mesh.VertexCount(); ++v)
        out.push_back(mesh.V(v).p);
    return out;
}

// Resets the scene and the poly operations on both sides of each test, because tests add nodes,
// make undo steps, record host calls and switch mesh interfaces off. The saved-form tests use
// plain TEST, since they touch only local data.
class PolyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetScene();
        pt::ResetPolyOps();
    }
    void TearDown() override
    {
        // Tear-down runs the two resets in the reverse order of SetUp.
        pt::ResetPolyOps();
        pt::ResetScene();
    }
};

TEST_F(PolyTest, DescriptorListsTheFunctionsAndEnumsInDeclarationOrder)
{
    IPoly& poly = Poly();
    // Position in the list against function ID: the entry at position 3 must have ID 8, and ID 3
    // comes only at position 9. A function inserted in the middle of the declaration shifts
    // everything after it.
    const int order[] = {0, 1, 2, 8, 9, 10, 11, 12, 13, 3, 4, 5, 14, 15, 6, 7, 16, 17, 18, 19, 20, 21, 22};
    // A hard assertion, because the loop below indexes the list up to 22.
    ASSERT_EQ(poly.functions.Count(), 23);
    for (int k = 0; k < 23; ++k)
        EXPECT_EQ(poly.functions[k]->ID, order[k]) << k;
    ASSERT_EQ(poly.enumerations.Count(), 3);
    EXPECT_EQ(poly.GetEnum(0)->enumeration[1].second, 3);
    // Compares pointers, so the first parameter must refer to the one shared validator and not to
    // an equal copy.
    EXPECT_EQ(poly.GetFunctionDef(0)->params[0].validator, Valdrune::GetPolyValidator());
}

TEST_F(PolyTest, SortedBorderOfOneQuadWalksItsFourEdges)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(3, 3));
    MNMesh* mesh = pt::MeshOf(obj);
    // With a single face in the set, each of its four edges has an unselected face or nothing on
    // the other side, so the border is the whole face loop.
    BitArray faces = Bits(9, {4});
    Tab<int> verts;
    std::unique_ptr<Tab<int>> edges = Poly().GetSortedFaceBorder(obj, &faces, &verts);
    ASSERT_TRUE(edges);
    ASSERT_EQ(edges->Count(), 4);
    ASSERT_EQ(verts.Count(), 4);
    // Fixes where the walk starts: at the last entry of the face's edge list. The last vertex
    // returned is an end of that first edge, which shows that the loop closes.
    const int lastEdge = mesh->F(4).edg.back();
    EXPECT_EQ((*edges)[0], lastEdge);
    EXPECT_EQ(verts[3], mesh->E(lastEdge).v1);
    for (int k = 0; k < 4; ++k) {
        const MNEdge& e = mesh->E((*edges)[k]);
        // Vertex k has to lie on edge k. Either end is accepted, since an edge's v1 to v2
        // direction need not follow the walk.
        EXPECT_TRUE(e.v1 == verts[k] || e.v2 == verts[k]);
    }
}

TEST_F(PolyTest, FaceClustersStayInsideTheFaceSet)
{
    // A closed box beside a grid: the box's faces alone have no border.
    MNMesh mesh = pt::MakeGrid(2, 1);
    pt::AppendMesh(mesh, pt::MakeBox());
    Object* obj = pt::NewEditablePoly(mesh);
    // The grid supplies faces 0 and 1, so the six box faces appended after it are 2 to 7. A search
    // that relied on border edges to find its limits would find none here.
    BitArray faces = Bits(mesh.FaceCount(), {2, 3, 4, 5, 6, 7});
    auto clusters = Poly().GetFaceClusters(obj, &faces);
    ASSERT_TRUE(clusters);
    ASSERT_EQ(clusters->Count(), 1);
    EXPECT_EQ(*(*clusters)[0], faces);
    // The table holds pointers to separately allocated bit arrays which the caller owns; releasing
    // the table does not release them.
    for (int k = 0; k < clusters->Count(); ++k)
        delete (*clusters)[k];
}

TEST_F(PolyTest, FacesInsideCutEdgesSeedOnlyFromAnEdgeOfTheMesh)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(2, 2));
    MNMesh* mesh = pt::MeshOf(obj);
    // An empty set means no cuts at all, and the result is then all four faces of the grid.
    BitArray none(0);
    EXPECT_EQ(Poly().GetFacesInsideCutEdges(obj, &none)->NumberSet(), 4);
    // The only set bit lies past the last edge: with the grid's 12 edges the array has 17 bits and
    // bit 15 is set. The set is not empty, but it gives no edge to start from, so no face is
    // returned.
    BitArray outside = Bits(mesh->EdgeCount() + 5, {mesh->EdgeCount() + 3});
    EXPECT_EQ(Poly().GetFacesInsideCutEdges(obj, &outside)->NumberSet(), 0);
}

TEST_F(PolyTest, MapSeamsOfAMissingChannelAreUndefined)
{
    Object* obj = pt::NewEditablePoly(MakeBoxPoly(1.0f));
    EXPECT_TRUE(Poly().GetMapSeams(obj, 1));
    // The box has map channel 1 but no channel 7. A missing channel gives a null pointer, which
    // differs from an empty set, and scripts see it as undefined.
    EXPECT_FALSE(Poly().GetMapSeams(obj, 7));
    EXPECT_FALSE(Poly().GetFacesByUVShell(obj, 0, 7));
}

TEST_F(PolyTest, GroupExtrudeWithoutAClusterIsUndefined)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(1, 1));
    // The test puts flag 0x80 on no face, so there is no flagged cluster from which vertex 0 could
    // take a group direction.
    BitArray verts = Bits(4, {0});
    EXPECT_FALSE(Poly().GetExtrudeDir(obj, 0x80, &verts, IPoly::group, 0.0f));
    // Switched off only after the group query, so that the first null result cannot be due to the
    // missing interface.
    pt::SetMNMeshInterfaceAvailable(MNMESH_LOCAL_EXTRUDE_INTERFACE_ID, false);
    EXPECT_FALSE(Poly().GetExtrudeDir(obj, 0x80, &verts, IPoly::local, 0.0f));
}

TEST_F(PolyTest, RemoveEdgesKeepsBordersAndUndoRedoRestoreTheMesh)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(2, 1));
    MNMesh* mesh = pt::MeshOf(obj);
    const int shared = mesh->F(0).edg[1];
    // A negative f2 means that an edge has no second face. The check makes sure that the edge
    // picked by position really lies between the two quads before the test relies on it.
    ASSERT_GE(mesh->E(shared).f2, 0);
    const int border = mesh->F(0).edg[0];
    // Selects one removable edge and one border edge together. The border edge has a face on one
    // side only and must survive the call.
    pt::SelectEdges(*mesh, {shared, border});
    const std::vector<Point3> before = Positions(*mesh);
    // Begin and Accept bracket the edit so that it becomes one undo step, which the single Undo
    // and Redo below then move across.
    theHold.Begin();
    EXPECT_EQ(Poly().RemoveEdges(obj, MN_SEL, FALSE), 1);
    theHold.Accept(L"Remove");
    EXPECT_EQ(mesh->FaceCount(), 1);
    // The vertex argument is FALSE, so both ends of the removed edge stay in the merged face: the
    // 2 x 1 grid keeps its 6 vertices, and its 7 edges become 6.
    EXPECT_EQ(mesh->F(0).vtx.size(), 6u);
    EXPECT_EQ(mesh->EdgeCount(), 6);
    ASSERT_TRUE(pt::Undo());
    EXPECT_EQ(mesh->FaceCount(), 2);
    EXPECT_EQ(mesh->EdgeCount(), 7);
    EXPECT_EQ(Positions(*mesh), before);
    ASSERT_TRUE(pt::Redo());
    EXPECT_EQ(mesh->FaceCount(), 1);
    EXPECT_EQ(mesh->EdgeCount(), 6);
}

TEST_F(PolyTest, RemoveEdgesWithVerticesTakesTheTwoEdgedEnds)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(2, 1));
    MNMesh* mesh = pt::MeshOf(obj);
    pt::SelectEdges(*mesh, {mesh->F(0).edg[1]});
    // With TRUE, the ends of the removed edge go as well, because each is left with only two
    // edges. Six vertices become four and the merged face is a plain quad again.
    EXPECT_EQ(Poly().RemoveEdges(obj, MN_SEL, TRUE), 1);
    EXPECT_EQ(mesh->FaceCount(), 1);
    EXPECT_EQ(mesh->VertexCount(), 4);
    EXPECT_EQ(mesh->F(0).vtx.size(), 4u);
}

TEST_F(PolyTest, IntersectionsHostIsOneWayEmbreeTwoWay)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(1, 1));
    Tab<Ray> rays;
    // The quad lies in the plane z = 0 and all three rays start at z = 1. The first points down at
    // it, the second points away with the quad behind it, and the third points down beside it.
    Ray hit{Point3(0.5f, 0.5f, 1), Point3(0, 0, -1)};
    Ray away{Point3(0.5f, 0.5f, 1), Point3(0, 0, 1)};
    Ray miss{Point3(5, 5, 1), Point3(0, 0, -1)};
    rays.Append(1, &hit);
    rays.Append(1, &away);
    rays.Append(1, &miss);
    for (BOOL embree : {FALSE, TRUE}) {
        Tab<Point3*> positions;
        Tab<int> faces;
        // The return value counts the rays that hit. The host path finds only the first; the
        // Embree path also finds the quad behind the second ray, hence 2.
        EXPECT_EQ(Poly().GetIntersections(obj, &rays, &positions, &faces, embree, nullptr), embree ? 2 : 1);
        EXPECT_EQ(faces[0], 0);
        // Both tables keep one entry per ray, so results can be matched by index. A miss is marked
        // by face -2 and a position at the origin.
        EXPECT_EQ(faces[1], embree ? 0 : -2);
        EXPECT_EQ(faces[2], -2);
        EXPECT_TRUE(Near(*positions[0], Point3(0.5f, 0.5f, 0)));
        EXPECT_EQ(*positions[2], Point3(0, 0, 0));
        // Positions are allocated one by one, for misses too, and belong to the caller.
        for (int k = 0; k < positions.Count(); ++k)
            delete positions[k];
    }
}

TEST_F(PolyTest, EmbreeMapSkipsDeadFaces)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(3, 1));
    MNMesh* mesh = pt::MeshOf(obj);
    // The removal merges face 1 into face 0 but leaves its slot in place, so the last quad is
    // still face 2. A result of 1 would mean that the index in the ray scene was returned without
    // being mapped back to the mesh.
    ASSERT_TRUE(mesh->RemoveEdge(mesh->F(0).edg[1])); // face 1 dead, not compacted
    Tab<Ray> rays;
    Ray ray{Point3(2.5f, 0.5f, 1), Point3(0, 0, -1)};
    rays.Append(1, &ray);
    Tab<Point3*> positions;
    Tab<int> faces;
    EXPECT_EQ(Poly().GetIntersections(obj, &rays, &positions, &faces, TRUE, nullptr), 1);
    EXPECT_EQ(faces[0], 2);
    delete positions[0];
}

TEST_F(PolyTest, CutFaceWithoutEndIsRefusedAndCutsNothing)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(1, 1));
    Ray ray{Point3(0.5f, 0.5f, 1), Point3(0, 0, -1)};
    // A face cut needs an end point. Without one the call returns -1, and the empty call record
    // shows that it stopped before reaching the host's CutFace.
    EXPECT_EQ(Poly().CutFromToPoly(obj, 0, &ray, IPoly::face, nullptr), -1);
    EXPECT_TRUE(pt::PolyCalls(L"CutFace").empty());
    Point3 end(0.2f, 0.2f, 0);
    const int v = Poly().CutFromToPoly(obj, 0, &ray, IPoly::face, &end);
    // The quad has vertices 0 to 3, so 4 is a new vertex. The position check below shows that the
    // index returned is that of the cut's end, not of its start.
    EXPECT_EQ(v, 4);
    EXPECT_EQ(pt::MeshOf(obj)->V(v).p, end);
}

TEST_F(PolyTest, CutOnTheModifierReadsSupportEdgesOfTheRebuiltMesh)
{
    Modifier* mod = pt::NewEditPolyWithLocalData(pt::MakeGrid(1, 1));
    MNMesh* rest = pt::EditPolyRestMesh(mod);
    // The flag goes on the rest mesh, the input from which the modifier builds its output, so it
    // can only reach the result through a rebuild.
    rest->SetEdgeFlags(2, 0x1000);
    // The output mesh made before the flag was set lacks it: only the mesh
    // the cut rebuilds carries it.
    MNMesh* before = Valdrune::GetEPolyMod(mod)->EpModGetOutputMesh(nullptr);
    ASSERT_FALSE(before->E(2).GetFlag(0x1000));
    Ray ray{Point3(0, 0, 0), Point3(0, 0, -1)};
    // Deliberately too short: the call has to resize it to the edge count of the quad, 4, before
    // setting bit 2.
    BitArray support(1);
    // The cut runs on the modifier's mesh, and an end point is not required for a vertex start as
    // it is for a face start.
    EXPECT_EQ(Poly().CutFromToPolyMod(mod, 0, &ray, IPoly::vertex, nullptr, &support, nullptr, 0), 4);
    EXPECT_EQ(support.GetSize(), 4);
    EXPECT_TRUE(support[2]);
}

TEST_F(PolyTest, DeltaAppliesAndUndoesStepByStep)
{
    Modifier* mod = pt::NewEditPolyWithLocalData(pt::MakeGrid(1, 1));
    EPolyMod* epm = Valdrune::GetEPolyMod(mod);
    Tab<Point3> delta;
    // One offset for each of the quad's four vertices; a shorter table is an error, as the next
    // test shows.
    delta.SetCount(4);
    delta[0] = Point3(1, 0, 0);
    const Point3 rest0 = pt::EditPolyRestMesh(mod)->V(0).p;
    // Each pass has its own hold, so the same delta gives two undo steps whose offsets add up: x
    // moves by 1, then by 2.
    for (int k = 0; k < 2; ++k) {
        theHold.Begin();
        Poly().ApplyDelta(mod, &delta);
        theHold.Accept(L"Delta");
    }
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->V(0).p, rest0 + Point3(2, 0, 0));
    ASSERT_TRUE(pt::Undo());
    // The output mesh is asked for again after every step instead of keeping a pointer, since an
    // edit may rebuild it.
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->V(0).p, rest0 + Point3(1, 0, 0));
    ASSERT_TRUE(pt::Undo());
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->V(0).p, rest0);
    EditPolyLocalData* data = Valdrune::FindEditPolyLocalData(epm);
    ASSERT_TRUE(data);
    // After both undos even the operation data is gone, not merely zeroed, so the modifier is back
    // to having no pending operation.
    EXPECT_EQ(data->GetPolyOpData(), nullptr);
    ASSERT_TRUE(pt::Redo());
    // The redo has to bring back the operation data as well as the offset, starting from the state
    // in which there was none.
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->V(0).p, rest0 + Point3(1, 0, 0));
}

TEST_F(PolyTest, ShortDeltaRaisesTheTableError)
{
    Modifier* mod = pt::NewEditPolyWithLocalData(pt::MakeGrid(1, 1));
    Tab<Point3> delta;
    // Two offsets for four vertices: the call must throw instead of moving only the vertices it
    // has offsets for.
    delta.SetCount(2);
    EXPECT_THROW(Poly().ApplyDelta(mod, &delta), MaxSDK::Util::TabOutOfRangeException);
}

TEST_F(PolyTest, FloaterTogglesAndKeepsItsSize)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(1, 1));
    EPoly* epoly = Valdrune::GetEPoly(obj);
    // The floater opens centred on the cursor. At 200 by 300 its left edge is 500 - 100 = 400 and
    // its top is 400 - 150 = 250.
    pt::SetCursorPosition(POINT{500, 400});
    Poly().ToggleFloater(obj, IPoly::matID);
    ASSERT_TRUE(epoly->FloaterVisible(0));
    RECT first;
    GetWindowRect(epoly->FloaterHWND(0), &first);
    EXPECT_EQ(first.right - first.left, 200);
    EXPECT_EQ(first.bottom - first.top, 300);
    EXPECT_EQ(first.left, 400);
    EXPECT_EQ(first.top, 250);
    Poly().ToggleFloater(obj, IPoly::matID);
    EXPECT_FALSE(epoly->FloaterVisible(0));
    // The second call closed the window and this third one opens it again; its width must not have
    // grown or shrunk on the way.
    Poly().ToggleFloater(obj, IPoly::matID);
    RECT second;
    GetWindowRect(epoly->FloaterHWND(0), &second);
    EXPECT_EQ(second.right - second.left, 200);
}

// ---- saved form -------------------------------------------------------------------
std::vector<std::uint8_t> Chunk(USHORT id, const std::vector<std::uint8_t>& content)
{
    // The header starts with the id, low byte first: 4803 is 0x12C3 and gives C3 12.
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
    // The stored length counts the 6 header bytes too, so a chunk holding one int has length 10,
    // written as 0A 00 00 00.
    const auto length = static_cast<std::uint32_t>(content.size() + 6);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

std::vector<std::uint8_t> Int32(int value)
{
    std::vector<std::uint8_t> out(4);
    // Copies the value in the machine's byte order, which gives 03 00 00 00 for 3 on a
    // little-endian machine.
    std::memcpy(out.data(), &value, 4);
    return out;
}

TEST(LocalTransformDataSave, WritesTheThreeChunksByteForByteAndLoadsThemBack)
{
    LocalTransformData data;
    data.offsets.SetCount(3);
    data.offsets[0] = Point3(1, 2, 3);
    data.offsets[2] = Point3(-1, 0.5f, 0);
    data.text = L"ab";
    platform::MemorySave save;
    ASSERT_EQ(data.Save(&save), IO_OK);
    // Three points of three 4-byte floats make 36 bytes, with no padding between them.
    std::vector<std::uint8_t> offsets(36);
    const float xyz[9] = {1, 2, 3, 0, 0, 0, -1, 0.5f, 0};
    std::memcpy(offsets.data(), xyz, 36);
    std::vector<std::uint8_t> expected = Chunk(4803, Int32(3));
    const auto second = Chunk(4804, offsets);
    // The text is stored as two bytes per character, including the terminating zero, so "ab" takes
    // 6 bytes.
    const auto third = Chunk(4805, {'a', 0, 'b', 0, 0, 0});
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(save.Bytes(), expected);

    LocalTransformData loaded;
    platform::MemoryLoad load(save.Bytes());
    ASSERT_EQ(loaded.Load(&load), IO_OK);
    platform::MemorySave again;
    // Saving the loaded copy and comparing bytes checks count, offsets and text at once, without a
    // comparison operator on the data.
    loaded.Save(&again);
    EXPECT_EQ(again.Bytes(), expected);

    LocalTransformData empty;
    platform::MemorySave none;
    empty.Save(&none);
    // Data with neither offsets nor text writes no chunks at all, not a count of zero.
    EXPECT_TRUE(none.Bytes().empty());
}

// A scene's operation data with a text but no offsets keeps its text through
// a save and a load.
TEST(LocalTransformDataSave, KeepsATextWithoutOffsets)
{
    LocalTransformData loaded;
    // Starts from a hand-made stream with the text chunk alone, so the load has to accept data in
    // which no count ever appears.
    platform::MemoryLoad load(Chunk(4805, {'a', 0, 'b', 0, 0, 0}));
    ASSERT_EQ(loaded.Load(&load), IO_OK);
    ASSERT_EQ(loaded.text.str(), L"ab");
    ASSERT_EQ(loaded.offsets.Count(), 0);

    platform::MemorySave save;
    ASSERT_EQ(loaded.Save(&save), IO_OK);
    // Every chunk that was begun must also have been ended, even when the offsets are left out.
    EXPECT_EQ(save.OpenChunks(), 0);
    LocalTransformData again;
    platform::MemoryLoad reload(save.Bytes());
    ASSERT_EQ(again.Load(&reload), IO_OK);
    EXPECT_EQ(again.text.str(), L"ab");
    EXPECT_EQ(again.offsets.Count(), 0);
}

TEST(LocalTransformDataLoad, RefusesCraftedCountsAndZeroesNewOffsets)
{
    // The count is checked after a failed load too, because a load may stop with part of its work
    // done.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        IOResult result;
        int count;
    };
    // Takes the first vector by value and appends to that copy, so the chunks passed in are not
    // changed.
    auto cat = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Negative and huge counts must leave the table empty; 0x7FFFFFFF points of 12 bytes would
    // need about 24 GiB. "short offsets" asks for 2 points, or 24 bytes, but supplies 12: the load
    // fails with the table already sized. In the last case the offsets arrive while the table is
    // still empty, and the count then makes one zero entry.
    const std::vector<Case> cases = {
        {"negative", Chunk(4803, Int32(-1)), IO_ERROR, 0},
        {"huge", Chunk(4803, Int32(0x7FFFFFFF)), IO_ERROR, 0},
        {"short offsets", cat(Chunk(4803, Int32(2)), Chunk(4804, std::vector<std::uint8_t>(12))), IO_ERROR, 2},
        {"offsets before count", cat(Chunk(4804, std::vector<std::uint8_t>(12)), Chunk(4803, Int32(1))), IO_OK, 1},
    };
    for (const Case& c : cases) {
        LocalTransformData data;
        platform::MemoryLoad load(c.bytes);
        EXPECT_EQ(data.Load(&load), c.result) << c.name;
        EXPECT_EQ(data.offsets.Count(), c.count) << c.name;
        for (int k = 0; k < data.offsets.Count(); ++k)
            EXPECT_EQ(data.offsets[k], Point3(0, 0, 0)) << c.name;
    }
}

} // namespace

// ---- more queries, edits and undo, on meshes whose geometry the tests know -----------
namespace {

// The face of the grid of unit quads whose corner nearest the origin is
// (x, y): found by its centre.
int GridFace(const MNMesh& mesh, int x, int y)
{
    // Averages the corners of each face and compares with (x + 0.5, y + 0.5). Only a unit quad is
    // meant to match: two quads merged from x = 0 to 2 have their centre at (1, 0.5), which no
    // whole x can give. Returns -1 when nothing matches.
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        Point3 c;
        for (int v : mesh.F(f).vtx)
            c += mesh.V(v).p;
        c = c / static_cast<float>(mesh.F(f).vtx.size());
        if (Near(c, Point3(x + 0.5f, y + 0.5f, 0)))
            return f;
    }
    return -1;
}

// Searches by position because edits renumber vertices. The lowest matching index wins, and -1
// means that no vertex is there, which the removal test uses to show that one is gone.
int GridVertex(const MNMesh& mesh, int x, int y)
{
    for (int v = 0; v < mesh.VertexCount(); ++v) {
        if (Near(mesh.V(v).p, Point3(static_cast<float>(x), static_cast<float>(y), 0)))
            return v;
    }
    return -1;
}

// Everything the undo records must bring back: positions, face loops,
// edge ends and flags.
struct MeshShape {
    std::vector<Point3> positions;
    std::vector<std::vector<int>> faces;
    std::vector<std::pair<int, int>> edges;
    // Compares exactly and in index order, so an undo has to restore the numbering and the bits of
    // every position, not just an equivalent mesh.
    bool operator==(const MeshShape& o) const
    {
        return positions == o.positions && faces == o.faces && edges == o.edges;
    }
};

MeshShape ShapeOf(const MNMesh& mesh)
{
    MeshShape shape;
    shape.positions = Positions(mesh);
    for (int f = 0; f < mesh.FaceCount(); ++f)
        shape.faces.push_back(mesh.F(f).vtx);
    for (int e = 0; e < mesh.EdgeCount(); ++e)
        shape.edges.emplace_back(mesh.E(e).v1, mesh.E(e).v2);
    return shape;
}

// Returns the first edge of f1 with f2 on its other side, or -1 if they are not neighbours. Both
// orders are tested because either face may be stored as the edge's f1.
int SharedEdge(const MNMesh& mesh, int f1, int f2)
{
    for (int e : mesh.F(f1).edg) {
        const MNEdge& edge = mesh.E(e);
        if ((edge.f1 == f1 && edge.f2 == f2) || (edge.f1 == f2 && edge.f2 == f1))
            return e;
    }
    return -1;
}

} // namespace

TEST_F(PolyTest, EdgeOtherVertAndVertPosFollowTheBoxCorners)
{
    // A box of side 2 round the origin: every corner is (+-1, +-1, +-1) and
    // the two ends of an edge differ in exactly one coordinate, by 2.
    Object* obj = pt::NewEditablePoly(MakeBoxPoly(2.0f));
    MNMesh* mesh = pt::MeshOf(obj);
    ASSERT_EQ(mesh->VertexCount(), 8);
    ASSERT_EQ(mesh->EdgeCount(), 12);
    // Checking absolute values alone would pass if every index returned the same corner; eight
    // distinct entries in the set show that all corners were visited.
    std::set<std::tuple<float, float, float>> corners;
    for (int v = 0; v < 8; ++v) {
        std::unique_ptr<Point3> p = Poly().GetVertPos(obj, v);
        ASSERT_TRUE(p) << v;
        EXPECT_EQ(std::fabs(p->x), 1.0f);
        EXPECT_EQ(std::fabs(p->y), 1.0f);
        EXPECT_EQ(std::fabs(p->z), 1.0f);
        corners.insert({p->x, p->y, p->z});
    }
    EXPECT_EQ(corners.size(), 8u);
    // Just below the range, just past the end, and far outside: each must give null.
    for (int v : {-1, 8, 1000})
        EXPECT_FALSE(Poly().GetVertPos(obj, v)) << v;
    for (int e = 0; e < 12; ++e) {
        const int a = mesh->E(e).v1;
        const int b = Poly().GetEdgeOtherVert(obj, e, a);
        ASSERT_GE(b, 0);
        // Asking again with the answer must lead back to the start, which also covers the case
        // where the given vertex is v2.
        EXPECT_EQ(Poly().GetEdgeOtherVert(obj, e, b), a);
        const Point3 d = *Poly().GetVertPos(obj, a) - *Poly().GetVertPos(obj, b);
        const int differing = (d.x != 0) + (d.y != 0) + (d.z != 0);
        EXPECT_EQ(differing, 1) << e;
        EXPECT_EQ(std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z), 2.0f) << e;
        // A vertex not on the edge: its first end.
        for (int v = 0; v < 8; ++v) {
            if (v != a && v != b) {
                EXPECT_EQ(Poly().GetEdgeOtherVert(obj, e, v), a) << e << " " << v;
            }
        }
    }
    // A bad edge index gives -1, even though vertex 0 itself exists.
    for (int e : {-1, 12, 99})
        EXPECT_EQ(Poly().GetEdgeOtherVert(obj, e, 0), -1) << e;
}

TEST_F(PolyTest, OutlineDirectionsPointAwayFromTheFlaggedFaceCentres)
{
    // A 2 x 2 grid of unit quads. With all four faces flagged a corner moves
    // diagonally out, the middle of a side straight out and the centre not
    // at all; with only the face at the origin flagged the centre moves
    // away from that face's centre.
    const float d = std::sqrt(0.5f);
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(2, 2));
    MNMesh* mesh = pt::MeshOf(obj);
    ASSERT_EQ(mesh->VertexCount(), 9);
    const DWORD flag = 0x80;
    // The flag is added to the face's existing flags, so those stay as they were.
    for (int f = 0; f < mesh->FaceCount(); ++f)
        mesh->SetFaceFlags(f, mesh->F(f).flags | flag);
    struct Case {
        int x, y;
        Point3 all;  // every face flagged
        Point3 one;  // only the face at the origin flagged
    };
    // The values are those of an average of unit directions that is not normalised again. At (1,
    // 0) with all faces flagged, the two directions are (d, -d) and (-d, -d), and their mean is
    // (0, -d), shorter than 1. A vertex in the set that touches no flagged face, such as (2, 2) in
    // the second column, still gets an entry, a zero vector.
    const Case cases[] = {
        {0, 0, Point3(-d, -d, 0), Point3(-d, -d, 0)}, {2, 2, Point3(d, d, 0), Point3(0, 0, 0)},
        {1, 0, Point3(0, -d, 0), Point3(d, -d, 0)},   {0, 1, Point3(-d, 0, 0), Point3(-d, d, 0)},
        {1, 1, Point3(0, 0, 0), Point3(d, d, 0)},
    };
    BitArray verts(mesh->VertexCount());
    verts.SetAll();
    auto all = Poly().GetOutlineDir(obj, flag, &verts);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->Count(), 9);
    // Clears the flag everywhere but on the face at the origin; the first result is already
    // computed and holds its own points.
    for (int f = 0; f < mesh->FaceCount(); ++f) {
        if (f != GridFace(*mesh, 0, 0))
            mesh->SetFaceFlags(f, mesh->F(f).flags & ~flag);
    }
    auto one = Poly().GetOutlineDir(obj, flag, &verts);
    ASSERT_TRUE(one);
    for (const Case& c : cases) {
        const int v = GridVertex(*mesh, c.x, c.y);
        ASSERT_GE(v, 0);
        ASSERT_TRUE((*all)[v]);
        EXPECT_TRUE(Near(*(*all)[v], c.all)) << c.x << "," << c.y;
        EXPECT_TRUE(Near(*(*one)[v], c.one)) << c.x << "," << c.y;
    }
    // Vertices outside the set, and past a set shorter than the mesh: no entry.
    BitArray few = Bits(3, {GridVertex(*mesh, 0, 0)});
    auto some = Poly().GetOutlineDir(obj, flag, &few);
    ASSERT_TRUE(some);
    ASSERT_EQ(some->Count(), 9);
    for (int v = 0; v < 9; ++v)
        EXPECT_EQ((*some)[v] != nullptr, v == GridVertex(*mesh, 0, 0)) << v;
    for (auto* table : {all.get(), one.get(), some.get()}) {
        // Entries for vertices outside the set are null, and deleting null does nothing, so all
        // three tables can share one loop.
        for (int k = 0; k < table->Count(); ++k)
            delete (*table)[k];
    }
}

TEST_F(PolyTest, ShiftedLoopsAndRingsOnTheModifier)
{
    // The host's loop shift moves every selected edge e to e + shift (a ring
    // shift to e - shift), modulo the edge count; the interface combines the
    // shifts and the selection.
    Modifier* mod = pt::NewEditPolyWithLocalData(pt::MakeGrid(2, 2));
    MNMesh* out = Valdrune::GetEPolyMod(mod)->EpModGetOutputMesh(nullptr);
    const int n = out->EdgeCount();
    ASSERT_GT(n, 6);
    // The selection is made once, on the output mesh the modifier's queries read. Every case
    // expects to start from {1, 2}, so no query may change it.
    pt::SelectEdges(*out, {1, 2});
    auto shifted = [n](std::initializer_list<int> from, int shift) {
        std::set<int> to;
        // The extra + n is needed because % keeps the sign in C++: with 12 edges, edge 1 shifted
        // by -2 gives -1, which becomes 11.
        for (int e : from)
            to.insert(((e + shift) % n + n) % n);
        return to;
    };
    auto setOf = [](const BitArray& bits) {
        std::set<int> out;
        for (int e = 0; e < bits.GetSize(); ++e) {
            if (bits[e])
                out.insert(e);
        }
        return out;
    };
    auto join = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        bool ring;
        int dir, count;
        BOOL moveOnly, add;
        std::set<int> expected;
        std::vector<int> shifts; // the host calls, in order
    };
    const std::set<int> sel{1, 2};
    // Moving makes one host call with the whole distance and takes precedence over add. Adding
    // makes one call per step and joins the results with the selection: {2, 3}, {3, 4}, {4, 5} and
    // {1, 2} give 1 to 5. With neither, the shifted edges are cut down to the selection: {2, 3}
    // leaves {2}. The ring case with dir -1 gives the same, since a ring shift subtracts.
    const std::vector<Case> cases = {
        {"move", false, 1, 3, TRUE, FALSE, shifted({1, 2}, 3), {3}},
        {"move with add", false, -1, 2, TRUE, TRUE, shifted({1, 2}, -2), {-2}},
        {"add", false, 1, 3, FALSE, TRUE,
         join(join(join(shifted({1, 2}, 1), shifted({1, 2}, 2)), shifted({1, 2}, 3)), sel), {1, 2, 3}},
        {"add none", false, 1, 0, FALSE, TRUE, sel, {}},
        {"within selection", false, 1, 1, FALSE, FALSE, {2}, {1}},
        {"ring within selection", true, -1, 1, FALSE, FALSE, {2}, {-1}},
        {"ring move", true, 1, 2, TRUE, FALSE, shifted({1, 2}, -2), {2}},
    };
    for (const Case& c : cases) {
        // Empties the record so that the calls read back below belong to this case alone.
        pt::ClearPolyCalls();
        auto result = c.ring ? Poly().GetShiftedRing(mod, c.dir, c.count, c.moveOnly, c.add, nullptr)
                             : Poly().GetShiftedLoop(mod, c.dir, c.count, c.moveOnly, c.add, nullptr);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->GetSize(), n) << c.name;
        EXPECT_EQ(setOf(*result), c.expected) << c.name;
        std::vector<int> shifts;
        for (const pt::PolyCall& call : pt::PolyCalls(c.ring ? L"RingShift" : L"LoopShift"))
            shifts.push_back(call.a);
        EXPECT_EQ(shifts, c.shifts) << c.name;
    }
    // Without the utility interface, or on an Editable Poly: undefined.
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(1, 1));
    // Checked while the utility interface is still available, so that this null result comes from
    // the kind of object.
    EXPECT_FALSE(Poly().GetShiftedLoop(obj, 1, 1, TRUE, FALSE, nullptr));
    pt::SetMNMeshInterfaceAvailable(IMNMESHUTILITIES8_INTERFACE_ID, false);
    EXPECT_FALSE(Poly().GetShiftedLoop(mod, 1, 1, TRUE, FALSE, nullptr));
    EXPECT_FALSE(Poly().GetShiftedRing(mod, 1, 1, TRUE, FALSE, nullptr));
}

TEST_F(PolyTest, TwoRemovalsWithVerticesUndoAndRedoStepByStep)
{
    // A strip of three unit quads: removing the edge between the first two
    // takes its two-edged ends too (they are left in the middle of a side),
    // then the edge between what is left.
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(3, 1));
    MNMesh* mesh = pt::MeshOf(obj);
    const MeshShape original = ShapeOf(*mesh);
    ASSERT_EQ(mesh->VertexCount(), 8);
    pt::SelectEdges(*mesh, {SharedEdge(*mesh, GridFace(*mesh, 0, 0), GridFace(*mesh, 1, 0))});
    theHold.Begin();
    EXPECT_EQ(Poly().RemoveEdges(obj, MN_SEL, TRUE), 1);
    theHold.Accept(L"Remove 1");
    const MeshShape first = ShapeOf(*mesh);
    EXPECT_EQ(mesh->FaceCount(), 2);
    EXPECT_EQ(mesh->VertexCount(), 6);
    EXPECT_EQ(GridVertex(*mesh, 1, 0), -1);
    EXPECT_EQ(GridVertex(*mesh, 1, 1), -1);
    // Two faces remain, numbered 0 and 1. GridFace finds the untouched unit quad, and the merged
    // one, whose centre it cannot match, is then the other index.
    const int left = GridFace(*mesh, 2, 0) == 0 ? 1 : 0;
    pt::SelectEdges(*mesh, {SharedEdge(*mesh, left, 1 - left)});
    theHold.Begin();
    EXPECT_EQ(Poly().RemoveEdges(obj, MN_SEL, TRUE), 1);
    theHold.Accept(L"Remove 2");
    const MeshShape second = ShapeOf(*mesh);
    EXPECT_EQ(mesh->FaceCount(), 1);
    EXPECT_EQ(mesh->VertexCount(), 4);
    EXPECT_EQ(mesh->EdgeCount(), 4);
    // The removals may renumber vertices, so the four outer corners are looked up by position.
    for (auto [x, y] : {std::pair{0, 0}, {3, 0}, {3, 1}, {0, 1}})
        EXPECT_GE(GridVertex(*mesh, x, y), 0);

    // Walks back both steps and forward again, comparing the whole shape at each stop. The last
    // two undos show that redone steps can be undone a second time.
    ASSERT_TRUE(pt::Undo());
    EXPECT_TRUE(ShapeOf(*mesh) == first);
    ASSERT_TRUE(pt::Undo());
    EXPECT_TRUE(ShapeOf(*mesh) == original);
    ASSERT_TRUE(pt::Redo());
    EXPECT_TRUE(ShapeOf(*mesh) == first);
    ASSERT_TRUE(pt::Redo());
    EXPECT_TRUE(ShapeOf(*mesh) == second);
    ASSERT_TRUE(pt::Undo());
    ASSERT_TRUE(pt::Undo());
    EXPECT_TRUE(ShapeOf(*mesh) == original);
}

// ---- from the listener line, as a host script calls them -------------------------
namespace {

std::wstring Line(const std::wstring& line)
{
    // Clearing first leaves only this line's output in the text, including the newline that ends
    // it.
    pt::ClearListener();
    pt::RunListenerLine(line);
    return pt::ListenerText();
}

} // namespace

TEST_F(PolyTest, ScriptsReachPolyObjectsAndModifiersThroughTheirNodes)
{
    // Called only for its effect of publishing the interface, which the script lines below look up
    // by name.
    Poly();
    pt::ClearListener();
    MNMesh box = MakeBoxPoly(2.0f);
    Object* obj = pt::NewEditablePoly(box);
    INode* node = pt::AddNode(L"Box001", obj);
    Modifier* mod = pt::NewEditPolyWithLocalData(pt::MakeGrid(1, 1));
    pt::ApplyModifier(node, mod);
    MNMesh* mesh = pt::MeshOf(obj);

    // Script indices count from 1: the vertex at 0-based v is v + 1.
    const Point3 p = mesh->V(6).p;
    EXPECT_EQ(Line(L"Poly.GetVertPos $Box001.baseObject 7"),
              platform::FormatScriptValue([&] {
                  // The expected text comes from the same formatter the listener's values use, so
                  // the test does not depend on how floats are printed.
                  FPValue v;
                  v.type = TYPE_POINT3;
                  v.p[0] = p.x;
                  v.p[1] = p.y;
                  v.p[2] = p.z;
                  return v;
              }()) + L"\n");
    // The box has 8 vertices, so 9 is the first index past the end in script numbering.
    EXPECT_EQ(Line(L"Poly.GetVertPos $Box001.baseObject 9"), L"undefined\n");
    const MNEdge edge = mesh->E(3);
    EXPECT_EQ(Line(L"Poly.GetEdgeOtherVert $Box001.baseObject 4 " + std::to_wstring(edge.v1 + 1)),
              std::to_wstring(edge.v2 + 1) + L"\n");
    EXPECT_EQ(Line(L"Poly.GetEdgeOtherVert $Box001.baseObject 13 1"), L"0\n"); // -1 shows as 0
    EXPECT_NE(Line(L"Poly.GetVertPos $NoSuchNode.baseObject 1").find(L"Unknown property: \"baseObject\" in undefined"),
              std::wstring::npos);
    EXPECT_EQ(Line(L"$Box001.baseObject"), L"Editable Poly\n");
    EXPECT_EQ(Line(L"$Box001.modifiers[1]"), L"Edit Poly\n");
    EXPECT_EQ(Line(L"$Box001.modifiers[2]"), L"undefined\n");

    // The face edges of the first side: its four edges, 1-based.
    std::wstring edges = L"#{";
    std::set<int> sorted(mesh->F(0).edg.begin(), mesh->F(0).edg.end());
    bool firstEdge = true;
    for (int e : sorted) {
        edges += (firstEdge ? L"" : L", ") + std::to_wstring(e + 1);
        firstEdge = false;
    }
    const std::wstring faceEdges = Line(L"Poly.GetFaceEdges $Box001.baseObject #{1}");
    EXPECT_EQ(sorted.size(), 4u);
    // #{a, b, c, d} or with a run a..b: compare as sets through the bits.
    auto bitsOf = [](std::wstring text) {
        std::set<int> out;
        for (wchar_t& c : text) {
            // Turns the punctuation into spaces so that the stream splits the text into plain
            // numbers and runs: "#{1..3, 5}" becomes the items 1..3 and 5, and then the set {1, 2,
            // 3, 5}.
            if (c == L'#' || c == L'{' || c == L'}' || c == L',' || c == L'\n')
                c = L' ';
        }
        std::wistringstream in(text);
        std::wstring item;
        while (in >> item) {
            const auto dots = item.find(L"..");
            if (dots == std::wstring::npos) {
                out.insert(std::stoi(item));
            } else {
                for (int k = std::stoi(item.substr(0, dots)); k <= std::stoi(item.substr(dots + 2)); ++k)
                    out.insert(k);
            }
        }
        return out;
    };
    std::set<int> expectedEdges;
    for (int e : sorted)
        expectedEdges.insert(e + 1);
    EXPECT_EQ(bitsOf(faceEdges), expectedEdges) << std::string(faceEdges.begin(), faceEdges.end());

    // The validator takes the node to its Editable Poly and refuses the
    // modifier; the edit is there to read back.
    pt::SelectEdges(*mesh, {mesh->F(0).edg[0]});
    // Removing one edge of the closed box merges two of its six faces, leaving five. This comes
    // after the edge queries above because it changes the numbering they rely on.
    EXPECT_EQ(Line(L"Poly.RemoveEdges $Box001 1"), L"1\n");
    EXPECT_EQ(mesh->FaceCount(), 5);
    EXPECT_NE(Line(L"Poly.RemoveEdges $Box001.modifiers[1] 1").find(L"EPoly operation on non-Editable Poly"),
              std::wstring::npos);

    // A delta on the modifier moves its output mesh; a floater opens.
    const Point3 rest = pt::EditPolyRestMesh(mod)->V(1).p;
    // The second point belongs to script vertex 2, which is vertex 1 in the mesh. A function
    // without a result shows as undefined, so here that word does not mean failure.
    EXPECT_EQ(Line(L"Poly.ApplyDelta $Box001.modifiers[1] #([0,0,0], [0,0,2], [0,0,0], [0,0,0])"), L"undefined\n");
    EXPECT_EQ(Valdrune::GetEPolyMod(mod)->EpModGetOutputMesh(nullptr)->V(1).p, rest + Point3(0, 0, 2));
    EXPECT_EQ(Line(L"Poly.ToggleFloater $Box001.baseObject #matID"), L"undefined\n");
    EXPECT_TRUE(Valdrune::GetEPoly(obj)->FloaterVisible(0));
}
