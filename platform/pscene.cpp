// The simulated scene: bit sets, poly meshes with their topology, the
// objects and modifiers the plug-in tells apart, nodes, the selection and
// the modify panel.
#include <QString>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "pcontext.h"
#include "pfunctionpublish.h"
#include "pobjects.h"
#include "pscene.h"
#include "testcontrol_poly.h"
#include "testcontrol_scene.h"

// ---- BitArray ----------------------------------------------------------------
void BitArray::SetSize(int size, bool keep)
{
    if (size < 0)
        size = 0;
    // Without keep every bit starts false; with keep the old bits stay, and growth adds false bits
    // at the end. Shrinking drops the bits past the new size either way.
    if (!keep)
        m_bits.assign(static_cast<std::size_t>(size), false);
    else
        m_bits.resize(static_cast<std::size_t>(size), false);
}

// An index outside the set is ignored and never grows it, so the set must have its size before
// bits are written.
void BitArray::Set(int index, bool value)
{
    if (index >= 0 && index < GetSize())
        m_bits[static_cast<std::size_t>(index)] = value;
}

void BitArray::SetAll()
{
    std::fill(m_bits.begin(), m_bits.end(), true);
}

void BitArray::ClearAll()
{
    std::fill(m_bits.begin(), m_bits.end(), false);
}

// Reads outside the set give false, which lets callers test an index against a shorter set without
// checking its size first.
bool BitArray::operator[](int index) const
{
    return index >= 0 && index < GetSize() && m_bits[static_cast<std::size_t>(index)];
}

int BitArray::NumberSet() const
{
    return static_cast<int>(std::count(m_bits.begin(), m_bits.end(), true));
}

// Union by index: only the true bits of the other set are written, so its false bits clear nothing
// here and bits past its end stay as they are.
BitArray& BitArray::operator|=(const BitArray& other)
{
    if (other.GetSize() > GetSize())
        SetSize(other.GetSize());
    for (int i = 0; i < other.GetSize(); ++i) {
        if (other[i])
            Set(i);
    }
    return *this;
}

// ---- MNMesh ------------------------------------------------------------------
int MNMesh::AddVertex(const Point3& p)
{
    MNVert v;
    v.p = p;
    m_verts.push_back(v);
    return VertexCount() - 1;
}

// Adds a face from its vertex loop and returns its index, or -1 for fewer than three corners, an
// unknown vertex or a repeated one. All checks run before the first change, so a refused loop
// leaves the mesh untouched.
int MNMesh::AddFace(const std::vector<int>& loop)
{
    if (loop.size() < 3)
        return -1;
    std::set<int> distinct;
    for (int v : loop) {
        if (v < 0 || v >= VertexCount() || !distinct.insert(v).second)
            return -1;
    }
    // The index the face will have once it is pushed at the end; the edges below need it before
    // the face exists.
    const int face = FaceCount();
    MNFace f;
    f.vtx = loop;
    const std::size_t degree = loop.size();
    // Corner i and the next one form edge i, with the last corner wrapping to the first. So
    // f.edg[i] runs from f.vtx[i] to f.vtx[i + 1], which BorderFromEdge relies on.
    for (std::size_t i = 0; i < degree; ++i) {
        const int a = loop[i];
        const int b = loop[(i + 1) % degree];
        // The key is ordered by vertex number so both directions find one edge: a face walking 1
        // to 4 and its neighbour walking 4 to 1 both look up (1, 4).
        const std::pair<int, int> key(std::min(a, b), std::max(a, b));
        auto found = m_edgeIndex.find(key);
        int edge;
        if (found == m_edgeIndex.end()) {
            // v1 and v2 keep the direction of the first face that uses the edge; f2 is filled in
            // when a second face arrives.
            MNEdge e;
            e.v1 = a;
            e.v2 = b;
            e.f1 = face;
            m_edges.push_back(e);
            edge = EdgeCount() - 1;
            m_edgeIndex.emplace(key, edge);
        } else {
            edge = found->second;
            MNEdge& e = m_edges[static_cast<std::size_t>(edge)];
            // A third face on the same edge still lists the edge in its own loop, but the edge
            // goes on naming its first two faces.
            if (e.f2 < 0 && e.f1 != face)
                e.f2 = face;
        }
        f.edg.push_back(edge);
    }
    m_faces.push_back(std::move(f));
    return face;
}

void MNMesh::Clear()
{
    m_verts.clear();
    m_edges.clear();
    m_faces.clear();
    // The index has to go with the edges: a stale entry would make AddFace reach into the emptied
    // edge list.
    m_edgeIndex.clear();
    m_maps.clear();
}

// Replaces the whole flag word, as do the edge and face versions below. A caller that wants to
// change one flag must read the old flags and merge them, as SelectOnly does.
void MNMesh::SetVertexFlags(int index, DWORD flags)
{
    if (index >= 0 && index < VertexCount())
        m_verts[static_cast<std::size_t>(index)].flags = flags;
}

void MNMesh::SetEdgeFlags(int index, DWORD flags)
{
    if (index >= 0 && index < EdgeCount())
        m_edges[static_cast<std::size_t>(index)].flags = flags;
}

void MNMesh::SetFaceFlags(int index, DWORD flags)
{
    if (index >= 0 && index < FaceCount())
        m_faces[static_cast<std::size_t>(index)].flags = flags;
}

