// The ray scene first: it names the host Mesh inside the Valdrune namespace.
#include "rayscene.h"

#include "ipoly.h"

#include <algorithm>

#include "brannochclassdesc.h"
#include "ipolyvalidator.h"
#include "mesh.h"

namespace {

// Working mark that RemoveEdges puts on vertices and ExtrudeAlongTMs on faces. Both clear it over
// the whole mesh before setting it, because marks left by an earlier call would otherwise be taken
// for part of the new set.
constexpr DWORD kTempFlag = 0x1000000;
// Read from the output mesh's edges after a cut in CutFromToPolyMod to fill the caller's
// supportEdges set. Nothing here sets it.
constexpr DWORD kSupportEdgeFlag = 0x1000;
constexpr DWORD kRemoveEdgesParts = 0x800027FF;
// Change mask shared by both cut methods, so a cut on the object and a cut through the modifier
// announce the same parts as changed.
constexpr DWORD kCutParts = 0x800027DF;
constexpr DWORD kRemoveEdgesChannels = 0x23FF;

// Gives null when no poly mesh can be had. The callers test for that themselves or hand the null
// on to a Valdrune::Mesh function, so a new caller has to do one or the other.
MNMesh* PolyMesh(ReferenceTarget* poly)
{
    return Valdrune::Mesh::GetPolyMesh(poly);
}

bool Bit(const BitArray* set, int index)
{
    // Sets from scripts have any size: bits outside read as clear.
    return set && index >= 0 && index < set->GetSize() && (*set)[index];
}

// Replaces the table's points by count fresh entries, freeing the old ones.
void ResetPoints(Tab<Point3*>& points, int count)
{
    // The old points are deleted before the resize, since the table holds bare pointers and
    // shrinking it would lose them. The entries must therefore be null or come from new.
    for (int k = 0; k < points.Count(); ++k)
        delete points[k];
    points.SetCount(count);
    // Every entry is overwritten, the surviving ones too: those still point at the memory just
    // freed, and the table does not clear the entries it gains.
    for (int k = 0; k < count; ++k)
        points[k] = nullptr;
}

// Builds a table indexed by vertex number, not a packed list of the chosen vertices. With
// vertexCount 8 and verts {2, 5} it has 8 entries, where 2 and 5 hold new points and the other six
// are null. The caller must see that the points are deleted; LoadOwnedTable does so for results
// that go to a script.
std::unique_ptr<Tab<Point3*>> PerVertexTable(const Tab<Point3>& values, int vertexCount, const BitArray* verts)
{
    auto result = std::make_unique<Tab<Point3*>>();
    result->SetCount(vertexCount);
    // Each entry is written, null included, because SetCount leaves new entries unset. A chosen
    // vertex beyond the end of values also gets null, so an empty values table gives an all-null
    // result.
    for (int v = 0; v < vertexCount; ++v)
        (*result)[v] = Bit(verts, v) && v < values.Count() ? new Point3(values[v]) : nullptr;
    return result;
}

// Common body of GetShiftedLoop and GetShiftedRing; ring picks which host call does the shifting.
// It starts from the edges selected in the modifier's output mesh for the node and returns a new
// set, leaving the combination with the old selection to moveOnly and add. Null comes back when
// there is no edit-poly modifier, no output mesh or no utilities interface.
std::unique_ptr<BitArray> Shifted(ReferenceTarget* poly, int dir, int count, BOOL moveOnly, BOOL add, INode* node,
                                  bool ring)
{
    EPolyMod* mod = Valdrune::GetEPolyMod(poly);
    if (!mod)
        return nullptr;
    MNMesh* mesh = mod->EpModGetOutputMesh(node);
    auto* utilities = mesh ? static_cast<IMNMeshUtilities8*>(GetMNMeshInterface(mesh, IMNMESHUTILITIES8_INTERFACE_ID))
                           : nullptr;
    if (!utilities)
        return nullptr;
    auto result = std::make_unique<BitArray>(mesh->EdgeCount());
    BitArray selection;
    mesh->getEdgesByFlag(selection, MN_SEL);
    selection.SetSize(mesh->EdgeCount());
    auto shift = [&](int amount) {
        if (ring)
            utilities->SelectEdgeRingShift(amount, *result);
        else
            utilities->SelectEdgeLoopShift(amount, *result);
    };
    // moveOnly wins over add: the shifted edges are returned alone. Otherwise one full shift is
    // made for shrinking, or one shift per step for growing. With dir -1 and count 3, moving and
    // shrinking ask for -3, while growing asks for -1, -2 and -3 so that the edges in between are
    // covered as well.
    if (moveOnly || !add) {
        shift(count * dir);
        if (moveOnly)
            return result;
    } else {
        for (int k = 1; k <= count; ++k)
            shift(k * dir);
    }
    // Growing joins the shifted edges to the old selection, so a count of zero or less gives the
    // selection back unchanged.
    if (add) {
        *result |= selection;
    } else {
        // Shrinking keeps what the old and the shifted selection share. If edges 3 to 6 of a loop
        // are selected and a shift by one gives 4 to 7, then 4 to 6 remain.
        for (int e = 0; e < result->GetSize(); ++e)
            result->Set(e, (*result)[e] && selection[e]);
    }
    return result;
}

// Hands a table of heap elements to a script result. Deleting a Tab of pointers frees the array
// but not what it points at, so the table is wrapped in an Owner whose destructor deletes the
// elements first and then lets the table go.
template <typename T>
void LoadOwnedTable(FPValue& result, int type, std::unique_ptr<Tab<T*>> table)
{
    // The result owns the table and the elements it points at.
    struct Owner {
        std::unique_ptr<Tab<T*>> tab;
        ~Owner()
        {
            if (tab) {
                for (int k = 0; k < tab->Count(); ++k)
                    delete (*tab)[k];
            }
        }
    };
    auto owner = std::make_unique<Owner>();
    owner->tab = std::move(table);
    // The bare pointer is taken before the owner is moved into the result, as owner is null after
    // the move.
    Tab<T*>* tab = owner->tab.get();
    result.LoadOwned(type, std::move(owner));
    // Set after LoadOwned because the result has to show the table itself, not the Owner that
    // keeps it alive. A null table is marked as a null result.
    result.ptr = tab;
    result.isNull = tab == nullptr;
}

} // namespace

