/*
 * Adds vertex offsets to an Edit Poly modifier and makes the change undoable. ApplyEditPolyDelta
 * picks the local data, selects the transform operation, makes sure the data holds a
 * LocalTransformData, and then adds the delta to its stored offsets. Records for these steps are
 * put only while theHold is holding, and the offset record looks the operation data up again at
 * each undo or redo, because that object may have been deleted and remade in between. PolyRestore
 * works apart from this, on whole meshes.
 */
#include "editpolydelta.h"

#include "mesh.h"

namespace {

constexpr DWORD kCopyChannels = 0x800027FF;
constexpr DWORD kTransformParts = 0x42;
// These ids tie Save to Load: Load skips a chunk with an unknown id, so changing one loses that
// part of existing scenes.
constexpr USHORT kCountChunk = 4803;
constexpr USHORT kOffsetsChunk = 4804;
constexpr USHORT kTextChunk = 4805;

void CopyPoly(PolyObject* from, PolyObject* to, PolyObject* stored, DWORD channels)
{
    // The shallow copy leaves both meshes sharing channel data. Marking the channels on the stored
    // side and readying them gives that side its own copy of the ones in channels, so later edits
    // to the live mesh don't reach the snapshot. The stored object may be the source or the
    // target.
    to->mm.ShallowCopy(&from->mm, kCopyChannels);
    stored->channelFlags |= kCopyChannels;
    stored->ReadyChannelsForMod(channels);
}

void NotifyLive(PolyObject* live, DWORD channels)
{
    if (EPoly* epoly = Valdrune::GetEPoly(live))
        epoly->LocalDataChanged(channels);
}

LocalTransformData* TransformDataOf(EditPolyLocalData* data)
{
    LocalPolyOpData* op = data ? data->GetPolyOpData() : nullptr;
    // OpID serves as the type tag that makes the static_cast valid; null data, absent operation
    // data and other operations all give null.
    return op && op->OpID() == ep_op_transform ? static_cast<LocalTransformData*>(op) : nullptr;
}

} // namespace

// ---- PolyRestore -------------------------------------------------------------------
PolyRestore::PolyRestore(PolyObject* live, DWORD channels)
    : m_live(live), m_undo(new PolyObject), m_redo(new PolyObject), m_channels(channels)
{
    // The snapshot is taken here, so the record must be made before the mesh is edited. m_redo
    // stays empty until the first undo.
    CopyPoly(m_live, m_undo, m_undo, m_channels);
}

PolyRestore::~PolyRestore()
{
    m_undo->DeleteThis();
    m_redo->DeleteThis();
}

void PolyRestore::Restore(int isUndo)
{
    // The edited state must be captured before the next copy overwrites it; without an undo there
    // is no redo to prepare for.
    if (isUndo)
        CopyPoly(m_live, m_redo, m_redo, m_channels);
    CopyPoly(m_undo, m_live, m_undo, m_channels);
    NotifyLive(m_live, m_channels);
}

void PolyRestore::Redo()
{
    CopyPoly(m_redo, m_live, m_redo, m_channels);
    NotifyLive(m_live, m_channels);
}

// ---- LocalTransformData --------------------------------------------------------------
LocalPolyOpData* LocalTransformData::Clone()
{
    // tempOffsets is left out, since it holds a delta only while AddEditPolyOffsets runs.
    auto* copy = new LocalTransformData;
    copy->offsets = offsets;
    copy->text = text;
    return copy;
}

void LocalTransformData::RescaleWorldUnits(float factor)
{
    for (int k = 0; k < offsets.Count(); ++k)
        offsets[k] = offsets[k] * factor;
}

