/*
 * Turns Qt key events and key names from scripts into one form, a virtual-key code with its
 * extended flag, and turns codes back into names for display. An event is tried against the
 * side-specific modifiers first, then the keypad, the navigation block and the main block, and the
 * first match wins. Names go through a single-character test, a hexadecimal form and a table built
 * on first use; combinations are split at '+' and resolved part by part. A code of 0 means "no
 * key" throughout, and callers must test for it.
 */
#include "hostkeys.h"

#include <QHash>
#include <QKeyEvent>
#include <QStringList>

#include "pwin.h"

namespace host {

namespace {

// X server key codes of the right-hand modifiers (evdev numbering).
constexpr quint32 kRightShiftScan = 62;
// X key codes are the evdev code plus 8: right Control is 97 there and arrives as 105.
constexpr quint32 kRightControlScan = 105;
constexpr quint32 kRightAltScan = 108;

// Meant for events that carry the keypad modifier, since the same Qt keys also stand for
// main-block digits and signs. Key_7 gives VK_NUMPAD0 + 7. The result 0 lets the caller go on to
// the other blocks, as for the keypad's arrows with NumLock off.
int KeypadKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return VK_NUMPAD0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return VK_MULTIPLY;
    case Qt::Key_Plus:
        return VK_ADD;
    case Qt::Key_Minus:
        return VK_SUBTRACT;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return VK_DECIMAL;
    case Qt::Key_Slash:
        return VK_DIVIDE;
    default:
        return 0;
    }
}

// Keys of the main block, shifted or not, to the key they sit on.
int MainBlockKey(int key)
{
    // Qt's letters, digits and function keys are consecutive, as are the platform's codes, so an
    // offset is enough: Key_F5 is 4 past Key_F1 and gives VK_F1 + 4.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    // Qt reports the character typed, so the shifted signs are led back to their key by the US
    // layout: Shift+1 arrives as Key_Exclam and gives '1'.
    switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Return: return VK_RETURN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    case Qt::Key_Clear: return VK_CLEAR;
    default: return 0;
    }
}

// Keys of the navigation block, which the platform marks as extended.
int NavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
    }
}

// Keys of the table are lower case, so a lookup must lower its text first. A missing name yields a
// default VirtualKey with code 0. The extended flags have to agree with those
// VirtualKeyFromEvent() gives, or a scripted key would differ from the typed one.
const QHash<QString, VirtualKey>& KeyNames()
{
    static const QHash<QString, VirtualKey> names = [] {
        QHash<QString, VirtualKey> table;
        auto add = [&table](const char* name, int vk, bool extended = false) {
            table.insert(QString::fromLatin1(name), VirtualKey{vk, extended});
        };
        for (int n = 1; n <= 24; ++n)
            table.insert(QStringLiteral("f%1").arg(n), VirtualKey{VK_F1 + n - 1, false});
        for (int n = 0; n <= 9; ++n)
            table.insert(QStringLiteral("numpad%1").arg(n), VirtualKey{VK_NUMPAD0 + n, false});
        add("space", VK_SPACE);
        add("enter", VK_RETURN);
        add("return", VK_RETURN);
        add("tab", VK_TAB);
        add("esc", VK_ESCAPE);
        add("escape", VK_ESCAPE);
        add("backspace", VK_BACK);
        add("delete", VK_DELETE, true);
        add("del", VK_DELETE, true);
        add("insert", VK_INSERT, true);
        add("ins", VK_INSERT, true);
        add("home", VK_HOME, true);
        add("end", VK_END, true);
        add("pageup", VK_PRIOR, true);
        add("pgup", VK_PRIOR, true);
        add("pagedown", VK_NEXT, true);
        add("pgdn", VK_NEXT, true);
        add("left", VK_LEFT, true);
        add("right", VK_RIGHT, true);
        add("up", VK_UP, true);
        add("down", VK_DOWN, true);
        add("multiply", VK_MULTIPLY);
        add("add", VK_ADD);
        add("subtract", VK_SUBTRACT);
        add("decimal", VK_DECIMAL);
        // The slash is the one arithmetic key of the keypad with the extended flag; it tells it
        // from the main-block slash.
        add("divide", VK_DIVIDE, true);
        add("shift", VK_LSHIFT);
        add("lshift", VK_LSHIFT);
        add("rshift", VK_RSHIFT);
        add("ctrl", VK_LCONTROL);
        add("control", VK_LCONTROL);
        add("lctrl", VK_LCONTROL);
        add("rctrl", VK_RCONTROL, true);
        add("alt", VK_LMENU);
        add("lalt", VK_LMENU);
        add("ralt", VK_RMENU, true);
        add("win", VK_LWIN, true);
        add("apps", VK_APPS, true);
        add("numlock", VK_NUMLOCK, true);
        add("capslock", VK_CAPITAL);
        add("scrolllock", VK_SCROLL);
        add("pause", VK_PAUSE);
        add(";", VK_OEM_1);
        add("=", VK_OEM_PLUS);
        // Needed as a word because '+' separates the parts of a combination.
        add("plus", VK_OEM_PLUS);
        add(",", VK_OEM_COMMA);
        add("-", VK_OEM_MINUS);
        add("minus", VK_OEM_MINUS);
        add(".", VK_OEM_PERIOD);
        add("/", VK_OEM_2);
        add("`", VK_OEM_3);
        add("[", VK_OEM_4);
        add("\\", VK_OEM_5);
        add("]", VK_OEM_6);
        add("'", VK_OEM_7);
        return table;
    }();
    return names;
}

