// The interfaces through which a context object (the object whose panel is
// up) shows its sub-object level: Editable Poly, Edit Poly and Unwrap UVW.
// Each answers only for an object of its own class. Inline: the key handler
// asks them on every key-down.
#pragma once

#include "pscene.h"

namespace ValdruneQt {

class ContextObject {
public:
    // Context numbers of the object classes; each is also the string id of
    // its input's name.
    static constexpr int kEditablePoly = 38;
    static constexpr int kEditPoly = 39;
    static constexpr int kUnwrap = 40;
    static constexpr int kNoModifier = 42;

    static EditablePolyInterface* EditablePolyOf(BaseObject* object)
    {
        if (!object || object->ClassID() != EDITABLE_POLY_CLASS_ID)
            return nullptr;
        return static_cast<EditablePolyInterface*>(object->GetInterface(EDITABLE_POLY_INTERFACE));
    }

    static EditPolyInterface* EditPolyOf(BaseObject* object)
    {
        if (!object || object->ClassID() != EDIT_POLY_CLASS_ID)
            return nullptr;
        return static_cast<EditPolyInterface*>(object->GetInterface(EDIT_POLY_INTERFACE));
    }

    // An Unwrap UVW modifier counts only when it answers both its interfaces.
    static bool UnwrapOf(BaseObject* object, UnwrapInterface*& first, UnwrapInterface2*& second)
    {
        first = nullptr;
        second = nullptr;
        if (!object || object->ClassID() != UNWRAP_UVW_CLASS_ID)
            return false;
        first = static_cast<UnwrapInterface*>(object->GetInterface(UNWRAP_INTERFACE));
        second = static_cast<UnwrapInterface2*>(object->GetInterface(UNWRAP_INTERFACE2));
        return first && second;
    }

    // The context number and level an object in the modify panel stands
    // for; a missing interface or any other class gives "No modifier" at
    // level 0.
    static int Classify(BaseObject* object, int& level)
    {
        level = 0;
        if (EditablePolyInterface* poly = EditablePolyOf(object)) {
            level = poly->GetSelectionLevel();
            return kEditablePoly;
        }
        if (EditPolyInterface* editPoly = EditPolyOf(object)) {
            level = editPoly->GetSelectionLevel();
            return kEditPoly;
        }
        UnwrapInterface* unwrap = nullptr;
        UnwrapInterface2* unwrap2 = nullptr;
        if (UnwrapOf(object, unwrap, unwrap2)) {
            level = unwrap->GetTextureSubObjectLevel();
            return kUnwrap;
        }
        return kNoModifier;
    }

private:
    ContextObject() = delete;
};

} // namespace ValdruneQt
