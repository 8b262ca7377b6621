/*
 * Fills one menu from a static table of captions and words, and hands that same object to every
 * caller. The word in an action's whatsThis is its identity, since captions such as Copy occur
 * more than once: Entry finds an action by it and Command turns it into a number. Create has to
 * run before Get can return anything but null.
 */
#include "ksharedcopymenu.h"

#include <QAction>

namespace ValdruneQt {

namespace {
SharedCopyMenu* sharedMenu = nullptr;
} // namespace

SharedCopyMenu::SharedCopyMenu() : QMenu(nullptr)
{
    setObjectName(QStringLiteral("ValdruneQt::SharedCopyMenu"));
    // The words also steer visibility: the variant tree menu tests them for the parts script and
    // parent, so a separator must carry the part of its group to appear and vanish with it.
    struct Entry {
        const char* text;
        const char* word;
    };
    // A null text is a separator.
    static const Entry entries[] = {
        {"Copy", "copy"},
        {"Paste", "paste"},
        {nullptr, "copyseparator"},
        {"Clear", "clear"},
        {"Remove", "remove"},
        {"New", "scriptnew"},
        {"Open", "scriptopen"},
        {nullptr, "scriptopenseparator"},
        {"Edit", "scriptedit"},
        {"Rename", "scriptrename"},
        {nullptr, "scriptrenameseparator"},
        {"Copy", "scriptcopy"},
        {"Paste", "scriptpaste"},
        {nullptr, "scriptrenameseparator"},
        {"Delete", "scriptdelete"},
        {"Copy block", "parentblockcopy"},
        {"Paste block", "parentblockpaste"},
        {nullptr, "parentblockremoveseparator"},
        {"Remove", "parentblockremove"},
    };
    for (const Entry& entry : entries) {
        QAction* action = entry.text ? addAction(QString::fromLatin1(entry.text)) : addSeparator();
        action->setWhatsThis(QString::fromLatin1(entry.word));
        // An int 0 marks an empty clipboard slot; the variant tree menu treats other values as
        // stored data.
        action->setData(QVariant(0));
    }
}

SharedCopyMenu* SharedCopyMenu::Create()
{
    if (!sharedMenu)
        sharedMenu = new SharedCopyMenu;
    return sharedMenu;
}

SharedCopyMenu* SharedCopyMenu::Get()
{
    return sharedMenu;
}

QAction* SharedCopyMenu::Entry(const QString& word) const
{
    // The word scriptrenameseparator stands twice in the table, so only the first of the two can
    // be reached here.
    for (QAction* action : actions()) {
        if (action->whatsThis() == word)
            return action;
    }
    return nullptr;
}

int SharedCopyMenu::Command(const QString& word)
{
    static const QMap<QString, int> words = {
        {QStringLiteral("copy"), 0},           {QStringLiteral("paste"), 1},
        {QStringLiteral("scriptnew"), 2},      {QStringLiteral("scriptopen"), 3},
        {QStringLiteral("scriptedit"), 4},     {QStringLiteral("scriptrename"), 5},
        {QStringLiteral("scriptcopy"), 6},     {QStringLiteral("scriptpaste"), 7},
        {QStringLiteral("scriptdelete"), 8},   {QStringLiteral("clear"), 9},
        {QStringLiteral("remove"), 10},        {QStringLiteral("parentblockcopy"), 11},
        {QStringLiteral("parentblockpaste"), 12}, {QStringLiteral("parentblockremove"), 13},
    };
    return words.value(word, -1);
}

SharedCopyMenu* CreateSharedCopyMenu()
{
    return SharedCopyMenu::Create();
}

SharedCopyMenu* GetSharedCopyMenu()
{
    return SharedCopyMenu::Get();
}

} // namespace ValdruneQt