// Declares each function's name, types and flags for scripts. The parameter order here is the
// order of the indexes that _dispatch_fn reads, so a parameter added, dropped or moved must be
// changed in both places. The number before each parameter list must equal the parameters that
// follow, keyword ones included: AppendFunction can't count them itself.
IPoly::IPoly() : FPInterfaceDesc(POLY_INTERFACE_ID, L"Poly", 0, GetBrannochClassDesc(), FP_STATIC_METHODS)
{
    AppendFunction(kRemoveEdges, L"RemoveEdges", 0, TYPE_INT, 0, 3,
                   L"poly", 0, TYPE_REFTARG, f_validator, static_cast<FPValidator*>(Valdrune::GetPolyValidator()),
                   L"flag", 0, TYPE_DWORD,
                   L"removeVerts", 0, TYPE_BOOL, f_keyArgDefault, false);
    AppendFunction(kGetEdgeOtherVert, L"GetEdgeOtherVert", 0, TYPE_INDEX, 0, 3,
                   L"poly", 0, TYPE_REFTARG, L"edge", 0, TYPE_INDEX, L"vert", 0, TYPE_INDEX);
    AppendFunction(kGetVertPos, L"GetVertPos", 0, TYPE_POINT3, 0, 2,
                   L"poly", 0, TYPE_REFTARG, L"vert", 0, TYPE_INDEX);
    AppendFunction(kGetSGBorders, L"GetSGBorders", 0, TYPE_BITARRAY, FP_NO_REDRAW, 1,
                   L"poly", 0, TYPE_REFTARG);
    AppendFunction(kGetMapSeams, L"GetMapSeams", 0, TYPE_BITARRAY, FP_NO_REDRAW, 2,
                   L"poly", 0, TYPE_REFTARG, L"mapChannel", 0, TYPE_INT);
    AppendFunction(kGetFaceClusters, L"GetFaceClusters", 0, TYPE_BITARRAY + TYPE_TAB, FP_NO_REDRAW, 2,
                   L"poly", 0, TYPE_REFTARG, L"faces", 0, TYPE_BITARRAY);
    AppendFunction(kGetOutlineDir, L"GetOutlineDir", 0, TYPE_POINT3 + TYPE_TAB, FP_NO_REDRAW, 3,
                   L"poly", 0, TYPE_REFTARG, L"faceFlags", 0, TYPE_DWORD, L"verts", 0, TYPE_BITARRAY);
    AppendFunction(kGetExtrudeDir, L"GetExtrudeDir", 0, TYPE_POINT3 + TYPE_TAB, FP_NO_REDRAW, 5,
                   L"poly", 0, TYPE_REFTARG, L"faceFlags", 0, TYPE_DWORD, L"verts", 0, TYPE_BITARRAY,
                   L"extType", 0, TYPE_ENUM, static_cast<int>(kExtrudeTypeEnum),
                   L"bias", 0, TYPE_FLOAT, f_keyArgDefault, 0.0f);
    AppendFunction(kGetFacesByUVShell, L"GetFacesByUVShell", 0, TYPE_BITARRAY, FP_NO_REDRAW, 3,
                   L"poly", 0, TYPE_REFTARG, L"innerFace", 0, TYPE_INDEX, L"mapChannel", 0, TYPE_INT);
    AppendFunction(kGetFaceEdges, L"GetFaceEdges", 0, TYPE_BITARRAY, FP_NO_REDRAW, 2,
                   L"poly", 0, TYPE_REFTARG, L"faces", 0, TYPE_BITARRAY);
    AppendFunction(kGetFaceBorder, L"GetFaceBorder", 0, TYPE_BITARRAY, FP_NO_REDRAW, 2,
                   L"poly", 0, TYPE_REFTARG, L"faces", 0, TYPE_BITARRAY);
    // sortedVerts is passed by reference and filled by the call, so one call yields both the edges
    // (the return value) and the vertices in matching order.
    AppendFunction(kGetSortedFaceBorder, L"GetSortedFaceBorder", 0, TYPE_INDEX + TYPE_TAB, FP_NO_REDRAW, 3,
                   L"poly", 0, TYPE_REFTARG, L"faces", 0, TYPE_BITARRAY,
                   L"sortedVerts", 0, TYPE_INDEX + TYPE_TAB + TYPE_BY_REF, f_inOut, FPP_OUT_PARAM);
    AppendFunction(kGetFacesInsideCutEdges, L"GetFacesInsideCutEdges", 0, TYPE_BITARRAY, FP_NO_REDRAW, 2,
                   L"poly", 0, TYPE_REFTARG, L"cutEdges", 0, TYPE_BITARRAY);
    AppendFunction(kGetFacesInsideFence, L"GetFacesInsideFence", 0, TYPE_BITARRAY, FP_NO_REDRAW, 3,
                   L"poly", 0, TYPE_REFTARG, L"fenceEdges", 0, TYPE_BITARRAY, L"innerFace", 0, TYPE_INDEX);
    AppendFunction(kGetShiftedLoop, L"GetShiftedLoop", 0, TYPE_BITARRAY, 0, 6,
                   L"poly", 0, TYPE_REFTARG, L"dir", 0, TYPE_INT, L"count", 0, TYPE_INT,
                   L"moveOnly", 0, TYPE_BOOL, L"add", 0, TYPE_BOOL,
                   L"node", 0, TYPE_INODE, f_keyArgDefault, nullptr);
    AppendFunction(kGetShiftedRing, L"GetShiftedRing", 0, TYPE_BITARRAY, 0, 6,
                   L"poly", 0, TYPE_REFTARG, L"dir", 0, TYPE_INT, L"count", 0, TYPE_INT,
                   L"moveOnly", 0, TYPE_BOOL, L"add", 0, TYPE_BOOL,
                   L"node", 0, TYPE_INODE, f_keyArgDefault, nullptr);
    // Returns the number of hits. The points and faces come back through the two by-reference
    // tables, one entry per ray.
    AppendFunction(kGetIntersections, L"GetIntersections", 0, TYPE_INT, FP_NO_REDRAW, 6,
                   L"poly", 0, TYPE_REFTARG, L"rays", 0, TYPE_RAY + TYPE_TAB,
                   L"hitPositions", 0, TYPE_POINT3 + TYPE_TAB + TYPE_BY_REF, f_inOut, FPP_OUT_PARAM,
                   L"hitFaces", 0, TYPE_INDEX + TYPE_TAB + TYPE_BY_REF, f_inOut, FPP_OUT_PARAM,
                   L"useEmbree", 0, TYPE_BOOL,
                   L"node", 0, TYPE_INODE, f_keyArgDefault, nullptr);
    AppendFunction(kCutFromToPoly, L"CutFromToPoly", 0, TYPE_INDEX, 0, 5,
                   L"obj", 0, TYPE_REFTARG, L"startIdx", 0, TYPE_INDEX, L"ray", 0, TYPE_RAY + TYPE_BY_REF,
                   L"type", 0, TYPE_ENUM, static_cast<int>(kCutTypeEnum),
                   L"endPos", 0, TYPE_POINT3 + TYPE_BY_REF, f_inOut, FPP_IN_PARAM, f_keyArgDefault, nullptr);
    AppendFunction(kCutFromToPolyMod, L"CutFromToPolyMod", 0, TYPE_INDEX, 0, 7,
                   L"obj", 0, TYPE_REFTARG, L"startIdx", 0, TYPE_INDEX, L"ray", 0, TYPE_RAY + TYPE_BY_REF,
                   L"type", 0, TYPE_ENUM, static_cast<int>(kCutTypeEnum),
                   L"endPos", 0, TYPE_POINT3 + TYPE_BY_REF, f_inOut, FPP_IN_PARAM, f_keyArgDefault, nullptr,
                   L"supportEdges", 0, TYPE_BITARRAY + TYPE_BY_REF, f_inOut, FPP_IN_PARAM, f_keyArgDefault, nullptr,
                   L"node", 0, TYPE_INODE, f_keyArgDefault, nullptr);
    AppendFunction(kExtrudeAlongTMs, L"ExtrudeAlongTMs", 0, TYPE_VOID, 0, 3,
                   L"poly", 0, TYPE_REFTARG, L"faces", 0, TYPE_BITARRAY, L"tms", 0, TYPE_MATRIX3 + TYPE_TAB);
    AppendFunction(kApplyDelta, L"ApplyDelta", 0, TYPE_VOID, 0, 2,
                   L"poly", 0, TYPE_REFTARG, L"delta", 0, TYPE_POINT3 + TYPE_TAB);
    AppendFunction(kToggleFloater, L"ToggleFloater", 0, TYPE_VOID, FP_NO_REDRAW, 2,
                   L"poly", 0, TYPE_REFTARG, L"floaterID", 0, TYPE_ENUM, static_cast<int>(kFloaterIDEnum));
    AppendFunction(kShowingPolyOperationDialog, L"ShowingPolyOperationDialog", 0, TYPE_BOOL, FP_NO_REDRAW, 0);
    // Enum values are cast to int here and are compared as plain ints in the methods, which
    // receive them through the int field of the parameter.
    AppendEnum(kCutTypeEnum, 2, L"vertex", static_cast<int>(vertex), L"face", static_cast<int>(face));
    AppendEnum(kFloaterIDEnum, 2, L"matID", static_cast<int>(matID), L"smoothGroup", static_cast<int>(smoothGroup));
    AppendEnum(kExtrudeTypeEnum, 2, L"group", static_cast<int>(group), L"local", static_cast<int>(local));
}

