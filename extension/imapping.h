// The "Mapping" interface: the texture-space bounds of a set of faces of an
// Unwrap UVW modifier for one node, asked of the modifier's own published
// interface.
#pragma once

#include <memory>

#include "pfunctionpublish.h"

constexpr Interface_ID MAPPING_INTERFACE_ID(0x09c68a76, 0x2976ba78);
// The Unwrap UVW modifier's published interface and its function that
// writes the rectangle (faces, x, y, width, height, node).
constexpr Interface_ID UNWRAP_FUNCTIONS_INTERFACE_ID(0x53b3409b, 0x18ff7ad3);
constexpr FunctionID UNWRAP_SELECTION_BOUNDS_FUNCTION = 114;

class IMapping : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kGetUnwrapSelectionBoundsByNode = 0,
    };

    IMapping();

    // The box from (x, y, 0) to (x + width, y + height, 0) of the faces'
    // rectangle; null when mod is not a modifier, has no Unwrap interface,
    // the faces are missing or the modifier reports a failure.
    std::unique_ptr<Box3> GetUnwrapSelectionBoundsByNode(ReferenceTarget* mod, INode* node, BitArray* faces,
                                                         TimeValue t);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};
