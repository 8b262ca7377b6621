// Function publishing of the stand-in host: interface descriptors, the
// registry the script engine finds them in, and the script side of a call.
#include "pfunctionpublish.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <stdexcept>

#include "pmax_script.h"
#include "pscene.h"

// ---- exceptions ------------------------------------------------------------------
namespace MaxSDK::Util {

const char* OutOfRangeException::what() const noexcept
{
    return "Argument index out of bounds, passed into a MaxSDK::Array::operator[]";
}

const MCHAR* OutOfRangeException::GetMessageText() const
{
    return L"Argument index out of bounds, passed into a MaxSDK::Array::operator[]";
}

const char* TabOutOfRangeException::what() const noexcept
{
    return m_addr ? "Invalid index passed into a Max SDK Tab::Addr(const INT_PTR i)"
                  : "Invalid index passed into a Max SDK Tab::operator[]";
}

const MCHAR* TabOutOfRangeException::GetMessageText() const
{
    return m_addr ? L"Invalid index passed into a Max SDK Tab::Addr(const INT_PTR i)"
                  : L"Invalid index passed into a Max SDK Tab::operator[]";
}

} // namespace MaxSDK::Util

// ---- typed loads -------------------------------------------------------------------
void FPValue::Load(int valueType, int value)
{
    // The five overloads here clear first, so that nothing of an earlier value, such as its null
    // mark or its object, is left beside the new one.
    Clear();
    type = valueType;
    i = value;
    // Both fields are filled, so a value loaded as TYPE_BOOL can be read as i or b: 5 gives i 5
    // and b true.
    b = value != 0;
}

void FPValue::Load(int valueType, float value)
{
    Clear();
    type = valueType;
    f = value;
}

void FPValue::Load(int valueType, const MCHAR* text)
{
    Clear();
    type = valueType;
    // Null text is marked and s is left alone, because a std::wstring cannot be assigned from a
    // null pointer.
    isNull = text == nullptr;
    if (text)
        s = text;
}

// Stores the pointer without taking ownership; LoadOwned is the call used for objects made during
// a conversion. The object has to outlive the value.
void FPValue::Load(int valueType, void* object)
{
    Clear();
    type = valueType;
    ptr = object;
    isNull = object == nullptr;
}

// A separate overload, because a literal nullptr converts equally well to the text pointer and the
// object pointer, which would make the call ambiguous.
void FPValue::Load(int valueType, std::nullptr_t)
{
    Clear();
    type = valueType;
    isNull = true;
}

// ---- class descriptors' interface lists ----------------------------------------------
FPInterface* ClassDesc::GetInterfaceAt(int index) const
{
    // The range is tested on the signed index before the cast, since -1 as std::size_t would be a
    // huge number.
    return index >= 0 && index < NumInterfaces() ? m_interfaces[static_cast<std::size_t>(index)] : nullptr;
}

FPInterface* ClassDesc::GetInterface(const Interface_ID& id) const
{
    for (FPInterface* fpi : m_interfaces) {
        if (fpi->GetID() == id)
            return fpi;
    }
    return nullptr;
}

void ClassDesc::AddInterface(FPInterface* fpi)
{
    if (fpi && std::find(m_interfaces.begin(), m_interfaces.end(), fpi) == m_interfaces.end())
        m_interfaces.push_back(fpi);
}

void ClassDesc::RemoveInterface(FPInterface* fpi)
{
    m_interfaces.erase(std::remove(m_interfaces.begin(), m_interfaces.end(), fpi), m_interfaces.end());
}