// Unpacks the parameters by position, calls the matching method and loads its return value.
// Objects that a method returns as unique_ptr are moved into the result, which then owns them. The
// time t is used by CutFromToPolyMod alone.
FPStatus IPoly::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    // These helpers cast without checking, so index and type must agree with the declaration in
    // the constructor. Integers, indexes, flags, booleans and enums are all read from the same int
    // field.
    auto ref = [&](int k) { return static_cast<ReferenceTarget*>(p->params[k].ptr); };
    auto bits = [&](int k) { return static_cast<BitArray*>(p->params[k].ptr); };
    auto node = [&](int k) { return static_cast<INode*>(p->params[k].ptr); };
    auto num = [&](int k) { return p->params[k].i; };
    auto loadBits = [&](std::unique_ptr<BitArray> set) { result.LoadOwned(TYPE_BITARRAY, std::move(set)); };
    switch (fid) {
    case kRemoveEdges: {
        ReferenceTarget* poly = ref(0);
        const DWORD flag = static_cast<DWORD>(num(1));
        const BOOL removeVerts = num(2);
        result.Load(TYPE_INT, RemoveEdges(poly, flag, removeVerts));
        return FPS_OK;
    }
    case kGetEdgeOtherVert: {
        ReferenceTarget* poly = ref(0);
        const int edge = num(1);
        result.Load(TYPE_INDEX, GetEdgeOtherVert(poly, edge, num(2)));
        return FPS_OK;
    }
    case kGetVertPos: {
        ReferenceTarget* poly = ref(0);
        result.LoadOwned(TYPE_POINT3, GetVertPos(poly, num(1)));
        return FPS_OK;
    }
    case kGetSGBorders:
        loadBits(GetSGBorders(ref(0)));
        return FPS_OK;
    case kGetMapSeams: {
        ReferenceTarget* poly = ref(0);
        loadBits(GetMapSeams(poly, num(1)));
        return FPS_OK;
    }
    case kGetFaceClusters: {
        ReferenceTarget* poly = ref(0);
        // Tables of pointers go through LoadOwnedTable so that their elements are freed too; a
        // plain LoadOwned serves sets and tables of values.
        LoadOwnedTable(result, TYPE_BITARRAY + TYPE_TAB, GetFaceClusters(poly, bits(1)));
        return FPS_OK;
    }
    case kGetOutlineDir: {
        ReferenceTarget* poly = ref(0);
        const DWORD flags = static_cast<DWORD>(num(1));
        LoadOwnedTable(result, TYPE_POINT3 + TYPE_TAB, GetOutlineDir(poly, flags, bits(2)));
        return FPS_OK;
    }
    case kGetExtrudeDir: {
        ReferenceTarget* poly = ref(0);
        const DWORD flags = static_cast<DWORD>(num(1));
        BitArray* verts = bits(2);
        const int type = num(3);
        // The one float parameter here, hence read from the f field and not through num.
        const float bias = p->params[4].f;
        LoadOwnedTable(result, TYPE_POINT3 + TYPE_TAB, GetExtrudeDir(poly, flags, verts, type, bias));
        return FPS_OK;
    }
    case kGetFacesByUVShell: {
        ReferenceTarget* poly = ref(0);
        const int inner = num(1);
        loadBits(GetFacesByUVShell(poly, inner, num(2)));
        return FPS_OK;
    }
    case kGetFaceEdges: {
        ReferenceTarget* poly = ref(0);
        loadBits(GetFaceEdges(poly, bits(1)));
        return FPS_OK;
    }
    case kGetFaceBorder: {
        ReferenceTarget* poly = ref(0);
        loadBits(GetFaceBorder(poly, bits(1)));
        return FPS_OK;
    }
    case kGetSortedFaceBorder: {
        ReferenceTarget* poly = ref(0);
        BitArray* faces = bits(1);
        auto* sorted = static_cast<Tab<int>*>(p->params[2].ptr);
        result.LoadOwned(TYPE_INDEX + TYPE_TAB, GetSortedFaceBorder(poly, faces, sorted));
        return FPS_OK;
    }
    case kGetFacesInsideCutEdges: {
        ReferenceTarget* poly = ref(0);
        loadBits(GetFacesInsideCutEdges(poly, bits(1)));
        return FPS_OK;
    }
    case kGetFacesInsideFence: {
        ReferenceTarget* poly = ref(0);
        BitArray* fence = bits(1);
        loadBits(GetFacesInsideFence(poly, fence, num(2)));
        return FPS_OK;
    }
    // Both functions declare the same six parameters, so they are unpacked together and fid picks
    // the method.
    case kGetShiftedLoop:
    case kGetShiftedRing: {
        ReferenceTarget* poly = ref(0);
        const int dir = num(1);
        const int count = num(2);
        const BOOL moveOnly = num(3);
        const BOOL add = num(4);
        INode* n = node(5);
        loadBits(fid == kGetShiftedLoop ? GetShiftedLoop(poly, dir, count, moveOnly, add, n)
                                        : GetShiftedRing(poly, dir, count, moveOnly, add, n));
        return FPS_OK;
    }
    case kGetIntersections: {
        ReferenceTarget* poly = ref(0);
        auto* rays = static_cast<Tab<Ray>*>(p->params[1].ptr);
        auto* positions = static_cast<Tab<Point3*>*>(p->params[2].ptr);
        auto* faces = static_cast<Tab<int>*>(p->params[3].ptr);
        const BOOL useEmbree = num(4);
        INode* n = node(5);
        result.Load(TYPE_INT, GetIntersections(poly, rays, positions, faces, useEmbree, n));
        return FPS_OK;
    }
    case kCutFromToPoly: {
        ReferenceTarget* obj = ref(0);
        const int start = num(1);
        auto* ray = static_cast<Ray*>(p->params[2].ptr);
        const int type = num(3);
        auto* endPos = static_cast<Point3*>(p->params[4].ptr);
        result.Load(TYPE_INDEX, CutFromToPoly(obj, start, ray, type, endPos));
        return FPS_OK;
    }
    case kCutFromToPolyMod: {
        ReferenceTarget* obj = ref(0);
        const int start = num(1);
        auto* ray = static_cast<Ray*>(p->params[2].ptr);
        const int type = num(3);
        auto* endPos = static_cast<Point3*>(p->params[4].ptr);
        BitArray* support = bits(5);
        INode* n = node(6);
        result.Load(TYPE_INDEX, CutFromToPolyMod(obj, start, ray, type, endPos, support, n, t));
        return FPS_OK;
    }
    case kExtrudeAlongTMs: {
        ReferenceTarget* poly = ref(0);
        BitArray* faces = bits(1);
        ExtrudeAlongTMs(poly, faces, static_cast<Tab<Matrix3>*>(p->params[2].ptr));
        return FPS_OK;
    }
    case kApplyDelta: {
        ReferenceTarget* poly = ref(0);
        ApplyDelta(poly, static_cast<Tab<Point3>*>(p->params[1].ptr));
        return FPS_OK;
    }
    case kToggleFloater: {
        ReferenceTarget* poly = ref(0);
        ToggleFloater(poly, num(1));
        return FPS_OK;
    }
    case kShowingPolyOperationDialog:
        result.Load(TYPE_BOOL, ShowingPolyOperationDialog());
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

// ---- queries -------------------------------------------------------------------------
int IPoly::GetEdgeOtherVert(ReferenceTarget* poly, int edge, int vert)
{
    // Compares vert with v1 only: an edge from 4 to 9 gives 9 for vert 4 and 4 for vert 9. A
    // missing mesh or an edge index out of range gives -1.
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh || edge < 0 || edge >= mesh->EdgeCount())
        return -1;
    const MNEdge& e = mesh->E(edge);
    return vert == e.v1 ? e.v2 : e.v1;
}

