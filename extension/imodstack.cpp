/*
 * Publishes modifier-stack operations on objects passed as generic reference targets, plus access
 * to the command panel's rollup. _dispatch_fn casts the arguments and calls the method; each
 * method narrows the target to the type it needs and does nothing, or returns null, when that
 * fails. Newly made objects travel as unique_ptr and are handed over to the result. The core
 * interface taken at construction serves the parameter-editing calls and the panel window lookup.
 */
#include "imodstack.h"

#include "brannochclassdesc.h"
#include "mesh.h"

namespace {

// The super class id is tested before the cast, so both must agree. A null target falls out at the
// first cast, so callers need not test for it.
IDerivedObject* AsDerivedObject(ReferenceTarget* target)
{
    auto* object = dynamic_cast<Object*>(target);
    if (!object || !Valdrune::IsDerivedSuperClass(object->SuperClassID()))
        return nullptr;
    return dynamic_cast<IDerivedObject*>(object);
}

} // namespace

IModStack::IModStack()
    : FPInterfaceDesc(MODSTACK_INTERFACE_ID, L"ModStack", 0, GetBrannochClassDesc(), FP_STATIC_METHODS),
      m_ip(GetCOREInterface())
{
    AppendFunction(kBeginEditModParams, L"BeginEditModParams", 0, TYPE_VOID, FP_NO_REDRAW, 1,
                   L"mod", 0, TYPE_REFTARG);
    AppendFunction(kEndEditModParams, L"EndEditModParams", 0, TYPE_VOID, FP_NO_REDRAW, 1,
                   L"mod", 0, TYPE_REFTARG);
    AppendFunction(kAddModifier, L"AddModifier", 0, TYPE_VOID, 0, 2,
                   L"obj", 0, TYPE_REFTARG,
                   L"mod", 0, TYPE_REFTARG);
    AppendFunction(kDeleteModifiersFromTop, L"DeleteModifiersFromTop", 0, TYPE_VOID, 0, 2,
                   L"obj", 0, TYPE_REFTARG,
                   L"count", 0, TYPE_INT);
    AppendFunction(kMakeReference, L"MakeReference", 0, TYPE_REFTARG, FP_NO_REDRAW, 1,
                   L"obj", 0, TYPE_REFTARG);
    AppendFunction(kCloneRefTarg, L"CloneRefTarg", 0, TYPE_REFTARG, FP_NO_REDRAW, 1,
                   L"obj", 0, TYPE_REFTARG);
    AppendFunction(kSnapshotDerivedObj, L"SnapshotDerivedObj", 0, TYPE_REFTARG, FP_NO_REDRAW, 2,
                   L"obj", 0, TYPE_REFTARG,
                   L"modIndex", 0, TYPE_INT, f_keyArgDefault, 0);
    AppendFunction(kGetCommandPanelHWnd, L"GetCommandPanelHWnd", 0, TYPE_HWND, FP_NO_REDRAW, 0);
    AppendFunction(kSetCPRolloutOpen, L"SetCPRolloutOpen", 0, TYPE_VOID, 0, 3,
                   L"hWnd", 0, TYPE_HWND,
                   L"state", 0, TYPE_BOOL,
                   L"ignoreAutoClose", 0, TYPE_BOOL);
}

IModStack::~IModStack() = default;