IOResult LocalTransformData::Save(ISave* isave)
{
    // Nothing to keep: nothing written. A text loaded from a scene is kept
    // even without offsets (in the same three chunks, with a count of 0),
    // so that the next load gives it back.
    const int count = offsets.Count();
    if (count == 0 && text.isNull())
        return IO_OK;
    ULONG written = 0;
    // The count goes first because Load sizes the array from it before reading any offsets.
    isave->BeginChunk(kCountChunk);
    isave->Write(&count, 4, &written);
    isave->EndChunk();
    isave->BeginChunk(kOffsetsChunk);
    for (int k = 0; k < count; ++k) {
        const float xyz[3] = {offsets[k].x, offsets[k].y, offsets[k].z};
        isave->Write(xyz, 12, &written);
    }
    isave->EndChunk();
    isave->BeginChunk(kTextChunk);
    isave->WriteWString(text.data());
    isave->EndChunk();
    return IO_OK;
}

IOResult LocalTransformData::Load(ILoad* iload)
{
    IOResult res = IO_OK;
    while (iload->OpenChunk() == IO_OK) {
        ULONG read = 0;
        switch (iload->CurChunkID()) {
        case kCountChunk: {
            int count = 0;
            // The size check below multiplies in 64 bits: a count of 400,000,000 needs
            // 4,800,000,000 bytes, which would wrap to 505,032,704 in 32 bits.
            res = iload->Read(&count, 4, &read);
            // A count that is negative, or more than any offsets chunk
            // beside it could hold, comes from a damaged scene: refused
            // before anything is allocated.
            if (res == IO_OK && (count < 0 || 12ull * static_cast<unsigned>(count) > iload->ParentChunkLength()))
                res = IO_ERROR;
            if (res == IO_OK) {
                const int old = offsets.Count();
                // New entries are zeroed below, so they hold no movement if the offsets chunk is
                // absent.
                offsets.SetCount(count);
                for (int k = old; k < count; ++k)
                    offsets[k] = Point3(0, 0, 0);
            }
            break;
        }
        case kOffsetsChunk: {
            const int count = offsets.Count();
            if (count > 0) {
                // Checked against what the chunk really holds before reading.
                if (static_cast<unsigned long long>(iload->CurChunkLength()) < 12ull * static_cast<unsigned>(count)) {
                    res = IO_ERROR;
                    // Leaves only the switch, so the chunk is still closed before the error is
                    // returned.
                    break;
                }
                for (int k = 0; k < count && res == IO_OK; ++k) {
                    float xyz[3] = {0, 0, 0};
                    res = iload->Read(xyz, 12, &read);
                    if (res == IO_OK)
                        offsets[k] = Point3(xyz[0], xyz[1], xyz[2]);
                }
            }
            break;
        }
        case kTextChunk: {
            MCHAR* loaded = nullptr;
            res = iload->ReadWStringChunk(&loaded);
            if (res == IO_OK)
                text = loaded;
            break;
        }
        default:
            break;
        }
        iload->CloseChunk();
        if (res != IO_OK)
            return res;
    }
    return IO_OK;
}

// ---- GeomDeltaRestore ------------------------------------------------------------------
GeomDeltaRestore::GeomDeltaRestore(EPolyMod* mod, EditPolyLocalData* data) : m_data(data), m_mod(mod)
{
    // Copies the offsets as they are before the edit; redoOffsets is filled in by
    // AddEditPolyOffsets once the edit is done.
    if (LocalTransformData* op = TransformDataOf(data))
        undoOffsets = op->offsets;
}

void GeomDeltaRestore::Apply(const Tab<Point3>& offsets)
{
    LocalTransformData* op = TransformDataOf(m_data);
    if (!op)
        return;
    op->offsets = offsets;
    m_mod->EpModLocalDataChanged(kTransformParts);
}

void GeomDeltaRestore::Restore(int isUndo)
{
    (void)isUndo;
    Apply(undoOffsets);
}

void GeomDeltaRestore::Redo()
{
    Apply(redoOffsets);
}

// ---- PolyOpDataRestore -------------------------------------------------------------------
void PolyOpDataRestore::Restore(int isUndo)
{
    (void)isUndo;
    if (LocalPolyOpData* op = m_data->GetPolyOpData())
        op->DeleteThis();
    m_data->SetPolyOpData(nullptr);
}

