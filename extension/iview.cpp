/*
 * Publishes active-viewport operations to scripts: the constructor registers the functions with
 * their parameter types, and _dispatch_fn unpacks the arguments and calls the matching method. The
 * core interface is fetched once, at construction, and the methods that use it do nothing or
 * return a neutral result when it is null. UndoBegin and UndoAccept each ask the viewport anew for
 * its undo object, so no pointer is held between the two calls.
 */
#include "iview.h"

#include <memory>

#include "brannochclassdesc.h"

IView::IView()
    : FPInterfaceDesc(VIEW_INTERFACE_ID, L"View", 0, GetBrannochClassDesc(), FP_STATIC_METHODS),
      m_core(GetCOREInterface())
{
    // The order of the parameters fixes the indices that _dispatch_fn reads, so the two must
    // change together.
    AppendFunction(kTrackImplicitGrid, L"TrackImplicitGrid", 0, TYPE_MATRIX3, 0, 3,
                   L"x", 0, TYPE_INT,
                   L"y", 0, TYPE_INT,
                   L"hitTestFlags", 0, TYPE_INT);
    AppendFunction(kZoomExtents, L"ZoomExtents", 0, TYPE_VOID, 0, 2,
                   L"doAll", 0, TYPE_BOOL,
                   L"skipPersp", 0, TYPE_BOOL);
    AppendFunction(kUndoBegin, L"UndoBegin", 0, TYPE_BOOL, 0, 0);
    AppendFunction(kUndoAccept, L"UndoAccept", 0, TYPE_BOOL, 0, 0);
}

FPStatus IView::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    (void)t;
    switch (fid) {
    case kTrackImplicitGrid: {
        const int x = p->params[0].i;
        const int y = p->params[1].i;
        const int flags = p->params[2].i;
        // The call owns the matrix it hands back.
        result.LoadOwned(TYPE_MATRIX3, std::make_unique<Matrix3>(TrackImplicitGrid(x, y, flags)));
        return FPS_OK;
    }
    case kZoomExtents: {
        const BOOL doAll = p->params[0].i;
        const BOOL skipPersp = p->params[1].i;
        ZoomExtents(doAll, skipPersp);
        return FPS_OK;
    }
    case kUndoBegin:
        result.Load(TYPE_BOOL, UndoBegin());
        return FPS_OK;
    case kUndoAccept:
        result.Load(TYPE_BOOL, UndoAccept());
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

Matrix3 IView::TrackImplicitGrid(int x, int y, int hitTestFlags)
{
    // Over empty space the tracking writes nothing: the home grid's identity.
    Matrix3 grid;
    grid.IdentityMatrix();
    if (m_core) {
        IPoint2 point;
        point.x = x;
        point.y = y;
        m_core->GetActiveViewExp().TrackImplicitGrid(point, &grid, static_cast<ULONG_PTR>(hitTestFlags));
    }
    return grid;
}

void IView::ZoomExtents(BOOL doAll, BOOL skipPersp)
{
    if (m_core)
        m_core->ViewportZoomExtents(doAll, skipPersp);
}

ViewChangeUndo* IView::ViewUndo()
{
    if (!m_core)
        return nullptr;
    // The command's integer answer carries a pointer, hence the cast. A zero answer becomes null,
    // which UndoBegin and UndoAccept test before they use it and report as FALSE.
    return reinterpret_cast<ViewChangeUndo*>(m_core->GetActiveViewExp().Execute(VIEWEXP_CMD_VIEW_UNDO, 0, 0, 0));
}

BOOL IView::UndoBegin()
{
    ViewChangeUndo* undo = ViewUndo();
    return undo && undo->BeginChange() ? TRUE : FALSE;
}

BOOL IView::UndoAccept()
{
    ViewChangeUndo* undo = ViewUndo();
    return undo && undo->AcceptChange() ? TRUE : FALSE;
}
