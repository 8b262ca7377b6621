// The stand-in host's catalogue of actions and macro scripts.
#include "pcatalogue.h"

#include <array>

#include "testcontrol_max.h"

namespace platform::test {

namespace {

// A run of actions of one table and category, written as texts only: the action ids are counted up
// from firstId when StandInActions flattens the runs. A table may be spread over several runs, as
// table 0 is with File, Edit, Views and others, and then their id ranges must stay apart.
struct TableItems {
    ActionTableId table;
    // The id of texts[0]; texts[i] gets firstId + i. In File, "New Scene" is 40001, "Save File"
    // 40003 and the last, "View Image File", 40018. The runs of table 0 start 100 apart, so one of
    // them can hold 100 texts before it reaches the ids of the next.
    int firstId;
    const wchar_t* category;
    // The position is part of the data: a text put in or taken out in the middle shifts the id of
    // each text after it, so add new ones at the end to keep the ids. An empty text is an entry
    // like the others and uses up an id, as the one closing Edit does with 40117.
    std::vector<const wchar_t*> texts;
};

// Texts of the host's editor tables, grouped by category. Duplicates, texts
// differing only in letter case and empty texts are as the host has them.
const std::vector<TableItems>& ItemGroups()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good. Equal texts within a run are told apart by id alone: Tools has "Move" as 40401 and
    // again as 40423. Merging such pairs would also renumber the texts behind them. The table ids
    // used here need their row in StandInTables, since the actions are registered under them.
    static const std::vector<TableItems> groups = {
        // Main UI (the first ids match the host's own file commands)
        {0, 40001, L"File", {L"New Scene", L"Open File", L"Save File", L"Save File As", L"Save Copy As", L"Hold",
                             L"Fetch", L"Merge", L"Replace", L"Import", L"Export", L"Export Selected",
                             L"Reset", L"Exit", L"Archive", L"Summary Info", L"File Properties", L"View Image File"}},
        {0, 40101, L"Edit", {L"Undo", L"Redo", L"Select All", L"Select None", L"Select Invert", L"Clone",
                             L"Delete", L"Select By Name", L"Select Similar", L"select all", L"Region Fence",
                             L"Region Lasso", L"Region Paint", L"Window/Crossing Toggle", L"Edit Named Selection Sets",
                             L"Object Properties", L""}},
        {0, 40201, L"Views", {L"Zoom Extents All", L"Zoom Extents", L"Zoom Extents Selected", L"Maximize Viewport Toggle",
                              L"Wireframe / Smooth + Highlights Toggle", L"Top View", L"Bottom View", L"Front View",
                              L"Back View", L"Left View", L"Right View", L"Perspective User View", L"Orthographic User View",
                              L"Camera View", L"Show Grids Toggle", L"Pan View", L"Zoom Viewport In",
                              L"Zoom Viewport Out", L"Orbit", L"Orbit Selected", L"Field-of-View", L"Undo Viewport Operation",
                              L"Redo Viewport Operation", L"Show Safeframe Toggle", L"Expert Mode Toggle",
                              L"Viewport Background", L"Update Background Image", L"zoom extents all"}},
        {0, 40301, L"Snaps", {L"Snaps Toggle", L"Angle Snap Toggle", L"Percent Snap Toggle", L"Snaps Use Axis Constraints Toggle",
                              L"Snap To Frozen Objects Toggle", L"Spinner Snap Toggle", L"Snaps Cycle"}},
        {0, 40401, L"Tools", {L"Move", L"Rotate", L"Scale", L"Select and Link", L"Unlink Selection", L"Bind to Space Warp",
                              L"Mirror", L"Align", L"Quick Align", L"Normal Align", L"Place Highlight", L"Spacing Tool",
                              L"Isolate Selection", L"Hide Selection", L"Unhide All", L"Freeze Selection",
                              L"Unfreeze All", L"Display Floater", L"Layer Manager", L"Scene Explorer",
                              L"Transform Type-In", L"Selection Lock Toggle", L"Move", L"Restrict to X",
                              L"Restrict to Y", L"Restrict to Z", L"Restrict Plane Cycle", L"Transform Gizmo Toggle",
                              L"Transform Gizmo Size Up", L"Transform Gizmo Size Down"}},
        {0, 40501, L"Rendering", {L"Render", L"Render Setup", L"Rendered Frame Window", L"Quick Render",
                                  L"Environment", L"Effects", L"Render To Texture", L"Material Editor",
                                  L"Compact Material Editor", L"Render Last", L"ActiveShade Floater", L""}},
        {0, 40601, L"Time", {L"Play Animation", L"Stop Animation", L"Go to Start Frame", L"Go to End Frame",
                             L"Next Frame", L"Previous Frame", L"Next Key", L"Previous Key", L"Auto Key Mode Toggle",
                             L"Set Key Mode", L"Set Key", L"Time Configuration", L"Sound Toggle"}},
        {0, 40701, L"Groups", {L"Group", L"Ungroup", L"Open Group", L"Close Group", L"Attach to Group",
                               L"Detach from Group", L"Explode Group"}},
        {0, 40801, L"Customize", {L"Customize User Interface", L"Load Custom UI Scheme", L"Save Custom UI Scheme",
                                  L"Lock UI Layout", L"Show UI", L"Preferences", L"Units Setup", L"Plug-in Manager"}},
        // Track View
        {1, 41001, L"Track View", {L"Zoom Horizontal Extents", L"Add Keys", L"Move Keys", L"Slide Keys", L"Scale Keys",
                                   L"Scale Values", L"Delete Keys", L"Filters", L"Curve Editor Mode",
                                   L"Dope Sheet Mode", L"Zoom Value Extents", L"Zoom Horizontal Extents Keys",
                                   L"Pan", L"Zoom", L"Zoom Region", L"Set Tangents to Auto", L"Set Tangents to Linear",
                                   L"Set Tangents to Step", L"Set Tangents to Smooth", L"Parameter Out-of-Range Curves",
                                   L"Show Selected Key Stats", L"Lock Selection", L"Snap Frames", L"add keys"}},
        // Material Editor
        {2, 42001, L"Material Editor", {L"Get Material", L"Put Material to Scene", L"Assign Material to Selection",
                                        L"Reset Map/Mtl to Default Settings", L"Make Material Copy",
                                        L"Make Unique", L"Put to Library", L"Material ID Channel", L"Show Map in Viewport",
                                        L"Show End Result", L"Go to Parent", L"Go Forward to Sibling",
                                        L"Pick Material From Object", L"Sample Type Cycle", L"Backlight",
                                        L"Background", L"Sample UV Tiling", L"Video Color Check", L"Make Preview",
                                        L"Options", L"Select by Material", L""}},
        // Schematic View
        {3, 43001, L"Schematic View", {L"Hierarchy Mode", L"References Mode", L"Display Floater",
                                       L"Always Arrange", L"Arrange Children", L"Arrange Selected", L"Free All",
                                       L"Free Selected", L"Expand Selected", L"Collapse Selected", L"Zoom Selected",
                                       L"Connect", L"Unlink Selected", L"Delete Selected", L"Background Image"}},
        // Edit Poly modifier
        {0x3E5B, 44001, L"Edit Poly", {L"Vertex Level", L"Edge Level", L"Border Level", L"Polygon Level",
                                       L"Element Level", L"Object Level", L"Extrude", L"Extrude Settings", L"Bevel",
                                       L"Bevel Settings", L"Outline", L"Inset", L"Inset Settings", L"Chamfer",
                                       L"Chamfer Settings", L"Connect", L"Connect Settings", L"Bridge",
                                       L"Bridge Settings", L"Weld", L"Weld Settings", L"Target Weld", L"Remove",
                                       L"Break", L"Cut", L"Quickslice", L"Slice Plane", L"Swift Loop", L"Ring",
                                       L"Loop", L"Grow Selection", L"Shrink Selection", L"Select Edge Ring",
                                       L"Select Edge Loop", L"Cap", L"Hinge From Edge", L"Extrude Along Spline",
                                       L"Flip Normals", L"Retriangulate", L"Tessellate", L"MeshSmooth", L"Relax",
                                       L"Make Planar", L"Collapse", L"Detach", L"Attach", L"Create Shape From Selection",
                                       L"Show Cage", L"Commit", L"extrude", L""}},
        // Editable Poly object (many texts as in Edit Poly)
        {0x3E5C, 45001, L"Editable Poly", {L"Vertex Level", L"Edge Level", L"Border Level", L"Polygon Level",
                                           L"Element Level", L"Object Level", L"Extrude", L"Extrude Settings",
                                           L"Bevel", L"Bevel Settings", L"Outline", L"Inset", L"Inset Settings",
                                           L"Chamfer", L"Chamfer Settings", L"Connect", L"Connect Settings",
                                           L"Bridge", L"Bridge Settings", L"Weld", L"Weld Settings", L"Target Weld",
                                           L"Remove", L"Break", L"Cut", L"Quickslice", L"Slice Plane",
                                           L"Swift Loop", L"Ring", L"Loop", L"Grow Selection", L"Shrink Selection",
                                           L"Cap", L"Hinge From Edge", L"Extrude Along Spline", L"Flip Normals",
                                           L"Retriangulate", L"Tessellate", L"MeshSmooth", L"Relax", L"Make Planar",
                                           L"Collapse", L"Detach", L"Attach", L"Ignore Backfacing Toggle",
                                           L"Soft Selection Toggle", L"Use NURMS Toggle", L"Paint Deformation Push/Pull"}},
        // Unwrap UVW modifier
        {0x3E5D, 46001, L"Unwrap UVW", {L"Open UV Editor", L"Vertex Sub-object Mode", L"Edge Sub-object Mode",
                                        L"Face Sub-object Mode", L"Break Selected", L"Weld Selected", L"Target Weld",
                                        L"Stitch Selected", L"Flatten Mapping", L"Normal Mapping", L"Unfold Mapping",
                                        L"Pack UVs", L"Relax", L"Relax Dialog", L"Rotate +90", L"Rotate -90",
                                        L"Mirror Horizontal", L"Mirror Vertical", L"Flip Horizontal", L"Flip Vertical",
                                        L"Freeform Mode", L"Move Horizontal", L"Move Vertical", L"Scale Horizontal",
                                        L"Scale Vertical", L"Snap Toggle", L"Zoom Extents", L"Zoom Extents Selected",
                                        L"Zoom To Gizmo", L"Select Element Toggle", L"Grow Selection",
                                        L"Shrink Selection", L"Edge Loop", L"Edge Ring", L"Convert Vertex to Face",
                                        L"Render UVW Template", L"relax"}},
        // More tables of the global context
        {0x3E60, 47001, L"Viewport Lighting and Shadows", {L"Default Lighting Toggle", L"Shadows Toggle",
                                                            L"Ambient Occlusion Toggle", L"Illuminate with Scene Lights",
                                                            L"Lock Selected Lights", L"Unlock Selected Lights",
                                                            L"Adjust Viewport Lighting", L"Viewport Exposure"}},
        {0x3E61, 48001, L"Scene Explorer", {L"Find", L"Select All", L"Select None", L"Select Invert",
                                             L"Display Children", L"Display Influences", L"Hide", L"Unhide",
                                             L"Freeze", L"Unfreeze", L"Sort by Name", L"Sort by Type", L"Rename",
                                             L"Configure Columns"}},
        {0x3E62, 49001, L"Particle View", {L"Particle View", L"Add Event", L"Insert Operator", L"Wire Selected",
                                           L"Turn Off Selected", L"Turn On Selected", L"Update", L"Sync Layers"}},
    };
    return groups;
}

// One macro category with the script file its macros are listed under. StandInMacros copies these
// group texts into each macro's row. A name alone does not identify a macro: "Mirror" is in both
// "Tools" and "tools", and "QuickProfile1" in both "Valdrune" and "ValDrune".
struct MacroGroup {
    // Compared by exact content with the category of the next removed macro, so letter case
    // counts. It must not be null, as it is turned into a std::wstring there.
    const wchar_t* category;
    const wchar_t* internalCategory;
    // The bare file name: StandInMacros puts the folder before it and ".mcr" behind it, so
    // "Macro_Tools" becomes "/host/ui/macroscripts/Macro_Tools.mcr".
    const wchar_t* file;
    // name, tooltip, button text
    std::vector<std::array<const wchar_t*, 3>> macros;
};

// The order of the groups matters twice: it fixes the order in which the macros are added to the
// directory, and StandInMacros walks RemovedMacros in step with it. With Modifiers moved in front
// of Tools, for instance, Old_Bend and RetiredCommand would no longer be placed.
const std::vector<MacroGroup>& MacroGroups()
{
    // Empty tooltips and button texts are deliberate cases that lead to different action texts in
    // FillFullHostCatalogue: Channel_Info has no button text, Color_Clipboard no tooltip and
    // Hidden_Helper neither. Use an empty text for a missing one, not a null pointer, because the
    // texts are turned into strings later.
    static const std::vector<MacroGroup> groups = {
        {L"Tools", L"Tools", L"Macro_Tools",
         {{{L"Mirror", L"Mirror", L"Mirror"}},
          {{L"Align", L"Align...", L"Align"}},
          {{L"Array", L"Array...", L"Array"}},
          {{L"Spacing", L"Spacing Tool", L"Spacing"}},
          {{L"Snapshot", L"Snapshot...", L"Snapshot"}},
          {{L"Measure", L"Measure Distance", L"Measure"}},
          {{L"Rename_Objects", L"Rename Objects...", L"Rename"}},
          {{L"Isolate_Selection", L"Isolate Selection", L"Isolate"}},
          {{L"Light_Lister", L"Light Lister...", L"Light Lister"}},
          {{L"Channel_Info", L"Channel Info...", L""}},
          {{L"Color_Clipboard", L"", L"Color Clipboard"}},
          {{L"Hidden_Helper", L"", L""}}}},
        // The same category in lower case, as older scripts wrote it.
        {L"tools", L"tools", L"Macro_OldTools",
         {{{L"Mirror", L"Mirror", L"Mirror"}},
          {{L"Clone_And_Align", L"Clone and Align...", L"Clone Align"}},
          {{L"Reset_XForm", L"Reset XForm", L"Reset XForm"}}}},
        {L"Modifier Stack", L"Modifier Stack", L"Macro_ModifierStack",
         {{{L"Convert_to_Poly", L"Convert to Editable Poly", L"To Poly"}},
          {{L"Convert_to_Mesh", L"Convert to Editable Mesh", L"To Mesh"}},
          {{L"Convert_to_Patch", L"Convert to Editable Patch", L"To Patch"}},
          {{L"Convert_to_Spline", L"Convert to Editable Spline", L"To Spline"}},
          {{L"Collapse_Stack", L"Collapse All", L"Collapse"}},
          {{L"Show_End_Result", L"Show End Result", L"End Result"}}}},
        {L"Modifiers", L"Modifiers", L"Macro_Modifiers",
         {{{L"EditPolyMod", L"Edit Poly Modifier", L"Edit Poly"}},
          {{L"Unwrap_UVW", L"Unwrap UVW Modifier", L"Unwrap UVW"}},
          {{L"TurboSmooth", L"TurboSmooth Modifier", L"TurboSmooth"}},
          {{L"Symmetry", L"Symmetry Modifier", L"Symmetry"}},
          {{L"Shell", L"Shell Modifier", L"Shell"}},
          {{L"Bend", L"Bend Modifier", L"Bend"}},
          {{L"Twist", L"Twist Modifier", L"Twist"}},
          {{L"Taper", L"Taper Modifier", L"Taper"}},
          {{L"FFD_2x2x2", L"FFD 2x2x2 Modifier", L"FFD 2x2x2"}},
          {{L"FFD_3x3x3", L"FFD 3x3x3 Modifier", L"FFD 3x3x3"}},
          {{L"FFD_4x4x4", L"FFD 4x4x4 Modifier", L"FFD 4x4x4"}},
          {{L"UVW_Map", L"UVW Map Modifier", L"UVW Map"}},
          {{L"Noise", L"Noise Modifier", L"Noise"}},
          {{L"Relax", L"Relax Modifier", L"Relax"}},
          {{L"Smooth", L"Smooth Modifier", L"Smooth"}},
          {{L"Skin", L"Skin Modifier", L"Skin"}},
          {{L"Morpher", L"Morpher Modifier", L"Morpher"}},
          {{L"Lattice", L"Lattice Modifier", L"Lattice"}},
          {{L"Slice", L"Slice Modifier", L"Slice"}},
          {{L"Chamfer", L"Chamfer Modifier", L"Chamfer"}}}},
        {L"Edit", L"Edit", L"Macro_Edit",
         {{{L"Clone", L"Clone", L""}},
          {{L"Delete", L"Delete Objects", L"Delete"}},
          {{L"Hold", L"Hold", L"Hold"}},
          {{L"Fetch", L"Fetch", L"Fetch"}},
          {{L"Object_Properties", L"Object Properties...", L"Properties"}}}},
        {L"Selection", L"Selection", L"Macro_Selection",
         {{{L"Select_Similar", L"", L"Select Similar"}},
          {{L"Select_Instances", L"Select Instances", L"Select Instances"}},
          {{L"Select_Children", L"Select Children", L"Children"}},
          {{L"Select_Ancestor", L"Select Ancestor", L"Ancestor"}},
          {{L"Select_By_Color", L"Select by Color", L"By Color"}},
          {{L"Select_By_Layer", L"Select by Layer", L"By Layer"}},
          {{L"Grow_Selection", L"Grow Selection", L"Grow"}},
          {{L"Shrink_Selection", L"Shrink Selection", L"Shrink"}}}},
        {L"Lights and Cameras", L"Lights and Cameras", L"Macro_LightsCameras",
         {{{L"Omni_Light", L"Omni Light", L"Omni"}},
          {{L"Spot_Light", L"Target Spot Light", L"Spot"}},
          {{L"Direct_Light", L"Target Direct Light", L"Direct"}},
          {{L"Free_Camera", L"Free Camera", L"Free Cam"}},
          {{L"Target_Camera", L"Target Camera", L"Target Cam"}},
          {{L"Camera_From_View", L"Create Camera From View", L"Cam From View"}}}},
        {L"Objects Primitives", L"Objects Primitives", L"Macro_Primitives",
         {{{L"Box", L"Box", L"Box"}},
          {{L"Sphere", L"Sphere", L"Sphere"}},
          {{L"GeoSphere", L"GeoSphere", L"GeoSphere"}},
          {{L"Cylinder", L"Cylinder", L"Cylinder"}},
          {{L"Tube", L"Tube", L"Tube"}},
          {{L"Torus", L"Torus", L"Torus"}},
          {{L"Pyramid", L"Pyramid", L"Pyramid"}},
          {{L"Cone", L"Cone", L"Cone"}},
          {{L"Plane", L"Plane", L"Plane"}},
          {{L"Teapot", L"Teapot", L"Teapot"}}}},
        {L"Objects Shapes", L"Objects Shapes", L"Macro_Shapes",
         {{{L"Line", L"Line Shape", L"Line"}},
          {{L"Circle", L"Circle Shape", L"Circle"}},
          {{L"Rectangle", L"Rectangle Shape", L"Rectangle"}},
          {{L"NGon", L"NGon Shape", L"NGon"}},
          {{L"Star", L"Star Shape", L"Star"}},
          {{L"Text", L"Text Shape", L"Text"}},
          {{L"Helix", L"Helix Shape", L"Helix"}},
          {{L"Arc", L"Arc Shape", L"Arc"}}}},
        {L"Objects Helpers", L"Objects Helpers", L"Macro_Helpers",
         {{{L"Point", L"Point Helper", L"Point"}},
          {{L"Dummy", L"Dummy Helper", L"Dummy"}},
          {{L"Grid", L"Grid Helper", L"Grid"}},
          {{L"Tape", L"Tape Measure", L"Tape"}}}},
        {L"Render", L"Render", L"Macro_Render",
         {{{L"Render_Scene", L"Render Scene Dialog", L"Render Setup"}},
          {{L"Quick_Render", L"Quick Render", L"Render"}},
          {{L"Render_Region", L"Render Region", L"Region"}},
          {{L"Batch_Render", L"Batch Render...", L"Batch"}},
          {{L"Print_Size", L"Print Size Assistant...", L"Print Size"}}}},
        {L"Views", L"Views", L"Macro_Views",
         {{{L"Viewport_Layout", L"Viewport Layouts", L"Layouts"}},
          {{L"Show_Statistics", L"Show Statistics Toggle", L"Statistics"}},
          {{L"Viewport_Clipping", L"Viewport Clipping", L"Clipping"}},
          {{L"Grab_Viewport", L"Grab Viewport", L"Grab"}},
          {{L"Edged_Faces", L"Edged Faces Toggle", L"Edged Faces"}},
          {{L"See_Through", L"See-Through Toggle", L"See-Through"}}}},
        {L"Animation Tools", L"Animation Tools", L"Macro_AnimationTools",
         {{{L"Motion_Paths", L"Motion Paths", L"Trajectories"}},
          {{L"Ghosting", L"Ghosting Toggle", L"Ghosting"}},
          {{L"Key_Mode", L"Key Mode Toggle", L"Key Mode"}},
          {{L"Bake_Animation", L"Bake Animation...", L"Bake"}}}},
        {L"PolyTools", L"PolyTools", L"Macro_PolyTools",
         {{{L"QuickLoop", L"Quick Loop", L"QuickLoop"}},
          {{L"QuickSlice", L"QuickSlice", L"QuickSlice"}},
          {{L"SwiftLoop", L"SwiftLoop", L"SwiftLoop"}},
          {{L"Remove_Edge_Loop", L"Remove Edge Loop", L"Remove Loop"}},
          {{L"Cap_Poly", L"Cap Poly", L"Cap"}},
          {{L"Extrude", L"Extrude", L"Extrude"}},
          {{L"Inset", L"Inset", L"Inset"}},
          {{L"Bevel", L"Bevel", L"Bevel"}},
          {{L"Relax", L"Relax", L"Relax"}},
          {{L"Chamfer", L"Chamfer", L"Chamfer"}}}},
        {L"Snaps", L"Snaps", L"Macro_Snaps",
         {{{L"Snap_Vertex", L"Snap to Vertex", L"Vertex"}},
          {{L"Snap_Edge", L"Snap to Edge", L"Edge"}},
          {{L"Snap_Face", L"Snap to Face", L"Face"}},
          {{L"Snap_Pivot", L"Snap to Pivot", L"Pivot"}},
          {{L"Snap_Grid", L"Snap to Grid Points", L"Grid Points"}}}},
        {L"Customize User Interface", L"Customize User Interface", L"Macro_CUI",
         {{{L"Toggle_Command_Panel", L"Command Panel Toggle", L"Command Panel"}},
          {{L"Toggle_Ribbon", L"Ribbon Toggle", L"Ribbon"}},
          {{L"Toggle_Toolbars", L"Main Toolbar Toggle", L"Main Toolbar"}},
          {{L"Toggle_Trackbar", L"Trackbar Toggle", L"Trackbar"}}}},
        // The plug-in's own macro scripts, in both ways the product word is
        // written.
        {L"Valdrune", L"Valdrune", L"Valdrune_Macros",
         {{{L"ShowShortcutManager", L"Valdrune Shortcut Manager", L"Shortcut Manager"}},
          {{L"ToggleValdrune", L"Valdrune On/Off", L"Valdrune On/Off"}},
          {{L"FixProfileMacros", L"Repair Profile Macros", L"Repair Macros"}},
          {{L"QuickProfile1", L"Quick Profile 1", L"Quick Profile 1"}},
          {{L"QuickProfile2", L"Quick Profile 2", L"Quick Profile 2"}}}},
        {L"ValDrune", L"ValDrune", L"ValDrune_Old",
         {{{L"WheelEventsToggle", L"Wheel Events On/Off", L"Wheel Events"}},
          {{L"QuickProfile1", L"Quick Profile 1", L"Quick Profile 1"}}}},
        {L"Valdrune Tools", L"Valdrune Tools", L"Valdrune_Tools",
         {{{L"ShowShortcutManager", L"Shortcut Manager (Tools)", L"Manager"}},
          {{L"SelectionToggle", L"Selection Toggle", L"Sel Toggle"}}}},
    };
    return groups;
}

// Macros that were defined and then removed from the directory.
const std::vector<std::array<const wchar_t*, 2>>& RemovedMacros()
{
    // Pairs of category and name. The rows must follow the order of MacroGroups, with at most one
    // row for a category: StandInMacros looks only at the first row not yet placed, tries it once
    // per group and moves on when it fits. A row out of order, or with a category that no group
    // has, is not placed and holds back the rows after it.
    static const std::vector<std::array<const wchar_t*, 2>> removed = {
        {{L"Tools", L"Old_Measure"}},
        {{L"Modifiers", L"Old_Bend"}},
        {{L"Valdrune", L"RetiredCommand"}},
    };
    return removed;
}

} // namespace

