// The viewports of the stand-in host.
#include "pviewport.h"

#include <algorithm>

#include "pscene.h"
#include "pmax.h"
#include "testcontrol_viewport.h"

namespace {

using platform::test::ViewKind;
using platform::test::ViewportState;

// A screen rectangle with the grid matrix reported for points inside it. Left and top belong to
// it, right and bottom do not.
struct Surface {
    int left, top, right, bottom;
    Matrix3 grid;
};

class ViewUndo : public ViewChangeUndo {
public:
    bool BeginChange() override;
    bool AcceptChange() override;

    bool begun = false;
    // Holds a meaningful state only while begun is true.
    ViewportState before{};
};

class View : public ViewExp {
public:
    BOOL TrackImplicitGrid(IPoint2 m, Matrix3* mat, ULONG_PTR hitTestFlags) override;
    INT_PTR Execute(int cmd, ULONG_PTR arg1, ULONG_PTR arg2, ULONG_PTR arg3) override;

    ViewportState state{};
};

struct Viewports {
    View views[4];
    // Index 3 is the perspective view in the order Reset sets up.
    int active = 3;
    std::vector<Surface> surfaces;
    ULONG_PTR lastFlags = 0;
    bool undoAvailable = true;
    ViewUndo undo;
    std::vector<ViewportState> undoEntries;

    Viewports() { Reset(); }
    void Reset()
    {
        const ViewKind kinds[4] = {ViewKind::Top, ViewKind::Front, ViewKind::Left, ViewKind::Perspective};
        for (int k = 0; k < 4; ++k)
            views[k].state = ViewportState{kinds[k], Point3(0, 0, 0), 200.0f, 0};
        active = 3;
        surfaces.clear();
        lastFlags = 0;
        undoAvailable = true;
        // The undo object is reset in place, so pointers handed out by Execute stay valid; its
        // before state can stay, as BeginChange overwrites it.
        undo.begun = false;
        undoEntries.clear();
    }
};

Viewports& TheViewports()
{
    // Created on first use and never deleted, so references and pointers into it hold until the
    // process ends.
    static auto* viewports = new Viewports;
    return *viewports;
}

BOOL View::TrackImplicitGrid(IPoint2 m, Matrix3* mat, ULONG_PTR hitTestFlags)
{
    Viewports& all = TheViewports();
    // Stored before the search, so LastHitTestFlags also reports calls that hit nothing.
    all.lastFlags = hitTestFlags;
    // Searching from the back lets the surface added last win where several overlap. With left 0
    // and right 100, x = 0 hits and x = 100 misses.
    for (auto it = all.surfaces.rbegin(); it != all.surfaces.rend(); ++it) {
        if (m.x >= it->left && m.x < it->right && m.y >= it->top && m.y < it->bottom) {
            if (mat)
                *mat = it->grid;
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR View::Execute(int cmd, ULONG_PTR arg1, ULONG_PTR arg2, ULONG_PTR arg3)
{
    (void)arg1;
    (void)arg2;
    (void)arg3;
    Viewports& all = TheViewports();
    if (cmd == VIEWEXP_CMD_VIEW_UNDO && all.undoAvailable)
        return reinterpret_cast<INT_PTR>(static_cast<ViewChangeUndo*>(&all.undo));
    return 0;
}

bool ViewUndo::BeginChange()
{
    if (begun)
        return false;
    Viewports& all = TheViewports();
    // Copies the state of the view active now; switching views or zooming before AcceptChange does
    // not alter what gets recorded.
    before = all.views[all.active].state;
    begun = true;
    return true;
}

bool ViewUndo::AcceptChange()
{
    if (!begun)
        return false;
    // Clearing the flag lets the next BeginChange succeed; each begun change is recorded at most
    // once.
    begun = false;
    TheViewports().undoEntries.push_back(before);
    return true;
}

// The box around every node of the scene (their positions).
bool SceneBounds(Point3& low, Point3& high)
{
    Interface* core = GetCOREInterface();
    bool any = false;
    for (INode* node : SceneNodesOf(core)) {
        if (!node || node->TestAFlag(A_IS_DELETED))
            continue;
        const Point3 p = node->GetNodeTM(core ? core->GetTime() : 0).GetTrans();
        if (!any) {
            // The first live node seeds both corners, so the origin is not pulled into the box.
            // Without such a node low and high stay untouched and the result is false.
            low = high = p;
            any = true;
        }
        low = Point3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Point3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    return any;
}

void Frame(View& view, const Point3& low, const Point3& high)
{
    view.state.focus = Point3((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
    const float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    // The largest of the three extents plus a fifth as margin, and at least 1 so that a single
    // node still gives a usable width. Nodes at x = 0 and x = 100 give focus x = 50 and width 120.
    view.state.width = std::max(extent * 1.2f, 1.0f);
    ++view.state.zoomExtents;
}

} // namespace

ViewExp& Interface::GetActiveViewExp()
{
    Viewports& all = TheViewports();
    return all.views[all.active];
}

void Interface::ViewportZoomExtents(BOOL doAll, BOOL skipPersp)
{
    Viewports& all = TheViewports();
    Point3 low(0, 0, 0);
    Point3 high(0, 0, 0);
    // With no live nodes the views are still framed, on the origin with width 1.
    if (!SceneBounds(low, high))
        high = low = Point3(0, 0, 0);
    for (int k = 0; k < 4; ++k) {
        View& view = all.views[k];
        if (!doAll && k != all.active)
            continue;
        // This also applies to the active view: with doAll off, skipPersp on and the perspective
        // view active, nothing is framed.
        if (skipPersp && view.state.kind == ViewKind::Perspective)
            continue;
        Frame(view, low, high);
    }
}

namespace platform::test {

// Returns copies in view order, so a test can compare states from before and after a change.
std::vector<ViewportState> Viewports()
{
    std::vector<ViewportState> states;
    for (const View& view : TheViewports().views)
        states.push_back(view.state);
    return states;
}

void SetActiveViewport(int index)
{
    // An index outside 0 to 3 is ignored and the active view stays, which keeps every lookup by
    // active inside the array.
    if (index >= 0 && index < 4)
        TheViewports().active = index;
}

void AddImplicitGridSurface(int left, int top, int right, int bottom, const Matrix3& grid)
{
    // Appended at the end, which places it above the surfaces added earlier.
    TheViewports().surfaces.push_back({left, top, right, bottom, grid});
}

ULONG_PTR LastHitTestFlags()
{
    return TheViewports().lastFlags;
}

void SetViewUndoAvailable(bool available)
{
    TheViewports().undoAvailable = available;
}

std::vector<ViewportState> ViewUndoEntries()
{
    return TheViewports().undoEntries;
}

void ResetViewports()
{
    TheViewports().Reset();
}

} // namespace platform::test
