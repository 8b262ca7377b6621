// The "ModStack" interface: a modifier's parameter editing, modifiers added
// to and deleted from the top of a derived object, references and clones,
// a triangle-mesh snapshot of a stack at a modifier index, and the command
// panel's rollup window.
#pragma once

#include <memory>

#include "pfunctionpublish.h"
#include "pmodstack.h"

constexpr Interface_ID MODSTACK_INTERFACE_ID(0x18f62f8e, 0x3d6bc192);

class IModStack : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kBeginEditModParams = 0,
        kEndEditModParams = 1,
        kAddModifier = 2,
        kDeleteModifiersFromTop = 3,
        kMakeReference = 4,
        kCloneRefTarg = 5,
        kSnapshotDerivedObj = 6,
        kGetCommandPanelHWnd = 7,
        kSetCPRolloutOpen = 8,
    };

    IModStack();
    ~IModStack() override;

    void BeginEditModParams(ReferenceTarget* mod);
    void EndEditModParams(ReferenceTarget* mod);
    void AddModifier(ReferenceTarget* obj, ReferenceTarget* mod);
    void DeleteModifiersFromTop(ReferenceTarget* obj, int count);
    // New objects the caller owns; null when there is nothing to make.
    std::unique_ptr<ReferenceTarget> MakeReference(ReferenceTarget* obj);
    std::unique_ptr<ReferenceTarget> CloneRefTarg(ReferenceTarget* obj);
    // The stack at the modifier index (0: all of it) as a new triangle
    // object; null for an index outside the stack or when no mesh comes out.
    std::unique_ptr<ReferenceTarget> SnapshotDerivedObj(ReferenceTarget* obj, int modIndex, TimeValue t);
    HWND GetCommandPanelHWnd();
    void SetCPRolloutOpen(HWND hWnd, BOOL state, BOOL ignoreAutoClose);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    Interface* m_ip;
};
