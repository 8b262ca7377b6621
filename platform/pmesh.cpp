// Triangle meshes, mesh deltas, and the poly mesh's flags, map channels,
// seams, smoothing fences and its conversions to and from triangles.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "pmesh.h"

// ---- Mesh ------------------------------------------------------------------------
void Mesh::setNumVerts(int count, bool keep)
{
    count = std::max(count, 0);
    if (!keep)
        verts.clear();
    verts.resize(static_cast<std::size_t>(count));
    vertSel.SetSize(count, keep);
    m_normals.clear();
    for (std::size_t c = 0; c < m_vData.size(); ++c) {
        if (m_vDataOn[c])
            m_vData[c].resize(static_cast<std::size_t>(count), 0.0f);
    }
}

void Mesh::setNumFaces(int count, bool keep)
{
    count = std::max(count, 0);
    if (!keep)
        faces.clear();
    faces.resize(static_cast<std::size_t>(count));
    faceSel.SetSize(count, keep);
    edgeSel.SetSize(3 * count, keep);
    for (MapChannel& map : m_maps) {
        if (!map.supported)
            continue;
        if (!keep)
            map.tf.clear();
        map.tf.resize(static_cast<std::size_t>(count));
    }
    m_normals.clear();
}

void Mesh::setNumMaps(int count, bool keep)
{
    count = std::max(count, 0);
    if (!keep)
        m_maps.clear();
    m_maps.resize(static_cast<std::size_t>(count));
}

bool Mesh::mapSupport(int channel) const
{
    return channel >= 0 && channel < getNumMaps() && m_maps[static_cast<std::size_t>(channel)].supported;
}

void Mesh::setMapSupport(int channel, bool support)
{
    if (channel < 0)
        return;
    if (channel >= getNumMaps()) {
        if (!support)
            return;
        setNumMaps(channel + 1);
    }
    MapChannel& map = m_maps[static_cast<std::size_t>(channel)];
    map.supported = support;
    if (support)
        map.tf.resize(faces.size());
    else
        map = MapChannel();
}

int Mesh::getNumMapVerts(int channel) const
{
    return mapSupport(channel) ? static_cast<int>(m_maps[static_cast<std::size_t>(channel)].tv.size()) : 0;
}

void Mesh::setNumMapVerts(int channel, int count, bool keep)
{
    if (!mapSupport(channel))
        return;
    auto& tv = m_maps[static_cast<std::size_t>(channel)].tv;
    if (!keep)
        tv.clear();
    tv.resize(static_cast<std::size_t>(std::max(count, 0)));
}

Point3* Mesh::mapVerts(int channel)
{
    return mapSupport(channel) ? m_maps[static_cast<std::size_t>(channel)].tv.data() : nullptr;
}

TVFace* Mesh::mapFaces(int channel)
{
    return mapSupport(channel) ? m_maps[static_cast<std::size_t>(channel)].tf.data() : nullptr;
}

const TVFace* Mesh::mapFaces(int channel) const
{
    return mapSupport(channel) ? m_maps[static_cast<std::size_t>(channel)].tf.data() : nullptr;
}

void Mesh::FindOpenEdges(BitArray& edges) const
{
    const int count = getNumFaces();
    edges.SetSize(3 * count, false);
    std::map<std::pair<DWORD, DWORD>, int> uses;
    for (const Face& f : faces) {
        for (int j = 0; j < 3; ++j) {
            const DWORD a = f.v[j];
            const DWORD b = f.v[(j + 1) % 3];
            ++uses[std::make_pair(std::min(a, b), std::max(a, b))];
        }
    }
    for (int i = 0; i < count; ++i) {
        const Face& f = faces[static_cast<std::size_t>(i)];
        for (int j = 0; j < 3; ++j) {
            const DWORD a = f.v[j];
            const DWORD b = f.v[(j + 1) % 3];
            if (uses[std::make_pair(std::min(a, b), std::max(a, b))] < 2)
                edges.Set(3 * i + j);
        }
    }
}

Point3 Mesh::getFaceNormal(int face) const
{
    const Face& f = faces.at(static_cast<std::size_t>(face));
    const Point3& a = getVert(static_cast<int>(f.v[0]));
    const Point3& b = getVert(static_cast<int>(f.v[1]));
    const Point3& c = getVert(static_cast<int>(f.v[2]));
    return Normalize(CrossProd(b - a, c - a));
}

