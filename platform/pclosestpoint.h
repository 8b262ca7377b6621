// Stand-in host SDK: the host's closest-point service, a core interface that
// makes query objects. A query is prepared on a poly mesh (it builds a
// bounding-volume hierarchy over the mesh's triangles), answers the closest
// point of the surface to a point (the face, the weights of the face's
// corners and the distance) and is ended, which drops what it built.
// UI thread only.
#pragma once

#include "pfunctionpublish.h"
#include "pscene.h"

constexpr Interface_ID CLOSEST_POINT_INTERFACE(0x457d402d, 0x36e81f43);

// The closest-point answer that gives the face, its corner weights and the
// distance.
constexpr int CLOSEST_POINT_FACE_BARY_DIST = 2;

class IClosestPointQuery {
public:
    virtual ~IClosestPointQuery() = default;
    // Prepares on the mesh (which must outlive the preparation), with flags
    // (0) and a transform the mesh's points go through; non-zero on
    // success. A preparation replaces the one before.
    virtual int Prepare(MNMesh* mesh, int flags, const Matrix3& tm) = 0;
    // The closest point of the prepared surface to p: the face, one weight
    // per corner of the face (in face order) and the distance. False when
    // nothing is prepared, the mode is unknown or the mesh has no face.
    virtual bool ClosestPoint(const Point3& p, int mode, int& face, Tab<float>& weights, float& distance) = 0;
    // Ends the preparation.
    virtual void End() = 0;
};

class IClosestPointService : public BaseInterface {
public:
    // A new query that the caller deletes.
    virtual IClosestPointQuery* CreateQuery() = 0;
};

namespace platform {
// The host's service (the object the core interface registry hands out).
IClosestPointService* HostClosestPointService();
} // namespace platform
