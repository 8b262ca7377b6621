// Modifier-stack pieces of the stand-in: bend and turn-to-poly modifiers,
// the Editable Mesh and line objects, derived objects over objects,
// parameter editing and the command panel's rollup window.
#include "pmodstack.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "testcontrol_max.h"
#include "testcontrol_meshops.h"
#include "testcontrol_win.h"

namespace {

// Keyed by the target's address, which serves only as a key and is never followed. Records stay
// until ResetMeshOps clears them.
std::map<ReferenceTarget*, platform::test::ParamEditing>& Editing()
{
    static std::map<ReferenceTarget*, platform::test::ParamEditing> editing;
    return editing;
}

// The target's record of its parameter editing, holding the arguments of
// the call being recorded.
platform::test::ParamEditing& NoteEditing(ReferenceTarget* target, IObjParam* ip, DWORD flags,
                                          ReferenceTarget* other)
{
    // The first call for a target creates its record; later ones overwrite only the last
    // arguments, so the begin and end counts carry on.
    platform::test::ParamEditing& record = Editing()[target];
    record.lastParam = ip;
    record.lastFlags = flags;
    record.lastOther = other;
    return record;
}

class HostObjParam : public IObjParam {
public:
    Interface* GetInterface() override { return GetCOREInterface(); }
};

// ---- the rollup window -------------------------------------------------------
bool rollupAvailable = true;
// Holds each SetPanelOpen call in order, including those with an index out of range.
std::vector<platform::test::PanelOpenCall> panelCalls;
std::map<HWND, bool> panelClosed; // pages closed (all start open)

// Keeps no page list of its own: each method asks RollupPages again, so an index is only good
// while the pages stay the same. The open state is stored by page window and so follows a page
// whose index shifts.
class CommandPanelRollup : public IRollupWindow {
public:
    HWND GetHwnd() override
    {
        // The window is made on the first request, and made again if it has been destroyed since.
        if (!m_window || !IsWindow(m_window)) {
            Interface* core = GetCOREInterface();
            m_window = platform::CreateStandInWindow(L"RollupWindow", L"Command Panel",
                                                     core ? core->GetMAXHWnd() : nullptr);
        }
        return m_window;
    }
    int GetPanelIndex(HWND page) override
    {
        const std::vector<platform::test::RollupPage> pages = platform::test::RollupPages();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // A null page never matches, so it gives -1 even if a listed page has a null window.
            if (page && pages[i].page == page)
                return static_cast<int>(i);
        }
        return -1;
    }
    void SetPanelOpen(int index, BOOL open, BOOL ignoreFlags) override
    {
        // Recorded before the range check, so a call that changes nothing still shows up.
        panelCalls.push_back({index, open != 0, ignoreFlags != 0});
        const std::vector<platform::test::RollupPage> pages = platform::test::RollupPages();
        if (index < 0 || index >= static_cast<int>(pages.size()))
            return;
        // The map stores closed rather than open, hence the negation.
        panelClosed[pages[static_cast<std::size_t>(index)].page] = !open;
    }
    BOOL IsPanelOpen(int index) override
    {
        const std::vector<platform::test::RollupPage> pages = platform::test::RollupPages();
        if (index < 0 || index >= static_cast<int>(pages.size()))
            return FALSE;
        auto found = panelClosed.find(pages[static_cast<std::size_t>(index)].page);
        // A page that was never set has no entry and counts as open.
        return found == panelClosed.end() || !found->second;
    }
    int GetNumPanels() override { return static_cast<int>(platform::test::RollupPages().size()); }

private:
    HWND m_window = nullptr;
};

CommandPanelRollup& TheRollup()
{
    static CommandPanelRollup rollup;
    return rollup;
}

} // namespace

// ---- parameter editing -------------------------------------------------------------
void ReferenceTarget::BeginEditParams(IObjParam* ip, DWORD flags, ReferenceTarget* prev)
{
    ++NoteEditing(this, ip, flags, prev).begins;
}

// Shares its record with BeginEditParams, so lastOther holds the previous target after a begin and
// the next one after an end.
void ReferenceTarget::EndEditParams(IObjParam* ip, DWORD flags, ReferenceTarget* next)
{
    ++NoteEditing(this, ip, flags, next).ends;
}

Interface* UtilGetCOREInterface()
{
    return GetCOREInterface();
}

// The argument is only tested for null. Every other value gives the same static object, which the
// caller must not delete.
IObjParam* ObjParamOf(Interface* ip)
{
    static HostObjParam param;
    return ip ? &param : nullptr;
}

// Null while SetCommandPanelRollupAvailable has switched it off, so callers have to check.
IRollupWindow* Interface::GetCommandPanelRollup()
{
    return rollupAvailable ? &TheRollup() : nullptr;
}

// ---- objects -----------------------------------------------------------------------
ReferenceTarget* EditableMeshObject::Clone(RemapDir& remap)
{
    (void)remap;
    // The clone is built from this object's mesh, and remap is not told about it.
    return new EditableMeshObject(mesh);
}

