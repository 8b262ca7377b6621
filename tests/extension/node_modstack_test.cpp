// The Node and ModStack interfaces through the script bridge on real scene
// objects: material ids, map seams, collapses and conversions, stack edits,
// references, clones and snapshots read back from the objects, and the
// command panel's rollup.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "iinode.h"
#include "imodstack.h"
#include "interfaces.h"
#include "script_values.h"
#include "testcontrol.h"
#include "testcontrol_meshops.h"

namespace {

namespace pt = platform::test;
using namespace scriptvalues;

// Hands the node over by name, not by pointer. The nodes within a test therefore get different
// names, so that the path picks out one of them.
FPValue NodeValue(INode* node)
{
    FPValue v;
    v.type = TYPE_NODE_PATH;
    v.s = node->GetName();
    return v;
}

// A box of triangles from 0 to size.
Mesh BoxMesh(const Point3& size)
{
    Mesh mesh;
    pt::MakeBox().OutToTri(mesh);
    // Scales each axis about the origin, so the corner at 0 stays put: with size (1, 1, 2) a
    // corner at (1, 0, 1) goes to (1, 0, 2). Faces and map data are left alone.
    for (Point3& p : mesh.verts)
        p = Point3(p.x * size.x, p.y * size.y, p.z * size.z);
    return mesh;
}

// Each test starts from reset host state with the interfaces published, then calls them by name
// through Script and reads the outcome from the real objects, not just from the returned value.
class NodeAndModStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetAll();
        pt::ResetMeshOps();
        Valdrune::PublishInterfaces();
    }
    // Runs before the fixture's members are destroyed, so the scene is reset while the objects its
    // nodes refer to still exist.
    void TearDown() override { pt::ResetScene(); }
    // Things the test makes; freed at its end.
    template <typename T>
    T* Keep(T* thing)
    {
        // Takes ownership and gives the pointer back with its own type, so it can wrap a new
        // expression in place. Keep an object once only, as a second entry would free it twice.
        m_kept.emplace_back(thing);
        return thing;
    }
    std::vector<std::unique_ptr<ReferenceTarget>> m_kept;
};

