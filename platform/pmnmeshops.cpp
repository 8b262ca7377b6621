// Poly meshes from triangle meshes, joining triangles into polygons, plane
// cuts, face retriangulation and transforms, with the records of the cuts.
#include <algorithm>
#include <cmath>
#include <map>

#include "pmesh.h"
#include "testcontrol_meshops.h"

namespace {

// The vector is built on first use and handed out by reference, so both Slice overloads append to
// the same list that ClearMeshOpRecords empties. Entries pile up until that call.
std::vector<platform::test::SliceCall>& Slices()
{
    static std::vector<platform::test::SliceCall> calls;
    return calls;
}

std::vector<platform::test::RetriangulateCall>& Retriangulations()
{
    static std::vector<platform::test::RetriangulateCall> calls;
    return calls;
}

// The smallest corner angle of the triangle (radians); 0 for a degenerate one.
float SmallestAngle(const Point3& a, const Point3& b, const Point3& c)
{
    auto angle = [](const Point3& at, const Point3& u, const Point3& v) {
        const Point3 x = u - at;
        const Point3 y = v - at;
        const float lx = Length(x);
        const float ly = Length(y);
        // A zero-length side has no direction, and dividing by its length would give NaN;
        // returning 0 ranks such a triangle as the thinnest possible.
        if (lx <= 0.0f || ly <= 0.0f)
            return 0.0f;
        // Rounding can push the cosine just past 1 or -1, where acos returns NaN, so it is clamped
        // first.
        return std::acos(std::clamp(DotProd(x, y) / (lx * ly), -1.0f, 1.0f));
    };
    return std::min({angle(a, b, c), angle(b, c, a), angle(c, a, b)});
}

} // namespace

namespace platform::test {

// Returned by value, so a caller's list stays as it was when more cuts are recorded or the records
// are cleared.
std::vector<SliceCall> SliceCalls()
{
    return Slices();
}

std::vector<RetriangulateCall> RetriangulateCalls()
{
    return Retriangulations();
}

void ClearMeshOpRecords()
{
    Slices().clear();
    Retriangulations().clear();
}

} // namespace platform::test

// Builds in a fixed order: vertices, map channels, faces, then hidden edges. Face corners take
// over the triangle mesh's vertex numbers unchanged, which relies on AddVertex numbering from 0 in
// the order of the calls.
MNMesh::MNMesh(const Mesh& from)
{
    for (int v = 0; v < from.getNumVerts(); ++v) {
        const int index = AddVertex(from.verts[static_cast<std::size_t>(v)]);
        if (from.vertSel[v])
            SetVertexFlags(index, MN_SEL);
    }
    SetMapNum(from.getNumMaps());
    for (int c = 0; c < from.getNumMaps(); ++c) {
        if (!from.mapSupport(c))
            continue;
        // mapVerts has no const form, hence the cast; the points are only read.
        const Point3* tv = const_cast<Mesh&>(from).mapVerts(c);
        m_maps[static_cast<std::size_t>(c)].v.assign(tv, tv + from.getNumMapVerts(c));
    }
    std::vector<std::pair<int, int>> hidden; // (face, corner) of hidden edges
    for (int f = 0; f < from.getNumFaces(); ++f) {
        const Face& tri = from.faces[static_cast<std::size_t>(f)];
        const int face = AddFace({static_cast<int>(tri.v[0]), static_cast<int>(tri.v[1]), static_cast<int>(tri.v[2])});
        // A refused triangle is left out together with its map loop. From then on face lags behind
        // f, so the poly mesh is indexed by face and the triangle mesh by f.
        if (face < 0)
            continue;
        SetFaceSmGroup(face, tri.smGroup);
        SetFaceMaterial(face, tri.material);
        if (from.faceSel[f])
            SetFaceFlags(face, MN_SEL);
        for (int c = 0; c < from.getNumMaps(); ++c) {
            if (!from.mapSupport(c))
                continue;
            const TVFace& tf = from.mapFaces(c)[f];
            auto& loops = m_maps[static_cast<std::size_t>(c)].f;
            // Cutting or padding the list to exactly face entries makes the push below land at
            // index face; faces without a loop before it get empty ones.
            loops.resize(static_cast<std::size_t>(face));
            loops.push_back({static_cast<int>(tf.t[0]), static_cast<int>(tf.t[1]), static_cast<int>(tf.t[2])});
        }
        for (int j = 0; j < 3; ++j) {
            if (!tri.getEdgeVis(j))
                hidden.emplace_back(face, j);
        }
    }
    // Edge flags wait until every face is in. The flag is only ever added, so one triangle hiding
    // an edge is enough to hide it.
    for (const auto& [face, corner] : hidden) {
        const int edge = m_faces[static_cast<std::size_t>(face)].edg[static_cast<std::size_t>(corner)];
        m_edges[static_cast<std::size_t>(edge)].flags |= MN_EDGE_INVIS;
    }
}

