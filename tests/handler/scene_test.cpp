// The simulated scene's poly meshes: edges from faces, borders and elements
// from the topology, and the counts the key handler makes of them.
#include <gtest/gtest.h>

#include "kfunctions.h"
#include "kkeyhandler.h"
#include "testcontrol.h"
#include "testcontrol_scene.h"

namespace {

namespace pt = platform::test;

// Builds small meshes from grids, boxes and hand-added faces, and checks the edges, borders,
// elements and selections they yield, then goes on to the key context read from a scene. The mesh
// tests need no scene. The SceneCount fixture resets the scene around each test: Count puts a mesh
// into it as the panel's object and calls DetectKeyContext, while CountOf groups the selected
// edges or faces by border or element. Both fixture tests rely on CountOf, one for panels built by
// ShowHostContext and one for hand-picked selections.
int BorderEdges(const MNMesh& mesh)
{
    int count = 0;
    // A negative f2 means the edge has no second face, so it lies on a border.
    for (int e = 0; e < mesh.EdgeCount(); ++e)
        count += mesh.E(e).f2 < 0 ? 1 : 0;
    return count;
}

TEST(SceneMesh, EdgesComeFromTheFaces)
{
    const MNMesh grid = pt::MakeGrid(2, 1); // two quads sharing one edge
    EXPECT_EQ(grid.VertexCount(), 6);
    EXPECT_EQ(grid.FaceCount(), 2);
    // Two quads have 8 sides; the shared one is stored once, which leaves 7 edges.
    EXPECT_EQ(grid.EdgeCount(), 7);
    // The vertices run in rows of three, 0 1 2 and 3 4 5, so 1-4 is the upright edge between the
    // quads.
    const int shared = grid.FindEdge(1, 4);
    ASSERT_GE(shared, 0);
    EXPECT_EQ(grid.E(shared).f1, 0);
    EXPECT_EQ(grid.E(shared).f2, 1);
    EXPECT_EQ(BorderEdges(grid), 6);
    EXPECT_EQ(BorderEdges(pt::MakeBox()), 0);
    EXPECT_EQ(pt::MakeBox().EdgeCount(), 12);
}

TEST(SceneMesh, BadFacesAreRefused)
{
    MNMesh mesh;
    for (int i = 0; i < 3; ++i)
        mesh.AddVertex(Point3(float(i), 0, 0));
    // With vertices 0 to 2 in the mesh, the refusals are in turn too few corners, a repeated
    // corner and an index out of range.
    EXPECT_EQ(mesh.AddFace({0, 1}), -1);
    EXPECT_EQ(mesh.AddFace({0, 1, 1}), -1);
    EXPECT_EQ(mesh.AddFace({0, 1, 5}), -1);
    // Index 0 shows that the three refused faces left no entry behind.
    EXPECT_EQ(mesh.AddFace({0, 1, 2}), 0);
}

TEST(SceneMesh, ABorderIsTheWholeOpenLoop)
{
    const MNMesh grid = pt::MakeGrid(3, 3);
    BitArray border;
    grid.BorderFromEdge(grid.FindEdge(0, 1), border);
    EXPECT_EQ(border.NumberSet(), 12); // the outline of the 3 x 3 grid
    BitArray none;
    // In rows of four vertices, 5 and 6 are both inside, so the edge has a face on each side and
    // the result stays empty.
    grid.BorderFromEdge(grid.FindEdge(5, 6), none); // an inner edge
    EXPECT_EQ(none.NumberSet(), 0);
}

TEST(SceneMesh, AHoleIsABorderOfItsOwn)
{
    // A 3 x 3 grid without its middle face: the outline and the hole.
    const MNMesh full = pt::MakeGrid(3, 3);
    MNMesh holed;
    for (int v = 0; v < full.VertexCount(); ++v)
        holed.AddVertex(full.V(v).p);
    for (int f = 0; f < full.FaceCount(); ++f) {
        // Face 4 is the middle of faces 0 to 8. All vertices were copied, so the old corner
        // indices still fit, and edge 5-6 now has one face.
        if (f != 4)
            holed.AddFace(full.F(f).vtx);
    }
    BitArray hole;
    holed.BorderFromEdge(holed.FindEdge(5, 6), hole);
    EXPECT_EQ(hole.NumberSet(), 4);
    BitArray outline;
    holed.BorderFromEdge(holed.FindEdge(0, 1), outline);
    EXPECT_EQ(outline.NumberSet(), 12);
    EXPECT_FALSE(outline[holed.FindEdge(5, 6)]);
}

TEST(SceneMesh, ElementsAreConnectedFaces)
{
    MNMesh two = pt::MakeBox();
    // The appended box's faces follow the first six, as 6 to 11, so face 7 below belongs to the
    // second box.
    pt::AppendMesh(two, pt::MakeBox());
    BitArray first;
    two.ElementFromFace(0, first);
    EXPECT_EQ(first.NumberSet(), 6);
    EXPECT_FALSE(first[6]);
    BitArray second;
    two.ElementFromFace(7, second);
    EXPECT_EQ(second.NumberSet(), 6);
    EXPECT_TRUE(second[11]);
}

TEST(SceneMesh, SelectionSkipsDeadItems)
{
    MNMesh grid = pt::MakeGrid(2, 2);
    pt::SelectFaces(grid, {0, 1, 2});
    // Face 1 keeps its selected flag but is also dead, so 2 of the 3 selected faces are reported.
    grid.SetFaceFlags(1, MN_SEL | MN_DEAD);
    BitArray faces;
    grid.GetFaceSelection(faces);
    EXPECT_EQ(faces.NumberSet(), 2);
    EXPECT_FALSE(faces[1]);
}

TEST(SceneBits, CountSetBitsStopsAtThree)
{
    BitArray bits(10);
    EXPECT_EQ(ValdruneQt::CountSetBits(BitArray()), 0);
    EXPECT_EQ(ValdruneQt::CountSetBits(bits), 0);
    bits.Set(4);
    bits.Set(9);
    EXPECT_EQ(ValdruneQt::CountSetBits(bits), 2);
    // Bit 4 was already set, so six bits are set now (0 to 4 and 9), yet the count stays at 3:
    // that result means three or more.
    for (int i = 0; i < 5; ++i)
        bits.Set(i);
    EXPECT_EQ(ValdruneQt::CountSetBits(bits), 3);
    bits.Set(20); // outside: ignored
    EXPECT_FALSE(bits[20]);
}

// Borders and elements as the key handler counts them: distinct groups.
class SceneCount : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetAll();
        pt::ResetScene();
    }
    void TearDown() override { pt::ResetScene(); }

    // The selection the handler reads for an Editable Poly at the level.
    static int Count(const MNMesh& mesh, int level)
    {
        Object* poly = pt::NewEditablePoly(mesh);
        pt::SetNodeSelected(pt::AddNode(L"Poly", poly), true);
        pt::SetSubObjectLevel(poly, level);
        pt::SetModifyPanelObject(poly);
        ValdruneQt::KeyContext context;
        EXPECT_TRUE(ValdruneQt::DetectKeyContext(false, context));
        EXPECT_EQ(context.level, level);
        // Another context number gives -1, which no group count can equal, so the caller's
        // comparison fails.
        return context.contextNumber == 38 ? CountOf(mesh, level) : -1;
    }
    static int CountOf(const MNMesh& mesh, int level);
};

