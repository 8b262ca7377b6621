/*
 * Puts triangle meshes into an Embree scene and finds the nearest hit along a line, looking both
 * ways from the ray's origin. The constructor makes the device and scene, AddMesh copies a mesh in
 * and commits the scene, and both intersect methods then go through Cast. Errors arrive by
 * callback in m_lastError, which AddMesh resets and reads after its steps. If the device did not
 * start, the scene stays null, and adding and casting return false.
 */
#include "rayscene.h"

#include <limits>

#include "pmax.h"

namespace Valdrune::Embree {

void FillTriangleBuffers(RTCGeometry geometry, const Mesh& mesh)
{
    auto* indices = static_cast<std::uint32_t*>(rtcGetGeometryBufferData(geometry, RTC_BUFFER_TYPE_INDEX, 0));
    auto* vertices = static_cast<float*>(rtcGetGeometryBufferData(geometry, RTC_BUFFER_TYPE_VERTEX, 0));
    if (!indices || !vertices)
        return;
    for (const Face& face : mesh.faces) {
        *indices++ = face.v[0];
        *indices++ = face.v[1];
        *indices++ = face.v[2];
    }
    // Four floats are written for each vertex to match the 16-byte stride set in AddMesh, so
    // vertex 2 starts at float 8. The fourth is padding, as the format reads three.
    for (const Point3& p : mesh.verts) {
        *vertices++ = p.x;
        *vertices++ = p.y;
        *vertices++ = p.z;
        *vertices++ = 1.0f;
    }
}

RayScene::RayScene()
{
    m_device = rtcNewDevice(nullptr);
    if (!m_device) {
        m_lastError = rtcGetDeviceError(nullptr);
        DebugPrint(L"Ray scene: the intersection library did not start (error %d)\n", static_cast<int>(m_lastError));
        return;
    }
    rtcSetDeviceErrorFunction(m_device, &RayScene::OnError, this);
    m_scene = rtcNewScene(m_device);
}

RayScene::~RayScene()
{
    if (m_scene) {
        // Geometries are detached while the scene still exists, and the scene is released before
        // the device that made it.
        for (std::uint32_t id : m_geometryIds)
            rtcDetachGeometry(m_scene, id);
        rtcReleaseScene(m_scene);
    }
    if (m_device)
        rtcReleaseDevice(m_device);
}

void RayScene::OnError(void* self, RTCError code, const char* text)
{
    static_cast<RayScene*>(self)->m_lastError = code;
    const std::string narrow = text ? text : "";
    const std::wstring message(narrow.begin(), narrow.end());
    DebugPrint(L"Ray scene: intersection library error %d: %s\n", static_cast<int>(code), message.c_str());
}

bool RayScene::AddMesh(const Mesh* mesh)
{
    if (!mesh || !m_device || !m_scene)
        return false;
    const auto vertexCount = static_cast<std::size_t>(mesh->getNumVerts());
    // Indices are checked before anything is built, because the intersection library would use
    // them to read the vertex buffer. With 8 vertices, index 7 passes and index 8 refuses the
    // whole mesh.
    for (const Face& face : mesh->faces) {
        if (face.v[0] >= vertexCount || face.v[1] >= vertexCount || face.v[2] >= vertexCount)
            return false;
    }
    m_lastError = RTC_ERROR_NONE;
    RTCGeometry geometry = rtcNewGeometry(m_device, RTC_GEOMETRY_TYPE_TRIANGLE);
    if (!geometry)
        return false;
    rtcSetGeometryTimeStepCount(geometry, 1);
    rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t),
                            static_cast<std::size_t>(mesh->getNumFaces()));
    rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 4 * sizeof(float), vertexCount);
    if (m_lastError != RTC_ERROR_NONE) {
        rtcReleaseGeometry(geometry);
        return false;
    }
    FillTriangleBuffers(geometry, *mesh);
    rtcCommitGeometry(geometry);
    const std::uint32_t id = rtcAttachGeometry(m_scene, geometry);
    rtcReleaseGeometry(geometry); // the scene keeps it
    if (m_lastError != RTC_ERROR_NONE || id == RTC_INVALID_GEOMETRY_ID)
        return false;
    // New geometry takes part in ray queries only after the scene is committed.
    rtcCommitScene(m_scene);
    if (m_lastError != RTC_ERROR_NONE) {
        // Takes the failed geometry out and commits again, so that the scene goes back to the
        // meshes added before.
        rtcDetachGeometry(m_scene, id);
        rtcCommitScene(m_scene);
        return false;
    }
    m_geometryIds.push_back(id);
    return true;
}

namespace {

RTCRayHit MakeRay(const Point3& origin, const Point3& direction)
{
    RTCRayHit r{};
    r.ray.org_x = origin.x;
    r.ray.org_y = origin.y;
    r.ray.org_z = origin.z;
    r.ray.dir_x = direction.x;
    r.ray.dir_y = direction.y;
    r.ray.dir_z = direction.z;
    r.ray.tnear = 0.0f;
    r.ray.tfar = std::numeric_limits<float>::infinity();
    // Every ray mask bit on, so that a library built with masks tests
    // every geometry.
    r.ray.mask = ~0u;
    // The ids start as invalid and are overwritten only by a hit, which is what IsHit tests.
    r.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    r.hit.primID = RTC_INVALID_GEOMETRY_ID;
    r.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return r;
}

bool IsHit(const RTCRayHit& r)
{
    return r.hit.geomID != RTC_INVALID_GEOMETRY_ID && static_cast<std::int32_t>(r.hit.primID) >= 0;
}

} // namespace

bool RayScene::Cast(const Ray& ray, RTCRayHit& winner, bool& reversed)
{
    if (!m_scene)
        return false;
    RTCIntersectContext context;
    RTCRayHit forward = MakeRay(ray.p, ray.dir);
    rtcInitIntersectContext(&context);
    rtcIntersect1(m_scene, &context, &forward);
    RTCRayHit reverse = MakeRay(ray.p, -ray.dir);
    rtcInitIntersectContext(&context);
    rtcIntersect1(m_scene, &context, &reverse);
    const bool forwardHit = IsHit(forward);
    const bool reverseHit = IsHit(reverse);
    if (!forwardHit && !reverseHit)
        return false;
    // At equal distances the reverse ray wins.
    reversed = reverseHit && (!forwardHit || reverse.ray.tfar <= forward.ray.tfar);
    winner = reversed ? reverse : forward;
    return true;
}

bool RayScene::Intersect(const Ray& ray, Point3& point, int& triangle)
{
    RTCRayHit winner;
    bool reversed = false;
    if (!Cast(ray, winner, reversed))
        return false;
    const Point3 direction = reversed ? -ray.dir : ray.dir;
    // The hit's tfar counts in lengths of the direction vector, which need not be a unit vector.
    // With a direction of length 2 and a hit 6 units away, tfar is 3.
    point = ray.p + direction * winner.ray.tfar;
    triangle = static_cast<int>(winner.hit.primID);
    return true;
}

bool RayScene::IntersectWithHit(const Ray& ray, Intersection& hit)
{
    RTCRayHit winner;
    bool reversed = false;
    if (!Cast(ray, winner, reversed))
        return false;
    // The record is written only after a hit; on a miss it keeps its former contents. Its
    // direction is the one that hit, so the distance is not negative.
    hit.origin = ray.p;
    hit.direction = reversed ? -ray.dir : ray.dir;
    hit.point = ray.p + hit.direction * winner.ray.tfar;
    hit.distance = winner.ray.tfar;
    return true;
}

} // namespace Valdrune::Embree
