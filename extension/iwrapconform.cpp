/*
 * Moves the vertices of a triangle mesh onto the surface of a target object, either to the nearest
 * point or along a ray. Both paths have the same shape: wrap the target, get a poly or triangle
 * object from it at time t, apply tm, set up the search, then visit the vertices that VertexChoice
 * admits. The closest-point path depends on a host service and a query object that are kept
 * between calls, while the ray path builds its scene afresh. Temporaries are released last, after
 * the search that uses them has ended.
 */
#include "rayscene.h"

#include "iwrapconform.h"

#include <cmath>
#include <limits>

#include "brannochclassdesc.h"
#include "mesh.h"
#include "pmax_services.h"

namespace {

// Filled by LookUpClosestPointService. While it is null, each request looks again, so a service
// that appears later is still found.
IClosestPointService* closestPointService = nullptr;

// The target as a derived object: itself, or a derived object made around
// it for the call.
class Target {
public:
    // derived stays null when the argument is null or not an Object, and callers then return
    // without touching the mesh. A wrapper made here belongs to m_wrapper, so the Target must
    // outlive the last use of derived.
    explicit Target(ReferenceTarget* target)
    {
        auto* object = dynamic_cast<Object*>(target);
        if (!object)
            return;
        if (Valdrune::IsDerivedSuperClass(object->SuperClassID())) {
            derived = object;
        } else {
            m_wrapper.reset(CreateDerivedObject(object));
            derived = m_wrapper.get();
        }
    }
    Object* derived = nullptr;

private:
    std::unique_ptr<IDerivedObject> m_wrapper;
};

// Which vertices move, and by how much.
class VertexChoice {
public:
    // Ends in one of three states: weights set for partial moves, selected set for full moves of
    // some vertices, or neither, which means a full move of every vertex. Weights take precedence
    // over the plain selection, and object level counts as no selection at all.
    VertexChoice(Mesh& mesh, BOOL useSelection)
    {
        if (!useSelection || mesh.selLevel == MESH_OBJECT)
            return;
        if (Valdrune::Mesh::HasVertexWeights(&mesh)) {
            weights = Valdrune::Mesh::GetVertexData(&mesh, VDATA_SELECT);
            return;
        }
        BitArray* chosen = Valdrune::Mesh::GetSelectedVerts(&mesh);
        // The returned set may be the mesh's own vertSel, which must not be deleted here. Only a
        // separate set is taken into ownership.
        if (chosen != &mesh.vertSel)
            m_owned.reset(chosen);
        selected = chosen;
    }
    // Full moves: every vertex, or the selected ones.
    bool Moves(int vertex) const { return !selected || (*selected)[vertex]; }

    float* weights = nullptr;
    const BitArray* selected = nullptr;

private:
    std::unique_ptr<BitArray> m_owned;
};

float Cutoff(float threshold)
{
    // Exactly -1 means no limit: the later tests of the form cutoff >= distance then pass for any
    // finite distance. Other values are used as they are, so 0 admits only points already on the
    // surface.
    return threshold == -1.0f ? std::numeric_limits<float>::infinity() : threshold;
}

// The query object, made on the first call that finds the service, kept
// until the module unloads.
std::unique_ptr<IClosestPointQuery>& TheQuery()
{
    static std::unique_ptr<IClosestPointQuery> query;
    return query;
}

} // namespace

namespace Valdrune {

void LookUpClosestPointService()
{
    closestPointService = dynamic_cast<IClosestPointService*>(GetCOREInterface(CLOSEST_POINT_INTERFACE));
}

IClosestPointService* ClosestPointService()
{
    // Only a successful lookup is remembered; a failed one is repeated on the next call.
    if (!closestPointService)
        LookUpClosestPointService();
    return closestPointService;
}

} // namespace Valdrune

