// The Poly interface on real poly meshes: queries against topology worked
// out here, edits read back, undo and redo, the Edit Poly offsets and their
// saved form.
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces.h"
#include "rayscene.h"

#include "ipoly.h"
#include "ipolyvalidator.h"
#include "mesh.h"
#include "testcontrol.h"
#include "testcontrol_max.h"
#include "testcontrol_poly.h"
#include "testcontrol_scene.h"

namespace pt = platform::test;

namespace {

IPoly& Poly()
{
    Valdrune::PublishInterfaces();
    return *dynamic_cast<IPoly*>(platform::FindPublishedInterface(L"Poly"));
}

BitArray Bits(int size, std::initializer_list<int> set)
{
    BitArray bits(size);
    for (int k : set)
        bits.Set(k);
    return bits;
}

std::vector<Point3> Positions(const MNMesh& mesh)
{
    std::vector<Point3> out;
    for (int v = 0; v < mesh.VertexCount(); ++v)
        out.push_back(mesh.V(v).p);
    return out;
}

class PolyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetScene();
        pt::ResetPolyOps();
    }
    void TearDown() override
    {
        pt::ResetPolyOps();
        pt::ResetScene();
    }
};

TEST_F(PolyTest, DescriptorListsTheFunctionsAndEnumsInDeclarationOrder)
{
    IPoly& poly = Poly();
    const int order[] = {0, 1, 2, 8, 9, 10, 11, 12, 13, 3, 4, 5, 14, 15, 6, 7, 16, 17, 18, 19, 20, 21, 22};
    ASSERT_EQ(poly.functions.Count(), 23);
    for (int k = 0; k < 23; ++k)
        EXPECT_EQ(poly.functions[k]->ID, order[k]) << k;
    ASSERT_EQ(poly.enumerations.Count(), 3);
    EXPECT_EQ(poly.GetEnum(0)->enumeration[1].second, 3);
    EXPECT_EQ(poly.GetFunctionDef(0)->params[0].validator, Valdrune::GetPolyValidator());
}

TEST_F(PolyTest, SortedBorderOfOneQuadWalksItsFourEdges)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(3, 3));
    MNMesh* mesh = pt::MeshOf(obj);
    BitArray faces = Bits(9, {4});
    Tab<int> verts;
    std::unique_ptr<Tab<int>> edges = Poly().GetSortedFaceBorder(obj, &faces, &verts);
    ASSERT_TRUE(edges);
    ASSERT_EQ(edges->Count(), 4);
    ASSERT_EQ(verts.Count(), 4);
    const int lastEdge = mesh->F(4).edg.back();
    EXPECT_EQ((*edges)[0], lastEdge);
    EXPECT_EQ(verts[3], mesh->E(lastEdge).v1);
    for (int k = 0; k < 4; ++k) {
        const MNEdge& e = mesh->E((*edges)[k]);
        EXPECT_TRUE(e.v1 == verts[k] || e.v2 == verts[k]);
    }
}

TEST_F(PolyTest, FaceClustersStayInsideTheFaceSet)
{
    // A closed box beside a grid: the box's faces alone have no border.
    MNMesh mesh = pt::MakeGrid(2, 1);
    pt::AppendMesh(mesh, pt::MakeBox());
    Object* obj = pt::NewEditablePoly(mesh);
    BitArray faces = Bits(mesh.FaceCount(), {2, 3, 4, 5, 6, 7});
    auto clusters = Poly().GetFaceClusters(obj, &faces);
    ASSERT_TRUE(clusters);
    ASSERT_EQ(clusters->Count(), 1);
    EXPECT_EQ(*(*clusters)[0], faces);
    for (int k = 0; k < clusters->Count(); ++k)
        delete (*clusters)[k];
}

TEST_F(PolyTest, FacesInsideCutEdgesSeedOnlyFromAnEdgeOfTheMesh)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(2, 2));
    MNMesh* mesh = pt::MeshOf(obj);
    BitArray none(0);
    EXPECT_EQ(Poly().GetFacesInsideCutEdges(obj, &none)->NumberSet(), 4);
    BitArray outside = Bits(mesh->EdgeCount() + 5, {mesh->EdgeCount() + 3});
    EXPECT_EQ(Poly().GetFacesInsideCutEdges(obj, &outside)->NumberSet(), 0);
}

