// The geometric objects, their conversions and the modifier pipeline.
#include <algorithm>
#include <cmath>

#include "pobjects.h"

// ---- what every object has ------------------------------------------------------
ReferenceTarget* ReferenceTarget::Clone(RemapDir& remap)
{
    (void)remap;
    // Null means the object cannot be copied. IDerivedObject::Clone relies on this and lets its
    // copy share the original part.
    return nullptr;
}

SClass_ID Object::SuperClassID()
{
    return 0;
}

bool Object::IsSubClassOf(Class_ID classId)
{
    return classId == ClassID();
}

int Object::CanConvertToType(Class_ID classId)
{
    // With no override, an object converts only to its own class. A type that can become a
    // triangle or poly object must override this together with ConvertToType, since
    // IDerivedObject::Eval asks here before it converts.
    return IsSubClassOf(classId) ? 1 : 0;
}

Object* Object::ConvertToType(TimeValue t, Class_ID classId)
{
    (void)t;
    // A match hands back the object itself, not a copy, so a caller must compare the result with
    // the object it asked before deleting it.
    return IsSubClassOf(classId) ? this : nullptr;
}

ObjectState Object::Eval(TimeValue t)
{
    (void)t;
    ObjectState state;
    // A plain object is its own state and nothing is copied. Whoever wants to change the result
    // has to copy it first, as IDerivedObject::Eval does.
    state.obj = this;
    return state;
}

void Modifier::ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node)
{
    (void)t;
    (void)context;
    (void)state;
    (void)node;
}

RemapDir& NewRemapDir(BOOL use_A_WORK2_flag)
{
    (void)use_A_WORK2_flag;
    return *new RemapDir();
}

// ---- geometry ----------------------------------------------------------------------
Mesh* GeomObject::GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete)
{
    (void)node;
    (void)view;
    // Set before the early return, so a caller that gets null is not told to delete anything.
    needDelete = FALSE;
    Object* converted = ConvertToType(t, triObjectClassID);
    auto* tri = dynamic_cast<TriObject*>(converted);
    if (!tri)
        return nullptr;
    // The mesh lives inside the converted object, so it must be copied before that object is
    // deleted below.
    Mesh* copy = new Mesh(tri->mesh);
    if (converted != this)
        converted->DeleteThis();
    needDelete = TRUE;
    return copy;
}

int TriObject::CanConvertToType(Class_ID classId)
{
    return classId == triObjectClassID || classId == polyObjectClassID || classId == ClassID();
}

Object* TriObject::ConvertToType(TimeValue t, Class_ID classId)
{
    (void)t;
    // IsSubClassOf also accepts the triangle class for derived types, so an EditableMeshObject
    // asked for a triangle object returns itself and keeps its own class.
    if (IsSubClassOf(classId))
        return this;
    if (classId == polyObjectClassID) {
        auto* poly = new PolyObject();
        poly->mm.SetFromTri(mesh);
        return poly;
    }
    return nullptr;
}

ReferenceTarget* TriObject::Clone(RemapDir& remap)
{
    (void)remap;
    // This makes a plain TriObject whatever the real type is. A derived class that must keep its
    // class ID through a copy needs its own Clone.
    return new TriObject(mesh);
}

Mesh* TriObject::GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete)
{
    (void)t;
    (void)node;
    (void)view;
    needDelete = FALSE;
    // The caller gets the object's own mesh and must not delete it. The pointer is good only while
    // this object lives, and writing through it changes the object.
    return &mesh;
}

TriObject* CreateNewTriObject()
{
    return new TriObject();
}

int PolyObject::CanConvertToType(Class_ID classId)
{
    return classId == triObjectClassID || IsSubClassOf(classId);
}

Object* PolyObject::ConvertToType(TimeValue t, Class_ID classId)
{
    (void)t;
    if (IsSubClassOf(classId))
        return this;
    if (classId == triObjectClassID) {
        auto* tri = new TriObject();
        mm.OutToTri(tri->mesh);
        return tri;
    }
    return nullptr;
}

ReferenceTarget* PolyObject::Clone(RemapDir& remap)
{
    (void)remap;
    return new PolyObject(mm);
}

