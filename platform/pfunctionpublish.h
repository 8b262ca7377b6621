// Stand-in host SDK: function publishing. A plug-in describes an interface
// (its id, name, functions with their parameters, enumerations) with an
// FPInterfaceDesc; scripts call its functions by name and the host hands the
// call to the interface's dispatch by function id, with the arguments in an
// FPParams. Also the host's bounds-checked arrays and tables with their
// exceptions, and the parameter validators. Only what the plug-ins use is
// declared here.
//
// The script side (platform::CallPublishedFunction) is what the host's
// script engine does around a call: find the interface and the function by
// name, take positional and keyword arguments (keyword parameters are the
// ones with a default, which is filled in when a script leaves one out), map
// enum names, turn 1-based script indices into 0-based ones and back (inside
// tables too), undefined into null and back, copy by-reference values in and
// out, run the validators and turn the host's exceptions into script errors.
// UI thread only.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "pbox3.h"
#include "pmax.h"
#include "pplugin.h"
#include "pscene.h"

// ---- bounds-checked containers ------------------------------------------------
namespace MaxSDK::Util {

// Thrown by MaxSDK::Array for a position outside the array.
class OutOfRangeException : public std::exception {
public:
    const char* what() const noexcept override;
    const MCHAR* GetMessageText() const;
};

// Thrown by Tab for an element outside the table.
class TabOutOfRangeException : public std::exception {
public:
    // addr: the first-element address form (Tab::Addr) rather than operator[].
    explicit TabOutOfRangeException(bool addr = false) : m_addr(addr) {}
    const char* what() const noexcept override;
    const MCHAR* GetMessageText() const;

private:
    bool m_addr;
};

} // namespace MaxSDK::Util

namespace MaxSDK {

template <typename T>
class Array {
public:
    std::size_t length() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    void append(const T& item) { m_items.push_back(item); }
    void removeAll() { m_items.clear(); }
    T& operator[](std::size_t index)
    {
        if (index >= m_items.size())
            throw Util::OutOfRangeException();
        return m_items[index];
    }
    const T& operator[](std::size_t index) const
    {
        if (index >= m_items.size())
            throw Util::OutOfRangeException();
        return m_items[index];
    }

private:
    std::vector<T> m_items;
};

} // namespace MaxSDK

// The host's table. New elements are value-initialised (zero for numbers
// and pointers).
template <typename T>
class Tab {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    void ZeroCount() { m_items.clear(); }
    int SetCount(int count, BOOL resize = TRUE)
    {
        (void)resize;
        m_items.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return Count();
    }
    void Resize(int count)
    {
        if (count > 0)
            m_items.reserve(static_cast<std::size_t>(count));
    }
    // Appends num elements from items; returns the index of the first.
    int Append(int num, const T* items, int allocExtra = 0)
    {
        (void)allocExtra;
        const int first = Count();
        for (int k = 0; k < num; ++k)
            m_items.push_back(items[k]);
        return first;
    }
    T& operator[](INT_PTR index)
    {
        if (index < 0 || index >= Count())
            throw MaxSDK::Util::TabOutOfRangeException();
        return m_items[static_cast<std::size_t>(index)];
    }
    const T& operator[](INT_PTR index) const
    {
        if (index < 0 || index >= Count())
            throw MaxSDK::Util::TabOutOfRangeException();
        return m_items[static_cast<std::size_t>(index)];
    }
    T* Addr(INT_PTR index)
    {
        if (index < 0 || index >= Count())
            throw MaxSDK::Util::TabOutOfRangeException(true);
        return &m_items[static_cast<std::size_t>(index)];
    }

private:
    std::vector<T> m_items;
};

