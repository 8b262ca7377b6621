// Stand-in host SDK: the host's custom controls on window handles (custom
// buttons with check state and fly-offs, spinners) and the check boxes of
// dialogs. A control is reached from its window and released after use.
// UI thread only.
#pragma once

#include "pwin.h"

class ICustButton {
public:
    virtual ~ICustButton() = default;
    virtual BOOL IsChecked() = 0;
    virtual void SetCheck(BOOL checked) = 0;
    virtual int GetCurFlyOff() = 0;
    // notify: the button tells its owner, as a click on the fly-off does.
    virtual void SetCurFlyOff(int flyOff, BOOL notify = FALSE) = 0;
    // Icon and text shown together (on) or the icon alone (off).
    virtual void SetDisplayIconAndText(BOOL on) = 0;
};

class ISpinnerControl {
public:
    virtual ~ISpinnerControl() = default;
    virtual float GetFVal() = 0;
    // notify: the spinner tells its owner, as a drag does.
    virtual void SetValue(float value, BOOL notify) = 0;
};

// Null when the window is not such a control.
ICustButton* GetICustButton(HWND window);
void ReleaseICustButton(ICustButton* button);
ISpinnerControl* GetISpinner(HWND window);
void ReleaseISpinner(ISpinnerControl* spinner);
// Checks or clears the check box with that id among the dialog's children.
void SetCheckBox(HWND dialog, int id, BOOL checked);
