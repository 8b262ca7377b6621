// The custom controls of the stand-in host, kept by window handle.
#include "pcustcontrols.h"

#include <map>
#include <memory>

#include "testcontrol_controls.h"

namespace {

// Represents a button by its recorded state alone: a notification is counted and nothing is sent
// to the parent window.
class ButtonImpl : public ICustButton {
public:
    BOOL IsChecked() override { return state.checked; }
    void SetCheck(BOOL checked) override { state.checked = checked != FALSE; }
    int GetCurFlyOff() override { return state.flyOff; }
    void SetCurFlyOff(int flyOff, BOOL notify) override
    {
        state.flyOff = flyOff;
        if (notify)
            ++state.notifications;
    }
    void SetDisplayIconAndText(BOOL on) override { state.iconAndText = on != FALSE; }

    // Public so that CustButton can copy it out for a test.
    platform::test::CustButtonState state;
};

class SpinnerImpl : public ISpinnerControl {
public:
    float GetFVal() override { return state.value; }
    void SetValue(float value, BOOL notify) override
    {
        state.value = value;
        if (notify)
            ++state.notifications;
    }

    platform::test::SpinnerState state;
};

// Allocated once and never freed, so that code running at program exit can still look up controls;
// the same holds for the two maps below.
std::map<HWND, std::unique_ptr<ButtonImpl>>& Buttons()
{
    static auto* buttons = new std::map<HWND, std::unique_ptr<ButtonImpl>>;
    return *buttons;
}
std::map<HWND, std::unique_ptr<SpinnerImpl>>& Spinners()
{
    static auto* spinners = new std::map<HWND, std::unique_ptr<SpinnerImpl>>;
    return *spinners;
}
// A check box has no window of its own here; the dialog handle and the control id together are its
// key.
std::map<std::pair<HWND, int>, bool>& CheckBoxes()
{
    static auto* boxes = new std::map<std::pair<HWND, int>, bool>;
    return *boxes;
}
int outstanding = 0;

// The control of a live window, counted as lent out until it is released;
// null for a window without one.
template <typename Control>
Control* Lend(std::map<HWND, std::unique_ptr<Control>>& controls, HWND window)
{
    // IsWindow is asked too, because a map entry outlives its window until ResetControls.
    auto found = controls.find(window);
    if (found == controls.end() || !IsWindow(window))
        return nullptr;
    ++outstanding;
    return found->second.get();
}

// Takes null without counting, to match a Get call that returned null and lent nothing. The
// control itself stays in its map.
void GiveBack(const void* control)
{
    if (control)
        --outstanding;
}

} // namespace

ICustButton* GetICustButton(HWND window)
{
    return Lend(Buttons(), window);
}

void ReleaseICustButton(ICustButton* button)
{
    GiveBack(button);
}

ISpinnerControl* GetISpinner(HWND window)
{
    return Lend(Spinners(), window);
}

void ReleaseISpinner(ISpinnerControl* spinner)
{
    GiveBack(spinner);
}

// An id that MakeCheckBox has not registered is ignored; no entry is created.
void SetCheckBox(HWND dialog, int id, BOOL checked)
{
    auto found = CheckBoxes().find({dialog, id});
    if (found != CheckBoxes().end())
        found->second = checked != FALSE;
}

namespace platform::test {

HWND MakeCustButton(HWND parent, int flyOffs)
{
    const HWND window = platform::CreateStandInWindow(L"CustButton", L"", parent);
    auto button = std::make_unique<ButtonImpl>();
    button->state.flyOffCount = flyOffs;
    Buttons()[window] = std::move(button);
    return window;
}

HWND MakeSpinner(HWND parent, float value)
{
    const HWND window = platform::CreateStandInWindow(L"SpinnerControl", L"", parent);
    auto spinner = std::make_unique<SpinnerImpl>();
    spinner->state.value = value;
    Spinners()[window] = std::move(spinner);
    return window;
}

void MakeCheckBox(HWND dialog, int id, bool checked)
{
    CheckBoxes()[{dialog, id}] = checked;
}

// Gives a copy of the state, so later changes do not show in it. The window need not be live, so a
// test can still read the state after the window is gone.
CustButtonState CustButton(HWND window)
{
    auto found = Buttons().find(window);
    return found == Buttons().end() ? CustButtonState() : found->second->state;
}

SpinnerState Spinner(HWND window)
{
    auto found = Spinners().find(window);
    return found == Spinners().end() ? SpinnerState() : found->second->state;
}

bool CheckBoxChecked(HWND dialog, int id)
{
    auto found = CheckBoxes().find({dialog, id});
    return found != CheckBoxes().end() && found->second;
}

int OutstandingControls()
{
    return outstanding;
}

// Destroys the controls, so pointers obtained before this call must not be used or released
// afterwards: a late release would take the count from 0 to -1.
void ResetControls()
{
    Buttons().clear();
    Spinners().clear();
    CheckBoxes().clear();
    outstanding = 0;
}

} // namespace platform::test
