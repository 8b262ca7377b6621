// Raw keyboard input: the process's device registration, the records behind
// WM_INPUT handles and the scan-code table of MapVirtualKeyW. A key event
// that passed the low-level hooks becomes a record, posted as WM_INPUT to
// the registered target while its top-level window is in the foreground.
#include "pwin_internal.h"
#include "testcontrol_win.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace {

// Simulates raw keyboard input from registration to reading. RegisterRawInputDevices stores one
// keyboard registration; DeliverRawKeyboard turns a key event into a record, which QueueRawInput
// stores under a new handle, and posts that handle with WM_INPUT. The receiver passes the handle
// to GetRawInputData to copy the record out. RawMutex() guards the registration, its counter, the
// records and the next handle, and is released before window functions are called.
struct Registration {
    bool active = false;
    RAWINPUTDEVICE device{};
};

std::mutex& RawMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
Registration keyboard;
// Counts accepted registration entries, not calls: one call with two entries adds two. Removals
// neither add nor subtract.
int registrations = 0;
// Records by handle, the newest kept (a handle is good until its message is
// long gone).
struct Record {
    std::uintptr_t handle;
    RAWINPUT input;
};
std::deque<Record>& Records()
{
    static auto* records = new std::deque<Record>;
    return *records;
}
// Not set back by ResetRawInput, so a handle from before a reset cannot match a newer record.
std::uintptr_t nextHandle = 0x50010;
constexpr std::size_t kKeptRecords = 512;