TEST_F(NodeAndModStack, MaterialIdsOfTheRenderMesh)
{
    MNMesh box = MakeBoxPoly(2.0f);
    for (int f = 0; f < 6; ++f)
        box.SetFaceMaterial(f, f); // ids 1 to 6 as the user numbers them
    INode* node = pt::AddNode(L"Box", pt::NewEditablePoly(box));
    const Call call = Script(L"Node", L"GetMatIDs", {NodeValue(node)});
    ASSERT_TRUE(call.ok);
    EXPECT_EQ(call.result.bits, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    pt::DeleteNode(node);
    // Built by hand from the pointer alone, since NodeValue would have to ask the deleted node for
    // its name.
    FPValue gone;
    gone.type = TYPE_REFTARG;
    gone.ptr = static_cast<ReferenceTarget*>(node);
    // A deleted node is not live.
    EXPECT_TRUE(Script(L"Node", L"GetMatIDs", {gone}).result.IsUndefined());
}

TEST_F(NodeAndModStack, MapSeamsPerEdgeOrPerFaceCorner)
{
    // Each side of the box has its own map vertices: every edge is a seam.
    INode* poly = pt::AddNode(L"Poly", pt::NewEditablePoly(MakeBoxPoly(1.0f)));
    // The poly answers per edge, so an edge shared by two sides counts once: 12 for a box.
    Call call = Script(L"Node", L"GetMapSeams", {NodeValue(poly), Int(100)});
    ASSERT_TRUE(call.ok);
    EXPECT_EQ(call.result.bits.size(), 12u);
    Mesh tris;
    // The same box as triangles: 6 sides of 2 triangles each, 12 in all.
    MakeBoxPoly(1.0f).OutToTri(tris);
    INode* editMesh = pt::AddNode(L"Tri", Keep(new EditableMeshObject(tris)));
    EXPECT_TRUE(Script(L"Node", L"GetMapSeams", {NodeValue(editMesh), Int(100)}).result.IsUndefined());
    // Channel 1 of the triangles: open map edges are the sides' outlines,
    // two of each triangle's three edges (the diagonal is shared).
    call = Script(L"Node", L"GetMapSeams", {NodeValue(editMesh), Int(1)});
    ASSERT_TRUE(call.ok);
    // Counted per triangle, so each outline edge appears once for either side of it: 12 triangles
    // times 2 open edges, or 12 box edges times 2, is 24.
    EXPECT_EQ(call.result.bits.size(), 24u);
    // The poly node answered for channel 100 above, so the channel alone is what gets these calls
    // turned down.
    for (int channel : {101, -3})
        EXPECT_TRUE(Script(L"Node", L"GetMapSeams", {NodeValue(poly), Int(channel)}).result.IsUndefined());
}

TEST_F(NodeAndModStack, CollapsesToMeshEvaluatesTheStackAtTheIndex)
{
    auto* base = Keep(new EditableMeshObject(BoxMesh(Point3(1, 1, 1))));
    // Makes the two levels of the stack differ: a poly object comes out above it, while the base
    // below it is still a triangle mesh.
    auto* toPoly = Keep(new TurnToPolyModifier());
    IDerivedObject* derived = Keep(CreateDerivedObject(base));
    derived->AddModifier(toPoly);
    INode* node = pt::AddNode(L"Stack", derived);
    // Script index 1: the whole stack (a poly object); 2: the Editable Mesh.
    EXPECT_FALSE(Script(L"Node", L"CollapsesToMesh", {NodeValue(node), Int(1)}).result.b);
    EXPECT_TRUE(Script(L"Node", L"CollapsesToMesh", {NodeValue(node), Int(2)}).result.b);
    // Outside the stack: false (0 is no index, 3 is past the base object).
    EXPECT_FALSE(Script(L"Node", L"CollapsesToMesh", {NodeValue(node), Int(0)}).result.b);
    EXPECT_FALSE(Script(L"Node", L"CollapsesToMesh", {NodeValue(node), Int(3)}).result.b);
    // No derived object: false.
    INode* plain = pt::AddNode(L"Plain", Keep(new EditableMeshObject(BoxMesh(Point3(1, 1, 1)))));
    // The object is itself an Editable Mesh, so the false comes from the missing stack and not
    // from the kind of object.
    EXPECT_FALSE(Script(L"Node", L"CollapsesToMesh", {NodeValue(plain), Int(1)}).result.b);
}

TEST_F(NodeAndModStack, ConversionsOfLinesAndSpheres)
{
    INode* line = pt::AddNode(L"Line", Keep(new LineShapeObject({Point3(0, 0, 0), Point3(1, 0, 0)})));
    auto* sphere = Keep(new ParametricObject(ParametricObject::Kind::Sphere, 2.0f, 0, 8, 6));
    INode* ball = pt::AddNode(L"Ball", sphere);
    EXPECT_TRUE(Script(L"Node", L"CanConvertToShape", {NodeValue(line)}).result.b);
    EXPECT_FALSE(Script(L"Node", L"CanConvertToShape", {NodeValue(ball)}).result.b);
    EXPECT_FALSE(Script(L"Node", L"CanConvertToMesh", {NodeValue(line)}).result.b);
    // The flag is harmless on a node without a stack: the sphere itself is what gets asked.
    EXPECT_TRUE(Script(L"Node", L"CanConvertToMesh", {NodeValue(ball)}, {{L"useBaseObject", Bool(true)}}).result.b);
    // The base object of a stack over a line, against what it evaluates to.
    IDerivedObject* derived = Keep(CreateDerivedObject(Keep(new LineShapeObject({Point3(0, 0, 0)}))));
    INode* stacked = pt::AddNode(L"Stacked", derived);
    // The stack has no modifier, so with the flag the question reaches the line under the derived
    // object, which converts just as the bare line does.
    EXPECT_TRUE(Script(L"Node", L"CanConvertToShape", {NodeValue(stacked)}, {{L"useBaseObject", Bool(true)}}).result.b);
}

TEST_F(NodeAndModStack, AddAndDeleteModifiersAtTheTop)
{
    IDerivedObject* derived = Keep(CreateDerivedObject(Keep(new EditableMeshObject(BoxMesh(Point3(1, 1, 1))))));
    auto* bend = Keep(new BendModifier(1.0f, 1.0f));
    auto* toPoly = Keep(new TurnToPolyModifier());
    ASSERT_TRUE(Script(L"ModStack", L"AddModifier", {Ref(derived), Ref(bend)}).ok);
    ASSERT_TRUE(Script(L"ModStack", L"AddModifier", {Ref(derived), Ref(toPoly)}).ok);
    ASSERT_EQ(derived->NumModifiers(), 2);
    // Index 0 is the top of the stack and each addition goes there, so the modifier added last
    // comes first and the bend has moved down to 1.
    EXPECT_EQ(derived->GetModifier(0), toPoly);
    EXPECT_EQ(derived->GetModifier(1), bend);
    // A plain object, or a modifier that is not one: nothing.
    auto* plain = Keep(new EditableMeshObject());
    Script(L"ModStack", L"AddModifier", {Ref(plain), Ref(bend)});
    Script(L"ModStack", L"AddModifier", {Ref(derived), Ref(plain)});
    EXPECT_EQ(derived->NumModifiers(), 2);
    Script(L"ModStack", L"DeleteModifiersFromTop", {Ref(derived), Int(1)});
    ASSERT_EQ(derived->NumModifiers(), 1);
    // Removal starts at index 0: the poly conversion is gone and the bend has moved up from 1 to
    // 0.
    EXPECT_EQ(derived->GetModifier(0), bend);
    // Asking for more than the stack holds empties it: 5 are requested and 1 is left.
    Script(L"ModStack", L"DeleteModifiersFromTop", {Ref(derived), Int(5)});
    EXPECT_EQ(derived->NumModifiers(), 0);
}

TEST_F(NodeAndModStack, ParameterEditingWithTheHostsObjectParameters)
{
    auto* bend = Keep(new BendModifier(1.0f, 1.0f));
    Script(L"ModStack", L"BeginEditModParams", {Ref(bend)});
    pt::ParamEditing editing = pt::ParamEditingOf(bend);
    EXPECT_EQ(editing.begins, 1);
    EXPECT_EQ(editing.ends, 0);
    // The modifier must receive the host's own object parameters, fetched here separately for
    // comparison. The next check rules out that both are merely null.
    EXPECT_EQ(editing.lastParam, ObjParamOf(GetCOREInterface()));
    EXPECT_NE(editing.lastParam, nullptr);
    EXPECT_EQ(editing.lastFlags, 0u);
    EXPECT_EQ(editing.lastOther, nullptr);
    Script(L"ModStack", L"EndEditModParams", {Ref(bend)});
    // Asked for afresh, because editing is a copy taken before the end call and its count would
    // still read 0.
    EXPECT_EQ(pt::ParamEditingOf(bend).ends, 1);
    // A value that holds no modifier is no error for the script: the call still succeeds.
    EXPECT_TRUE(Script(L"ModStack", L"BeginEditModParams", {FPValue()}).ok);
}

TEST_F(NodeAndModStack, ReferencesAndClones)
{
    auto* base = Keep(new EditableMeshObject(BoxMesh(Point3(1, 1, 2))));
    Call call = Script(L"ModStack", L"MakeReference", {Ref(base)});
    ASSERT_EQ(call.result.type, TYPE_REFTARG);
    // The pointer is cast back to ReferenceTarget first, the type Ref stores, and only then can
    // dynamic_cast find out what the object really is.
    auto* reference = dynamic_cast<IDerivedObject*>(static_cast<ReferenceTarget*>(call.result.ptr));
    ASSERT_NE(reference, nullptr);
    // The reference shares the very same base object instead of copying it.
    EXPECT_EQ(reference->GetObjRef(), base);
    EXPECT_TRUE(Script(L"ModStack", L"MakeReference", {Ref(Keep(new BendModifier(1, 1)))}).result.IsUndefined());

    // A clone of a bent stack evaluates to the same mesh and edits apart.
    IDerivedObject* derived = Keep(CreateDerivedObject(base));
    derived->AddModifier(Keep(new BendModifier(1.0f, 2.0f)));
    // Counted before the call so that a remap directory left alive by the cloning shows up as a
    // difference.
    const int remaps = pt::LiveRemapDirs();
    call = Script(L"ModStack", L"CloneRefTarg", {Ref(derived)});
    EXPECT_EQ(pt::LiveRemapDirs(), remaps);
    auto* clone = dynamic_cast<IDerivedObject*>(static_cast<ReferenceTarget*>(call.result.ptr));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, derived);
    auto* bentCopy = dynamic_cast<TriObject*>(clone->Eval(0, 0).obj);
    auto* bent = dynamic_cast<TriObject*>(derived->Eval(0, 0).obj);
    ASSERT_TRUE(bentCopy && bent);
    EXPECT_EQ(bentCopy->mesh.verts, bent->mesh.verts);
    // Taking the bend off the clone must leave the original's single modifier in place, which
    // proves the two stacks are separate.
    clone->DeleteModifier(0);
    EXPECT_EQ(derived->NumModifiers(), 1);
    EXPECT_TRUE(Script(L"ModStack", L"CloneRefTarg", {FPValue()}).result.IsUndefined());
}

