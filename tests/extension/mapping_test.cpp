// The Mapping interface through the script bridge: the texture-space box of
// a face set of an Unwrap UVW modifier on real meshes (poly and triangle
// objects), checked against the rectangle the test works out from the
// meshes' own texture vertices, and the answers that are undefined.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "../brannoch_geometry/shapes.h"
#include "imapping.h"
#include "interfaces.h"
#include "script_values.h"
#include "testcontrol.h"

namespace {

namespace pt = platform::test;
using namespace scriptvalues;

FPValue Target(ReferenceTarget* target)
{
    return scriptvalues::Ref(target);
}

FPValue Faces(std::vector<int> zeroBased)
{
    std::sort(zeroBased.begin(), zeroBased.end());
    std::vector<int> indices;
    for (int f : zeroBased)
        indices.push_back(f + 1);
    FPValue v;
    v.LoadBitArray(std::move(indices));
    return v;
}

// Gives channel 1 of the poly mesh one texture vertex per vertex, placed by
// the function of the vertex's position.
void MapByPosition(MNMesh& mesh, const std::function<Point3(const Point3&)>& uvOf)
{
    mesh.SetMapNum(2);
    MNMap* map = mesh.M(1);
    for (int v = 0; v < mesh.VertexCount(); ++v)
        map->v.push_back(uvOf(mesh.V(v).p));
    for (int f = 0; f < mesh.FaceCount(); ++f)
        map->f.push_back(mesh.F(f).vtx);
}

// The rectangle the texture vertices of the faces span, worked out here.
struct Rect {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    void Take(const Point3& uv)
    {
        x0 = std::min(x0, uv.x);
        y0 = std::min(y0, uv.y);
        x1 = std::max(x1, uv.x);
        y1 = std::max(y1, uv.y);
    }
};

Rect ExpectedRect(const MNMesh& mesh, const std::vector<int>& faces)
{
    Rect rect;
    const MNMap* map = mesh.M(1);
    for (int f : faces) {
        if (f < mesh.FaceCount())
            for (int index : map->f[static_cast<std::size_t>(f)])
                rect.Take(map->v[static_cast<std::size_t>(index)]);
    }
    return rect;
}

void ExpectBox(const Call& call, const Rect& rect)
{
    ASSERT_TRUE(call.ok) << std::string(call.error.begin(), call.error.end());
    ASSERT_EQ(call.result.type, TYPE_BOX3);
    ASSERT_EQ(call.result.a.size(), 2u);
    const float* lo = call.result.a[0].p;
    const float* hi = call.result.a[1].p;
    EXPECT_NEAR(lo[0], rect.x0, 1e-6f);
    EXPECT_NEAR(lo[1], rect.y0, 1e-6f);
    EXPECT_EQ(lo[2], 0.0f);
    EXPECT_NEAR(hi[0], rect.x1, 1e-6f);
    EXPECT_NEAR(hi[1], rect.y1, 1e-6f);
    EXPECT_EQ(hi[2], 0.0f);
}

Call Bounds(const FPValue& mod, const FPValue& node, const FPValue& faces)
{
    return scriptvalues::Script(L"Mapping", L"GetUnwrapSelectionBoundsByNode", {mod, node, faces});
}

class MappingInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetAll();
        Valdrune::PublishInterfaces();
    }
    void TearDown() override { pt::ResetAll(); }
};

TEST_F(MappingInterface, DeclaresItsOneFunction)
{
    auto* desc = platform::FindPublishedInterface(L"Mapping");
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->GetID(), Interface_ID(0x09c68a76, 0x2976ba78));
    EXPECT_EQ(desc->flags, FP_STATIC_METHODS);
    ASSERT_EQ(desc->functions.Count(), 1);
    EXPECT_EQ(desc->enumerations.Count(), 0);
    const FPFunctionDef* def = desc->functions[0];
    EXPECT_EQ(def->ID, 0);
    EXPECT_EQ(def->internal_name.str(), L"GetUnwrapSelectionBoundsByNode");
    EXPECT_EQ(def->result_type, TYPE_BOX3);
    EXPECT_EQ(def->flags, 0u);
    ASSERT_EQ(def->params.size(), 3u);
    const std::pair<const wchar_t*, int> params[] = {
        {L"mod", TYPE_REFTARG}, {L"node", TYPE_INODE}, {L"faces", TYPE_BITARRAY}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(def->params[k].internal_name.str(), params[k].first);
        EXPECT_EQ(def->params[k].type, params[k].second);
        EXPECT_FALSE(def->params[k].keyArg);
    }
    // An id it does not declare.
    FPValue result;
    result.LoadInt(7);
    FPParams none;
    EXPECT_EQ(desc->Invoke(1, 0, result, &none), FPS_NO_SUCH_FUNCTION);
    EXPECT_EQ(result.i, 7);
}

