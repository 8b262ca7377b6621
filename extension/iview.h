// The "View" interface: the implicit grid under a screen point, zoom
// extents, and the beginning and acceptance of a view change for the
// viewport's undo, on the active viewport.
#pragma once

#include "pfunctionpublish.h"
#include "pviewport.h"

constexpr Interface_ID VIEW_INTERFACE_ID(0x4e98ae72, 0x03c689d2);

class IView : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kTrackImplicitGrid = 0,
        kZoomExtents = 1,
        kUndoBegin = 2,
        kUndoAccept = 3,
    };

    IView();

    Matrix3 TrackImplicitGrid(int x, int y, int hitTestFlags);
    void ZoomExtents(BOOL doAll, BOOL skipPersp);
    BOOL UndoBegin();
    BOOL UndoAccept();

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    ViewChangeUndo* ViewUndo();

    Interface* m_core;
};