TEST_F(NodeAndModStack, SnapshotOfABentBoxAtAModifierIndex)
{
    const float height = 2.0f;
    // A quarter turn spread over the full height of the box.
    const float angle = 3.14159265f / 2.0f;
    Mesh box = BoxMesh(Point3(1, 1, height));
    IDerivedObject* derived = Keep(CreateDerivedObject(Keep(new EditableMeshObject(box))));
    derived->AddModifier(Keep(new BendModifier(angle, height)));
    Call call = Script(L"ModStack", L"SnapshotDerivedObj", {Ref(derived)});
    auto* snapshot = dynamic_cast<TriObject*>(static_cast<ReferenceTarget*>(call.result.ptr));
    ASSERT_NE(snapshot, nullptr);
    // The loop below indexes both meshes with the same v, so the counts have to agree before it
    // runs.
    ASSERT_EQ(snapshot->mesh.getNumVerts(), box.getNumVerts());
    // The height becomes an arc of this radius, about 2 / 1.5708 = 1.2732, around the centre x =
    // radius, z = 0. A corner at z = 0 has phi 0 and stays where it is. The corner (0, 0, 2) has
    // phi = angle and lands at x = 1.2732, z = 1.2732, while (1, 0, 2) lands at x = 1.2732, z =
    // 0.2732.
    const double radius = height / angle;
    for (int v = 0; v < box.getNumVerts(); ++v) {
        const Point3& p = box.verts[std::size_t(v)];
        const double phi = p.z / radius;
        EXPECT_NEAR(snapshot->mesh.verts[std::size_t(v)].x, radius - (radius - p.x) * std::cos(phi), 1e-4) << v;
        EXPECT_NEAR(snapshot->mesh.verts[std::size_t(v)].z, (radius - p.x) * std::sin(phi), 1e-4) << v;
        EXPECT_FLOAT_EQ(snapshot->mesh.verts[std::size_t(v)].y, p.y);
    }
    // Index 1: the stack without its bend.
    call = Script(L"ModStack", L"SnapshotDerivedObj", {Ref(derived)}, {{L"modIndex", Int(1)}});
    snapshot = dynamic_cast<TriObject*>(static_cast<ReferenceTarget*>(call.result.ptr));
    ASSERT_NE(snapshot, nullptr);
    // Exact equality is right here, as no bend arithmetic touches the vertices. With one modifier,
    // 0 and 1 are the valid indexes, which makes -1 and 2 the nearest ones outside.
    EXPECT_EQ(snapshot->mesh.verts, box.verts);
    // Outside the stack: undefined.
    for (int index : {-1, 2})
        EXPECT_TRUE(Script(L"ModStack", L"SnapshotDerivedObj", {Ref(derived)}, {{L"modIndex", Int(index)}})
                        .result.IsUndefined());
    // No mesh comes out of a line: undefined.
    EXPECT_TRUE(Script(L"ModStack", L"SnapshotDerivedObj", {Ref(Keep(new LineShapeObject({Point3()})))})
                    .result.IsUndefined());
}

