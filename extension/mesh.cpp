/*
 * Turns host objects into meshes, and meshes into sets of vertices, edges or faces. The two stack
 * evaluators share one template, which settles in one place who owns an evaluated, cloned or
 * converted object. Face and edge selections become vertex sets through a common corner helper.
 * The poly routines step from a face to its edges and on to the neighbour by the two face numbers
 * an edge holds, and the border and seam queries first check that this topology is filled in. A
 * null mesh gives null or an empty container.
 */
#include "mesh.h"

#include <algorithm>
#include <deque>

#include "nullview.h"

namespace Valdrune {

bool IsDerivedSuperClass(SClass_ID id)
{
    // Object-space and world-space stacks carry different super class ids, so both kinds have to
    // be accepted.
    return id == GEN_DERIVOB_CLASS_ID || id == DERIVOB_CLASS_ID || id == WSM_DERIVOB_CLASS_ID;
}

EPoly* GetEPoly(ReferenceTarget* object)
{
    return object ? dynamic_cast<EPoly*>(object->GetInterface(EDITABLE_POLY_INTERFACE)) : nullptr;
}

EPolyMod* GetEPolyMod(ReferenceTarget* object)
{
    return object ? dynamic_cast<EPolyMod*>(object->GetInterface(EDIT_POLY_INTERFACE)) : nullptr;
}

} // namespace Valdrune

