// The closest-point service: queries over a bounding-volume hierarchy of a
// poly mesh's triangles (each face a fan from its first corner).
#include "pclosestpoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pmax_services.h"
#include "testcontrol_meshops.h"
#include "testcontrol_services.h"

namespace {

// Answers closest-point queries on a polygon mesh by cutting its faces into triangles and
// searching a tree of boxes around them. A query must go through Prepare, which copies the
// transformed triangles and builds the tree, before ClosestPoint can succeed; End drops that data
// again. Queries come from a single service object that can be registered with or withdrawn from
// the core interfaces. The counters and the two failure switches are shared by all queries, so a
// switch set through the test functions affects every query at once.
platform::test::ClosestPointCounts counts;
bool failPrepare = false;
bool badFace = false;

// Corners are stored after the transform, while face and corner lead back to the mesh. A quad
// gives corner 1 (corners 0, 1, 2) and corner 2 (corners 0, 2, 3).
struct Triangle {
    Point3 a, b, c;
    int face;
    int corner; // the fan's second corner: the triangle is corners 0, corner, corner + 1
};

struct Bounds {
    // The box starts inside out, so the first Add sets both lo and hi to that point.
    Point3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Point3 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    void Add(const Point3& p)
    {
        lo = Point3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Point3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // Squared distance from p to the box (0 inside).
    float DistanceSq(const Point3& p) const
    {
        const float dx = std::max(std::max(lo.x - p.x, p.x - hi.x), 0.0f);
        const float dy = std::max(std::max(lo.y - p.y, p.y - hi.y), 0.0f);
        const float dz = std::max(std::max(lo.z - p.z, p.z - hi.z), 0.0f);
        return dx * dx + dy * dy + dz * dz;
    }
};

struct Node {
    Bounds box;
    int first = 0; // leaf: first triangle; inner: left child (right is left + 1)
    int count = 0; // triangles of a leaf; 0 for an inner node
};

constexpr int kLeafSize = 4;

// The closest point of triangle abc to p with its weights (u at a, v at b,
// w at c).
Point3 ClosestOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c, float& u, float& v,
                         float& w)
{
    // Tests the corners, then the edges, and only then the interior. With a (0,0,0), b (4,0,0), c
    // (0,4,0) and p (1,-2,0), d1 is 4, d3 is -12 and vc is -128, so edge ab wins with t = 4 / 16 =
    // 0.25 and the result is (1,0,0).
    const Point3 ab = b - a;
    const Point3 ac = c - a;
    const Point3 ap = p - a;
    const float d1 = DotProd(ab, ap);
    const float d2 = DotProd(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        u = 1; v = 0; w = 0;
        return a;
    }
    const Point3 bp = p - b;
    const float d3 = DotProd(ab, bp);
    const float d4 = DotProd(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        u = 0; v = 1; w = 0;
        return b;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        const float t = d1 / (d1 - d3);
        u = 1 - t; v = t; w = 0;
        return a + ab * t;
    }
    const Point3 cp = p - c;
    const float d5 = DotProd(ab, cp);
    const float d6 = DotProd(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        u = 0; v = 0; w = 1;
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float t = d2 / (d2 - d6);
        u = 1 - t; v = 0; w = t;
        return a + ac * t;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        u = 0; v = 1 - t; w = t;
        return b + (c - b) * t;
    }
    const float denom = va + vb + vc;
    // The negated test also catches NaN, so a triangle without usable area falls back to corner a
    // instead of dividing by zero.
    if (!(std::fabs(denom) > 0.0f)) {
        u = 1; v = 0; w = 0;
        return a;
    }
    v = vb / denom;
    w = vc / denom;
    u = 1.0f - v - w;
    return a + ab * v + ac * w;
}

class Query : public IClosestPointQuery {
public:
    Query() { ++counts.queriesAlive; }
    ~Query() override { --counts.queriesAlive; }