// The order of the two vertices does not matter, since the key is sorted the same way as in
// AddFace; -1 when no edge joins them.
int MNMesh::FindEdge(int v1, int v2) const
{
    auto found = m_edgeIndex.find(std::pair<int, int>(std::min(v1, v2), std::max(v1, v2)));
    return found == m_edgeIndex.end() ? -1 : found->second;
}

namespace {
// Shared by the vertex, edge and face selections. The set gets one bit per item, dead ones
// included, so a bit's index is the item's index; a dead item stays clear even if it is still
// flagged as selected.
template <typename Items>
void SelectionOf(const Items& items, BitArray& set)
{
    set.SetSize(static_cast<int>(items.size()), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].GetFlag(MN_SEL) && !items[i].GetFlag(MN_DEAD))
            set.Set(static_cast<int>(i));
    }
}
} // namespace

void MNMesh::GetVertexSelection(BitArray& set) const
{
    SelectionOf(m_verts, set);
}

void MNMesh::GetEdgeSelection(BitArray& set) const
{
    SelectionOf(m_edges, set);
}

void MNMesh::GetFaceSelection(BitArray& set) const
{
    SelectionOf(m_faces, set);
}

void MNMesh::BorderFromEdge(int edge, BitArray& set) const
{
    // Sized before the checks, so an edge that is out of range, dead or has two faces gives an
    // all-clear set of the full edge count rather than a stale one.
    set.SetSize(EdgeCount(), false);
    auto isBorder = [this](int e) {
        const MNEdge& x = m_edges[static_cast<std::size_t>(e)];
        return x.f1 >= 0 && x.f2 < 0 && !x.GetFlag(MN_DEAD);
    };
    if (edge < 0 || edge >= EdgeCount() || !isBorder(edge))
        return;
    // A border edge runs in its one face's direction; the loop goes on with
    // the border edge that starts where this one ends.
    auto endsOf = [this](int e, int& start, int& end) {
        // Finds the edge's place in its face's loop and reads its two ends from there, so they
        // follow the face's winding; v1 and v2 serve only if the face does not list the edge.
        const MNEdge& x = m_edges[static_cast<std::size_t>(e)];
        const MNFace& f = m_faces[static_cast<std::size_t>(x.f1)];
        for (std::size_t i = 0; i < f.edg.size(); ++i) {
            if (f.edg[i] == e) {
                start = f.vtx[i];
                end = f.vtx[(i + 1) % f.vtx.size()];
                return;
            }
        }
        start = x.v1;
        end = x.v2;
    };
    // Multimaps, because borders can touch at a vertex, and then several border edges start or end
    // there.
    std::multimap<int, int> byStart;
    std::multimap<int, int> byEnd;
    for (int e = 0; e < EdgeCount(); ++e) {
        if (!isBorder(e))
            continue;
        int s = 0, t = 0;
        endsOf(e, s, t);
        byStart.emplace(s, e);
        byEnd.emplace(t, e);
    }
    // Follows the chain from one edge, taking the first candidate not yet in the set. The set
    // doubles as the visited mark, and each step adds an edge, so the walk ends. On a lone quad 0,
    // 1, 3, 2 it goes from edge 0 to 1, 2 and 3, then finds edge 0 already set and stops.
    auto walk = [&set](const std::multimap<int, int>& next, int from, auto&& ends) {
        int e = from;
        for (;;) {
            int s = 0, t = 0;
            ends(e, s, t);
            int found = -1;
            auto range = next.equal_range(t);
            for (auto it = range.first; it != range.second; ++it) {
                if (!set[it->second]) {
                    found = it->second;
                    break;
                }
            }
            if (found < 0)
                return;
            set.Set(found);
            e = found;
        }
    };
    // The starting edge must be marked before the first walk, or a closed loop would come round
    // and take it again.
    set.Set(edge);
    walk(byStart, edge, endsOf);
    // An open chain (a vertex where the loop cannot go on) is walked back
    // from the start as well.
    walk(byEnd, edge, [&endsOf](int e, int& s, int& t) { endsOf(e, t, s); });
}

// Collects a face's element by flooding through shared vertices, so two faces that touch at a
// single corner belong to the same element.
void MNMesh::ElementFromFace(int face, BitArray& set) const
{
    set.SetSize(FaceCount(), false);
    if (face < 0 || face >= FaceCount() || m_faces[static_cast<std::size_t>(face)].GetFlag(MN_DEAD))
        return;
    // Built once as a lookup from vertex to living faces. Dead faces are left out here, so the
    // flood can neither select them nor pass through them.
    std::vector<std::vector<int>> facesOfVertex(static_cast<std::size_t>(VertexCount()));
    for (int f = 0; f < FaceCount(); ++f) {
        if (m_faces[static_cast<std::size_t>(f)].GetFlag(MN_DEAD))
            continue;
        for (int v : m_faces[static_cast<std::size_t>(f)].vtx)
            facesOfVertex[static_cast<std::size_t>(v)].push_back(f);
    }
    std::deque<int> open{face};
    set.Set(face);
    while (!open.empty()) {
        const int f = open.front();
        open.pop_front();
        for (int v : m_faces[static_cast<std::size_t>(f)].vtx) {
            for (int g : facesOfVertex[static_cast<std::size_t>(v)]) {
                // A face is marked when it is queued, not when it is taken out, so it enters the
                // queue once however many corners it shares.
                if (!set[g]) {
                    set.Set(g);
                    open.push_back(g);
                }
            }
        }
    }
}

