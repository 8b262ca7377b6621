#include "krecipienteventqt.h"

#include "kactioncelledit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDomNode>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTabWidget>
#include <QThread>
#include <exception>
#include <string>

#include "kassignmenttab.h"
#include "kassignmenttabcardwidget.h"
#include "kbelongfunctionsmodelitems.h"
#include "kcatalogue.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kfunctionstabcardwidget.h"
#include "khookprocs.h"
#include "kinputguards.h"
#include "kkeyhandler.h"
#include "kmainwindowqt.h"
#include "kprofileslistwidget.h"
#include "kprofiletab.h"
#include "kprofiletabcardwidget.h"
#include "kquickprofilewidget.h"
#include "krenamedlgqt.h"
#include "kshortcutswidget.h"
#include "kvaldrune.h"
#include "kvisualinterfaceform.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "pmax.h"
#include "pwin.h"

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

namespace {

// ---- what the messages carry ------------------------------------------------
// The layout name the views are refreshed with.
QString CurrentLayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

// A document travels as its identity (a shortcut's id, a profile's time) or
// as a pointer; a pointer is only used while the core store still holds the
// document, so one removed before delivery is simply not found.
template <typename Document>
Document* HeldDocument(const QVariant& value, QVector<Document*>* list)
{
    if (!list)
        return nullptr;
    const void* pointer = nullptr;
    // The pointer is read, not followed: the object may be gone already.
    if (QMetaType::typeFlags(value.userType()) & QMetaType::PointerToQObject)
        pointer = *static_cast<QObject* const*>(value.constData());
    else if (value.canConvert<QObject*>() && value.userType() != QMetaType::QString)
        pointer = value.value<QObject*>();
    else if (value.userType() == QMetaType::ULongLong || value.userType() == QMetaType::LongLong)
        pointer = reinterpret_cast<const void*>(quintptr(value.toULongLong()));
    if (!pointer)
        return nullptr;
    for (Document* document : *list) {
        if (document == pointer)
            return document;
    }
    return nullptr;
}

XmlFunctionQt* ShortcutArgument(const QVariant& value)
{
    if (value.userType() == QMetaType::QString)
        return Valdrune::GetFunctionById(value.toString());
    return HeldDocument(value, Valdrune::GetFunctionsList());
}

XmlProfileQt* ProfileArgument(const QVariant& value)
{
    if (value.userType() == QMetaType::QString)
        return Valdrune::GetProfileByTime(value.toString());
    return HeldDocument(value, Valdrune::GetProfilesList());
}

QString DocumentName(XmlDocumentQt* document)
{
    return document->GetProperty(QStringLiteral("name"));
}

// ---- views that come with later pages -----------------------------------------
// These reach pages that the main window does not carry yet (the shortcut
// editor and its card, the profile card, the assignment cards, the
// visual-interface pop-up). Each does nothing until its page exists.
void SelectEditorInput(const QString& input, const QString& mode, int selection, int modifiers)
{
    FunctionsTab* editor = mainWindow ? mainWindow->GetFunctionsTab() : nullptr;
    if (!editor)
        return;
    editor->SetCurrentInputMode(input, mode);
    editor->RefreshCurrentTab(selection, modifiers);
}

// The same for a variant row's position as the editor posts it.
void SelectEditorPosition(const QVariant& position)
{
    if (!position.canConvert<BelongFunctionsModelItems>())
        return;
    const BelongFunctionsModelItems place = position.value<BelongFunctionsModelItems>();
    SelectEditorInput(place.input, place.mode, place.selection, place.modifiers);
}

void RefreshFunctionCard(XmlFunctionQt* shortcut)
{
    FunctionsTab* editor = mainWindow ? mainWindow->GetFunctionsTab() : nullptr;
    if (!shortcut || !editor || !editor->GetCard())
        return;
    if (shortcut == Valdrune::GetSelectedFunction())
        editor->GetCard()->SetFunctionNameText(shortcut->GetName());
    editor->GetCard()->UpdateComboboxItemText(shortcut);
}

// The Profile page's view of a renamed profile: the card's name field (when
// it is the selected profile), its row in the card and in the quick slots.
void RefreshProfileCard(XmlProfileQt* profile)
{
    ProfileTab* page = mainWindow ? mainWindow->GetProfileTab() : nullptr;
    const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList();
    // The rename dialog's event loop may have removed the profile.
    if (!profile || !page || !page->GetCard() || !list || !list->contains(profile))
        return;
    if (profile == Valdrune::GetSelectedProfile())
        page->GetCard()->SetProfileNameText(profile->GetName());
    page->GetCard()->UpdateComboboxItemText(profile);
    for (QuickProfileWidget* quick : page->GetQuickProfiles())
        quick->UpdateCombobox();
}

void RefreshAssignmentCards(XmlFunctionQt* shortcut)
{
    if (!shortcut || !mainWindow)
        return;
    for (QWidget* page : mainWindow->AssignmentPages())
        static_cast<AssignmentTab*>(page)->GetCard()->UpdateComboboxItemText(shortcut);
}

// The tree travels as a guarded pointer and the index as a persistent one:
// a refill or a closed tab before delivery leaves nothing to open.
void ExpandEditorTree(const QVariant& tree, const QVariant& index)
{
    QObject* object = tree.userType() == qMetaTypeId<QPointer<QObject>>() ? tree.value<QPointer<QObject>>().data()
                                                                           : nullptr;
    auto* editorTree = qobject_cast<FunctionEditorTreeWidget*>(object);
    const QModelIndex target = index.userType() == qMetaTypeId<QPersistentModelIndex>()
                                   ? QModelIndex(index.value<QPersistentModelIndex>())
                                   : QModelIndex();
    if (editorTree && target.isValid())
        editorTree->ExpandToIndex(target);
}

// The visual-interface pop-up. Only the pop-up that exists is ended: the
// pointer may name something else in tests of the routing.
void OpenVisualInterface(int key, int mask, int count, int sequence, const QString& keyText)
{
    auto* form = new VisualInterfaceForm;
    viFormDlg = form;
    form->FillForKey(key, mask, keyText);
    if (QWidget* host = QApplication::activeWindow())
        form->move(host->geometry().center() - QPoint(form->minimumWidth() / 2, form->minimumHeight() / 2));
    form->show();
    SetVisualInterfaceWindowHandle(platform::WindowForWidget(form));
    emit form->SetModeKeySignal(key, mask, count, sequence);
    form->repaint();
}

void RetargetVisualInterface(int key, int mask, int count, int sequence)
{
    if (VisualInterfaceForm* form = VisualInterfaceForm::Live()) {
        if (form == viFormDlg)
            emit form->SetModeKeySignal(key, mask, count, sequence);
    }
}

int VisualInterfaceKey()
{
    VisualInterfaceForm* form = VisualInterfaceForm::Live();
    return form && form == viFormDlg ? form->GetVkCode() : -1;
}

void CloseVisualInterface()
{
    VisualInterfaceForm* form = VisualInterfaceForm::Live();
    if (form && form == viFormDlg)
        form->TimerDestroy();
    viFormDlg = nullptr;
    SetVisualInterfaceWindowHandle(nullptr);
}

// The one row of a shortcut or profile in the manager lists.
void UpdateShortcutRow(XmlFunctionQt* shortcut)
{
    if (shortcut && mainWindow && mainWindow->GetShortCutsWidget())
        mainWindow->GetShortCutsWidget()->UpdateRow(shortcut);
}

void UpdateProfileRow(XmlProfileQt* profile)
{
    if (profile && mainWindow && mainWindow->GetProfilesListWidget())
        mainWindow->GetProfilesListWidget()->UpdateRow(profile);
}

// ---- name clashes -----------------------------------------------------------
// Documents whose clash is being resolved: the rename dialog runs a nested
// event loop, in which a second message about the same document must not
// start a second resolution.
QSet<XmlDocumentQt*> resolving;

template <typename Document>
XmlDocumentQt* OtherWithName(XmlDocumentQt* document, const QString& name, QVector<Document*>* list)
{
    for (Document* other : *list) {
        if (other != document && DocumentName(other) == name)
            return other;
    }
    return nullptr;
}

// Makes the document's name unique among the loaded documents of its kind,
// asking the user for a new one while it clashes. A refused question puts
// the old name back. Returns whether there was a clash.
template <typename Document>
bool ResolveNameClash(Document* document, const QString& oldName, int mode, QVector<Document*>* list,
                      const QString& question)
{
    if (!document || !list || resolving.contains(document))
        return false;
    if (!OtherWithName(document, DocumentName(document), list))
        return false;
    resolving.insert(document);
    for (Document* other : *list) {
        if (other != document && other->GetFileName() == document->GetFileName())
            document->SetFileName(GetUniqueFileName(document));
    }
    // The dialog's nested event loop may remove documents; the list is read
    // again after each answer, and a removed document ends the question.
    while (list->contains(document) && OtherWithName(document, DocumentName(document), list)) {
        auto* dialog = new RenameDlgQt(question, mode, document, nullptr, nullptr, QStringLiteral("copy"));
        const int result = dialog->exec();
        dialog->close();
        delete dialog;
        if (result != QDialog::Accepted) {
            // A name the document never had (none, or the "-1" of a message
            // without one) is not put back: the typed name stays.
            if (list->contains(document) && !oldName.isEmpty() && oldName != QStringLiteral("-1"))
                document->SetProperty(QStringLiteral("name"), oldName);
            break;
        }
    }
    resolving.remove(document);
    return true;
}

bool ResolveProfileClash(XmlProfileQt* profile, const QString& oldName)
{
    return ResolveNameClash(profile, oldName, eRenameProfile, Valdrune::GetProfilesList(),
                            QStringLiteral("The profile with same name already exists. Please rename this one"));
}

bool ResolveFunctionClash(XmlFunctionQt* shortcut, const QString& oldName)
{
    return ResolveNameClash(shortcut, oldName, eRenameFunction, Valdrune::GetFunctionsList(),
                            QStringLiteral("The function with same name already exists. Please rename this one"));
}

// ---- the cases that need more than one step ------------------------------------
void ShowVisualInterface(const EventWMWithParameters* e)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    if (!profile || !layout)
        return;
    const int count = e->value1.toInt();
    int key = e->value2.toInt();
    const int mask = e->value3.toInt();
    const int sequence = e->value4.toInt();
    if (key == 65535 && viFormDlg)
        key = VisualInterfaceKey();
    const int keyId = layout->GetKeyIdByVirt(key);
    if (keyId < 0)
        return;
    const QString functionId = profile->GetFunctionOfKey(keyId);
    const bool assigned = !functionId.isEmpty() && Valdrune::GetFunctionById(functionId);
    if (!assigned && !profile->HasVisualAssignment(keyId))
        return;
    if (!viFormDlg)
        OpenVisualInterface(key, mask, count, sequence, layout->GetKeyText(keyId));
    else
        RetargetVisualInterface(key, mask, count, sequence);
}