Mesh* PolyObject::GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete)
{
    (void)t;
    (void)node;
    (void)view;
    // A poly object holds no triangles, so they are made anew for each call and the caller has to
    // delete them.
    Mesh* mesh = new Mesh();
    mm.OutToTri(*mesh);
    needDelete = TRUE;
    return mesh;
}

// ---- patches -------------------------------------------------------------------------
PatchObject::PatchObject(const std::array<Point3, 16>& controls, int steps)
    : controls(controls), steps(std::max(steps, 1))
{
}

namespace {

// Fills b with the four cubic Bernstein weights at t, which add up to 1. At t = 0.5 they are
// 0.125, 0.375, 0.375 and 0.125; at t = 0 only b[0] counts, so the patch passes through its corner
// control points.
void Bernstein(float t, float b[4])
{
    const float s = 1.0f - t;
    b[0] = s * s * s;
    b[1] = 3.0f * s * s * t;
    b[2] = 3.0f * s * t * t;
    b[3] = t * t * t;
}

} // namespace

Point3 PatchObject::Evaluate(float u, float v) const
{
    float bu[4];
    float bv[4];
    Bernstein(u, bu);
    Bernstein(v, bv);
    Point3 p;
    // v weights the rows and u the columns of the control grid, so u = 1, v = 0 gives control
    // point 3 and u = 0, v = 1 gives control point 12.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            p += controls[static_cast<std::size_t>(4 * r + c)] * (bv[r] * bu[c]);
    }
    return p;
}

// Tessellates the patch again on each call into the same member mesh, so an edit to controls or
// steps shows up at the next call, and changes made to the returned mesh are overwritten.
// ConvertToType copies from it.
Mesh& PatchObject::GetMesh(TimeValue t)
{
    (void)t;
    // There is one more point than steps along each side: steps = 2 gives 9 vertices and 8
    // triangles. The constructor keeps steps at 1 or more; code that sets the field directly must
    // do so too, because the loop below divides by it.
    const int n = steps + 1;
    m_mesh.setNumVerts(n * n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            m_mesh.verts[static_cast<std::size_t>(r * n + c)] = Evaluate(float(c) / steps, float(r) / steps);
    }
    m_mesh.setNumFaces(2 * steps * steps);
    int f = 0;
    for (int r = 0; r < steps; ++r) {
        for (int c = 0; c < steps; ++c) {
            // a is the quad's first corner, a + 1 the next along u and a + n the next along v.
            // With steps = 2, row 1, column 0 gives a = 3 and the triangles 3, 4, 7 and 7, 6, 3.
            const int a = r * n + c;
            m_mesh.faces[static_cast<std::size_t>(f)].setVerts(a, a + 1, a + n + 1);
            // Both triangles are listed so that their third edge is the shared diagonal, which is
            // hidden; the visible edges then outline the quad.
            m_mesh.faces[static_cast<std::size_t>(f++)].setEdgeVisFlags(true, true, false);
            m_mesh.faces[static_cast<std::size_t>(f)].setVerts(a + n + 1, a + n, a);
            m_mesh.faces[static_cast<std::size_t>(f++)].setEdgeVisFlags(true, true, false);
        }
    }
    return m_mesh;
}

int PatchObject::CanConvertToType(Class_ID classId)
{
    return classId == triObjectClassID || classId == polyObjectClassID || IsSubClassOf(classId);
}

Object* PatchObject::ConvertToType(TimeValue t, Class_ID classId)
{
    if (IsSubClassOf(classId))
        return this;
    if (classId == triObjectClassID)
        return new TriObject(GetMesh(t));
    if (classId == polyObjectClassID) {
        auto* poly = new PolyObject();
        poly->mm.SetFromTri(GetMesh(t));
        return poly;
    }
    return nullptr;
}

ReferenceTarget* PatchObject::Clone(RemapDir& remap)
{
    (void)remap;
    return new PatchObject(controls, steps);
}