    int Prepare(MNMesh* mesh, int flags, const Matrix3& tm) override
    {
        (void)flags;
        // Earlier data goes first, so a Prepare that then fails leaves the query empty rather than
        // answering for the old mesh.
        End();
        if (!mesh || failPrepare)
            return 0;
        // Only the pointer is kept, and ClosestPoint reads face sizes through it, so the mesh must
        // outlive the prepared state and keep its faces unchanged.
        m_mesh = mesh;
        for (int f = 0; f < mesh->FaceCount(); ++f) {
            const MNFace& face = mesh->F(f);
            if (face.GetFlag(MN_DEAD))
                continue;
            const int degree = static_cast<int>(face.vtx.size());
            // Faces with fewer than three corners add no triangles. A mesh without any still
            // prepares successfully, but ClosestPoint then returns false.
            for (int k = 1; k + 1 < degree; ++k) {
                m_tris.push_back({tm.PointTransform(mesh->V(face.vtx[0]).p),
                                  tm.PointTransform(mesh->V(face.vtx[static_cast<std::size_t>(k)]).p),
                                  tm.PointTransform(mesh->V(face.vtx[static_cast<std::size_t>(k + 1)]).p), f, k});
            }
        }
        if (!m_tris.empty()) {
            // This is an estimate, not a limit: 10 triangles reserve 6 nodes but build 7.
            m_nodes.reserve(2 * (m_tris.size() / kLeafSize + 1));
            m_nodes.emplace_back();
            Build(0, 0, static_cast<int>(m_tris.size()));
        }
        ++counts.prepared;
        return 1;
    }

    bool ClosestPoint(const Point3& p, int mode, int& face, Tab<float>& weights, float& distance) override
    {
        if (mode != CLOSEST_POINT_FACE_BARY_DIST || m_nodes.empty() || !m_mesh)
            return false;
        // Holds a squared distance, like the box distances it is compared with; the root is taken
        // once at the end. The point must be in the space that tm maps to.
        float best = std::numeric_limits<float>::max();
        int bestTri = -1;
        float bu = 0, bv = 0, bw = 0;
        // Nodes still to look at, with the distance of their boxes.
        struct Open {
            int node;
            float distance;
        };
        // Each step down leaves at most one sibling waiting, and Build halves the triangles at
        // every level, so the stack grows only with the tree's depth.
        Open stack[128];
        int top = 0;
        stack[top++] = {0, m_nodes[0].box.DistanceSq(p)};
        while (top > 0) {
            const Open open = stack[--top];
            // best may have shrunk since this node was pushed, so its box is checked again. No
            // triangle can be closer than the box around it.
            if (open.distance >= best)
                continue;
            const Node& node = m_nodes[static_cast<std::size_t>(open.node)];
            if (node.count > 0) {
                for (int t = node.first; t < node.first + node.count; ++t) {
                    const Triangle& tri = m_tris[static_cast<std::size_t>(t)];
                    float u, v, w;
                    const Point3 q = ClosestOnTriangle(p, tri.a, tri.b, tri.c, u, v, w);
                    const Point3 dq = q - p;
                    const float dsq = DotProd(dq, dq);
                    if (dsq < best) {
                        best = dsq;
                        bestTri = t;
                        bu = u; bv = v; bw = w;
                    }
                }
                continue;
            }
            const int left = node.first;
            const float dl = m_nodes[static_cast<std::size_t>(left)].box.DistanceSq(p);
            const float dr = m_nodes[static_cast<std::size_t>(left + 1)].box.DistanceSq(p);
            // The nearer child is looked at first.
            if (dl < dr) {
                // The farther child is pushed first so that the nearer one is popped first and
                // lowers best early.
                if (dr < best) stack[top++] = {left + 1, dr};
                if (dl < best) stack[top++] = {left, dl};
            } else {
                if (dl < best) stack[top++] = {left, dl};
                if (dr < best) stack[top++] = {left + 1, dr};
            }
        }
        if (bestTri < 0)
            return false;
        const Triangle& tri = m_tris[static_cast<std::size_t>(bestTri)];
        const int degree = static_cast<int>(m_mesh->F(tri.face).vtx.size());
        // Weights cover the whole face, with zeros outside the winning triangle. For corner 2 of a
        // quad they are bu, 0, bv, bw.
        weights.SetCount(degree);
        for (int k = 0; k < degree; ++k)
            weights[k] = 0.0f;
        weights[0] = bu;
        weights[tri.corner] = bv;
        weights[tri.corner + 1] = bw;
        // With the switch on, the index lies past the last face: a mesh of 12 faces reports 19.
        // Weights and distance stay those of the real hit.
        face = badFace ? m_mesh->FaceCount() + 7 : tri.face;
        distance = std::sqrt(best);
        ++counts.answered;
        return true;
    }

