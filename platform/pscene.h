// Stand-in host SDK: the scene as the modify panel and the selection show
// it. Nodes carry an object and a stack of modifiers; the modify panel edits
// one object or modifier at a time, at a sub-object level. Poly meshes keep
// real topology: edges are worked out from the faces, borders are the edges
// with one face, elements the sets of faces connected through vertices.
// The Editable Poly object, the Edit Poly modifier and the Unwrap UVW
// modifier answer the interfaces the plug-in asks them for. Only what the
// plug-ins call is declared here. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "pgeom.h"
#include "pmax.h"
#include "pplugin.h"

// ---- bit sets --------------------------------------------------------------
// A fixed-size set of bits; indices outside the size read as clear and are
// ignored when written.
class BitArray {
public:
    BitArray() = default;
    explicit BitArray(int size) { SetSize(size); }

    int GetSize() const { return static_cast<int>(m_bits.size()); }
    // Resizes; new bits are clear unless keep is false (then all are clear).
    void SetSize(int size, bool keep = true);
    void Set(int index, bool value = true);
    void Clear(int index) { Set(index, false); }
    void SetAll();
    void ClearAll();
    bool operator[](int index) const;
    // The number of set bits.
    int NumberSet() const;
    bool IsEmpty() const { return NumberSet() == 0; }
    // Union; the result has the larger size.
    BitArray& operator|=(const BitArray& other);
    bool operator==(const BitArray& other) const { return m_bits == other.m_bits; }

private:
    std::vector<bool> m_bits;
};

// ---- points ----------------------------------------------------------------
// Point3, Matrix3 and Ray are in pgeom.h (included above).

// ---- poly meshes -----------------------------------------------------------
// Flag bits of vertices, edges and faces.
constexpr DWORD MN_SEL = 1;  // selected
constexpr DWORD MN_DEAD = 2; // removed (kept in place until the mesh is compacted)

struct MNVert {
    Point3 p;
    DWORD flags = 0;
    bool GetFlag(DWORD flag) const { return (flags & flag) != 0; }
};

// An edge between two vertices; f2 is -1 for an edge with one face.
struct MNEdge {
    int v1 = -1;
    int v2 = -1;
    int f1 = -1;
    int f2 = -1;
    DWORD flags = 0;
    bool GetFlag(DWORD flag) const { return (flags & flag) != 0; }
};

// A face: its vertex loop and, once the edges are built, the edge between
// vtx[i] and vtx[i + 1] at edg[i].
struct MNFace {
    std::vector<int> vtx;
    std::vector<int> edg;
    DWORD flags = 0;
    DWORD smGroup = 0;  // smoothing groups, one bit each
    int material = 0;   // material id
    bool GetFlag(DWORD flag) const { return (flags & flag) != 0; }
};

// Edge flags that the mesh's own marking routines set (pmesh.cpp).
constexpr DWORD MN_EDGE_SG_FENCE = 0x200; // the faces on its sides share no smoothing group
constexpr DWORD MN_EDGE_MAP_SEAM = 0x400; // its ends have other map vertices on its two faces
// Mesh flag: the edges and their faces are worked out (always, for the
// stand-in's meshes, unless a caller clears it).
constexpr DWORD MN_MESH_FILLED_IN = 2;

// A map channel of a poly mesh: map vertices and, parallel to the mesh's
// faces, one loop of map-vertex indices per face.
struct MNMap {
    std::vector<Point3> v;
    std::vector<std::vector<int>> f;
};

class Mesh;
class MNFaceClusters;
class MNChamferData;
template <typename T>
class Tab;

// Edge flag: the edge was a hidden edge of the triangle mesh the poly mesh
// was made from (MakePolyMesh joins the faces across it).
constexpr DWORD MN_EDGE_INVIS = 0x100;

class MNMesh {
public:
    MNMesh() = default;
    // ---- from triangles, and cuts (pmnmeshops.cpp) ----
    // One triangle face per face of the mesh (with smoothing groups,
    // materials, selections and map channels); its hidden edges get
    // MN_EDGE_INVIS.
    explicit MNMesh(const Mesh& from);
    // Joins the triangles across hidden edges into polygons (the stand-in
    // has no degree limit and keeps collinear vertices whatever is asked).
    void MakePolyMesh(int maxDegree = 0, BOOL eliminateCollinear = TRUE);
    // Cuts the faces (only those with faceFlags when flaggedFacesOnly) along
    // the plane N . p = offset: a vertex within thresh of the plane lies on
    // it; split parts the two sides along the cut; remove deletes what lies
    // behind the plane (N . p < offset). The second form takes the host's
    // triangulation type as well. Every call is recorded.
    bool Slice(const Point3& N, float offset, float thresh, bool split, bool remove, bool flaggedFacesOnly = false,
               DWORD faceFlags = MN_SEL);
    bool Slice(const Point3& N, float offset, float thresh, bool split, bool remove, bool flaggedFacesOnly,
               DWORD faceFlags, int triangulationType);
    // Chooses the face's fan corner so that its thinnest triangle is as
    // wide as it can be; recorded (with the type in the second form).
    void RetriangulateFace(int face);
    void RetriangulateFace(int face, int triangulationType);
    // Moves every vertex through the transform.
    void Transform(const Matrix3& tm);

