// Stand-in host SDK: what modifier stacks need beyond the pipeline itself:
// a bend and a turn-to-poly modifier, the Editable Mesh and the spline
// shape, making derived objects over objects, the object-parameter
// interface the command panel edits with, and the command panel's rollup
// window with its panels (the pages added to the command panel). UI thread
// only.
#pragma once

#include "pmax.h"
#include "pobjects.h"

constexpr Class_ID EDITABLE_MESH_CLASS_ID(0xe44f10b3, 0);
constexpr Class_ID splineShapeClassID(0x0000000a, 0);
constexpr SClass_ID SHAPE_CLASS_ID = 64;
constexpr Class_ID BEND_MOD_CLASS_ID(0x3d1b4f21, 0x1c5a7e02);
constexpr Class_ID TURN_TO_POLY_MOD_CLASS_ID(0x5d7e2a41, 0x3c0b6f19);

// The host's core interface for the utility code (the same object).
Interface* UtilGetCOREInterface();

// What the command panel hands an object or modifier while it shows its
// parameters.
class IObjParam {
public:
    virtual ~IObjParam() = default;
    virtual Interface* GetInterface() = 0;
};
// The object-parameter interface of the host interface; null for null.
IObjParam* ObjParamOf(Interface* ip);

// The command panel's rollup window; its panels are the pages added to the
// command panel (Interface::AddRollupPage), in the order added.
class IRollupWindow {
public:
    virtual ~IRollupWindow() = default;
    virtual HWND GetHwnd() = 0;
    // The panel of the page window, -1 for a window that is no panel.
    virtual int GetPanelIndex(HWND page) = 0;
    virtual void SetPanelOpen(int index, BOOL open, BOOL ignoreFlags = TRUE) = 0;
    virtual BOOL IsPanelOpen(int index) = 0;
    virtual int GetNumPanels() = 0;
};

// A triangle object that is the user's Editable Mesh.
class EditableMeshObject : public TriObject {
public:
    EditableMeshObject() = default;
    explicit EditableMeshObject(const Mesh& m) : TriObject(m) {}
    Class_ID ClassID() override { return EDITABLE_MESH_CLASS_ID; }
    ReferenceTarget* Clone(RemapDir& remap) override;
    void GetClassName(WStr& name, bool localized = true) override;
};

// A line: a spline shape of points; not geometry, it does not become a mesh.
class LineShapeObject : public Object {
public:
    explicit LineShapeObject(std::vector<Point3> points) : points(std::move(points)) {}
    Class_ID ClassID() override { return splineShapeClassID; }
    SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
    ReferenceTarget* Clone(RemapDir& remap) override;

    std::vector<Point3> points;
};

// Bends the object's vertices about the y axis: the length along z from 0
// to height turns through angle (radians), bending towards +x. A vertex at
// height z (clamped to 0..height, extending straight beyond) and x turns
// about the centre (R, z = 0) with R = height / angle: phi = z / R,
// x' = R - (R - x) cos phi, z' = (R - x) sin phi. Angle 0 changes nothing.
class BendModifier : public Modifier {
public:
    BendModifier(float angle, float height) : angle(angle), height(height) {}
    Class_ID ClassID() override { return BEND_MOD_CLASS_ID; }
    ReferenceTarget* Clone(RemapDir& remap) override;
    void ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node) override;
    // Where the bend takes the point.
    Point3 Bent(const Point3& p) const;

    float angle;
    float height;
};

// Turns whatever comes up the stack into a poly object, as a poly-editing
// modifier's output is.
class TurnToPolyModifier : public Modifier {
public:
    Class_ID ClassID() override { return TURN_TO_POLY_MOD_CLASS_ID; }
    ReferenceTarget* Clone(RemapDir& remap) override;
    void ModifyObject(TimeValue t, ModContext& context, ObjectState* state, INode* node) override;
};

// A new derived object that references the object (the caller owns it).
IDerivedObject* MakeObjectDerivedObject(Object* object);