std::unique_ptr<Point3> IPoly::GetVertPos(ReferenceTarget* poly, int vert)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh || vert < 0 || vert >= mesh->VertexCount())
        return nullptr;
    // A copy on the heap, so the result does not depend on the mesh's vertex array staying in
    // place.
    return std::make_unique<Point3>(mesh->V(vert).p);
}

// Collects every edge used by the chosen faces, inner ones included, where GetFaceBorder is asked
// for the border alone. Two neighbouring quads give 7 edges, as the shared one sets the same bit
// twice. A missing mesh gives null, but a missing face set gives an empty set sized to the mesh.
std::unique_ptr<BitArray> IPoly::GetFaceEdges(ReferenceTarget* poly, BitArray* faces)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh)
        return nullptr;
    auto edges = std::make_unique<BitArray>(std::max(mesh->EdgeCount(), 0));
    if (!faces)
        return edges;
    // The set may be shorter or longer than the face list, so only the faces both cover are
    // visited.
    const int count = std::min(faces->GetSize(), mesh->FaceCount());
    for (int f = 0; f < count; ++f) {
        if (!(*faces)[f])
            continue;
        for (int e : mesh->F(f).edg) {
            // Negative entries stand for no edge and must not be used as a bit index.
            if (e >= 0)
                edges->Set(e);
        }
    }
    return edges;
}