void ProfileChanged(const EventWMWithParameters* e)
{
    if (!mainWindow)
        return;
    const bool carriesProfile = !(e->value2.userType() == QMetaType::Int && e->value2.toInt() == -1) &&
                                e->value2.isValid() && !e->value2.isNull();
    XmlProfileQt* profile = carriesProfile ? ProfileArgument(e->value2) : nullptr;
    if (!carriesProfile) {
        MainWindowQt::ReInitViews(CurrentLayoutName(), eReInitProfile);
        return;
    }
    // A profile that is gone by now has nothing left to show.
    if (!profile)
        return;
    const QString oldName = e->value3.toString();
    if (profile->GetName() == oldName)
        return;
    ResolveProfileClash(profile, oldName);
    RefreshProfileCard(profile);
    UpdateProfileRow(profile);
}

void FunctionRenamed(const EventWMWithParameters* e)
{
    XmlFunctionQt* shortcut = ShortcutArgument(e->value2);
    if (!mainWindow || !shortcut)
        return;
    const QString oldName = e->value3.toString();
    if (shortcut->GetName() == oldName)
        return;
    const bool clash = ResolveFunctionClash(shortcut, oldName);
    // The dialog's event loop may have closed the window or removed the
    // shortcut.
    if (!mainWindow || !Valdrune::GetFunctionsList()->contains(shortcut))
        return;
    RefreshFunctionCard(shortcut);
    const QString id = shortcut->GetProperty(QStringLiteral("id"));
    if (clash && EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_LIST_CHANGED, QVariant(false), QVariant(id),
                                                    QVariant(-1), QVariant(-1));
    QTabWidget* tabs = mainWindow->GetMainTabWidget();
    if (tabs && tabs->count() > 3) {
        RefreshAssignmentCards(shortcut);
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_FUNCTION_NAME_CHANGED, QVariant(id),
                                                        QVariant(shortcut->GetName()), QVariant(-1), QVariant(-1));
    }
}

