// Small poly meshes whose topology the tests know by construction, and the
// helpers the Poly tests share: the interface, bit sets as index sets, and
// a line run on the listener as a user types it.
//
// The open tube: `sides` columns of quads around the z axis, `rows` rows
// high, no caps. Vertex (c, r) is the corner at column c (angle 360° c /
// sides, radius 1) on ring r (z = r / rows); face (c, row) runs from
// column c to c + 1 and ring row to row + 1. Map channel 1 wraps once
// around: the map vertices of column `sides` (u = 1) meet those of column
// 0 (u = 0) along the side edges of column 0, the tube's only seam. Row 0
// is in smoothing group 1, every other row in group 2.
//
// The seamed grid: 3 x 2 unit quads in z = 0; vertex (x, y) at (x, y, 0),
// face (x, y) from (x, y) to (x + 1, y + 1). Map channel 1 has two shells,
// column 0 and columns 1 to 2 (seams: the vertical edges at x = 1); map
// channel 2 has one shell per row (seams: the horizontal edges at y = 1).
// Smoothing groups: row 0 group 1, faces (0, 1) and (1, 1) group 2, face
// (2, 1) groups 1 and 2.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces.h"
#include "ipoly.h"
#include "mesh.h"
#include "pmax_script.h"
#include "testcontrol.h"
#include "testcontrol_max.h"
#include "testcontrol_poly.h"
#include "testcontrol_scene.h"

namespace polymeshes {

namespace pt = platform::test;

inline IPoly& Poly()
{
    Valdrune::PublishInterfaces();
    return *dynamic_cast<IPoly*>(platform::FindPublishedInterface(L"Poly"));
}

struct Tube {
    int sides = 0;
    int rows = 0;
    MNMesh mesh;

    int Vertex(int column, int ring) const { return ring * sides + ((column % sides) + sides) % sides; }
    int Face(int column, int row) const { return row * sides + ((column % sides) + sides) % sides; }
    // The edge along ring `ring` from column c to c + 1.
    int RingEdge(int column, int ring) const { return mesh.FindEdge(Vertex(column, ring), Vertex(column + 1, ring)); }
    // The edge up column c from ring `row` to row + 1.
    int SideEdge(int column, int row) const { return mesh.FindEdge(Vertex(column, row), Vertex(column, row + 1)); }
};

inline Tube MakeOpenTube(int sides, int rows)
{
    Tube tube;
    tube.sides = sides;
    tube.rows = rows;
    MNMesh& mesh = tube.mesh;
    const double pi = 3.14159265358979323846;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c < sides; ++c) {
            const double angle = 2.0 * pi * c / sides;
            mesh.AddVertex(Point3(float(std::cos(angle)), float(std::sin(angle)), float(r) / float(rows)));
        }
    }
    mesh.SetMapNum(2);
    std::vector<std::vector<int>> mapFaces;
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < sides; ++c) {
            mesh.AddFace({tube.Vertex(c, row), tube.Vertex(c + 1, row), tube.Vertex(c + 1, row + 1),
                          tube.Vertex(c, row + 1)});
            mesh.SetFaceSmGroup(tube.Face(c, row), row == 0 ? 1u : 2u);
            auto mapVertex = [sides](int column, int ring) { return ring * (sides + 1) + column; };
            mapFaces.push_back({mapVertex(c, row), mapVertex(c + 1, row), mapVertex(c + 1, row + 1),
                                mapVertex(c, row + 1)});
        }
    }
    MNMap* map = mesh.M(1);
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= sides; ++c)
            map->v.push_back(Point3(float(c) / float(sides), float(r) / float(rows), 0.0f));
    }
    map->f = mapFaces;
    return tube;
}

struct SeamedGrid {
    MNMesh mesh;
    static constexpr int kColumns = 3;
    static constexpr int kRows = 2;

    static int Vertex(int x, int y) { return y * (kColumns + 1) + x; }
    static int Face(int x, int y) { return y * kColumns + x; }
    // From (x, y) to (x + 1, y), and from (x, y) to (x, y + 1).
    int Horizontal(int x, int y) const { return mesh.FindEdge(Vertex(x, y), Vertex(x + 1, y)); }
    int Vertical(int x, int y) const { return mesh.FindEdge(Vertex(x, y), Vertex(x, y + 1)); }
};

