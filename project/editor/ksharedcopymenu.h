// The one process-wide menu whose actions every variant tree and every
// input editor tab shows. Its actions' data hold the row and block
// clipboards of the Shortcut Editor, so what is copied in one tab can be
// pasted in any other. Made on first need, never deleted. UI thread only.
#pragma once

#include <QMap>
#include <QMenu>
#include <QString>

class QAction;

namespace ValdruneQt {

class SharedCopyMenu : public QMenu {
    Q_OBJECT
public:
    // The menu, made on the first call.
    static SharedCopyMenu* Create();
    // The menu, or null before the first Create.
    static SharedCopyMenu* Get();

    // The first entry whose whatsThis is the word (separators included).
    QAction* Entry(const QString& word) const;
    // The command number of a whatsThis word: copy 0, paste 1, scriptnew 2,
    // scriptopen 3, scriptedit 4, scriptrename 5, scriptcopy 6, scriptpaste
    // 7, scriptdelete 8, clear 9, remove 10, parentblockcopy 11,
    // parentblockpaste 12, parentblockremove 13; -1 for any other word.
    static int Command(const QString& word);

private:
    SharedCopyMenu();
};

SharedCopyMenu* CreateSharedCopyMenu();
SharedCopyMenu* GetSharedCopyMenu();

} // namespace ValdruneQt
