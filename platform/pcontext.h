// What the host's modify panel shows: the kind of object it edits, the
// sub-object level, how many sub-objects are selected and how many nodes.
// The host program sets it from its context panel; the plug-ins read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class PanelObject {
    Nothing,      // the modify panel is empty
    NoModifier,   // an object none of the kinds below (a plain primitive)
    EditablePoly, // an editable poly object
    EditPoly,     // an Edit Poly modifier
    UnwrapUVW,    // an Unwrap UVW modifier
};

struct HostContext {
    PanelObject object = PanelObject::Nothing;
    int level = 0;          // sub-object level: 0 the object, then 1 to 5
    int selectionCount = 0; // selected sub-objects at that level
    int selectedNodes = 0;  // selected scene nodes
};

// The context as the host shows it now.
HostContext CurrentHostContext();

// The sub-object level names of an object kind, level 0 first ("objects",
// then "vertex", "edge", ...); an empty panel has only level 0.
std::vector<std::wstring> SubObjectLevelNames(PanelObject object);
// "No modifier", "Editable Poly", "Edit Poly", "Unwrap UVW"; "" for Nothing.
std::wstring PanelObjectName(PanelObject object);

namespace test {
// Sets the context (the host program's panel and tests). Counts below 0
// become 0; a level the object does not have becomes 0. An object in the
// panel implies at least one selected node.
void SetHostContext(const HostContext& context);
// Back to an empty panel with nothing selected (observer kept).
void ResetHostContext();
// Called after every change (the host program updates its panel).
void SetHostContextObserver(std::function<void()> observer);
} // namespace test

} // namespace platform