// The contexts that StandInTables refers to by id. There are fewer of them than tables: 0x3E60,
// 0x3E61 and the macro scripts table belong to context 0 and so have no row here, while Particle
// View, 0x3E62, has both a table and a context.
const std::vector<StandInContext>& StandInContexts()
{
    static const std::vector<StandInContext> contexts = {
        {0, L"Main UI"},          {1, L"Track View"},     {2, L"Material Editor"},
        {3, L"Schematic View"},   {0x3E5B, L"Edit Poly"}, {0x3E5C, L"Editable Poly"},
        {0x3E5D, L"Unwrap UVW"},  {0x3E62, L"Particle View"},
    };
    return contexts;
}

// Joins the other lists: a row gives the table id used by the item groups, the context the table
// belongs to, and its name. The context must be one of StandInContexts.
const std::vector<StandInTable>& StandInTables()
{
    // Where a table has a context of its own the two numbers are equal, as in {0x3E5B, 0x3E5B}.
    // The macro scripts row has no item group: its actions come from the macros that
    // FillFullHostCatalogue adds, so it must stay here for them to have a table.
    static const std::vector<StandInTable> tables = {
        {0, 0, L"Main UI"},
        {1, 1, L"Track View"},
        {2, 2, L"Material Editor"},
        {3, 3, L"Schematic View"},
        {0x3E5B, 0x3E5B, L"Edit Poly"},
        {0x3E5C, 0x3E5C, L"Editable Poly"},
        {0x3E5D, 0x3E5D, L"Unwrap UVW"},
        {0x3E60, 0, L"Viewport Lighting and Shadows"},
        {0x3E61, 0, L"Scene Explorer"},
        {0x3E62, 0x3E62, L"Particle View"},
        {StandInMacroScriptsTable, 0, L"Macro Scripts"},
    };
    return tables;
}