// ---- the registry ----------------------------------------------------------------------
namespace {

// Created on first use, so a descriptor that registers during static initialisation finds it ready
// whatever the order of the source files; never destroyed, because descriptors lock it in their
// destructors.
std::mutex& RegistryMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Oldest first; guarded by RegistryMutex(). Never destroyed, so that
// descriptors of modules unloaded at exit can still take themselves out.
std::vector<FPInterfaceDesc*>& Registry()
{
    static auto* registry = new std::vector<FPInterfaceDesc*>;
    return *registry;
}

// Compares without regard to case; both strings must be null-terminated. When one ends first, its
// 0 differs from the other's character and the loop stops, so "Get" and "GetAll" are unequal and
// neither is read past its end.
bool SameName(const wchar_t* a, const wchar_t* b)
{
    for (;; ++a, ++b) {
        if (std::towlower(wint_t(*a)) != std::towlower(wint_t(*b)))
            return false;
        if (!*a)
            return true;
    }
}

[[noreturn]] void BadDeclaration(const char* why)
{
    throw std::invalid_argument(std::string("function-publishing declaration: ") + why);
}

// Reads one number at k and moves k past it; callers depend on this to walk the list in order.
// Unsigned values are cast to int, and a boolean becomes 1 or 0. A list that has ended or holds
// another type here throws.
int AsInt(const std::vector<FPDeclItem>& items, std::size_t& k)
{
    if (k >= items.size())
        BadDeclaration("the list ends too early");
    const FPDeclItem& item = items[k++];
    if (const int* v = std::get_if<int>(&item))
        return *v;
    if (const unsigned* v = std::get_if<unsigned>(&item))
        return static_cast<int>(*v);
    if (const bool* v = std::get_if<bool>(&item))
        return *v ? 1 : 0;
    BadDeclaration("a number was expected");
}

const MCHAR* AsText(const std::vector<FPDeclItem>& items, std::size_t& k)
{
    if (k >= items.size())
        BadDeclaration("the list ends too early");
    const FPDeclItem& item = items[k++];
    if (const MCHAR* const* v = std::get_if<const MCHAR*>(&item))
        return *v;
    BadDeclaration("a name was expected");
}

// Looks without advancing k, so a caller can test for a tag and still read the item afterwards.
// Past the end it answers false.
bool IsTag(const std::vector<FPDeclItem>& items, std::size_t k, FPTag* tag = nullptr)
{
    if (k >= items.size())
        return false;
    const FPTag* t = std::get_if<FPTag>(&items[k]);
    if (t && tag)
        *tag = *t;
    return t != nullptr;
}

// A declared default as a value of the parameter's type.
FPValue DefaultValue(int type, const FPDeclItem& item)
{
    FPValue value;
    const int base = BaseValueType(type);
    // Tables and by-reference parameters take null as their only default, and null is accepted for
    // the other types too, before the switch looks at the base type.
    if ((type & (TYPE_TAB | TYPE_BY_REF)) || std::holds_alternative<std::nullptr_t>(item)) {
        if (!std::holds_alternative<std::nullptr_t>(item))
            BadDeclaration("a table or by-reference default must be null");
        value.Load(type, nullptr);
        return value;
    }
    switch (base) {
    // A float default may be written as float, double or int, so 1.0f, 1.0 and 1 all load 1.0; the
    // integer types below refuse a float or double.
    case TYPE_FLOAT:
        if (const float* v = std::get_if<float>(&item))
            value.Load(type, *v);
        else if (const double* d = std::get_if<double>(&item))
            value.Load(type, static_cast<float>(*d));
        else if (const int* n = std::get_if<int>(&item))
            value.Load(type, static_cast<float>(*n));
        else
            BadDeclaration("a float default was expected");
        return value;
    case TYPE_INT:
    case TYPE_INDEX:
    case TYPE_ENUM:
    case TYPE_DWORD:
    case TYPE_BOOL:
        if (const int* v = std::get_if<int>(&item))
            value.Load(type, *v);
        else if (const unsigned* u = std::get_if<unsigned>(&item))
            value.Load(type, static_cast<int>(*u));
        else if (const bool* b = std::get_if<bool>(&item))
            value.Load(type, *b ? 1 : 0);
        else
            BadDeclaration("a number default was expected");
        return value;
    case TYPE_STRING:
        if (const MCHAR* const* t = std::get_if<const MCHAR*>(&item))
            value.Load(type, *t);
        else
            BadDeclaration("a text default was expected");
        return value;
    default:
        BadDeclaration("no default of this type can be declared");
    }
}

} // namespace

FPStatus FPInterface::Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* params)
{
    FPParams none;
    return _dispatch_fn(fid, t, result, params ? params : &none);
}

