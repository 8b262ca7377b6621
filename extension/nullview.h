// A view with no viewport behind it, for asking geometry for its render
// mesh outside of any viewport.
#pragma once

#include "pobjects.h"

namespace Valdrune::Mesh {

class NullView : public View {
public:
    NullView();
    // (x, y, z) to (x, y).
    Point2 ViewToScreen(Point3 p) override;
};

} // namespace Valdrune::Mesh
