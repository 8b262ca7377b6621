// Stand-in host SDK: the geometric objects and the modifier pipeline.
// Triangle objects hold a Mesh, poly objects an MNMesh, a patch object one
// bicubic patch that it tessellates, parametric objects (box, sphere,
// plane, torus) build their mesh from their parameters. Each converts to
// the triangle and the poly object. A derived object runs its modifiers
// over a copy of its base object and keeps the result until the next
// evaluation. A view is what render meshes are asked through. UI thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "plivecount.h"
#include "pmesh.h"
#include "pscene.h"

// Super classes of the objects.
constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 2;
constexpr SClass_ID DERIVOB_CLASS_ID = 3;
constexpr SClass_ID WSM_DERIVOB_CLASS_ID = 4;
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 16;

constexpr Class_ID triObjectClassID(0x0009, 0);
constexpr Class_ID polyObjectClassID = POLYOBJ_CLASS_ID;
constexpr Class_ID patchObjectClassID(0x1030, 0);
constexpr Class_ID derivObjClassID(0x0002, 0);
constexpr Class_ID BOXOBJ_CLASS_ID(0x0010, 0);
constexpr Class_ID SPHERE_CLASS_ID(0x0011, 0);
constexpr Class_ID PLANE_CLASS_ID(0x81f1dfc, 0x77566f65);
constexpr Class_ID TORUS_CLASS_ID(0x0020, 0);
constexpr Class_ID XFORM_MOD_CLASS_ID(0x25215824, 0);
constexpr Class_ID OFFSET_MOD_CLASS_ID(0x7a2f61b0, 0x19e4c3d2);

// The Editable Poly and Edit Poly interfaces by their host names.
using EPoly = EditablePolyInterface;
using EPolyMod = EditPolyInterface;

// Maps references while things are copied. The stand-in's objects hold
// their data by value, so a copy needs nothing mapped.
class RemapDir {
public:
    virtual ~RemapDir() = default;
    void DeleteThis() { delete this; }

private:
    platform::LiveCount<platform::LiveKind::RemapDir> m_live;
};
// A new directory that the caller ends with DeleteThis.
RemapDir& NewRemapDir(BOOL use_A_WORK2_flag = FALSE);

// How geometry is looked at when it makes its render mesh.
class View {
public:
    virtual ~View() = default;
    virtual Point2 ViewToScreen(Point3 p) = 0;

    int screenW = 0;
    int screenH = 0;
    Matrix3 worldToView;
    int projType = 0;
    float fov = 0.0f;
    float pixelSize = 0.0f;
    Matrix3 affineTM;
    DWORD flags = 0;
};

class GeomObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    // The mesh to render at the time; needDelete tells the caller to
    // delete it. The base converts to a triangle object and hands out a
    // copy of its mesh.
    virtual Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete);
};

class TriObject : public GeomObject {
public:
    TriObject() = default;
    explicit TriObject(const Mesh& m) : mesh(m) {}
    Class_ID ClassID() override { return triObjectClassID; }
    bool IsSubClassOf(Class_ID classId) override { return classId == triObjectClassID || classId == ClassID(); }
    int CanConvertToType(Class_ID classId) override;
    Object* ConvertToType(TimeValue t, Class_ID classId) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete) override;
    Mesh& GetMesh() { return mesh; }

    Mesh mesh;
};
// A new triangle object with an empty mesh that the caller deletes.
TriObject* CreateNewTriObject();

class PolyObject : public GeomObject {
public:
    PolyObject() = default;
    explicit PolyObject(const MNMesh& m) : mm(m) {}
    // Makes the object hold its own copy of the channels' data before they
    // are changed (ppolyops.cpp; the stand-in's data is always its own, so
    // this records the channels).
    void ReadyChannelsForMod(DWORD channels);
    // The channels the object's data was last taken for.
    DWORD channelFlags = 0;
    Class_ID ClassID() override { return polyObjectClassID; }
    bool IsSubClassOf(Class_ID classId) override { return classId == polyObjectClassID || classId == ClassID(); }
    int CanConvertToType(Class_ID classId) override;
    Object* ConvertToType(TimeValue t, Class_ID classId) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete) override;

    MNMesh mm;
};

// One bicubic Bezier patch of 4 x 4 control points (row by row),
// tessellated into steps x steps quads of two triangles.
class PatchObject : public GeomObject {
public:
    PatchObject(const std::array<Point3, 16>& controls, int steps);
    Class_ID ClassID() override { return patchObjectClassID; }
    bool IsSubClassOf(Class_ID classId) override { return classId == patchObjectClassID; }
    int CanConvertToType(Class_ID classId) override;
    Object* ConvertToType(TimeValue t, Class_ID classId) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    // The tessellated patch at the time (the object's own).
    Mesh& GetMesh(TimeValue t);
    // The patch's point at (u, v) in 0..1.
    Point3 Evaluate(float u, float v) const;

