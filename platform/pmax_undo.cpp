// The simulated undo hold and the host's undo/redo stack.
#include <string>
#include <vector>

#include "pmax.h"
#include "pmax_internal.h"
#include "testcontrol_max.h"

namespace {

struct UndoEntry {
    std::wstring label;
    std::vector<RestoreObj*> records;
};

void Free(std::vector<RestoreObj*>& records)
{
    for (RestoreObj* r : records)
        delete r;
    records.clear();
}

void Free(std::vector<UndoEntry>& entries)
{
    for (UndoEntry& e : entries)
        Free(e.records);
    entries.clear();
}

class HostHold : public Hold {
public:
    // At process exit the records are left alone: the modules whose code
    // they hold may be unloaded by then.
    ~HostHold() override = default;

    void Begin() override { ++m_level; }

    void Accept(const MCHAR* name) override
    {
        if (!CloseLevel())
            return;
        for (RestoreObj* r : m_pending)
            r->EndHold();
        m_undo.push_back({name ? name : L"", std::move(m_pending)});
        m_pending.clear();
        Free(m_redo);
    }

    void Cancel() override
    {
        if (!CloseLevel())
            return;
        m_restoring = true;
        for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
            (*it)->Restore(FALSE);
        m_restoring = false;
        Free(m_pending);
    }

    void End() override
    {
        if (!CloseLevel())
            return;
        Free(m_pending);
    }

    void Put(RestoreObj* record) override
    {
        if (!record)
            return;
        if (!Holding()) {
            delete record;
            return;
        }
        m_pending.push_back(record);
    }

    int Holding() override { return (m_level > 0 && !m_restoring) ? 1 : 0; }

    bool Undo()
    {
        if (m_level > 0 || m_undo.empty())
            return false;
        UndoEntry entry = std::move(m_undo.back());
        m_undo.pop_back();
        m_restoring = true;
        for (auto it = entry.records.rbegin(); it != entry.records.rend(); ++it)
            (*it)->Restore(TRUE);
        m_restoring = false;
        m_redo.push_back(std::move(entry));
        return true;
    }

    bool Redo()
    {
        if (m_level > 0 || m_redo.empty())
            return false;
        UndoEntry entry = std::move(m_redo.back());
        m_redo.pop_back();
        m_restoring = true;
        for (RestoreObj* r : entry.records)
            r->Redo();
        m_restoring = false;
        m_undo.push_back(std::move(entry));
        return true;
    }

    void Reset()
    {
        Free(m_pending);
        Free(m_undo);
        Free(m_redo);
        m_level = 0;
        m_restoring = false;
        m_unbalanced = 0;
    }

    std::vector<std::wstring> Labels(bool undo) const
    {
        std::vector<std::wstring> out;
        for (const UndoEntry& e : undo ? m_undo : m_redo)
            out.push_back(e.label);
        return out;
    }

    int m_level = 0;
    bool m_restoring = false;
    int m_unbalanced = 0;
    std::vector<RestoreObj*> m_pending;
    std::vector<UndoEntry> m_undo;
    std::vector<UndoEntry> m_redo;

private:
    // Closes one level; true when that was the outermost one.
    bool CloseLevel()
    {
        if (m_level == 0) {
            ++m_unbalanced;
            return false;
        }
        return --m_level == 0;
    }
};

HostHold& HoldInstance()
{
    static HostHold hold;
    return hold;
}

} // namespace

Hold& theHold = HoldInstance();

namespace platform::maxdetail {
void ResetUndo()
{
    HoldInstance().Reset();
}
} // namespace platform::maxdetail

namespace platform::test {

int UndoCount()
{
    return static_cast<int>(HoldInstance().m_undo.size());
}

int RedoCount()
{
    return static_cast<int>(HoldInstance().m_redo.size());
}

std::vector<std::wstring> UndoLabels()
{
    return HoldInstance().Labels(true);
}

std::vector<std::wstring> RedoLabels()
{
    return HoldInstance().Labels(false);
}

bool Undo()
{
    return HoldInstance().Undo();
}

bool Redo()
{
    return HoldInstance().Redo();
}

int HoldLevel()
{
    return HoldInstance().m_level;
}

int UnbalancedHoldCalls()
{
    return HoldInstance().m_unbalanced;
}

} // namespace platform::test
