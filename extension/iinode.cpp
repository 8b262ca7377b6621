/*
 * Each published function first checks that the node is live, then inspects its render mesh, its
 * evaluated object or its modifier stack at the given time. The dispatcher unpacks the script
 * arguments and passes on the time it was called with. Results that are bit arrays are handed over
 * with ownership, and temporary meshes or converted objects made along the way are released before
 * returning. The two conversion queries share one helper and differ just in the class they ask
 * for.
 */
#include "iinode.h"

#include "brannochclassdesc.h"
#include "mesh.h"

namespace {

// First halves of the class ids that CollapsesToMesh accepts; the second half is not compared.
constexpr DWORD kTriObjectPartA = 0x0009;
constexpr DWORD kEditableMeshPartA = 0xe44f10b3;

} // namespace

namespace Valdrune {

// The null test must come first, as the later ones call through the pointer. Requiring a parent
// also rules out the scene root.
bool IsLiveSceneNode(INode* node)
{
    return node && !node->TestAFlag(A_IS_DELETED) && node->GetTMController() && node->GetParentNode();
}

bool CanNodeConvertTo(INode* node, bool useBaseObject, Class_ID classId, TimeValue t)
{
    if (!IsLiveSceneNode(node))
        return false;
    Object* object = nullptr;
    // The base object is found by walking below the modifiers without evaluating the stack, so t
    // plays no part on this branch. A node with no object reference gives false.
    if (useBaseObject) {
        Object* ref = node->GetObjectRef();
        object = ref ? ref->FindBaseObject() : nullptr;
    } else {
        object = node->EvalWorldState(t).obj;
    }
    return object && object->CanConvertToType(classId);
}

} // namespace Valdrune

IINode::IINode() : FPInterfaceDesc(NODE_INTERFACE_ID, L"Node", 0, GetBrannochClassDesc(), FP_STATIC_METHODS)
{
    AppendFunction(kGetMatIDs, L"GetMatIDs", 0, TYPE_BITARRAY, FP_NO_REDRAW, 1,
                   L"node", 0, TYPE_INODE);
    AppendFunction(kGetMapSeams, L"GetMapSeams", 0, TYPE_BITARRAY, FP_NO_REDRAW, 2,
                   L"node", 0, TYPE_INODE,
                   L"mapChannel", 0, TYPE_INT);
    AppendFunction(kCollapsesToMesh, L"CollapsesToMesh", 0, TYPE_BOOL, FP_NO_REDRAW, 2,
                   L"node", 0, TYPE_INODE,
                   L"modIndex", 0, TYPE_INDEX);
    AppendFunction(kCanConvertToMesh, L"CanConvertToMesh", 0, TYPE_BOOL, FP_NO_REDRAW, 2,
                   L"node", 0, TYPE_INODE,
                   L"useBaseObject", 0, TYPE_BOOL, f_keyArgDefault, false);
    AppendFunction(kCanConvertToShape, L"CanConvertToShape", 0, TYPE_BOOL, FP_NO_REDRAW, 2,
                   L"node", 0, TYPE_INODE,
                   L"useBaseObject", 0, TYPE_BOOL, f_keyArgDefault, false);
}

IINode::~IINode() = default;