void Mesh::buildNormals()
{
    m_normals.assign(verts.size(), Point3());
    for (const Face& f : faces) {
        if (f.v[0] >= verts.size() || f.v[1] >= verts.size() || f.v[2] >= verts.size())
            continue;
        const Point3 n = CrossProd(verts[f.v[1]] - verts[f.v[0]], verts[f.v[2]] - verts[f.v[0]]);
        for (DWORD v : f.v)
            m_normals[v] += n;
    }
    for (Point3& n : m_normals)
        n = Normalize(n);
}

Point3 Mesh::getNormal(int vertex) const
{
    return vertex >= 0 && vertex < static_cast<int>(m_normals.size()) ? m_normals[static_cast<std::size_t>(vertex)]
                                                                      : Point3();
}

bool Mesh::vDataSupport(int channel) const
{
    return channel >= 0 && channel < static_cast<int>(m_vDataOn.size()) && m_vDataOn[static_cast<std::size_t>(channel)];
}

void Mesh::setVDataSupport(int channel, bool support)
{
    if (channel < 0)
        return;
    if (channel >= static_cast<int>(m_vDataOn.size())) {
        if (!support)
            return;
        m_vDataOn.resize(static_cast<std::size_t>(channel) + 1, false);
        m_vData.resize(static_cast<std::size_t>(channel) + 1);
    }
    const auto c = static_cast<std::size_t>(channel);
    m_vDataOn[c] = support;
    if (support)
        m_vData[c].resize(verts.size(), 0.0f);
    else
        m_vData[c].clear();
}

float* Mesh::vertexFloat(int channel)
{
    return vDataSupport(channel) ? m_vData[static_cast<std::size_t>(channel)].data() : nullptr;
}

MeshNormalSpec* Mesh::GetSpecifiedNormals()
{
    return m_normalSpec.empty() ? nullptr : &m_normalSpec.front();
}

void Mesh::SpecifyNormals()
{
    if (m_normalSpec.empty())
        m_normalSpec.emplace_back();
}

void Mesh::ClearSpecifiedNormals()
{
    m_normalSpec.clear();
}

void Mesh::InvalidateTopologyCache()
{
    m_normals.clear();
    ++m_topologyInvalidations;
}

Mesh* CreateNewMesh()
{
    return new Mesh();
}

// ---- MeshDelta ---------------------------------------------------------------------
void MeshDelta::AttachMesh(Mesh& mesh, Mesh& attachment, Matrix3& relativeTransform, int matOffset)
{
    (void)mesh;
    Mesh copy = attachment;
    for (Point3& p : copy.verts)
        p = relativeTransform.PointTransform(p);
    for (Face& f : copy.faces)
        f.material += matOffset;
    m_attached.push_back(std::move(copy));
}