void MNMesh::MakePolyMesh(int maxDegree, BOOL eliminateCollinear)
{
    (void)maxDegree;
    (void)eliminateCollinear;
    // Through a triangle mesh whose hidden edges are the flagged ones (and
    // the inner edges of the polygons there are already).
    Mesh tris;
    OutToTri(tris);
    // Index of the current face's first triangle, on the understanding that OutToTri writes degree
    // - 2 triangles for each face in face order. With a quad followed by a triangle, the quad owns
    // 0 and 1 and the triangle is 2.
    int t = 0;
    for (const MNFace& f : m_faces) {
        const int degree = static_cast<int>(f.vtx.size());
        // Only three-cornered faces match a triangle edge for edge; for larger ones the visibility
        // set by OutToTri is kept.
        if (degree == 3) {
            Face& tri = tris.faces[static_cast<std::size_t>(t)];
            tri.setEdgeVisFlags(!m_edges[static_cast<std::size_t>(f.edg[0])].GetFlag(MN_EDGE_INVIS),
                                !m_edges[static_cast<std::size_t>(f.edg[1])].GetFlag(MN_EDGE_INVIS),
                                !m_edges[static_cast<std::size_t>(f.edg[2])].GetFlag(MN_EDGE_INVIS));
        }
        t += std::max(degree - 2, 0);
    }
    // Kept aside because SetFromTri rebuilds the mesh, and put back afterwards.
    const DWORD meshFlags = m_meshFlags;
    SetFromTri(tris);
    m_meshFlags = meshFlags;
}

// Records -1 as the triangulation type, which marks a call made without one. The record is made
// before the cut, so a call that SliceWith turns down is listed too.
bool MNMesh::Slice(const Point3& N, float offset, float thresh, bool split, bool remove, bool flaggedFacesOnly,
                   DWORD faceFlags)
{
    Slices().push_back({N, offset, thresh, split, remove, flaggedFacesOnly, faceFlags, -1});
    Slices().back().triangulationType = -1;
    return SliceWith(N, offset, thresh, split, remove, flaggedFacesOnly, faceFlags);
}

// The triangulation type is only recorded; the cut is the same as in the other overload.
bool MNMesh::Slice(const Point3& N, float offset, float thresh, bool split, bool remove, bool flaggedFacesOnly,
                   DWORD faceFlags, int triangulationType)
{
    Slices().push_back({N, offset, thresh, split, remove, flaggedFacesOnly, faceFlags, triangulationType});
    return SliceWith(N, offset, thresh, split, remove, flaggedFacesOnly, faceFlags);
}

