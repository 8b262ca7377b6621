// A small doubly linked list of mode names, kept by the shortcut editor's and
// viewer's input tabs: the modes of the input a tab shows.
#pragma once

#include <QString>

namespace ValdruneQt {

class ModeList {
public:
    struct Node {
        QString name;
        Node* next = nullptr;
        Node* prev = nullptr;
    };

    ModeList() = default;
    ~ModeList();
    ModeList(const ModeList&) = delete;
    ModeList& operator=(const ModeList&) = delete;

    // Links a node holding a copy of the name after the tail.
    void Append(const QString& name);
    // The first node from the head with exactly this name; null when none.
    Node* Find(const QString& name) const;
    // Deletes every node, head first.
    void Clear();

    Node* Head() const { return m_Head; }
    Node* Tail() const { return m_Tail; }

private:
    Node* m_Head = nullptr;
    Node* m_Tail = nullptr;
};

} // namespace ValdruneQt
