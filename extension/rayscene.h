// Casting rays at one triangle mesh through the ray-intersection library.
// A scene is made for one call, given the mesh, used for all of that call's
// rays and destroyed at its end; it starts and ends the library itself, so
// no two scenes exist at the same time. Every cast goes both ways along the
// ray's line, so a surface behind the ray's origin is found too.
// Host main thread only.
#pragma once

#include <embree3/rtcore.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pmesh.h"

namespace Valdrune::Embree {

// One hit: the ray as cast (its direction negated when the hit is behind
// the origin), the point and the ray parameter in units of the direction's
// length.
struct Intersection {
    Point3 origin;
    Point3 direction;
    Point3 point;
    float distance = 0.0f;
};

// Writes the mesh's faces (three vertex indices each) and vertices (x, y,
// z, 1) straight into the geometry's own buffers.
void FillTriangleBuffers(RTCGeometry geometry, const ::Mesh& mesh);

class RayScene {
public:
    RayScene();
    ~RayScene();
    RayScene(const RayScene&) = delete;
    RayScene& operator=(const RayScene&) = delete;

    // Adds the mesh as one triangle geometry and commits the scene. False,
    // with nothing added, for a null mesh, a face whose vertex index is not
    // a vertex of the mesh, or when the library reports an error.
    bool AddMesh(const ::Mesh* mesh);
    // The nearer hit of the two casts; false, with the outputs untouched,
    // when neither hits. The triangle is the mesh's face index.
    bool Intersect(const Ray& ray, Point3& point, int& triangle);
    bool IntersectWithHit(const Ray& ray, Intersection& hit);

    // The ids of the geometries added, in order.
    const std::vector<std::uint32_t>& GeometryIds() const { return m_geometryIds; }
    // The last error the library reported, RTC_ERROR_NONE for none.
    RTCError LastError() const { return m_lastError; }

private:
    static void OnError(void* self, RTCError code, const char* text);
    // The two casts; false when neither hits, else the winner and whether
    // it is the reverse ray.
    bool Cast(const Ray& ray, RTCRayHit& winner, bool& reversed);

    RTCDevice m_device = nullptr;
    RTCScene m_scene = nullptr;
    std::vector<std::uint32_t> m_geometryIds;
    RTCError m_lastError = RTC_ERROR_NONE;
};

} // namespace Valdrune::Embree