// Takes the descriptor out of both lists that hold its raw pointer: the class descriptor's and the
// registry. A class descriptor that is set must therefore still exist here. The lock covers just
// the registry.
FPInterfaceDesc::~FPInterfaceDesc()
{
    if (cd)
        cd->RemoveInterface(this);
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& registry = Registry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

// Appends without looking for an equal name: FindPublishedInterface searches from the back, so the
// newest registration of a name is the one found.
void FPInterfaceDesc::Register()
{
    if (cd)
        cd->AddInterface(this);
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().push_back(this);
}

// Parses a flat declaration list. A function is id, name, description, result type, an enum id if
// the result is an enumeration, flags and parameter count, followed by its parameters: name,
// description, type, an enum id if needed, then optional tags with their values. A wrong item
// inside a function throws before that function is stored.
void FPInterfaceDesc::Declare(const std::vector<FPDeclItem>& items, bool fromConstructor)
{
    std::size_t k = 0;
    while (k < items.size()) {
        FPTag tag{};
        // Where a function would start, p_end closes the list; another tag here has no parameter
        // to belong to.
        if (IsTag(items, k, &tag)) {
            if (tag != FPTag::p_end)
                BadDeclaration("a tag outside a parameter");
            break;
        }
        auto def = std::make_unique<FPFunctionDef>();
        def->ID = static_cast<FunctionID>(AsInt(items, k));
        def->internal_name = AsText(items, k);
        def->description = AsInt(items, k);
        def->result_type = AsInt(items, k);
        if (BaseValueType(def->result_type) == TYPE_ENUM)
            def->enumID = static_cast<EnumID>(AsInt(items, k));
        def->flags = static_cast<DWORD>(AsInt(items, k));
        const int count = AsInt(items, k);
        for (int p = 0; p < count; ++p) {
            FPParamDef param;
            param.internal_name = AsText(items, k);
            param.description = AsInt(items, k);
            param.type = AsInt(items, k);
            if (BaseValueType(param.type) == TYPE_ENUM)
                param.enumID = static_cast<EnumID>(AsInt(items, k));
            FPTag t{};
            // Tags repeat until p_end or an untagged item, which is the next parameter's name or
            // the next function's id. p_end is left unread for the outer loop.
            while (IsTag(items, k, &t) && t != FPTag::p_end) {
                ++k;
                if (k >= items.size())
                    BadDeclaration("a tag without its value");
                if (t == FPTag::f_validator) {
                    FPValidator* const* v = std::get_if<FPValidator*>(&items[k]);
                    if (!v)
                        BadDeclaration("a validator was expected");
                    param.validator = *v;
                    ++k;
                } else if (t == FPTag::f_inOut) {
                    param.inOut = AsInt(items, k);
                } else {
                    // Any other tag is taken as a default, and having one turns the parameter into
                    // a keyword argument that a call may leave out.
                    param.keyArg = true;
                    param.defaultValue = DefaultValue(param.type, items[k]);
                    ++k;
                }
            }
            def->params.push_back(std::move(param));
        }
        // The raw pointer is taken before the move empties def. m_functionStore owns the
        // definition and functions lists it; the definition keeps its address when the store
        // grows.
        FPFunctionDef* raw = def.get();
        m_functionStore.push_back(std::move(def));
        functions.Append(1, &raw);
        if (!fromConstructor) {
            // AppendFunction supplies one function, so after it only the end of the list or p_end
            // may follow.
            if (k < items.size() && !(IsTag(items, k, &tag) && tag == FPTag::p_end))
                BadDeclaration("more than one function in AppendFunction");
            break;
        }
    }
}

// Reads count pairs of name and number, so two entries consume four items. The order is kept: when
// two names share a number, ScalarOut reports the first.
void FPInterfaceDesc::AddEnum(int id, int count, const std::vector<FPDeclItem>& items)
{
    auto def = std::make_unique<FPEnum>();
    def->ID = static_cast<EnumID>(id);
    std::size_t k = 0;
    for (int n = 0; n < count; ++n) {
        const MCHAR* name = AsText(items, k);
        const int value = AsInt(items, k);
        def->enumeration.emplace_back(WStr(name), value);
    }
    FPEnum* raw = def.get();
    m_enumStore.push_back(std::move(def));
    enumerations.Append(1, &raw);
}

FPFunctionDef* FPInterfaceDesc::GetFunctionDef(FunctionID fid)
{
    for (const auto& def : m_functionStore) {
        if (def->ID == fid)
            return def.get();
    }
    return nullptr;
}

FPFunctionDef* FPInterfaceDesc::FindFunction(const MCHAR* name)
{
    if (!name)
        return nullptr;
    for (const auto& def : m_functionStore) {
        if (SameName(def->internal_name.data(), name))
            return def.get();
    }
    return nullptr;
}

// Null for an unknown id; the conversions then have no names to match, so an enumeration argument
// fails and an enumeration result comes back as a number.
FPEnum* FPInterfaceDesc::GetEnum(EnumID id)
{
    for (const auto& def : m_enumStore) {
        if (def->ID == id)
            return def.get();
    }
    return nullptr;
}

// ---- the script side of a call -------------------------------------------------------------
namespace {

const wchar_t* TypeName(int base)
{
    switch (base) {
    case TYPE_FLOAT: return L"Float";
    case TYPE_INT: return L"Integer";
    case TYPE_POINT3: return L"Point3";
    case TYPE_BOOL: return L"BooleanClass";
    case TYPE_STRING: return L"String";
    case TYPE_INODE: return L"MAXNode";
    case TYPE_REFTARG: return L"MAXWrapper";
    case TYPE_INDEX: return L"Integer";
    case TYPE_MATRIX3: return L"Matrix3";
    case TYPE_ENUM: return L"Name";
    case TYPE_RAY: return L"Ray";
    case TYPE_BITARRAY: return L"BitArray";
    case TYPE_MESH: return L"TriMesh";
    case TYPE_HWND: return L"HWND";
    case TYPE_DWORD: return L"Integer";
    case TYPE_BOX3: return L"Box3";
    default: return L"Value";
    }
}

bool CannotConvert(const FPValue& script, int base, std::wstring& error)
{
    error = L"Unable to convert: " + platform::FormatScriptValue(script) + L" to type: " + TypeName(base);
    return false;
}

// These types travel in the i field of FPValue, which is why tables of them share a Tab of int and
// by-reference ones share RefStorage::n.
bool IsIntFamily(int base)
{
    return base == TYPE_INT || base == TYPE_INDEX || base == TYPE_ENUM || base == TYPE_DWORD || base == TYPE_BOOL;
}

// One script value as a plain value of a base type: numbers and texts by
// value, objects by pointer (owned by out when made for the call).
bool ScalarIn(int base, FPEnum* enumDef, FPValue& script, FPValue& out, std::wstring& error)
{
    // TYPE_VOID is the script's undefined. Object types and texts take it as null; numbers,
    // booleans, enumerations and points refuse it.
    const bool undefined = script.type == TYPE_VOID;
    switch (base) {
    case TYPE_INT:
    case TYPE_DWORD:
    case TYPE_INDEX: {
        // A float is cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
        int n = 0;
        if (script.type == TYPE_INT)
            n = script.i;
        else if (script.type == TYPE_FLOAT)
            n = static_cast<int>(script.f);
        else
            return CannotConvert(script, base, error);
        // Scripts count from 1 and functions from 0: index 3 arrives as 2. ScalarOut adds the 1
        // back.
        out.Load(base, base == TYPE_INDEX ? n - 1 : n);
        return true;
    }
    case TYPE_FLOAT:
        if (script.type == TYPE_INT)
            out.Load(base, static_cast<float>(script.i));
        else if (script.type == TYPE_FLOAT)
            out.Load(base, script.f);
        else
            return CannotConvert(script, base, error);
        return true;
    case TYPE_BOOL:
        // Numbers are not taken as booleans: 1 is refused, true is accepted.
        if (script.type != TYPE_BOOL)
            return CannotConvert(script, base, error);
        out.Load(base, script.b ? 1 : 0);
        return true;
    case TYPE_ENUM: {
        if (script.type == TYPE_NAME && enumDef) {
            for (const auto& [name, value] : enumDef->enumeration) {
                if (SameName(name.data(), script.s.c_str())) {
                    out.Load(base, value);
                    return true;
                }
            }
        }
        std::wstring names;
        if (enumDef) {
            for (const auto& entry : enumDef->enumeration)
                names += (names.empty() ? L"#" : L", #") + entry.first.str();
        }
        error = L"Unable to convert: " + platform::FormatScriptValue(script) + L" to type: Name (one of " + names +
                L")";
        return false;
    }
    case TYPE_STRING:
        if (undefined)
            out.Load(base, nullptr);
        else if (script.type == TYPE_STRING)
            out.Load(base, script.s.c_str());
        else
            return CannotConvert(script, base, error);
        return true;
    case TYPE_INODE:
    case TYPE_REFTARG: {
        if (script.type == TYPE_REFTARG) {
            // An object a script holds (a base object, a modifier, what a
            // call returned).
            auto* target = static_cast<ReferenceTarget*>(script.ptr);
            if (base == TYPE_INODE) {
                // An object is accepted as a node when it hands one out through GetInterface. An
                // object that is no node is refused, but a null target passes as a null node.
                INode* node = target ? dynamic_cast<INode*>(target->GetInterface(NODE_INTERFACE)) : nullptr;
                if (target && !node)
                    return CannotConvert(script, base, error);
                out.Load(base, static_cast<void*>(node));
            } else {
                out.Load(base, static_cast<void*>(target));
            }
            return true;
        }
        if (!undefined && script.type != TYPE_NODE_PATH)
            return CannotConvert(script, base, error);
        // $Name of no node is undefined, as in the host's scripts.
        INode* node = undefined ? nullptr : GetINodeByName(GetCOREInterface(), script.s.c_str());
        // For TYPE_REFTARG the node is converted to ReferenceTarget before it becomes a void
        // pointer, because readers cast that pointer back to ReferenceTarget and the two addresses
        // may differ under inheritance.
        if (base == TYPE_INODE)
            out.Load(base, static_cast<void*>(node));
        else
            out.Load(base, static_cast<void*>(static_cast<ReferenceTarget*>(node)));
        return true;
    }
    case TYPE_POINT3: {
        if (script.type != TYPE_POINT3)
            return CannotConvert(script, base, error);
        // The function gets a pointer to a Point3 owned by out; the coordinates are also kept in
        // p, which ScalarOut reads when a value has no pointer.
        out.LoadOwned(base, std::make_unique<Point3>(script.p[0], script.p[1], script.p[2]));
        std::copy(script.p, script.p + 3, out.p);
        return true;
    }
    case TYPE_BITARRAY: {
        if (undefined) {
            out.Load(base, nullptr);
            return true;
        }
        if (script.type != TYPE_BITARRAY)
            return CannotConvert(script, base, error);
        // The last index sets the size, so bits must be in ascending order: 2 and 5 make a set of
        // size 5 with bits 1 and 4 on.
        auto set = std::make_unique<BitArray>(script.bits.empty() ? 0 : script.bits.back());
        for (int index : script.bits)
            set->Set(index - 1);
        out.LoadOwned(base, std::move(set));
        return true;
    }
    case TYPE_HWND:
        if (undefined)
            out.Load(base, nullptr);
        else if (script.type == TYPE_INT)
            out.Load(base, reinterpret_cast<void*>(static_cast<std::intptr_t>(script.i)));
        else
            return CannotConvert(script, base, error);
        return true;
    case TYPE_VALUE:
        // Passes the address of the script's own value, not a copy, so that value has to stay in
        // place until the call is over.
        out.Load(base, static_cast<void*>(&script));
        return true;
    case TYPE_MESH:
        // A mesh value: the script's own mesh, changed in place.
        if (undefined) {
            out.Load(base, nullptr);
            return true;
        }
        if (script.type != TYPE_MESH)
            return CannotConvert(script, base, error);
        out.Load(base, script.ptr);
        return true;
    case TYPE_MATRIX3:
    case TYPE_BOX3:
    case TYPE_RAY: {
        // Rows of a matrix (four points), corners of a box (two), position
        // and direction of a ray (two).
        if (undefined) {
            out.Load(base, nullptr);
            return true;
        }
        const std::size_t points = base == TYPE_MATRIX3 ? 4 : 2;
        // The count is checked before the elements are read, so a[k] stays in range; one element
        // that is no point rejects the whole value.
        bool shaped = script.type == base && script.a.size() == points;
        for (std::size_t k = 0; shaped && k < points; ++k)
            shaped = script.a[k].type == TYPE_POINT3;
        if (!shaped)
            return CannotConvert(script, base, error);
        auto at = [&script](std::size_t k) { return Point3(script.a[k].p[0], script.a[k].p[1], script.a[k].p[2]); };
        if (base == TYPE_MATRIX3) {
            out.LoadOwned(base, std::make_unique<Matrix3>(at(0), at(1), at(2), at(3)));
        } else if (base == TYPE_BOX3) {
            out.LoadOwned(base, std::make_unique<Box3>(at(0), at(1)));
        } else {
            auto ray = std::make_unique<Ray>();
            ray->p = at(0);
            ray->dir = at(1);
            out.LoadOwned(base, std::move(ray));
        }
        return true;
    }
    default:
        if (undefined) {
            out.Load(base, nullptr);
            return true;
        }
        return CannotConvert(script, base, error);
    }
}

// A plain value of a base type back into its script form.
void ScalarOut(int base, FPEnum* enumDef, const FPValue& fp, FPValue& script)
{
    switch (base) {
    case TYPE_INT:
    case TYPE_DWORD:
        script.LoadInt(fp.i);
        return;
    case TYPE_INDEX:
        script.LoadInt(fp.i + 1);
        return;
    case TYPE_FLOAT:
        script.LoadFloat(fp.f);
        return;
    case TYPE_BOOL:
        // Either field may carry the truth value, depending on how the value was loaded.
        script.LoadBool(fp.i != 0 || fp.b);
        return;
    case TYPE_ENUM:
        if (enumDef) {
            for (const auto& [name, value] : enumDef->enumeration) {
                // The first entry with the number gives the name; a number outside the enumeration
                // goes out as an integer after the loop.
                if (value == fp.i) {
                    script.Clear();
                    script.type = TYPE_NAME;
                    script.s = name.str();
                    return;
                }
            }
        }
        script.LoadInt(fp.i);
        return;
    case TYPE_STRING:
        if (fp.isNull)
            script.Clear();
        else
            script.LoadString(fp.s.c_str());
        return;
    case TYPE_POINT3:
        // A pointer is preferred, then an explicit null gives undefined, and otherwise the
        // coordinates stored in the value itself are used.
        if (fp.ptr) {
            const Point3& p = *static_cast<const Point3*>(fp.ptr);
            script.LoadPoint3(p.x, p.y, p.z);
        } else if (fp.isNull) {
            script.Clear();
        } else {
            script.LoadPoint3(fp.p[0], fp.p[1], fp.p[2]);
        }
        return;
    case TYPE_BITARRAY: {
        if (!fp.ptr) {
            script.Clear();
            return;
        }
        const BitArray& set = *static_cast<const BitArray*>(fp.ptr);
        std::vector<int> indices;
        // Collected in ascending order, which ScalarIn needs to size the set when the value comes
        // back: bits 0 and 3 become 1 and 4.
        for (int k = 0; k < set.GetSize(); ++k) {
            if (set[k])
                indices.push_back(k + 1);
        }
        script.LoadBitArray(std::move(indices));
        return;
    }
    case TYPE_INODE:
    case TYPE_REFTARG: {
        // A node goes to the script as a path with its name, not as a pointer, so a later use
        // looks it up again. A TYPE_REFTARG value is asked through GetInterface whether it is a
        // node.
        INode* node = nullptr;
        if (base == TYPE_INODE)
            node = static_cast<INode*>(fp.ptr);
        else if (fp.ptr)
            node = dynamic_cast<INode*>(static_cast<ReferenceTarget*>(fp.ptr)->GetInterface(NODE_INTERFACE));
        script.Clear();
        if (node) {
            script.type = TYPE_NODE_PATH;
            script.s = node->GetName();
        } else if (base == TYPE_REFTARG && fp.ptr) {
            // Any other object: the script holds it as it is.
            script.type = TYPE_REFTARG;
            script.ptr = fp.ptr;
            // Sharing the owner keeps an object made for the result alive after the call's own
            // values are freed.
            script.owned = fp.owned;
        }
        return;
    }
    case TYPE_MESH:
        script.Clear();
        if (fp.ptr) {
            script.type = TYPE_MESH;
            script.ptr = fp.ptr;
            script.owned = fp.owned;
        }
        return;
    case TYPE_HWND:
        script.LoadInt(static_cast<int>(reinterpret_cast<std::intptr_t>(fp.ptr)));
        return;
    case TYPE_VALUE:
        if (fp.ptr)
            script = *static_cast<const FPValue*>(fp.ptr);
        else
            script.Clear();
        return;
    case TYPE_MATRIX3: {
        script.Clear();
        if (!fp.ptr)
            return;
        const Matrix3& m = *static_cast<const Matrix3*>(fp.ptr);
        std::vector<FPValue> rows(4);
        for (int k = 0; k < 4; ++k)
            rows[static_cast<std::size_t>(k)].LoadPoint3(m.GetRow(k).x, m.GetRow(k).y, m.GetRow(k).z);
        script.LoadArray(std::move(rows));
        // Set after LoadArray, so that the four points carry the matrix type; this is the shape
        // ScalarIn takes back.
        script.type = TYPE_MATRIX3;
        return;
    }
    case TYPE_BOX3: {
        script.Clear();
        if (!fp.ptr)
            return;
        const Box3& box = *static_cast<const Box3*>(fp.ptr);
        std::vector<FPValue> corners(2);
        corners[0].LoadPoint3(box.pmin.x, box.pmin.y, box.pmin.z);
        corners[1].LoadPoint3(box.pmax.x, box.pmax.y, box.pmax.z);
        script.LoadArray(std::move(corners));
        script.type = TYPE_BOX3;
        return;
    }
    default:
        script.Clear(); // no script form in the stand-in
        return;
    }
}

// Tables: the Tab of the base type and what its elements point into.
template <typename T>
struct TableHolder {
    // What the function gets a pointer to; its elements may point into items, so both are kept in
    // one shared object.
    Tab<T> tab;
    std::vector<FPValue> items; // the converted elements (own their objects)
};

// Converts a script array in two passes: first each element through ScalarIn, then get takes from
// each the element type of the Tab. Nothing is written to out until both are done, so a failed
// element leaves out as it was.
template <typename T, typename Get>
bool MakeTable(int type, int base, FPEnum* enumDef, FPValue& script, FPValue& out, std::wstring& error, Get get)
{
    auto holder = std::make_shared<TableHolder<T>>();
    // Sized once before the conversion, since table elements may hold addresses inside these
    // values, and growing the vector would move them.
    holder->items.resize(script.a.size());
    for (std::size_t k = 0; k < script.a.size(); ++k) {
        if (!ScalarIn(base, enumDef, script.a[k], holder->items[k], error))
            return false;
    }
    for (FPValue& item : holder->items) {
        T element = get(item);
        holder->tab.Append(1, &element);
    }
    out.Clear();
    out.type = type;
    // ptr aims at the table inside the holder and owned keeps the holder, so the table lives as
    // long as out or a copy of it does.
    out.ptr = &holder->tab;
    out.owned = holder;
    return true;
}

bool TableIn(int type, FPEnum* enumDef, FPValue& script, FPValue& out, std::wstring& error)
{
    const int base = BaseValueType(type);
    // The table itself is typed without the by-reference flag, because ByRefIn uses this function
    // to build the table its argument refers to.
    const int tabType = type & ~TYPE_BY_REF;
    // Undefined means no table: the function gets a null pointer, whereas an empty array gives it
    // a Tab with no elements.
    if (script.type == TYPE_VOID) {
        out.Load(tabType, nullptr);
        return true;
    }
    if (script.type != TYPE_VALUE_ARRAY) {
        error = L"Unable to convert: " + platform::FormatScriptValue(script) + L" to type: Array";
        return false;
    }
    // The element is read after ScalarIn, so index tables hold numbers counted from 0: an array of
    // 1 and 4 arrives as 0 and 3.
    if (IsIntFamily(base))
        return MakeTable<int>(tabType, base, enumDef, script, out, error, [](FPValue& v) { return v.i; });
    switch (base) {
    case TYPE_FLOAT:
        return MakeTable<float>(tabType, base, enumDef, script, out, error, [](FPValue& v) { return v.f; });
    case TYPE_POINT3:
        return MakeTable<Point3>(tabType, base, enumDef, script, out, error,
                                 [](FPValue& v) { return *static_cast<Point3*>(v.ptr); });
    case TYPE_STRING:
        return MakeTable<const MCHAR*>(tabType, base, enumDef, script, out, error,
                                       [](FPValue& v) { return v.Text(); });
    case TYPE_INODE:
        return MakeTable<INode*>(tabType, base, enumDef, script, out, error,
                                 [](FPValue& v) { return static_cast<INode*>(v.ptr); });
    case TYPE_REFTARG:
        return MakeTable<ReferenceTarget*>(tabType, base, enumDef, script, out, error,
                                           [](FPValue& v) { return static_cast<ReferenceTarget*>(v.ptr); });
    case TYPE_BITARRAY:
        return MakeTable<BitArray*>(tabType, base, enumDef, script, out, error,
                                    [](FPValue& v) { return static_cast<BitArray*>(v.ptr); });
    case TYPE_RAY:
        return MakeTable<Ray>(tabType, base, enumDef, script, out, error,
                              [](FPValue& v) { return *static_cast<Ray*>(v.ptr); });
    case TYPE_MATRIX3:
        return MakeTable<Matrix3>(tabType, base, enumDef, script, out, error,
                                  [](FPValue& v) { return *static_cast<Matrix3*>(v.ptr); });
    default:
        error = std::wstring(L"Unable to convert: tables of ") + TypeName(base) + L" are not supported";
        return false;
    }
}

template <typename T, typename Put>
void TableOutOf(const void* tab, FPValue& script, Put put)
{
    // T must be the element type the function's table really has, as the void pointer carries no
    // type to check. put turns one element into one script value; the array keeps the order and
    // length.
    const Tab<T>& table = *static_cast<const Tab<T>*>(tab);
    std::vector<FPValue> items(static_cast<std::size_t>(table.Count()));
    for (int k = 0; k < table.Count(); ++k)
        put(table[k], items[static_cast<std::size_t>(k)]);
    script.LoadArray(std::move(items));
}

void TableOut(int base, FPEnum* enumDef, const FPValue& fp, FPValue& script)
{
    if (!fp.ptr) {
        script.Clear();
        return;
    }
    // Builds the put function for a table: load wraps an element in a plain value of the base
    // type, then ScalarOut converts it, so elements follow the same rules as single results. load
    // is captured by copy because the returned function is used after this parameter has gone.
    auto scalar = [&](auto load) {
        return [&, load](auto element, FPValue& item) {
            FPValue plain;
            load(plain, element);
            ScalarOut(base, enumDef, plain, item);
        };
    };
    if (IsIntFamily(base)) {
        TableOutOf<int>(fp.ptr, script, scalar([&](FPValue& v, int n) { v.Load(base, n); }));
        return;
    }
    switch (base) {
    case TYPE_FLOAT:
        TableOutOf<float>(fp.ptr, script, scalar([&](FPValue& v, float x) { v.Load(base, x); }));
        return;
    case TYPE_POINT3:
        // Point3 results are tables of pointers.
        TableOutOf<Point3*>(fp.ptr, script, scalar([&](FPValue& v, Point3* p) { v.Load(base, static_cast<void*>(p)); }));
        return;
    case TYPE_BITARRAY:
        TableOutOf<BitArray*>(fp.ptr, script,
                              scalar([&](FPValue& v, BitArray* set) { v.Load(base, static_cast<void*>(set)); }));
        return;
    case TYPE_STRING:
        TableOutOf<const MCHAR*>(fp.ptr, script, scalar([&](FPValue& v, const MCHAR* t) { v.Load(base, t); }));
        return;
    case TYPE_INODE:
        TableOutOf<INode*>(fp.ptr, script, scalar([&](FPValue& v, INode* n) { v.Load(base, static_cast<void*>(n)); }));
        return;
    default:
        script.Clear();
        return;
    }
}

// By-reference storage: the value the pointer of the argument points at.
struct RefStorage {
    int n = 0;
    float x = 0.0f;
    Point3 p;
    FPValue value; // tables and objects by reference: the converted value
    // Out-only tables: an empty table the function fills; the points a
    // Point3 table is given belong to the table and are freed with it.
    Tab<int> outInts;
    Tab<Point3*> outPoints;
    // The destructor deletes the points, so this object must not be copied: two copies would
    // delete them twice. Shared pointers to one instance are used instead.
    ~RefStorage()
    {
        for (int k = 0; k < outPoints.Count(); ++k)
            delete outPoints[k];
    }
};

// Prepares an argument that the function reaches through a pointer. A value is converted in only
// if the parameter is declared as input; otherwise the script's current value is not looked at.
// The storage is owned by out and must stay until ByRefOut has read it.
bool ByRefIn(const FPParamDef& param, FPEnum* enumDef, FPValue& script, FPValue& out, std::wstring& error)
{
    const int base = BaseValueType(param.type);
    auto storage = std::make_shared<RefStorage>();
    const bool in = (param.inOut & FPP_IN_PARAM) != 0;
    void* target = nullptr;
    if (param.type & TYPE_TAB) {
        if (in && !TableIn(param.type, enumDef, script, storage->value, error))
            return false;
        target = storage->value.ptr;
        // An out-only table of integers or points has no converted input, so the function is given
        // an empty table from the storage to append to.
        if (!in && IsIntFamily(base))
            target = &storage->outInts;
        else if (!in && base == TYPE_POINT3)
            target = &storage->outPoints;
    } else if (base == TYPE_BITARRAY) {
        if (in && !ScalarIn(base, enumDef, script, storage->value, error))
            return false;
        target = storage->value.ptr;
    } else if (IsIntFamily(base) || base == TYPE_FLOAT || base == TYPE_POINT3) {
        FPValue plain;
        if (in && !ScalarIn(base, enumDef, script, plain, error))
            return false;
        // The value is copied from plain into the storage, because plain ends with this branch
        // while the function's pointer must stay valid.
        storage->n = plain.i;
        storage->x = plain.f;
        if (plain.ptr && base == TYPE_POINT3)
            storage->p = *static_cast<Point3*>(plain.ptr);
        // The void pointer has to aim at the member of the declared type, since ByRefOut casts it
        // back by the same base type.
        target = base == TYPE_FLOAT ? static_cast<void*>(&storage->x)
                 : base == TYPE_POINT3 ? static_cast<void*>(&storage->p)
                                       : static_cast<void*>(&storage->n);
    } else if (base == TYPE_MATRIX3 || base == TYPE_BOX3 || base == TYPE_RAY) {
        if (in && !ScalarIn(base, enumDef, script, storage->value, error))
            return false;
        // Without input there is no object yet, so one is made for the function to fill.
        if (!in) {
            if (base == TYPE_MATRIX3)
                storage->value.LoadOwned(base, std::make_unique<Matrix3>());
            else if (base == TYPE_BOX3)
                storage->value.LoadOwned(base, std::make_unique<Box3>());
            else
                storage->value.LoadOwned(base, std::make_unique<Ray>());
        }
        target = storage->value.ptr;
    } else {
        error = std::wstring(L"Unable to convert: ") + TypeName(base) + L" by reference is not supported";
        return false;
    }
    out.Clear();
    out.type = param.type;
    out.ptr = target;
    out.owned = storage;
    return true;
}

// Reads the storage through the pointer after the call and overwrites the script's value in place:
// an index argument the function set to 4 comes back as 5.
void ByRefOut(const FPParamDef& param, FPEnum* enumDef, const FPValue& fp, FPValue& script)
{
    const int base = BaseValueType(param.type);
    // With a null pointer there is nothing to read; the script's value is left unchanged, not set
    // to undefined.
    if (!fp.ptr)
        return;
    if (param.type & TYPE_TAB) {
        FPValue table;
        table.type = param.type & ~TYPE_BY_REF;
        table.ptr = fp.ptr;
        TableOut(base, enumDef, table, script);
        return;
    }
    FPValue plain;
    if (base == TYPE_MATRIX3 || base == TYPE_BOX3 || base == TYPE_RAY) {
        // A ray is put together here because ScalarOut has no case for it.
        if (base == TYPE_RAY) {
            const Ray& ray = *static_cast<const Ray*>(fp.ptr);
            std::vector<FPValue> parts(2);
            parts[0].LoadPoint3(ray.p.x, ray.p.y, ray.p.z);
            parts[1].LoadPoint3(ray.dir.x, ray.dir.y, ray.dir.z);
            script.LoadArray(std::move(parts));
            script.type = TYPE_RAY;
            return;
        }
        plain.Load(base, fp.ptr);
        ScalarOut(base, enumDef, plain, script);
        return;
    }
    if (base == TYPE_FLOAT)
        plain.Load(base, *static_cast<float*>(fp.ptr));
    else if (base == TYPE_POINT3)
        plain.Load(base, fp.ptr);
    else
        plain.Load(base, *static_cast<int*>(fp.ptr));
    ScalarOut(base, enumDef, plain, script);
}

} // namespace

namespace platform {

// Searches newest first, so a later registration hides an older one of the same name. The lock
// ends with the search: the pointer is valid as long as that descriptor exists.
FPInterfaceDesc* FindPublishedInterface(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const auto& registry = Registry();
    for (auto it = registry.rbegin(); it != registry.rend(); ++it) {
        if (SameName((*it)->internal_name.data(), name.c_str()))
            return *it;
    }
    return nullptr;
}

std::vector<FPInterfaceDesc*> PublishedInterfaces()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry();
}

bool CallPublishedFunction(const std::wstring& interfaceName, const std::wstring& functionName,
                           std::vector<FPValue>& positional, std::vector<KeywordArgument>& keywords, FPValue& result,
                           std::wstring& error)
{
    FPInterfaceDesc* desc = FindPublishedInterface(interfaceName);
    if (!desc) {
        result.Clear();
        error = L"Type error: Call needs function or class, got: undefined (no interface " + interfaceName + L")";
        return false;
    }
    FPFunctionDef* function = desc->FindFunction(functionName.c_str());
    if (!function) {
        result.Clear();
        error = L"Unknown property: \"" + functionName + L"\" in <Interface:" + desc->internal_name.str() + L">";
        return false;
    }
    return CallPublishedFunction(desc, function, positional, keywords, result, error);
}

// Runs one call in steps: match script values to parameters, convert and validate each, dispatch,
// then write by-reference values and the result back. A failure in a step ends the call with error
// filled and result cleared, before any by-reference value is written back.
bool CallPublishedFunction(FPInterfaceDesc* desc, FPFunctionDef* function, std::vector<FPValue>& positional,
                           std::vector<KeywordArgument>& keywords, FPValue& result, std::wstring& error)
{
    result.Clear();
    const std::wstring name = desc->internal_name.str() + L"." + function->internal_name.str();
    const std::size_t paramCount = function->params.size();

    // Which script value feeds each parameter (null: its default).
    std::vector<FPValue*> sources(paramCount, nullptr);
    std::size_t required = 0;
    for (const FPParamDef& param : function->params)
        required += param.keyArg ? 0 : 1;
    // The count must match exactly: a function with two plain parameters and one keyword parameter
    // takes two positional values, and the third can be given just by name.
    if (positional.size() != required) {
        error = L"Argument count error: " + function->internal_name.str() + L" wanted " + std::to_wstring(required) +
                L", got " + std::to_wstring(positional.size());
        return false;
    }
    std::size_t next = 0;
    for (std::size_t k = 0; k < paramCount; ++k) {
        if (!function->params[k].keyArg)
            sources[k] = &positional[next++];
    }
    for (KeywordArgument& keyword : keywords) {
        bool matched = false;
        for (std::size_t k = 0; k < paramCount && !matched; ++k) {
            const FPParamDef& param = function->params[k];
            // Parameters without a default are not matched by name. A keyword given twice replaces
            // the earlier value.
            if (param.keyArg && SameName(param.internal_name.data(), keyword.name.c_str())) {
                sources[k] = &keyword.value;
                matched = true;
            }
        }
        if (!matched) {
            error = L"Unknown keyword argument: " + keyword.name + L": for " + name;
            return false;
        }
    }

    // The arguments as the declared types; defaults where a keyword is left out.
    FPParams params;
    std::vector<FPValue> undefinedValues(paramCount); // Value defaults of undefined
    for (std::size_t k = 0; k < paramCount; ++k) {
        const FPParamDef& param = function->params[k];
        FPEnum* enumDef = param.enumID >= 0 ? desc->GetEnum(param.enumID) : nullptr;
        FPValue value;
        if (!sources[k]) {
            value = param.defaultValue;
            // A Value parameter expects a pointer to a script value, so whatever default was
            // declared is replaced by the address of an undefined one.
            if (BaseValueType(param.type) == TYPE_VALUE && !(param.type & (TYPE_TAB | TYPE_BY_REF)))
                value.Load(param.type, static_cast<void*>(&undefinedValues[k]));
        } else {
            // The by-reference test comes first, because a table by reference carries both flags
            // and has to go through ByRefIn.
            bool ok = false;
            if (param.type & TYPE_BY_REF)
                ok = ByRefIn(param, enumDef, *sources[k], value, error);
            else if (param.type & TYPE_TAB)
                ok = TableIn(param.type, enumDef, *sources[k], value, error);
            else
                ok = ScalarIn(param.type, enumDef, *sources[k], value, error);
            if (!ok) {
                error = error + L" (argument " + param.internal_name.str() + L" of " + name + L")";
                return false;
            }
        }
        // Validators see the converted value, defaults included, so an index is already counted
        // from 0.
        if (param.validator) {
            WStr message;
            if (!param.validator->Validate(desc, function->ID, static_cast<int>(k), value, message)) {
                error = message.str();
                if (error.empty())
                    error = L"Runtime error: invalid argument " + param.internal_name.str() + L" of " + name;
                return false;
            }
        }
        params.params.append(value);
    }

    FPValue out;
    FPStatus status = FPS_OK;
    try {
        status = desc->Invoke(function->ID, GetCOREInterface() ? GetCOREInterface()->GetTime() : 0, out, &params);
    } catch (const MaxSDK::Util::OutOfRangeException& e) {
        error = e.GetMessageText();
        return false;
    } catch (const MaxSDK::Util::TabOutOfRangeException& e) {
        error = e.GetMessageText();
        return false;
    } catch (const std::exception& e) {
        error = L"Unknown system exception: " + std::wstring(e.what(), e.what() + std::char_traits<char>::length(e.what()));
        return false;
    }
    if (status != FPS_OK) {
        error = L"Runtime error: " + name + L" is not implemented by its interface";
        return false;
    }

    // By-reference values back to the script, then the result.
    for (std::size_t k = 0; k < paramCount; ++k) {
        const FPParamDef& param = function->params[k];
        // A keyword that was left out has no source and so nowhere to write to; input-only
        // references are not written back.
        if ((param.type & TYPE_BY_REF) && (param.inOut & FPP_OUT_PARAM) && sources[k]) {
            FPEnum* enumDef = param.enumID >= 0 ? desc->GetEnum(param.enumID) : nullptr;
            ByRefOut(param, enumDef, params.params[k], *sources[k]);
        }
    }
    const int resultType = function->result_type;
    FPEnum* resultEnum = function->enumID >= 0 ? desc->GetEnum(function->enumID) : nullptr;
    // The table flag is looked at before the single-value conversion, so a table of integers goes
    // through TableOut and is not read as one number.
    if (BaseValueType(resultType) == TYPE_VOID)
        result.Clear();
    else if (resultType & TYPE_TAB)
        TableOut(BaseValueType(resultType), resultEnum, out, result);
    else
        ScalarOut(BaseValueType(resultType), resultEnum, out, result);
    // out, and with it every object made for the call, is freed here.
    return true;
}

} // namespace platform
