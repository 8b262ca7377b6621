#include "krecipienteventqt.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>
#include <string>

#include "khookprocs.h"
#include "kinputguards.h"
#include "kkeyhandler.h"
#include "kvaldrune.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {
RecipientEventQt* recipient = nullptr;
QThread* applicationThread = nullptr;

// Ends the undo hold unless it was accepted, on every way out.
class HoldGuard {
public:
    HoldGuard() { theHold.Begin(); }
    ~HoldGuard()
    {
        if (!m_Done)
            theHold.End();
    }
    void Accept(const std::wstring& label)
    {
        theHold.Accept(label.c_str());
        m_Done = true;
    }
    void End()
    {
        theHold.End();
        m_Done = true;
    }

private:
    bool m_Done = false;
};
// Entries and items travel in events as numbers; at delivery they are only
// used while the host still holds them.
bool MacroEntryIsLive(const MacroEntry* entry)
{
    MacroDir& dir = GetMacroScriptDir();
    for (int id = 0; id < dir.Count(); ++id) {
        if (dir.GetMacro(MacroID(id)) == entry)
            return true;
    }
    return false;
}

bool ActionItemIsLive(const ActionItem* item)
{
    Interface* core = GetCOREInterface();
    IActionManager* manager = core ? core->GetActionManager() : nullptr;
    if (!manager)
        return false;
    for (int t = 0; t < manager->NumActionTables(); ++t) {
        ActionTable* table = manager->GetTable(t);
        if (!table)
            continue;
        for (int i = 0; i < table->Count(); ++i) {
            if (table->GetActionByIndex(i) == item)
                return true;
        }
    }
    return false;
}
} // namespace

EventHandlerExecute::~EventHandlerExecute() = default;
EventWMWithParameters::~EventWMWithParameters() = default;

RecipientEventQt::RecipientEventQt() : QObject(nullptr) {}
RecipientEventQt::~RecipientEventQt() = default;

bool EnsureRecipient()
{
    if (!recipient)
        recipient = new RecipientEventQt();
    if (!applicationThread && QCoreApplication::instance())
        applicationThread = QCoreApplication::instance()->thread();
    if (applicationThread && recipient->thread() != applicationThread) {
        // An object can only be pushed away by the thread it lives on.
        if (recipient->thread() == QThread::currentThread())
            recipient->moveToThread(applicationThread);
    }
    return recipient != nullptr;
}

RecipientEventQt* Recipient()
{
    return recipient;
}

void RecipientEventQt::postEventHandlerExecute(int kind, const QVariant& value, const QString& label)
{
    if (!recipient)
        return;
    QCoreApplication::postEvent(recipient, new EventHandlerExecute(kind, value, label), Qt::NormalEventPriority);
}

void RecipientEventQt::postEventWMWithParameters(int code, const QVariant& v1, const QVariant& v2, const QVariant& v3,
                                                 const QVariant& v4)
{
    if (!recipient)
        return;
    QCoreApplication::postEvent(recipient, new EventWMWithParameters(code, v1, v2, v3, v4), Qt::NormalEventPriority);
}

bool RecipientEventQt::event(QEvent* e)
{
    if (e->type() == EventHandlerExecute::EventType)
        handleEventHandlerExecute(static_cast<EventHandlerExecute*>(e));
    else if (e->type() == EventWMWithParameters::EventType)
        handleWMWithParams(static_cast<EventWMWithParameters*>(e));
    return true;
}

void RecipientEventQt::customEvent(QEvent*) {}

void RecipientEventQt::handleEventHandlerExecute(EventHandlerExecute* e)
{
    const std::wstring label = e->label.toStdWString();
    try {
        switch (e->kind) {
        case eExecuteMaxScript: {
            const std::wstring script = e->value.toString().toStdWString();
            HoldGuard hold;
            if (ExecuteMAXScriptScript(script.c_str(), false, nullptr, true))
                hold.Accept(label);
            else
                hold.End();
            break;
        }
        case eExecuteMacroEntry: {
            auto* entry = reinterpret_cast<MacroEntry*>(e->value.toLongLong());
            if (!entry || !MacroEntryIsLive(entry))
                break;
            HoldGuard hold;
            entry->Execute();
            hold.Accept(label);
            break;
        }
        case eExecuteMacroId: {
            HoldGuard hold;
            GetMacroScriptDir().ExecuteMacroScript(MacroID(e->value.toLongLong() & 0xFFFF));
            hold.Accept(label);
            break;
        }
        case eExecuteActionItem: {
            auto* item = reinterpret_cast<ActionItem*>(e->value.toLongLong());
            // No item (or one the host no longer holds): nothing runs, and
            // no hold was opened that would need ending.
            if (!item || !ActionItemIsLive(item))
                break;
            HoldGuard hold;
            item->Execute();
            hold.Accept(label);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& ex) {
        DebugPrint(L"Valdrune: executed work failed: %s\n", QString::fromUtf8(ex.what()).toStdWString().c_str());
    } catch (...) {
        DebugPrint(L"Valdrune: executed work failed\n");
    }
}

void RecipientEventQt::handleWMWithParams(EventWMWithParameters* e)
{
    // The sequence number of the last tap message handled.
    static int prev_msgCount = 0;
    switch (e->code) {
    case WM_KEY_TAP: {
        const int count = e->value1.toInt();
        const int sequence = e->value4.toInt();
        if (sequence == prev_msgCount)
            break; // the same gesture again
        if (!noVerbosityCached.load()) {
            ListenerPrintf(L"Key press count = %i   \n", count);
            ListenerFlush();
        }
        prev_msgCount = sequence;
        PexilKeyHandler(e->value2.toInt(), count, e->value3.toInt(), false);
        break;
    }
    case WM_VISUAL_INTERFACE_TAP:
        // The choice closes the pop-up.
        viFormDlg = nullptr;
        SetVisualInterfaceWindowHandle(nullptr);
        PexilKeyHandler(e->value2.toInt(), e->value1.toInt(), e->value3.toInt(), e->value4.toBool());
        break;
    default:
        // Codes without handling are ignored.
        break;
    }
}

} // namespace ValdruneQt
