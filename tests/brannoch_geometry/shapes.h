// Test meshes: the platform's primitives as triangle meshes, two parallel
// squares, and a plane with a hole next to a separate box element.
#pragma once

#include <cmath>

#include "pobjects.h"

namespace shapes {

inline Mesh Triangulated(const MNMesh& poly)
{
    Mesh mesh;
    poly.OutToTri(mesh);
    return mesh;
}

// A 3 x 3 grid of unit quads in z = 0 (x, y in 0..3) without its middle
// quad, and a cube (edge 1, at x 10..11) as a second element. Faces 0 to 7
// are the grid's quads row by row (the hole skipped), 8 to 13 the cube's.
inline MNMesh HoledPlaneAndBox()
{
    MNMesh mesh;
    for (int y = 0; y <= 3; ++y) {
        for (int x = 0; x <= 3; ++x)
            mesh.AddVertex(Point3(float(x), float(y), 0.0f));
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1)
                continue;
            const int a = y * 4 + x;
            mesh.AddFace({a, a + 1, a + 5, a + 4});
        }
    }
    const MNMesh box = MakeBoxPoly(1.0f);
    const int base = mesh.VertexCount();
    for (int v = 0; v < box.VertexCount(); ++v)
        mesh.AddVertex(box.V(v).p + Point3(10.5f, 0.5f, 0.5f));
    for (int f = 0; f < box.FaceCount(); ++f) {
        std::vector<int> loop;
        for (int v : box.F(f).vtx)
            loop.push_back(v + base);
        mesh.AddFace(loop);
    }
    return mesh;
}

// Two squares of size 4 facing +z, at z = low and z = high; faces 0, 1 the
// low square's triangles, 2, 3 the high one's.
inline Mesh ParallelSquares(float low, float high)
{
    Mesh mesh;
    mesh.setNumVerts(8);
    mesh.setNumFaces(4);
    const float zs[2] = {low, high};
    for (int s = 0; s < 2; ++s) {
        mesh.verts[std::size_t(4 * s + 0)] = Point3(-2, -2, zs[s]);
        mesh.verts[std::size_t(4 * s + 1)] = Point3(2, -2, zs[s]);
        mesh.verts[std::size_t(4 * s + 2)] = Point3(2, 2, zs[s]);
        mesh.verts[std::size_t(4 * s + 3)] = Point3(-2, 2, zs[s]);
        mesh.faces[std::size_t(2 * s)].setVerts(4 * s, 4 * s + 1, 4 * s + 2);
        mesh.faces[std::size_t(2 * s + 1)].setVerts(4 * s, 4 * s + 2, 4 * s + 3);
    }
    return mesh;
}

// The ray parameter of the first crossing of the ray with the sphere about
// the origin at or after t = 0 along dir, or -1.
inline float RaySphere(const Point3& origin, const Point3& dir, float radius)
{
    const float a = DotProd(dir, dir);
    const float b = 2.0f * DotProd(origin, dir);
    const float c = DotProd(origin, origin) - radius * radius;
    const float disc = b * b - 4 * a * c;
    if (disc < 0)
        return -1;
    const float r = std::sqrt(disc);
    const float t0 = (-b - r) / (2 * a);
    const float t1 = (-b + r) / (2 * a);
    return t0 >= 0 ? t0 : (t1 >= 0 ? t1 : -1);
}

// The distance of the point from the plane of the mesh's face.
inline float DistanceToFacePlane(const Mesh& mesh, int face, const Point3& p)
{
    const Face& f = mesh.faces[std::size_t(face)];
    const Point3 a = mesh.verts[f.v[0]];
    const Point3 n = Normalize(CrossProd(mesh.verts[f.v[1]] - a, mesh.verts[f.v[2]] - a));
    return std::fabs(DotProd(p - a, n));
}

} // namespace shapes