// Sorts corners by signed distance to the plane, splits each face into a front and a back part
// held in local lists, then clears the mesh and rebuilds it from them. The rebuild happens even
// when nothing was cut. Returns true when a face had corners on both sides or a part behind was
// removed. Distances are in units of N's length, as N is not normalized here.
bool MNMesh::SliceWith(const Point3& N, float offset, float thresh, bool split, bool remove, bool flaggedFacesOnly,
                       DWORD faceFlags)
{
    // Leaves the mesh untouched and reports no change, since such values would give distances that
    // cannot be compared.
    if (!std::isfinite(offset) || !std::isfinite(N.x) || !std::isfinite(N.y) || !std::isfinite(N.z))
        return false;
    // A negative threshold would let one distance count as both in front and behind.
    thresh = std::fabs(thresh);
    // The vertices (old ones first, then those the cut makes) and the map
    // vertices of every supported channel.
    std::vector<Point3> points;
    std::vector<DWORD> pointFlags;
    for (const MNVert& v : m_verts) {
        points.push_back(v.p);
        pointFlags.push_back(v.flags);
    }
    std::vector<int> channels;
    std::vector<std::vector<Point3>> mapPoints(m_maps.size());
    for (int c = 0; c < MNum(); ++c) {
        if (MapSupported(c)) {
            channels.push_back(c);
            mapPoints[static_cast<std::size_t>(c)] = m_maps[static_cast<std::size_t>(c)].v;
        }
    }
    std::vector<float> d(points.size());
    for (std::size_t v = 0; v < points.size(); ++v)
        d[v] = DotProd(N, points[v]) - offset;
    // 1 in front, -1 behind, 0 within thresh of the plane. With thresh 0.01, a distance of 0.005
    // gives 0 and -0.02 gives -1.
    auto side = [&](int v) { return d[static_cast<std::size_t>(v)] > thresh ? 1 : (d[static_cast<std::size_t>(v)] < -thresh ? -1 : 0); };

    // Keyed by the edge's two vertices, lower first, so the faces on either side of an edge share
    // one cut vertex and no gap opens between them.
    std::map<std::pair<int, int>, int> cutVertex;
    // Keyed by map vertices rather than mesh vertices, so an edge on a map seam gets a separate
    // cut point for each side of the seam.
    std::vector<std::map<std::pair<int, int>, int>> cutMap(m_maps.size());
    std::map<int, int> behindCopy; // a vertex on the cut -> its copy for the side behind
    std::vector<bool> onCut;
    onCut.assign(points.size(), false);

    struct NewFace {
        std::vector<int> vtx;
        std::vector<std::vector<int>> maps; // by channel (empty when unsupported)
        DWORD flags;
        DWORD smGroup;
        int material;
    };
    std::vector<NewFace> faces;

    auto crossing = [&](int a, int b) {
        const int lo = std::min(a, b);
        const int hi = std::max(a, b);
        auto found = cutVertex.find({lo, hi});
        if (found != cutVertex.end())
            return found->second;
        // Called only for ends strictly on opposite sides, so the divisor is never zero. Distances
        // 3 and -1 give t = 3 / 4, three quarters of the way from lo to hi.
        const float t = d[static_cast<std::size_t>(lo)] / (d[static_cast<std::size_t>(lo)] - d[static_cast<std::size_t>(hi)]);
        points.push_back(points[static_cast<std::size_t>(lo)] +
                         (points[static_cast<std::size_t>(hi)] - points[static_cast<std::size_t>(lo)]) * t);
        // points, pointFlags, d and onCut share one index and must grow together. The new vertex
        // starts without flags and at distance 0, on the plane.
        pointFlags.push_back(0);
        d.push_back(0.0f);
        onCut.push_back(true);
        const int made = static_cast<int>(points.size()) - 1;
        cutVertex.emplace(std::make_pair(lo, hi), made);
        return made;
    };
    auto crossingMap = [&](int c, int a, int b, int ma, int mb) {
        // Ordered like the vertices, so both faces of the edge agree.
        if (a > b) {
            std::swap(a, b);
            std::swap(ma, mb);
        }
        auto& cuts = cutMap[static_cast<std::size_t>(c)];
        auto found = cuts.find({ma, mb});
        if (found != cuts.end())
            return found->second;
        // The same ratio as in crossing, taken from the mesh vertices, so the map point lies at
        // the same fraction of its edge as the cut vertex.
        const float t = d[static_cast<std::size_t>(a)] / (d[static_cast<std::size_t>(a)] - d[static_cast<std::size_t>(b)]);
        auto& mp = mapPoints[static_cast<std::size_t>(c)];
        mp.push_back(mp[static_cast<std::size_t>(ma)] + (mp[static_cast<std::size_t>(mb)] - mp[static_cast<std::size_t>(ma)]) * t);
        const int made = static_cast<int>(mp.size()) - 1;
        cuts.emplace(std::make_pair(ma, mb), made);
        return made;
    };
    // Gives the vertex the back part should use: v itself, or with split the one copy made for a
    // vertex on the cut. Reusing that copy keeps the back faces joined to each other while they
    // come apart from the front.
    auto behind = [&](int v) {
        if (!split || !onCut[static_cast<std::size_t>(v)])
            return v;
        auto found = behindCopy.find(v);
        if (found != behindCopy.end())
            return found->second;
        points.push_back(points[static_cast<std::size_t>(v)]);
        pointFlags.push_back(pointFlags[static_cast<std::size_t>(v)]);
        d.push_back(0.0f);
        onCut.push_back(false);
        const int made = static_cast<int>(points.size()) - 1;
        behindCopy.emplace(v, made);
        return made;
    };

    bool changed = false;
    for (std::size_t fi = 0; fi < m_faces.size(); ++fi) {
        const MNFace& f = m_faces[fi];
        // Dead faces are not collected, so they are gone after the rebuild.
        if (f.GetFlag(MN_DEAD))
            continue;
        NewFace front{{}, std::vector<std::vector<int>>(m_maps.size()), f.flags, f.smGroup, f.material};
        // Copied while the loops are still empty, so both parts start with the face's flags,
        // smoothing group and material.
        NewFace back = front;
        // A face without any of the wanted flags goes across whole, with its own corners and map
        // loops.
        if (flaggedFacesOnly && !(f.flags & faceFlags)) {
            front.vtx = f.vtx;
            for (int c : channels)
                front.maps[static_cast<std::size_t>(c)] = m_maps[static_cast<std::size_t>(c)].f[fi];
            faces.push_back(std::move(front));
            continue;
        }
        bool hasFront = false;
        bool hasBack = false;
        for (int v : f.vtx) {
            hasFront = hasFront || side(v) > 0;
            hasBack = hasBack || side(v) < 0;
        }
        // Marking has to come before the parts are built, because behind copies only marked
        // vertices.
        for (int v : f.vtx) {
            if (side(v) == 0 && hasFront && hasBack)
                onCut[static_cast<std::size_t>(v)] = true;
            else if (side(v) == 0 && split)
                onCut[static_cast<std::size_t>(v)] = true;
        }
        const std::size_t degree = f.vtx.size();
        // Walks the loop once and fills both parts in the original winding. For a quad with sides
        // +, +, -, - the front becomes 0, 1, cut(1,2), cut(3,0) and the back cut(1,2), 2, 3,
        // cut(3,0).
        for (std::size_t i = 0; i < degree; ++i) {
            const int a = f.vtx[i];
            const int b = f.vtx[(i + 1) % degree];
            const int sa = side(a);
            const int sb = side(b);
            // A corner on the plane joins both parts of a divided face, but only the back one when
            // nothing lies in front. A face lying wholly in the plane counts as front, so remove
            // keeps it.
            if (sa >= 0 && (hasFront || !hasBack)) {
                front.vtx.push_back(a);
                for (int c : channels)
                    front.maps[static_cast<std::size_t>(c)].push_back(m_maps[static_cast<std::size_t>(c)].f[fi][i]);
            }
            if (sa <= 0 && hasBack) {
                back.vtx.push_back(a);
                for (int c : channels)
                    back.maps[static_cast<std::size_t>(c)].push_back(m_maps[static_cast<std::size_t>(c)].f[fi][i]);
            }
            // Negative only for ends strictly on opposite sides; an edge that ends on the plane
            // uses that corner and makes no new vertex.
            if (sa * sb < 0) {
                const int cut = crossing(a, b);
                front.vtx.push_back(cut);
                back.vtx.push_back(cut);
                for (int c : channels) {
                    const auto& loop = m_maps[static_cast<std::size_t>(c)].f[fi];
                    const int m = crossingMap(c, a, b, loop[i], loop[(i + 1) % degree]);
                    front.maps[static_cast<std::size_t>(c)].push_back(m);
                    back.maps[static_cast<std::size_t>(c)].push_back(m);
                }
            }
        }
        if (hasFront && hasBack)
            changed = true;
        // A part with fewer than three corners encloses no area and is dropped.
        if (front.vtx.size() >= 3)
            faces.push_back(std::move(front));
        if (back.vtx.size() >= 3) {
            if (remove) {
                changed = true;
                continue;
            }
            if (hasFront)
                for (int& v : back.vtx)
                    v = behind(v);
            else if (split)
                for (int& v : back.vtx)
                    v = behind(v);
            faces.push_back(std::move(back));
        }
    }

    // The new mesh: only the vertices some face uses, in their order.
    std::vector<int> used(points.size(), -1);
    // Marks vertices in use with 0; the rest stay at -1 and are skipped below.
    for (const NewFace& nf : faces) {
        for (int v : nf.vtx)
            used[static_cast<std::size_t>(v)] = 0;
    }
    const DWORD meshFlags = m_meshFlags;
    const std::size_t mapCount = m_maps.size();
    // From here on the old mesh is gone; everything needed from it is in points, pointFlags,
    // mapPoints and faces.
    Clear();
    m_meshFlags = meshFlags;
    for (std::size_t v = 0; v < points.size(); ++v) {
        if (used[v] < 0)
            continue;
        // The mark gives way to the new number: marks 0, -1, 0 become 0, -1, 1.
        used[v] = AddVertex(points[v]);
        SetVertexFlags(used[v], pointFlags[v]);
    }
    SetMapNum(static_cast<int>(mapCount));
    // Map vertices are carried over whole, used or not, so the map indices in the loops need no
    // renumbering.
    for (int c : channels)
        m_maps[static_cast<std::size_t>(c)].v = mapPoints[static_cast<std::size_t>(c)];
    for (NewFace& nf : faces) {
        for (int& v : nf.vtx)
            v = used[static_cast<std::size_t>(v)];
        const int face = AddFace(nf.vtx);
        if (face < 0)
            continue;
        SetFaceFlags(face, nf.flags);
        SetFaceSmGroup(face, nf.smGroup);
        SetFaceMaterial(face, nf.material);
        for (int c : channels) {
            auto& loops = m_maps[static_cast<std::size_t>(c)].f;
            loops.resize(static_cast<std::size_t>(face));
            loops.push_back(nf.maps[static_cast<std::size_t>(c)]);
        }
    }
    // Gives each supported channel one entry per face, padding with empty loops where needed.
    for (int c : channels)
        m_maps[static_cast<std::size_t>(c)].f.resize(m_faces.size());
    return changed;
}

