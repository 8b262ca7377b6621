// The mesh and object routines the interfaces share: reaching the poly
// mesh behind a script argument, evaluating a stack to a triangle or poly
// object, copying and transforming meshes, a node's render mesh, the vertex
// set of a triangle mesh's selection, and the face fills, face borders, map
// seams and smoothing-group borders of a poly mesh. None keeps state
// between calls. Results called new belong to the caller; a delete flag
// tells the caller to delete the object it got.
#pragma once

#include <utility>
#include <vector>

#include "pfunctionpublish.h"
#include "pobjects.h"

namespace Valdrune {

// Whether the super class is one of the derived objects' (a modifier stack).
bool IsDerivedSuperClass(SClass_ID id);
// The object's Editable Poly interface, or null.
EPoly* GetEPoly(ReferenceTarget* object);
// The object's Edit Poly modifier interface, or null.
EPolyMod* GetEPolyMod(ReferenceTarget* object);

} // namespace Valdrune

namespace Valdrune::Mesh {

// (edge index, edge) in the order found.
using BorderList = std::vector<std::pair<int, const MNEdge*>>;

// The Editable Poly's own mesh, else the Edit Poly modifier's output mesh
// (for no particular node), else null.
MNMesh* GetPolyMesh(ReferenceTarget* object);
// The stack of a derived object evaluated at the time, as a triangle or a
// poly object; null for anything else. With clone the result is a copy
// the stack cannot reach. deleteIt says whether the caller deletes it.
TriObject* GetTriObject(Object* object, bool& deleteIt, TimeValue t, bool clone);
PolyObject* GetPolyObject(Object* object, bool& deleteIt, TimeValue t, bool clone);
// A new mesh copied from a poly, triangle or patch object or from what the
// object converts to; null when it has no mesh.
::Mesh* CopyObjectMesh(Object* object, TimeValue t);
// The node's render mesh at the time (hidden nodes too), or null;
// deleteIt says whether the caller deletes it.
::Mesh* GetNodeRenderMesh(INode* node, BOOL& deleteIt, TimeValue t);
// The mesh itself for the identity, else a new copy through the transform.
::Mesh* TransformedMeshCopy(::Mesh* mesh, const Matrix3& transform);
// A new set of three bits a face: bit 3f + j when edge j of face f is open
// in the map channel's topology (map seams and mesh borders alike); null
// for a null mesh or an unsupported channel. With consume the mesh itself
// is changed (its faces become the map faces) and the caller deletes it.
BitArray* GetMeshMapSeams(::Mesh* mesh, int channel, bool consume);
// The vertices of the mesh's selection at its selection level: the mesh's
// own vertex selection at vertex level (not to be deleted), else a new set.
BitArray* GetSelectedVerts(::Mesh* mesh);
// A new vertex set of both ends of every set edge (edge i: face i / 3, from
// corner i % 3 to the next).
BitArray* GetEdgeSelVerts(::Mesh* mesh, const BitArray& edges);
// A new vertex set of the three corners of every set face.
BitArray* GetFaceSelVerts(::Mesh* mesh, const BitArray& faces);
// A new face set: the faces reached from the seed without crossing a fence
// edge; every face for an empty fence; empty for a seed that is no face.
BitArray* FillFaces(MNMesh* mesh, const BitArray& fence, int seed);
// The first set bit, -1 when none.
int FirstSetBit(const BitArray& bits);
// The edges of the set's faces that are open or lead out of the set, each
// once, face by face in the face's edge order.
BorderList CollectBorderEdges(MNMesh* mesh, const BitArray& faces);
// A new edge set of that border; null when the mesh or its topology is
// missing.
BitArray* GetFaceBorder(MNMesh* mesh, const BitArray& faces);
// The poly face of every triangle of the mesh's triangulated copy.
std::vector<int> MapTrianglesToFaces(MNMesh* mesh);
// The positions of the face's corners, in face order (empty for no face).
Tab<Point3*> GetFaceVertexPositions(MNMesh* mesh, int face);
// The sum of weight i times point i, over as many as both tables have.
Point3 WeightedPointSum(const Tab<Point3*>& points, const Tab<float>& weights);
// A new edge set of the map seams of the channel (100: every channel), or
// null; the seam flags stay on the mesh.
BitArray* GetMapSeams(MNMesh* mesh, int channel);
// A new edge set of the smoothing-group borders, or null.
BitArray* GetSGBorders(MNMesh* mesh);
// Clears those flag bits on every edge.
void ClearEdgeFlags(MNMesh* mesh, DWORD flags);

} // namespace Valdrune::Mesh
