// Helpers for the shortcut editor's tools: the editor fixture, the rows of
// a variant tree, its context menu answered by word, and the windows that
// the script commands open.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStandardItem>
#include <QTest>

#include "../editor/editor_test_util.h"
#include "kfunctioneditortreewidget.h"
#include "kmodelitemsinrow.h"
#include "kscriptbuttonswidget.h"
#include "kscripteditorqt.h"
#include "ksharedcopymenu.h"
#include "ktreemodel.h"
#include "ktreeviewcustom.h"
#include "kvarianttreemenu.h"

namespace tools_test {

using namespace editor_test;
using Tree = FunctionEditorTreeWidget;

// The item of (selection row, modifiers row, tap row, column) under the
// mode row; -1 levels stop higher up.
inline QStandardItem* Cell(Tree& tree, int s, int m, int p, int column)
{
    QStandardItem* mode = tree.GetModel()->item(0, 0);
    if (s < 0)
        return tree.GetModel()->item(0, column);
    QStandardItem* selection = mode->child(s, 0);
    if (m < 0)
        return mode->child(s, column);
    QStandardItem* modifiers = selection->child(m, 0);
    if (p < 0)
        return selection->child(m, column);
    return modifiers->child(p, column);
}

// Runs the tree's context menu on the cell as a right click does, and
// chooses the entry with that word (empty: none). The visible entries'
// words come back in order, separators left out.
inline QStringList RunMenu(Tree& tree, QStandardItem* cell, const QString& word, bool* enabled = nullptr)
{
    QStringList shown;
    VariantTreeMenu::SetMenuHandler([&](QMenu* menu) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            shown << action->whatsThis();
            if (action->whatsThis() == word) {
                chosen = action;
                if (enabled)
                    *enabled = action->isEnabled();
            }
        }
        return chosen && chosen->isEnabled() ? chosen : nullptr;
    });
    TreeViewCustom* view = tree.GetView();
    view->scrollTo(cell->index());
    const QPoint local = view->visualRect(cell->index()).center();
    QCursor::setPos(view->viewport()->mapToGlobal(local));
    emit view->customContextMenuRequested(local);
    VariantTreeMenu::SetMenuHandler({});
    return shown;
}

inline ScriptEditorQt* OpenEditor()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* editor = qobject_cast<ScriptEditorQt*>(widget);
        if (editor && editor->isVisible())
            return editor;
    }
    return nullptr;
}

inline ScriptButtonsWidget* Buttons(Tree& tree, QStandardItem* cell8)
{
    return qobject_cast<ScriptButtonsWidget*>(tree.GetView()->indexWidget(cell8->index()));
}

} // namespace tools_test
