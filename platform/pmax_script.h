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

// The printed form of a value, as the listener shows it: 5, 2.5, "text",
// true, undefined, [1,2,3], #(1, "a"), #{1..3, 5}, $Box001.
std::wstring FormatScriptValue(const FPValue& value);

} // namespace platform
