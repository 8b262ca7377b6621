// Test control of the stand-in's poly-mesh cuts, the closest-point service,
// the modifier stacks and the command panel's rollup window. Tests only.
#pragma once

#include <vector>

#include "pclosestpoint.h"
#include "pmodstack.h"

namespace platform::test {

// ---- poly-mesh cuts --------------------------------------------------------
struct SliceCall {
    Point3 normal;
    float offset;
    float threshold;
    bool split;
    bool remove;
    bool flaggedOnly;
    DWORD faceFlags;
    int triangulationType; // -1: the form without it
};
std::vector<SliceCall> SliceCalls();
struct RetriangulateCall {
    int face;
    int triangulationType; // -1: the form without it
};
std::vector<RetriangulateCall> RetriangulateCalls();
void ClearMeshOpRecords();

// ---- the closest-point service --------------------------------------------------
// Whether the host has the service as a core interface (it has by default).
void SetClosestPointServiceAvailable(bool available);
// The next preparations fail while this is on.
void FailClosestPointPrepare(bool fail);
// Every answer names a face past the prepared mesh's faces while this is on.
void AnswerBadClosestPointFace(bool bad);
struct ClosestPointCounts {
    int queriesMade;   // query objects made
    int prepared;      // successful preparations
    int ended;         // ends
    int answered;      // points answered
    int queriesAlive;  // query objects not yet deleted
};
ClosestPointCounts ClosestPointStats();

// ---- modifier stacks, parameter editing, the rollup --------------------------------
struct ParamEditing {
    int begins = 0;
    int ends = 0;
    IObjParam* lastParam = nullptr;
    DWORD lastFlags = 0xFFFFFFFF;
    ReferenceTarget* lastOther = reinterpret_cast<ReferenceTarget*>(1);
};
ParamEditing ParamEditingOf(ReferenceTarget* target);
// The command panel has no rollup window while this is off.
void SetCommandPanelRollupAvailable(bool available);
struct PanelOpenCall {
    int index;
    bool open;
    bool ignoreFlags;
};
std::vector<PanelOpenCall> PanelOpenCalls();
// Derived objects, meshes and remap directories alive now.
int LiveDerivedObjects();
int LiveMeshes();
int LiveRemapDirs();
// Puts all of the above back: records cleared, the service there and
// answering, the rollup there, every panel open.
void ResetMeshOps();

} // namespace platform::test