TEST_F(PolyTest, MapSeamsOfAMissingChannelAreUndefined)
{
    Object* obj = pt::NewEditablePoly(MakeBoxPoly(1.0f));
    EXPECT_TRUE(Poly().GetMapSeams(obj, 1));
    EXPECT_FALSE(Poly().GetMapSeams(obj, 7));
    EXPECT_FALSE(Poly().GetFacesByUVShell(obj, 0, 7));
}

TEST_F(PolyTest, GroupExtrudeWithoutAClusterIsUndefined)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(1, 1));
    BitArray verts = Bits(4, {0});
    EXPECT_FALSE(Poly().GetExtrudeDir(obj, 0x80, &verts, IPoly::group, 0.0f));
    pt::SetMNMeshInterfaceAvailable(MNMESH_LOCAL_EXTRUDE_INTERFACE_ID, false);
    EXPECT_FALSE(Poly().GetExtrudeDir(obj, 0x80, &verts, IPoly::local, 0.0f));
}

TEST_F(PolyTest, RemoveEdgesKeepsBordersAndUndoRedoRestoreTheMesh)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(2, 1));
    MNMesh* mesh = pt::MeshOf(obj);
    const int shared = mesh->F(0).edg[1];
    ASSERT_GE(mesh->E(shared).f2, 0);
    const int border = mesh->F(0).edg[0];
    pt::SelectEdges(*mesh, {shared, border});
    const std::vector<Point3> before = Positions(*mesh);
    theHold.Begin();
    EXPECT_EQ(Poly().RemoveEdges(obj, MN_SEL, FALSE), 1);
    theHold.Accept(L"Remove");
    EXPECT_EQ(mesh->FaceCount(), 1);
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
    EXPECT_EQ(Poly().RemoveEdges(obj, MN_SEL, TRUE), 1);
    EXPECT_EQ(mesh->FaceCount(), 1);
    EXPECT_EQ(mesh->VertexCount(), 4);
    EXPECT_EQ(mesh->F(0).vtx.size(), 4u);
}

TEST_F(PolyTest, IntersectionsHostIsOneWayEmbreeTwoWay)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(1, 1));
    Tab<Ray> rays;
    Ray hit{Point3(0.5f, 0.5f, 1), Point3(0, 0, -1)};
    Ray away{Point3(0.5f, 0.5f, 1), Point3(0, 0, 1)};
    Ray miss{Point3(5, 5, 1), Point3(0, 0, -1)};
    rays.Append(1, &hit);
    rays.Append(1, &away);
    rays.Append(1, &miss);
    for (BOOL embree : {FALSE, TRUE}) {
        Tab<Point3*> positions;
        Tab<int> faces;
        EXPECT_EQ(Poly().GetIntersections(obj, &rays, &positions, &faces, embree, nullptr), embree ? 2 : 1);
        EXPECT_EQ(faces[0], 0);
        EXPECT_EQ(faces[1], embree ? 0 : -2);
        EXPECT_EQ(faces[2], -2);
        EXPECT_EQ(*positions[0], Point3(0.5f, 0.5f, 0));
        EXPECT_EQ(*positions[2], Point3(0, 0, 0));
        for (int k = 0; k < positions.Count(); ++k)
            delete positions[k];
    }
}

TEST_F(PolyTest, EmbreeMapSkipsDeadFaces)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(3, 1));
    MNMesh* mesh = pt::MeshOf(obj);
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
    EXPECT_EQ(Poly().CutFromToPoly(obj, 0, &ray, IPoly::face, nullptr), -1);
    EXPECT_TRUE(pt::PolyCalls(L"CutFace").empty());
    Point3 end(0.2f, 0.2f, 0);
    const int v = Poly().CutFromToPoly(obj, 0, &ray, IPoly::face, &end);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(pt::MeshOf(obj)->V(v).p, end);
}