TEST_F(NodeAndModStack, SnapshotOfAPlainObjectFreesWhatItMadeForTheCall)
{
    auto* sphere = Keep(new ParametricObject(ParametricObject::Kind::Sphere, 2.0f, 0, 8, 6));
    // Both counts are taken after the sphere is made, so later differences come from the call
    // alone.
    const int derived = pt::LiveDerivedObjects();
    const int meshes = pt::LiveMeshes();
    {
        // Lives in a block of its own, because the snapshot's mesh is still counted while call
        // exists and must be gone by the checks after the block.
        const Call call = Script(L"ModStack", L"SnapshotDerivedObj", {Ref(sphere)});
        auto* snapshot = dynamic_cast<TriObject*>(static_cast<ReferenceTarget*>(call.result.ptr));
        ASSERT_NE(snapshot, nullptr);
        // 8 segments and 6 rings: two caps of 8 triangles plus 4 bands of 8 quads, 16 + 64 = 80.
        EXPECT_EQ(snapshot->mesh.getNumFaces(), 2 * 8 * (6 - 1));
        // The snapshot's own mesh is the one mesh left.
        EXPECT_EQ(pt::LiveMeshes(), meshes + 1);
    }
    EXPECT_EQ(pt::LiveDerivedObjects(), derived);
    EXPECT_EQ(pt::LiveMeshes(), meshes);
}