TEST_F(MappingInterface, ThePartsExampleGivesItsBox)
{
    // A grid of 4 x 2 unit quads mapped to a quarter per unit: the middle
    // two quads of both rows span x 0.25 to 0.75 and y 0 to 0.5.
    MNMesh grid = pt::MakeGrid(4, 2);
    MapByPosition(grid, [](const Point3& p) { return Point3(p.x / 4, p.y / 4, 0.0f); });
    INode* node = pt::AddNode(L"Grid", pt::NewEditablePoly(grid));
    Modifier* unwrap = pt::NewUnwrapModifier();
    pt::ApplyModifier(node, unwrap);
    const Call call = Bounds(Target(unwrap), Target(node), Faces({1, 2, 5, 6}));
    Rect rect;
    rect.x0 = 0.25f;
    rect.y0 = 0.0f;
    rect.x1 = 0.75f;
    rect.y1 = 0.5f;
    ExpectBox(call, rect);
    // A node named in the script ($Grid) is the same node.
    FPValue byName;
    byName.type = TYPE_NODE_PATH;
    byName.s = L"Grid";
    ExpectBox(Bounds(Target(unwrap), byName, Faces({1, 2, 5, 6})), rect);
}

TEST_F(MappingInterface, PolyFaceSetsGiveTheRectangleOfTheirTextureVertices)
{
    // The plane with a hole and a separate box, mapped by a skewed planar
    // projection so that no two faces share a rectangle by accident.
    MNMesh mesh = shapes::HoledPlaneAndBox();
    MapByPosition(mesh, [](const Point3& p) {
        return Point3(0.1f + 0.2f * p.x + 0.05f * p.z, -0.1f + 0.3f * p.y + 0.02f * p.x, 0.0f);
    });
    INode* node = pt::AddNode(L"Holed", pt::NewEditablePoly(mesh));
    Modifier* unwrap = pt::NewUnwrapModifier();
    pt::ApplyModifier(node, unwrap);
    std::vector<int> all;
    for (int f = 0; f < mesh.FaceCount(); ++f)
        all.push_back(f);
    const std::vector<std::vector<int>> sets = {{0}, {0, 1, 2}, {3, 4}, {7, 8}, {9, 13}, all};
    for (const auto& set : sets) {
        SCOPED_TRACE(testing::Message() << "faces from " << set.front() << ", " << set.size() << " of them");
        ExpectBox(Bounds(Target(unwrap), Target(node), Faces(set)), ExpectedRect(mesh, set));
    }
    // Bits past the last face count for nothing.
    ExpectBox(Bounds(Target(unwrap), Target(node), Faces({2, 30})), ExpectedRect(mesh, {2}));
}

TEST_F(MappingInterface, TriangleFacesWithSeamsGiveTheRectangleOfTheirOwnCorners)
{
    // A triangulated box whose every face has its own three texture
    // vertices (all edges are seams): a face's rectangle is that of its own
    // corners, not of the vertices it shares with its neighbours.
    Mesh mesh = shapes::Triangulated(MakeBoxPoly(2.0f));
    mesh.setMapSupport(1);
    const int faces = mesh.getNumFaces();
    mesh.setNumMapVerts(1, 3 * faces);
    for (int f = 0; f < faces; ++f) {
        mesh.mapFaces(1)[f].setTVerts(3 * f, 3 * f + 1, 3 * f + 2);
        for (int c = 0; c < 3; ++c)
            mesh.mapVerts(1)[3 * f + c] = Point3(0.05f * f + 0.01f * c * c, 0.5f - 0.03f * f + 0.02f * c, 0.0f);
    }
    TriObject tri(mesh);
    INode* node = pt::AddNode(L"Tri", &tri);
    Modifier* unwrap = pt::NewUnwrapModifier();
    pt::ApplyModifier(node, unwrap);
    const std::vector<std::vector<int>> sets = {{0}, {0, 5, 11}, {3, 4, 6}};
    for (const auto& set : sets) {
        Rect rect;
        for (int f : set) {
            for (int c = 0; c < 3; ++c)
                rect.Take(mesh.mapVerts(1)[mesh.mapFaces(1)[f].getTVert(c)]);
        }
        SCOPED_TRACE(testing::Message() << "faces from " << set.front());
        ExpectBox(Bounds(Target(unwrap), Target(node), Faces(set)), rect);
    }
}