inline SeamedGrid MakeSeamedGrid()
{
    SeamedGrid grid;
    MNMesh& mesh = grid.mesh;
    for (int y = 0; y <= SeamedGrid::kRows; ++y) {
        for (int x = 0; x <= SeamedGrid::kColumns; ++x)
            mesh.AddVertex(Point3(float(x), float(y), 0.0f));
    }
    const DWORD groups[SeamedGrid::kRows][SeamedGrid::kColumns] = {{1, 1, 1}, {2, 2, 3}};
    for (int y = 0; y < SeamedGrid::kRows; ++y) {
        for (int x = 0; x < SeamedGrid::kColumns; ++x) {
            const int f = mesh.AddFace({SeamedGrid::Vertex(x, y), SeamedGrid::Vertex(x + 1, y),
                                        SeamedGrid::Vertex(x + 1, y + 1), SeamedGrid::Vertex(x, y + 1)});
            mesh.SetFaceSmGroup(f, groups[y][x]);
        }
    }
    mesh.SetMapNum(3);
    // Channel 1: shell A is column 0 (2 x 3 map vertices), shell B columns
    // 1 and 2 (3 x 3), each with map vertices of its own.
    MNMap* shells = mesh.M(1);
    auto a = [](int i, int y) { return y * 2 + i; };
    auto b = [](int i, int y) { return 6 + y * 3 + i; };
    for (int y = 0; y <= 2; ++y) {
        for (int i = 0; i < 2; ++i)
            shells->v.push_back(Point3(0.1f * float(i), 0.5f * float(y), 0));
    }
    for (int y = 0; y <= 2; ++y) {
        for (int i = 0; i < 3; ++i)
            shells->v.push_back(Point3(0.5f + 0.25f * float(i), 0.5f * float(y), 0));
    }
    for (int y = 0; y < SeamedGrid::kRows; ++y) {
        for (int x = 0; x < SeamedGrid::kColumns; ++x) {
            if (x == 0)
                shells->f.push_back({a(0, y), a(1, y), a(1, y + 1), a(0, y + 1)});
            else
                shells->f.push_back({b(x - 1, y), b(x, y), b(x, y + 1), b(x - 1, y + 1)});
        }
    }
    // Channel 2: one shell per row, 4 x 2 map vertices each.
    MNMap* rows = mesh.M(2);
    auto r = [](int row, int x, int level) { return row * 8 + level * 4 + x; };
    for (int row = 0; row < SeamedGrid::kRows; ++row) {
        for (int level = 0; level < 2; ++level) {
            for (int x = 0; x <= SeamedGrid::kColumns; ++x)
                rows->v.push_back(Point3(0.25f * float(x), 0.5f * float(row) + 0.4f * float(level), 0));
        }
    }
    for (int y = 0; y < SeamedGrid::kRows; ++y) {
        for (int x = 0; x < SeamedGrid::kColumns; ++x)
            rows->f.push_back({r(y, x, 0), r(y, x + 1, 0), r(y, x + 1, 1), r(y, x, 1)});
    }
    return grid;
}

inline BitArray Bits(int size, std::initializer_list<int> set)
{
    BitArray bits(size);
    for (int k : set)
        bits.Set(k);
    return bits;
}

inline BitArray Bits(int size, const std::set<int>& set)
{
    BitArray bits(size);
    for (int k : set)
        bits.Set(k);
    return bits;
}

inline std::set<int> SetOf(const BitArray& bits)
{
    std::set<int> out;
    for (int k = 0; k < bits.GetSize(); ++k) {
        if (bits[k])
            out.insert(k);
    }
    return out;
}

// A line run on the listener, and what the listener shows for it.
inline std::wstring Line(const std::wstring& line)
{
    pt::ClearListener();
    pt::RunListenerLine(line);
    return pt::ListenerText();
}

// The bit set a script shows ("#{1..3, 7}\n", 1-based) as 0-based indices;
// false for any other text.
inline bool ParseScriptBits(const std::wstring& shown, std::set<int>& out)
{
    out.clear();
    if (shown.size() < 4 || shown.compare(0, 2, L"#{") != 0 || shown.compare(shown.size() - 2, 2, L"}\n") != 0)
        return false;
    std::wstring inner = shown.substr(2, shown.size() - 4);
    for (wchar_t& c : inner) {
        if (c == L',')
            c = L' ';
    }
    std::wistringstream in(inner);
    std::wstring item;
    while (in >> item) {
        const auto dots = item.find(L"..");
        const int from = std::stoi(item.substr(0, dots));
        const int to = dots == std::wstring::npos ? from : std::stoi(item.substr(dots + 2));
        for (int k = from; k <= to; ++k)
            out.insert(k - 1);
    }
    return true;
}

// The set as a script writes it: #{i + 1, ...}.
inline std::wstring ScriptBits(const std::set<int>& set)
{
    std::wstring out = L"#{";
    bool first = true;
    for (int k : set) {
        out += (first ? L"" : L", ") + std::to_wstring(k + 1);
        first = false;
    }
    return out + L"}";
}

inline FPValue ScriptPoint(const Point3& p)
{
    FPValue v;
    v.LoadPoint3(p.x, p.y, p.z);
    return v;
}

// A ray and a table of transforms as a script holds them.
inline FPValue ScriptRay(const Point3& p, const Point3& dir)
{
    FPValue v;
    v.LoadArray({ScriptPoint(p), ScriptPoint(dir)});
    v.type = TYPE_RAY;
    return v;
}

inline FPValue ScriptMatrices(const std::vector<Matrix3>& tms)
{
    std::vector<FPValue> items;
    for (const Matrix3& tm : tms) {
        FPValue m;
        m.LoadArray({ScriptPoint(tm.GetRow(0)), ScriptPoint(tm.GetRow(1)), ScriptPoint(tm.GetRow(2)),
                     ScriptPoint(tm.GetRow(3))});
        m.type = TYPE_MATRIX3;
        items.push_back(m);
    }
    FPValue v;
    v.LoadArray(std::move(items));
    return v;
}

// A fresh scene and Poly stand-in for each test, both reset again after it.
class PolySceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetScene();
        pt::ResetPolyOps();
        Poly();
    }
    void TearDown() override
    {
        pt::ResetPolyOps();
        pt::ResetScene();
    }
};

} // namespace polymeshes
