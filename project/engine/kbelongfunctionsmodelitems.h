// The variant key of one row of a variant tree: input, mode, selection, tap
// count and modifier mask, with -1 for the levels that the row lies above (a
// mode row has only input and mode, a selection row adds the selection, a
// modifiers row the mask). It travels as item data and in the messages that
// edit the selected shortcut.
#pragma once

#include <QMetaType>
#include <QString>

namespace ValdruneQt {

struct BelongFunctionsModelItems {
    QString input;
    QString mode;
    int selection = -1;
    int press = -1;
    int modifiers = -1;

    BelongFunctionsModelItems() = default;
    BelongFunctionsModelItems(const QString& input, const QString& mode, int selection, int press, int modifiers)
        : input(input), mode(mode), selection(selection), press(press), modifiers(modifiers)
    {
    }

    bool operator==(const BelongFunctionsModelItems& other) const
    {
        return selection == other.selection && press == other.press && modifiers == other.modifiers &&
               input == other.input && mode == other.mode;
    }
    bool operator!=(const BelongFunctionsModelItems& other) const { return !(*this == other); }
};

} // namespace ValdruneQt

Q_DECLARE_METATYPE(ValdruneQt::BelongFunctionsModelItems)