// ---- objects, modifiers, nodes -----------------------------------------------
namespace {

class SceneNode;

// An Editable Poly is a poly object (it converts and evaluates as one).
class EditablePolyObject : public PolyObject, public EditablePolyInterface {
public:
    explicit EditablePolyObject(const MNMesh& mesh) : PolyObject(mesh) {}
    Class_ID ClassID() override { return EDITABLE_POLY_CLASS_ID; }
    ReferenceTarget* Clone(RemapDir& remap) override
    {
        (void)remap;
        // Built through the constructor so that m_Mesh binds to the copy's own mm; a member-wise
        // copy would leave the reference on the source's mesh. The copy is not added to the
        // scene's objects, so the scene does not own it.
        auto* copy = new EditablePolyObject(mm);
        copy->m_Level = m_Level;
        return copy;
    }
    BaseInterface* GetInterface(Interface_ID id) override
    {
        // The cast picks the interface base of the object, whose address can differ from the
        // object's own.
        return id == EDITABLE_POLY_INTERFACE ? static_cast<EditablePolyInterface*>(this) : nullptr;
    }
    void GetClassName(WStr& name, bool localized) override
    {
        (void)localized;
        name = L"Editable Poly";
    }
    Interface_ID GetID() override { return EDITABLE_POLY_INTERFACE; }
    int GetSelectionLevel() override { return m_Level; }
    MNMesh* GetMesh() override { return &mm; }

    MNMesh& m_Mesh = mm; // the poly object's own mesh
    int m_Level = 0;
};

// An object that has nothing but its class id, for cases where the code under test should find no
// poly interface.
class PlainObject : public Object {
public:
    explicit PlainObject(Class_ID id) : m_Id(id) {}
    Class_ID ClassID() override { return m_Id; }

private:
    Class_ID m_Id;
};

class PlainModifier : public Modifier {
public:
    explicit PlainModifier(Class_ID id) : m_Id(id) {}
    Class_ID ClassID() override { return m_Id; }

private:
    Class_ID m_Id;
};

// Borders share the edge flags and elements share the face flags, so those levels read the same
// selection as their base level. Any other level gives an empty set.
void SelectionOfLevel(const MNMesh& mesh, int level, BitArray& set)
{
    switch (level) {
    case POLY_LEVEL_VERTEX:
        mesh.GetVertexSelection(set);
        break;
    case POLY_LEVEL_EDGE:
    case POLY_LEVEL_BORDER:
        mesh.GetEdgeSelection(set);
        break;
    case POLY_LEVEL_FACE:
    case POLY_LEVEL_ELEMENT:
        mesh.GetFaceSelection(set);
        break;
    default:
        set.SetSize(0);
        break;
    }
}

class EditPolyModifier : public Modifier, public EditPolyInterface {
public:
    Class_ID ClassID() override { return EDIT_POLY_CLASS_ID; }
    BaseInterface* GetInterface(Interface_ID id) override
    {
        return id == EDIT_POLY_INTERFACE ? static_cast<EditPolyInterface*>(this) : nullptr;
    }
    Interface_ID GetID() override { return EDIT_POLY_INTERFACE; }
    int GetSelectionLevel() override { return m_Level; }
    MNMesh* GetMeshOfNode(INode* node) override
    {
        // The pointer goes into m_Meshes, so it holds only until ApplyModifier adds another node,
        // which may move the entries. Fetch it again after applying the modifier; null means the
        // modifier is not on that node.
        for (auto& entry : m_Meshes) {
            if (entry.first == node)
                return &entry.second;
        }
        return nullptr;
    }
    // With no node given, the mesh of the first node the modifier was applied to stands for all;
    // GetSelection follows the same rule.
    MNMesh* EpModGetOutputMesh(INode* node) override
    {
        if (node)
            return GetMeshOfNode(node);
        return m_Meshes.empty() ? nullptr : &m_Meshes.front().second;
    }
    BitArray GetSelection(int level, TimeValue t, INode* node) override
    {
        (void)t;
        BitArray set;
        MNMesh* mesh = node ? GetMeshOfNode(node) : (m_Meshes.empty() ? nullptr : &m_Meshes.front().second);
        if (mesh)
            SelectionOfLevel(*mesh, level, set);
        return set;
    }