    int VertexCount() const { return static_cast<int>(m_verts.size()); }
    int EdgeCount() const { return static_cast<int>(m_edges.size()); }
    int FaceCount() const { return static_cast<int>(m_faces.size()); }
    const MNVert& V(int index) const { return m_verts.at(static_cast<std::size_t>(index)); }
    const MNEdge& E(int index) const { return m_edges.at(static_cast<std::size_t>(index)); }
    const MNFace& F(int index) const { return m_faces.at(static_cast<std::size_t>(index)); }

    // Building: vertices, then faces as loops of at least three distinct
    // vertex indices (a bad loop is refused with -1). Each face brings its
    // edges: one edge per pair of vertices that follow each other in some
    // face, with the faces on each side (an edge met by a third face keeps
    // the first two). Returns the new index.
    int AddVertex(const Point3& p);
    int AddFace(const std::vector<int>& loop);
    void Clear();

    void SetVertexFlags(int index, DWORD flags);
    void SetEdgeFlags(int index, DWORD flags);
    void SetFaceFlags(int index, DWORD flags);
    // The edge joining the two vertices, -1 when none.
    int FindEdge(int v1, int v2) const;

    // The selected vertices, edges or faces (MN_SEL set, MN_DEAD clear),
    // sized to the counts.
    void GetVertexSelection(BitArray& set) const;
    void GetEdgeSelection(BitArray& set) const;
    void GetFaceSelection(BitArray& set) const;

    // The whole open boundary loop that the edge belongs to, walked from
    // edge to edge along the faces' direction; empty (sized to the edge
    // count) when the edge has two faces, is dead or out of range.
    void BorderFromEdge(int edge, BitArray& set) const;
    // Every face connected to the face through shared vertices (its
    // element), dead faces left out; empty for a dead or unknown face.
    void ElementFromFace(int face, BitArray& set) const;

    // ---- geometry, flags and maps (pmesh.cpp) ----
    Point3& P(int index) { return m_verts.at(static_cast<std::size_t>(index)).p; }
    void SetFaceSmGroup(int face, DWORD smGroup);
    void SetFaceMaterial(int face, int material);
    bool GetFlag(DWORD flag) const { return (m_meshFlags & flag) != 0; }
    void SetFlag(DWORD flag, bool on = true) { m_meshFlags = on ? (m_meshFlags | flag) : (m_meshFlags & ~flag); }
    void ClearFlag(DWORD flag) { SetFlag(flag, false); }
    // Clears those bits on every edge.
    void ClearEFlags(DWORD flags);
    // The edges with any of the bits, sized to the edge count; false when
    // none has them.
    bool getEdgesByFlag(BitArray& set, DWORD flags) const;
    // Map channels 0 to MNum() - 1; a channel is supported when it has a
    // loop for every face. M gives null for a channel out of range.
    int MNum() const { return static_cast<int>(m_maps.size()); }
    void SetMapNum(int count);
    MNMap* M(int channel);
    const MNMap* M(int channel) const;
    bool MapSupported(int channel) const;
    // Marks with MN_EDGE_MAP_SEAM every edge with two faces whose ends meet
    // other map vertices on its two faces, in every supported channel or in
    // the one given.
    void SetMapSeamFlags();
    void SetMapSeamFlags(int channel);
    // Marks with MN_EDGE_SG_FENCE every edge with two faces that share no
    // smoothing group.
    void FenceSmGroups();
    // The triangles of every face (a fan from its first corner, degree - 2
    // each, in face order) into the triangle mesh, with smoothing groups,
    // materials, map channels and the face selection; the fan's inner edges
    // are hidden.
    void OutToTri(Mesh& out) const;
    // This mesh rebuilt from the triangle mesh: triangles joined across
    // hidden edges become one face when their outline is one loop.
    void SetFromTri(const Mesh& in);