TEST_F(PolyTest, CutOnTheModifierReadsSupportEdgesOfTheRebuiltMesh)
{
    Modifier* mod = pt::NewEditPolyWithLocalData(pt::MakeGrid(1, 1));
    MNMesh* rest = pt::EditPolyRestMesh(mod);
    rest->SetEdgeFlags(2, 0x1000);
    MNMesh* before = Valdrune::GetEPolyMod(mod)->EpModGetOutputMesh(nullptr);
    Ray ray{Point3(0, 0, 0), Point3(0, 0, -1)};
    BitArray support(1);
    EXPECT_EQ(Poly().CutFromToPolyMod(mod, 0, &ray, IPoly::vertex, nullptr, &support, nullptr, 0), 4);
    EXPECT_NE(Valdrune::GetEPolyMod(mod)->EpModGetOutputMesh(nullptr), before);
    EXPECT_EQ(support.GetSize(), 4);
    EXPECT_TRUE(support[2]);
}

TEST_F(PolyTest, DeltaAppliesAndUndoesStepByStep)
{
    Modifier* mod = pt::NewEditPolyWithLocalData(pt::MakeGrid(1, 1));
    EPolyMod* epm = Valdrune::GetEPolyMod(mod);
    Tab<Point3> delta;
    delta.SetCount(4);
    delta[0] = Point3(1, 0, 0);
    const Point3 rest0 = pt::EditPolyRestMesh(mod)->V(0).p;
    for (int k = 0; k < 2; ++k) {
        theHold.Begin();
        Poly().ApplyDelta(mod, &delta);
        theHold.Accept(L"Delta");
    }
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->V(0).p, rest0 + Point3(2, 0, 0));
    ASSERT_TRUE(pt::Undo());
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->V(0).p, rest0 + Point3(1, 0, 0));
    ASSERT_TRUE(pt::Undo());
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->V(0).p, rest0);
    EditPolyLocalData* data = Valdrune::FindEditPolyLocalData(epm);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetPolyOpData(), nullptr);
    ASSERT_TRUE(pt::Redo());
    EXPECT_EQ(epm->EpModGetOutputMesh(nullptr)->V(0).p, rest0 + Point3(1, 0, 0));
}

TEST_F(PolyTest, ShortDeltaRaisesTheTableError)
{
    Modifier* mod = pt::NewEditPolyWithLocalData(pt::MakeGrid(1, 1));
    Tab<Point3> delta;
    delta.SetCount(2);
    EXPECT_THROW(Poly().ApplyDelta(mod, &delta), MaxSDK::Util::TabOutOfRangeException);
}

TEST_F(PolyTest, FloaterTogglesAndKeepsItsSize)
{
    Object* obj = pt::NewEditablePoly(pt::MakeGrid(1, 1));
    EPoly* epoly = Valdrune::GetEPoly(obj);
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
    Poly().ToggleFloater(obj, IPoly::matID);
    RECT second;
    GetWindowRect(epoly->FloaterHWND(0), &second);
    EXPECT_EQ(second.right - second.left, 200);
}

// ---- saved form -------------------------------------------------------------------
std::vector<std::uint8_t> Chunk(USHORT id, const std::vector<std::uint8_t>& content)
{
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
    const auto length = static_cast<std::uint32_t>(content.size() + 6);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

std::vector<std::uint8_t> Int32(int value)
{
    std::vector<std::uint8_t> out(4);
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
    std::vector<std::uint8_t> offsets(36);
    const float xyz[9] = {1, 2, 3, 0, 0, 0, -1, 0.5f, 0};
    std::memcpy(offsets.data(), xyz, 36);
    std::vector<std::uint8_t> expected = Chunk(4803, Int32(3));
    const auto second = Chunk(4804, offsets);
    const auto third = Chunk(4805, {'a', 0, 'b', 0, 0, 0});
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(save.Bytes(), expected);

    LocalTransformData loaded;
    platform::MemoryLoad load(save.Bytes());
    ASSERT_EQ(loaded.Load(&load), IO_OK);
    platform::MemorySave again;
    loaded.Save(&again);
    EXPECT_EQ(again.Bytes(), expected);

    LocalTransformData empty;
    platform::MemorySave none;
    empty.Save(&none);
    EXPECT_TRUE(none.Bytes().empty());
}

TEST(LocalTransformDataLoad, RefusesCraftedCountsAndZeroesNewOffsets)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        IOResult result;
        int count;
    };
    auto cat = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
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
