// The host's custom controls as the interfaces drive them by window handle.
#pragma once

#include "pcustcontrols.h"

namespace Valdrune {

// Sets the value of the window's spinner, released afterwards; a window
// that is no spinner (or none) changes nothing.
void SetSpinnerValue(HWND window, float value, BOOL notify);

} // namespace Valdrune