std::unique_ptr<BitArray> IPoly::GetFaceBorder(ReferenceTarget* poly, BitArray* faces)
{
    if (!faces)
        return nullptr;
    // The Valdrune::Mesh helpers return a bare pointer to a new set; wrapping it at once gives it
    // an owner.
    return std::unique_ptr<BitArray>(Valdrune::Mesh::GetFaceBorder(PolyMesh(poly), *faces));
}

std::unique_ptr<Tab<int>> IPoly::GetSortedFaceBorder(ReferenceTarget* poly, BitArray* faces, Tab<int>* sortedVerts)
{
    if (!faces)
        return nullptr;
    // Takes the vertices when the caller passes no table, since the helper needs a table to append
    // to.
    Tab<int> scratch;
    return std::unique_ptr<Tab<int>>(
        Valdrune::Mesh::GetSortedFaceBorder(PolyMesh(poly), *faces, sortedVerts ? *sortedVerts : scratch));
}

std::unique_ptr<BitArray> IPoly::GetSGBorders(ReferenceTarget* poly)
{
    return std::unique_ptr<BitArray>(Valdrune::Mesh::GetSGBorders(PolyMesh(poly)));
}

namespace {
// Channel 100 is accepted without asking the mesh, even when the mesh is null. A caller that goes
// on to use the mesh must test it separately, as GetFacesByUVShell does.
bool HasChannel(MNMesh* mesh, int channel)
{
    return channel == 100 || (mesh && mesh->MapSupported(channel));
}
} // namespace

std::unique_ptr<BitArray> IPoly::GetMapSeams(ReferenceTarget* poly, int mapChannel)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!HasChannel(mesh, mapChannel))
        return nullptr;
    return std::unique_ptr<BitArray>(Valdrune::Mesh::GetMapSeams(mesh, mapChannel));
}

std::unique_ptr<BitArray> IPoly::GetFacesByUVShell(ReferenceTarget* poly, int innerFace, int mapChannel)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh || !HasChannel(mesh, mapChannel))
        return nullptr;
    // The seams of the map channel act as the fence: the fill starts at innerFace and stays within
    // its shell. The seam set is only needed for the fill and is freed on return.
    std::unique_ptr<BitArray> seams(Valdrune::Mesh::GetMapSeams(mesh, mapChannel));
    if (!seams)
        return nullptr;
    return std::unique_ptr<BitArray>(Valdrune::Mesh::FillFaces(mesh, *seams, innerFace));
}

// Works out a starting face from the cut itself, where GetFacesInsideFence is told one. The
// lowest-numbered cut edge decides the side: if that is edge 12 with f1 = 4 and f2 = 9, the fill
// starts at face 9. An open border edge has no second face and gives -1, as does an empty or
// missing set.
std::unique_ptr<BitArray> IPoly::GetFacesInsideCutEdges(ReferenceTarget* poly, BitArray* cutEdges)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh)
        return nullptr;
    BitArray empty;
    const BitArray& fence = cutEdges ? *cutEdges : empty;
    const int first = Valdrune::Mesh::FirstSetBit(fence);
    // The seed edge is read only when it is an edge of the mesh.
    const int seed = first >= 0 && first < mesh->EdgeCount() ? mesh->E(first).f2 : -1;
    return std::unique_ptr<BitArray>(Valdrune::Mesh::FillFaces(mesh, fence, seed));
}

std::unique_ptr<BitArray> IPoly::GetFacesInsideFence(ReferenceTarget* poly, BitArray* fenceEdges, int innerFace)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh)
        return nullptr;
    BitArray empty;
    return std::unique_ptr<BitArray>(Valdrune::Mesh::FillFaces(mesh, fenceEdges ? *fenceEdges : empty, innerFace));
}

