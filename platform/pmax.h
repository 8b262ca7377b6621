// Stand-in for the host application's SDK: core interface and folders,
// notifications, debug output and the script listener, macros, actions,
// script execution and the undo hold. Only what the plug-ins call is
// declared here.
//
// Formats: DebugPrint and ListenerPrintf take wide printf formats with the
// host's convention: %s and %c take a wide string / wide character, %hs and
// %hc a narrow one; %ls and %lc are wide as well. Everything else is plain
// printf.
//
// Threads: AcceleratorsEnabled, DebugPrint and ListenerPrintf may be called
// from any thread; everything else belongs to the UI thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pwin.h"

using MCHAR = wchar_t;

// ---- host wide string ----------------------------------------------------
class WStr {
public:
    WStr() = default;
    WStr(const MCHAR* text) : m_text(text ? text : L"") {}
    WStr(const std::wstring& text) : m_text(text) {}

    const MCHAR* data() const { return m_text.c_str(); }
    int Length() const { return static_cast<int>(m_text.size()); }
    bool isNull() const { return m_text.empty(); }
    const std::wstring& str() const { return m_text; }
    // Lower-cases the text in place (Unicode case mapping) and returns it.
    WStr& toLower();
    // Plain comparison by character code.
    bool operator<(const WStr& other) const { return m_text < other.m_text; }
    bool operator==(const WStr& other) const { return m_text == other.m_text; }
    bool operator!=(const WStr& other) const { return m_text != other.m_text; }
    WStr& operator=(const MCHAR* text)
    {
        m_text = text ? text : L"";
        return *this;
    }

private:
    std::wstring m_text;
};

using TimeValue = int;

// Flag of RedrawViews: an ordinary redraw.
constexpr DWORD REDRAW_NORMAL = 2;

// Dialog procedure of a command-panel rollup page.
using RollupDialogProc = std::intptr_t (*)(HWND, UINT, WPARAM, LPARAM);

// Rollup category of the utilities panel's pages.
constexpr int ROLLUP_CAT_STANDARD = 4000;

struct HACCEL__;
using HACCEL = HACCEL__*;

class IActionManager;
class IMenuManager;
class IRollupWindow;
class ViewExp;

// ---- core interface ------------------------------------------------------
class Interface {
public:
    virtual ~Interface() = default;
    // The folder of a host directory id (19 UI, 20 install root, 27 user
    // macro scripts, 31 user data, 38 plug-in configuration, ...).
    // 19 and 20 end in a separator, the others do not. An unknown id gives "".
    virtual const MCHAR* GetDir(int which) = 0;

    // The host's main window.
    virtual HWND GetMAXHWnd() = 0;

    // The host's keyboard accelerators (its own hotkeys). On at start.
    virtual void EnableAccelerators() = 0;
    virtual void DisableAccelerators() = 0;
    // 1 while on, 0 while off.
    virtual BOOL AcceleratorsEnabled() = 0;

    // Adds a page to the command panel; the procedure gets the page's
    // initialisation message (0x0110, lParam = param) at once. Returns the
    // page's window handle.
    virtual HWND AddRollupPage(HINSTANCE module, int dialogId, RollupDialogProc proc, const MCHAR* title,
                               LPARAM param = 0, DWORD flags = 0, int category = ROLLUP_CAT_STANDARD) = 0;
    // Removes a page added before; its procedure gets the destroy message
    // (0x0002). Unknown handles are ignored.
    virtual void DeleteRollupPage(HWND page) = 0;

    virtual IActionManager* GetActionManager() = 0;
    virtual IMenuManager* GetMenuManager() = 0;

    // The current animation time, and viewport redraws.
    virtual TimeValue GetTime() = 0;
    virtual void ForceCompleteRedraw() = 0;
    virtual void RedrawViews(TimeValue t, DWORD flags = REDRAW_NORMAL) = 0;

    // The viewports (pviewport.h): the active one, and zoom extents of all
    // of them (doAll) or the active one, perspective views left alone with
    // skipPersp.
    virtual ViewExp& GetActiveViewExp();
    virtual void ViewportZoomExtents(BOOL doAll, BOOL skipPersp);

    // The command panel's rollup window (pmodstack.h); null while the
    // panel has none.
    IRollupWindow* GetCommandPanelRollup();
};

// Null while the host has no core interface (a test can switch it off).
Interface* GetCOREInterface();

// True when the path names an existing file, or an existing folder when
// allowDirectory is set.
bool DoesFileExist(const MCHAR* path, bool allowDirectory = true);

namespace MaxSDK::Util {
// Makes the module take its string resources from the host's language pack.
// The stand-in has one language; it records the module.
void UseLanguagePackLocale(HINSTANCE module);
} // namespace MaxSDK::Util

// ---- notifications -------------------------------------------------------
struct NotifyInfo {
    int intcode = 0;             // the notification code
    void* callParam = nullptr;   // what the broadcaster passed along
};

using NOTIFYPROC = void (*)(void* param, NotifyInfo* info);

// Registers (proc, param) for a code. A triple is held once: registering it
// again changes nothing. Returns 1 when it is registered afterwards, 0 for a
// null procedure.
int RegisterNotification(NOTIFYPROC proc, void* param, int code);
// Removes the triple. Returns 1 when it was registered, else 0.
int UnRegisterNotification(NOTIFYPROC proc, void* param, int code);
// Calls every procedure registered for the code, in registration order, with
// its own parameter and a record carrying the code. A triple removed during
// the broadcast is not called after its removal; one added during it is not
// called by it.
void BroadcastNotification(int code);
void BroadcastNotification(int code, void* callParam);