void MeshDelta::Apply(Mesh& mesh)
{
    for (const Mesh& add : m_attached) {
        const int baseVerts = mesh.getNumVerts();
        const int baseFaces = mesh.getNumFaces();
        const int channels = std::max(mesh.getNumMaps(), add.getNumMaps());
        std::vector<int> baseMapVerts(static_cast<std::size_t>(channels), 0);
        for (int c = 0; c < channels; ++c) {
            const bool here = mesh.mapSupport(c);
            const bool there = add.mapSupport(c);
            if (!here && there) {
                // The mesh's own faces (if any) get one zero map vertex.
                mesh.setMapSupport(c);
                mesh.setNumMapVerts(c, baseFaces > 0 ? 1 : 0);
            }
            baseMapVerts[static_cast<std::size_t>(c)] = mesh.getNumMapVerts(c);
        }
        mesh.setNumVerts(baseVerts + add.getNumVerts(), true);
        for (int v = 0; v < add.getNumVerts(); ++v) {
            mesh.verts[static_cast<std::size_t>(baseVerts + v)] = add.verts[static_cast<std::size_t>(v)];
            mesh.vertSel.Set(baseVerts + v, add.vertSel[v]);
        }
        mesh.setNumFaces(baseFaces + add.getNumFaces(), true);
        for (int f = 0; f < add.getNumFaces(); ++f) {
            Face face = add.faces[static_cast<std::size_t>(f)];
            for (DWORD& v : face.v)
                v += static_cast<DWORD>(baseVerts);
            mesh.faces[static_cast<std::size_t>(baseFaces + f)] = face;
            mesh.faceSel.Set(baseFaces + f, add.faceSel[f]);
            for (int j = 0; j < 3; ++j)
                mesh.edgeSel.Set(3 * (baseFaces + f) + j, add.edgeSel[3 * f + j]);
        }
        for (int c = 0; c < channels; ++c) {
            if (!mesh.mapSupport(c))
                continue;
            const int offset = baseMapVerts[static_cast<std::size_t>(c)];
            if (!add.mapSupport(c)) {
                // The attached faces get one zero map vertex.
                mesh.setNumMapVerts(c, offset + 1, true);
                for (int f = 0; f < add.getNumFaces(); ++f)
                    mesh.mapFaces(c)[baseFaces + f].setTVerts(offset, offset, offset);
                continue;
            }
            const int addVerts = add.getNumMapVerts(c);
            mesh.setNumMapVerts(c, offset + addVerts, true);
            const Point3* tv = const_cast<Mesh&>(add).mapVerts(c);
            for (int v = 0; v < addVerts; ++v)
                mesh.mapVerts(c)[offset + v] = tv[v];
            const TVFace* tf = add.mapFaces(c);
            for (int f = 0; f < add.getNumFaces(); ++f) {
                TVFace face = tf[f];
                for (DWORD& t : face.t)
                    t += static_cast<DWORD>(offset);
                mesh.mapFaces(c)[baseFaces + f] = face;
            }
        }
    }
}

// ---- MNMesh: flags, maps, marking and conversion -----------------------------------
void MNMesh::SetFaceSmGroup(int face, DWORD smGroup)
{
    if (face >= 0 && face < FaceCount())
        m_faces[static_cast<std::size_t>(face)].smGroup = smGroup;
}

void MNMesh::SetFaceMaterial(int face, int material)
{
    if (face >= 0 && face < FaceCount())
        m_faces[static_cast<std::size_t>(face)].material = material;
}

void MNMesh::ClearEFlags(DWORD flags)
{
    for (MNEdge& e : m_edges)
        e.flags &= ~flags;
}

bool MNMesh::getEdgesByFlag(BitArray& set, DWORD flags) const
{
    set.SetSize(EdgeCount(), false);
    bool any = false;
    for (int i = 0; i < EdgeCount(); ++i) {
        if (m_edges[static_cast<std::size_t>(i)].flags & flags) {
            set.Set(i);
            any = true;
        }
    }
    return any;
}

void MNMesh::SetMapNum(int count)
{
    m_maps.resize(static_cast<std::size_t>(std::max(count, 0)));
}

MNMap* MNMesh::M(int channel)
{
    return channel >= 0 && channel < MNum() ? &m_maps[static_cast<std::size_t>(channel)] : nullptr;
}

const MNMap* MNMesh::M(int channel) const
{
    return channel >= 0 && channel < MNum() ? &m_maps[static_cast<std::size_t>(channel)] : nullptr;
}

bool MNMesh::MapSupported(int channel) const
{
    const MNMap* map = M(channel);
    if (!map || map->f.size() != m_faces.size())
        return false;
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        if (map->f[i].size() != m_faces[i].vtx.size())
            return false;
    }
    return true;
}

namespace {

// The map vertex at the face's corner that holds the mesh vertex; -1 when
// the face does not hold it.
int MapVertexAt(const MNFace& face, const std::vector<int>& mapFace, int vertex)
{
    for (std::size_t i = 0; i < face.vtx.size(); ++i) {
        if (face.vtx[i] == vertex)
            return mapFace[i];
    }
    return -1;
}

} // namespace

void MNMesh::SetMapSeamFlags(int channel)
{
    if (!MapSupported(channel))
        return;
    const MNMap& map = m_maps[static_cast<std::size_t>(channel)];
    for (MNEdge& e : m_edges) {
        if (e.f1 < 0 || e.f2 < 0)
            continue;
        const auto f1 = static_cast<std::size_t>(e.f1);
        const auto f2 = static_cast<std::size_t>(e.f2);
        if (MapVertexAt(m_faces[f1], map.f[f1], e.v1) != MapVertexAt(m_faces[f2], map.f[f2], e.v1) ||
            MapVertexAt(m_faces[f1], map.f[f1], e.v2) != MapVertexAt(m_faces[f2], map.f[f2], e.v2))
            e.flags |= MN_EDGE_MAP_SEAM;
    }
}