// Splits the face set into connected groups, in order of their lowest face. With faces 0, 1 and 5
// chosen, and only 0 and 1 adjoining, the result is {0, 1} and {5}. The sets in the table are
// separate heap objects, which the caller must free with it.
std::unique_ptr<Tab<BitArray*>> IPoly::GetFaceClusters(ReferenceTarget* poly, BitArray* faces)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh)
        return nullptr;
    auto clusters = std::make_unique<Tab<BitArray*>>();
    // Rebuilt at the mesh's own face count, because the set passed in may have any size or be
    // null.
    BitArray remaining(mesh->FaceCount());
    for (int f = 0; f < mesh->FaceCount(); ++f)
        remaining.Set(f, Bit(faces, f));
    // remaining shrinks as clusters are found, so the full set is kept apart to trim each fill
    // against.
    const BitArray set = remaining;
    std::unique_ptr<BitArray> fence(Valdrune::Mesh::GetFaceBorder(mesh, remaining));
    if (!fence)
        return clusters;
    while (!remaining.IsEmpty()) {
        const int first = Valdrune::Mesh::FirstSetBit(remaining);
        std::unique_ptr<BitArray> filled(Valdrune::Mesh::FillFaces(mesh, *fence, first));
        // A cluster holds only faces of the set (an empty border fills the
        // whole mesh).
        for (int f = 0; f < filled->GetSize(); ++f) {
            filled->Set(f, (*filled)[f] && set[f]);
            if ((*filled)[f])
                remaining.Clear(f);
        }
        // Clears the starting face even if the fill left it out. Every pass thus removes at least
        // one face, and the loop is sure to end.
        remaining.Clear(first);
        // Ownership passes to the table here, which stores bare pointers.
        BitArray* cluster = filled.release();
        clusters->Append(1, &cluster);
    }
    return clusters;
}

std::unique_ptr<Tab<Point3*>> IPoly::GetOutlineDir(ReferenceTarget* poly, DWORD faceFlags, BitArray* verts)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh)
        return nullptr;
    MNTempData temp(mesh);
    // The directions belong to temp, so they are copied into the result before temp goes out of
    // scope. If there are none, all the entries are null.
    Tab<Point3>* dirs = temp.OutlineDir(2, faceFlags);
    return PerVertexTable(dirs ? *dirs : Tab<Point3>(), mesh->VertexCount(), verts);
}

std::unique_ptr<Tab<Point3*>> IPoly::GetExtrudeDir(ReferenceTarget* poly, DWORD faceFlags, BitArray* verts,
                                                   int extType, float bias)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh)
        return nullptr;
    // The temporary data lives on the stack: nothing to free on any path.
    MNTempData temp(mesh);
    MNChamferData* chamfer = temp.ChamferData();
    // Group extrusion takes one normal per cluster of flagged faces, while local extrusion leaves
    // the directions to the host's local-extrude interface. bias has an effect only in the local
    // case. Both write into the chamfer data, from which the offsets are read below.
    if (extType == group) {
        MNFaceClusters clusters(*mesh, faceFlags);
        Tab<Point3> normals;
        Tab<Point3> centres;
        clusters.GetNormalsCenters(*mesh, normals, centres);
        // Must come before Addr(0), which needs a first element to point at.
        if (normals.Count() == 0)
            return nullptr; // no cluster: no direction
        mesh->GetExtrudeDirection(chamfer, &clusters, normals.Addr(0));
    } else if (extType == local) {
        auto* extrude = static_cast<IMNMeshLocalExtrude*>(GetMNMeshInterface(mesh, MNMESH_LOCAL_EXTRUDE_INTERFACE_ID));
        if (!extrude)
            return nullptr;
        extrude->GetLocalExtrudeDirection(chamfer, faceFlags, bias);
    }
    Tab<Point3> delta;
    // An amount of 1.0 gives the offset per unit of extrusion, so a caller can multiply it by the
    // height wanted.
    chamfer->GetDelta(1.0f, delta);
    return PerVertexTable(delta, mesh->VertexCount(), verts);
}

std::unique_ptr<BitArray> IPoly::GetShiftedLoop(ReferenceTarget* poly, int dir, int count, BOOL moveOnly, BOOL add,
                                                INode* node)
{
    return Shifted(poly, dir, count, moveOnly, add, node, false);
}

std::unique_ptr<BitArray> IPoly::GetShiftedRing(ReferenceTarget* poly, int dir, int count, BOOL moveOnly, BOOL add,
                                                INode* node)
{
    return Shifted(poly, dir, count, moveOnly, add, node, true);
}

BOOL IPoly::ShowingPolyOperationDialog()
{
    // The host's status object decides whenever it reports that it is in charge. Only otherwise is
    // the active grip examined, and an editable-poly grip then counts as a showing dialog.
    MaxSDK::Util::DlgShowingStatus* status = MaxSDK::Util::GetDlgShowingStatusForPolyObj();
    if (status && status->IsInCharge())
        return status->IsDialogShowing() ? TRUE : FALSE;
    // Looked up on the first call that gets this far and kept from then on, including a null
    // result.
    static IGripManager* const grips = dynamic_cast<IGripManager*>(GetCOREInterface(GRIP_MANAGER_INTERFACE));
    IBaseGrip* grip = grips ? grips->GetActiveGrip() : nullptr;
    return dynamic_cast<EditablePolyGrip*>(grip) ? TRUE : FALSE;
}

