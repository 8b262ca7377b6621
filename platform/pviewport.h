// Stand-in host SDK: the viewports. Four views (top, front, left,
// perspective), one of them active, each showing a region of the scene
// around its focus; zoom extents frames the scene's nodes. The active view
// tracks the implicit grid under a screen point (the surfaces the stand-in
// knows there) and hands out its view-undo object, which records view
// changes for the viewport's undo. UI thread only.
#pragma once

#include "pgeom.h"
#include "pmax.h"

struct IPoint2 {
    int x = 0;
    int y = 0;
};

// Records one view change: begun, then accepted onto the view-undo list.
class ViewChangeUndo {
public:
    virtual ~ViewChangeUndo() = default;
    // Keeps the view as it is now; false when a change is already begun.
    virtual bool BeginChange() = 0;
    // Puts the begun change on the view-undo list; false without one.
    virtual bool AcceptChange() = 0;
};

// ViewExp::Execute command: the view's undo object (a ViewChangeUndo*), 0
// when the view keeps no view undo.
constexpr int VIEWEXP_CMD_VIEW_UNDO = 0;

class ViewExp {
public:
    virtual ~ViewExp() = default;
    // Writes the matrix of the implicit grid under the screen point into
    // mat: the grid of the surface there; TRUE then, FALSE over empty
    // space (mat is left alone).
    virtual BOOL TrackImplicitGrid(IPoint2 m, Matrix3* mat = nullptr, ULONG_PTR hitTestFlags = 0) = 0;
    virtual INT_PTR Execute(int cmd, ULONG_PTR arg1 = 0, ULONG_PTR arg2 = 0, ULONG_PTR arg3 = 0) = 0;
};
