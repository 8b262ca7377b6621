// The Poly queries on an open tube and on a grid with map seams and
// smoothing groups: face borders, fills inside a fence, smoothing-group
// borders, map seams and UV shells against the topology the meshes are
// built with, each also from the listener line; and the answer to whether
// a poly operation dialog is showing.
#include <gtest/gtest.h>

#include "poly_meshes.h"
#include "pmax_services.h"
#include "testcontrol_poly.h"
#include "testcontrol_scene.h"
#include "testcontrol_services.h"

namespace {

using namespace polymeshes;

class PolyQueries : public PolySceneTest {};

TEST_F(PolyQueries, FaceBorderOfTheOpenTube)
{
    const Tube tube = MakeOpenTube(6, 2);
    Object* obj = pt::NewEditablePoly(tube.mesh);
    const int edges = pt::MeshOf(obj)->EdgeCount();
    ASSERT_EQ(edges, 30); // 12 up the sides, 6 on each of the 3 rings
    std::set<int> bottomAndTop, bottomRow, bottomRowEdges, column2;
    for (int c = 0; c < 6; ++c) {
        bottomAndTop.insert({tube.RingEdge(c, 0), tube.RingEdge(c, 2)});
        bottomRow.insert(tube.Face(c, 0));
        bottomRowEdges.insert({tube.RingEdge(c, 0), tube.RingEdge(c, 1)});
    }
    std::set<int> allFaces = bottomRow;
    for (int c = 0; c < 6; ++c)
        allFaces.insert(tube.Face(c, 1));
    column2 = {tube.SideEdge(2, 0), tube.SideEdge(3, 0), tube.SideEdge(2, 1), tube.SideEdge(3, 1),
               tube.RingEdge(2, 0), tube.RingEdge(2, 2)};
    ASSERT_EQ(bottomAndTop.size(), 12u);
    ASSERT_EQ(column2.size(), 6u);
    struct Case {
        const char* name;
        BitArray faces;
        std::set<int> border;
    };
    const std::vector<Case> cases = {
        // Every face: only the open rims, where the caps were.
        {"all faces", Bits(12, allFaces), bottomAndTop},
        {"bottom row", Bits(12, bottomRow), bottomRowEdges},
        // One column of two quads: their shared ring edge is inside.
        {"one column", Bits(12, {tube.Face(2, 0), tube.Face(2, 1)}), column2},
        // A set longer than the mesh: bits past its faces are no faces.
        {"longer set", Bits(40, {tube.Face(2, 0), tube.Face(2, 1), 20, 39}), column2},
        // A shorter set: the faces it does not reach are outside it, so the
        // edge to face (2, 1) is a border edge.
        {"shorter set", Bits(3, {tube.Face(2, 0)}),
         {tube.SideEdge(2, 0), tube.SideEdge(3, 0), tube.RingEdge(2, 0), tube.RingEdge(2, 1)}},
        {"no faces", BitArray(0), {}},
    };
    for (const Case& c : cases) {
        BitArray faces = c.faces;
        std::unique_ptr<BitArray> border = Poly().GetFaceBorder(obj, &faces);
        ASSERT_TRUE(border) << c.name;
        EXPECT_EQ(border->GetSize(), edges) << c.name;
        EXPECT_EQ(SetOf(*border), c.border) << c.name;
    }

    pt::AddNode(L"Tube", obj);
    std::set<int> shown;
    const std::wstring line = Line(L"Poly.GetFaceBorder $Tube.baseObject " +
                                   ScriptBits({tube.Face(2, 0), tube.Face(2, 1)}));
    ASSERT_TRUE(ParseScriptBits(line, shown)) << std::string(line.begin(), line.end());
    EXPECT_EQ(shown, column2);
}

TEST_F(PolyQueries, FacesInsideAFenceOnTheTube)
{
    const Tube tube = MakeOpenTube(6, 2);
    Object* obj = pt::NewEditablePoly(tube.mesh);
    std::set<int> middleRing, bottomRow, allFaces;
    for (int c = 0; c < 6; ++c) {
        middleRing.insert(tube.RingEdge(c, 1));
        bottomRow.insert(tube.Face(c, 0));
        allFaces.insert({tube.Face(c, 0), tube.Face(c, 1)});
    }
    std::set<int> boxedIn = middleRing;
    boxedIn.insert({tube.SideEdge(1, 0), tube.SideEdge(3, 0)});
    std::set<int> gap = middleRing;
    gap.erase(tube.RingEdge(4, 1));
    struct Case {
        const char* name;
        std::set<int> fence;
        int inner;
        std::set<int> faces;
    };
    const std::vector<Case> cases = {
        // The middle ring parts the tube into its two rows.
        {"middle ring, bottom face", middleRing, tube.Face(0, 0), bottomRow},
        // With two side edges as well, only the faces between them.
        {"boxed in", boxedIn, tube.Face(1, 0), {tube.Face(1, 0), tube.Face(2, 0)}},
        // One ring edge missing: the fill goes round the gap to every face.
        {"ring with a gap", gap, tube.Face(0, 0), allFaces},
        {"no fence", {}, tube.Face(3, 1), allFaces},
        {"inner face past the mesh", middleRing, 12, {}},
        {"negative inner face", middleRing, -1, {}},
    };
    for (const Case& c : cases) {
        BitArray fence = Bits(30, c.fence);
        std::unique_ptr<BitArray> faces = Poly().GetFacesInsideFence(obj, &fence, c.inner);
        ASSERT_TRUE(faces) << c.name;
        EXPECT_EQ(faces->GetSize(), 12) << c.name;
        EXPECT_EQ(SetOf(*faces), c.faces) << c.name;
    }
    pt::AddNode(L"Tube", obj);
    std::set<int> shown;
    const std::wstring line = Line(L"Poly.GetFacesInsideFence $Tube.baseObject " + ScriptBits(boxedIn) + L" " +
                                   std::to_wstring(tube.Face(2, 0) + 1));
    ASSERT_TRUE(ParseScriptBits(line, shown)) << std::string(line.begin(), line.end());
    EXPECT_EQ(shown, (std::set<int>{tube.Face(1, 0), tube.Face(2, 0)}));
}

TEST_F(PolyQueries, SortedBorderOfTheWholeTubeWalksOnlyTheLastCollectedRim)
{
    // Every face: two rims. The border is collected face by face in each
    // face's edge order, so its last edge is the top rim's edge of face
    // (5, 1); only that rim is walked, from that edge round to its start.
    const Tube tube = MakeOpenTube(6, 2);
    Object* obj = pt::NewEditablePoly(tube.mesh);
    MNMesh* mesh = pt::MeshOf(obj);
    BitArray faces(12);
    faces.SetAll();
    Tab<int> verts;
    const int before = 7;
    verts.Append(1, &before); // the walk appends to what the table holds
    std::unique_ptr<Tab<int>> edges = Poly().GetSortedFaceBorder(obj, &faces, &verts);
    ASSERT_TRUE(edges);
    ASSERT_EQ(edges->Count(), 6);
    ASSERT_EQ(verts.Count(), 7);
    EXPECT_EQ(verts[0], 7);
    EXPECT_EQ((*edges)[0], tube.RingEdge(5, 2));
    std::set<int> topRim, topVerts;
    for (int c = 0; c < 6; ++c) {
        topRim.insert(tube.RingEdge(c, 2));
        topVerts.insert(tube.Vertex(c, 2));
    }
    std::set<int> walked, reached;
    for (int k = 0; k < 6; ++k) {
        walked.insert((*edges)[k]);
        reached.insert(verts[k + 1]);
        // Each edge ends at the vertex the walk writes for it, and starts
        // where the previous one ended.
        const MNEdge& e = mesh->E((*edges)[k]);
        EXPECT_TRUE(e.v1 == verts[k + 1] || e.v2 == verts[k + 1]) << k;
        if (k > 0) {
            EXPECT_TRUE(e.v1 == verts[k] || e.v2 == verts[k]) << k;
        }
    }
    EXPECT_EQ(walked, topRim);
    EXPECT_EQ(reached, topVerts);
    EXPECT_EQ(verts[6], mesh->E((*edges)[0]).v1); // back at the start
}

TEST_F(PolyQueries, FaceClustersOnTheTubeJoinThroughEdgesOnly)
{
    const Tube tube = MakeOpenTube(6, 2);
    Object* obj = pt::NewEditablePoly(tube.mesh);
    std::set<int> allFaces;
    for (int f = 0; f < 12; ++f)
        allFaces.insert(f);
    struct Case {
        const char* name;
        std::set<int> faces;
        std::vector<std::set<int>> clusters;
    };
    const std::vector<Case> cases = {
        // Faces (0, 0) and (1, 1) meet at one corner only.
        {"corner to corner", {tube.Face(0, 0), tube.Face(1, 1)}, {{tube.Face(0, 0)}, {tube.Face(1, 1)}}},
        {"side by side", {tube.Face(0, 0), tube.Face(1, 0)}, {{tube.Face(0, 0), tube.Face(1, 0)}}},
        // Across the wrap: column 5 and column 0 share the seam's edge.
        {"across the wrap", {tube.Face(5, 1), tube.Face(0, 1), tube.Face(3, 0)},
         {{tube.Face(3, 0)}, {tube.Face(0, 1), tube.Face(5, 1)}}},
        {"every face", allFaces, {allFaces}},
    };
    for (const Case& c : cases) {
        BitArray faces = Bits(12, c.faces);
        auto clusters = Poly().GetFaceClusters(obj, &faces);
        ASSERT_TRUE(clusters) << c.name;
        std::vector<std::set<int>> got;
        for (int k = 0; k < clusters->Count(); ++k) {
            got.push_back(SetOf(*(*clusters)[k]));
            delete (*clusters)[k];
        }
        EXPECT_EQ(got, c.clusters) << c.name;
    }
}

TEST_F(PolyQueries, SmoothingGroupBordersAreEdgesBetweenFacesSharingNoGroup)
{
    const SeamedGrid grid = MakeSeamedGrid();
    Object* gridObj = pt::NewEditablePoly(grid.mesh);
    // Row 0 (group 1) against faces (0, 1) and (1, 1) (group 2); face (2, 1)
    // has both groups and so no border with anything.
    const std::set<int> gridBorders{grid.Horizontal(0, 1), grid.Horizontal(1, 1)};
    std::unique_ptr<BitArray> borders = Poly().GetSGBorders(gridObj);
    ASSERT_TRUE(borders);
    EXPECT_EQ(borders->GetSize(), 17);
    EXPECT_EQ(SetOf(*borders), gridBorders);

    // The tube's rows are groups 1 and 2: the middle ring. Its open rims
    // have one face each and are never smoothing-group borders.
    const Tube tube = MakeOpenTube(6, 2);
    Object* tubeObj = pt::NewEditablePoly(tube.mesh);
    std::set<int> middleRing;
    for (int c = 0; c < 6; ++c)
        middleRing.insert(tube.RingEdge(c, 1));
    borders = Poly().GetSGBorders(tubeObj);
    ASSERT_TRUE(borders);
    EXPECT_EQ(SetOf(*borders), middleRing);
    // The mesh is left without the marks the query used.
    BitArray marked;
    EXPECT_FALSE(pt::MeshOf(tubeObj)->getEdgesByFlag(marked, MN_EDGE_SG_FENCE));

    // One face moved into group 1 as well: the ring loses that face's edge.
    pt::MeshOf(tubeObj)->SetFaceSmGroup(tube.Face(4, 1), 3);
    middleRing.erase(tube.RingEdge(4, 1));
    EXPECT_EQ(SetOf(*Poly().GetSGBorders(tubeObj)), middleRing);

    pt::AddNode(L"Grid", gridObj);
    std::set<int> shown;
    const std::wstring line = Line(L"Poly.GetSGBorders $Grid.baseObject");
    ASSERT_TRUE(ParseScriptBits(line, shown)) << std::string(line.begin(), line.end());
    EXPECT_EQ(shown, gridBorders);
}

TEST_F(PolyQueries, MapSeamsOfEachChannelAndOfAllChannels)
{
    const SeamedGrid grid = MakeSeamedGrid();
    Object* gridObj = pt::NewEditablePoly(grid.mesh);
    const std::set<int> columnSeams{grid.Vertical(1, 0), grid.Vertical(1, 1)};
    const std::set<int> rowSeams{grid.Horizontal(0, 1), grid.Horizontal(1, 1), grid.Horizontal(2, 1)};
    std::set<int> allSeams = columnSeams;
    allSeams.insert(rowSeams.begin(), rowSeams.end());
    const Tube tube = MakeOpenTube(6, 2);
    Object* tubeObj = pt::NewEditablePoly(tube.mesh);
    // The wrap closes along column 0: its two side edges, and not the rims.
    const std::set<int> wrapSeam{tube.SideEdge(0, 0), tube.SideEdge(0, 1)};
    struct Case {
        const char* name;
        Object* obj;
        int channel;
        std::set<int> seams;
    };
    const std::vector<Case> cases = {
        {"grid channel 1", gridObj, 1, columnSeams},
        {"grid channel 2", gridObj, 2, rowSeams},
        {"grid every channel", gridObj, 100, allSeams},
        // Asked again after another channel: only this channel's seams.
        {"grid channel 1 again", gridObj, 1, columnSeams},
        {"tube channel 1", tubeObj, 1, wrapSeam},
        {"tube every channel", tubeObj, 100, wrapSeam},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BitArray> seams = Poly().GetMapSeams(c.obj, c.channel);
        ASSERT_TRUE(seams) << c.name;
        EXPECT_EQ(seams->GetSize(), pt::MeshOf(c.obj)->EdgeCount()) << c.name;
        EXPECT_EQ(SetOf(*seams), c.seams) << c.name;
    }
    for (int missing : {0, 3, -1})
        EXPECT_FALSE(Poly().GetMapSeams(gridObj, missing)) << missing;

    pt::AddNode(L"Grid", gridObj);
    pt::AddNode(L"Tube", tubeObj);
    std::set<int> shown;
    std::wstring line = Line(L"Poly.GetMapSeams $Grid.baseObject 2");
    ASSERT_TRUE(ParseScriptBits(line, shown)) << std::string(line.begin(), line.end());
    EXPECT_EQ(shown, rowSeams);
    line = Line(L"Poly.GetMapSeams $Tube.baseObject 1");
    ASSERT_TRUE(ParseScriptBits(line, shown)) << std::string(line.begin(), line.end());
    EXPECT_EQ(shown, wrapSeam);
    EXPECT_EQ(Line(L"Poly.GetMapSeams $Tube.baseObject 5"), L"undefined\n");
}

TEST_F(PolyQueries, UVShellsAreTheFacesTheSeamsEnclose)
{
    const SeamedGrid grid = MakeSeamedGrid();
    Object* gridObj = pt::NewEditablePoly(grid.mesh);
    const Tube tube = MakeOpenTube(6, 2);
    Object* tubeObj = pt::NewEditablePoly(tube.mesh);
    using G = SeamedGrid;
    std::set<int> wholeTube;
    for (int f = 0; f < 12; ++f)
        wholeTube.insert(f);
    struct Case {
        const char* name;
        Object* obj;
        int inner;
        int channel;
        std::set<int> shell;
    };
    const std::vector<Case> cases = {
        {"column 0", gridObj, G::Face(0, 0), 1, {G::Face(0, 0), G::Face(0, 1)}},
        {"columns 1 and 2", gridObj, G::Face(2, 1), 1, {G::Face(1, 0), G::Face(2, 0), G::Face(1, 1), G::Face(2, 1)}},
        {"top row", gridObj, G::Face(1, 1), 2, {G::Face(0, 1), G::Face(1, 1), G::Face(2, 1)}},
        // Every channel's seams fence each face of column 0 in alone, and
        // the rest of row 0 together.
        {"every channel, corner", gridObj, G::Face(0, 0), 100, {G::Face(0, 0)}},
        {"every channel, row 0", gridObj, G::Face(1, 0), 100, {G::Face(1, 0), G::Face(2, 0)}},
        // The tube's seam is a cut line, not a loop: one shell.
        {"tube", tubeObj, tube.Face(3, 0), 1, wholeTube},
        {"inner face past the mesh", gridObj, 6, 1, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BitArray> shell = Poly().GetFacesByUVShell(c.obj, c.inner, c.channel);
        ASSERT_TRUE(shell) << c.name;
        EXPECT_EQ(shell->GetSize(), pt::MeshOf(c.obj)->FaceCount()) << c.name;
        EXPECT_EQ(SetOf(*shell), c.shell) << c.name;
    }

    pt::AddNode(L"Grid", gridObj);
    std::set<int> shown;
    const std::wstring line = Line(L"Poly.GetFacesByUVShell $Grid.baseObject " +
                                   std::to_wstring(G::Face(2, 1) + 1) + L" 1");
    ASSERT_TRUE(ParseScriptBits(line, shown)) << std::string(line.begin(), line.end());
    EXPECT_EQ(shown, (std::set<int>{G::Face(1, 0), G::Face(2, 0), G::Face(1, 1), G::Face(2, 1)}));
    EXPECT_EQ(Line(L"Poly.GetFacesByUVShell $Grid.baseObject 1 4"), L"undefined\n");
}

// The grip manager of the test: whatever grip it is given is active.
class TestGripManager : public IGripManager {
public:
    Interface_ID GetID() override { return GRIP_MANAGER_INTERFACE; }
    IBaseGrip* GetActiveGrip() override { return active; }
    IBaseGrip* active = nullptr;
};

class MoveGrip : public IBaseGrip {
public:
    void GetGripName(WStr& name) override { name = L"Move"; }
};

TEST_F(PolyQueries, OperationDialogShowingFromTheStatusElseFromTheActiveGrip)
{
    // The interface looks the grip manager up once and keeps it, so the
    // test's manager is put in place before the first question (no other
    // test of this program asks it).
    static TestGripManager manager;
    BaseInterface* hostManager = GetCOREInterface(GRIP_MANAGER_INTERFACE);
    pt::SetCoreInterface(GRIP_MANAGER_INTERFACE, &manager);
    EditablePolyGrip polyGrip;
    MoveGrip moveGrip;
    struct Case {
        const char* name;
        bool inCharge;
        bool showing;
        IBaseGrip* grip;
        bool expected;
    };
    const Case cases[] = {
        {"status shows a dialog", true, true, nullptr, true},
        {"status shows none, whatever the grip", true, false, &polyGrip, false},
        {"status not in charge, no grip", false, true, nullptr, false},
        {"status not in charge, poly grip", false, false, &polyGrip, true},
        {"status not in charge, other grip", false, true, &moveGrip, false},
    };
    for (const Case& c : cases) {
        pt::SetPolyDialogStatus(c.inCharge, c.showing);
        manager.active = c.grip;
        EXPECT_EQ(Poly().ShowingPolyOperationDialog(), c.expected ? TRUE : FALSE) << c.name;
        EXPECT_EQ(Line(L"Poly.ShowingPolyOperationDialog()"), c.expected ? L"true\n" : L"false\n") << c.name;
    }
    manager.active = nullptr;
    pt::SetPolyDialogStatus(false, false);
    pt::SetCoreInterface(GRIP_MANAGER_INTERFACE, hostManager);
}

} // namespace