// ---- debug output and the script listener --------------------------------
void DebugPrint(const MCHAR* format, ...);
// Writes to the script listener (the current script output stream).
void ListenerPrintf(const MCHAR* format, ...);
void ListenerFlush();

// ---- script execution ----------------------------------------------------
// Value types, with the host's type numbers (the function-publishing types
// of pfunctionpublish.h follow the same numbering). The last three are this
// stand-in's script values and have no host number.
enum : int {
    TYPE_FLOAT = 0,
    TYPE_INT = 1,
    TYPE_POINT3 = 3,
    TYPE_BOOL = 4,
    TYPE_STRING = 8,
    TYPE_VOID = 46,            // no value: undefined
    TYPE_BITARRAY = 51,        // #{...}: the set indices, ascending, 1-based
    TYPE_NODE_PATH = 0x7001,   // a $Name node path (the name)
    TYPE_VALUE_ARRAY = 0x7002, // #(...)
    TYPE_NAME = 0x7003,        // a #name (the name)
    TYPE_SCRIPT_FUNCTION = 0x7004, // a function a script defined (fn name ... = ...), in owned
};

class FPValue {
public:
    int type = TYPE_VOID;
    int i = 0;
    float f = 0.0f;
    bool b = false;
    std::wstring s;              // TYPE_STRING, TYPE_NODE_PATH
    float p[3] = {0, 0, 0};      // TYPE_POINT3
    std::vector<FPValue> a;      // TYPE_VALUE_ARRAY
    std::vector<int> bits;       // TYPE_BITARRAY

    // Published calls (pfunctionpublish.h): the object of a pointer type, a
    // table or a by-reference value; isNull marks a string or pointer value
    // without an object (undefined in scripts); owned is what a value made
    // for the call owns, freed with the last copy of the value.
    void* ptr = nullptr;
    bool isNull = false;
    std::shared_ptr<void> owned;

    void Clear() { *this = FPValue(); }
    void LoadInt(int value) { Clear(); type = TYPE_INT; i = value; }
    void LoadFloat(float value) { Clear(); type = TYPE_FLOAT; f = value; }
    void LoadBool(bool value) { Clear(); type = TYPE_BOOL; b = value; }
    void LoadString(const MCHAR* value) { Clear(); type = TYPE_STRING; s = value ? value : L""; }
    void LoadPoint3(float x, float y, float z) { Clear(); type = TYPE_POINT3; p[0] = x; p[1] = y; p[2] = z; }
    void LoadArray(std::vector<FPValue> values) { Clear(); type = TYPE_VALUE_ARRAY; a = std::move(values); }
    void LoadBitArray(std::vector<int> indices);
    bool IsUndefined() const { return type == TYPE_VOID; }

    // The host's typed loads of published calls: integers, indices, enum
    // values, BOOL and DWORD go into i (BOOL also into b), floats into f; a
    // text is copied (null: a null string); a pointer is kept, not owned.
    void Load(int valueType, int value);
    void Load(int valueType, float value);
    void Load(int valueType, const MCHAR* text);
    void Load(int valueType, void* object);
    void Load(int valueType, std::nullptr_t);
    // A pointer value that owns its object.
    template <typename T>
    void LoadOwned(int valueType, std::unique_ptr<T> object)
    {
        Clear();
        type = valueType;
        isNull = object == nullptr;
        ptr = object.get();
        owned = std::shared_ptr<T>(std::move(object));
    }
    // The text of a string value; null for a null string.
    const MCHAR* Text() const { return isNull ? nullptr : s.c_str(); }
};

// Runs a script text. Returns false when it failed; the error goes to the
// listener unless quietErrors (then, with logQuietErrors, to the host's
// error log). The value of the last statement goes into result when given
// (undefined when the run failed).
bool ExecuteMAXScriptScript(const MCHAR* script, bool quietErrors = false, FPValue* result = nullptr,
                            bool logQuietErrors = true);

// ---- undo ----------------------------------------------------------------
class RestoreObj {
public:
    virtual ~RestoreObj() = default;
    // Puts back the state from before the change (isUndo is non-zero for a
    // user's undo).
    virtual void Restore(int isUndo) = 0;
    virtual void Redo() = 0;
    virtual int Size() { return 1; }
    // Called when the hold that holds it is accepted.
    virtual void EndHold() {}
    virtual void Description(WStr& text) { text = L"RestoreObj"; }
};

// The undo hold. Begin opens a hold; holds nest: an inner Accept, Cancel or
// End only closes its level and its records stay with the outer hold, whose
// own close decides. At the outermost level: Accept(label) records one undo
// entry named by the label (also when nothing was put) and clears the redo
// stack; Cancel restores the put records (newest first) and drops them; End
// drops them and records nothing. Accept, Cancel or End without a Begin do
// nothing (the stand-in counts them). Put outside a hold deletes the record.
// The hold owns every record put.
class Hold {
public:
    virtual ~Hold() = default;
    virtual void Begin() = 0;
    virtual void Accept(const MCHAR* name) = 0;
    virtual void Cancel() = 0;
    virtual void End() = 0;
    virtual void Put(RestoreObj* record) = 0;
    // Non-zero while a hold is open (and not during undo or redo).
    virtual int Holding() = 0;
    // A host command on the hold's undo list (pmax_services.h); 0 when the
    // command is refused.
    virtual INT_PTR Execute(int command, ULONG_PTR arg1 = 0, ULONG_PTR arg2 = 0, ULONG_PTR arg3 = 0);
};

extern Hold& theHold;

#include "pmax_actions.h"
