/*
 * Holds one host context and one observer behind a mutex, and maps the kinds of panel object to
 * level names and display names. Readers get a copy; SetHostContext first corrects the values,
 * then stores them and calls the observer.
 */
#include "pcontext.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex contextMutex;
HostContext current;
std::function<void()> observer;

} // namespace

HostContext CurrentHostContext()
{
    std::lock_guard<std::mutex> lock(contextMutex);
    return current;
}

std::vector<std::wstring> SubObjectLevelNames(PanelObject object)
{
    switch (object) {
    case PanelObject::Nothing:
    case PanelObject::NoModifier:
        return {L"objects"};
    case PanelObject::EditablePoly:
    case PanelObject::EditPoly:
        return {L"objects", L"vertex", L"edge", L"border", L"polygon", L"element"};
    case PanelObject::UnwrapUVW:
        return {L"objects", L"vertex", L"edge", L"polygon"};
    }
    return {L"objects"};
}

std::wstring PanelObjectName(PanelObject object)
{
    switch (object) {
    case PanelObject::Nothing:
        return L"";
    case PanelObject::NoModifier:
        return L"No modifier";
    case PanelObject::EditablePoly:
        return L"Editable Poly";
    case PanelObject::EditPoly:
        return L"Edit Poly";
    case PanelObject::UnwrapUVW:
        return L"Unwrap UVW";
    }
    return L"";
}

namespace test {

void SetHostContext(const HostContext& context)
{
    HostContext fixed = context;
    fixed.selectionCount = std::max(0, fixed.selectionCount);
    fixed.selectedNodes = std::max(0, fixed.selectedNodes);
    // Valid levels run from 0 to the name count minus one: an editable poly has six names, so
    // level 5 stays and 6 becomes 0.
    const int levels = static_cast<int>(SubObjectLevelNames(fixed.object).size());
    if (fixed.level < 0 || fixed.level >= levels)
        fixed.level = 0;
    // Runs after the level is corrected, so a rejected level also drops its selection count.
    if (fixed.level == 0)
        fixed.selectionCount = 0;
    if (fixed.object != PanelObject::Nothing)
        fixed.selectedNodes = std::max(1, fixed.selectedNodes);
    // The observer is copied under the lock and called after it is released, because it may call
    // CurrentHostContext, which takes the same non-recursive mutex.
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(contextMutex);
        current = fixed;
        notify = observer;
    }
    if (notify)
        notify();
}

void ResetHostContext()
{
    SetHostContext(HostContext());
}

void SetHostContextObserver(std::function<void()> newObserver)
{
    std::lock_guard<std::mutex> lock(contextMutex);
    observer = std::move(newObserver);
}

} // namespace test

} // namespace platform