    // ---- edits, flags and ray tests (ppolyops.cpp) ----
    // Clears those bits on every vertex / face.
    void ClearVFlags(DWORD flags);
    void ClearFFlags(DWORD flags);
    // The number of live edges at the vertex.
    int VertexEdgeCount(int vertex) const;
    // Joins the two faces of the edge into the first one (the second face
    // and the edge become dead); false for an edge with one face, a dead
    // edge or one whose faces are the same.
    bool RemoveEdge(int edge);
    // Takes out a vertex with exactly two live edges: its two edges become
    // one and the faces lose the corner; false otherwise.
    bool RemoveVertex(int vertex);
    // Drops the dead vertices, edges and faces and renumbers the rest
    // (flags and maps kept).
    void CollapseDeadStructs();
    // Sets (or clears) flTo on the elements of level slTo (1 vertices, 2
    // edges, 3 faces) that touch an element of level slFrom carrying any bit
    // of flFrom (all bits with ampersand). True when something was changed.
    bool PropegateComponentFlags(int slTo, DWORD flTo, int slFrom, DWORD flFrom, bool ampersand = false,
                                 bool set = true);
    // The first crossing of the ray (forward only) with a live face: the
    // ray parameter, the corner weights and the face.
    bool IntersectRay(const Ray& ray, float& at, Tab<float>& bary, int& face) const;
    // This mesh takes the parts of the other named by the channel bits
    // (the stand-in copies the whole mesh for any topology or geometry bit).
    void ShallowCopy(const MNMesh* from, DWORD channels);
    // Extrudes a cluster along a path of transforms (recorded; the
    // cluster's faces move through the last transform).
    bool ExtrudeFaceClusterAlongPath(Tab<Matrix3>& tms, MNFaceClusters& clusters, int cluster, bool align);
    // The extrusion direction of the clusters into the chamfer data: each
    // vertex of a cluster moves along its cluster's direction.
    void GetExtrudeDirection(MNChamferData* data, MNFaceClusters* clusters, Point3* clusterDir);

private:
    bool SliceWith(const Point3& N, float offset, float thresh, bool split, bool remove, bool flaggedFacesOnly,
                   DWORD faceFlags);
    void RetriangulateWith(int face);

    std::vector<MNVert> m_verts;
    std::vector<MNEdge> m_edges;
    std::vector<MNFace> m_faces;
    std::map<std::pair<int, int>, int> m_edgeIndex;
    std::vector<MNMap> m_maps;
    DWORD m_meshFlags = MN_MESH_FILLED_IN;
};

// ---- objects, modifiers, nodes ----------------------------------------------
class Interface_ID {
public:
    constexpr Interface_ID() = default;
    constexpr Interface_ID(DWORD a, DWORD b) : m_a(a), m_b(b) {}
    constexpr DWORD PartA() const { return m_a; }
    constexpr DWORD PartB() const { return m_b; }
    constexpr bool operator==(const Interface_ID& o) const { return m_a == o.m_a && m_b == o.m_b; }
    constexpr bool operator!=(const Interface_ID& o) const { return !(*this == o); }

private:
    DWORD m_a = 0;
    DWORD m_b = 0;
};

// What an object or modifier hands out when asked for an interface id.
class BaseInterface {
public:
    virtual ~BaseInterface() = default;
    virtual Interface_ID GetID() = 0;
};

// Flag of the animatable flags: the thing was deleted (a deleted node lives
// on for the undo list).
constexpr DWORD A_IS_DELETED = 0x4000;

class RemapDir;

// What every thing of the scene is: a class, flags and the interfaces it
// answers.
class IObjParam;

class ReferenceTarget {
public:
    virtual ~ReferenceTarget() = default;
    // The command panel starts and ends showing the thing's parameters; the
    // stand-in records both (pmodstack.cpp).
    virtual void BeginEditParams(IObjParam* ip, DWORD flags, ReferenceTarget* prev);
    virtual void EndEditParams(IObjParam* ip, DWORD flags, ReferenceTarget* next);
    virtual Class_ID ClassID() { return Class_ID(); }
    // A new copy that the caller owns; null for a thing that cannot be
    // copied (pobjects.cpp).
    virtual ReferenceTarget* Clone(RemapDir& remap);
    // Null when the thing does not answer that interface.
    virtual BaseInterface* GetInterface(Interface_ID id)
    {
        (void)id;
        return nullptr;
    }
    // The class's name, as the user sees it when localized.
    virtual void GetClassName(WStr& name, bool localized = true)
    {
        (void)localized;
        name = L"";
    }
    BOOL TestAFlag(DWORD mask) const { return (m_aflags & mask) != 0; }
    void SetAFlag(DWORD mask) { m_aflags |= mask; }
    void ClearAFlag(DWORD mask) { m_aflags &= ~mask; }

private:
    DWORD m_aflags = 0;
};

