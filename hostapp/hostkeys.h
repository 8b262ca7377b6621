// Key codes of the host program: Qt key events and the key names of the
// script file, both turned into the platform's virtual keys.
#pragma once

#include <QString>
#include <vector>

class QKeyEvent;

namespace host {

struct VirtualKey {
    int vk = 0;            // 0: no such key
    bool extended = false; // the platform's extended-key flag
};

// The virtual key of a Qt key event (the physical key: Shift+1 is the key
// "1"); vk 0 for keys the platform has no code for.
VirtualKey VirtualKeyFromEvent(const QKeyEvent& event);

// One key by name, case-insensitive: a letter or digit, "F1".."F24",
// "space", "enter", "tab", "esc", "backspace", "delete", "insert", "home",
// "end", "pageup", "pagedown", "left", "right", "up", "down", "numpad0"..
// "numpad9", "multiply", "add", "subtract", "decimal", "divide", "shift",
// "ctrl", "alt" (left-hand keys), "lshift", "rshift", "lctrl", "rctrl",
// "lalt", "ralt", "win", "apps", "numlock", "capslock", "scrolllock",
// "pause", a punctuation character of the main block (";", "=", ",", "-",
// ".", "/", "`", "[", "\", "]", "'") or "plus" / "minus", or a code as
// "0x41". vk 0 when the name means nothing.
VirtualKey VirtualKeyFromName(const QString& name);

// A combination such as "ctrl+shift+A": the modifier keys in the order
// given, then the main key last. Empty when any part is unknown.
std::vector<VirtualKey> KeyCombination(const QString& text);

// A short name of a virtual key for display ("A", "F5", "LShift", "0x5B").
QString VirtualKeyName(int vk);

} // namespace host