// ---- edits -----------------------------------------------------------------------------
int IPoly::RemoveEdges(ReferenceTarget* poly, DWORD flag, BOOL removeVerts)
{
    // Removes the flagged edges that have a different face on each side and returns how many went,
    // or -1 if the object is no editable poly or its mesh is not filled in. With removeVerts it
    // also takes out vertices that the removal leaves in the middle of a straight run of two
    // edges. All the checks come before the first change, so a failure leaves the mesh as it was.
    if (!poly)
        return -1;
    EPoly* epoly = Valdrune::GetEPoly(poly);
    auto* object = dynamic_cast<PolyObject*>(poly);
    if (!epoly || !object)
        return -1;
    MNMesh* mesh = epoly->GetMesh();
    if (!mesh || !mesh->GetFlag(MN_MESH_FILLED_IN))
        return -1;
    const int edgeCount = mesh->EdgeCount();
    // Created before the mesh is touched, and only while an undo operation is being recorded. It
    // is put on the hold after the removals.
    PolyRestore* record = theHold.Holding() ? new PolyRestore(object, kRemoveEdgesChannels) : nullptr;
    if (removeVerts) {
        // The ends of the flagged edges are marked now because the link from a removed edge to its
        // vertices can't be followed later. The numbers 1 and 2 stand for the vertex and edge
        // levels.
        mesh->ClearVFlags(kTempFlag);
        mesh->PropegateComponentFlags(1, kTempFlag, 2, flag, false, true);
    }
    int removed = 0;
    for (int e = 0; e < edgeCount; ++e) {
        const MNEdge& edge = mesh->E(e);
        // An open border edge (f2 negative) has no second face to merge with, and an edge with the
        // same face on both sides separates nothing. Both are passed over and not counted.
        if (!edge.GetFlag(MN_DEAD) && (edge.flags & flag) && edge.f2 >= 0 && edge.f1 != edge.f2) {
            mesh->RemoveEdge(e);
            ++removed;
        }
    }
    if (removeVerts) {
        for (int v = 0; v < mesh->VertexCount(); ++v) {
            // Only marked vertices go, so two-edge vertices elsewhere in the mesh stay. A marked
            // vertex with three edges that loses one is left with two and is removed; one that had
            // four keeps three and stays.
            const MNVert& vert = mesh->V(v);
            if (!vert.GetFlag(MN_DEAD) && mesh->VertexEdgeCount(v) == 2 && vert.GetFlag(kTempFlag))
                mesh->RemoveVertex(v);
        }
    }
    if (record)
        theHold.Put(record);
    // Removal only marks elements dead, which keeps the indexes steady for the loops above. This
    // call renumbers the mesh, so it must follow them, and indexes held from before are no longer
    // valid afterwards.
    mesh->CollapseDeadStructs();
    epoly->LocalDataChanged(kRemoveEdgesParts);
    return removed;
}

int IPoly::GetIntersections(ReferenceTarget* poly, Tab<Ray>* rays, Tab<Point3*>* hitPositions, Tab<int>* hitFaces,
                            BOOL useEmbree, INode* node)
{
    (void)node;
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh || !rays || !hitPositions || !hitFaces)
        return 0;
    // Both routes fill the tables alike: one point and one face per ray, with -2 as the face and
    // the origin as the point for a miss. The points already in hitPositions are deleted, so the
    // table must own them.
    return useEmbree ? Valdrune::Mesh::IntersectRaysEmbree(mesh, *rays, *hitPositions, *hitFaces)
                     : Valdrune::Mesh::IntersectRaysHost(mesh, *rays, *hitPositions, *hitFaces);
}

// Cuts an editable poly object directly. For a vertex cut startIdx is a vertex and ray->p is where
// the cut goes; for any other type startIdx is a face, the cut runs from ray->p to endPos, and
// ray->dir is the projection direction in both. A missing endPos returns -1 before anything is cut
// or announced.
int IPoly::CutFromToPoly(ReferenceTarget* obj, int startIdx, Ray* ray, int type, Point3* endPos)
{
    EPoly* epoly = obj ? Valdrune::GetEPoly(obj) : nullptr;
    if (!epoly || !ray)
        return -1;
    int end = -1;
    if (type == IPoly::vertex) {
        end = epoly->EpfnCutVertex(startIdx, ray->p, ray->dir);
    } else {
        if (!endPos)
            return -1;
        end = epoly->EpfnCutFace(startIdx, ray->p, *endPos, ray->dir);
    }
    epoly->LocalDataChanged(kCutParts);
    return end;
}

// Makes the same cut through an edit-poly modifier, as a start, an end and a commit. All the
// arguments are tested before EpModCutStart, so no cut is begun that can't be ended. The result is
// the modifier's last cut end.
int IPoly::CutFromToPolyMod(ReferenceTarget* obj, int startIdx, Ray* ray, int type, Point3* endPos,
                            BitArray* supportEdges, INode* node, TimeValue t)
{
    EPolyMod* mod = obj ? Valdrune::GetEPolyMod(obj) : nullptr;
    if (!mod || !ray || !mod->EpModGetOutputMesh(node))
        return -1;
    if (type != vertex && !endPos)
        return -1;
    mod->EpModCutStart(type, startIdx, ray->p, ray->dir, node);
    // As in CutFromToPoly, a vertex cut ends at ray->p, while other types start there and end at
    // endPos.
    mod->EpModCutEnd(type == vertex ? ray->p : *endPos, node);
    if (supportEdges) {
        // The cut may have rebuilt the output mesh: taken again.
        if (MNMesh* mesh = mod->EpModGetOutputMesh(node)) {
            // The resize keeps the bits already in the caller's set and the loop only adds to
            // them. Pass an empty set to get the edges of this cut alone.
            supportEdges->SetSize(mesh->EdgeCount(), true);
            for (int e = 0; e < mesh->EdgeCount(); ++e) {
                if (mesh->E(e).GetFlag(kSupportEdgeFlag))
                    supportEdges->Set(e);
            }
        }
    }
    mod->EpModCommit(t);
    mod->EpModLocalDataChanged(kCutParts);
    return mod->EpModGetLastCutEnd();
}

// Marks the chosen faces, lets the host group them into clusters and extrudes each cluster along
// the same path of matrices. Without tms the path is empty.
void IPoly::ExtrudeAlongTMs(ReferenceTarget* poly, BitArray* faces, Tab<Matrix3>* tms)
{
    MNMesh* mesh = PolyMesh(poly);
    if (!mesh)
        return;
    // Has to come first: faces still marked from before would join the clusters and be extruded
    // too.
    mesh->ClearFFlags(kTempFlag);
    for (int f = 0; f < mesh->FaceCount(); ++f) {
        if (Bit(faces, f))
            mesh->SetFaceFlags(f, mesh->F(f).flags | kTempFlag);
    }
    MNFaceClusters clusters(*mesh, kTempFlag);
    Tab<Matrix3> path;
    if (tms)
        path = *tms;
    for (int c = 0; c < clusters.count; ++c)
        mesh->ExtrudeFaceClusterAlongPath(path, clusters, c, false);
}

