// The "WrapConform" interface: moves the vertices of a triangle mesh onto
// the surface of another object, to the closest point of that surface or
// along a direction or each vertex's own normal to where a ray meets it,
// within a cutoff distance, chosen and weighed by the mesh's selection. The
// target is evaluated through its stack and not changed.
#pragma once

#include <memory>
#include <vector>

#include "pclosestpoint.h"
#include "pfunctionpublish.h"
#include "pmodstack.h"

namespace Valdrune::Embree {
struct Intersection;
class RayScene;
} // namespace Valdrune::Embree

constexpr Interface_ID WRAPCONFORM_INTERFACE_ID(0x4f529aba, 0x5715a1ad);

class IWrapConform : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kMoveToClosestPointOnSurface = 0,
        kProjectByNormal = 1,
        kProjectLocal = 2,
    };

    IWrapConform();
    ~IWrapConform() override;

    // tm carries the target into the mesh's space; a cutoff of -1 is no
    // limit.
    void MoveToClosestPointOnSurface(Mesh* mesh, ReferenceTarget* derObj, const Matrix3* tm, float cutoffThreshold,
                                     BOOL useSelection, TimeValue t);
    void ProjectByNormal(Mesh* mesh, ReferenceTarget* derObj, const Matrix3* tm, const Point3& normal,
                         float cutoffThreshold, BOOL useSelection, TimeValue t);
    void ProjectLocal(Mesh* mesh, ReferenceTarget* derObj, const Matrix3* tm, float cutoffThreshold,
                      BOOL useSelection, TimeValue t);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    void Project(Mesh* mesh, ReferenceTarget* derObj, const Matrix3* tm, const Point3* normal, float cutoff,
                 BOOL useSelection, TimeValue t);
};

namespace Valdrune {

// The host's closest-point service: looked up at module load (before the
// interface is made) and again on each use while it is missing.
void LookUpClosestPointService();
IClosestPointService* ClosestPointService();

} // namespace Valdrune

namespace Valdrune::Mesh {

// The closest point of the prepared surface to the point: origin the point,
// direction the unit vector to the closest point (zero when the point is
// on the surface), the point and the distance; empty when the query finds
// none or names no face of the mesh.
std::shared_ptr<Embree::Intersection> FindClosestPoint(IClosestPointQuery* query, MNMesh* mesh, const Point3& point);
// The vertex becomes its closest point when that is within the cutoff.
void MoveVertexToClosestPoint(IClosestPointQuery* query, MNMesh* mesh, ::Mesh* target, int vertex, float cutoff);
// The vertex goes the weight's part of the way along the record, when the
// weight is above 0 and the distance within the cutoff; a vertex already on
// the surface stays.
void MoveVertexWeighted(::Mesh* mesh, int vertex, const Embree::Intersection& record, float cutoff, float weight);
// Casts the ray both ways and moves the vertex the weight's part of the way
// to the hit, within the cutoff (a ray parameter).
void ProjectVertexWeighted(::Mesh* mesh, Embree::RayScene& scene, int vertex, const Ray& ray, float cutoff,
                           float weight);
// The selection level is not 0 and the mesh has soft-selection weights.
bool HasVertexWeights(::Mesh* mesh);
// The channel's values when the mesh has that channel, else null.
float* GetVertexData(::Mesh* mesh, int channel);
// The normal of every vertex: the area-weighted sum of its faces' normals,
// of unit length (zero for a vertex of no face).
std::vector<Point3> AverageVertexNormals(const ::Mesh& mesh);

} // namespace Valdrune::Mesh
