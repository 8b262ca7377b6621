// A stand-in for the user at a menu the page would show: the entry whose
// whatsThis is chosenWord, or none.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

namespace editor_test {

inline QString chosenWord;

inline QAction* ChooseWord(QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (action->whatsThis() == chosenWord)
            return action;
    return nullptr;
}

} // namespace editor_test
