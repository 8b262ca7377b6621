// The one object on the UI thread that receives the work and the numbered
// messages that the hooks, the tap worker and the windows post.
#pragma once

#include <QDomNode>
#include <QEvent>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace ValdruneQt {

struct BelongFunctionsModelItems;

enum ExecuteKind {
    eExecuteMaxScript = 0,
    eExecuteMacroEntry = 1,
    eExecuteMacroId = 2,
    eExecuteActionItem = 3,
};

enum MessageCode {
    WM_FUNCTION_ACTION_EDITED = 3128,
    WM_FUNCTION_CHANGED = 3129,
    WM_INPUT_REMOVED = 3134,
    WM_MACROS_FIXED = 3135,
    WM_KEY_TAP = 3136,
    WM_SHOW_VISUAL_INTERFACE = 3144,
    WM_TIMER_HIDE_VISUAL_INTERFACE_DLG = 3150,
    WM_VISUAL_INTERFACE_TAP = 3151,
    WM_TIMER_DESTROY_VISUAL_INTERFACE = 3158,
    WM_SELECT_FUNCTION_INPUT = 3170,
    WM_REINIT_VIEWS = 3171,
    WM_PROFILE_CHANGED = 3172,
    WM_FUNCTION_NAME_CHANGED = 3173,
    WM_PROFILE_IMPORTED = 3174,
    WM_WHEEL_EVENTS_CHANGED = 3175,
    WM_REINIT_SELECTED_FUNCTION_TABS = 3176,
    WM_FUNCTION_LIST_CHANGED = 3177,
    WM_FUNCTION_RENAMED = 3178,
    WM_FUNCTION_TREE_UPDATE = 3179,
    WM_PROFILE_LIST_CHANGED = 3181,
    WM_PROFILE_RENAME_CHECK = 3182,
    WM_FUNCTION_RENAME_CHECK = 3183,
    WM_DELETE_OBJECT = 3187,
    WM_ACTION_DROPPED = 3189,
};

class EventHandlerExecute : public QEvent {
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1001);
    EventHandlerExecute(int kind, const QVariant& value, const QString& label)
        : QEvent(EventType), kind(kind), value(value), label(label)
    {
    }
    ~EventHandlerExecute() override;

    int kind;
    QVariant value;
    QString label;
};

class EventWMWithParameters : public QEvent {
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1002);
    EventWMWithParameters(int code, const QVariant& v1, const QVariant& v2, const QVariant& v3, const QVariant& v4)
        : QEvent(EventType), code(code), value1(v1), value2(v2), value3(v3), value4(v4)
    {
    }
    ~EventWMWithParameters() override;

    int code;
    QVariant value1;
    QVariant value2;
    QVariant value3;
    QVariant value4;
};

class RecipientEventQt : public QObject {
public:
    RecipientEventQt();
    ~RecipientEventQt() override;

    // Post to the recipient (any thread); callers call EnsureRecipient first.
    static void postEventHandlerExecute(int kind, const QVariant& value, const QString& label);
    static void postEventWMWithParameters(int code, const QVariant& v1 = QVariant(-1), const QVariant& v2 = QVariant(-1),
                                          const QVariant& v3 = QVariant(-1), const QVariant& v4 = QVariant(-1));
    // Posts WM_DELETE_OBJECT for the object as a guarded pointer: the
    // recipient deletes it only while it still exists. Creates the recipient
    // when needed; false without one (the object then stays).
    static bool postDeleteObject(QObject* object);

    // Applies an edit of the shortcut editor's variant tree to the selected
    // shortcut at the row's place. An element without children (or whose
    // first child is a voice phrase) is one variant: clip holds the row's
    // texts by column (3 group, 5 category, 7 action, 9 script id), and the
    // element, when the row names a host target, is that variant's copied
    // action. Any other element is a copied block: a mode (the place's
    // selection below 0), a selection (its modifiers below 0) or the
    // variants of one selection and mask. False when nothing was changed (no
    // selected shortcut, an empty row, a paste that failed).
    static bool FunctionChanged(const QMap<int, QString>& clip, const QDomNode& element,
                                const BelongFunctionsModelItems& place);

    // Makes a host action dropped on a tap row of the variant tree that
    // row's action in the selected shortcut: texts holds "group",
    // "category" and "action"; the target is looked up again by these
    // names. False when nothing was written (no shortcut, no group).
    static bool ActionDropped(const QMap<QString, QString>& texts, const BelongFunctionsModelItems& place);

    bool event(QEvent* e) override;

    void handleEventHandlerExecute(EventHandlerExecute* e);
    void handleWMWithParams(EventWMWithParameters* e);

protected:
    void customEvent(QEvent* e) override;
};

// Creates the recipient on first use and keeps it on the Qt application's
// thread. Returns whether it exists.
bool EnsureRecipient();
RecipientEventQt* Recipient();

} // namespace ValdruneQt

// WM_DELETE_OBJECT carries its object as a guarded pointer (or, as posted by
// older code, as a plain QObject pointer).
Q_DECLARE_METATYPE(QPointer<QObject>)
// WM_FUNCTION_CHANGED carries the edited element.
Q_DECLARE_METATYPE(QDomNode)