void EditableMeshObject::GetClassName(WStr& name, bool localized)
{
    (void)localized;
    name = L"Editable Mesh";
}

ReferenceTarget* LineShapeObject::Clone(RemapDir& remap)
{
    (void)remap;
    return new LineShapeObject(points);
}

// A null object gives null rather than a derived object over nothing.
IDerivedObject* MakeObjectDerivedObject(Object* object)
{
    return object ? new IDerivedObject(object) : nullptr;
}

// ---- modifiers -----------------------------------------------------------------------
ReferenceTarget* BendModifier::Clone(RemapDir& remap)
{
    (void)remap;
    return new BendModifier(angle, height);
}

// Bends the z axis towards +x for a positive angle (radians) and -x for a negative one, leaving y
// alone. With angle and height both pi/2 the radius is 1, and the point (0, 0, pi/2) lands on (1,
// 0, 1).
Point3 BendModifier::Bent(const Point3& p) const
{
    // A zero angle would make the radius infinite, and without height there is nothing to bend.
    if (angle == 0.0f || height <= 0.0f)
        return p;
    const float radius = height / angle;
    // Only the stretch from 0 to height is curved; what lies outside is added back as a straight
    // piece further down.
    const float along = std::clamp(p.z, 0.0f, height);
    const float phi = along / radius;
    const float r = radius - p.x;
    Point3 q(radius - r * std::cos(phi), p.y, r * std::sin(phi));
    // Below the base phi is 0 and the tangent is +z, so the point ends up where it was. In the
    // example above, one unit past the top goes from (1, 0, 1) to (2, 0, 1).
    if (p.z != along) {
        // Straight on beyond the bent length, along the tangent there.
        const float beyond = p.z - along;
        q += Point3(std::sin(phi), 0.0f, std::cos(phi)) * beyond;
    }
    return q;
}

// Moves the points in place, in triangle and poly objects alike; an object of any other type
// passes through unchanged.
void BendModifier::ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node)
{
    (void)t;
    (void)context;
    (void)node;
    if (!state || !state->obj)
        return;
    if (auto* tri = dynamic_cast<TriObject*>(state->obj)) {
        for (Point3& p : tri->mesh.verts)
            p = Bent(p);
    } else if (auto* poly = dynamic_cast<PolyObject*>(state->obj)) {
        for (int v = 0; v < poly->mm.VertexCount(); ++v)
            poly->mm.P(v) = Bent(poly->mm.P(v));
    }
}

ReferenceTarget* TurnToPolyModifier::Clone(RemapDir& remap)
{
    (void)remap;
    return new TurnToPolyModifier();
}

void TurnToPolyModifier::ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node)
{
    (void)context;
    (void)node;
    // An object that already is a poly object passes through as it is.
    if (!state || !state->obj || state->obj->IsSubClassOf(polyObjectClassID))
        return;
    Object* poly = state->obj->CanConvertToType(polyObjectClassID) ? state->obj->ConvertToType(t, polyObjectClassID)
                                                                     : nullptr;
    // A failed conversion leaves the state alone. A result that is the same object must not reach
    // the DeleteThis below, or the state would point at a deleted object.
    if (!poly || poly == state->obj)
        return;
    // The old object goes only after the conversion, which needs it as its source.
    state->obj->DeleteThis();
    state->obj = poly;
}

namespace platform {

// Returns a reference, so callers can change the count as well as read it. The kind is used
// directly as an index, so its values must stay within 0 to 2.
int& LiveCounter(LiveKind kind)
{
    static int counters[3] = {0, 0, 0};
    return counters[static_cast<int>(kind)];
}

} // namespace platform

// ---- test control ----------------------------------------------------------------------
namespace platform::test {

ParamEditing ParamEditingOf(ReferenceTarget* target)
{
    // Uses find because operator[] would add an empty record for a target that was merely asked
    // about.
    auto found = Editing().find(target);
    return found == Editing().end() ? ParamEditing() : found->second;
}

void SetCommandPanelRollupAvailable(bool available)
{
    rollupAvailable = available;
}

std::vector<PanelOpenCall> PanelOpenCalls()
{
    return panelCalls;
}

int LiveDerivedObjects()
{
    return LiveCounter(LiveKind::DerivedObject);
}

int LiveMeshes()
{
    return LiveCounter(LiveKind::Mesh);
}

int LiveRemapDirs()
{
    return LiveCounter(LiveKind::RemapDir);
}

// Puts the test controls back to their defaults: no records, services available, failures off.
// With panelClosed empty, every page counts as open again. The live counters are not among the
// things reset here.
void ResetMeshOps()
{
    ClearMeshOpRecords();
    SetClosestPointServiceAvailable(true);
    FailClosestPointPrepare(false);
    AnswerBadClosestPointFace(false);
    Editing().clear();
    rollupAvailable = true;
    panelCalls.clear();
    panelClosed.clear();
}

} // namespace platform::test