namespace Valdrune::Mesh {

// Returns null when the query finds nothing or names a face that the mesh does not have, and
// callers then leave the vertex in place. Otherwise the record holds the starting point, the
// surface point rebuilt from the face's corners and the weights, the unit direction between them,
// and the distance the query reported.
std::shared_ptr<Embree::Intersection> FindClosestPoint(IClosestPointQuery* query, MNMesh* mesh, const Point3& point)
{
    if (!query || !mesh)
        return nullptr;
    int face = -1;
    Tab<float> weights;
    float distance = 0.0f;
    if (!query->ClosestPoint(point, CLOSEST_POINT_FACE_BARY_DIST, face, weights, distance))
        return nullptr;
    // The face number comes from the query but indexes this mesh, so it is checked before the
    // corners are read.
    if (face < 0 || face >= mesh->FaceCount())
        return nullptr;
    auto record = std::make_shared<Embree::Intersection>();
    record->origin = point;
    record->point = WeightedPointSum(GetFaceVertexPositions(mesh, face), weights);
    // Normalize leaves the zero vector of a point on the surface as it is.
    record->direction = Normalize(record->point - point);
    record->distance = distance;
    return record;
}

void MoveVertexToClosestPoint(IClosestPointQuery* query, MNMesh* mesh, ::Mesh* target, int vertex, float cutoff)
{
    // The cutoff is inclusive: a vertex exactly that far away still moves, and it moves all the
    // way.
    const std::shared_ptr<Embree::Intersection> record = FindClosestPoint(query, mesh, target->getVert(vertex));
    if (record && cutoff >= record->distance)
        target->setVert(vertex, record->point);
}

void MoveVertexWeighted(::Mesh* mesh, int vertex, const Embree::Intersection& record, float cutoff, float weight)
{
    // On the surface already: nothing to move, and no direction to move in.
    if (!(record.distance > 0.0f))
        return;
    // The cutoff is compared with the full distance, not the shortened step. At distance 4 and
    // weight 0.25 the vertex moves 1 unit, but with a cutoff of 3 it stays where it is.
    if (weight > 0.0f && cutoff >= record.distance)
        mesh->setVert(vertex, record.origin + record.direction * (record.distance * weight));
}

// The ray counterpart of MoveVertexWeighted: the vertex goes the weighted part of the way from the
// ray's origin to the hit. With no hit, a weight of zero or less, or a hit beyond the cutoff, it
// stays.
void ProjectVertexWeighted(::Mesh* mesh, Embree::RayScene& scene, int vertex, const Ray& ray, float cutoff,
                           float weight)
{
    Embree::Intersection hit;
    if (scene.IntersectWithHit(ray, hit) && weight > 0.0f && cutoff >= hit.distance)
        mesh->setVert(vertex, hit.origin + hit.direction * (hit.distance * weight));
}

bool HasVertexWeights(::Mesh* mesh)
{
    return mesh && mesh->selLevel != 0 && mesh->vDataSupport(VDATA_SELECT);
}

// Null stands for a missing mesh or channel. VertexChoice only borrows the pointer and never frees
// it.
float* GetVertexData(::Mesh* mesh, int channel)
{
    return mesh && mesh->vDataSupport(channel) ? mesh->vertexFloat(channel) : nullptr;
}

// Sums the cross products of the faces around each vertex and normalizes once at the end. A cross
// product is as long as twice the triangle's area, so larger faces count for more: corners
// (0,0,0), (2,0,0) and (0,2,0) add (0,0,4) for an area of 2. A vertex on no usable face keeps the
// zero vector.
std::vector<Point3> AverageVertexNormals(const ::Mesh& mesh)
{
    std::vector<Point3> normals(static_cast<std::size_t>(mesh.getNumVerts()));
    const auto count = static_cast<DWORD>(mesh.getNumVerts());
    for (const Face& f : mesh.faces) {
        // A face with an index past the last vertex is left out, since reading its corners would
        // run off the array. The indices are unsigned, so one comparison covers the whole range.
        if (f.v[0] >= count || f.v[1] >= count || f.v[2] >= count)
            continue;
        const Point3 n = CrossProd(mesh.verts[f.v[1]] - mesh.verts[f.v[0]], mesh.verts[f.v[2]] - mesh.verts[f.v[0]]);
        for (DWORD v : f.v)
            normals[v] += n;
    }
    for (Point3& n : normals)
        n = Normalize(n);
    return normals;
}

} // namespace Valdrune::Mesh