    std::vector<std::pair<INode*, MNMesh>> m_Meshes;
    int m_Level = 0;
};

// The rectangle (x, y, width, height) that the channel-1 texture vertices
// of the faces span on the node's mesh as it reaches the modifier (its
// evaluated object: poly faces for a poly object, triangles otherwise);
// false when the mesh has no such channel or no set face has texture
// vertices.
bool TextureRectangleOfFaces(INode* node, const BitArray& faces, TimeValue t, float rect[4])
{
    // A SceneNode evaluates its object without running its modifier stack, so the coordinates come
    // from the base object.
    ObjectState state = node->EvalWorldState(t, TRUE);
    Object* object = state.obj;
    if (!object)
        return false;
    bool any = false;
    Point3 low(0, 0, 0);
    Point3 high(0, 0, 0);
    // The first coordinate seeds both corners; starting from the zero points would stretch the
    // rectangle to the origin. Coordinates (0.25, 0.5) and (0.75, 0.75) give low and high as they
    // are, and a rectangle of 0.25, 0.5, 0.5, 0.25.
    auto take = [&](const Point3& uv) {
        if (!any) {
            low = high = uv;
            any = true;
            return;
        }
        low.x = std::min(low.x, uv.x);
        low.y = std::min(low.y, uv.y);
        high.x = std::max(high.x, uv.x);
        high.y = std::max(high.y, uv.y);
    };
    if (object->IsSubClassOf(polyObjectClassID)) {
        const MNMesh& mesh = static_cast<PolyObject*>(object)->mm;
        const MNMap* map = mesh.M(1);
        if (!map)
            return false;
        // The face set, the mesh and the map may differ in length, so the loop stops at the
        // shortest of the three.
        const int count = std::min({faces.GetSize(), mesh.FaceCount(), static_cast<int>(map->f.size())});
        for (int f = 0; f < count; ++f) {
            if (!faces[f] || mesh.F(f).GetFlag(MN_DEAD))
                continue;
            for (int index : map->f[static_cast<std::size_t>(f)]) {
                if (index >= 0 && index < static_cast<int>(map->v.size()))
                    take(map->v[static_cast<std::size_t>(index)]);
            }
        }
    } else if (object->CanConvertToType(triObjectClassID)) {
        // An object that is already a triangle object is used directly; otherwise the conversion
        // may hand back a temporary one. Here the bits of the face set are read as triangle
        // indices.
        Object* converted = object->IsSubClassOf(triObjectClassID) ? object
                                                                   : object->ConvertToType(t, triObjectClassID);
        auto* tri = dynamic_cast<TriObject*>(converted);
        if (tri && tri->mesh.mapSupport(1)) {
            Mesh& mesh = tri->mesh;
            const TVFace* mapFaces = mesh.mapFaces(1);
            const Point3* uvs = mesh.mapVerts(1);
            const int uvCount = mesh.getNumMapVerts(1);
            const int count = std::min(faces.GetSize(), mesh.getNumFaces());
            for (int f = 0; f < count; ++f) {
                if (!faces[f])
                    continue;
                for (int corner = 0; corner < 3; ++corner) {
                    const int index = static_cast<int>(mapFaces[f].getTVert(corner));
                    if (index >= 0 && index < uvCount)
                        take(uvs[index]);
                }
            }
        }
        // Frees the temporary only, never the node's own object. It has to come after the loop,
        // since the map faces and vertices belong to its mesh; the corners were copied by value.
        if (converted && converted != object)
            converted->DeleteThis();
    }
    if (!any)
        return false;
    // Written only on success, so the caller's array is untouched when the function returns false.
    rect[0] = low.x;
    rect[1] = low.y;
    rect[2] = high.x - low.x;
    rect[3] = high.y - low.y;
    return true;
}

// The Unwrap modifier's second interface is also a published interface (as
// the host's is): function 114 writes the rectangle of a face set's
// texture vertices for a node the modifier is applied to.
class UnwrapModifier : public Modifier, public UnwrapInterface, public UnwrapInterface2, public FPInterface {
public:
    static constexpr FunctionID kSelectionBounds = 114;
    explicit UnwrapModifier(bool second) : m_Second(second) {}
    // The published functions of the stand-in have no descriptor of their
    // own; they are reached from the modifier only.
    FPInterfaceDesc* GetDesc() override { return nullptr; }
    Class_ID ClassID() override { return UNWRAP_UVW_CLASS_ID; }
    BaseInterface* GetInterface(Interface_ID id) override
    {
        // Each cast selects one of the several interface bases, so the two ids hand out different
        // pointers. A modifier made without the second interface answers null for it, and its
        // function 114 is unknown too.
        if (id == UNWRAP_INTERFACE)
            return static_cast<UnwrapInterface*>(this);
        if (id == UNWRAP_INTERFACE2 && m_Second)
            return static_cast<UnwrapInterface2*>(this);
        return nullptr;
    }
    // Both interfaces share this; each is told apart by the pointer handed out.
    Interface_ID GetID() override { return UNWRAP_INTERFACE; }
    int GetTextureSubObjectLevel() override { return m_Level; }
    BitArray GetSelectedTextureVertices(INode* node) override { return Of(node).vertices; }
    BitArray GetSelectedTextureEdges(INode* node) override { return Of(node).edges; }
    BitArray GetSelectedTextureFaces(INode* node) override { return Of(node).faces; }

    struct Selection {
        BitArray vertices;
        BitArray edges;
        BitArray faces;
    };
    // Looks up without inserting: an entry in m_Selections is what tells the dispatcher that the
    // modifier is on a node, so a mere query must not create one. An unknown node gets three empty
    // sets.
    Selection Of(INode* node) const
    {
        auto found = m_Selections.find(node);
        return found == m_Selections.end() ? Selection() : found->second;
    }