// An animation controller (a node's transform controller).
class Control : public ReferenceTarget {};

// Something the modify panel can edit: an object or a modifier.
class BaseObject : public ReferenceTarget {
public:
    Class_ID ClassID() override = 0;
};

struct ObjectState;

class Object : public BaseObject {
public:
    // The object at the bottom of a modifier pipeline; the object itself
    // for the stand-in's objects.
    virtual Object* FindBaseObject() { return this; }
    // ---- kinds and conversion (pobjects.cpp) ----
    // The super class: 16 for geometry, 2 to 4 for derived objects, 0 for
    // the plain stand-ins.
    virtual SClass_ID SuperClassID();
    // True for the class itself and the classes it derives from.
    virtual bool IsSubClassOf(Class_ID classId);
    virtual int CanConvertToType(Class_ID classId);
    // The object as that class: itself when it is one, else a new object
    // the caller deletes (DeleteThis); null when it cannot convert.
    virtual Object* ConvertToType(TimeValue t, Class_ID classId);
    // What the object is at the time once its pipeline ran.
    virtual ObjectState Eval(TimeValue t);
    virtual void DeleteThis() { delete this; }
};

class ModContext;
class INode;

class Modifier : public BaseObject {
public:
    // ---- the pipeline (pobjects.cpp) ----
    // Changes the object in the state in place (the state's object is the
    // pipeline's own copy); the context carries the modifier's local data
    // for this application. The stand-in's plain modifiers change nothing.
    virtual void ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node);
};

// The result of evaluating a node at a time: the object it ends up as.
struct ObjectState {
    Object* obj = nullptr;
};

// The interface id a node answers with itself.
constexpr Interface_ID NODE_INTERFACE(0x67b113ca, 0x34204b2b);

class INode : public ReferenceTarget, public BaseInterface {
public:
    Interface_ID GetID() override { return NODE_INTERFACE; }
    BaseInterface* GetInterface(Interface_ID id) override
    {
        return id == NODE_INTERFACE ? static_cast<BaseInterface*>(this) : ReferenceTarget::GetInterface(id);
    }
    // The transform controller; null for none.
    virtual Control* GetTMController() { return nullptr; }
    // The parent node (the scene's root for a top-level node); null for the
    // root and for a node taken out of the scene.
    virtual INode* GetParentNode() { return nullptr; }
    virtual const MCHAR* GetName() = 0;
    // The object at the bottom of the node's stack.
    virtual Object* GetObjectRef() = 0;
    // The evaluated object. The stand-in's modifiers keep the class of the
    // object they modify, so this is the object at the bottom of the stack,
    // evaluated (a derived object runs its own modifiers). The stand-in
    // evaluates hidden nodes like any other.
    virtual ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = FALSE) = 0;
    // The node's transform (identity until set); the object's transform is
    // the node's (no object offset).
    Matrix3 GetNodeTM(TimeValue t) const
    {
        (void)t;
        return m_nodeTM;
    }
    Matrix3 GetObjectTM(TimeValue t) const { return GetNodeTM(t); }
    void SetNodeTM(TimeValue t, const Matrix3& tm)
    {
        (void)t;
        m_nodeTM = tm;
    }
    virtual int NumModifiers() = 0;
    // Index 0 is the top of the stack.
    virtual Modifier* GetModifier(int index) = 0;
    virtual int Selected() = 0;

private:
    Matrix3 m_nodeTM;
};

// Class ids of the objects the plug-in tells apart.
constexpr Class_ID EDITABLE_POLY_CLASS_ID(0x1bf8338d, 0x192f6098);
constexpr Class_ID EDIT_POLY_CLASS_ID(0x79aa6e1d, 0x71a075b7);
constexpr Class_ID UNWRAP_UVW_CLASS_ID(0x02df2e3a, 0x72ba4e1f);
constexpr Class_ID POLYOBJ_CLASS_ID(0x5d21369a, 0);

// Interface ids.
constexpr Interface_ID EDITABLE_POLY_INTERFACE(0x092779, 0x634020);
constexpr Interface_ID EDIT_POLY_INTERFACE(0x405e217d, 0x049c2abc);
constexpr Interface_ID UNWRAP_INTERFACE(0x53b3409b, 0x18ff7ab9);
constexpr Interface_ID UNWRAP_INTERFACE2(0x53b3409b, 0x18ff7ad3);