FPStatus IINode::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p)
{
    // The node is the first parameter of every function published here.
    auto node = [p]() { return static_cast<INode*>(p->params[0].ptr); };
    switch (fid) {
    case kGetMatIDs:
        // LoadOwned takes the unique pointer, so the result owns the array and it must not be
        // freed here.
        result.LoadOwned(TYPE_BITARRAY, GetMatIDs(node(), t));
        return FPS_OK;
    case kGetMapSeams: {
        INode* target = node();
        const int channel = p->params[1].i;
        result.LoadOwned(TYPE_BITARRAY, GetMapSeams(target, channel, t));
        return FPS_OK;
    }
    case kCollapsesToMesh: {
        INode* target = node();
        const int index = p->params[1].i;
        result.Load(TYPE_BOOL, CollapsesToMesh(target, index, t));
        return FPS_OK;
    }
    case kCanConvertToMesh: {
        INode* target = node();
        const BOOL base = p->params[1].i;
        result.Load(TYPE_BOOL, CanConvertToMesh(target, base, t));
        return FPS_OK;
    }
    case kCanConvertToShape: {
        INode* target = node();
        const BOOL base = p->params[1].i;
        result.Load(TYPE_BOOL, CanConvertToShape(target, base, t));
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

std::unique_ptr<BitArray> IINode::GetMatIDs(INode* node, TimeValue t)
{
    if (!Valdrune::IsLiveSceneNode(node))
        return nullptr;
    BOOL deleteIt = FALSE;
    Mesh* mesh = Valdrune::Mesh::GetNodeRenderMesh(node, deleteIt, t);
    if (!mesh)
        return nullptr;
    // The size matches the 16-bit mask below, so the index cannot run past the end. A stored
    // material of 0x10002 sets bit 2, and duplicates set the same bit again.
    auto ids = std::make_unique<BitArray>(65536);
    for (const Face& face : mesh->faces)
        ids->Set(face.material & 0xFFFF);
    // GetNodeRenderMesh sets deleteIt when the caller has to free the mesh; otherwise the mesh
    // belongs to someone else and must stay.
    if (deleteIt)
        delete mesh;
    return ids;
}

std::unique_ptr<BitArray> IINode::GetMapSeams(INode* node, int mapChannel, TimeValue t)
{
    // Channels -2 to 100 are accepted, both ends included.
    if (!Valdrune::IsLiveSceneNode(node) || mapChannel < -2 || mapChannel > 100)
        return nullptr;
    Object* object = node->EvalWorldState(t).obj;
    if (!object)
        return nullptr;
    // Poly objects are tested before conversion is considered, because one that can convert to
    // triangles would otherwise return bits per face corner and not per edge.
    if (object->IsSubClassOf(polyObjectClassID)) {
        if (auto* poly = dynamic_cast<PolyObject*>(object))
            return std::unique_ptr<BitArray>(Valdrune::Mesh::GetMapSeams(&poly->mm, mapChannel));
    }
    if (object->IsSubClassOf(triObjectClassID)) {
        // The false marks this as the node's own mesh, which must not be consumed.
        if (auto* tri = dynamic_cast<TriObject*>(object))
            return std::unique_ptr<BitArray>(Valdrune::Mesh::GetMeshMapSeams(&tri->mesh, mapChannel, false));
    }
    if (object->CanConvertToType(triObjectClassID)) {
        Object* converted = object->ConvertToType(t, triObjectClassID);
        auto* tri = dynamic_cast<TriObject*>(converted);
        std::unique_ptr<BitArray> seams;
        // Conversion may hand back the same object. The mesh may be consumed only when the result
        // is a separate object, and the same test decides whether to delete it; deleting an
        // unchanged result would destroy the node's own evaluated object.
        if (tri)
            seams.reset(Valdrune::Mesh::GetMeshMapSeams(&tri->mesh, mapChannel, converted != object));
        // The converted object owns the consumed mesh.
        if (converted && converted != object)
            converted->DeleteThis();
        return seams;
    }
    return nullptr;
}

BOOL IINode::CollapsesToMesh(INode* node, int modIndex, TimeValue t)
{
    if (!Valdrune::IsLiveSceneNode(node))
        return FALSE;
    // A node without a modifier stack has no derived object here and gives FALSE, whatever its
    // object is.
    Object* ref = node->GetObjectRef();
    if (!ref || !Valdrune::IsDerivedSuperClass(ref->SuperClassID()))
        return FALSE;
    auto* derived = dynamic_cast<IDerivedObject*>(ref);
    // 0 is the whole stack, the modifier count the base object alone.
    if (!derived || modIndex < 0 || modIndex > derived->NumModifiers())
        return FALSE;
    // With three modifiers, 0 to 3 are valid: 1 leaves out the topmost modifier, 3 evaluates the
    // base object, and 4 has already been refused.
    Object* result = derived->Eval(t, modIndex).obj;
    if (!result)
        return FALSE;
    // Compares the class of the result itself, so an object that could merely be converted to a
    // mesh gives FALSE; CanConvertToMesh answers that question.
    const DWORD partA = result->ClassID().PartA();
    return partA == kTriObjectPartA || partA == kEditableMeshPartA;
}

BOOL IINode::CanConvertToMesh(INode* node, BOOL useBaseObject, TimeValue t)
{
    return Valdrune::CanNodeConvertTo(node, useBaseObject != 0, triObjectClassID, t);
}

BOOL IINode::CanConvertToShape(INode* node, BOOL useBaseObject, TimeValue t)
{
    return Valdrune::CanNodeConvertTo(node, useBaseObject != 0, splineShapeClassID, t);
}
