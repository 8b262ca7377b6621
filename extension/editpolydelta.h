// Undo records for poly edits and the vertex offsets that the Poly
// interface adds to an Edit Poly modifier: the modifier keeps them as the
// data of its transform operation, evaluates them, and saves and loads
// them with the scene.
#pragma once

#include "ppolyops.h"

// Restores a poly object's mesh as it was when the record was made.
class PolyRestore : public RestoreObj {
public:
    PolyRestore(PolyObject* live, DWORD channels);
    ~PolyRestore() override;
    void Restore(int isUndo) override;
    void Redo() override;
    int Size() override { return 24; }
    void EndHold() override {}
    void Description(WStr& text) override { text = L"Generic PolyObject restore"; }

private:
    PolyObject* m_live;
    PolyObject* m_undo;
    PolyObject* m_redo;
    DWORD m_channels;
};

// The offsets of the Edit Poly transform operation, by vertex index.
class LocalTransformData : public LocalPolyOpData {
public:
    int OpID() override { return ep_op_transform; }
    void DeleteThis() override { delete this; }
    LocalPolyOpData* Clone() override;
    void RescaleWorldUnits(float factor) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    Tab<Point3> offsets;
    Tab<Point3> tempOffsets;
    WStr text;
};

class GeomDeltaRestore : public RestoreObj {
public:
    GeomDeltaRestore(EPolyMod* mod, EditPolyLocalData* data);
    void Restore(int isUndo) override;
    void Redo() override;
    int Size() override { return 12 * undoOffsets.Count() + 12 * redoOffsets.Count() + 16; }
    void Description(WStr& text) override { text = L"GeomDelta"; }

    Tab<Point3> undoOffsets;
    Tab<Point3> redoOffsets;

private:
    void Apply(const Tab<Point3>& offsets);
    EditPolyLocalData* m_data;
    EPolyMod* m_mod;
};

class PolyOpDataRestore : public RestoreObj {
public:
    PolyOpDataRestore(int opId, EditPolyLocalData* data) : m_opId(opId), m_data(data) {}
    void Restore(int isUndo) override;
    void Redo() override;
    int Size() override { return 8; }
    void Description(WStr& text) override { text = L"SetPolyOpData"; }

private:
    int m_opId;
    EditPolyLocalData* m_data;
};

namespace Valdrune {

EditPolyLocalData* FindEditPolyLocalData(EPolyMod* mod);
void SetLocalPolyOpData(EditPolyLocalData* data, int opId);
void AddEditPolyOffsets(EPolyMod* mod, EditPolyLocalData* data, Tab<Point3>& delta);
void ApplyEditPolyDelta(EPolyMod* mod, Tab<Point3>& delta);

} // namespace Valdrune