// Mirrors what a variant's selection count is: the handler's groups.
int SceneCount::CountOf(const MNMesh& mesh, int level)
{
    BitArray selected;
    // A border selection is held on the edges, an element selection on the faces.
    if (level == POLY_LEVEL_BORDER)
        mesh.GetEdgeSelection(selected);
    else
        mesh.GetFaceSelection(selected);
    BitArray covered(selected.GetSize());
    int groups = 0;
    for (int i = 0; i < selected.GetSize(); ++i) {
        if (!selected[i] || covered[i])
            continue;
        BitArray group;
        if (level == POLY_LEVEL_BORDER)
            mesh.BorderFromEdge(i, group);
        else
            mesh.ElementFromFace(i, group);
        // A group counts if it adds something to what is covered. A selected inner edge has an
        // empty border, leaves the set as it was and is not counted.
        BitArray before = covered;
        covered |= group;
        if (!(before == covered))
            ++groups;
    }
    return groups;
}

TEST_F(SceneCount, TheHostContextPanelBuildsCountsFromTopology)
{
    struct Case {
        platform::PanelObject object;
        int level;
        int count;
        QString input;
    };
    const Case cases[] = {
        {platform::PanelObject::EditablePoly, POLY_LEVEL_BORDER, 2, "Editable Poly"},
        {platform::PanelObject::EditablePoly, POLY_LEVEL_ELEMENT, 3, "Editable Poly"},
        {platform::PanelObject::EditPoly, POLY_LEVEL_VERTEX, 2, "Edit Poly"},
        {platform::PanelObject::UnwrapUVW, 3, 1, "Unwrap UVW"},
        {platform::PanelObject::NoModifier, 0, 0, "No modifier"},
    };
    for (const Case& c : cases) {
        pt::ShowHostContext({c.object, c.level, c.count, 1});
        ValdruneQt::KeyContext context;
        ASSERT_TRUE(ValdruneQt::DetectKeyContext(false, context));
        EXPECT_EQ(context.input, c.input);
        EXPECT_EQ(context.level, c.level);
        EXPECT_TRUE(context.panelShowsObject);
        BaseObject* panel = GetCurEditObject(GetCOREInterface());
        // The mesh behind an Editable Poly panel is counted again here, so the requested 2 borders
        // or 3 elements must really exist in its topology.
        if (c.object == platform::PanelObject::EditablePoly) {
            EXPECT_EQ(CountOf(*pt::MeshOf(panel), c.level), c.count);
        }
    }
    pt::ShowHostContext({platform::PanelObject::Nothing, 0, 0, 2});
    EXPECT_EQ(GetSelNodeCount(GetCOREInterface()), 2);
    EXPECT_EQ(GetCurEditObject(GetCOREInterface()), nullptr);
}

TEST_F(SceneCount, TwoSelectedEdgesOfOneBorderAreOneBorder)
{
    MNMesh grid = pt::MakeGrid(2, 2);
    // Edge 0-1 covers the whole outline of 8 edges, so 1-2 is skipped as already covered.
    pt::SelectEdges(grid, {grid.FindEdge(0, 1), grid.FindEdge(1, 2), grid.FindEdge(4, 5)});
    EXPECT_EQ(Count(grid, POLY_LEVEL_BORDER), 1); // the inner edge adds nothing
    MNMesh boxes = pt::MakeBox();
    pt::AppendMesh(boxes, pt::MakeBox());
    // Faces 0 and 1 lie in the first box and 7 in the second, hence two elements.
    pt::SelectFaces(boxes, {0, 1, 7});
    pt::ResetScene();
    EXPECT_EQ(Count(boxes, POLY_LEVEL_ELEMENT), 2);
}

} // namespace