struct ScanEntry {
    UINT scan; // 0xE0nn for the extended ones
    UINT vk;   // side-specific
};
// Searched from the top in both directions, by scan code or by key. Letters and digits use their
// character codes as virtual keys.
const ScanEntry kScanTable[] = {
    {0x2A, VK_LSHIFT}, {0x36, VK_RSHIFT}, {0x1D, VK_LCONTROL}, {0xE01D, VK_RCONTROL},
    {0x38, VK_LMENU}, {0xE038, VK_RMENU}, {0x01, VK_ESCAPE}, {0x0F, VK_TAB}, {0x1C, VK_RETURN},
    {0x39, VK_SPACE}, {0x0E, VK_BACK}, {0x1E, 'A'}, {0x30, 'B'}, {0x2E, 'C'}, {0x20, 'D'}, {0x12, 'E'},
    {0x21, 'F'}, {0x22, 'G'}, {0x23, 'H'}, {0x17, 'I'}, {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'}, {0x32, 'M'},
    {0x31, 'N'}, {0x18, 'O'}, {0x19, 'P'}, {0x10, 'Q'}, {0x13, 'R'}, {0x1F, 'S'}, {0x14, 'T'}, {0x16, 'U'},
    {0x2F, 'V'}, {0x11, 'W'}, {0x2D, 'X'}, {0x15, 'Y'}, {0x2C, 'Z'}, {0x0B, '0'}, {0x02, '1'}, {0x03, '2'},
    {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'}, {0x09, '8'}, {0x0A, '9'},
};

// Drops the left or right side of a modifier, VK_RMENU becoming VK_MENU; other keys pass through
// unchanged.
UINT GenericKey(UINT vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

} // namespace

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size)
{
    if (platform::detail::TakeFault("RegisterRawInputDevices"))
        return FALSE;
    if (!devices || count == 0 || size != sizeof(RAWINPUTDEVICE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Checks every entry before the second loop changes anything, so one bad entry leaves the
    // earlier registration and the counter as they were.
    for (UINT k = 0; k < count; ++k) {
        const RAWINPUTDEVICE& device = devices[k];
        if (device.usUsagePage != 1 || device.usUsage != 6) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        // A removal must not name a window. A registration may leave the target null, which makes
        // delivery use the focus window, but a target that is given must exist.
        if ((device.dwFlags & RIDEV_REMOVE) ? device.hwndTarget != nullptr
                                            : (device.hwndTarget && !IsWindow(device.hwndTarget))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    std::lock_guard<std::mutex> lock(RawMutex());
    // Entries apply in order and share a single slot, so the last one decides the outcome.
    for (UINT k = 0; k < count; ++k) {
        if (devices[k].dwFlags & RIDEV_REMOVE) {
            keyboard = Registration();
        } else {
            keyboard.active = true;
            keyboard.device = devices[k];
            ++registrations;
        }
    }
    return TRUE;
}

// Reading does not use up the record, so a handle can be read again while the record is kept. The
// usual pattern is two calls: one with null data to learn the size, which returns 0, then one that
// copies and returns the byte count. UINT(-1) signals failure.
UINT GetRawInputData(HRAWINPUT input, UINT command, LPVOID data, UINT* size, UINT headerSize)
{
    if (!size || headerSize != sizeof(RAWINPUTHEADER) || command != RID_INPUT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    std::lock_guard<std::mutex> lock(RawMutex());
    for (const Record& record : Records()) {
        if (record.handle != reinterpret_cast<std::uintptr_t>(input))
            continue;
        const UINT needed = sizeof(RAWINPUT);
        if (!data) {
            *size = needed;
            return 0;
        }
        if (*size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return UINT(-1);
        }
        std::memcpy(data, &record.input, needed);
        return needed;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return UINT(-1);
}

UINT MapVirtualKeyW(UINT code, UINT mapType)
{
    if (mapType == MAPVK_VK_TO_VSC) {
        // A generic modifier maps to its left-hand key.
        const UINT key = code == VK_SHIFT ? VK_LSHIFT : code == VK_CONTROL ? VK_LCONTROL : code == VK_MENU ? VK_LMENU : code;
        for (const ScanEntry& entry : kScanTable) {
            // The mask drops the extended prefix: VK_RCONTROL, stored as 0xE01D, gives 0x1D, the
            // same as VK_LCONTROL.
            if (entry.vk == key)
                return entry.scan & 0xFF;
        }
        return 0;
    }
    if (mapType == MAPVK_VSC_TO_VK_EX) {
        for (const ScanEntry& entry : kScanTable) {
            // Compares the full code, prefix included, so 0xE01D finds VK_RCONTROL and 0x1D finds
            // VK_LCONTROL.
            if (entry.scan == code)
                return entry.vk;
        }
    }
    return 0;
}

namespace platform::detail {

void DeliverRawKeyboard(int sideKey, DWORD scan, bool extended, bool up)
{
    HWND target = nullptr;
    RAWINPUT input{};
    {
        // Held just long enough to copy the target. QueueRawInput locks the same non-recursive
        // mutex further down, so keeping it would deadlock.
        std::lock_guard<std::mutex> lock(RawMutex());
        if (!keyboard.active)
            return;
        target = keyboard.device.hwndTarget;
    }
    if (!target)
        target = GetFocus();
    // Without RIDEV_INPUTSINK the records go only to the foreground.
    if (!target || GetAncestor(target, GA_ROOT) != GetForegroundWindow())
        return;
    UINT make = scan & 0xFF;
    bool e0 = extended;
    // An event without a scan code gets one from the table: VK_RMENU is stored as 0xE038, giving
    // make code 0x38 with the E0 flag set. A key not in the table keeps make code 0 and the
    // caller's extended flag.
    if (make == 0) {
        for (const ScanEntry& entry : kScanTable) {
            if (entry.vk == UINT(sideKey)) {
                make = entry.scan & 0xFF;
                e0 = (entry.scan & 0xE000) == 0xE000;
                break;
            }
        }
    }
    input.header.dwType = RIM_TYPEKEYBOARD;
    input.header.dwSize = sizeof(RAWINPUT);
    input.data.keyboard.MakeCode = WORD(make);
    input.data.keyboard.Flags = WORD((up ? RI_KEY_BREAK : 0) | (e0 ? RI_KEY_E0 : 0));
    // The side is lost here, so a receiver tells left from right by MakeCode and the E0 flag: 0x2A
    // or 0x36 for shift, E0 or not for control and alt.
    input.data.keyboard.VKey = WORD(GenericKey(UINT(sideKey)));
    input.data.keyboard.Message = up ? WM_KEYUP : WM_KEYDOWN;
    // The record is stored before the message is posted, so the handle can already be looked up
    // when the target reads it.
    const HRAWINPUT handle = platform::test::QueueRawInput(input);
    PostMessageW(target, WM_INPUT, 0, reinterpret_cast<LPARAM>(handle));
}

void ResetRawInput()
{
    std::lock_guard<std::mutex> lock(RawMutex());
    keyboard = Registration();
    registrations = 0;
    Records().clear();
}

} // namespace platform::detail

namespace platform::test {

HRAWINPUT QueueRawInput(const RAWINPUT& input)
{
    std::lock_guard<std::mutex> lock(RawMutex());
    const std::uintptr_t handle = nextHandle;
    nextHandle += 4;
    Records().push_back({handle, input});
    // The 513th record pushes out the oldest, after which GetRawInputData fails for that handle
    // with ERROR_INVALID_HANDLE.
    while (Records().size() > kKeptRecords)
        Records().pop_front();
    return reinterpret_cast<HRAWINPUT>(handle);
}

bool RawKeyboardRegistered(RAWINPUTDEVICE* device)
{
    std::lock_guard<std::mutex> lock(RawMutex());
    // The caller's structure is left untouched when nothing is registered; device may be null if
    // only the answer matters.
    if (keyboard.active && device)
        *device = keyboard.device;
    return keyboard.active;
}

int RawInputRegistrations()
{
    std::lock_guard<std::mutex> lock(RawMutex());
    return registrations;
}

} // namespace platform::test