void IPoly::ApplyDelta(ReferenceTarget* poly, Tab<Point3>* delta)
{
    EPolyMod* mod = Valdrune::GetEPolyMod(poly);
    if (!mod || !delta)
        return;
    Tab<Point3> offsets;
    offsets.SetCount(mod->EpMeshGetNumVertices(nullptr));
    for (int k = 0; k < offsets.Count(); ++k)
        offsets[k] = (*delta)[k];
    Valdrune::ApplyEditPolyDelta(mod, offsets);
}

void IPoly::ToggleFloater(ReferenceTarget* poly, int floaterID)
{
    // An ID other than the two declared ones is turned away here, before it can reach the host.
    if (!poly || (floaterID != matID && floaterID != smoothGroup))
        return;
    // A generic lambda, so that one body serves both EPoly and EPolyMod. The editable object is
    // tried first and the modifier only if there is none.
    auto toggle = [&](auto* target) {
        if (target->FloaterVisible(floaterID)) {
            target->CloseFloater(floaterID);
        } else {
            target->OpenFloater(floaterID);
            // Called after opening, when there is a window to move.
            Valdrune::CenterWindowAtCursor(target->FloaterHWND(floaterID));
        }
    };
    if (EPoly* epoly = Valdrune::GetEPoly(poly))
        toggle(epoly);
    else if (EPolyMod* mod = Valdrune::GetEPolyMod(poly))
        toggle(mod);
}

namespace Valdrune {

void CenterWindowAtCursor(HWND window)
{
    // A null or dead window handle makes GetWindowRect fail, and nothing is moved.
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return;
    // The window keeps its size.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // Half the size is taken off the cursor position: a 300 by 200 window with the cursor at (800,
    // 600) gets its top left corner at (650, 500).
    MoveWindow(window, cursor.x - width / 2, cursor.y - height / 2, width, height, TRUE);
}

} // namespace Valdrune

namespace Valdrune::Mesh {

// Walks the border edge by edge. For a square with edges 0 (0-1), 1 (1-2), 2 (2-3) and 3 (3-0),
// listed in that order, it starts at edge 3 and returns edges 3, 0, 1, 2 with vertices 0, 1, 2, 3.
// Each vertex is the one its edge leads to. One loop is followed; border edges outside it are not
// in the result. The caller owns the returned table, and vertices are appended to what sortedVerts
// already holds.
Tab<int>* GetSortedFaceBorder(MNMesh* mesh, const BitArray& faces, Tab<int>& sortedVerts)
{
    if (!mesh || !mesh->GetFlag(MN_MESH_FILLED_IN))
        return nullptr;
    BorderList list = CollectBorderEdges(mesh, faces);
    auto* result = new Tab<int>();
    if (list.empty())
        return result;
    // A copy, since pop_back destroys the entry. Taking the starting edge off the list keeps the
    // walk from going straight back over it.
    const auto last = list.back();
    list.pop_back();
    int edge = last.first;
    result->Append(1, &edge);
    const int start = last.second->v1;
    int current = last.second->v2;
    sortedVerts.Append(1, &current);
    while (current != start) {
        // Edges don't all run the same way round the border, so either end may match the current
        // vertex, and the walk then moves on to the opposite end.
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) {
            return entry.second->v1 == current || entry.second->v2 == current;
        });
        // No remaining edge continues the chain; the part walked so far is still returned.
        if (found == list.end())
            break;
        edge = found->first;
        current = found->second->v1 == current ? found->second->v2 : found->second->v1;
        // Done after the entry has been read, as erasing makes found invalid. It also bounds the
        // walk, because no edge can be taken twice.
        list.erase(found);
        result->Append(1, &edge);
        sortedVerts.Append(1, &current);
    }
    return result;
}

int IntersectRaysEmbree(MNMesh* mesh, Tab<Ray>& rays, Tab<Point3*>& positions, Tab<int>& faces)
{
    ::Mesh tri;
    // The scene works on triangles, so the poly mesh is converted first and each hit triangle is
    // translated back to its poly face through map. For quads whose triangles run in face order,
    // triangle 5 belongs to face 2.
    mesh->OutToTri(tri);
    Embree::RayScene scene;
    // Returns before the output tables are touched, so on this failure they keep their old
    // contents.
    if (!scene.AddMesh(&tri))
        return 0;
    const std::vector<int> map = MapTrianglesToFaces(mesh);
    ResetPoints(positions, rays.Count());
    faces.SetCount(rays.Count());
    int hits = 0;
    for (int i = 0; i < rays.Count(); ++i) {
        // The miss values are written first and replaced only on a hit. A triangle number outside
        // the map also counts as a miss.
        positions[i] = new Point3(0, 0, 0);
        faces[i] = -2;
        Point3 point;
        int triangle = -1;
        if (scene.Intersect(rays[i], point, triangle) && triangle >= 0 &&
            triangle < static_cast<int>(map.size())) {
            *positions[i] = point;
            faces[i] = map[static_cast<std::size_t>(triangle)];
            ++hits;
        }
    }
    return hits;
}

int IntersectRaysHost(MNMesh* mesh, Tab<Ray>& rays, Tab<Point3*>& positions, Tab<int>& faces)
{
    ResetPoints(positions, rays.Count());
    faces.SetCount(rays.Count());
    int hits = 0;
    for (int i = 0; i < rays.Count(); ++i) {
        faces[i] = -2;
        float at = 0.0f;
        Tab<float> bary;
        int face = -2;
        // at is the distance in units of the ray's direction, so the hit point is p + dir * at:
        // from (0, 0, 10) along (0, 0, -1) with at = 4 it is (0, 0, 6). The host reports the poly
        // face itself, so no triangle map is needed here.
        if (mesh->IntersectRay(rays[i], at, bary, face)) {
            faces[i] = face;
            positions[i] = new Point3(rays[i].p + rays[i].dir * at);
            ++hits;
        } else {
            positions[i] = new Point3(0, 0, 0);
        }
    }
    return hits;
}

} // namespace Valdrune::Mesh