void PolyOpDataRestore::Redo()
{
    // Makes empty transform data again; its offsets return when the GeomDeltaRestore put after
    // this record is redone.
    Valdrune::SetLocalPolyOpData(m_data, m_opId);
}

namespace Valdrune {

EditPolyLocalData* FindEditPolyLocalData(EPolyMod* mod)
{
    auto* modifier = dynamic_cast<Modifier*>(mod);
    if (!modifier)
        return nullptr;
    ModContextList list;
    INodeTab nodes;
    GetModContexts(modifier, list, nodes);
    EditPolyLocalData* first = nullptr;
    for (int k = 0; k < list.Count(); ++k) {
        auto* data = list[k] ? dynamic_cast<EditPolyLocalData*>(list[k]->localData) : nullptr;
        if (!data)
            continue;
        // Data carrying flag 8 wins over earlier entries. If none has it, the first one found is
        // marked, so that later calls keep choosing the same data.
        if (data->GetFlags() & 8)
            return data;
        if (!first)
            first = data;
    }
    if (first)
        first->SetFlag(8);
    return first;
}

void SetLocalPolyOpData(EditPolyLocalData* data, int opId)
{
    if (!data)
        return;
    LocalPolyOpData* current = data->GetPolyOpData();
    // Matching data is kept, so repeated deltas accumulate in the same offsets.
    if (current && current->OpID() == opId)
        return;
    if (current)
        current->DeleteThis();
    data->SetPolyOpData(nullptr);
    // Any other operation id leaves the local data without operation data.
    if (opId == ep_op_transform) {
        data->SetPolyOpData(new LocalTransformData);
        if (theHold.Holding())
            theHold.Put(new PolyOpDataRestore(opId, data));
    }
}

void AddEditPolyOffsets(EPolyMod* mod, EditPolyLocalData* data, Tab<Point3>& delta)
{
    LocalTransformData* op = TransformDataOf(data);
    if (!op)
        return;
    op->tempOffsets = delta;
    mod->EpModLocalDataChanged(kTransformParts);
    // Must be made before the offsets change, as its constructor copies them for undo.
    GeomDeltaRestore* record = theHold.Holding() ? new GeomDeltaRestore(mod, data) : nullptr;
    // Without a mesh, the size of the vertex set stands in for the vertex count.
    const int n = data->GetMesh() ? data->GetMesh()->VertexCount() : data->GetVertexSet().NumberSet();
    const int old = op->offsets.Count();
    op->offsets.SetCount(n);
    for (int k = old; k < n; ++k)
        op->offsets[k] = Point3(0, 0, 0);
    // Stops at the shorter length: with 4 vertices, a delta of 6 loses its last two entries, and a
    // delta of 2 leaves vertices 2 and 3 as they were.
    for (int k = 0; k < n && k < op->tempOffsets.Count(); ++k) {
        if (op->tempOffsets[k] != Point3(0, 0, 0))
            op->offsets[k] += op->tempOffsets[k];
    }
    // Emptied before the last notification, so the delta isn't present both here and in offsets.
    op->tempOffsets.ZeroCount();
    if (record) {
        if (LocalTransformData* still = TransformDataOf(data))
            record->redoOffsets = still->offsets;
        theHold.Put(record);
    }
    mod->EpModLocalDataChanged(kTransformParts);
}

void ApplyEditPolyDelta(EPolyMod* mod, Tab<Point3>& delta)
{
    if (!mod || delta.Count() == 0)
        return;
    EditPolyLocalData* data = FindEditPolyLocalData(mod);
    if (!data)
        return;
    mod->EpModSetOperation(ep_op_transform);
    // Has to come before the offsets are added, since AddEditPolyOffsets does nothing without
    // transform data.
    SetLocalPolyOpData(data, ep_op_transform);
    AddEditPolyOffsets(mod, data, delta);
}

} // namespace Valdrune