// ---- primitives -----------------------------------------------------------------------
namespace {

constexpr float Pi = 3.14159265358979323846f;

// Adds the face with its map loop in channel 1.
void AddMapped(MNMesh& mesh, const std::vector<int>& loop, const std::vector<int>& mapLoop, DWORD smGroup)
{
    // A negative index means that no face was added, and the map loop is then dropped too, so that
    // the map faces stay in step with the mesh faces.
    const int face = mesh.AddFace(loop);
    if (face < 0)
        return;
    mesh.SetFaceSmGroup(face, smGroup);
    MNMap* map = mesh.M(1);
    // The map face must have the same index as the mesh face. Sizing the list to face first makes
    // the push land exactly there, with empty loops filling any gap.
    map->f.resize(static_cast<std::size_t>(face));
    map->f.push_back(mapLoop);
}

// A surface wrapped over a (columns + 1) x (rows + 1) grid of map vertices.
int GridMapVertex(MNMesh& mesh, int column, int row, int columns, int rows)
{
    (void)mesh;
    (void)rows;
    // A row has columns + 1 map vertices, because the last column repeats the place of the first
    // with u = 1 instead of 0. The column must therefore not be wrapped. With 4 columns, row 1,
    // column 4 is vertex 9.
    return row * (columns + 1) + column;
}

void MakeGridMap(MNMesh& mesh, int columns, int rows)
{
    // Two channels are needed for channel 1 to exist. This has to run before AddMapped, which
    // writes to that channel.
    mesh.SetMapNum(2);
    MNMap* map = mesh.M(1);
    for (int r = 0; r <= rows; ++r) {
        // Pushed row by row, in the order GridMapVertex counts. The indices are right only if the
        // channel held no vertices before.
        for (int c = 0; c <= columns; ++c)
            map->v.push_back(Point3(float(c) / columns, float(r) / rows, 0.0f));
    }
}

} // namespace

MNMesh MakeBoxPoly(float size)
{
    MNMesh mesh;
    const float h = size / 2.0f;
    // The bits of i choose the signs of x, y and z: vertex 5 (binary 101) is at (h, -h, h).
    for (int i = 0; i < 8; ++i)
        mesh.AddVertex(Point3((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h));
    // The sides in order are -z, +z, -y, +y, -x and +x, each wound counter-clockwise seen from
    // outside. Reordering the corner loop above would break these indices.
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    mesh.SetMapNum(2);
    MNMap* map = mesh.M(1);
    for (int s = 0; s < 6; ++s) {
        const int base = static_cast<int>(map->v.size());
        map->v.push_back(Point3(0, 0, 0));
        map->v.push_back(Point3(1, 0, 0));
        map->v.push_back(Point3(1, 1, 0));
        map->v.push_back(Point3(0, 1, 0));
        // Each side gets a bit of its own, from 1 up to 32, so no two sides share a smoothing
        // group and the cube's edges stay sharp.
        AddMapped(mesh, {sides[s][0], sides[s][1], sides[s][2], sides[s][3]}, {base, base + 1, base + 2, base + 3},
                  1u << s);
        map = mesh.M(1);
    }
    return mesh;
}

MNMesh MakeSpherePoly(float radius, int segments, int rings)
{
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    MNMesh mesh;
    const int top = mesh.AddVertex(Point3(0, 0, radius));
    // The poles are single vertices, so only the rings between them are made here. With 4 segments
    // and 3 rings the sphere has 1 + 2 * 4 + 1 = 10 vertices.
    for (int i = 1; i < rings; ++i) {
        const float theta = Pi * float(i) / float(rings);
        for (int j = 0; j < segments; ++j) {
            const float phi = 2.0f * Pi * float(j) / float(segments);
            mesh.AddVertex(Point3(radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                                  radius * std::cos(theta)));
        }
    }
    const int bottom = mesh.AddVertex(Point3(0, 0, -radius));
    // Ring 1 starts at index 1, after the top pole, and j wraps so that the last face closes on
    // the first vertex. With 4 segments, at(2, 4) is 5, the same as at(2, 0).
    auto at = [&](int ring, int j) { return 1 + (ring - 1) * segments + (j % segments); };
    MakeGridMap(mesh, segments, rings);
    // Unlike at, this does not wrap j: the closing faces take map column segments, where u is 1,
    // and so leave a seam in the texture instead of squeezing it backwards across one face.
    auto uv = [&](int ring, int j) { return GridMapVertex(mesh, j, ring, segments, rings); };
    // Each triangle at a pole uses the map vertex of its own column, though all of them share the
    // one mesh vertex.
    for (int j = 0; j < segments; ++j)
        AddMapped(mesh, {top, at(1, j), at(1, j + 1)}, {uv(0, j), uv(1, j), uv(1, j + 1)}, 1);
    // With the minimum of 2 rings this loop does not run, and the two caps meet at the single
    // ring.
    for (int i = 1; i + 1 < rings; ++i) {
        for (int j = 0; j < segments; ++j)
            AddMapped(mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)},
                      {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)}, 1);
    }
    for (int j = 0; j < segments; ++j)
        AddMapped(mesh, {at(rings - 1, j), bottom, at(rings - 1, j + 1)},
                  {uv(rings - 1, j), uv(rings, j), uv(rings - 1, j + 1)}, 1);
    return mesh;
}

