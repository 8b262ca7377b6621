// The commands of the variant tree's context menu: which shared entries a
// row shows, and what each one does (row copy and paste, clear, remove, the
// block copy, paste and removal, the script commands). The row and block
// clipboards live in the shared menu's action data; the nodes they hold
// belong to a clipboard document of their own, so deleting or closing the
// shortcut they were copied from leaves them whole. UI thread only.
#pragma once

#include <QDomDocument>
#include <QModelIndex>
#include <QPoint>
#include <functional>

class QAction;
class QMenu;

namespace ValdruneQt {

class FunctionEditorTreeWidget;

class VariantTreeMenu {
public:
    // Answers a context menu instead of showing it (tests): gets the menu,
    // its entries already prepared, and returns the chosen entry or null.
    using MenuHandler = std::function<QAction*(QMenu* menu)>;
    static void SetMenuHandler(MenuHandler handler);

    // The document that clipboard nodes are imported into.
    static QDomDocument& ClipboardDocument();

    // Makes the entries for a row visible and enabled; false (nothing
    // changed) for no index, column 0 or a row without its records.
    static bool PrepareEntries(FunctionEditorTreeWidget* tree, const QModelIndex& index);
    // Whether any entry other than a separator is visible.
    static bool AnyEntryVisible();
    // Runs the tree's menu for the row of the index; nothing for column 0
    // or a row without its records.
    static void Show(FunctionEditorTreeWidget* tree, const QModelIndex& index, const QPoint& globalPosition);
    // Runs the command of a chosen entry for the row of the index.
    static void RunCommand(FunctionEditorTreeWidget* tree, const QModelIndex& index, QAction* chosen);
};

} // namespace ValdruneQt