FPStatus IModStack::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    auto target = [p](std::size_t k) { return static_cast<ReferenceTarget*>(p->params[k].ptr); };
    switch (fid) {
    case kBeginEditModParams:
        BeginEditModParams(target(0));
        return FPS_OK;
    case kEndEditModParams:
        EndEditModParams(target(0));
        return FPS_OK;
    case kAddModifier: {
        ReferenceTarget* obj = target(0);
        ReferenceTarget* mod = target(1);
        AddModifier(obj, mod);
        return FPS_OK;
    }
    case kDeleteModifiersFromTop: {
        ReferenceTarget* obj = target(0);
        const int count = p->params[1].i;
        DeleteModifiersFromTop(obj, count);
        return FPS_OK;
    }
    case kMakeReference:
        // Ownership goes to the result here and in the two cases below, while the window handle
        // further down is loaded as a plain value.
        result.LoadOwned(TYPE_REFTARG, MakeReference(target(0)));
        return FPS_OK;
    case kCloneRefTarg:
        result.LoadOwned(TYPE_REFTARG, CloneRefTarg(target(0)));
        return FPS_OK;
    case kSnapshotDerivedObj: {
        ReferenceTarget* obj = target(0);
        const int index = p->params[1].i;
        result.LoadOwned(TYPE_REFTARG, SnapshotDerivedObj(obj, index, t));
        return FPS_OK;
    }
    case kGetCommandPanelHWnd:
        result.Load(TYPE_HWND, static_cast<void*>(GetCommandPanelHWnd()));
        return FPS_OK;
    case kSetCPRolloutOpen: {
        auto* window = static_cast<HWND>(p->params[0].ptr);
        const BOOL state = p->params[1].i;
        const BOOL ignore = p->params[2].i;
        SetCPRolloutOpen(window, state, ignore);
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

// Opens the parameters with the interface held in m_ip; EndEditModParams passes the same one, so a
// matching pair of calls must name the same mod.
void IModStack::BeginEditModParams(ReferenceTarget* mod)
{
    if (mod)
        mod->BeginEditParams(ObjParamOf(m_ip), 0, nullptr);
}

void IModStack::EndEditModParams(ReferenceTarget* mod)
{
    if (mod)
        mod->EndEditParams(ObjParamOf(m_ip), 0, nullptr);
}

void IModStack::AddModifier(ReferenceTarget* obj, ReferenceTarget* mod)
{
    IDerivedObject* derived = AsDerivedObject(obj);
    auto* modifier = dynamic_cast<Modifier*>(mod);
    if (derived && modifier)
        derived->AddModifier(modifier, nullptr, 0);
}

void IModStack::DeleteModifiersFromTop(ReferenceTarget* obj, int count)
{
    IDerivedObject* derived = AsDerivedObject(obj);
    if (!derived)
        return;
    // Index 0 is the top, and the next modifier moves into it after each deletion, so the index
    // stays put. Asking for 5 from a stack of 3 removes 3; a zero or negative count removes none.
    for (int i = 0; i < count && derived->NumModifiers() > 0; ++i)
        derived->DeleteModifier(0);
}

std::unique_ptr<ReferenceTarget> IModStack::MakeReference(ReferenceTarget* obj)
{
    auto* object = dynamic_cast<Object*>(obj);
    if (!object)
        return nullptr;
    return std::unique_ptr<ReferenceTarget>(MakeObjectDerivedObject(object));
}

std::unique_ptr<ReferenceTarget> IModStack::CloneRefTarg(ReferenceTarget* obj)
{
    if (!obj)
        return nullptr;
    // The remap directory is needed only while cloning and is disposed of through its own
    // DeleteThis, after the clone has been made.
    RemapDir& remap = NewRemapDir(false);
    std::unique_ptr<ReferenceTarget> clone(obj->Clone(remap));
    remap.DeleteThis();
    return clone;
}

// Freezes the object's shape at time t into a new mesh object without modifiers. The source stack
// is evaluated but not changed.
std::unique_ptr<ReferenceTarget> IModStack::SnapshotDerivedObj(ReferenceTarget* obj, int modIndex, TimeValue t)
{
    auto* object = dynamic_cast<Object*>(obj);
    if (!object)
        return nullptr;
    // Anything but a derived object is wrapped in one for the call only.
    std::unique_ptr<IDerivedObject> wrapper;
    IDerivedObject* derived = AsDerivedObject(object);
    // The second test matters when an object has a derived super class id but fails the cast: it
    // is not wrapped, derived stays null and the call returns null.
    if (!derived && !Valdrune::IsDerivedSuperClass(object->SuperClassID())) {
        wrapper.reset(CreateDerivedObject(object));
        derived = wrapper.get();
    }
    // 0 is the whole stack, the modifier count the base object alone.
    if (!derived || modIndex < 0 || modIndex > derived->NumModifiers())
        return nullptr;
    // Evaluation starts at modIndex and goes down. With three modifiers, 0 applies them all, 2
    // applies only the lowest and 3 applies none. The wrapper, if there is one, has to stay alive
    // until the mesh has been copied.
    Object* evaluated = derived->Eval(t, modIndex).obj;
    // The evaluated object is not owned here, so its mesh is copied; the copy is owned and its
    // contents are then moved into the snapshot. An object that yields no mesh gives null.
    std::unique_ptr<Mesh> copy(Valdrune::Mesh::CopyObjectMesh(evaluated, t));
    if (!copy)
        return nullptr;
    std::unique_ptr<TriObject> snapshot(CreateNewTriObject());
    snapshot->mesh = std::move(*copy);
    return snapshot;
}

HWND IModStack::GetCommandPanelHWnd()
{
    IRollupWindow* rollup = m_ip ? m_ip->GetCommandPanelRollup() : nullptr;
    // Null when either the interface or the rollup is absent.
    return rollup ? rollup->GetHwnd() : nullptr;
}

void IModStack::SetCPRolloutOpen(HWND hWnd, BOOL state, BOOL ignoreAutoClose)
{
    // Asks for the core interface afresh on each call and does not use m_ip.
    Interface* ip = UtilGetCOREInterface();
    IRollupWindow* rollup = ip ? ip->GetCommandPanelRollup() : nullptr;
    if (!rollup)
        return;
    // A window that is no panel of the rollup (or none) changes nothing.
    const int index = rollup->GetPanelIndex(hWnd);
    if (index < 0)
        return;
    rollup->SetPanelOpen(index, state, ignoreAutoClose);
}
