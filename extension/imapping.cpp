/*
 * Publishes one function that forwards a question to another published interface, found on the
 * modifier it is given. The dispatcher unpacks the arguments and adds the call's time; the method
 * then builds a second parameter list, invokes the modifier's function and turns the four floats
 * it writes into a box.
 */
#include "imapping.h"

#include "brannochclassdesc.h"

IMapping::IMapping()
    : FPInterfaceDesc(MAPPING_INTERFACE_ID, L"Mapping", 0, GetBrannochClassDesc(), FP_STATIC_METHODS)
{
    AppendFunction(kGetUnwrapSelectionBoundsByNode, L"GetUnwrapSelectionBoundsByNode", 0, TYPE_BOX3, 0, 3,
                   L"mod", 0, TYPE_REFTARG,
                   L"node", 0, TYPE_INODE,
                   L"faces", 0, TYPE_BITARRAY);
}

FPStatus IMapping::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    switch (fid) {
    case kGetUnwrapSelectionBoundsByNode: {
        auto* mod = static_cast<ReferenceTarget*>(p->params[0].ptr);
        auto* node = static_cast<INode*>(p->params[1].ptr);
        auto* faces = static_cast<BitArray*>(p->params[2].ptr);
        // Ownership of the box passes to the result. A null box still returns FPS_OK, so callers
        // must check the value.
        result.LoadOwned(TYPE_BOX3, GetUnwrapSelectionBoundsByNode(mod, node, faces, t));
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

std::unique_ptr<Box3> IMapping::GetUnwrapSelectionBoundsByNode(ReferenceTarget* mod, INode* node, BitArray* faces,
                                                               TimeValue t)
{
    // A null mod fails this cast too, so it needs no test of its own.
    auto* modifier = dynamic_cast<Modifier*>(mod);
    if (!modifier)
        return nullptr;
    auto* unwrap = dynamic_cast<FPInterface*>(modifier->GetInterface(UNWRAP_FUNCTIONS_INTERFACE_ID));
    if (!unwrap)
        return nullptr;
    // The modifier's function reads the face set; without one there is
    // nothing to ask it about.
    if (!faces)
        return nullptr;

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    FPParams params;
    auto argument = [&params](int type, void* object) {
        FPValue value;
        value.type = type;
        value.ptr = object;
        params.params.append(value);
    };
    argument(TYPE_BITARRAY, faces);
    // The four floats are passed by address and must outlive the Invoke call; the order of the
    // arguments is fixed by the called function.
    argument(TYPE_FLOAT | TYPE_BY_REF, &x);
    argument(TYPE_FLOAT | TYPE_BY_REF, &y);
    argument(TYPE_FLOAT | TYPE_BY_REF, &width);
    argument(TYPE_FLOAT | TYPE_BY_REF, &height);
    argument(TYPE_INODE, node);

    FPValue answer;
    if (unwrap->Invoke(UNWRAP_SELECTION_BOUNDS_FUNCTION, t, answer, &params) < FPS_OK)
        return nullptr;
    // For example x 0.25, y 0.5, width 0.5 and height 0.25 give (0.25, 0.5, 0) to (0.75, 0.75, 0).
    return std::make_unique<Box3>(Point3(x, y, 0.0f), Point3(x + width, y + height, 0.0f));
}
