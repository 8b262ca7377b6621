// The poly editing stand-ins: mesh edits and ray tests, Edit Poly local
// data and the Edit Poly modifier that keeps it, temporary mesh data, face
// clusters, the mesh interfaces, the dialog status, floaters and the
// cursor.
#include "ppolyops.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include "pmax_internal.h"
#include "testcontrol_poly.h"

namespace {

using platform::test::PolyCall;

// The log shared by the whole file. As a function-local static it is made on first use, so it
// exists even for a call made during static initialisation.
std::vector<PolyCall>& Calls()
{
    static std::vector<PolyCall> calls;
    return calls;
}

// Appends one call to the log. who is stored as a bare address for comparing and is not followed
// here, so an entry may outlive the object it names.
void Record(const wchar_t* what, const void* who, int a = 0, int b = 0, Point3 p1 = Point3(), Point3 p2 = Point3(),
            Point3 p3 = Point3(), int result = 0)
{
    PolyCall call;
    call.what = what;
    call.who = who;
    call.a = a;
    call.b = b;
    call.p1 = p1;
    call.p2 = p2;
    call.p3 = p3;
    call.result = result;
    Calls().push_back(call);
}

// What is remembered for one interface object: floater 0 is the Material IDs window and 1 the
// Smoothing Groups window, null until first opened. A lastCutEnd of -1 means no vertex came from a
// cut.
struct EditState {
    HWND floaters[2] = {nullptr, nullptr};
    int lastCutEnd = -1;
    int operation = 0;
};

// Keyed by the address of the interface object. Entries appear on first use through operator[] and
// stay until ResetPolyOps clears the map.
std::map<const void*, EditState>& States()
{
    static std::map<const void*, EditState> states;
    return states;
}

// A closed floater still has a window, so having a handle is not enough and visibility is asked as
// well. An index other than 0 or 1 is false.
bool FloaterVisibleOf(const void* who, int which)
{
    if (which < 0 || which > 1)
        return false;
    HWND w = States()[who].floaters[which];
    return w && IsWindowVisible(w);
}

// The window is made on the first opening and shown again on later ones, so its handle stays the
// same through closing and reopening. An index other than 0 or 1 does nothing and is not recorded.
void OpenFloaterOf(const void* who, int which)
{
    if (which < 0 || which > 1)
        return;
    HWND& w = States()[who].floaters[which];
    if (!w) {
        w = platform::CreateStandInWindow(L"PolyFloater", which == 0 ? L"Material IDs" : L"Smoothing Groups", nullptr);
        SetWindowPos(w, nullptr, 100, 100, 200, 300, 0);
    }
    ShowWindow(w, SW_SHOW);
    Record(L"OpenFloater", who, which);
}

// Hides the window but does not destroy it; ResetPolyOps does that. The call is recorded even when
// the floater was never opened.
void CloseFloaterOf(const void* who, int which)
{
    if (which < 0 || which > 1)
        return;
    if (HWND w = States()[who].floaters[which])
        ShowWindow(w, SW_HIDE);
    Record(L"CloseFloater", who, which);
}

// The handle of a hidden floater is returned too; null means it was never opened or the index is
// neither 0 nor 1.
HWND FloaterHWNDOf(const void* who, int which)
{
    return which == 0 || which == 1 ? States()[who].floaters[which] : nullptr;
}

// The sum has twice the face's area as its length. For the square (0,0,0), (1,0,0), (1,1,0),
// (0,1,0) only the third side adds to z, (1 - 0) * (1 + 1) = 2, and dividing by the length 2 gives
// (0,0,1). A face without area keeps its zero sum, which avoids dividing by zero.
Point3 FaceNormal(const MNMesh& mesh, int f)
{
    // Newell's method over the loop.
    Point3 n;
    const std::vector<int>& vtx = mesh.F(f).vtx;
    for (std::size_t k = 0; k < vtx.size(); ++k) {
        const Point3& a = mesh.V(vtx[k]).p;
        const Point3& b = mesh.V(vtx[(k + 1) % vtx.size()]).p;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const float len = Length(n);
    return len > 0 ? n / len : n;
}

// The plain average of the corners, so closely spaced corners pull it towards them. A face without
// corners skips the division.
Point3 FaceCentre(const MNMesh& mesh, int f)
{
    Point3 c;
    const std::vector<int>& vtx = mesh.F(f).vtx;
    for (int v : vtx)
        c += mesh.V(v).p;
    return vtx.empty() ? c : c / static_cast<float>(vtx.size());
}

// The range is tested before the face is read, so callers may pass the -1 that stands for the
// missing second face of a border edge.
bool Live(const MNMesh& mesh, int f)
{
    return f >= 0 && f < mesh.FaceCount() && !mesh.F(f).GetFlag(MN_DEAD);
}

// The transform offsets of the operation data, read through its saved form
// (chunk 4803 the count, 4804 the offsets).
std::vector<Point3> OffsetsOf(LocalPolyOpData* data)
{
    std::vector<Point3> offsets;
    // Other operations have no transform offsets, and the empty result makes Evaluate leave each
    // vertex where it is.
    if (!data || data->OpID() != ep_op_transform)
        return offsets;
    platform::MemorySave save;
    if (data->Save(&save) != IO_OK)
        return offsets;
    platform::MemoryLoad load(save.Bytes());
    int count = 0;
    // The count chunk has to come before the offsets chunk, because the offsets are accepted only
    // when count is already positive and the chunk is long enough. Each offset is three 4-byte
    // floats, so a count of 2 needs at least 24 bytes; a shorter chunk is passed over.
    while (load.OpenChunk() == IO_OK) {
        ULONG read = 0;
        if (load.CurChunkID() == 4803) {
            load.Read(&count, 4, &read);
        } else if (load.CurChunkID() == 4804 && count > 0 &&
                   load.CurChunkLength() >= static_cast<ULONG>(count) * 12u) {
            offsets.resize(static_cast<std::size_t>(count));
            load.Read(offsets.data(), static_cast<ULONG>(count) * 12u, &read);
        }
        load.CloseChunk();
    }
    return offsets;
}

// The Edit Poly modifier with local data per application.
class EditPolyStandIn : public Modifier, public EditPolyInterface {
public:
    // One node the modifier is applied to. rest is the mesh that edits are added to, and output is
    // rest with the operation's offsets. data is the same object the context was built with. The
    // meshes sit behind pointers, so data->mpMesh stays right when the Application is moved within
    // its vector.
    struct Application {
        INode* node = nullptr;
        std::unique_ptr<MNMesh> rest;
        std::unique_ptr<MNMesh> output;
        std::unique_ptr<ModContext> context;
        EditPolyLocalData* data = nullptr;
    };

    Class_ID ClassID() override { return EDIT_POLY_CLASS_ID; }
    BaseInterface* GetInterface(Interface_ID id) override
    {
        return id == EDIT_POLY_INTERFACE ? static_cast<EditPolyInterface*>(this) : nullptr;
    }
    void GetClassName(WStr& name, bool localized) override
    {
        (void)localized;
        name = L"Edit Poly";
    }
    Interface_ID GetID() override { return EDIT_POLY_INTERFACE; }
    int GetSelectionLevel() override { return 0; }
    // A null node stands for the first application, while a node the modifier is not applied to
    // gives null. The pointer is good as long as apps does not change.
    Application* Find(INode* node)
    {
        if (apps.empty())
            return nullptr;
        if (!node)
            return &apps.front();
        for (Application& app : apps) {
            if (app.node == node)
                return &app;
        }
        return nullptr;
    }
    // Gives the mesh before the offsets. Unlike EpModGetOutputMesh, it does not take a null node
    // as the first application.
    MNMesh* GetMeshOfNode(INode* node) override
    {
        Application* app = node ? Find(node) : nullptr;
        return app ? app->rest.get() : nullptr;
    }
    MNMesh* EpModGetOutputMesh(INode* node) override
    {
        Application* app = Find(node);
        return app ? app->output.get() : nullptr;
    }
    // The answer is the edge selection of the output mesh whatever level and time are asked for,
    // and an unfilled set when there is no such application.
    BitArray GetSelection(int level, TimeValue t, INode* node) override
    {
        (void)level;
        (void)t;
        BitArray set;
        if (MNMesh* mesh = EpModGetOutputMesh(node))
            mesh->GetEdgeSelection(set);
        return set;
    }
    // Each run starts from a fresh copy of rest, so offsets do not pile up: a vertex at x = 1 with
    // offset 2 lands at 3 however often this runs. Replacing output frees the previous mesh, so
    // pointers got earlier from EpModGetOutputMesh must be fetched again.
    void Evaluate(Application& app)
    {
        auto out = std::make_unique<MNMesh>(*app.rest);
        const std::vector<Point3> offsets = OffsetsOf(app.data->GetPolyOpData());
        // Stops at the shorter of the two lists, so vertices added after the offsets were made
        // stay unmoved.
        for (int v = 0; v < out->VertexCount() && v < static_cast<int>(offsets.size()); ++v)
            out->P(v) += offsets[static_cast<std::size_t>(v)];
        app.output = std::move(out); // a new mesh object each time
    }
    // The base version writes the log entry. parts does not tell which node changed, so all
    // applications are evaluated again.
    void EpModLocalDataChanged(DWORD parts) override
    {
        EditPolyInterface::EpModLocalDataChanged(parts);
        for (Application& app : apps)
            Evaluate(app);
    }
    // The vertex goes into rest and not into output, since the next Evaluate would throw away
    // anything added to output alone. With no matching application the result is -1.
    void EpModCutEnd(Point3 end, INode* node) override
    {
        Application* app = Find(node);
        int vertex = -1;
        if (app) {
            vertex = app->rest->AddVertex(end);
            Evaluate(*app);
        }
        // The cast matters: EditPolyInterface is the second base, so its address differs from that
        // of the whole object. EpModGetLastCutEnd looks the state up by the interface address and
        // would miss an entry stored under the other one.
        States()[static_cast<EditPolyInterface*>(this)].lastCutEnd = vertex;
        Record(L"CutEnd", static_cast<EditPolyInterface*>(this), 0, 0, end, Point3(), Point3(), vertex);
    }
    int EpMeshGetNumVertices(INode* node) override
    {
        Application* app = Find(node);
        return app ? app->rest->VertexCount() : 0;
    }

    std::vector<Application> apps;
};

// Owns the modifiers that NewEditPolyWithLocalData hands out. Holding them by pointer keeps their
// addresses fixed while the list grows.
std::vector<std::unique_ptr<EditPolyStandIn>>& StandIns()
{
    static std::vector<std::unique_ptr<EditPolyStandIn>> standIns;
    return standIns;
}

struct DialogStatus : MaxSDK::Util::DlgShowingStatus {
    bool IsInCharge() override { return inCharge; }
    bool IsDialogShowing() override { return showing; }
    bool inCharge = false;
    bool showing = false;
};

// One object for the whole run, so a pointer to it taken earlier also sees the values
// SetPolyDialogStatus sets later.
DialogStatus& TheDialogStatus()
{
    static DialogStatus status;
    return status;
}

struct MeshInterfaces {
    std::unique_ptr<IMNMeshUtilities8> utilities;
    std::unique_ptr<IMNMeshLocalExtrude> extrude;
};

// Interface objects by mesh address, made on demand by GetMNMeshInterface and kept until
// ResetPolyOps, so asking twice for the same mesh gives the same pointer.
std::map<const MNMesh*, MeshInterfaces>& MeshInterfaceStore()
{
    static std::map<const MNMesh*, MeshInterfaces> store;
    return store;
}

bool& UtilitiesAvailable()
{
    static bool on = true;
    return on;
}

bool& LocalExtrudeAvailable()
{
    static bool on = true;
    return on;
}

// Starts at 0,0 and holds what SetCursorPosition last stored; ResetPolyOps leaves it as it is.
POINT& Cursor()
{
    static POINT cursor{0, 0};
    return cursor;
}

} // namespace

// ---- MNMesh edits ----------------------------------------------------------------
void MNMesh::ClearVFlags(DWORD flags)
{
    // Dead vertices are visited too, so passing MN_DEAD among the flags would bring them back to
    // life.
    for (MNVert& v : m_verts)
        v.flags &= ~flags;
}

void MNMesh::ClearFFlags(DWORD flags)
{
    for (MNFace& f : m_faces)
        f.flags &= ~flags;
}

// Scans the whole edge list, so the cost grows with the mesh and not with the number of edges at
// the vertex.
int MNMesh::VertexEdgeCount(int vertex) const
{
    int count = 0;
    for (const MNEdge& e : m_edges) {
        if (!e.GetFlag(MN_DEAD) && (e.v1 == vertex || e.v2 == vertex))
            ++count;
    }
    return count;
}

// Joins the two faces beside an edge into the first one, leaving the end vertices in place. All
// the tests come before the first write, so false means the mesh is unchanged. Border edges, dead
// edges and edges with the same face on both sides are refused.
bool MNMesh::RemoveEdge(int edge)
{
    if (edge < 0 || edge >= EdgeCount())
        return false;
    MNEdge& e = m_edges[static_cast<std::size_t>(edge)];
    if (e.GetFlag(MN_DEAD) || e.f2 < 0 || e.f1 == e.f2 || !Live(*this, e.f1) || !Live(*this, e.f2))
        return false;
    MNFace& A = m_faces[static_cast<std::size_t>(e.f1)];
    MNFace& B = m_faces[static_cast<std::size_t>(e.f2)];
    const int degA = static_cast<int>(A.vtx.size());
    const int degB = static_cast<int>(B.vtx.size());
    // Edge k of a face runs from corner k to corner k + 1, so the position of the edge also gives
    // the corner it starts from. std::find gives the size of the list when the edge is missing,
    // which the test below turns into a refusal.
    const int i = static_cast<int>(std::find(A.edg.begin(), A.edg.end(), edge) - A.edg.begin());
    const int j = static_cast<int>(std::find(B.edg.begin(), B.edg.end(), edge) - B.edg.begin());
    if (i >= degA || j >= degB)
        return false;
    const int a = A.vtx[static_cast<std::size_t>(i)];
    // Corner positions of the joined loop: A from the edge's far end round
    // to its near end, then B from past a to before b.
    std::vector<std::pair<int, int>> corners; // (face 0 = A / 1 = B, position)
    std::vector<int> edges;
    // With A = 0,1,2 and B = 2,1,3 sharing edge 1-2, i is 1 and A gives the corners 2, 0, 1. B
    // then adds 3, its one corner off the shared edge, and the joined loop is 2, 0, 1, 3.
    for (int k = 1; k <= degA; ++k) {
        corners.emplace_back(0, (i + k) % degA);
        if (k < degA)
            edges.push_back(A.edg[static_cast<std::size_t>((i + k) % degA)]);
    }
    const bool opposite = B.vtx[static_cast<std::size_t>((j + 1) % degB)] == a;
    for (int k = 1; k < degB; ++k) {
        int pos;
        int edgePos;
        if (opposite) {
            pos = (j + 1 + k) % degB;
            edgePos = (j + k) % degB;
        } else {
            pos = (j - k + degB) % degB;
            edgePos = (j - k + 1 + degB) % degB;
        }
        edges.push_back(B.edg[static_cast<std::size_t>(edgePos)]);
        if (k < degB - 1)
            corners.emplace_back(1, pos);
    }
    // A vertex met twice means the faces touch somewhere besides this edge, and the joined outline
    // would run through that vertex twice.
    std::vector<int> loop;
    std::set<int> seen;
    for (const auto& [face, pos] : corners) {
        const int v = (face == 0 ? A : B).vtx[static_cast<std::size_t>(pos)];
        if (!seen.insert(v).second)
            return false; // the faces meet again: not one simple loop
        loop.push_back(v);
    }
    // A map is updated only when it has one corner list per face. The lists are read at the same
    // positions as the mesh corners, which keeps map corner k beside mesh corner k. mloop is built
    // apart because the list it replaces is also one of its sources; a corner the map lacks
    // becomes 0.
    for (MNMap& map : m_maps) {
        if (map.f.size() != m_faces.size())
            continue;
        std::vector<int> mloop;
        for (const auto& [face, pos] : corners) {
            const std::vector<int>& src = map.f[static_cast<std::size_t>(face == 0 ? e.f1 : e.f2)];
            mloop.push_back(pos < static_cast<int>(src.size()) ? src[static_cast<std::size_t>(pos)] : 0);
        }
        map.f[static_cast<std::size_t>(e.f1)] = mloop;
    }
    const int fa = e.f1;
    const int fb = e.f2;
    A.vtx = loop;
    A.edg = edges;
    B.flags |= MN_DEAD;
    // The edges taken over from B still name B as their face and must now name A, or later walks
    // across them would reach a dead face.
    for (int other : edges) {
        MNEdge& oe = m_edges[static_cast<std::size_t>(other)];
        if (oe.f1 == fb)
            oe.f1 = fa;
        if (oe.f2 == fb)
            oe.f2 = fa;
    }
    // Removed items are flagged and not erased, so the numbers other structures hold stay valid
    // until CollapseDeadStructs runs.
    e.flags |= MN_DEAD;
    // The index stores the smaller vertex number first, so an edge from 7 to 3 is found under (3,
    // 7) from either end.
    m_edgeIndex.erase(std::make_pair(std::min(e.v1, e.v2), std::max(e.v1, e.v2)));
    return true;
}

// Takes out a vertex where exactly two live edges meet and turns those edges into one. As in
// RemoveEdge, all refusals come before the first change.
bool MNMesh::RemoveVertex(int vertex)
{
    if (vertex < 0 || vertex >= VertexCount() || m_verts[static_cast<std::size_t>(vertex)].GetFlag(MN_DEAD))
        return false;
    std::vector<int> around;
    for (int k = 0; k < EdgeCount(); ++k) {
        const MNEdge& e = m_edges[static_cast<std::size_t>(k)];
        if (!e.GetFlag(MN_DEAD) && (e.v1 == vertex || e.v2 == vertex))
            around.push_back(k);
    }
    if (around.size() != 2)
        return false;
    MNEdge& keep = m_edges[static_cast<std::size_t>(around[0])];
    MNEdge& gone = m_edges[static_cast<std::size_t>(around[1])];
    const int x = keep.v1 == vertex ? keep.v2 : keep.v1;
    const int y = gone.v1 == vertex ? gone.v2 : gone.v1;
    // If the two outer ends already have an edge, joining would make a second one between the same
    // vertices, and the index has room for one.
    if (FindEdge(x, y) >= 0)
        return false;
    std::vector<int> faces;
    for (int f = 0; f < FaceCount(); ++f) {
        if (!Live(*this, f))
            continue;
        const MNFace& face = m_faces[static_cast<std::size_t>(f)];
        if (std::find(face.vtx.begin(), face.vtx.end(), vertex) != face.vtx.end()) {
            // A triangle would be left with two corners.
            if (face.vtx.size() <= 3)
                return false;
            faces.push_back(f);
        }
    }
    for (int f : faces) {
        MNFace& face = m_faces[static_cast<std::size_t>(f)];
        const int deg = static_cast<int>(face.vtx.size());
        const int k = static_cast<int>(std::find(face.vtx.begin(), face.vtx.end(), vertex) - face.vtx.begin());
        // In a face x, v, y, w with v being removed, k is 1 and before is 0. Slots 0 and 1 hold
        // the two edges at v: slot 0 takes the kept edge, slot 1 goes with corner 1, and x, y, w
        // remains. Adding deg wraps k = 0 round to the last slot. Since the kept edge is written
        // in, it doesn't matter which of the two came first.
        const int before = (k - 1 + deg) % deg; // edge into the vertex
        face.edg[static_cast<std::size_t>(before)] = around[0];
        face.edg.erase(face.edg.begin() + k);
        face.vtx.erase(face.vtx.begin() + k);
        for (MNMap& map : m_maps) {
            if (map.f.size() == m_faces.size() && k < static_cast<int>(map.f[static_cast<std::size_t>(f)].size()))
                map.f[static_cast<std::size_t>(f)].erase(map.f[static_cast<std::size_t>(f)].begin() + k);
        }
    }
    // Both old entries are erased while the edges still hold their old ends, because the keys are
    // made from those ends.
    m_edgeIndex.erase(std::make_pair(std::min(keep.v1, keep.v2), std::max(keep.v1, keep.v2)));
    m_edgeIndex.erase(std::make_pair(std::min(gone.v1, gone.v2), std::max(gone.v1, gone.v2)));
    // The kept edge runs x to y in the direction it ran through the vertex.
    if (keep.v1 == vertex) {
        keep.v1 = y;
    } else {
        keep.v2 = y;
    }
    gone.flags |= MN_DEAD;
    m_edgeIndex[std::make_pair(std::min(x, y), std::max(x, y))] = around[0];
    m_verts[static_cast<std::size_t>(vertex)].flags |= MN_DEAD;
    return true;
}

// Packs the live vertices, edges and faces together and renumbers all references. The tables map
// old numbers to new ones with -1 for dead items: with vertex 1 of three dead, vmap is 0, -1, 1.
// Numbers and references a caller kept from before no longer fit afterwards.
void MNMesh::CollapseDeadStructs()
{
    std::vector<int> vmap(m_verts.size(), -1), emap(m_edges.size(), -1), fmap(m_faces.size(), -1);
    std::vector<MNVert> verts;
    std::vector<MNEdge> edges;
    std::vector<MNFace> faces;
    for (std::size_t k = 0; k < m_verts.size(); ++k) {
        if (!m_verts[k].GetFlag(MN_DEAD)) {
            vmap[k] = static_cast<int>(verts.size());
            verts.push_back(m_verts[k]);
        }
    }
    for (std::size_t k = 0; k < m_edges.size(); ++k) {
        if (!m_edges[k].GetFlag(MN_DEAD)) {
            emap[k] = static_cast<int>(edges.size());
            edges.push_back(m_edges[k]);
        }
    }
    for (std::size_t k = 0; k < m_faces.size(); ++k) {
        if (!m_faces[k].GetFlag(MN_DEAD)) {
            fmap[k] = static_cast<int>(faces.size());
            faces.push_back(m_faces[k]);
        }
    }
    auto remap = [](const std::vector<int>& map, int index) {
        return index >= 0 && index < static_cast<int>(map.size()) ? map[static_cast<std::size_t>(index)] : -1;
    };
    // Both the vertex numbers in the keys and the edge numbers stored under them have changed, so
    // the index is rebuilt from nothing.
    m_edgeIndex.clear();
    for (std::size_t k = 0; k < edges.size(); ++k) {
        MNEdge& e = edges[k];
        e.v1 = remap(vmap, e.v1);
        e.v2 = remap(vmap, e.v2);
        e.f1 = remap(fmap, e.f1);
        e.f2 = remap(fmap, e.f2);
        // An edge with one face keeps it in f1. When the face in f1 has died, the other one moves
        // over and the edge becomes a border edge.
        if (e.f1 < 0) {
            e.f1 = e.f2;
            e.f2 = -1;
        }
        m_edgeIndex[std::make_pair(std::min(e.v1, e.v2), std::max(e.v1, e.v2))] = static_cast<int>(k);
    }
    for (MNFace& f : faces) {
        for (int& v : f.vtx)
            v = remap(vmap, v);
        for (int& e : f.edg)
            e = remap(emap, e);
    }
    // The map lists are filtered by the old face numbering, so this has to happen before m_faces
    // is replaced below.
    for (MNMap& map : m_maps) {
        if (map.f.size() != m_faces.size())
            continue;
        std::vector<std::vector<int>> kept;
        for (std::size_t k = 0; k < m_faces.size(); ++k) {
            if (fmap[k] >= 0)
                kept.push_back(map.f[k]);
        }
        map.f = std::move(kept);
    }
    m_verts = std::move(verts);
    m_edges = std::move(edges);
    m_faces = std::move(faces);
}

// Carries flags between levels, where 1 is vertices, 2 edges and 3 faces. Edges to vertices, faces
// to vertices and vertices to faces are handled; another pair changes nothing and returns false.
// The result tells whether at least one flag word really changed.
bool MNMesh::PropegateComponentFlags(int slTo, DWORD flTo, int slFrom, DWORD flFrom, bool ampersand, bool set)
{
    // With ampersand all the bits of flFrom are needed, otherwise one is enough: for flFrom 3, an
    // item with flags 1 passes only without ampersand.
    auto carries = [&](DWORD flags) { return ampersand ? (flags & flFrom) == flFrom : (flags & flFrom) != 0; };
    auto mark = [&](DWORD& flags) {
        const DWORD before = flags;
        flags = set ? (flags | flTo) : (flags & ~flTo);
        return flags != before;
    };
    bool changed = false;
    if (slTo == 1 && slFrom == 2) {
        for (const MNEdge& e : m_edges) {
            if (e.GetFlag(MN_DEAD) || !carries(e.flags))
                continue;
            // The |= form calls mark for both ends even when changed is already true; a
            // short-circuiting || would skip the second vertex.
            changed |= mark(m_verts[static_cast<std::size_t>(e.v1)].flags);
            changed |= mark(m_verts[static_cast<std::size_t>(e.v2)].flags);
        }
    } else if (slTo == 1 && slFrom == 3) {
        for (const MNFace& f : m_faces) {
            if (f.GetFlag(MN_DEAD) || !carries(f.flags))
                continue;
            for (int v : f.vtx)
                changed |= mark(m_verts[static_cast<std::size_t>(v)].flags);
        }
    } else if (slTo == 3 && slFrom == 1) {
        for (MNFace& f : m_faces) {
            if (f.GetFlag(MN_DEAD))
                continue;
            // One carrying corner is enough to mark the face, so the remaining corners need no
            // look.
            for (int v : f.vtx) {
                if (carries(m_verts[static_cast<std::size_t>(v)].flags)) {
                    changed |= mark(f.flags);
                    break;
                }
            }
        }
    }
    Record(L"PropagateFlags", this, slTo, slFrom);
    return changed;
}

// Finds the nearest hit by splitting each live face into triangles that fan out from corner 0 and
// testing those. On a miss the function returns false and leaves at, bary and face untouched.
bool MNMesh::IntersectRay(const Ray& ray, float& at, Tab<float>& bary, int& face) const
{
    bool hit = false;
    float best = 0.0f;
    for (int f = 0; f < FaceCount(); ++f) {
        if (!Live(*this, f))
            continue;
        const std::vector<int>& vtx = m_faces[static_cast<std::size_t>(f)].vtx;
        for (std::size_t k = 1; k + 1 < vtx.size(); ++k) {
            const Point3 p0 = m_verts[static_cast<std::size_t>(vtx[0])].p;
            const Point3 e1 = m_verts[static_cast<std::size_t>(vtx[k])].p - p0;
            const Point3 e2 = m_verts[static_cast<std::size_t>(vtx[k + 1])].p - p0;
            const Point3 h = CrossProd(ray.dir, e2);
            const float det = DotProd(e1, h);
            // A determinant near zero means the ray runs along the triangle's plane or the
            // triangle has no area, and dividing by it would give useless numbers. Only the size
            // is tested, not the sign, so faces are hit from behind too.
            if (std::fabs(det) < 1e-12f)
                continue;
            const Point3 s = ray.p - p0;
            const float u = DotProd(s, h) / det;
            if (u < 0.0f || u > 1.0f)
                continue;
            const Point3 q = CrossProd(s, e1);
            const float v = DotProd(ray.dir, q) / det;
            if (v < 0.0f || u + v > 1.0f)
                continue;
            const float t = DotProd(e2, q) / det;
            // t counts lengths of ray.dir, so a surface 10 units away along a direction of length
            // 2 has t = 5. Hits behind the start are dropped, and of two equal distances the one
            // found first stays.
            if (t < 0.0f || (hit && t >= best))
                continue;
            hit = true;
            best = t;
            face = f;
            // There is one weight per corner of the whole face, and those outside the hit triangle
            // are 0. For a quad hit in its second triangle, k = 2, with u = 0.25 and v = 0.5, the
            // weights are 0.25, 0, 0.25, 0.5.
            bary.SetCount(static_cast<int>(vtx.size()));
            for (int c = 0; c < bary.Count(); ++c)
                bary[c] = 0.0f;
            bary[0] = 1.0f - u - v;
            bary[static_cast<int>(k)] = u;
            bary[static_cast<int>(k + 1)] = v;
        }
    }
    if (hit)
        at = best;
    return hit;
}

// channels works as a switch: zero copies nothing, and another value copies the whole mesh by
// assignment, not just the named parts. Old contents are replaced.
void MNMesh::ShallowCopy(const MNMesh* from, DWORD channels)
{
    Record(L"ShallowCopy", this, static_cast<int>(channels));
    if (from && from != this && channels)
        *this = *from;
}

// Moves the vertices of the cluster's faces by the last matrix of the path and adds no geometry.
// The earlier matrices count only towards the recorded number, and align is just recorded. An
// empty path or a cluster number out of range returns false.
bool MNMesh::ExtrudeFaceClusterAlongPath(Tab<Matrix3>& tms, MNFaceClusters& clusters, int cluster, bool align)
{
    Record(L"ExtrudeAlongPath", this, cluster, tms.Count(), Point3(), Point3(), Point3(), align ? 1 : 0);
    if (tms.Count() == 0 || cluster < 0 || cluster >= clusters.count)
        return false;
    // A set, because neighbouring faces share vertices and each must be transformed once; a second
    // multiplication would move it too far.
    std::set<int> verts;
    for (int f = 0; f < FaceCount() && f < static_cast<int>(clusters.clust.size()); ++f) {
        if (clusters.clust[static_cast<std::size_t>(f)] == cluster && Live(*this, f)) {
            for (int v : m_faces[static_cast<std::size_t>(f)].vtx)
                verts.insert(v);
        }
    }
    const Matrix3& last = tms[tms.Count() - 1];
    for (int v : verts)
        m_verts[static_cast<std::size_t>(v)].p = m_verts[static_cast<std::size_t>(v)].p * last;
    return true;
}

// Gives each vertex of a clustered face that cluster's direction, for GetDelta to scale later.
// clusterDir must have an entry for each cluster number in use. A vertex shared by two clusters
// ends with the direction of the higher-numbered face, since later faces overwrite earlier ones.
void MNMesh::GetExtrudeDirection(MNChamferData* data, MNFaceClusters* clusters, Point3* clusterDir)
{
    Record(L"ExtrudeDirection", this, clusters ? clusters->count : 0);
    if (!data || !clusters || !clusterDir)
        return;
    data->vdir.assign(static_cast<std::size_t>(VertexCount()), Point3());
    for (int f = 0; f < FaceCount() && f < static_cast<int>(clusters->clust.size()); ++f) {
        const int c = clusters->clust[static_cast<std::size_t>(f)];
        if (c < 0 || !Live(*this, f))
            continue;
        for (int v : m_faces[static_cast<std::size_t>(f)].vtx)
            data->vdir[static_cast<std::size_t>(v)] = clusterDir[c];
    }
}

void PolyObject::ReadyChannelsForMod(DWORD channels)
{
    Record(L"ReadyChannelsForMod", this, static_cast<int>(channels));
}

// ---- Editable Poly and Edit Poly interfaces ---------------------------------------
void EditablePolyInterface::LocalDataChanged(DWORD parts)
{
    Record(L"LocalDataChanged", this, static_cast<int>(parts));
}

// Adds a vertex at the destination without splitting edges or faces. The call is recorded even
// when it is refused, with -1 as its result.
int EditablePolyInterface::EpfnCutVertex(int startv, Point3 destination, Point3 projDir)
{
    MNMesh* mesh = GetMesh();
    int vertex = -1;
    if (mesh && startv >= 0 && startv < mesh->VertexCount())
        vertex = mesh->AddVertex(destination);
    Record(L"CutVertex", this, startv, 0, destination, projDir, Point3(), vertex);
    return vertex;
}

// The new vertex is put at p2, the end of the cut; p1 and the direction are only recorded.
int EditablePolyInterface::EpfnCutFace(int f1, Point3 p1, Point3 p2, Point3 projDir)
{
    MNMesh* mesh = GetMesh();
    int vertex = -1;
    if (mesh && Live(*mesh, f1))
        vertex = mesh->AddVertex(p2);
    Record(L"CutFace", this, f1, 0, p1, p2, projDir, vertex);
    return vertex;
}

bool EditablePolyInterface::FloaterVisible(int which)
{
    return FloaterVisibleOf(this, which);
}

void EditablePolyInterface::OpenFloater(int which)
{
    OpenFloaterOf(this, which);
}

void EditablePolyInterface::CloseFloater(int which)
{
    CloseFloaterOf(this, which);
}

HWND EditablePolyInterface::FloaterHWND(int which)
{
    return FloaterHWNDOf(this, which);
}

void EditPolyInterface::EpModLocalDataChanged(DWORD parts)
{
    Record(L"LocalDataChanged", this, static_cast<int>(parts));
}

void EditPolyInterface::EpModCutStart(int level, int index, Point3 point, Point3 normal, INode* node)
{
    (void)node;
    Record(L"CutStart", this, level, index, point, normal);
}

// This default adds the vertex straight to the output mesh; EditPolyStandIn overrides it because
// its output is rebuilt from rest.
void EditPolyInterface::EpModCutEnd(Point3 end, INode* node)
{
    MNMesh* mesh = EpModGetOutputMesh(node);
    const int vertex = mesh ? mesh->AddVertex(end) : -1;
    States()[this].lastCutEnd = vertex;
    Record(L"CutEnd", this, 0, 0, end, Point3(), Point3(), vertex);
}

void EditPolyInterface::EpModCommit(TimeValue t)
{
    Record(L"Commit", this, t);
}

int EditPolyInterface::EpModGetLastCutEnd()
{
    // Uses find and not operator[], so asking about an object without state doesn't create an
    // entry for it.
    auto found = States().find(this);
    return found == States().end() ? -1 : found->second.lastCutEnd;
}

int EditPolyInterface::EpMeshGetNumVertices(INode* node)
{
    MNMesh* mesh = EpModGetOutputMesh(node);
    return mesh ? mesh->VertexCount() : 0;
}

void EditPolyInterface::EpModSetOperation(int operation)
{
    States()[this].operation = operation;
    Record(L"SetOperation", this, operation);
}

int EditPolyInterface::GetPolyOperationID()
{
    auto found = States().find(this);
    return found == States().end() ? 0 : found->second.operation;
}

bool EditPolyInterface::FloaterVisible(int which)
{
    return FloaterVisibleOf(this, which);
}

void EditPolyInterface::OpenFloater(int which)
{
    OpenFloaterOf(this, which);
}

void EditPolyInterface::CloseFloater(int which)
{
    CloseFloaterOf(this, which);
}

HWND EditPolyInterface::FloaterHWND(int which)
{
    return FloaterHWNDOf(this, which);
}

// ---- local data and mod contexts ---------------------------------------------------
EditPolyLocalData::~EditPolyLocalData()
{
    // Only the operation data is released here. mpMesh is borrowed, so its owner must free it.
    if (mpOpData)
        mpOpData->DeleteThis();
}

// The operation data is cloned because each copy releases its own in the destructor; sharing it
// would free it twice. The mesh pointer is copied as it is, so both objects refer to the same
// mesh.
LocalModData* EditPolyLocalData::Clone()
{
    auto* copy = new EditPolyLocalData;
    copy->mpOpData = mpOpData ? mpOpData->Clone() : nullptr;
    copy->mpMesh = mpMesh;
    copy->mVertexSet = mVertexSet;
    copy->mFlags = mFlags;
    return copy;
}

// Fills two parallel lists in which entry k of each belongs to the same application. Both are
// emptied first, so a modifier that is not an EditPolyStandIn, or a null one, gives empty lists.
void GetModContexts(Modifier* modifier, ModContextList& list, INodeTab& nodes)
{
    list.ZeroCount();
    nodes.ZeroCount();
    auto* standIn = dynamic_cast<EditPolyStandIn*>(modifier);
    if (!standIn)
        return;
    for (auto& app : standIn->apps) {
        ModContext* context = app.context.get();
        INode* node = app.node;
        list.Append(1, &context);
        nodes.Append(1, &node);
    }
}

// ---- temporary data and clusters ---------------------------------------------------
void MNChamferData::GetDelta(float amount, Tab<Point3>& delta) const
{
    delta.SetCount(static_cast<int>(vdir.size()));
    for (int k = 0; k < delta.Count(); ++k)
        delta[k] = vdir[static_cast<std::size_t>(k)] * amount;
}

MNTempData::MNTempData(MNMesh* mesh) : m_mesh(mesh) {}

// For each corner of a flagged live face this averages the unit vectors pointing from the face
// centre to the corner. Where unit squares at x 0 to 1 and 1 to 2 share the vertex (1,0), the
// parts (0.71,-0.71) and (-0.71,-0.71) average to (0,-0.71), so the result need not have length 1.
// The extrusion type is only recorded.
Tab<Point3>* MNTempData::OutlineDir(int extrusionType, DWORD faceFlags)
{
    Record(L"OutlineDir", m_mesh, extrusionType, static_cast<int>(faceFlags));
    // A new table replaces the old one on each call, so a pointer returned by an earlier call is
    // no longer valid.
    m_outline = std::make_unique<Tab<Point3>>();
    if (!m_mesh)
        return m_outline.get();
    m_outline->SetCount(m_mesh->VertexCount());
    std::vector<int> counts(static_cast<std::size_t>(m_mesh->VertexCount()), 0);
    for (int f = 0; f < m_mesh->FaceCount(); ++f) {
        if (!Live(*m_mesh, f) || !(m_mesh->F(f).flags & faceFlags))
            continue;
        const Point3 centre = FaceCentre(*m_mesh, f);
        for (int v : m_mesh->F(f).vtx) {
            (*m_outline)[v] += Normalize(m_mesh->V(v).p - centre);
            ++counts[static_cast<std::size_t>(v)];
        }
    }
    for (int v = 0; v < m_outline->Count(); ++v) {
        // Vertices that touch no flagged face have a count of 0 and must skip the division.
        if (counts[static_cast<std::size_t>(v)])
            (*m_outline)[v] = (*m_outline)[v] / static_cast<float>(counts[static_cast<std::size_t>(v)]);
    }
    return m_outline.get();
}

// Made on first request and then reused, so directions written by one call are still there for the
// next, unlike the table from OutlineDir.
MNChamferData* MNTempData::ChamferData()
{
    if (!m_chamfer)
        m_chamfer = std::make_unique<MNChamferData>();
    return m_chamfer.get();
}

// Groups flagged live faces that are connected across edges; faces touching only at a vertex fall
// into separate clusters. Clusters are numbered by their lowest face: if faces 0, 1 and 4 are
// flagged and only 0 and 1 share an edge, clust starts 0, 0, -1, -1, 1.
MNFaceClusters::MNFaceClusters(MNMesh& mesh, DWORD flag)
{
    clust.assign(static_cast<std::size_t>(mesh.FaceCount()), -1);
    for (int seed = 0; seed < mesh.FaceCount(); ++seed) {
        if (!Live(mesh, seed) || !(mesh.F(seed).flags & flag) || clust[static_cast<std::size_t>(seed)] >= 0)
            continue;
        std::deque<int> open{seed};
        clust[static_cast<std::size_t>(seed)] = count;
        while (!open.empty()) {
            const int f = open.front();
            open.pop_front();
            for (int e : mesh.F(f).edg) {
                const MNEdge& edge = mesh.E(e);
                const int other = edge.f1 == f ? edge.f2 : edge.f1;
                // A face gets its number when it is queued and not when it is taken out, so a face
                // reached from several neighbours is queued once. On a border edge other is
                // negative, which Live rejects.
                if (Live(mesh, other) && (mesh.F(other).flags & flag) && clust[static_cast<std::size_t>(other)] < 0) {
                    clust[static_cast<std::size_t>(other)] = count;
                    open.push_back(other);
                }
            }
        }
        ++count;
    }
}

// The faces must still be numbered as they were when the clusters were built. Unit normals are
// summed, so a small face weighs as much as a large one. The centre averages face corners, so a
// vertex used by two faces of the cluster counts twice.
void MNFaceClusters::GetNormalsCenters(MNMesh& mesh, Tab<Point3>& normals, Tab<Point3>& centers) const
{
    normals.SetCount(count);
    centers.SetCount(count);
    std::vector<int> corners(static_cast<std::size_t>(count), 0);
    for (int f = 0; f < mesh.FaceCount() && f < static_cast<int>(clust.size()); ++f) {
        const int c = clust[static_cast<std::size_t>(f)];
        if (c < 0)
            continue;
        normals[c] += FaceNormal(mesh, f);
        for (int v : mesh.F(f).vtx) {
            centers[c] += mesh.V(v).p;
            ++corners[static_cast<std::size_t>(c)];
        }
    }
    for (int c = 0; c < count; ++c) {
        normals[c] = Normalize(normals[c]);
        if (corners[static_cast<std::size_t>(c)])
            centers[c] = centers[c] / static_cast<float>(corners[static_cast<std::size_t>(c)]);
    }
}

// ---- mesh interfaces -------------------------------------------------------------------
bool IMNMeshUtilities8::SelectEdgeLoopShift(int shift, BitArray& result)
{
    // The shift works on edge numbers and not on the mesh's connections. result receives the moved
    // selection, while the mesh's own flags stay as they are.
    Record(L"LoopShift", m_mesh, shift);
    const int n = m_mesh ? m_mesh->EdgeCount() : 0;
    if (n == 0)
        return false;
    result.SetSize(n);
    for (int e = 0; e < n; ++e) {
        // The remainder of a negative number is negative in C++, hence the second step: with 12
        // edges, edge 1 and shift -3, -2 % 12 is -2, and adding 12 gives edge 10.
        if (m_mesh->E(e).GetFlag(MN_SEL))
            result.Set(((e + shift) % n + n) % n);
    }
    return true;
}

bool IMNMeshUtilities8::SelectEdgeRingShift(int shift, BitArray& result)
{
    Record(L"RingShift", m_mesh, shift);
    const int n = m_mesh ? m_mesh->EdgeCount() : 0;
    if (n == 0)
        return false;
    result.SetSize(n);
    for (int e = 0; e < n; ++e) {
        // Goes the opposite way to the loop shift: with 12 edges, edge 1 and shift -3 lead to edge
        // 4.
        if (m_mesh->E(e).GetFlag(MN_SEL))
            result.Set(((e - shift) % n + n) % n);
    }
    return true;
}

// Adds up the unit normals of the flagged faces round each vertex and scales the sum to length 1.
// On a box edge between a face looking along z and one looking along x, the result is (0.71, 0,
// 0.71). bias is only recorded.
void IMNMeshLocalExtrude::GetLocalExtrudeDirection(MNChamferData* data, DWORD faceFlags, float bias)
{
    Record(L"LocalExtrudeDirection", m_mesh, static_cast<int>(faceFlags), 0, Point3(bias, 0, 0));
    if (!data || !m_mesh)
        return;
    data->vdir.assign(static_cast<std::size_t>(m_mesh->VertexCount()), Point3());
    for (int f = 0; f < m_mesh->FaceCount(); ++f) {
        if (!Live(*m_mesh, f) || !(m_mesh->F(f).flags & faceFlags))
            continue;
        const Point3 n = FaceNormal(*m_mesh, f);
        for (int v : m_mesh->F(f).vtx)
            data->vdir[static_cast<std::size_t>(v)] += n;
    }
    for (Point3& d : data->vdir) {
        // Vertices without flagged faces, and those whose normals cancel out, keep a zero
        // direction and so do not move.
        if (Length(d) > 0)
            d = Normalize(d);
    }
}

// The interface objects are made on first request and kept per mesh. A switched-off interface
// gives null even when its object already exists; the object itself is not freed, so pointers
// handed out before stay valid.
BaseInterface* GetMNMeshInterface(MNMesh* mesh, Interface_ID id)
{
    if (!mesh)
        return nullptr;
    MeshInterfaces& entry = MeshInterfaceStore()[mesh];
    if (id == IMNMESHUTILITIES8_INTERFACE_ID && UtilitiesAvailable()) {
        if (!entry.utilities)
            entry.utilities = std::make_unique<IMNMeshUtilities8>(mesh);
        return entry.utilities.get();
    }
    if (id == MNMESH_LOCAL_EXTRUDE_INTERFACE_ID && LocalExtrudeAvailable()) {
        if (!entry.extrude)
            entry.extrude = std::make_unique<IMNMeshLocalExtrude>(mesh);
        return entry.extrude.get();
    }
    return nullptr;
}

MaxSDK::Util::DlgShowingStatus* MaxSDK::Util::GetDlgShowingStatusForPolyObj()
{
    return &TheDialogStatus();
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = Cursor();
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    // SWP_NOACTIVATE keeps the focus where it is while the window moves.
    if (!SetWindowPos(window, nullptr, x, y, width, height, SWP_NOACTIVATE))
        return FALSE;
    if (repaint)
        InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

// ---- test control ------------------------------------------------------------------------
namespace platform::test {

// Each node gets its own copy of the mesh and its own local data, so an edit for one node does not
// show in another. The modifier belongs to StandIns, so the caller must not free it.
Modifier* NewEditPolyWithLocalData(const MNMesh& mesh, const std::vector<INode*>& nodes)
{
    auto standIn = std::make_unique<EditPolyStandIn>();
    for (INode* node : nodes) {
        EditPolyStandIn::Application app;
        app.node = node;
        app.rest = std::make_unique<MNMesh>(mesh);
        auto* data = new EditPolyLocalData;
        // Points at the mesh object itself and not at the local app, so it stays right after app
        // is moved into the list.
        data->mpMesh = app.rest.get();
        app.data = data;
        app.context = std::make_unique<ModContext>(data);
        standIn->apps.push_back(std::move(app));
    }
    // Builds the output meshes up front, so EpModGetOutputMesh has a result before the first
    // change is reported.
    for (auto& app : standIn->apps)
        standIn->Evaluate(app);
    StandIns().push_back(std::move(standIn));
    return StandIns().back().get();
}

// Compares addresses without following the pointer, so it can also be asked about a modifier that
// ResetPolyOps has already freed.
bool IsEditPolyWithLocalData(Modifier* modifier)
{
    for (const auto& standIn : StandIns()) {
        if (standIn.get() == modifier)
            return true;
    }
    return false;
}

// application is the position of the node in the list given to NewEditPolyWithLocalData. Edits to
// the returned mesh show in the output after the next Evaluate.
MNMesh* EditPolyRestMesh(Modifier* modifier, int application)
{
    auto* standIn = dynamic_cast<EditPolyStandIn*>(modifier);
    if (!standIn || application < 0 || application >= static_cast<int>(standIn->apps.size()))
        return nullptr;
    return standIn->apps[static_cast<std::size_t>(application)].rest.get();
}

// Leaves the local data with a vertex set and no mesh. The rest mesh lives on in the application,
// so EditPolyRestMesh and Evaluate still work.
void DetachEditPolyMesh(Modifier* modifier, int application, const BitArray& vertexSet)
{
    auto* standIn = dynamic_cast<EditPolyStandIn*>(modifier);
    if (!standIn || application < 0 || application >= static_cast<int>(standIn->apps.size()))
        return;
    EditPolyLocalData* data = standIn->apps[static_cast<std::size_t>(application)].data;
    data->mpMesh = nullptr;
    data->mVertexSet = vertexSet;
}

// Returns a copy, which stays as it is when further calls are recorded or ClearPolyCalls runs.
std::vector<PolyCall> PolyCalls()
{
    return Calls();
}

std::vector<PolyCall> PolyCalls(const std::wstring& what)
{
    std::vector<PolyCall> out;
    for (const PolyCall& call : Calls()) {
        if (call.what == what)
            out.push_back(call);
    }
    return out;
}

void ClearPolyCalls()
{
    Calls().clear();
}

void SetPolyDialogStatus(bool inCharge, bool showing)
{
    TheDialogStatus().inCharge = inCharge;
    TheDialogStatus().showing = showing;
}

void SetMNMeshInterfaceAvailable(Interface_ID id, bool available)
{
    // Ids other than these two are ignored.
    if (id == IMNMESHUTILITIES8_INTERFACE_ID)
        UtilitiesAvailable() = available;
    else if (id == MNMESH_LOCAL_EXTRUDE_INTERFACE_ID)
        LocalExtrudeAvailable() = available;
}

void SetCursorPosition(POINT point)
{
    Cursor() = point;
}

void ResetPolyOps()
{
    // The undo records held on the undo and redo stacks point at the Edit
    // Poly modifiers and poly objects about to go: freed first.
    platform::maxdetail::ResetUndo();
    // The floater handles are stored only in these states, so the windows have to be destroyed
    // before the map is cleared.
    for (auto& [who, state] : States()) {
        (void)who;
        for (HWND w : state.floaters) {
            if (w)
                platform::DestroyStandInWindow(w);
        }
    }
    States().clear();
    // Frees the modifiers made by NewEditPolyWithLocalData along with their meshes, so pointers to
    // either end here.
    StandIns().clear();
    MeshInterfaceStore().clear();
    Calls().clear();
    UtilitiesAvailable() = true;
    LocalExtrudeAvailable() = true;
    // Assigns into the existing object, so a pointer from GetDlgShowingStatusForPolyObj stays
    // valid and reads false for both values.
    TheDialogStatus() = DialogStatus();
}

} // namespace platform::test
