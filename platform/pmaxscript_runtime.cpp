// The script runtime's pieces for plug-ins, over the stand-in's evaluator.
#include "pmaxscript_runtime.h"

#include "pmax_internal.h"
#include "testcontrol_max.h"

#include <mutex>

namespace {

thread_local int evaluationScopes = 0;
thread_local int savedFrames = 0;

class TLSToken {};
TLSToken tlsToken;

std::mutex reportsMutex;
std::vector<platform::test::ScriptExceptionReport>& Reports()
{
    static auto* reports = new std::vector<platform::test::ScriptExceptionReport>;
    return *reports;
}

int scopesOpened = 0;

} // namespace

int GetValueClassTag(const Value* value)
{
    int count = 0;
    int tag = 0;
    if (!value || !platform::ScriptFunctionShape(*value, count, tag))
        return 0;
    return tag;
}

bool GetMAXScriptFunctionParameterCount(const Value* function, int& count)
{
    int tag = 0;
    return function && platform::ScriptFunctionShape(*function, count, tag);
}

Value IntegerPtrValue(INT_PTR value)
{
    Value v;
    v.LoadInt(static_cast<int>(value));
    return v;
}

Value IntegerValue(int value)
{
    Value v;
    v.LoadInt(value);
    return v;
}

bool IsTrueValue(const Value& value)
{
    return value.type == TYPE_BOOL && value.b;
}

Value FalseValue()
{
    Value v;
    v.LoadBool(false);
    return v;
}

void ProcessMAXScriptException(MAXScriptException& exception, const MCHAR* caption, bool showMessageBox,
                               bool showSourcePosition, bool isTerminalHandling, bool quietErrors)
{
    {
        std::lock_guard<std::mutex> lock(reportsMutex);
        Reports().push_back({caption ? caption : L"", exception.Message(), showMessageBox, showSourcePosition,
                             isTerminalHandling, quietErrors});
    }
    if (!quietErrors)
        platform::maxdetail::WriteListener(L"-- " + std::wstring(caption ? caption : L"") + L" " +
                                           exception.Message() + L"\n");
}

ScopedMaxScriptEvaluationContext::ScopedMaxScriptEvaluationContext()
{
    ++evaluationScopes;
    ++scopesOpened;
}

ScopedMaxScriptEvaluationContext::~ScopedMaxScriptEvaluationContext()
{
    --evaluationScopes;
}

MAXScript_TLS* ScopedMaxScriptEvaluationContext::Get_TLS()
{
    return reinterpret_cast<MAXScript_TLS*>(&tlsToken);
}

ScopedSaveCurrentFrames::ScopedSaveCurrentFrames(MAXScript_TLS* tls)
{
    (void)tls;
    ++savedFrames;
}

ScopedSaveCurrentFrames::~ScopedSaveCurrentFrames()
{
    --savedFrames;
}

Value WrappedMAXScriptFunction::Call(const std::vector<Value>& arguments,
                                     const std::vector<platform::ScriptReferenceArgument>& references)
{
    if (evaluationScopes <= 0)
        throw MAXScriptException(L"Runtime error: a script function called outside an evaluation context");
    Value result;
    std::wstring error;
    if (!platform::CallScriptFunction(m_function, arguments, {}, references, result, error))
        throw MAXScriptException(error);
    return result;
}

std::unique_ptr<WrappedMAXScriptFunction> CreateWrappedMAXScriptFunction(const Value* function, MAXScript_TLS* tls)
{
    if (!function || !tls || function->type != TYPE_SCRIPT_FUNCTION)
        return nullptr;
    return std::make_unique<WrappedMAXScriptFunction>(*function);
}

namespace platform::test {

std::vector<ScriptExceptionReport> ScriptExceptionReports()
{
    std::lock_guard<std::mutex> lock(reportsMutex);
    return Reports();
}

void ClearScriptExceptionReports()
{
    std::lock_guard<std::mutex> lock(reportsMutex);
    Reports().clear();
}

int EvaluationScopesOpened()
{
    return scopesOpened;
}

} // namespace platform::test
