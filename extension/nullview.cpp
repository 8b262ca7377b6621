/*
 * Fills a view with fixed values and an identity transform; its screen mapping simply drops z.
 */
#include "nullview.h"

namespace Valdrune::Mesh {

NullView::NullView()
{
    screenW = 0;
    screenH = 0;
    worldToView.IdentityMatrix();
    projType = -1;
    fov = 0.0f;
    pixelSize = 0.0f;
    affineTM = Matrix3();
    flags = 1;
}

Point2 NullView::ViewToScreen(Point3 p)
{
    return Point2(p.x, p.y);
}

} // namespace Valdrune::Mesh
