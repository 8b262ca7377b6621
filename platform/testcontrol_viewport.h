// Test control of the viewports (pviewport.h).
#pragma once

#include <vector>

#include "pgeom.h"
#include "pviewport.h"

namespace platform::test {

enum class ViewKind { Top, Front, Left, Perspective };
struct ViewportState {
    ViewKind kind;
    Point3 focus;       // the scene point in the view's centre
    float width;        // scene units across the view
    int zoomExtents;    // zoom extents that framed this view
};
// The four views in their order (top, front, left, perspective).
std::vector<ViewportState> Viewports();
void SetActiveViewport(int index);
// A surface under the screen rectangle [left, right) x [top, bottom) of the
// active view whose implicit grid is the matrix.
void AddImplicitGridSurface(int left, int top, int right, int bottom, const Matrix3& grid);
// The last TrackImplicitGrid call's hit-test flags.
ULONG_PTR LastHitTestFlags();
// Whether the views keep a view undo (on at start).
void SetViewUndoAvailable(bool available);
// Accepted view changes, oldest first: the focus and width before each.
std::vector<ViewportState> ViewUndoEntries();
void ResetViewports();

} // namespace platform::test