void MNMesh::SetMapSeamFlags()
{
    for (int c = 0; c < MNum(); ++c)
        SetMapSeamFlags(c);
}

void MNMesh::FenceSmGroups()
{
    for (MNEdge& e : m_edges) {
        if (e.f1 < 0 || e.f2 < 0)
            continue;
        if ((m_faces[static_cast<std::size_t>(e.f1)].smGroup & m_faces[static_cast<std::size_t>(e.f2)].smGroup) == 0)
            e.flags |= MN_EDGE_SG_FENCE;
    }
}

void MNMesh::OutToTri(Mesh& out) const
{
    int triangles = 0;
    // Dead faces (removed, not yet compacted) give no triangles.
    for (const MNFace& f : m_faces)
        triangles += f.GetFlag(MN_DEAD) ? 0 : std::max(static_cast<int>(f.vtx.size()) - 2, 0);
    out.setNumVerts(VertexCount());
    for (int v = 0; v < VertexCount(); ++v) {
        out.verts[static_cast<std::size_t>(v)] = m_verts[static_cast<std::size_t>(v)].p;
        out.vertSel.Set(v, m_verts[static_cast<std::size_t>(v)].GetFlag(MN_SEL));
    }
    out.setNumMaps(0, false);
    out.setNumFaces(triangles);
    std::vector<int> supported;
    for (int c = 0; c < MNum(); ++c) {
        if (!MapSupported(c))
            continue;
        supported.push_back(c);
        out.setMapSupport(c);
        const MNMap& map = m_maps[static_cast<std::size_t>(c)];
        out.setNumMapVerts(c, static_cast<int>(map.v.size()));
        std::copy(map.v.begin(), map.v.end(), out.mapVerts(c));
    }
    int t = 0;
    for (std::size_t fi = 0; fi < m_faces.size(); ++fi) {
        const MNFace& f = m_faces[fi];
        const int degree = f.GetFlag(MN_DEAD) ? 0 : static_cast<int>(f.vtx.size());
        for (int k = 1; k + 1 < degree; ++k, ++t) {
            Face& tri = out.faces[static_cast<std::size_t>(t)];
            tri.setVerts(f.vtx[0], f.vtx[static_cast<std::size_t>(k)], f.vtx[static_cast<std::size_t>(k + 1)]);
            // Corner 0 to k is a polygon edge only for the first triangle,
            // k + 1 to 0 only for the last.
            tri.setEdgeVisFlags(k == 1, true, k + 2 == degree);
            tri.setSmGroup(f.smGroup);
            tri.setMatID(f.material);
            out.faceSel.Set(t, f.GetFlag(MN_SEL));
            for (int c : supported) {
                const std::vector<int>& mf = m_maps[static_cast<std::size_t>(c)].f[fi];
                out.mapFaces(c)[t].setTVerts(mf[0], mf[static_cast<std::size_t>(k)], mf[static_cast<std::size_t>(k + 1)]);
            }
        }
    }
}