    std::map<INode*, Selection> m_Selections;
    int m_Level = 0;
    bool m_Second;

protected:
    // Function 114 (faces, x, y, width, height by reference, node): 1 when
    // the rectangle was written, 0 when the arguments are not of those
    // types, the node is not one the modifier is applied to or the faces
    // have no texture vertices. Other ids: no such function.
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override
    {
        (void)result;
        if (fid != kSelectionBounds || !m_Second)
            return FPS_NO_SUCH_FUNCTION;
        // The argument order is fixed: the face set first, four float references next, the node
        // last. Everything is checked before the first write, so a refused call leaves the four
        // floats as they were.
        const FPValue& faces = p->params[0];
        FPValue* out[4] = {&p->params[1], &p->params[2], &p->params[3], &p->params[4]};
        const FPValue& node = p->params[5];
        if (faces.type != TYPE_BITARRAY || !faces.ptr || node.type != TYPE_INODE)
            return 0;
        for (FPValue* value : out) {
            if (value->type != (TYPE_FLOAT | TYPE_BY_REF) || !value->ptr)
                return 0;
        }
        auto* target = static_cast<INode*>(node.ptr);
        // Only the pointer value is compared with the map's keys, so the node is not dereferenced
        // until it is known to be one the modifier holds.
        if (!target || m_Selections.find(target) == m_Selections.end())
            return 0;
        // Filled locally first, then copied out through the references once the whole rectangle is
        // known.
        float rect[4];
        if (!TextureRectangleOfFaces(target, *static_cast<const BitArray*>(faces.ptr), t, rect))
            return 0;
        for (int k = 0; k < 4; ++k)
            *static_cast<float*>(out[k]->ptr) = rect[k];
        return FPS_OK;
    }
};

// Declared ahead because SceneNode names the root as its parent, while the root is itself a
// SceneNode.
INode* SceneRoot();

class SceneNode : public INode {
public:
    SceneNode(const std::wstring& name, Object* object) : m_Name(name), m_Object(object) {}
    Control* GetTMController() override { return &m_Transform; }
    // A deleted node has no parent, which is how a caller holding its pointer can tell that it has
    // left the scene.
    INode* GetParentNode() override { return m_Detached ? nullptr : SceneRoot(); }
    const MCHAR* GetName() override { return m_Name.c_str(); }
    Object* GetObjectRef() override { return m_Object; }
    ObjectState EvalWorldState(TimeValue t, BOOL evalHidden) override
    {
        (void)evalHidden;
        return m_Object ? m_Object->Eval(t) : ObjectState();
    }
    int NumModifiers() override { return static_cast<int>(m_Stack.size()); }
    Modifier* GetModifier(int index) override
    {
        return index >= 0 && index < NumModifiers() ? m_Stack[static_cast<std::size_t>(index)] : nullptr;
    }
    int Selected() override { return m_Selected ? 1 : 0; }

