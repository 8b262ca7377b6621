// Reaching meshes through objects, stacks and nodes: the casts, stack
// evaluation to triangle and poly objects with and without a clone,
// conversions (face counts worked out from the primitives' parameters),
// mesh copies, render meshes through the null view.
#include <gtest/gtest.h>

#include <memory>

#include "mesh.h"
#include "nullview.h"
#include "shapes.h"
#include "testcontrol.h"

namespace VM = Valdrune::Mesh;
namespace pt = platform::test;

namespace {

// Counts the objects of this class alive, to catch leaks and double
// deletes of what the routines make.
class CountedTri : public TriObject {
public:
    explicit CountedTri(const Mesh& m) : TriObject(m) { ++live; }
    ~CountedTri() override { --live; }
    ReferenceTarget* Clone(RemapDir& remap) override
    {
        (void)remap;
        return new CountedTri(mesh);
    }
    static int live;
};
int CountedTri::live = 0;

class Objects : public ::testing::Test {
protected:
    void SetUp() override { pt::ResetScene(); }
    void TearDown() override { pt::ResetScene(); }
};

// A sphere of s segments and r rings has s (r - 2) quads and 2 s triangles.
int SpherePolyFaces(int s, int r)
{
    return s * (r - 2) + 2 * s;
}

TEST_F(Objects, TheCastsAndThePolyMeshBehindAnArgument)
{
    MNMesh box = MakeBoxPoly(1.0f);
    Object* poly = pt::NewEditablePoly(box);
    INode* node = pt::AddNode(L"Box", poly);
    Modifier* editPoly = pt::NewEditPolyModifier();
    pt::ApplyModifier(node, editPoly);

    EXPECT_NE(Valdrune::GetEPoly(poly), nullptr);
    EXPECT_EQ(Valdrune::GetEPolyMod(poly), nullptr);
    EXPECT_NE(Valdrune::GetEPolyMod(editPoly), nullptr);
    EXPECT_EQ(Valdrune::GetEPoly(editPoly), nullptr);
    EXPECT_EQ(Valdrune::GetEPoly(nullptr), nullptr);

    EXPECT_EQ(VM::GetPolyMesh(poly), pt::MeshOf(poly));
    EXPECT_EQ(VM::GetPolyMesh(editPoly), pt::MeshOf(editPoly, node));
    EXPECT_EQ(VM::GetPolyMesh(editPoly)->FaceCount(), 6);
    EXPECT_EQ(VM::GetPolyMesh(pt::NewPlainObject()), nullptr);
    EXPECT_EQ(VM::GetPolyMesh(nullptr), nullptr);
}

TEST_F(Objects, StackEvaluationRunsTheModifiers)
{
    // A sphere primitive under an offset modifier (moves vertex 0, the
    // top pole) and a transform modifier on top (moves all up by 10).
    ParametricObject sphere(ParametricObject::Kind::Sphere, 1.0f, 0.0f, 16, 8);
    std::unique_ptr<IDerivedObject> derived(CreateDerivedObject(&sphere));
    VertexOffsetModifier offset;
    auto* data = new VertexOffsetModifier::Data();
    data->offsets = {Point3(0, 0, 5)};
    derived->AddModifier(&offset, new ModContext(data));
    XFormModifier lift(TransMatrix(Point3(0, 0, 10)));
    derived->AddModifier(&lift);

    bool deleteIt = true;
    TriObject* tri = VM::GetTriObject(derived.get(), deleteIt, 0, false);
    ASSERT_TRUE(tri);
    EXPECT_FALSE(deleteIt); // the stack's own result
    EXPECT_EQ(tri->mesh.getNumFaces(), 2 * 16 * (8 - 1));
    EXPECT_EQ(tri->mesh.verts[0], Point3(0, 0, 16));
    EXPECT_FLOAT_EQ(tri->mesh.verts.back().z, 9.0f); // bottom pole

    // As a poly object: the conversion gives a new object with the
    // sphere's quads and triangles back.
    PolyObject* poly = VM::GetPolyObject(derived.get(), deleteIt, 0, false);
    ASSERT_TRUE(poly);
    EXPECT_TRUE(deleteIt);
    EXPECT_EQ(poly->mm.FaceCount(), SpherePolyFaces(16, 8));
    EXPECT_EQ(poly->mm.V(0).p, Point3(0, 0, 16));
    poly->DeleteThis();
}

TEST_F(Objects, WithACloneLaterChangesDoNotReachTheStack)
{
    Mesh start = shapes::Triangulated(MakeBoxPoly(2.0f));
    {
        CountedTri base(start);
        std::unique_ptr<IDerivedObject> derived(CreateDerivedObject(&base));
        XFormModifier lift(TransMatrix(Point3(0, 0, 1)));
        derived->AddModifier(&lift);
        EXPECT_EQ(CountedTri::live, 1);

        bool deleteIt = false;
        ASSERT_TRUE(VM::GetTriObject(derived.get(), deleteIt, 0, false));
        EXPECT_FALSE(deleteIt);
        TriObject* copy = VM::GetTriObject(derived.get(), deleteIt, 0, true);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(deleteIt);
        EXPECT_NE(copy, derived->Eval(0).obj);
        copy->mesh.verts[0] = Point3(99, 99, 99);
        EXPECT_NE(derived->Eval(0).obj, nullptr);
        EXPECT_NE(dynamic_cast<TriObject*>(derived->Eval(0).obj)->mesh.verts[0], Point3(99, 99, 99));
        copy->DeleteThis();

        // A clone converted to a poly object: the caller gets the poly
        // object and the clone goes at once.
        const int before = CountedTri::live;
        PolyObject* poly = VM::GetPolyObject(derived.get(), deleteIt, 0, true);
        ASSERT_TRUE(poly);
        EXPECT_TRUE(deleteIt);
        EXPECT_EQ(poly->mm.FaceCount(), 6);
        EXPECT_EQ(CountedTri::live, before);
        poly->DeleteThis();
    }
    EXPECT_EQ(CountedTri::live, 0);
}

TEST_F(Objects, StackEvaluationRefusesWhatIsNoDerivedObject)
{
    TriObject tri(shapes::Triangulated(MakeBoxPoly(1.0f)));
    bool deleteIt = true;
    EXPECT_EQ(VM::GetTriObject(&tri, deleteIt, 0, false), nullptr);
    EXPECT_EQ(VM::GetPolyObject(nullptr, deleteIt, 0, true), nullptr);
    // A derived object over something that converts to nothing.
    Object* plain = pt::NewPlainObject();
    std::unique_ptr<IDerivedObject> derived(CreateDerivedObject(plain));
    EXPECT_EQ(VM::GetTriObject(derived.get(), deleteIt, 0, true), nullptr);
    EXPECT_FALSE(deleteIt);
}

TEST_F(Objects, CopyObjectMeshOfEveryKind)
{
    const int s = 10;
    const int r = 6;
    // Poly: the triangles of its faces.
    PolyObject poly(MakeSpherePoly(1.0f, s, r));
    std::unique_ptr<Mesh> fromPoly(VM::CopyObjectMesh(&poly, 0));
    ASSERT_TRUE(fromPoly);
    EXPECT_EQ(fromPoly->getNumFaces(), 2 * s * (r - 1));
    // Triangle: a copy, not the object's own mesh.
    TriObject tri(*fromPoly);
    std::unique_ptr<Mesh> fromTri(VM::CopyObjectMesh(&tri, 0));
    EXPECT_NE(fromTri.get(), &tri.mesh);
    EXPECT_EQ(fromTri->getNumFaces(), tri.mesh.getNumFaces());
    // Patch: its tessellation, each vertex on the patch.
    std::array<Point3, 16> controls;
    for (int i = 0; i < 16; ++i)
        controls[std::size_t(i)] = Point3(float(i % 4), float(i / 4), (i % 4 == 1 || i % 4 == 2) ? 1.0f : 0.0f);
    PatchObject patch(controls, 5);
    std::unique_ptr<Mesh> fromPatch(VM::CopyObjectMesh(&patch, 0));
    ASSERT_TRUE(fromPatch);
    EXPECT_EQ(fromPatch->getNumFaces(), 2 * 5 * 5);
    EXPECT_EQ(fromPatch->getNumVerts(), 36);
    // Bernstein weights of the middle columns at u = 0.5: 0.75 in z.
    EXPECT_NEAR(patch.Evaluate(0.5f, 0.3f).z, 0.75f, 1e-6f);
    // Torus primitive: converted, copied, the conversion deleted.
    ParametricObject torus(ParametricObject::Kind::Torus, 3.0f, 1.0f, 12, 6);
    std::unique_ptr<Mesh> fromTorus(VM::CopyObjectMesh(&torus, 0));
    ASSERT_TRUE(fromTorus);
    EXPECT_EQ(fromTorus->getNumFaces(), 2 * 12 * 6);
    for (const Point3& p : fromTorus->verts) {
        const float ring = std::sqrt(p.x * p.x + p.y * p.y) - 3.0f;
        EXPECT_NEAR(ring * ring + p.z * p.z, 1.0f, 1e-4f);
    }
    EXPECT_EQ(VM::CopyObjectMesh(pt::NewPlainObject(), 0), nullptr);
    EXPECT_EQ(VM::CopyObjectMesh(nullptr, 0), nullptr);
}

TEST_F(Objects, ConversionsBetweenTriangleAndPolyKeepTheFaces)
{
    // The box and plane as triangles go back to their quads; a torus too.
    struct Case {
        const char* what;
        MNMesh poly;
        int wantFaces;
    } cases[] = {
        {"box", MakeBoxPoly(1.0f), 6},
        {"plane", MakePlanePoly(3.0f, 5, 4), 20},
        {"torus", MakeTorusPoly(2.0f, 0.5f, 9, 7), 63},
        {"sphere", MakeSpherePoly(1.0f, 7, 5), SpherePolyFaces(7, 5)},
    };
    for (Case& c : cases) {
        PolyObject poly(c.poly);
        Object* tri = poly.ConvertToType(0, triObjectClassID);
        ASSERT_NE(tri, &poly) << c.what;
        Object* back = tri->ConvertToType(0, polyObjectClassID);
        auto* polyBack = dynamic_cast<PolyObject*>(back);
        ASSERT_TRUE(polyBack) << c.what;
        EXPECT_EQ(polyBack->mm.FaceCount(), c.wantFaces) << c.what;
        EXPECT_EQ(polyBack->mm.EdgeCount(), c.poly.EdgeCount()) << c.what;
        EXPECT_TRUE(polyBack->mm.MapSupported(1)) << c.what;
        tri->DeleteThis();
        back->DeleteThis();
    }
}

TEST_F(Objects, RenderMeshesOfNodes)
{
    // An Editable Poly node: a new mesh to delete.
    INode* box = pt::AddNode(L"Box", pt::NewEditablePoly(MakeBoxPoly(1.0f)));
    BOOL deleteIt = FALSE;
    std::unique_ptr<Mesh> render(VM::GetNodeRenderMesh(box, deleteIt, 0));
    ASSERT_TRUE(render);
    EXPECT_TRUE(deleteIt);
    EXPECT_EQ(render->getNumFaces(), 12);

    // A triangle object hands out its own mesh.
    TriObject tri(shapes::Triangulated(MakePlanePoly(1.0f, 2, 2)));
    INode* plane = pt::AddNode(L"Plane", &tri);
    Mesh* own = VM::GetNodeRenderMesh(plane, deleteIt, 0);
    EXPECT_EQ(own, &tri.mesh);
    EXPECT_FALSE(deleteIt);

    // A node over a derived object renders the evaluated stack.
    ParametricObject sphere(ParametricObject::Kind::Sphere, 1.0f, 0.0f, 8, 4);
    std::unique_ptr<IDerivedObject> derived(CreateDerivedObject(&sphere));
    XFormModifier scale(ScaleMatrix(Point3(2, 2, 2)));
    derived->AddModifier(&scale);
    INode* ball = pt::AddNode(L"Ball", derived.get());
    Mesh* evaluated = VM::GetNodeRenderMesh(ball, deleteIt, 0);
    ASSERT_TRUE(evaluated);
    EXPECT_FALSE(deleteIt); // the stack's triangle object's own mesh
    for (const Point3& p : evaluated->verts)
        EXPECT_NEAR(Length(p), 2.0f, 1e-5f);

    // No geometry: a plain object (super class 0), no node.
    INode* other = pt::AddNode(L"Other", pt::NewPlainObject());
    EXPECT_EQ(VM::GetNodeRenderMesh(other, deleteIt, 0), nullptr);
    EXPECT_EQ(VM::GetNodeRenderMesh(nullptr, deleteIt, 0), nullptr);
    EXPECT_FALSE(deleteIt);
    pt::ResetScene();
}

TEST_F(Objects, TheNullView)
{
    VM::NullView view;
    EXPECT_EQ(view.ViewToScreen(Point3(3, 4, 5)), Point2(3, 4));
    EXPECT_EQ(view.projType, -1);
    EXPECT_EQ(view.flags, 1u);
    EXPECT_EQ(view.screenW, 0);
    EXPECT_EQ(view.screenH, 0);
    EXPECT_TRUE(view.worldToView.IsIdentity());
    EXPECT_EQ(view.fov, 0.0f);
}

TEST_F(Objects, NodesKeepTheirTransforms)
{
    INode* node = pt::AddNode(L"Moved", pt::NewEditablePoly(MakeBoxPoly(1.0f)));
    EXPECT_TRUE(node->GetNodeTM(0).IsIdentity());
    node->SetNodeTM(0, TransMatrix(Point3(1, 2, 3)));
    EXPECT_EQ(node->GetObjectTM(0).PointTransform(Point3(1, 1, 1)), Point3(2, 3, 4));
}

} // namespace