TEST_F(MappingInterface, AnswersUndefinedWhenThereIsNoUnwrapAnswer)
{
    MNMesh grid = pt::MakeGrid(2, 2);
    MapByPosition(grid, [](const Point3& p) { return Point3(p.x / 2, p.y / 2, 0.0f); });
    Object* poly = pt::NewEditablePoly(grid);
    INode* node = pt::AddNode(L"Grid", poly);
    Modifier* unwrap = pt::NewUnwrapModifier();
    pt::ApplyModifier(node, unwrap);
    Modifier* oldUnwrap = pt::NewUnwrapModifier(false); // answers only the first interface
    pt::ApplyModifier(node, oldUnwrap);
    Modifier* editPoly = pt::NewEditPolyModifier();
    pt::ApplyModifier(node, editPoly);
    Modifier* plain = pt::NewPlainModifier(Class_ID(0x77, 0x88));
    INode* other = pt::AddNode(L"Other", pt::NewEditablePoly(pt::MakeGrid(1, 1))); // no Unwrap of its own
    INode* unmapped = pt::AddNode(L"Unmapped", pt::NewEditablePoly(pt::MakeGrid(2, 2)));
    Modifier* unwrapOfUnmapped = pt::NewUnwrapModifier();
    pt::ApplyModifier(unmapped, unwrapOfUnmapped);

    // The working call first, so that every refusal below is the case's own.
    ExpectBox(Bounds(Target(unwrap), Target(node), Faces({0})), ExpectedRect(grid, {0}));

    struct Case {
        const char* what;
        FPValue mod;
        FPValue node;
        FPValue faces;
    };
    const std::vector<Case> cases = {
        {"a node is not a modifier", Target(node), Target(node), Faces({0})},
        {"an object is not a modifier", Target(poly), Target(node), Faces({0})},
        {"an Edit Poly modifier", Target(editPoly), Target(node), Faces({0})},
        {"another modifier", Target(plain), Target(node), Faces({0})},
        {"an Unwrap without the published interface", Target(oldUnwrap), Target(node), Faces({0})},
        {"no modifier", FPValue(), Target(node), Faces({0})},
        {"a node the Unwrap is not applied to", Target(unwrap), Target(other), Faces({0})},
        {"no node", Target(unwrap), FPValue(), Faces({0})},
        {"no faces", Target(unwrap), Target(node), FPValue()},
        {"an empty face set", Target(unwrap), Target(node), Faces({})},
        {"only faces past the last one", Target(unwrap), Target(node), Faces({9})},
        {"a mesh without texture channel 1", Target(unwrapOfUnmapped), Target(unmapped), Faces({0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Call call = Bounds(c.mod, c.node, c.faces);
        ASSERT_TRUE(call.ok) << std::string(call.error.begin(), call.error.end());
        EXPECT_TRUE(call.result.IsUndefined());
    }
}

TEST_F(MappingInterface, TheUnwrapFunctionIsReachedOnlyWithItsSixArguments)
{
    // The modifier's own function 114, as the plug-in calls it: the
    // rectangle is written only through four float references.
    MNMesh grid = pt::MakeGrid(2, 1);
    MapByPosition(grid, [](const Point3& p) { return Point3(0.5f * p.x, 0.25f + 0.5f * p.y, 0.0f); });
    INode* node = pt::AddNode(L"Grid", pt::NewEditablePoly(grid));
    Modifier* unwrap = pt::NewUnwrapModifier();
    pt::ApplyModifier(node, unwrap);
    auto* functions = dynamic_cast<FPInterface*>(unwrap->GetInterface(UNWRAP_FUNCTIONS_INTERFACE_ID));
    ASSERT_NE(functions, nullptr);
    BitArray faces(2);
    faces.Set(1);
    float rect[4] = {-1, -1, -1, -1};
    auto params = [&](int floatType) {
        FPParams p;
        FPValue v;
        v.type = TYPE_BITARRAY;
        v.ptr = &faces;
        p.params.append(v);
        for (float& out : rect) {
            v.type = floatType;
            v.ptr = &out;
            p.params.append(v);
        }
        v.type = TYPE_INODE;
        v.ptr = node;
        p.params.append(v);
        return p;
    };
    FPValue result;
    FPParams byValue = params(TYPE_FLOAT);
    EXPECT_EQ(functions->Invoke(114, 0, result, &byValue), 0);
    EXPECT_EQ(rect[0], -1.0f);
    FPParams byRef = params(TYPE_FLOAT | TYPE_BY_REF);
    EXPECT_EQ(functions->Invoke(113, 0, result, &byRef), FPS_NO_SUCH_FUNCTION);
    EXPECT_EQ(functions->Invoke(114, 0, result, &byRef), FPS_OK);
    EXPECT_FLOAT_EQ(rect[0], 0.5f);
    EXPECT_FLOAT_EQ(rect[1], 0.25f);
    EXPECT_FLOAT_EQ(rect[2], 0.5f);
    EXPECT_FLOAT_EQ(rect[3], 0.5f);
    // Fewer arguments: the host's bounds-checked array refuses the read.
    FPParams five;
    for (int k = 0; k < 5; ++k)
        five.params.append(byRef.params[static_cast<std::size_t>(k)]);
    EXPECT_THROW(functions->Invoke(114, 0, result, &five), MaxSDK::Util::OutOfRangeException);
}

} // namespace
