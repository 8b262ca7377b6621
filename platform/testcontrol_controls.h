// Test control of the host's custom controls (pcustcontrols.h).
#pragma once

#include "pwin.h"

namespace platform::test {

struct CustButtonState {
    bool checked = false;
    int flyOff = 0;
    int flyOffCount = 0;
    bool iconAndText = false;
    int notifications = 0;
};
struct SpinnerState {
    float value = 0.0f;
    int notifications = 0;
};

// A child window of parent that is a custom button (with that many fly-offs)
// or a spinner with the value.
HWND MakeCustButton(HWND parent, int flyOffs = 0);
HWND MakeSpinner(HWND parent, float value = 0.0f);
// A check box with that id in the dialog.
void MakeCheckBox(HWND dialog, int id, bool checked = false);
CustButtonState CustButton(HWND window);
SpinnerState Spinner(HWND window);
bool CheckBoxChecked(HWND dialog, int id);
// Controls handed out and not released.
int OutstandingControls();
// Forgets every control (ResetAll does it too).
void ResetControls();

} // namespace platform::test