// ---- value types of published functions ----------------------------------------
// The host's type numbers (TYPE_FLOAT, TYPE_INT, TYPE_POINT3, TYPE_BOOL,
// TYPE_STRING, TYPE_VOID and TYPE_BITARRAY are in pmax.h).
enum : int {
    TYPE_INODE = 17,
    TYPE_REFTARG = 18,
    TYPE_INDEX = 19,
    TYPE_MATRIX3 = 20,
    TYPE_ENUM = 45,
    TYPE_RAY = 50,
    TYPE_MESH = 53,
    TYPE_HWND = 60,
    TYPE_VALUE = 64,
    TYPE_DWORD = 65,
    TYPE_BOX3 = 70,
    TYPE_TAB = 0x800,    // added to a type: a Tab of it
    TYPE_BY_REF = 0x1000, // added to a type: a pointer to the caller's value
};

constexpr int BaseValueType(int type)
{
    return type & ~(TYPE_TAB | TYPE_BY_REF);
}

using FunctionID = short;
using EnumID = short;
using FPStatus = int;
constexpr FPStatus FPS_OK = 1;
constexpr FPStatus FPS_NO_SUCH_FUNCTION = -1;
constexpr FunctionID FP_NO_FUNCTION = -1;

// Interface flags.
constexpr DWORD FP_CORE = 4;           // a core interface, reached by name
constexpr DWORD FP_STATIC_METHODS = 8; // a static interface: the descriptor is the interface
// Function flags.
constexpr DWORD FP_NO_REDRAW = 1;
// In/out marks of by-reference parameters (without one: in and out).
constexpr int FPP_IN_PARAM = 4;
constexpr int FPP_OUT_PARAM = 8;
constexpr int FPP_IN_OUT_PARAM = FPP_IN_PARAM | FPP_OUT_PARAM;

// Tags inside a function declaration (after a parameter's type) and the end
// of a descriptor's list.
enum class FPTag : unsigned {
    f_validator = 0xC0000401, // followed by an FPValidator*
    f_inOut = 0xC0000402,     // followed by FPP_IN_PARAM or FPP_OUT_PARAM
    f_keyArgDefault = 0xC0000403, // followed by the default value
    p_end = 0xC0000400,
};
constexpr FPTag f_validator = FPTag::f_validator;
constexpr FPTag f_inOut = FPTag::f_inOut;
constexpr FPTag f_keyArgDefault = FPTag::f_keyArgDefault;
constexpr FPTag p_end = FPTag::p_end;

class FPInterface;
class FPInterfaceDesc;

// The arguments of a call, by position, as the declared types.
class FPParams {
public:
    MaxSDK::Array<FPValue> params;
};

// Checks (and may replace) one argument before the call; a refusal sets
// message, which the host reports as the call's script error.
class FPValidator {
public:
    virtual ~FPValidator() = default;
    virtual bool Validate(FPInterface* fpi, FunctionID fid, int paramNum, FPValue& val, WStr& message) = 0;
};

struct FPParamDef {
    WStr internal_name;
    int description = 0;
    int type = TYPE_VOID;
    EnumID enumID = -1;
    FPValidator* validator = nullptr;
    int inOut = FPP_IN_OUT_PARAM; // by-reference parameters only
    bool keyArg = false;          // has a default: an optional keyword argument
    FPValue defaultValue;
};

struct FPFunctionDef {
    FunctionID ID = FP_NO_FUNCTION;
    WStr internal_name;
    int description = 0;
    int result_type = TYPE_VOID;
    EnumID enumID = -1;
    DWORD flags = 0;
    std::vector<FPParamDef> params;
};

struct FPEnum {
    EnumID ID = -1;
    std::vector<std::pair<WStr, int>> enumeration;
};

// One item of a declaration list: a number, a name, a validator, a tag or a
// default value.
using FPDeclItem = std::variant<int, unsigned, float, double, bool, const MCHAR*, FPValidator*, FPTag, std::nullptr_t>;

// The interface the host calls.
class FPInterface : public BaseInterface {
public:
    virtual FPInterfaceDesc* GetDesc() = 0;
    // Runs function fid with the arguments: the status of the dispatch.
    virtual FPStatus Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* params);