// Flattens ItemGroups into one row per action, in the order of the groups and of the texts inside
// them. The File run takes rows 0 to 17, so "Undo", id 40101, is row 18: a row's index says
// nothing about its action id. Empty and repeated texts are passed on unchanged.
const std::vector<StandInAction>& StandInActions()
{
    // The lambda runs on the first call only; later calls return the finished list. It may use
    // ItemGroups because that list does not depend on this one; a call back into StandInActions
    // from here would enter a static that is still being built.
    static const std::vector<StandInAction> actions = [] {
        std::vector<StandInAction> list;
        for (const TableItems& group : ItemGroups()) {
            int id = group.firstId;
            for (const wchar_t* text : group.texts)
                list.push_back({group.table, id++, text, group.category});
        }
        return list;
    }();
    return actions;
}

// Turns the macro groups into one row per macro, each with its group's category and file, and
// slips the removed macros in between. Those stay in the list, flagged, so that
// FillFullHostCatalogue can add them and take them out again. A caller that wants just the live
// macros has to skip the flagged rows.
const std::vector<StandInMacro>& StandInMacros()
{
    static const std::vector<StandInMacro> macros = [] {
        std::vector<StandInMacro> list;
        // A removed macro keeps its slot: put them among the others.
        std::size_t removedAt = 0;
        for (const MacroGroup& group : MacroGroups()) {
            const std::wstring file = std::wstring(L"/host/ui/macroscripts/") + group.file + L".mcr";
            for (const auto& m : group.macros)
                list.push_back({group.category, m[0], m[1], m[2], group.internalCategory, file, false});
            // Tried once per group, after the group's live macros. Tools matches row 0, so
            // Old_Measure lands behind its 12 macros at index 12; "tools" is compared with
            // "Modifiers" and passes; Modifiers then takes Old_Bend and Valdrune takes
            // RetiredCommand. From "ValDrune" on, removedAt is 3, and the size test, which has to
            // come first, prevents a read past the end. The std::wstring makes == compare
            // characters instead of two pointers.
            if (removedAt < RemovedMacros().size() && RemovedMacros()[removedAt][0] == std::wstring(group.category)) {
                const wchar_t* name = RemovedMacros()[removedAt][1];
                // The name serves as tooltip and button text too, as RemovedMacros gives neither.
                // Category and file are those of the group just listed, so apart from the flag the
                // row looks like its neighbours.
                list.push_back({group.category, name, name, name, group.internalCategory, file, true});
                ++removedAt;
            }
        }
        return list;
    }();
    return macros;
}