// Knows the left and right codes, not the general VK_SHIFT, VK_CONTROL and VK_MENU. A combination
// such as "0x10+a" is therefore refused, while "shift+a" passes because "shift" means VK_LSHIFT.
bool IsModifierKey(int vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
        return true;
    default:
        return false;
    }
}

} // namespace

VirtualKey VirtualKeyFromEvent(const QKeyEvent& event)
{
    const int key = event.key();
    // Qt gives both Shift keys the same key value, and likewise both Control and both Alt keys, so
    // the native scan code is what tells the sides apart. An unknown scan code counts as the left
    // key.
    const quint32 scan = event.nativeScanCode();
    switch (key) {
    case Qt::Key_Shift:
        // Right Shift carries no extended flag on the platform, unlike right Control and right Alt
        // below.
        return {scan == kRightShiftScan ? VK_RSHIFT : VK_LSHIFT, false};
    case Qt::Key_Control:
        return scan == kRightControlScan ? VirtualKey{VK_RCONTROL, true} : VirtualKey{VK_LCONTROL, false};
    case Qt::Key_Alt:
        return scan == kRightAltScan ? VirtualKey{VK_RMENU, true} : VirtualKey{VK_LMENU, false};
    case Qt::Key_AltGr:
        return {VK_RMENU, true};
    // Qt uses Key_Enter for the keypad and Key_Return for the main block. Both become VK_RETURN
    // and differ by the extended flag alone.
    case Qt::Key_Enter:
        return {VK_RETURN, true};
    default:
        break;
    }
    // Must come before the main block, which would turn a keypad 7 into '7'.
    if (event.modifiers() & Qt::KeypadModifier) {
        if (const int vk = KeypadKey(key))
            return {vk, vk == VK_DIVIDE};
    }
    // With NumLock off the keypad sends Home, arrows and the like too. Those carry the keypad
    // modifier and are not extended, while the separate navigation keys are.
    if (const int vk = NavigationKey(key))
        return {vk, !(event.modifiers() & Qt::KeypadModifier)};
    return {MainBlockKey(key), false};
}

VirtualKey VirtualKeyFromName(const QString& name)
{
    const QString text = name.trimmed();
    // Letters and digits have their upper-case character as code, so "a" gives 0x41. Other single
    // characters, such as ";", fall through to the table.
    if (text.size() == 1) {
        const QChar c = text.at(0).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return {c.unicode(), false};
    }
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int vk = text.mid(2).toInt(&ok, 16);
        // Accepts 0x01 to 0xFE. The flag stays false for a bare code, so "0x2E" is Delete without
        // the extended flag that the name "delete" carries.
        if (ok && vk > 0 && vk < 0xFF)
            return {vk, false};
        return {};
    }
    return KeyNames().value(text.toLower());
}

