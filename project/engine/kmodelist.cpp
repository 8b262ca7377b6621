/*
 * Keeps mode names in a doubly linked list that owns its nodes: Append allocates them at the tail,
 * and Clear, also run by the destructor, frees them.
 */
#include "kmodelist.h"

namespace ValdruneQt {

ModeList::~ModeList()
{
    Clear();
}

void ModeList::Append(const QString& name)
{
    auto* node = new Node;
    node->name = name;
    node->prev = m_Tail;
    if (m_Tail)
        m_Tail->next = node;
    else
        m_Head = node;
    m_Tail = node;
}

ModeList::Node* ModeList::Find(const QString& name) const
{
    for (Node* node = m_Head; node; node = node->next) {
        if (node->name == name)
            return node;
    }
    return nullptr;
}

void ModeList::Clear()
{
    Node* node = m_Head;
    while (node) {
        // Read before the delete, which takes the link with it.
        Node* next = node->next;
        delete node;
        node = next;
    }
    m_Head = nullptr;
    m_Tail = nullptr;
}

} // namespace ValdruneQt