    std::wstring m_Name;
    // Not owned, like the modifiers in the stack; Scene::objects keeps those the scene made alive.
    Object* m_Object;
    std::vector<Modifier*> m_Stack; // top first
    bool m_Selected = false;
    bool m_Detached = false; // taken out of the scene (deleted)
    Control m_Transform;
};

// The scene's root node: the parent of every top-level node.
INode* SceneRoot()
{
    static SceneNode root(L"Scene Root", nullptr);
    // Keeps the root from naming itself as its parent, which would make a walk up the hierarchy
    // endless. The root is not in Scene::nodes, so searches over the scene's nodes do not return
    // it.
    root.m_Detached = true;
    return &root;
}

// Owns the objects, modifiers and nodes made through the test control. Nodes hold bare pointers
// into objects; being declared after them, they are destroyed first.
struct Scene {
    std::vector<std::unique_ptr<BaseObject>> objects;
    std::vector<std::unique_ptr<SceneNode>> nodes;
    BaseObject* panel = nullptr;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Compares addresses only, so null, the root or a pointer from elsewhere gives null without being
// dereferenced. Deleted nodes are still found, since they stay in the list.
SceneNode* AsSceneNode(INode* node)
{
    for (auto& owned : TheScene().nodes) {
        if (owned.get() == node)
            return owned.get();
    }
    return nullptr;
}

bool IsSceneObject(BaseObject* object)
{
    for (auto& owned : TheScene().objects) {
        if (owned.get() == object)
            return true;
    }
    return false;
}

// Takes ownership and returns the pointer with its own type, read before the move empties the
// unique_ptr.
template <typename T>
T* Own(std::unique_ptr<T> object)
{
    T* raw = object.get();
    TheScene().objects.push_back(std::move(object));
    return raw;
}

// In the order the nodes were added to the scene, not the order they were selected; GetSelNode's
// index counts in this order.
std::vector<SceneNode*> SelectedNodes()
{
    std::vector<SceneNode*> nodes;
    for (auto& node : TheScene().nodes) {
        if (node->m_Selected)
            nodes.push_back(node.get());
    }
    return nodes;
}

// The host program's context panel, when the scene follows it.
bool followPanel = false;
bool panelShown = false;
platform::HostContext shownContext;

// Compares the four fields ShowHostContext builds the scene from; equal contexts would produce the
// same scene.
bool SameContext(const platform::HostContext& a, const platform::HostContext& b)
{
    return a.object == b.object && a.level == b.level && a.selectionCount == b.selectionCount &&
           a.selectedNodes == b.selectedNodes;
}

void FollowPanel()
{
    if (!followPanel)
        return;
    const platform::HostContext context = platform::CurrentHostContext();
    // A rebuild destroys every node and object, so it happens only when the context has changed.
    // Otherwise a GetSelNodeCount followed by GetSelNode calls would invalidate the node returned
    // by each previous call.
    if (panelShown && SameContext(context, shownContext))
        return;
    panelShown = true;
    shownContext = context;
    platform::test::ShowHostContext(context);
}

} // namespace

BaseObject* GetCurEditObject(Interface* core)
{
    // Must run before the panel object is read, because it may replace the whole scene. The two
    // selection queries below start with it for the same reason.
    FollowPanel();
    return core ? TheScene().panel : nullptr;
}

int GetSelNodeCount(Interface* core)
{
    FollowPanel();
    return core ? static_cast<int>(SelectedNodes().size()) : 0;
}

INode* GetSelNode(Interface* core, int index)
{
    FollowPanel();
    if (!core)
        return nullptr;
    const std::vector<SceneNode*> nodes = SelectedNodes();
    // Valid indices run from 0 to GetSelNodeCount minus 1; others give null.
    return index >= 0 && index < static_cast<int>(nodes.size()) ? nodes[static_cast<std::size_t>(index)] : nullptr;
}

INode* GetINodeByName(Interface* core, const MCHAR* name)
{
    if (!core || !name)
        return nullptr;
    const QString wanted = QString::fromWCharArray(name);
    // Names are compared without regard to case, and the first match in creation order wins.
    // Deleted nodes are still in the list and have to be skipped by their flag.
    for (auto& node : TheScene().nodes) {
        if (!node->TestAFlag(A_IS_DELETED) &&
            QString::fromStdWString(node->m_Name).compare(wanted, Qt::CaseInsensitive) == 0)
            return node.get();
    }
    return nullptr;
}

std::vector<INode*> SceneNodesOf(Interface* core)
{
    std::vector<INode*> found;
    if (!core)
        return found;
    for (auto& node : TheScene().nodes) {
        if (!node->TestAFlag(A_IS_DELETED))
            found.push_back(node.get());
    }
    return found;
}

// ---- test control --------------------------------------------------------------
namespace platform::test {

void DeleteNode(INode* node)
{
    SceneNode* target = AsSceneNode(node);
    if (!target)
        return;
    // The node is flagged, not erased, so pointers held by the code under test remain valid until
    // ResetScene. It is deselected as well, because SelectedNodes looks at the selection mark and
    // not at the deleted flag.
    target->SetAFlag(A_IS_DELETED);
    target->m_Detached = true;
    target->m_Selected = false;
}

void FollowHostContextPanel(bool follow)
{
    followPanel = follow;
    // Forgets what was shown, so the next query while following rebuilds the scene even if the
    // context is the same as before.
    panelShown = false;
}

void ResetScene()
{
    Scene& scene = TheScene();
    // The panel pointer and the nodes refer to the objects, so they go first. Every pointer handed
    // out by the functions below is dangling after this.
    scene.panel = nullptr;
    scene.nodes.clear();
    scene.objects.clear();
}

Object* NewEditablePoly(const MNMesh& mesh)
{
    // The scene owns the result until ResetScene, so the caller must not delete it; the same holds
    // for the other factories here.
    return Own(std::make_unique<EditablePolyObject>(mesh));
}

Object* NewPlainObject(Class_ID classId)
{
    return Own(std::make_unique<PlainObject>(classId));
}

Modifier* NewEditPolyModifier()
{
    return Own(std::make_unique<EditPolyModifier>());
}

Modifier* NewUnwrapModifier(bool withSecondInterface)
{
    return Own(std::make_unique<UnwrapModifier>(withSecondInterface));
}

Modifier* NewPlainModifier(Class_ID classId)
{
    return Own(std::make_unique<PlainModifier>(classId));
}

INode* AddNode(const std::wstring& name, Object* object)
{
    auto node = std::make_unique<SceneNode>(name, object);
    SceneNode* raw = node.get();
    TheScene().nodes.push_back(std::move(node));
    return raw;
}

void ApplyModifier(INode* node, Modifier* modifier)
{
    SceneNode* target = AsSceneNode(node);
    // The node must belong to the scene. The modifier may be one the scene owns or an Edit Poly
    // with local data made elsewhere, which is only put on the stack and not owned.
    if (!target || !modifier || (!IsSceneObject(modifier) && !IsEditPolyWithLocalData(modifier)))
        return;
    // The stack is kept top first, so the newest modifier gets index 0.
    target->m_Stack.insert(target->m_Stack.begin(), modifier);
    if (auto* editPoly = dynamic_cast<EditPolyModifier*>(modifier)) {
        // The modifier works on its own copy of the node's Editable Poly mesh, taken now; later
        // changes to the base object do not reach it. A node with any other object starts with an
        // empty mesh.
        MNMesh start;
        if (auto* poly = dynamic_cast<EditablePolyObject*>(target->m_Object))
            start = poly->m_Mesh;
        editPoly->m_Meshes.emplace_back(target, start);
    } else if (auto* unwrap = dynamic_cast<UnwrapModifier*>(modifier)) {
        // The empty entry registers the node with the modifier, which function 114 requires, and
        // applying it again clears the node's selection.
        unwrap->m_Selections[target] = UnwrapModifier::Selection();
    }
}

void SetNodeSelected(INode* node, bool selected)
{
    if (SceneNode* target = AsSceneNode(node))
        target->m_Selected = selected;
}

void ClearNodeSelection()
{
    for (auto& node : TheScene().nodes)
        node->m_Selected = false;
}

void SetModifyPanelObject(BaseObject* object)
{
    TheScene().panel = object;
}

void SetSubObjectLevel(BaseObject* object, int level)
{
    // Objects of any other class are silently ignored, so ShowHostContext can call this for a
    // plain object too. The level is stored without a range check.
    if (auto* poly = dynamic_cast<EditablePolyObject*>(object))
        poly->m_Level = level;
    else if (auto* editPoly = dynamic_cast<EditPolyModifier*>(object))
        editPoly->m_Level = level;
    else if (auto* unwrap = dynamic_cast<UnwrapModifier*>(object))
        unwrap->m_Level = level;
}

MNMesh* MeshOf(BaseObject* object, INode* node)
{
    // An Editable Poly has a single mesh, so the node matters only for an Edit Poly, which keeps
    // one per node.
    if (auto* poly = dynamic_cast<EditablePolyObject*>(object))
        return &poly->m_Mesh;
    if (auto* editPoly = dynamic_cast<EditPolyModifier*>(object))
        return editPoly->GetMeshOfNode(node);
    return nullptr;
}

void SetUnwrapSelection(Modifier* unwrap, INode* node, const BitArray& vertices, const BitArray& edges,
                        const BitArray& faces)
{
    auto* target = dynamic_cast<UnwrapModifier*>(unwrap);
    if (!target || !AsSceneNode(node))
        return;
    // Replaces all three sets at once; a set that should survive has to be passed in again.
    target->m_Selections[node] = UnwrapModifier::Selection{vertices, edges, faces};
}

MNMesh MakeGrid(int columns, int rows)
{
    MNMesh mesh;
    // At least one cell each way, so zero or negative sizes still give one quad.
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x)
            mesh.AddVertex(Point3(float(x), float(y), 0.0f));
    }
    // A row holds columns + 1 vertices. With 2 columns and 1 row the faces are 0, 1, 4, 3 and 1,
    // 2, 5, 4: all wind the same way, so the shared edge runs 1 to 4 in one and 4 to 1 in the
    // other, and border edges chain end to start.
    auto at = [columns](int x, int y) { return y * (columns + 1) + x; };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x)
            mesh.AddFace({at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
    }
    return mesh;
}