MNMesh MakePlanePoly(float size, int columns, int rows)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    MNMesh mesh;
    for (int r = 0; r <= rows; ++r) {
        // Positions run from -size / 2 to size / 2: size 10 with 2 columns gives x = -5, 0 and 5.
        for (int c = 0; c <= columns; ++c)
            mesh.AddVertex(Point3(size * (float(c) / columns - 0.5f), size * (float(r) / rows - 0.5f), 0.0f));
    }
    MakeGridMap(mesh, columns, rows);
    const int n = columns + 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int a = r * n + c;
            // Mesh vertices and map vertices are laid out in the same grid order, so one loop
            // serves for both.
            AddMapped(mesh, {a, a + 1, a + n + 1, a + n}, {a, a + 1, a + n + 1, a + n}, 1);
        }
    }
    return mesh;
}

MNMesh MakeTorusPoly(float radius, float tubeRadius, int segments, int sides)
{
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    MNMesh mesh;
    for (int j = 0; j < segments; ++j) {
        const float phi = 2.0f * Pi * float(j) / float(segments);
        for (int k = 0; k < sides; ++k) {
            const float psi = 2.0f * Pi * float(k) / float(sides);
            // The distance of the point from the z axis. With radius 10 and tube radius 2 it runs
            // from 12 on the outside to 8 on the inside.
            const float ring = radius + tubeRadius * std::cos(psi);
            mesh.AddVertex(Point3(ring * std::cos(phi), ring * std::sin(phi), tubeRadius * std::sin(psi)));
        }
    }
    // Both directions wrap, as the ring and the tube each close on themselves. With 4 segments and
    // 3 sides, at(4, 3) is vertex 0, while uv(4, 3) is map vertex 19, so there are seams both
    // ways.
    auto at = [&](int j, int k) { return (j % segments) * sides + (k % sides); };
    MakeGridMap(mesh, segments, sides);
    auto uv = [&](int j, int k) { return GridMapVertex(mesh, j, k, segments, sides); };
    for (int j = 0; j < segments; ++j) {
        for (int k = 0; k < sides; ++k)
            AddMapped(mesh, {at(j, k), at(j + 1, k), at(j + 1, k + 1), at(j, k + 1)},
                      {uv(j, k), uv(j + 1, k), uv(j + 1, k + 1), uv(j, k + 1)}, 1);
    }
    return mesh;
}

ParametricObject::ParametricObject(Kind kind, float size1, float size2, int count1, int count2)
    : kind(kind), size1(size1), size2(size2), count1(count1), count2(count2)
{
}

Class_ID ParametricObject::ClassID()
{
    switch (kind) {
    case Kind::Box: return BOXOBJ_CLASS_ID;
    case Kind::Sphere: return SPHERE_CLASS_ID;
    case Kind::Plane: return PLANE_CLASS_ID;
    case Kind::Torus: return TORUS_CLASS_ID;
    }
    return Class_ID();
}