    void End() override
    {
        // Counts only when a mesh is held, so a repeated End, or the one opening a first Prepare,
        // adds nothing.
        if (m_mesh)
            ++counts.ended;
        m_mesh = nullptr;
        m_tris.clear();
        m_nodes.clear();
    }

private:
    // Fills node index with the triangles first .. first + count - 1.
    void Build(int index, int first, int count)
    {
        Bounds box;
        Bounds centres;
        for (int t = first; t < first + count; ++t) {
            const Triangle& tri = m_tris[static_cast<std::size_t>(t)];
            box.Add(tri.a);
            box.Add(tri.b);
            box.Add(tri.c);
            centres.Add((tri.a + tri.b + tri.c) / 3.0f);
        }
        // Nodes are reached by index throughout because the emplace_back calls below may move the
        // vector and would leave a reference dangling.
        m_nodes[static_cast<std::size_t>(index)].box = box;
        if (count <= kLeafSize) {
            m_nodes[static_cast<std::size_t>(index)].first = first;
            m_nodes[static_cast<std::size_t>(index)].count = count;
            return;
        }
        const Point3 extent = centres.hi - centres.lo;
        // Splits along the axis where the triangle centres spread widest, not the boxes.
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
        const int half = count / 2;
        auto begin = m_tris.begin() + first;
        // Reorders only this node's range. The cut is by position, so triangles with equal centres
        // are still divided and the recursion ends. Corner sums order the same way as centres,
        // without the division.
        std::nth_element(begin, begin + half, begin + count, [axis](const Triangle& l, const Triangle& r) {
            return (l.a[axis] + l.b[axis] + l.c[axis]) < (r.a[axis] + r.b[axis] + r.c[axis]);
        });
        const int left = static_cast<int>(m_nodes.size());
        // Both children are added before either is built, which keeps the right one at left + 1 as
        // the search expects.
        m_nodes.emplace_back();
        m_nodes.emplace_back();
        m_nodes[static_cast<std::size_t>(index)].first = left;
        m_nodes[static_cast<std::size_t>(index)].count = 0;
        Build(left, first, half);
        Build(left + 1, first + half, count - half);
    }

    MNMesh* m_mesh = nullptr;
    std::vector<Triangle> m_tris;
    std::vector<Node> m_nodes;
};

class Service : public IClosestPointService {
public:
    Interface_ID GetID() override { return CLOSEST_POINT_INTERFACE; }
    IClosestPointQuery* CreateQuery() override
    {
        ++counts.queriesMade;
        // The service keeps no pointer to the query; deleting it is left to the caller and lowers
        // queriesAlive.
        return new Query();
    }
};

} // namespace

namespace platform {

IClosestPointService* HostClosestPointService()
{
    static Service service;
    return &service;
}

} // namespace platform

namespace platform::test {

void SetClosestPointServiceAvailable(bool available)
{
    // Withdrawing the service registers a null pointer under its id; queries already made are not
    // touched.
    SetCoreInterface(CLOSEST_POINT_INTERFACE, available ? HostClosestPointService() : nullptr);
}

void FailClosestPointPrepare(bool fail)
{
    // Checked only in Prepare, so queries already prepared keep answering.
    failPrepare = fail;
}

void AnswerBadClosestPointFace(bool bad)
{
    badFace = bad;
}

ClosestPointCounts ClosestPointStats()
{
    // Returns a copy, so later queries do not change what the caller holds.
    return counts;
}

} // namespace platform::test
