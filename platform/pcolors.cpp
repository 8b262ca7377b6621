/*
 * Keeps one process-wide table from colour id to colour, built on first use with the dark
 * defaults, which GetColorManager hands out for reading and the test functions change in place.
 */
#include "pcolors.h"

#include <map>

namespace {

class ColorManager : public IColorManager {
public:
    ColorManager() { Reset(); }
    COLORREF GetColor(int id) override
    {
        // find is used and not operator[], so asking for an unknown id adds no entry.
        const auto found = m_Colors.find(id);
        return found == m_Colors.end() ? RGB(0, 0, 0) : found->second;
    }
    void Set(int id, COLORREF color) { m_Colors[id] = color; }
    void Reset()
    {
        m_Colors.clear();
        m_Colors[0] = RGB(68, 68, 68);    // window background
        m_Colors[1] = RGB(220, 220, 220); // window text
        m_Colors[20] = RGB(220, 220, 220); // text
    }

private:
    std::map<int, COLORREF> m_Colors;
};

ColorManager& Manager()
{
    static ColorManager manager;
    return manager;
}

} // namespace

IColorManager* GetColorManager()
{
    return &Manager();
}

namespace platform::test {
void SetThemeColor(int id, COLORREF color)
{
    Manager().Set(id, color);
}
void ResetColors()
{
    Manager().Reset();
}
} // namespace platform::test
