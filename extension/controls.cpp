/*
 * Sets a spinner by window handle, releasing the control interface after each successful lookup.
 */
#include "controls.h"

namespace Valdrune {

void SetSpinnerValue(HWND window, float value, BOOL notify)
{
    ISpinnerControl* spinner = GetISpinner(window);
    if (!spinner)
        return;
    spinner->SetValue(value, notify);
    ReleaseISpinner(spinner);
}

} // namespace Valdrune