    std::array<Point3, 16> controls;
    int steps;

private:
    Mesh m_mesh;
};

// A primitive built from parameters: a box (size), a sphere (radius,
// segments, rings), a plane (size, columns, rows) or a torus (radii,
// segments, sides). Its mesh is built anew on each request.
class ParametricObject : public GeomObject {
public:
    enum class Kind { Box, Sphere, Plane, Torus };
    ParametricObject(Kind kind, float size1, float size2, int count1, int count2);
    Class_ID ClassID() override;
    int CanConvertToType(Class_ID classId) override;
    Object* ConvertToType(TimeValue t, Class_ID classId) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete) override;
    // The primitive as a poly mesh.
    MNMesh BuildPoly() const;

    Kind kind;
    float size1;
    float size2;
    int count1;
    int count2;
};

// What a modifier keeps for one of its applications.
class LocalModData {
public:
    virtual ~LocalModData() = default;
    virtual LocalModData* Clone() = 0;
};

class ModContext {
public:
    ModContext() = default;
    explicit ModContext(LocalModData* data) : localData(data) {}
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;
    // The context owns its local data.
    ~ModContext() { delete localData; }
    LocalModData* localData = nullptr;
};

// An object with its modifier stack. It does not own its base object or
// its modifiers; it owns its mod contexts (with their local data) and the
// result of its last evaluation.
class IDerivedObject : public Object {
public:
    explicit IDerivedObject(Object* base) : m_base(base) {}
    ~IDerivedObject() override;
    Class_ID ClassID() override { return derivObjClassID; }
    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    Object* FindBaseObject() override { return m_base ? m_base->FindBaseObject() : nullptr; }
    Object* GetObjRef() { return m_base; }
    int NumModifiers() const { return static_cast<int>(m_mods.size()); }
    // Index 0 is the top of the stack.
    Modifier* GetModifier(int index);
    ModContext* GetModContext(int index);
    // Puts the modifier at the index (0: on top); the derived object takes
    // the context (a new empty one when null).
    void AddModifier(Modifier* modifier, ModContext* context = nullptr, int before = 0);
    void DeleteModifier(int index);
    // Runs the stack from the bottom up to the modifier at the index (0:
    // the whole stack) on a copy of the base object, converted to a
    // triangle object when it is neither a triangle nor a poly object. The
    // result belongs to the derived object until the next evaluation; with
    // no modifier to run it is the base object's own state.
    // A modifier may put another object into the state; the derived object
    // then keeps that one as its result.
    ObjectState Eval(TimeValue t, int modIndex);
    ObjectState Eval(TimeValue t) override { return Eval(t, 0); }
    // A new derived object over a copy of the base object, with copies of
    // the modifiers that can be copied (the others shared) and of their
    // contexts; the copy owns what was copied for it.
    ReferenceTarget* Clone(RemapDir& remap) override;

private:
    struct Entry {
        Modifier* modifier;
        std::unique_ptr<ModContext> context;
    };
    Object* m_base;
    std::vector<Entry> m_mods; // top first
    std::unique_ptr<Object, void (*)(Object*)> m_result{nullptr, [](Object* o) { o->DeleteThis(); }};
    std::vector<std::unique_ptr<ReferenceTarget>> m_ownedParts; // what a copy was given
    platform::LiveCount<platform::LiveKind::DerivedObject> m_live;
};
// A new derived object over the object, that the caller deletes.
IDerivedObject* CreateDerivedObject(Object* base = nullptr);

// Moves every vertex of a triangle or poly object through its transform.
class XFormModifier : public Modifier {
public:
    explicit XFormModifier(const Matrix3& tm) : tm(tm) {}
    Class_ID ClassID() override { return XFORM_MOD_CLASS_ID; }
    void ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node) override;

    Matrix3 tm;
};

// Moves vertex i by offset i of its local data (vertices beyond the offsets
// stay); each application has offsets of its own.
class VertexOffsetModifier : public Modifier {
public:
    class Data : public LocalModData {
    public:
        LocalModData* Clone() override { return new Data(*this); }
        std::vector<Point3> offsets;
    };
    Class_ID ClassID() override { return OFFSET_MOD_CLASS_ID; }
    void ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node) override;
};

// ---- primitives as poly meshes (quads, triangles at a sphere's poles),
// faces wound counter-clockwise seen from outside, map channel 1 holding
// texture coordinates with seams where a wrap closes. -------------------------
// A cube of edge size centred on the origin; each side its own smoothing
// group and its own four map vertices.
MNMesh MakeBoxPoly(float size);
// segments around the z axis, rings from pole to pole (at least 3 and 2).
MNMesh MakeSpherePoly(float radius, int segments, int rings);
// A flat square of size in the xy plane centred on the origin, facing +z.
MNMesh MakePlanePoly(float size, int columns, int rows);
// A ring around the z axis: radius to the tube's centre, the tube's radius.
MNMesh MakeTorusPoly(float radius, float tubeRadius, int segments, int sides);