// Sub-object levels of the poly objects.
constexpr int POLY_LEVEL_OBJECT = 0;
constexpr int POLY_LEVEL_VERTEX = 1;
constexpr int POLY_LEVEL_EDGE = 2;
constexpr int POLY_LEVEL_BORDER = 3;
constexpr int POLY_LEVEL_FACE = 4;
constexpr int POLY_LEVEL_ELEMENT = 5;

// The Editable Poly object's interface: its sub-object level and its mesh.
class EditablePolyInterface : public BaseInterface {
public:
    virtual int GetSelectionLevel() = 0;
    virtual MNMesh* GetMesh() = 0;

    // ---- edits (ppolyops.cpp): done on GetMesh() and recorded ----
    virtual void LocalDataChanged(DWORD parts);
    // A cut from the vertex to the point seen along projDir; the vertex it
    // ends at, or -1.
    virtual int EpfnCutVertex(int startv, Point3 destination, Point3 projDir);
    // A cut from the point on the face to the other point; the vertex it
    // ends at, or -1.
    virtual int EpfnCutFace(int f1, Point3 p1, Point3 p2, Point3 projDir);
    // The material-id (0) and smoothing-group (1) floaters.
    virtual bool FloaterVisible(int which);
    virtual void OpenFloater(int which);
    virtual void CloseFloater(int which);
    virtual HWND FloaterHWND(int which);
};

// The Edit Poly modifier's interface: its sub-object level and, for every
// node it is applied to, the mesh it holds for that node.
class EditPolyInterface : public BaseInterface {
public:
    virtual int GetSelectionLevel() = 0;
    // Null when the modifier is not applied to the node.
    virtual MNMesh* GetMeshOfNode(INode* node) = 0;
    // The modifier's output mesh for the node; a null node stands for the
    // first node the modifier is applied to. Null when there is none.
    virtual MNMesh* EpModGetOutputMesh(INode* node = nullptr) = 0;
    // The selection of the sub-objects a level works on (vertices for 1,
    // edges for 2 and 3, faces for 4 and 5; empty for 0) on the node's mesh
    // at the time; a null node stands for the first node the modifier is
    // applied to.
    virtual BitArray GetSelection(int level, TimeValue t, INode* node = nullptr) = 0;

    // ---- edits (ppolyops.cpp); the plain modifier records them ----
    virtual void EpModLocalDataChanged(DWORD parts);
    virtual void EpModCutStart(int level, int index, Point3 point, Point3 normal, INode* node = nullptr);
    virtual void EpModCutEnd(Point3 end, INode* node = nullptr);
    virtual void EpModCommit(TimeValue t);
    // The end vertex of the last cut; -1 before any.
    virtual int EpModGetLastCutEnd();
    // The number of vertices of the node's mesh (null: the first node).
    virtual int EpMeshGetNumVertices(INode* node = nullptr);
    virtual void EpModSetOperation(int operation);
    virtual int GetPolyOperationID();
    virtual bool FloaterVisible(int which);
    virtual void OpenFloater(int which);
    virtual void CloseFloater(int which);
    virtual HWND FloaterHWND(int which);
};

// The Unwrap UVW modifier's two interfaces: the texture sub-object level (0
// none, 1 vertices, 2 edges, 3 faces) and, per node, the selected texture
// vertices, edges and faces.
class UnwrapInterface : public BaseInterface {
public:
    virtual int GetTextureSubObjectLevel() = 0;
};

class UnwrapInterface2 : public BaseInterface {
public:
    virtual BitArray GetSelectedTextureVertices(INode* node) = 0;
    virtual BitArray GetSelectedTextureEdges(INode* node) = 0;
    virtual BitArray GetSelectedTextureFaces(INode* node) = 0;
};

// ---- the scene through the core interface ---------------------------------
// A null core interface gives null and 0.
// The object or modifier the modify panel edits now; null when it is empty.
BaseObject* GetCurEditObject(Interface* core);
// The selected nodes, in the order they were made.
int GetSelNodeCount(Interface* core);
INode* GetSelNode(Interface* core, int index);
// The node of that name (names compare ignoring case); null for none. A
// deleted node is not found.
INode* GetINodeByName(Interface* core, const MCHAR* name);
// Every node of the scene that is not deleted, in the order they were made.
std::vector<INode*> SceneNodesOf(Interface* core);
