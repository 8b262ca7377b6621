// Stand-in host SDK: an axis-aligned box, as published functions return it.
#pragma once

#include "pgeom.h"

class Box3 {
public:
    // An empty box: no point inside.
    Box3() = default;
    Box3(const Point3& low, const Point3& high) : pmin(low), pmax(high) {}

    Point3 pmin{1e30f, 1e30f, 1e30f};
    Point3 pmax{-1e30f, -1e30f, -1e30f};
};