IWrapConform::IWrapConform()
    : FPInterfaceDesc(WRAPCONFORM_INTERFACE_ID, L"WrapConform", 0, GetBrannochClassDesc(), FP_STATIC_METHODS)
{
    AppendFunction(kMoveToClosestPointOnSurface, L"MoveToClosestPointOnSurface", 0, TYPE_VOID, 0, 5,
                   L"mesh", 0, TYPE_MESH,
                   L"derObj", 0, TYPE_REFTARG,
                   L"tm", 0, TYPE_MATRIX3,
                   L"cutoffThreshold", 0, TYPE_FLOAT,
                   L"useSelection", 0, TYPE_BOOL);
    AppendFunction(kProjectByNormal, L"ProjectByNormal", 0, TYPE_VOID, 0, 6,
                   L"mesh", 0, TYPE_MESH,
                   L"derObj", 0, TYPE_REFTARG,
                   L"tm", 0, TYPE_MATRIX3,
                   L"normal", 0, TYPE_POINT3,
                   L"cutoffThreshold", 0, TYPE_FLOAT,
                   L"useSelection", 0, TYPE_BOOL);
    AppendFunction(kProjectLocal, L"ProjectLocal", 0, TYPE_VOID, 0, 5,
                   L"mesh", 0, TYPE_MESH,
                   L"derObj", 0, TYPE_REFTARG,
                   L"tm", 0, TYPE_MATRIX3,
                   L"cutoffThreshold", 0, TYPE_FLOAT,
                   L"useSelection", 0, TYPE_BOOL);
}

IWrapConform::~IWrapConform() = default;

