// The "Node" interface: questions about a scene node's geometry that change
// nothing: the material ids its faces use, its texture-map seams, and
// whether its stack collapses or converts to a triangle mesh or a shape.
#pragma once

#include <memory>

#include "pfunctionpublish.h"
#include "pmodstack.h"

constexpr Interface_ID NODE_INTERFACE_ID(0x099aa7d0, 0x2714f5f7);

class IINode : public FPInterfaceDesc {
public:
    enum : FunctionID {
        kGetMatIDs = 0,
        kGetMapSeams = 1,
        kCollapsesToMesh = 2,
        kCanConvertToMesh = 3,
        kCanConvertToShape = 4,
    };

    IINode();
    ~IINode() override;

    // 65536 bits, one per material index a face of the render mesh uses;
    // null for a node that is not live or has no render mesh.
    std::unique_ptr<BitArray> GetMatIDs(INode* node, TimeValue t);
    // Poly objects: a bit per edge; triangle meshes: three bits a face.
    std::unique_ptr<BitArray> GetMapSeams(INode* node, int mapChannel, TimeValue t);
    BOOL CollapsesToMesh(INode* node, int modIndex, TimeValue t);
    BOOL CanConvertToMesh(INode* node, BOOL useBaseObject, TimeValue t);
    BOOL CanConvertToShape(INode* node, BOOL useBaseObject, TimeValue t);

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

namespace Valdrune {

// A node that exists, is not marked deleted and has a transform controller
// and a parent.
bool IsLiveSceneNode(INode* node);
// Whether the node's base object (useBaseObject) or its evaluated object
// can become an object of the class.
bool CanNodeConvertTo(INode* node, bool useBaseObject, Class_ID classId, TimeValue t);

} // namespace Valdrune
