// Test control of the simulated scene: make nodes, objects, modifiers and
// meshes, select them and put one in the modify panel. Tests and the
// stand-in host program only (through testcontrol.h).
#pragma once

#include <string>
#include <vector>

#include "pcontext.h"
#include "pscene.h"

namespace platform::test {

// Deletes every node, object and modifier; the modify panel is empty.
void ResetScene();

// ---- making things (the scene owns them until ResetScene) ------------------
// An Editable Poly object with its own copy of the mesh.
Object* NewEditablePoly(const MNMesh& mesh);
// An object of another class (a plain primitive by default).
Object* NewPlainObject(Class_ID classId = Class_ID(0x10, 0));
Modifier* NewEditPolyModifier();
// An Unwrap UVW modifier; without the second interface it answers only the
// first one (as an old version of it would).
Modifier* NewUnwrapModifier(bool withSecondInterface = true);
Modifier* NewPlainModifier(Class_ID classId);

// A node holding the object, not selected.
INode* AddNode(const std::wstring& name, Object* object);
// Puts the modifier on top of the node's stack. An Edit Poly modifier starts
// with a copy of the node's Editable Poly mesh (an empty mesh otherwise);
// an Unwrap modifier with empty texture selections.
void ApplyModifier(INode* node, Modifier* modifier);

// Deletes the node as the host does while the undo list keeps it: it is
// marked deleted (A_IS_DELETED) and taken out of the scene (no parent, not
// selected, not found by name); the scene still owns it.
void DeleteNode(INode* node);

// ---- state ---------------------------------------------------------------
void SetNodeSelected(INode* node, bool selected);
void ClearNodeSelection();
// The object or modifier the modify panel edits; null empties it.
void SetModifyPanelObject(BaseObject* object);
// The sub-object level of an Editable Poly, Edit Poly or Unwrap UVW
// (texture level) object; any number is kept as it is.
void SetSubObjectLevel(BaseObject* object, int level);
// The mesh of an Editable Poly object, or the mesh an Edit Poly modifier
// holds for a node; null for anything else.
MNMesh* MeshOf(BaseObject* object, INode* node = nullptr);
void SetUnwrapSelection(Modifier* unwrap, INode* node, const BitArray& vertices, const BitArray& edges,
                        const BitArray& faces);

// ---- meshes ----------------------------------------------------------------
// A flat grid of columns x rows quads.
MNMesh MakeGrid(int columns, int rows);
// A closed box of six quads (no border).
MNMesh MakeBox();
// The faces of the other mesh added to this one as a separate element.
void AppendMesh(MNMesh& mesh, const MNMesh& other);
// Selects the listed vertices, edges or faces (and clears the others).
void SelectVertices(MNMesh& mesh, const std::vector<int>& indices);
void SelectEdges(MNMesh& mesh, const std::vector<int>& indices);
void SelectFaces(MNMesh& mesh, const std::vector<int>& indices);

// ---- the host program's context panel ---------------------------------------
// Rebuilds the scene so that it shows the context: the nodes, the object in
// the modify panel at its level and a mesh or texture selection on which the
// given number of sub-objects (vertices, edges, borders, faces or elements)
// is selected. Borders and elements are separate quads, so their count comes
// out of the mesh's topology like any other.
void ShowHostContext(const platform::HostContext& context);
// While on, the scene follows the host program's context panel
// (platform::CurrentHostContext): whenever the panel's context changed, the
// next look at the scene rebuilds it with ShowHostContext. Off by default.
void FollowHostContextPanel(bool follow);

} // namespace platform::test