namespace Valdrune::Mesh {

namespace {

// Stack evaluation for both target classes.
template <typename Target>
Target* EvaluateStackAs(Object* object, bool& deleteIt, TimeValue t, bool clone, Class_ID target)
{
    if (!object || !IsDerivedSuperClass(object->SuperClassID()))
        return nullptr;
    // Stays false until there is an object the stack does not own: a clone or a converted object.
    deleteIt = false;
    auto* derived = dynamic_cast<IDerivedObject*>(object);
    if (!derived)
        return nullptr;
    // Index 0 is the top of the stack, so the whole stack is evaluated and not a lower part of it.
    Object* result = derived->Eval(t, 0).obj;
    if (!result)
        return nullptr;
    if (clone) {
        // A copy, so that later changes cannot reach the stack's cached result.
        RemapDir& remap = NewRemapDir(false);
        Object* copy = dynamic_cast<Object*>(result->Clone(remap));
        // The remap directory serves this one clone and is released before the copy is checked, so
        // the failing path frees it too.
        remap.DeleteThis();
        if (!copy)
            return nullptr;
        result = copy;
        deleteIt = true;
    }
    // A result already of the target class needs no conversion. It goes out as the clone, or as
    // the stack's own object with deleteIt still false.
    if (result->IsSubClassOf(target)) {
        if (auto* same = dynamic_cast<Target*>(result))
            return same;
    }
    // The conversion may return the object itself or a new one, so the pointer comparison below
    // decides ownership. Without clone the source belongs to the stack and must stay alive.
    Object* converted = result->CanConvertToType(target) ? result->ConvertToType(t, target) : nullptr;
    auto* typed = dynamic_cast<Target*>(converted);
    if (converted && converted != result) {
        // The clone was only the conversion's source.
        if (clone)
            result->DeleteThis();
        deleteIt = true;
        // A converted object of another type cannot be handed out, so it is deleted here and the
        // flag goes back to false along with the null result.
        if (!typed) {
            converted->DeleteThis();
            deleteIt = false;
        }
        return typed;
    }
    if (typed)
        return typed;
    // Nothing to hand out: a clone made for it goes again.
    if (clone)
        result->DeleteThis();
    deleteIt = false;
    return nullptr;
}

} // namespace

MNMesh* GetPolyMesh(ReferenceTarget* object)
{
    if (!object)
        return nullptr;
    if (EPoly* poly = GetEPoly(object))
        return poly->GetMesh();
    if (EPolyMod* mod = GetEPolyMod(object))
        return mod->EpModGetOutputMesh(nullptr);
    return nullptr;
}

TriObject* GetTriObject(Object* object, bool& deleteIt, TimeValue t, bool clone)
{
    return EvaluateStackAs<TriObject>(object, deleteIt, t, clone, triObjectClassID);
}

PolyObject* GetPolyObject(Object* object, bool& deleteIt, TimeValue t, bool clone)
{
    return EvaluateStackAs<PolyObject>(object, deleteIt, t, clone, polyObjectClassID);
}

::Mesh* CopyObjectMesh(Object* object, TimeValue t)
{
    if (!object)
        return nullptr;
    // Objects that hold a mesh are copied directly; the general conversion, which may create a
    // temporary object, comes last. A failed cast falls through to the next test.
    if (object->IsSubClassOf(polyObjectClassID)) {
        if (auto* poly = dynamic_cast<PolyObject*>(object)) {
            auto* mesh = new ::Mesh();
            poly->mm.OutToTri(*mesh);
            return mesh;
        }
    }
    if (object->IsSubClassOf(triObjectClassID)) {
        if (auto* tri = dynamic_cast<TriObject*>(object))
            return new ::Mesh(tri->mesh);
    }
    if (object->IsSubClassOf(patchObjectClassID)) {
        if (auto* patch = dynamic_cast<PatchObject*>(object))
            return new ::Mesh(patch->GetMesh(t));
    }
    if (object->CanConvertToType(triObjectClassID)) {
        Object* converted = object->ConvertToType(t, triObjectClassID);
        auto* tri = dynamic_cast<TriObject*>(converted);
        ::Mesh* mesh = tri ? new ::Mesh(tri->mesh) : nullptr;
        // The mesh has been copied by now, so a temporary can go. An object that converted to
        // itself still belongs to the caller.
        if (converted && converted != object)
            converted->DeleteThis();
        return mesh;
    }
    return nullptr;
}

::Mesh* GetNodeRenderMesh(INode* node, BOOL& deleteIt, TimeValue t)
{
    deleteIt = FALSE;
    if (!node)
        return nullptr;
    const ObjectState state = node->EvalWorldState(t, TRUE);
    // Lights, cameras and other objects that are not geometry end here, with null and deleteIt
    // false.
    if (!state.obj || state.obj->SuperClassID() != GEOMOBJECT_CLASS_ID)
        return nullptr;
    auto* geometry = dynamic_cast<GeomObject*>(state.obj);
    if (!geometry)
        return nullptr;
    NullView view;
    return geometry->GetRenderMesh(t, node, view, deleteIt);
}

::Mesh* TransformedMeshCopy(::Mesh* mesh, const Matrix3& transform)
{
    // Before deleting the result a caller has to compare it with the mesh passed in: equal
    // pointers mean that no copy was made.
    if (!mesh || transform.IsIdentity())
        return mesh;
    ::Mesh* copy = CreateNewMesh();
    MeshDelta delta(*copy);
    Matrix3 tm = transform;
    // The source is attached to an empty mesh, with the transform applied on the way, so its own
    // vertices stay as they are. The copy is filled only by Apply.
    delta.AttachMesh(*copy, *mesh, tm, 0);
    delta.Apply(*copy);
    delta.ClearAllOps();
    return copy;
}

BitArray* GetMeshMapSeams(::Mesh* mesh, int channel, bool consume)
{
    if (!mesh || !mesh->mapSupport(channel))
        return nullptr;
    ::Mesh* work = consume ? mesh : new ::Mesh(*mesh);
    auto* seams = new BitArray(3 * work->getNumFaces());
    // The map's own topology: its map faces as the faces.
    work->setNumVerts(work->getNumMapVerts(channel), true);
    const TVFace* mapFaces = work->mapFaces(channel);
    // From here on two faces share an edge only where they share both map vertices. If neighbours
    // use map vertices 4 and 7 on one side and 10 and 12 on the other, each gets an open edge
    // there.
    for (int f = 0; f < work->getNumFaces(); ++f) {
        const TVFace& tf = mapFaces[f];
        work->faces[static_cast<std::size_t>(f)].setVerts(static_cast<int>(tf.t[0]), static_cast<int>(tf.t[1]),
                                                          static_cast<int>(tf.t[2]));
    }
    work->FindOpenEdges(*seams);
    if (!consume)
        delete work;
    return seams;
}

BitArray* GetSelectedVerts(::Mesh* mesh)
{
    if (!mesh)
        return nullptr;
    switch (mesh->selLevel) {
    case MESH_VERTEX:
        // This is the address of the mesh's own member, so comparing the result with it tells a
        // caller whether there is a set to delete.
        return &mesh->vertSel;
    case MESH_FACE:
        return GetFaceSelVerts(mesh, mesh->faceSel);
    case MESH_EDGE:
        return GetEdgeSelVerts(mesh, mesh->edgeSel);
    default:
        return new BitArray(mesh->getNumVerts());
    }
}

namespace {

// The remainder lets a caller pass the next corner without wrapping it. Edge 5 is face 1 from
// corner 2, so its far end is asked for as corner 3 and becomes corner 0.
void SetCorner(BitArray& verts, const Face& face, int corner)
{
    const auto v = static_cast<int>(face.v[corner % 3]);
    if (v >= 0)
        verts.Set(v);
}

} // namespace

BitArray* GetEdgeSelVerts(::Mesh* mesh, const BitArray& edges)
{
    if (!mesh)
        return nullptr;
    auto* verts = new BitArray(mesh->getNumVerts());
    // Only edges of the mesh's own faces, whatever the set's size.
    const int count = std::min(edges.GetSize(), 3 * mesh->getNumFaces());
    for (int i = 0; i < count; ++i) {
        if (!edges[i])
            continue;
        const Face& face = mesh->faces[static_cast<std::size_t>(i / 3)];
        SetCorner(*verts, face, i % 3);
        SetCorner(*verts, face, i % 3 + 1);
    }
    return verts;
}

BitArray* GetFaceSelVerts(::Mesh* mesh, const BitArray& faces)
{
    if (!mesh)
        return nullptr;
    auto* verts = new BitArray(mesh->getNumVerts());
    // Only the part common to the set and the face list is walked, so neither is read past its
    // end.
    const int count = std::min(faces.GetSize(), mesh->getNumFaces());
    for (int f = 0; f < count; ++f) {
        if (!faces[f])
            continue;
        for (int corner = 0; corner < 3; ++corner)
            SetCorner(*verts, mesh->faces[static_cast<std::size_t>(f)], corner);
    }
    return verts;
}

// Walks breadth first over shared edges. The copy of the fence doubles as the visited set, so
// fence edges look already crossed. In a strip of faces 0, 1 and 2 with the edge between 1 and 2
// fenced, seed 0 gives faces 0 and 1.
BitArray* FillFaces(MNMesh* mesh, const BitArray& fence, int seed)
{
    if (!mesh)
        return nullptr;
    const int faceCount = mesh->FaceCount();
    auto* result = new BitArray(faceCount);
    // Answered before the seed is checked, so an empty fence gives every face even when the seed
    // is out of range.
    if (fence.IsEmpty()) {
        result->SetAll();
        return result;
    }
    // Sized to the edge count whatever the fence's size, so that every edge
    // crossed is remembered.
    BitArray visited = fence;
    visited.SetSize(mesh->EdgeCount(), true);
    if (seed < 0 || seed >= faceCount)
        return result;
    result->Set(seed);
    std::deque<int> queue{seed};
    while (!queue.empty()) {
        const int face = queue.front();
        queue.pop_front();
        for (int e : mesh->F(face).edg) {
            if (e < 0 || e >= mesh->EdgeCount() || visited[e])
                continue;
            // Once marked, an edge cannot be crossed again and so queues at most one face. That
            // ends the walk even though a face can be queued more than once.
            visited.Set(e);
            const MNEdge& edge = mesh->E(e);
            const int other = edge.f1 == face ? edge.f2 : edge.f1;
            if (other >= 0 && other < faceCount) {
                result->Set(other);
                queue.push_back(other);
            }
        }
    }
    return result;
}

int FirstSetBit(const BitArray& bits)
{
    for (int i = 0; i < bits.GetSize(); ++i) {
        if (bits[i])
            return i;
    }
    return -1;
}

BorderList CollectBorderEdges(MNMesh* mesh, const BitArray& faces)
{
    BorderList border;
    if (!mesh)
        return border;
    const int count = std::min(faces.GetSize(), mesh->FaceCount());
    for (int f = 0; f < count; ++f) {
        if (!faces[f])
            continue;
        for (int e : mesh->F(f).edg) {
            if (e < 0 || e >= mesh->EdgeCount())
                continue;
            const MNEdge& edge = mesh->E(e);
            // The face across the edge, negative when the edge is open. With only face 2 in the
            // set, an edge between 2 and 5 is border; with 5 added, it is skipped from both sides.
            const int other = edge.f1 == f ? edge.f2 : edge.f1;
            const bool otherInSet = other >= 0 && other < faces.GetSize() && faces[other];
            if (edge.f2 >= 0 && otherInSet)
                continue;
            // The pointer refers into the mesh, so the list holds only as long as the mesh's edges
            // stay in place.
            border.emplace_back(e, &edge);
        }
    }
    return border;
}

BitArray* GetFaceBorder(MNMesh* mesh, const BitArray& faces)
{
    // Null means the border could not be found, while an empty set means that there is none.
    if (!mesh || !mesh->GetFlag(MN_MESH_FILLED_IN))
        return nullptr;
    auto* edges = new BitArray(std::max(mesh->EdgeCount(), 0));
    for (const auto& entry : CollectBorderEdges(mesh, faces))
        edges->Set(entry.first);
    return edges;
}

std::vector<int> MapTrianglesToFaces(MNMesh* mesh)
{
    std::vector<int> map;
    if (!mesh)
        return map;
    // The same faces as the triangulation: dead faces give no triangles.
    for (int f = 0; f < mesh->FaceCount(); ++f) {
        // A face of n corners gives n - 2 triangles: a quad followed by a triangle maps to 0, 0,
        // 1.
        const int degree = mesh->F(f).GetFlag(MN_DEAD) ? 0 : static_cast<int>(mesh->F(f).vtx.size());
        for (int k = 0; k < degree - 2; ++k)
            map.push_back(f);
    }
    return map;
}

Tab<Point3*> GetFaceVertexPositions(MNMesh* mesh, int face)
{
    Tab<Point3*> positions;
    if (!mesh || face < 0 || face >= mesh->FaceCount())
        return positions;
    for (int v : mesh->F(face).vtx) {
        if (v < 0 || v >= mesh->VertexCount())
            continue;
        // The table points at the mesh's own positions: writing through it moves the vertices, and
        // it must not outlive them.
        Point3* p = &mesh->P(v);
        positions.Append(1, &p);
    }
    return positions;
}

Point3 WeightedPointSum(const Tab<Point3*>& points, const Tab<float>& weights)
{
    Point3 sum;
    const int count = std::min(points.Count(), weights.Count());
    for (int i = 0; i < count; ++i) {
        // The weights are used as given, without being normalised. A null point adds nothing, and
        // its weight is not shared among the others.
        if (points[i])
            sum += *points[i] * weights[i];
    }
    return sum;
}

namespace {

bool HasEdgeTopology(const MNMesh* mesh)
{
    return mesh && mesh->GetFlag(MN_MESH_FILLED_IN) && mesh->EdgeCount() > 0;
}

} // namespace

BitArray* GetMapSeams(MNMesh* mesh, int channel)
{
    if (!HasEdgeTopology(mesh))
        return nullptr;
    // Flags left by an earlier call would be collected with the new ones, so they are cleared
    // first.
    mesh->ClearEFlags(MN_EDGE_MAP_SEAM);
    if (channel == 100)
        mesh->SetMapSeamFlags();
    else
        mesh->SetMapSeamFlags(channel);
    auto* seams = new BitArray();
    mesh->getEdgesByFlag(*seams, MN_EDGE_MAP_SEAM);
    return seams;
}

BitArray* GetSGBorders(MNMesh* mesh)
{
    if (!HasEdgeTopology(mesh))
        return nullptr;
    // The fence flag is only working space here: cleared before, so that old marks are not
    // collected, and after, so that none stay behind.
    mesh->ClearEFlags(MN_EDGE_SG_FENCE);
    mesh->FenceSmGroups();
    auto* borders = new BitArray();
    mesh->getEdgesByFlag(*borders, MN_EDGE_SG_FENCE);
    mesh->ClearEFlags(MN_EDGE_SG_FENCE);
    return borders;
}

void ClearEdgeFlags(MNMesh* mesh, DWORD flags)
{
    if (mesh)
        mesh->ClearEFlags(flags);
}

} // namespace Valdrune::Mesh
