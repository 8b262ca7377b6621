// The stand-in's script evaluator: the registry of published interfaces that
// scripts call by name ("Valdrune.ShowShortcutManager()"), and the printed
// form of values. Used by the platform itself, the host program and tests;
// plug-in code publishes through the host's own publishing classes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pmax.h"

namespace platform {

// A published function: gets the evaluated arguments, sets result (left
// undefined for no result). Returning false fails the script with error.
using ScriptFunction =
    std::function<bool(const std::vector<FPValue>& arguments, FPValue& result, std::wstring& error)>;

// Publishes interface.function (names compare ignoring case, as scripts do).
// Publishing a name again replaces the function.
void PublishScriptFunction(const std::wstring& interfaceName, const std::wstring& functionName,
                           ScriptFunction function);
// Removes one function, or the whole interface when functionName is empty.
void UnpublishScript(const std::wstring& interfaceName, const std::wstring& functionName = std::wstring());
bool IsScriptInterfacePublished(const std::wstring& interfaceName);

// A by-reference keyword argument of CallScriptFunction: the callee's
// parameter of that name is the caller's value itself, so what the function
// assigns to it is there after the call.
struct ScriptReferenceArgument {
    std::wstring name;
    FPValue* target;
};
// Calls a script function value (TYPE_SCRIPT_FUNCTION) with positional
// arguments and keyword arguments (by value, then by reference). False with
// the script error in error when the value is no function, the argument
// count is wrong or the body fails (throw included); result is then
// undefined.
bool CallScriptFunction(const FPValue& function, const std::vector<FPValue>& positional,
                        const std::vector<std::pair<std::wstring, FPValue>>& keywords,
                        const std::vector<ScriptReferenceArgument>& references, FPValue& result,
                        std::wstring& error);
// The positional parameters of a script function value and the class tag it
// was defined with (a plain function, or the method of a structure); false
// for a value that is no script function.
bool ScriptFunctionShape(const FPValue& function, int& positionalCount, int& classTag);
// Script function class tags.
constexpr int kScriptFunctionTag = 0x4D46;  // a function (fn/function)
constexpr int kStructMethodTag = 24;         // a method of a structure definition

// A global variable of the scripts (names compare ignoring case); undefined
// when none is set.
FPValue GetScriptGlobal(const std::wstring& name);
void SetScriptGlobal(const std::wstring& name, const FPValue& value);

// The printed form of a value, as the listener shows it: 5, 2.5, "text",
// true, undefined, [1,2,3], #(1, "a"), #{1..3, 5}, $Box001.
std::wstring FormatScriptValue(const FPValue& value);

} // namespace platform
