// Stand-in host SDK: triangle meshes. A mesh keeps vertices, triangles
// (with smoothing groups, material ids and edge visibility), the vertex,
// face and edge selections and its selection level, map channels (map
// vertices and one map triangle per face) and vertex normals worked out
// from the faces. A MeshDelta collects meshes to attach and applies them.
// UI thread only.
#pragma once

#include <vector>

#include "plivecount.h"
#include "pscene.h"

// Selection levels of a triangle mesh.
constexpr DWORD MESH_OBJECT = 1;
constexpr DWORD MESH_VERTEX = 2;
constexpr DWORD MESH_FACE = 4;
constexpr DWORD MESH_EDGE = 8;

// Edge visibility bits of a face: edge 0 runs from corner 0 to 1, edge 1
// from 1 to 2, edge 2 from 2 to 0.
constexpr DWORD EDGE_A = 1;
constexpr DWORD EDGE_B = 2;
constexpr DWORD EDGE_C = 4;
constexpr DWORD EDGE_ALL = EDGE_A | EDGE_B | EDGE_C;

class Face {
public:
    void setVerts(int a, int b, int c)
    {
        v[0] = static_cast<DWORD>(a);
        v[1] = static_cast<DWORD>(b);
        v[2] = static_cast<DWORD>(c);
    }
    DWORD getVert(int corner) const { return v[corner % 3]; }
    void setEdgeVisFlags(bool a, bool b, bool c)
    {
        flags = (a ? EDGE_A : 0) | (b ? EDGE_B : 0) | (c ? EDGE_C : 0);
    }
    bool getEdgeVis(int edge) const { return (flags & (1u << (edge % 3))) != 0; }
    void setSmGroup(DWORD groups) { smGroup = groups; }
    DWORD getSmGroup() const { return smGroup; }
    void setMatID(int id) { material = id; }
    int getMatID() const { return material; }

    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = EDGE_ALL;
    int material = 0;
};

// A face of a map channel: three map-vertex indices.
class TVFace {
public:
    void setTVerts(int a, int b, int c)
    {
        t[0] = static_cast<DWORD>(a);
        t[1] = static_cast<DWORD>(b);
        t[2] = static_cast<DWORD>(c);
    }
    DWORD getTVert(int corner) const { return t[corner % 3]; }

    DWORD t[3] = {0, 0, 0};
};

// The vertex-data channel of the soft-selection weights.
constexpr int VDATA_SELECT = 0;

// Specified normals of one face: bit j marks corner j as specified.
class MeshNormalFace {
public:
    void SpecifyAll(bool value = true) { mSpecified = value ? 7u : 0u; }
    bool GetSpecified(int corner) const { return (mSpecified >> (corner % 3)) & 1u; }
    DWORD mSpecified = 0;
};

// The specified normals of a mesh: one normal face per face (their count
// is set apart from the mesh's face count).
class MeshNormalSpec {
public:
    int GetNumFaces() const { return static_cast<int>(m_faces.size()); }
    void SetNumFaces(int count) { m_faces.resize(static_cast<std::size_t>(count > 0 ? count : 0)); }
    MeshNormalFace& Face(int index) { return m_faces.at(static_cast<std::size_t>(index)); }

private:
    std::vector<MeshNormalFace> m_faces;
};

class Mesh {
public:
    int getNumVerts() const { return static_cast<int>(verts.size()); }
    int getNumFaces() const { return static_cast<int>(faces.size()); }
    // Resizes; keep false clears what was there. The vertex selection
    // follows the vertex count, the face selection and the edge selection
    // (three edges a face) and the map faces follow the face count.
    void setNumVerts(int count, bool keep = false);
    void setNumFaces(int count, bool keep = false);
    Point3& getVert(int index) { return verts.at(static_cast<std::size_t>(index)); }
    const Point3& getVert(int index) const { return verts.at(static_cast<std::size_t>(index)); }
    void setVert(int index, const Point3& p) { getVert(index) = p; }

    // ---- map channels (0 to getNumMaps() - 1) ----
    int getNumMaps() const { return static_cast<int>(m_maps.size()); }
    void setNumMaps(int count, bool keep = true);
    bool mapSupport(int channel) const;
    // Turns a channel on (growing the channel count as needed, with a map
    // face for every face) or off.
    void setMapSupport(int channel, bool support = true);
    int getNumMapVerts(int channel) const;
    void setNumMapVerts(int channel, int count, bool keep = false);
    // Null for a channel that is not supported.
    Point3* mapVerts(int channel);
    TVFace* mapFaces(int channel);
    const TVFace* mapFaces(int channel) const;

    // Sets bit 3f + j for edge j of face f when no other face has an edge
    // between the same two vertices; sized to three bits a face.
    void FindOpenEdges(BitArray& edges) const;

    // ---- normals ----
    // The face's normal by the right-hand rule over its corners.
    Point3 getFaceNormal(int face) const;
    // Works out the vertex normals: the sum of the normals (weighted by
    // area) of the faces around each vertex, made unit length.
    void buildNormals();
    // The vertex normal from the last buildNormals; zero before.
    Point3 getNormal(int vertex) const;

    // ---- vertex data (pmesh.cpp): float channels, one value a vertex ----
    bool vDataSupport(int channel) const;
    // Turns a channel on (zeros, following the vertex count) or off.
    void setVDataSupport(int channel, bool support = true);
    // Null for a channel that is not supported.
    float* vertexFloat(int channel);

    // ---- specified normals ----
    // Null until SpecifyNormals.
    MeshNormalSpec* GetSpecifiedNormals();
    // Gives the mesh specified normals (with no normal face yet).
    void SpecifyNormals();
    void ClearSpecifiedNormals();

    // Drops what the mesh worked out from its faces (the normals); counted.
    void InvalidateTopologyCache();
    int TopologyCacheInvalidations() const { return m_topologyInvalidations; }

    std::vector<Point3> verts;
    std::vector<Face> faces;
    BitArray vertSel;
    BitArray faceSel;
    BitArray edgeSel;
    DWORD selLevel = MESH_OBJECT;

private:
    struct MapChannel {
        bool supported = false;
        std::vector<Point3> tv;
        std::vector<TVFace> tf;
    };
    std::vector<MapChannel> m_maps;
    std::vector<Point3> m_normals;
    std::vector<std::vector<float>> m_vData;
    std::vector<bool> m_vDataOn;
    std::vector<MeshNormalSpec> m_normalSpec; // none or one
    int m_topologyInvalidations = 0;
    platform::LiveCount<platform::LiveKind::Mesh> m_live;
};

// A new empty mesh that the caller deletes.
Mesh* CreateNewMesh();

// Collected changes to a mesh; here only attachments of other meshes.
class MeshDelta {
public:
    MeshDelta() = default;
    explicit MeshDelta(const Mesh& mesh) { (void)mesh; }
    // Records the attachment, taken through the transform, to go after the
    // mesh's faces; its material ids are raised by the offset.
    void AttachMesh(Mesh& mesh, Mesh& attachment, Matrix3& relativeTransform, int matOffset);
    // Appends every recorded attachment to the mesh: vertices, faces,
    // selections and map channels (a channel only one side has gets a zero
    // map vertex on the other side).
    void Apply(Mesh& mesh);
    void ClearAllOps() { m_attached.clear(); }
    int NumAttached() const { return static_cast<int>(m_attached.size()); }

private:
    std::vector<Mesh> m_attached;
};