protected:
    virtual FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) = 0;
};

// The description of an interface; for a static interface (FP_STATIC_METHODS)
// or a core one (FP_CORE) the description is also the interface.
class FPInterfaceDesc : public FPInterface {
public:
    // id, internal name, description string id, class descriptor (null for a
    // core interface), flags, then optionally functions (each as for
    // AppendFunction) and the end tag p_end. Registers the interface with
    // the class descriptor and with the host's script engine.
    template <typename... Items>
    FPInterfaceDesc(Interface_ID id, const MCHAR* internalName, int descriptionId, ClassDesc* classDesc, DWORD flags,
                    Items... items)
        : ID(id), internal_name(internalName), description(descriptionId), cd(classDesc), flags(flags)
    {
        Declare(std::vector<FPDeclItem>{FPDeclItem(items)...}, true);
        Register();
    }
    ~FPInterfaceDesc() override;
    FPInterfaceDesc(const FPInterfaceDesc&) = delete;
    FPInterfaceDesc& operator=(const FPInterfaceDesc&) = delete;

    // id, internal name, description string id, result type (an enumeration
    // result: then its enum id), flags, parameter count, then per parameter:
    // internal name, description string id, type (an enumeration: then its
    // enum id), and optionally f_validator + validator, f_inOut + mark,
    // f_keyArgDefault + default value.
    template <typename... Items>
    void AppendFunction(int id, Items... items)
    {
        Declare(std::vector<FPDeclItem>{FPDeclItem(id), FPDeclItem(items)...}, false);
    }
    // id, count, then count pairs of name and value.
    template <typename... Items>
    void AppendEnum(int id, int count, Items... items)
    {
        AddEnum(id, count, std::vector<FPDeclItem>{FPDeclItem(items)...});
    }

    Interface_ID GetID() override { return ID; }
    FPInterfaceDesc* GetDesc() override { return this; }

    // Null when the interface has no such function or enumeration.
    FPFunctionDef* GetFunctionDef(FunctionID fid);
    FPFunctionDef* FindFunction(const MCHAR* name);
    FPEnum* GetEnum(EnumID id);

    Interface_ID ID;
    WStr internal_name;
    int description;
    ClassDesc* cd;
    DWORD flags;
    // In the order they were appended.
    Tab<FPFunctionDef*> functions;
    Tab<FPEnum*> enumerations;

private:
    void Declare(const std::vector<FPDeclItem>& items, bool fromConstructor);
    void AddEnum(int id, int count, const std::vector<FPDeclItem>& items);
    void Register();
    std::vector<std::unique_ptr<FPFunctionDef>> m_functionStore;
    std::vector<std::unique_ptr<FPEnum>> m_enumStore;
};

namespace platform {

// The interface of that name (compared ignoring case) that the script
// engine knows; with several of one name the newest. Null for none.
FPInterfaceDesc* FindPublishedInterface(const std::wstring& name);
// Every published interface, oldest first.
std::vector<FPInterfaceDesc*> PublishedInterfaces();

// A script's call of interfaceName.functionName: positional arguments in
// order (by-reference ones are written back after the call), keyword
// arguments by name. Returns false with the script error in error; result
// is then undefined. A function without a result gives undefined.
struct KeywordArgument {
    std::wstring name;
    FPValue value;
};
bool CallPublishedFunction(const std::wstring& interfaceName, const std::wstring& functionName,
                           std::vector<FPValue>& positional, std::vector<KeywordArgument>& keywords, FPValue& result,
                           std::wstring& error);
// The same once the interface and the function are known.
bool CallPublishedFunction(FPInterfaceDesc* desc, FPFunctionDef* function, std::vector<FPValue>& positional,
                           std::vector<KeywordArgument>& keywords, FPValue& result, std::wstring& error);

} // namespace platform