// Registers the whole catalogue with the host: contexts, then the tables that name them, then the
// actions that name the tables, and the macros last. Keep that order when adding a step, so that
// an id is registered before something refers to it. Nothing here looks for entries of an earlier
// call; a second one would go through all the additions again.
void FillFullHostCatalogue()
{
    for (const StandInContext& context : StandInContexts())
        AddActionContext(context.id, context.name);
    for (const StandInTable& table : StandInTables())
        AddActionTable(table.id, table.contextId, table.name);
    // The one text of a catalogue action fills all three text arguments, whereas a macro's action
    // can have a different first text. No function to run is passed here, unlike for the macros.
    for (const StandInAction& action : StandInActions())
        AddActionItem(action.tableId, action.actionId, action.text, action.text, action.text, action.category);

    for (const StandInMacro& macro : StandInMacros()) {
        // The script body is made from the name: Mirror gets the body print "Mirror". The name
        // goes in as it is, so it must hold no quote mark. The returned id is needed below, either
        // to remove the macro or to tie an action to it.
        const MacroID id = AddMacro(macro.category, macro.name, macro.toolTip, macro.buttonText,
                                    std::wstring(L"print \"") + macro.name + L"\"", macro.internalCategory,
                                    macro.fileName);
        if (macro.removed) {
            // Added and then removed, so the directory goes through both steps for this macro.
            // Without the continue that follows, the macro scripts table would get an action whose
            // id belongs to a macro already taken out.
            RemoveMacro(id);
            continue;
        }
        // The tooltip is preferred, and the button text fills in when it is empty: Measure gives
        // "Measure Distance", Color_Clipboard gives "Color Clipboard", and Hidden_Helper, with
        // neither, gives an empty text and is still registered.
        const std::wstring text = macro.toolTip.empty() ? macro.buttonText : macro.toolTip;
        // The macro's id doubles as its action id in the macro scripts table, so an action there
        // leads straight to its macro. The first text is the button text even when empty:
        // Channel_Info is added with "" followed by "Channel Info..." twice. The lambda takes the
        // id by value, since it can run after this loop step is over, and goes through the
        // directory at that time.
        AddActionItem(StandInMacroScriptsTable, id, macro.buttonText, text, text, macro.category,
                      [id] { return GetMacroScriptDir().ExecuteMacroScript(id); });
    }
}

} // namespace platform::test