void DeleteObject(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QPointer<QObject>>()) {
        // Deleted only while it still exists.
        if (QObject* object = value.value<QPointer<QObject>>().data())
            delete object;
        return;
    }
    if (QObject* object = value.value<QObject*>())
        delete object;
}

} // namespace

bool RecipientEventQt::postDeleteObject(QObject* object)
{
    if (!object || !EnsureRecipient())
        return false;
    postEventWMWithParameters(WM_DELETE_OBJECT, QVariant::fromValue(QPointer<QObject>(object)), QVariant(-1),
                              QVariant(-1), QVariant(-1));
    return true;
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
        CloseVisualInterface();
        PexilKeyHandler(e->value2.toInt(), e->value1.toInt(), e->value3.toInt(), e->value4.toBool());
        break;
    case WM_SHOW_VISUAL_INTERFACE:
        ShowVisualInterface(e);
        break;
    case WM_TIMER_HIDE_VISUAL_INTERFACE_DLG:
        CloseVisualInterface();
        break;
    case WM_TIMER_DESTROY_VISUAL_INTERFACE:
        // Nothing posts it; the pop-up's own timer ends the pop-up.
        break;
    case WM_FUNCTION_ACTION_EDITED:
        // The row's edit reaches the document through the shortcut editor's
        // row operations; the assignment pages follow.
        MainWindowQt::ReInitSelectedFunctionTabs();
        break;
    case WM_FUNCTION_CHANGED: {
        const QDomNode element = e->value2.value<QDomNode>();
        FunctionChanged(e->value1.value<QMap<int, QString>>(), element,
                        e->value4.value<BelongFunctionsModelItems>());
        if (element.hasChildNodes() && mainWindow)
            SelectEditorPosition(e->value4);
        MainWindowQt::ReInitSelectedFunctionTabs();
        break;
    }
    case WM_ACTION_DROPPED:
        if (e->value4.canConvert<BelongFunctionsModelItems>())
            ActionDropped(e->value2.value<QMap<QString, QString>>(), e->value4.value<BelongFunctionsModelItems>());
        if (mainWindow) {
            SelectEditorPosition(e->value4);
            MainWindowQt::ReInitSelectedFunctionTabs();
        }
        break;
    case WM_INPUT_REMOVED:
    case WM_REINIT_VIEWS:
        MainWindowQt::ReInitViews(CurrentLayoutName(), eReInitFunctions);
        break;
    case WM_MACROS_FIXED:
        MainWindowQt::ReInitLists();
        break;
    case WM_SELECT_FUNCTION_INPUT:
        if (mainWindow)
            SelectEditorInput(e->value1.toString(), e->value2.toString(), e->value3.toInt(), e->value4.toInt());
        break;
    case WM_PROFILE_CHANGED:
        ProfileChanged(e);
        break;
    case WM_FUNCTION_NAME_CHANGED:
        MainWindowQt::RenameFunctionInViews(e->value1.toString(), e->value2.toString());
        break;
    case WM_PROFILE_IMPORTED:
        MainWindowQt::RebuildAssignmentTabs();
        break;
    case WM_WHEEL_EVENTS_CHANGED:
        MainWindowQt::ReInitViews(CurrentLayoutName(), eReInitWheelEvents);
        break;
    case WM_REINIT_SELECTED_FUNCTION_TABS:
        MainWindowQt::ReInitSelectedFunctionTabs();
        break;
    case WM_FUNCTION_LIST_CHANGED:
        if (!mainWindow)
            break;
        if (e->value1.toBool()) {
            if (ShortCutsWidget* list = mainWindow->GetShortCutsWidget())
                list->ReInitList();
        } else {
            UpdateShortcutRow(ShortcutArgument(e->value2));
        }
        break;
    case WM_FUNCTION_RENAMED:
        FunctionRenamed(e);
        break;
    case WM_FUNCTION_TREE_UPDATE:
        ExpandEditorTree(e->value1, e->value2);
        break;
    case WM_PROFILE_LIST_CHANGED:
        if (!mainWindow)
            break;
        if (e->value1.toBool()) {
            if (ProfilesListWidget* list = mainWindow->GetProfilesListWidget())
                list->ReInitList();
        } else {
            UpdateProfileRow(ProfileArgument(e->value2));
        }
        break;
    case WM_PROFILE_RENAME_CHECK:
        if (XmlProfileQt* profile = ProfileArgument(e->value2)) {
            if (profile->GetName() != e->value3.toString())
                ResolveProfileClash(profile, e->value3.toString());
        }
        break;
    case WM_FUNCTION_RENAME_CHECK:
        if (XmlFunctionQt* shortcut = ShortcutArgument(e->value2)) {
            if (shortcut->GetName() != e->value3.toString())
                ResolveFunctionClash(shortcut, e->value3.toString());
        }
        break;
    case WM_DELETE_OBJECT:
        DeleteObject(e->value1);
        break;
    default:
        // Codes without handling are ignored.
        break;
    }
}