MNMesh ParametricObject::BuildPoly() const
{
    // The meaning of the sizes and counts depends on the kind: a box reads only size1, and only a
    // torus reads size2. The builders raise counts that are too small, so the stored values may be
    // lower than what is built.
    switch (kind) {
    case Kind::Box: return MakeBoxPoly(size1);
    case Kind::Sphere: return MakeSpherePoly(size1, count1, count2);
    case Kind::Plane: return MakePlanePoly(size1, count1, count2);
    case Kind::Torus: return MakeTorusPoly(size1, size2, count1, count2);
    }
    return MNMesh();
}

int ParametricObject::CanConvertToType(Class_ID classId)
{
    return classId == triObjectClassID || classId == polyObjectClassID || IsSubClassOf(classId);
}

Object* ParametricObject::ConvertToType(TimeValue t, Class_ID classId)
{
    (void)t;
    if (IsSubClassOf(classId))
        return this;
    if (classId == polyObjectClassID)
        return new PolyObject(BuildPoly());
    if (classId == triObjectClassID) {
        auto* tri = new TriObject();
        // The triangles come from the same poly mesh that the poly conversion returns, so both
        // forms describe one shape.
        BuildPoly().OutToTri(tri->mesh);
        return tri;
    }
    return nullptr;
}

ReferenceTarget* ParametricObject::Clone(RemapDir& remap)
{
    (void)remap;
    return new ParametricObject(*this);
}

Mesh* ParametricObject::GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete)
{
    (void)t;
    (void)node;
    (void)view;
    Mesh* mesh = new Mesh();
    BuildPoly().OutToTri(*mesh);
    needDelete = TRUE;
    return mesh;
}

// ---- derived objects and modifiers --------------------------------------------------
IDerivedObject::~IDerivedObject() = default;

Modifier* IDerivedObject::GetModifier(int index)
{
    return index >= 0 && index < NumModifiers() ? m_mods[static_cast<std::size_t>(index)].modifier : nullptr;
}

ModContext* IDerivedObject::GetModContext(int index)
{
    return index >= 0 && index < NumModifiers() ? m_mods[static_cast<std::size_t>(index)].context.get() : nullptr;
}

void IDerivedObject::AddModifier(Modifier* modifier, ModContext* context, int before)
{
    // A null modifier is refused before the context is taken, so that context still belongs to the
    // caller.
    if (!modifier)
        return;
    // Out-of-range positions are moved to the nearest end: -1 puts the modifier on top, and a
    // number beyond the stack puts it at the bottom.
    before = std::clamp(before, 0, NumModifiers());
    Entry entry{modifier, std::unique_ptr<ModContext>(context ? context : new ModContext())};
    m_mods.insert(m_mods.begin() + before, std::move(entry));
}

void IDerivedObject::DeleteModifier(int index)
{
    // This also deletes the entry's context and its local data, so pointers from GetModContext for
    // it go stale. The modifier itself is not deleted, and later entries move up by one index.
    if (index >= 0 && index < NumModifiers())
        m_mods.erase(m_mods.begin() + index);
}

