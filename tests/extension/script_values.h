// Script values of meshes, transforms, boxes, rays and objects, and a call
// through the script bridge, for the geometry interfaces' tests.
#pragma once

#include <string>
#include <vector>

#include "pbox3.h"
#include "pfunctionpublish.h"
#include "pmesh.h"

namespace scriptvalues {

inline FPValue P3(float x, float y, float z)
{
    FPValue v;
    v.LoadPoint3(x, y, z);
    return v;
}
inline FPValue P3(const Point3& p)
{
    return P3(p.x, p.y, p.z);
}
inline FPValue Num(float f)
{
    FPValue v;
    v.LoadFloat(f);
    return v;
}
inline FPValue Int(int i)
{
    FPValue v;
    v.LoadInt(i);
    return v;
}
inline FPValue Bool(bool b)
{
    FPValue v;
    v.LoadBool(b);
    return v;
}
inline FPValue Name(const std::wstring& name)
{
    FPValue v;
    v.type = TYPE_NAME;
    v.s = name;
    return v;
}
// Borrows the mesh: a function that moves vertices changes the caller's own mesh, which must
// outlive the value.
inline FPValue MeshValue(Mesh* mesh)
{
    FPValue v;
    v.type = TYPE_MESH;
    v.ptr = mesh;
    return v;
}
// The parameter type matters: whatever the object is, its address is stored as a ReferenceTarget
// pointer, and readers must cast back to that same type first.
inline FPValue Ref(ReferenceTarget* target)
{
    FPValue v;
    v.type = TYPE_REFTARG;
    v.ptr = target;
    return v;
}
inline FPValue Points(int type, std::vector<Point3> points)
{
    FPValue v;
    std::vector<FPValue> items;
    for (const Point3& p : points)
        items.push_back(P3(p));
    v.LoadArray(std::move(items));
    // Set after LoadArray, so that the requested type and not that of a plain array is what
    // remains.
    v.type = type;
    return v;
}
inline FPValue Matrix(const Matrix3& m)
{
    // The fourth row is the translation: a move by (10, 0, 0) is the three unit axes followed by
    // (10, 0, 0).
    return Points(TYPE_MATRIX3, {m.GetRow(0), m.GetRow(1), m.GetRow(2), m.GetRow(3)});
}
inline FPValue Box(const Point3& lo, const Point3& hi)
{
    return Points(TYPE_BOX3, {lo, hi});
}
inline FPValue RayValue(const Point3& p, const Point3& dir)
{
    return Points(TYPE_RAY, {p, dir});
}

// ok reports on the call itself; a function without an answer shows that through an undefined
// result.
struct Call {
    bool ok = false;
    FPValue result;
    std::wstring error;
};

// Optional arguments such as modIndex go in keywords by name.
inline Call Script(const std::wstring& iface, const std::wstring& fn, std::vector<FPValue> positional,
                std::vector<platform::KeywordArgument> keywords = {})
{
    Call call;
    call.ok = platform::CallPublishedFunction(iface, fn, positional, keywords, call.result, call.error);
    return call;
}

} // namespace scriptvalues