// ---- edits of the shortcut editor's variant tree ---------------------------

bool RecipientEventQt::ActionDropped(const QMap<QString, QString>& texts, const BelongFunctionsModelItems& place)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    const QString group = texts.value(QStringLiteral("group"));
    if (!function || group.isEmpty() || place.press < 0)
        return false;
    function->DeleteAction(place.input, place.mode, place.selection, place.press, place.modifiers);
    ActionCellEdit edit;
    edit.column = ActionCellEdit::eColumnAction;
    edit.text = texts.value(QStringLiteral("action"));
    edit.group = group;
    edit.category = texts.value(QStringLiteral("category"));
    edit.place = place;
    if (edit.text.isEmpty()) {
        // Without an action text the variant keeps the group and category.
        if (!function->NewAction(place.input, place.mode, place.selection, place.press, place.modifiers, group))
            return false;
        if (!edit.category.isEmpty())
            function->SetActionCategory(place.input, place.mode, place.selection, place.press, place.modifiers,
                                        edit.category);
        return true;
    }
    return edit.Apply(function);
}

bool RecipientEventQt::FunctionChanged(const QMap<int, QString>& clip, const QDomNode& element,
                                       const BelongFunctionsModelItems& place)
{
    XmlFunctionQt* function = Valdrune::GetSelectedFunction();
    if (!function)
        return false;
    const QString& input = place.input;
    const QString& mode = place.mode;

    const bool variantRow =
        !element.hasChildNodes() || element.firstChild().nodeName() == FUNCTION_ELEMENT_VOICE_COMMAND;
    if (variantRow) {
        const QString group = clip.value(3);
        if (group.isEmpty())
            return false;
        const QString none = GetQString(17);
        function->DeleteAction(input, mode, place.selection, place.press, place.modifiers);
        if (group == none)
            return true;
        if (!function->NewAction(input, mode, place.selection, place.press, place.modifiers, group) ||
            !function->SetActionGroup(input, mode, place.selection, place.press, place.modifiers, group))
            return false;
        if (group == GetQString(48))
            return function->SetActionMaxScript(input, mode, place.selection, place.press, place.modifiers,
                                                clip.value(9));
        if (group == GetQString(18))
            return true;
        const QString category = clip.value(5);
        if (category.isEmpty() || category == none)
            return true;
        function->SetActionCategory(input, mode, place.selection, place.press, place.modifiers, category);
        const QString action = clip.value(7);
        if (action.isEmpty() || action == none)
            return true;
        // The copied variant takes the row's place with its own target.
        const bool added =
            function->AddAction(input, mode, place.selection, place.press, place.modifiers, element.cloneNode(true));
        ResolveFunctionAction(function, input, mode, place.selection, place.modifiers, place.press);
        return added;
    }

    // A copied block.
    if (place.selection < 0) {
        const bool pasted = function->PasteMode(input, mode, element);
        function->UpgradeDependent();
        return pasted;
    }
    if (place.modifiers < 0)
        return function->PasteSelection(input, mode, place.selection, element);
    function->DelSelectionModifier(input, mode, place.selection, place.modifiers);
    return function->PasteActions(input, mode, place.selection, place.modifiers, element);
}

} // namespace ValdruneQt
