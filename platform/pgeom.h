// Stand-in host SDK: points, transforms and rays. Plain values, no state
// outside themselves. A transform is four rows: the x, y and z axes and the
// translation; a point is transformed as the row vector (x, y, z, 1) times
// the matrix.
#pragma once

#include <cmath>

// ---- points ----------------------------------------------------------------
class Point3 {
public:
    constexpr Point3() = default;
    constexpr Point3(float x, float y, float z) : x(x), y(y), z(z) {}
    constexpr Point3 operator+(const Point3& o) const { return Point3(x + o.x, y + o.y, z + o.z); }
    constexpr Point3 operator-(const Point3& o) const { return Point3(x - o.x, y - o.y, z - o.z); }
    constexpr Point3 operator-() const { return Point3(-x, -y, -z); }
    constexpr Point3 operator*(float f) const { return Point3(x * f, y * f, z * f); }
    constexpr Point3 operator/(float f) const { return Point3(x / f, y / f, z / f); }
    Point3& operator+=(const Point3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Point3& o) const { return !(*this == o); }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

constexpr Point3 operator*(float f, const Point3& p)
{
    return p * f;
}
constexpr float DotProd(const Point3& a, const Point3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Point3 CrossProd(const Point3& a, const Point3& b)
{
    return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length(const Point3& p)
{
    return std::sqrt(DotProd(p, p));
}
// The unit vector along p; the zero vector stays zero.
inline Point3 Normalize(const Point3& p)
{
    const float length = Length(p);
    return length > 0.0f ? p / length : p;
}

class Point2 {
public:
    constexpr Point2() = default;
    constexpr Point2(float x, float y) : x(x), y(y) {}
    constexpr bool operator==(const Point2& o) const { return x == o.x && y == o.y; }

    float x = 0.0f;
    float y = 0.0f;
};

// ---- transforms --------------------------------------------------------------
class Matrix3 {
public:
    // The identity.
    constexpr Matrix3() = default;
    constexpr Matrix3(const Point3& row0, const Point3& row1, const Point3& row2, const Point3& row3)
        : m_rows{row0, row1, row2, row3}
    {
    }

    void IdentityMatrix() { *this = Matrix3(); }
    bool IsIdentity() const { return *this == Matrix3(); }
    const Point3& GetRow(int i) const { return m_rows[i & 3]; }
    void SetRow(int i, const Point3& row) { m_rows[i & 3] = row; }
    const Point3& GetTrans() const { return m_rows[3]; }
    void SetTrans(const Point3& t) { m_rows[3] = t; }

    Point3 VectorTransform(const Point3& v) const { return m_rows[0] * v.x + m_rows[1] * v.y + m_rows[2] * v.z; }
    Point3 PointTransform(const Point3& p) const { return VectorTransform(p) + m_rows[3]; }

    // This transform first, then the other.
    Matrix3 operator*(const Matrix3& other) const
    {
        return Matrix3(other.VectorTransform(m_rows[0]), other.VectorTransform(m_rows[1]),
                       other.VectorTransform(m_rows[2]), other.PointTransform(m_rows[3]));
    }
    bool operator==(const Matrix3& o) const
    {
        return m_rows[0] == o.m_rows[0] && m_rows[1] == o.m_rows[1] && m_rows[2] == o.m_rows[2] &&
               m_rows[3] == o.m_rows[3];
    }
    bool operator!=(const Matrix3& o) const { return !(*this == o); }

private:
    Point3 m_rows[4] = {Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(0, 0, 0)};
};

inline Point3 operator*(const Point3& p, const Matrix3& m)
{
    return m.PointTransform(p);
}
inline Matrix3 TransMatrix(const Point3& t)
{
    Matrix3 m;
    m.SetTrans(t);
    return m;
}
inline Matrix3 ScaleMatrix(const Point3& s)
{
    return Matrix3(Point3(s.x, 0, 0), Point3(0, s.y, 0), Point3(0, 0, s.z), Point3(0, 0, 0));
}
// A rotation about the z axis by the angle in radians (x towards y).
inline Matrix3 RotateZMatrix(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix3(Point3(c, s, 0), Point3(-s, c, 0), Point3(0, 0, 1), Point3(0, 0, 0));
}

// ---- rays ----------------------------------------------------------------------
// A position and a direction (not necessarily of unit length).
class Ray {
public:
    Point3 p;
    Point3 dir;
};