void MNMesh::SetFromTri(const Mesh& in)
{
    Clear();
    for (const Point3& p : in.verts)
        AddVertex(p);
    const int count = in.getNumFaces();
    // Triangles joined across hidden edges form groups.
    std::vector<int> group(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        group[static_cast<std::size_t>(i)] = i;
    auto root = [&](int i) {
        while (group[static_cast<std::size_t>(i)] != i)
            i = group[static_cast<std::size_t>(i)] = group[static_cast<std::size_t>(group[static_cast<std::size_t>(i)])];
        return i;
    };
    std::map<std::pair<DWORD, DWORD>, int> hidden; // directed hidden edge -> face
    for (int i = 0; i < count; ++i) {
        const Face& f = in.faces[static_cast<std::size_t>(i)];
        for (int j = 0; j < 3; ++j) {
            if (!f.getEdgeVis(j))
                hidden[std::make_pair(f.v[j], f.v[(j + 1) % 3])] = i;
        }
    }
    for (const auto& entry : hidden) {
        auto twin = hidden.find(std::make_pair(entry.first.second, entry.first.first));
        if (twin != hidden.end())
            group[static_cast<std::size_t>(root(entry.second))] = root(twin->second);
    }
    std::map<int, std::vector<int>> members;
    for (int i = 0; i < count; ++i)
        members[root(i)].push_back(i);
    // Faces in the order of each group's first triangle.
    std::vector<std::pair<int, std::vector<int>>> ordered(members.begin(), members.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.second.front() < b.second.front(); });
    std::vector<bool> supported(static_cast<std::size_t>(in.getNumMaps()));
    SetMapNum(in.getNumMaps());
    for (int c = 0; c < in.getNumMaps(); ++c) {
        supported[static_cast<std::size_t>(c)] = in.mapSupport(c);
        if (in.mapSupport(c)) {
            const Point3* tv = const_cast<Mesh&>(in).mapVerts(c);
            m_maps[static_cast<std::size_t>(c)].v.assign(tv, tv + in.getNumMapVerts(c));
        }
    }
    auto addFace = [&](const std::vector<int>& loop, const std::vector<std::pair<int, int>>& corners, int from) {
        const int face = AddFace(loop);
        if (face < 0)
            return false;
        const Face& src = in.faces[static_cast<std::size_t>(from)];
        SetFaceSmGroup(face, src.smGroup);
        SetFaceMaterial(face, src.material);
        if (in.faceSel[from])
            SetFaceFlags(face, MN_SEL);
        for (int c = 0; c < in.getNumMaps(); ++c) {
            if (!supported[static_cast<std::size_t>(c)])
                continue;
            std::vector<int> mapLoop;
            for (const auto& corner : corners)
                mapLoop.push_back(static_cast<int>(in.mapFaces(c)[corner.first].getTVert(corner.second)));
            auto& f = m_maps[static_cast<std::size_t>(c)].f;
            f.resize(static_cast<std::size_t>(face));
            f.push_back(mapLoop);
        }
        return true;
    };
    auto addTriangle = [&](int t) {
        const Face& f = in.faces[static_cast<std::size_t>(t)];
        addFace({static_cast<int>(f.v[0]), static_cast<int>(f.v[1]), static_cast<int>(f.v[2])},
                {{t, 0}, {t, 1}, {t, 2}}, t);
    };
    for (const auto& entry : ordered) {
        const std::vector<int>& tris = entry.second;
        if (tris.size() == 1) {
            addTriangle(tris.front());
            continue;
        }
        // The group's outline: its visible edges, chained from vertex to
        // vertex into one loop.
        std::map<int, std::pair<int, std::pair<int, int>>> next; // from -> (to, corner)
        bool simple = true;
        for (int t : tris) {
            const Face& f = in.faces[static_cast<std::size_t>(t)];
            for (int j = 0; j < 3; ++j) {
                if (f.getEdgeVis(j) || !hidden.count(std::make_pair(f.v[(j + 1) % 3], f.v[j]))) {
                    if (!next.emplace(static_cast<int>(f.v[j]),
                                      std::make_pair(static_cast<int>(f.v[(j + 1) % 3]), std::make_pair(t, j)))
                             .second)
                        simple = false;
                }
            }
        }
        std::vector<int> loop;
        std::vector<std::pair<int, int>> corners;
        if (simple && !next.empty()) {
            int v = next.begin()->first;
            // Start at the first triangle's first outline corner.
            for (const auto& step : next) {
                if (step.second.second.first == tris.front()) {
                    v = step.first;
                    break;
                }
            }
            const int start = v;
            do {
                auto found = next.find(v);
                if (found == next.end() || loop.size() > next.size()) {
                    simple = false;
                    break;
                }
                loop.push_back(v);
                corners.push_back(found->second.second);
                v = found->second.first;
            } while (v != start);
            simple = simple && loop.size() == next.size();
        }
        if (!simple || !addFace(loop, corners, tris.front())) {
            for (int t : tris)
                addTriangle(t);
        }
    }
    for (int c = 0; c < MNum(); ++c) {
        if (supported[static_cast<std::size_t>(c)])
            m_maps[static_cast<std::size_t>(c)].f.resize(static_cast<std::size_t>(FaceCount()));
    }
    for (int v = 0; v < VertexCount(); ++v) {
        if (in.vertSel[v])
            SetVertexFlags(v, MN_SEL);
    }
}