MNMesh MakeBox()
{
    MNMesh mesh;
    // The bits of the index are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z, so vertex 5
    // lies at (1, 0, 1). The six loops share 12 edges with two faces each, so the box has no
    // border.
    for (int i = 0; i < 8; ++i)
        mesh.AddVertex(Point3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    // Outward loops of the six sides.
    mesh.AddFace({0, 2, 3, 1});
    mesh.AddFace({4, 5, 7, 6});
    mesh.AddFace({0, 1, 5, 4});
    mesh.AddFace({2, 6, 7, 3});
    mesh.AddFace({0, 4, 6, 2});
    mesh.AddFace({1, 3, 7, 5});
    return mesh;
}

void AppendMesh(MNMesh& mesh, const MNMesh& other)
{
    // Taken before any vertex is added, as the offset for the appended loops: with 8 vertices
    // present, a loop 0, 1, 3, 2 becomes 8, 9, 11, 10. Nothing is welded, so the appended faces
    // form separate elements. Only positions and loops are carried over, not flags or maps.
    const int base = mesh.VertexCount();
    for (int v = 0; v < other.VertexCount(); ++v)
        mesh.AddVertex(other.V(v).p + Point3(0.0f, 0.0f, 10.0f));
    for (int f = 0; f < other.FaceCount(); ++f) {
        std::vector<int> loop = other.F(f).vtx;
        for (int& v : loop)
            v += base;
        mesh.AddFace(loop);
    }
}

namespace {
// Makes the listed items the whole selection: every item loses MN_SEL and the listed ones get it
// back, with all other flags kept. Repeated indices count once, and indices outside the mesh match
// no item.
template <typename Count, typename SetFlags, typename Flags>
void SelectOnly(const std::vector<int>& indices, Count count, Flags flags, SetFlags set)
{
    const std::set<int> chosen(indices.begin(), indices.end());
    for (int i = 0; i < count; ++i) {
        const DWORD kept = flags(i) & ~MN_SEL;
        set(i, chosen.count(i) ? (kept | MN_SEL) : kept);
    }
}
} // namespace

void SelectVertices(MNMesh& mesh, const std::vector<int>& indices)
{
    SelectOnly(
        indices, mesh.VertexCount(), [&mesh](int i) { return mesh.V(i).flags; },
        [&mesh](int i, DWORD f) { mesh.SetVertexFlags(i, f); });
}

void SelectEdges(MNMesh& mesh, const std::vector<int>& indices)
{
    SelectOnly(
        indices, mesh.EdgeCount(), [&mesh](int i) { return mesh.E(i).flags; },
        [&mesh](int i, DWORD f) { mesh.SetEdgeFlags(i, f); });
}

void SelectFaces(MNMesh& mesh, const std::vector<int>& indices)
{
    SelectOnly(
        indices, mesh.FaceCount(), [&mesh](int i) { return mesh.F(i).flags; },
        [&mesh](int i, DWORD f) { mesh.SetFaceFlags(i, f); });
}

namespace {

// count + 1 separate quads; count sub-objects of the level selected.
MNMesh QuadsWithSelection(int level, int count)
{
    MNMesh mesh;
    // The extra quad keeps the mesh from being empty at count 0 and leaves something unselected at
    // any count.
    const int quads = count + 1;
    for (int q = 0; q < quads; ++q) {
        const int base = mesh.VertexCount();
        // Quads are one unit wide and start two apart, and each has its own four vertices, so
        // every quad is an element with a single closed border.
        const float x = float(q) * 2.0f;
        mesh.AddVertex(Point3(x, 0, 0));
        mesh.AddVertex(Point3(x + 1, 0, 0));
        mesh.AddVertex(Point3(x + 1, 1, 0));
        mesh.AddVertex(Point3(x, 1, 0));
        mesh.AddFace({base, base + 1, base + 2, base + 3});
    }
    std::vector<int> first;
    for (int i = 0; i < count; ++i)
        first.push_back(i);
    switch (level) {
    case POLY_LEVEL_VERTEX:
        SelectVertices(mesh, first);
        break;
    case POLY_LEVEL_EDGE:
        SelectEdges(mesh, first);
        break;
    case POLY_LEVEL_BORDER: {
        // One edge of each of the first quads: every one is a border of its own.
        std::vector<int> edges;
        // Quad q owns edges 4q to 4q + 3, so a count of 3 selects edges 0, 4 and 8. The first
        // three edges, as the edge level takes them, would all lie on one border.
        for (int q = 0; q < count; ++q)
            edges.push_back(mesh.F(q).edg.front());
        SelectEdges(mesh, edges);
        break;
    }
    case POLY_LEVEL_FACE:
    case POLY_LEVEL_ELEMENT:
        SelectFaces(mesh, first);
        break;
    default:
        break;
    }
    return mesh;
}

BitArray FirstBits(int count)
{
    // One bit more than the count, left clear, so the set is never empty or fully set: a count of
    // 3 gives four bits with 0 to 2 set.
    BitArray bits(count + 1);
    for (int i = 0; i < count; ++i)
        bits.Set(i);
    return bits;
}

} // namespace

void ShowHostContext(const platform::HostContext& context)
{
    // Starts from an empty scene, so all earlier node, object and modifier pointers are invalid
    // after this call.
    ResetScene();
    const int count = std::max(context.selectionCount, 0);
    // Anything shown in the panel needs a node to sit on, so the count is raised to at least one
    // there; the cases below take nodes.front() without checking. Negative counts become zero.
    const int nodeCount =
        context.object == platform::PanelObject::Nothing ? std::max(context.selectedNodes, 0)
                                                         : std::max(context.selectedNodes, 1);
    std::vector<INode*> nodes;
    const bool poly = context.object == platform::PanelObject::EditablePoly ||
                      context.object == platform::PanelObject::EditPoly ||
                      context.object == platform::PanelObject::UnwrapUVW;
    for (int i = 0; i < nodeCount; ++i) {
        // Only the first node of an Editable Poly context carries the selection. The others get a
        // single unselected quad, so the selection total over the nodes equals the requested
        // count.
        const MNMesh mesh = (context.object == platform::PanelObject::EditablePoly && i == 0)
                                ? QuadsWithSelection(context.level, count)
                                : QuadsWithSelection(0, 0);
        Object* object = poly ? NewEditablePoly(mesh) : NewPlainObject();
        INode* node = AddNode(L"Node" + std::to_wstring(i + 1), object);
        SetNodeSelected(node, true);
        nodes.push_back(node);
    }
    switch (context.object) {
    case platform::PanelObject::Nothing:
        break;
    case platform::PanelObject::NoModifier:
    case platform::PanelObject::EditablePoly: {
        // With no modifier, the panel shows the first node's base object itself.
        BaseObject* object = nodes.front()->GetObjectRef();
        SetSubObjectLevel(object, context.level);
        SetModifyPanelObject(object);
        break;
    }
    case platform::PanelObject::EditPoly: {
        Modifier* modifier = NewEditPolyModifier();
        for (INode* node : nodes)
            ApplyModifier(node, modifier);
        // The selection goes into the modifier's mesh for the first node, replacing the copy
        // ApplyModifier took, while the base object stays unselected. The mesh is looked up after
        // all nodes are applied, since adding nodes can move it.
        if (MNMesh* mesh = MeshOf(modifier, nodes.front()))
            *mesh = QuadsWithSelection(context.level, count);
        SetSubObjectLevel(modifier, context.level);
        SetModifyPanelObject(modifier);
        break;
    }
    case platform::PanelObject::UnwrapUVW: {
        Modifier* modifier = NewUnwrapModifier();
        for (INode* node : nodes)
            ApplyModifier(node, modifier);
        // Stands in for the sets of the levels not shown: one clear bit, so nothing counts as
        // selected there.
        const BitArray none(1);
        // Levels 1, 2 and 3 put the count into vertices, edges and faces in turn; at any other
        // level all three sets stay clear. The other nodes keep the empty sets from ApplyModifier.
        SetUnwrapSelection(modifier, nodes.front(), context.level == 1 ? FirstBits(count) : none,
                           context.level == 2 ? FirstBits(count) : none,
                           context.level == 3 ? FirstBits(count) : none);
        SetSubObjectLevel(modifier, context.level);
        SetModifyPanelObject(modifier);
        break;
    }
    }
}

} // namespace platform::test