void MNMesh::RetriangulateFace(int face)
{
    Retriangulations().push_back({face, -1});
    RetriangulateWith(face);
}

// The type is only recorded; the corner is chosen the same way in both overloads.
void MNMesh::RetriangulateFace(int face, int triangulationType)
{
    Retriangulations().push_back({face, triangulationType});
    RetriangulateWith(face);
}

// Moves no vertex: it turns the face's loop so that the best fan corner comes first. Out-of-range
// faces are ignored, and so are triangles, which have only one triangulation.
void MNMesh::RetriangulateWith(int face)
{
    if (face < 0 || face >= FaceCount())
        return;
    MNFace& f = m_faces[static_cast<std::size_t>(face)];
    const int degree = static_cast<int>(f.vtx.size());
    if (degree < 4)
        return;
    // The fan corner whose thinnest triangle is widest.
    int best = 0;
    float bestAngle = -1.0f;
    for (int start = 0; start < degree; ++start) {
        // Larger than any angle in radians, so the first triangle always replaces it.
        float thinnest = 10.0f;
        const Point3& apex = m_verts[static_cast<std::size_t>(f.vtx[static_cast<std::size_t>(start)])].p;
        // Visits the degree - 2 triangles of the fan. A quad with start 1 gives (1, 2, 3) and (1,
        // 3, 0).
        for (int k = 1; k + 1 < degree; ++k) {
            const Point3& b = m_verts[static_cast<std::size_t>(f.vtx[static_cast<std::size_t>((start + k) % degree)])].p;
            const Point3& c = m_verts[static_cast<std::size_t>(f.vtx[static_cast<std::size_t>((start + k + 1) % degree)])].p;
            thinnest = std::min(thinnest, SmallestAngle(apex, b, c));
        }
        // The margin makes near ties go to the earlier corner. In a square every fan has 45
        // degrees as its smallest angle, so corner 0 stays and the loop is left alone.
        if (thinnest > bestAngle + 1e-6f) {
            bestAngle = thinnest;
            best = start;
        }
    }
    if (best == 0)
        return;
    std::rotate(f.vtx.begin(), f.vtx.begin() + best, f.vtx.end());
    // Entry i of the edges and of each map loop belongs to corner i, so all must turn by the same
    // amount as the vertices.
    std::rotate(f.edg.begin(), f.edg.begin() + best, f.edg.end());
    for (MNMap& map : m_maps) {
        // A channel without a loop of matching length for this face is skipped; rotating a shorter
        // one could run past its end.
        if (static_cast<std::size_t>(face) < map.f.size() &&
            map.f[static_cast<std::size_t>(face)].size() == static_cast<std::size_t>(degree)) {
            auto& loop = map.f[static_cast<std::size_t>(face)];
            std::rotate(loop.begin(), loop.begin() + best, loop.end());
        }
    }
}

// Changes vertex positions only; flags, faces and map vertices stay as they are.
void MNMesh::Transform(const Matrix3& tm)
{
    for (MNVert& v : m_verts)
        v.p = tm.PointTransform(v.p);
}