FPStatus IWrapConform::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    (void)result;
    auto mesh = [p]() { return static_cast<Mesh*>(p->params[0].ptr); };
    auto target = [p]() { return static_cast<ReferenceTarget*>(p->params[1].ptr); };
    auto tm = [p]() { return static_cast<const Matrix3*>(p->params[2].ptr); };
    switch (fid) {
    case kMoveToClosestPointOnSurface: {
        Mesh* m = mesh();
        ReferenceTarget* obj = target();
        const Matrix3* transform = tm();
        const float cutoff = p->params[3].f;
        const BOOL useSelection = p->params[4].i;
        // The time goes along because the target is evaluated at that moment.
        MoveToClosestPointOnSurface(m, obj, transform, cutoff, useSelection, t);
        return FPS_OK;
    }
    case kProjectByNormal: {
        Mesh* m = mesh();
        ReferenceTarget* obj = target();
        const Matrix3* transform = tm();
        const auto* normal = static_cast<const Point3*>(p->params[3].ptr);
        const float cutoff = p->params[4].f;
        const BOOL useSelection = p->params[5].i;
        ProjectByNormal(m, obj, transform, normal ? *normal : Point3(), cutoff, useSelection, t);
        return FPS_OK;
    }
    case kProjectLocal: {
        Mesh* m = mesh();
        ReferenceTarget* obj = target();
        const Matrix3* transform = tm();
        const float cutoff = p->params[3].f;
        const BOOL useSelection = p->params[4].i;
        ProjectLocal(m, obj, transform, cutoff, useSelection, t);
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

void IWrapConform::MoveToClosestPointOnSurface(Mesh* mesh, ReferenceTarget* derObj, const Matrix3* tm,
                                               float cutoffThreshold, BOOL useSelection, TimeValue t)
{
    if (!mesh)
        return;
    // Nothing runs without the host's service.
    IClosestPointService* service = Valdrune::ClosestPointService();
    if (!service)
        return;
    Target target(derObj);
    if (!target.derived)
        return;
    const float cutoff = Cutoff(cutoffThreshold);
    bool deleteIt = false;
    PolyObject* poly = Valdrune::Mesh::GetPolyObject(target.derived, deleteIt, t, true);
    if (!poly)
        return;
    // The transform must come before Prepare, so that the query searches the moved surface and its
    // answers can be stored directly as vertex positions.
    poly->mm.Transform(tm ? *tm : Matrix3());
    std::unique_ptr<IClosestPointQuery>& query = TheQuery();
    if (!query)
        query.reset(service->CreateQuery());
    // The query object is shared by successive calls, so each successful Prepare is matched by End
    // below, before the poly object it was prepared on can be deleted.
    if (query && query->Prepare(&poly->mm, 0, Matrix3())) {
        const VertexChoice choice(*mesh, useSelection);
        for (int v = 0; v < mesh->getNumVerts(); ++v) {
            // Weights are indexed by vertex number, like the mesh itself. Vertices with a weight
            // get a partial move, and the Moves test applies only when there are no weights.
            if (choice.weights) {
                const std::shared_ptr<Valdrune::Embree::Intersection> record =
                    Valdrune::Mesh::FindClosestPoint(query.get(), &poly->mm, mesh->getVert(v));
                if (record)
                    Valdrune::Mesh::MoveVertexWeighted(mesh, v, *record, cutoff, choice.weights[v]);
            } else if (choice.Moves(v)) {
                Valdrune::Mesh::MoveVertexToClosestPoint(query.get(), &poly->mm, mesh, v, cutoff);
            }
        }
        mesh->InvalidateTopologyCache();
        query->End();
    }
    if (deleteIt)
        poly->DeleteThis();
}

void IWrapConform::ProjectByNormal(Mesh* mesh, ReferenceTarget* derObj, const Matrix3* tm, const Point3& normal,
                                   float cutoffThreshold, BOOL useSelection, TimeValue t)
{
    // Passing the address marks the direction as common to all vertices; ProjectLocal passes null
    // to ask for each vertex's own normal.
    Project(mesh, derObj, tm, &normal, cutoffThreshold, useSelection, t);
}

void IWrapConform::ProjectLocal(Mesh* mesh, ReferenceTarget* derObj, const Matrix3* tm, float cutoffThreshold,
                                BOOL useSelection, TimeValue t)
{
    Project(mesh, derObj, tm, nullptr, cutoffThreshold, useSelection, t);
}

// Shared body of both projections. A null mesh, a target that is no object or one that yields no
// triangle object ends the call with nothing moved.
void IWrapConform::Project(Mesh* mesh, ReferenceTarget* derObj, const Matrix3* tm, const Point3* normal,
                           float cutoffThreshold, BOOL useSelection, TimeValue t)
{
    if (!mesh)
        return;
    Target target(derObj);
    if (!target.derived)
        return;
    const float cutoff = Cutoff(cutoffThreshold);
    bool deleteIt = false;
    TriObject* tri = Valdrune::Mesh::GetTriObject(target.derived, deleteIt, t, false);
    if (!tri)
        return;
    Mesh* local = Valdrune::Mesh::TransformedMeshCopy(&tri->mesh, tm ? *tm : Matrix3());
    {
        // The inner block ends the scene's life before the mesh added to it is deleted below.
        Valdrune::Embree::RayScene scene;
        if (scene.AddMesh(local)) {
            // Each vertex's own normal, from the mesh before anything moves.
            const std::vector<Point3> normals =
                normal ? std::vector<Point3>() : Valdrune::Mesh::AverageVertexNormals(*mesh);
            const VertexChoice choice(*mesh, useSelection);
            for (int v = 0; v < mesh->getNumVerts(); ++v) {
                Ray ray;
                ray.p = mesh->getVert(v);
                ray.dir = normal ? *normal : normals[static_cast<std::size_t>(v)];
                if (choice.weights) {
                    Valdrune::Mesh::ProjectVertexWeighted(mesh, scene, v, ray, cutoff, choice.weights[v]);
                } else if (choice.Moves(v)) {
                    Valdrune::Embree::Intersection hit;
                    // A full move takes the hit point itself, and the cutoff is inclusive here
                    // too.
                    if (scene.IntersectWithHit(ray, hit) && cutoff >= hit.distance)
                        mesh->setVert(v, hit.point);
                }
            }
            mesh->InvalidateTopologyCache();
        }
    }
    // The copy made for the call goes with it.
    if (local != &tri->mesh)
        delete local;
    // This comes after the test above, which still needs the address of tri->mesh. deleteIt is set
    // by GetTriObject and tells whether the object is this call's to delete.
    if (deleteIt)
        tri->DeleteThis();
}