ObjectState IDerivedObject::Eval(TimeValue t, int modIndex)
{
    ObjectState state;
    if (!m_base)
        return state;
    // The base may be a derived object itself; its whole stack then runs first, and this stack
    // works on top of the result.
    state = m_base->Eval(t);
    modIndex = std::max(modIndex, 0);
    if (!state.obj || modIndex >= NumModifiers())
        return state;
    // The pipeline works on its own copy.
    Object* start = state.obj;
    Object* copy = nullptr;
    // Triangle and poly objects are cloned because converting them to their own class would return
    // the base itself, and the modifiers would then change it.
    if (start->IsSubClassOf(triObjectClassID) || start->IsSubClassOf(polyObjectClassID)) {
        RemapDir& remap = NewRemapDir();
        copy = dynamic_cast<Object*>(start->Clone(remap));
        remap.DeleteThis();
    } else if (start->CanConvertToType(triObjectClassID)) {
        copy = start->ConvertToType(t, triObjectClassID);
        // A conversion that returns the same object is no copy. Keeping it would let the modifiers
        // alter the base and m_result delete it.
        if (copy == start)
            copy = nullptr;
    }
    // An object that cannot become a triangle object, such as a line shape, passes through
    // unchanged and none of the modifiers run.
    if (!copy)
        return state;
    // This deletes the result of the previous evaluation, so object pointers from an earlier Eval
    // that ran modifiers are dead from here on, whatever modIndex either call used.
    m_result.reset(copy);
    state.obj = copy;
    // Index 0 is the top, so counting down runs the stack bottom first. With three modifiers and
    // modIndex 1, modifier 2 runs, then modifier 1, and modifier 0 is left out.
    for (int i = NumModifiers() - 1; i >= modIndex; --i) {
        m_mods[static_cast<std::size_t>(i)].modifier->ModifyObject(t, *m_mods[static_cast<std::size_t>(i)].context,
                                                                   &state, nullptr);
        // A modifier that made another object has deleted the one it was
        // given; the pipeline keeps the new one.
        if (state.obj && state.obj != m_result.get()) {
            (void)m_result.release();
            // The old pointer was released, not reset, because deleting it here would be a second
            // delete.
            m_result.reset(state.obj);
        }
    }
    return state;
}

ReferenceTarget* IDerivedObject::Clone(RemapDir& remap)
{
    Object* base = m_base ? dynamic_cast<Object*>(m_base->Clone(remap)) : nullptr;
    // A base that cannot be cloned is shared, so it has to outlive the copy as well. Only a base
    // cloned here goes into m_ownedParts and is deleted with the copy.
    auto* copy = new IDerivedObject(base ? base : m_base);
    if (base)
        copy->m_ownedParts.emplace_back(base);
    for (const Entry& entry : m_mods) {
        auto* modifier = dynamic_cast<Modifier*>(entry.modifier->Clone(remap));
        if (modifier)
            copy->m_ownedParts.emplace_back(modifier);
        // Local data is cloned even when the modifier is shared, so that each stack keeps its own
        // data for the application.
        LocalModData* data = entry.context && entry.context->localData ? entry.context->localData->Clone() : nullptr;
        // Appending keeps the order of the stack, top first. AddModifier with its default position
        // would turn it upside down.
        copy->m_mods.push_back({modifier ? modifier : entry.modifier, std::make_unique<ModContext>(data)});
    }
    return copy;
}

IDerivedObject* CreateDerivedObject(Object* base)
{
    return new IDerivedObject(base);
}

namespace {

// Replaces each vertex by what move returns for its index and old position, in place, for triangle
// and poly objects. Other object types and an empty state are left as they are.
template <typename Move>
void MoveVertices(ObjectState* state, Move move)
{
    if (!state || !state->obj)
        return;
    if (auto* tri = dynamic_cast<TriObject*>(state->obj)) {
        for (int v = 0; v < tri->mesh.getNumVerts(); ++v)
            tri->mesh.verts[static_cast<std::size_t>(v)] = move(v, tri->mesh.verts[static_cast<std::size_t>(v)]);
    } else if (auto* poly = dynamic_cast<PolyObject*>(state->obj)) {
        for (int v = 0; v < poly->mm.VertexCount(); ++v)
            poly->mm.P(v) = move(v, poly->mm.P(v));
    }
}

} // namespace

void XFormModifier::ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node)
{
    (void)t;
    (void)context;
    (void)node;
    MoveVertices(state, [this](int, const Point3& p) { return tm.PointTransform(p); });
}

void VertexOffsetModifier::ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node)
{
    (void)t;
    (void)node;
    // The cast gives null both for missing local data and for data of another kind, and the object
    // then stays unchanged.
    auto* data = dynamic_cast<Data*>(context.localData);
    if (!data)
        return;
    MoveVertices(state, [data](int v, const Point3& p) {
        // The vertex count can differ from the number of offsets: with 3 offsets and 5 vertices,
        // vertices 3 and 4 stay where they are, and surplus offsets are ignored.
        return v < static_cast<int>(data->offsets.size()) ? p + data->offsets[static_cast<std::size_t>(v)] : p;
    });
}
