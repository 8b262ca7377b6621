// Errors, their texts, injected failures and the process heap.
#include "pwin_internal.h"
#include "testcontrol_win.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace {

// Kept per thread, so a failure on one thread cannot replace the code another thread is about to
// read. The successful paths here leave it alone, so read it only after a call has reported
// failure.
thread_local DWORD lastError = ERROR_SUCCESS;

// Allocated on first use and never deleted, so the mutex can still be locked by threads or static
// destructors that run while the program exits.
std::mutex& FaultMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Planned failures by function name, oldest first. Hold FaultMutex() for every access.
std::map<std::string, std::deque<DWORD>>& Faults()
{
    static auto* faults = new std::map<std::string, std::deque<DWORD>>;
    return *faults;
}

// The texts are literals, so callers may keep the pointer but must not free it. Null means the
// code has no text, which FormatMessageW reports as ERROR_MR_MID_NOT_FOUND.
const wchar_t* ErrorText(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS: return L"The operation completed successfully.";
    case ERROR_ACCESS_DENIED: return L"Access is denied.";
    case ERROR_INVALID_HANDLE: return L"The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return L"Not enough memory is available for this operation.";
    case ERROR_NOT_SUPPORTED: return L"The request is not supported.";
    case ERROR_INVALID_PARAMETER: return L"The parameter is incorrect.";
    case ERROR_INSUFFICIENT_BUFFER: return L"The buffer is too small for the data.";
    case ERROR_MOD_NOT_FOUND: return L"The module could not be found.";
    case ERROR_PROC_NOT_FOUND: return L"The procedure could not be found.";
    case WAIT_TIMEOUT: return L"The wait operation timed out.";
    case ERROR_MR_MID_NOT_FOUND: return L"No text exists for this message number.";
    case ERROR_INVALID_WINDOW_HANDLE: return L"The window handle is invalid.";
    case ERROR_INVALID_HOOK_HANDLE: return L"The hook handle is invalid.";
    case 1413: return L"The index is invalid.";
    case ERROR_INVALID_HOOK_FILTER: return L"The hook type is invalid.";
    case ERROR_INVALID_FILTER_PROC: return L"The hook procedure is invalid.";
    case ERROR_HOOK_NEEDS_HMOD: return L"A hook for all threads needs a module handle.";
    case 1429: return L"This hook can only be set for all threads.";
    case ERROR_INVALID_THREAD_ID: return L"The thread identifier is invalid.";
    case ERROR_RESOURCE_NAME_NOT_FOUND: return L"The resource name cannot be found.";
    default: return nullptr;
    }
}

// Only the address counts: it is the one heap handle that HeapAlloc and HeapFree accept.
int processHeapTag = 0;

} // namespace

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

DWORD FormatMessageW(DWORD flags, const void* /*source*/, DWORD messageId, DWORD /*languageId*/, LPWSTR buffer,
                     DWORD size, void* /*arguments*/)
{
    // TakeFault has already set the last error, so nothing else needs to be reported here.
    if (platform::detail::TakeFault("FormatMessageW"))
        return 0;
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const wchar_t* text = ErrorText(messageId);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const std::size_t length = std::wcslen(text);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // size is then the least number of characters to allocate.
        const std::size_t count = std::max<std::size_t>(length + 1, size);
        // calloc zeroes the block, so copying length characters without the terminator still
        // leaves the text terminated. "Access is denied." has 17 characters: a size of 0 gives a
        // block of 18, a size of 64 a block of 64.
        auto* block = static_cast<wchar_t*>(std::calloc(count, sizeof(wchar_t)));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::wmemcpy(block, text, length);
        *reinterpret_cast<wchar_t**>(buffer) = block;
        return DWORD(length);
    }
    // The terminator needs room too: a text of 17 characters fails with size 17 and fits with 18.
    if (size < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(buffer, text, length + 1);
    return DWORD(length);
}

HLOCAL LocalFree(HLOCAL memory)
{
    // Pairs with the calloc in FormatMessageW, so the two must change together. A null pointer is
    // accepted and does nothing.
    std::free(memory);
    return nullptr;
}

HANDLE GetProcessHeap()
{
    return &processHeapTag;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (heap != &processHeapTag) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (platform::detail::TakeFault("HeapAlloc"))
        return nullptr;
    // A request for 0 bytes becomes 1, because malloc(0) may return null and the caller would take
    // that for a lack of memory.
    void* memory = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

BOOL HeapFree(HANDLE heap, DWORD /*flags*/, LPVOID memory)
{
    if (heap != &processHeapTag) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::free(memory);
    return TRUE;
}

namespace platform::detail {

// Uses up the oldest failure planned for this function, sets it as the calling thread's last error
// and returns true; the caller then returns its failure value at once. The name must match the
// FailNextCall string exactly.
bool TakeFault(const char* function)
{
    std::lock_guard<std::mutex> lock(FaultMutex());
    auto found = Faults().find(function);
    // A queue that has been used up stays in the map, so an empty one counts as no failure.
    if (found == Faults().end() || found->second.empty())
        return false;
    const DWORD error = found->second.front();
    found->second.pop_front();
    SetLastError(error);
    return true;
}

void ResetCore()
{
    std::lock_guard<std::mutex> lock(FaultMutex());
    Faults().clear();
}

} // namespace platform::detail

namespace platform::test {

// Failures add up: two calls for the same name make the next two calls of that function fail, in
// the order given.
void FailNextCall(const char* function, DWORD error)
{
    std::lock_guard<std::mutex> lock(FaultMutex());
    Faults()[function].push_back(error);
}

void ResetWin()
{
    detail::ResetCore();
    detail::ResetInput();
    detail::ResetWindows();
    detail::ResetSubclassing();
    detail::ResetRawInput();
    detail::ResetThreads();
    detail::ResetClock();
}

} // namespace platform::test