// An empty result stands for failure, so a caller never sends half of a combination.
std::vector<VirtualKey> KeyCombination(const QString& text)
{
    std::vector<VirtualKey> keys;
    QStringList parts = text.trimmed().split(QLatin1Char('+'));
    // "ctrl++" names the '+' key of the main block, which is "=".
    if (parts.size() >= 2 && parts.last().isEmpty() && parts.at(parts.size() - 2).isEmpty()) {
        // "ctrl++" splits into "ctrl", "" and "". One empty part goes and the other becomes
        // "plus". "ctrl+" has a single empty part, is left as it is and fails below as an unknown
        // key.
        parts.removeLast();
        parts.last() = QStringLiteral("plus");
    }
    for (int i = 0; i < parts.size(); ++i) {
        const VirtualKey key = VirtualKeyFromName(parts.at(i));
        if (key.vk == 0)
            return {};
        // Every part but the last must be a modifier.
        if (i + 1 < parts.size() && !IsModifierKey(key.vk))
            return {};
        keys.push_back(key);
    }
    return keys;
}

QString VirtualKeyName(int vk)
{
    // The ranges are tested as key codes, not as text: 0x70 is F1 here, though it is also the
    // character 'p'.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return QString(QChar(vk));
    if (vk >= VK_F1 && vk <= VK_F24)
        return QStringLiteral("F%1").arg(vk - VK_F1 + 1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return QStringLiteral("Numpad%1").arg(vk - VK_NUMPAD0);
    // The general Shift, Ctrl and Alt codes have names for display, but VirtualKeyFromName() reads
    // those names back as the left-hand keys.
    static const QHash<int, QString> names = {
        {VK_LSHIFT, QStringLiteral("LShift")},   {VK_RSHIFT, QStringLiteral("RShift")},
        {VK_LCONTROL, QStringLiteral("LCtrl")},  {VK_RCONTROL, QStringLiteral("RCtrl")},
        {VK_LMENU, QStringLiteral("LAlt")},      {VK_RMENU, QStringLiteral("RAlt")},
        {VK_SHIFT, QStringLiteral("Shift")},     {VK_CONTROL, QStringLiteral("Ctrl")},
        {VK_MENU, QStringLiteral("Alt")},        {VK_SPACE, QStringLiteral("Space")},
        {VK_RETURN, QStringLiteral("Enter")},    {VK_TAB, QStringLiteral("Tab")},
        {VK_ESCAPE, QStringLiteral("Esc")},      {VK_BACK, QStringLiteral("Backspace")},
        {VK_DELETE, QStringLiteral("Delete")},   {VK_INSERT, QStringLiteral("Insert")},
        {VK_HOME, QStringLiteral("Home")},       {VK_END, QStringLiteral("End")},
        {VK_PRIOR, QStringLiteral("PageUp")},    {VK_NEXT, QStringLiteral("PageDown")},
        {VK_LEFT, QStringLiteral("Left")},       {VK_RIGHT, QStringLiteral("Right")},
        {VK_UP, QStringLiteral("Up")},           {VK_DOWN, QStringLiteral("Down")},
        {VK_NUMLOCK, QStringLiteral("NumLock")}, {VK_CAPITAL, QStringLiteral("CapsLock")},
        {VK_LWIN, QStringLiteral("Win")},        {VK_APPS, QStringLiteral("Apps")},
    };
    const auto it = names.constFind(vk);
    if (it != names.constEnd())
        return *it;
    // toUpper() raises the prefix too, so it is put back: 0x5C goes through "0X5C" to "0x5C".
    // Codes below 0x10 are padded to two digits.
    return QStringLiteral("0x%1").arg(vk, 2, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
}

} // namespace host
