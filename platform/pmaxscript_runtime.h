// Stand-in host SDK: the pieces of the script runtime that a plug-in uses to
// keep script functions and call them back (handlers): script values and
// their class tags, wrapped functions, the evaluation and frame scopes, the
// runtime's exceptions and their report. A script value is the stand-in's
// FPValue; a TYPE_VALUE argument of a published function points at one.
// UI thread only.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "pmax.h"
#include "pmax_script.h"

using Value = FPValue;

// The class tag of a value: MAXScriptFunctionClassTag for a function a
// script defined, InternalClassTag(24) for a method of a structure, 0 for
// any other value.
constexpr int MAXScriptFunctionClassTag = platform::kScriptFunctionTag;
constexpr int InternalClassTag(int tag)
{
    return tag;
}
int GetValueClassTag(const Value* value);

// The positional parameter count of a script function (keyword parameters
// are not counted); false when the value has none to read.
bool GetMAXScriptFunctionParameterCount(const Value* function, int& count);

// A pointer-sized integer value and an integer value.
Value IntegerPtrValue(INT_PTR value);
Value IntegerValue(int value);
// True only for the Boolean true.
bool IsTrueValue(const Value& value);
Value FalseValue();

// A script error (MAXScriptException) and a failure of anything else, as the
// runtime reports it (UnknownSystemException).
class MAXScriptException : public std::exception {
public:
    explicit MAXScriptException(std::wstring message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return "MAXScript exception"; }
    const std::wstring& Message() const { return m_message; }

private:
    std::wstring m_message;
};

class UnknownSystemException : public MAXScriptException {
public:
    UnknownSystemException() : MAXScriptException(L"Unknown system exception") {}
};

// Reports an exception to the listener under the caption (the flags: show
// a message box, show the source position, the error ends the script, quiet
// errors); the stand-in records every report.
void ProcessMAXScriptException(MAXScriptException& exception, const MCHAR* caption, bool showMessageBox,
                               bool showSourcePosition, bool isTerminalHandling, bool quietErrors);

// The thread's evaluation state, open while a scope lives; calls of wrapped
// functions need one.
class MAXScript_TLS;
class ScopedMaxScriptEvaluationContext {
public:
    ScopedMaxScriptEvaluationContext();
    ~ScopedMaxScriptEvaluationContext();
    ScopedMaxScriptEvaluationContext(const ScopedMaxScriptEvaluationContext&) = delete;
    ScopedMaxScriptEvaluationContext& operator=(const ScopedMaxScriptEvaluationContext&) = delete;
    MAXScript_TLS* Get_TLS();
};

// Keeps the thread's current frames and puts them back when it ends.
class ScopedSaveCurrentFrames {
public:
    explicit ScopedSaveCurrentFrames(MAXScript_TLS* tls);
    ~ScopedSaveCurrentFrames();
    ScopedSaveCurrentFrames(const ScopedSaveCurrentFrames&) = delete;
    ScopedSaveCurrentFrames& operator=(const ScopedSaveCurrentFrames&) = delete;
};

// A script function kept outside the scripts (it is not collected while the
// wrapper lives) and called from C++.
class WrappedMAXScriptFunction {
public:
    explicit WrappedMAXScriptFunction(const Value& function) : m_function(function) {}
    // Calls the function with the arguments; keyword arguments in
    // references are bound to the caller's values themselves. Needs an open
    // evaluation scope. Throws MAXScriptException for a script error.
    Value Call(const std::vector<Value>& arguments,
               const std::vector<platform::ScriptReferenceArgument>& references = {});

private:
    Value m_function;
};

// Wraps a script function for the thread state of an evaluation scope; null
// for a value that is no script function.
std::unique_ptr<WrappedMAXScriptFunction> CreateWrappedMAXScriptFunction(const Value* function, MAXScript_TLS* tls);