// Dialog procedure for the test's rollup pages; returning 0 leaves each message unhandled.
std::intptr_t Page(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

TEST_F(NodeAndModStack, TheCommandPanelsRollup)
{
    const Call hwnd = Script(L"ModStack", L"GetCommandPanelHWnd", {});
    ASSERT_EQ(hwnd.result.type, TYPE_INT);
    // The script carries the handle as an int, so it is widened to pointer size before it becomes
    // a window handle again.
    EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(static_cast<std::intptr_t>(hwnd.result.i))));
    Interface* core = GetCOREInterface();
    HWND first = core->AddRollupPage(nullptr, 1, Page, L"First");
    HWND second = core->AddRollupPage(nullptr, 2, Page, L"Second");
    IRollupWindow* rollup = core->GetCommandPanelRollup();
    // The reverse trip, going through intptr_t because a pointer cannot be narrowed straight to a
    // smaller int.
    auto asInt = [](HWND h) { return Int(static_cast<int>(reinterpret_cast<std::intptr_t>(h))); };
    // Closes the second page only; the last argument arrives at the rollup as ignoreFlags.
    Script(L"ModStack", L"SetCPRolloutOpen", {asInt(second), Bool(false), Bool(true)});
    EXPECT_FALSE(rollup->IsPanelOpen(rollup->GetPanelIndex(second)));
    EXPECT_TRUE(rollup->IsPanelOpen(rollup->GetPanelIndex(first)));
    ASSERT_EQ(pt::PanelOpenCalls().size(), 1u);
    EXPECT_TRUE(pt::PanelOpenCalls()[0].ignoreFlags);
    // A window that is no panel, or none: nothing is asked of the rollup.
    Script(L"ModStack", L"SetCPRolloutOpen", {asInt(core->GetMAXHWnd()), Bool(true), Bool(false)});
    Script(L"ModStack", L"SetCPRolloutOpen", {FPValue(), Bool(true), Bool(false)});
    // The count is still the 1 from the closing above, so neither call got as far as the rollup.
    EXPECT_EQ(pt::PanelOpenCalls().size(), 1u);
    // No rollup window at all.
    pt::SetCommandPanelRollupAvailable(false);
    EXPECT_EQ(Script(L"ModStack", L"GetCommandPanelHWnd", {}).result.i, 0);
    Script(L"ModStack", L"SetCPRolloutOpen", {asInt(second), Bool(true), Bool(false)});
    EXPECT_EQ(pt::PanelOpenCalls().size(), 1u);
    // Switched on again before the pages are deleted, so that the rollup is there for their
    // removal.
    pt::SetCommandPanelRollupAvailable(true);
    core->DeleteRollupPage(first);
    core->DeleteRollupPage(second);
}

} // namespace
