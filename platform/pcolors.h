// Stand-in host SDK: the host's colour manager, a colour by colour id as the
// interface theme defines it. Windows colour values: red in the lowest byte,
// then green, then blue. UI thread only.
#pragma once

#include "pwin.h"

using COLORREF = DWORD;

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

class IColorManager {
public:
    virtual ~IColorManager() = default;
    // The theme's colour of that id; an id the theme does not define gives
    // black.
    virtual COLORREF GetColor(int id) = 0;
};

IColorManager* GetColorManager();

namespace platform::test {
// Sets a theme colour (tests and the host program); ResetColors brings the
// dark default theme back (0: background 68,68,68; 20: text 220,220,220).
void SetThemeColor(int id, COLORREF color);
void ResetColors();
} // namespace platform::test
