/*
 * Screens a script's argument before a polygon edit runs, and swaps a scene node for the object
 * the edit works on. The value is first reduced to a reference target, then tried as a node and
 * last as a bare object. A refusal leaves its reason in message.
 */
#include "ipolyvalidator.h"

namespace {

ReferenceTarget* TargetOf(const FPValue& val)
{
    switch (BaseValueType(val.type)) {
    case TYPE_INODE:
        return static_cast<INode*>(val.ptr);
    case TYPE_REFTARG:
        return static_cast<ReferenceTarget*>(val.ptr);
    default:
        return nullptr;
    }
}

bool IsLiveNode(INode* node)
{
    return !node->TestAFlag(A_IS_DELETED) && node->GetTMController() && node->GetParentNode();
}

} // namespace

bool IPolyValidator::Validate(FPInterface* fpi, FunctionID fid, int paramNum, FPValue& val, WStr& message)
{
    (void)fpi;
    (void)fid;
    (void)paramNum;
    ReferenceTarget* target = TargetOf(val);
    // The test is on the interface, not the type tag, so a node passed as a plain reference target
    // also takes the node branch.
    INode* node = target ? dynamic_cast<INode*>(target->GetInterface(NODE_INTERFACE)) : nullptr;
    if (node) {
        if (!IsLiveNode(node)) {
            message = L"Invalid or deleted node.";
            return false;
        }
        Object* objectRef = node->GetObjectRef();
        Object* base = objectRef ? objectRef->FindBaseObject() : nullptr;
        if (base && base->ClassID() == EDITABLE_POLY_CLASS_ID) {
            val.Load(TYPE_REFTARG, static_cast<void*>(static_cast<ReferenceTarget*>(base)));
            return true;
        }
        // The object's name is only ever text in the message, never its format.
        WStr name;
        if (objectRef)
            objectRef->GetClassName(name, true);
        message = std::wstring(L"EPoly operation on non-Editable Poly: ") + name.str();
        return false;
    }
    // A bare object may be of either class, while a node passes only with an Editable Poly base.
    if (target && (target->ClassID() == EDITABLE_POLY_CLASS_ID || target->ClassID() == POLYOBJ_CLASS_ID))
        return true;
    message = L"EPoly operation on non-Editable Poly";
    return false;
}

namespace Valdrune {

IPolyValidator* GetPolyValidator()
{
    static IPolyValidator validator;
    return &validator;
}

} // namespace Valdrune
