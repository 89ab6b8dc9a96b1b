/*
 * Maps colour ids to colours and holds the theme index that decides between light and dark.
 * Nothing is cached: each call reads the index again, so a component gets the new theme's colours
 * the next time it asks.
 */
#include "ui/look/ThemeColours.h"

#include <array>
#include <atomic>

namespace
{
// Relaxed ordering is enough because the index stands alone; no other data is published through
// it.
std::atomic<int> themeIndex { 0 };

constexpr int firstGreyId = 20;

constexpr std::array<juce::uint32, 22> greys {
    0xffffffff, 0xff1a1a1a, 0xff42454b, 0xff606060, 0xff888888, 0xff919191, 0xff969696, 0xffadadad,
    0xffb6b6b6, 0xffc3c3c3, 0xffd9d9d9, 0xff141414, 0xff272727, 0xff303030, 0xff3d3d3d, 0xff42454b,
    0xff5f5f5f, 0xff747474, 0xff878787, 0xffb4b4b4, 0xffd9d9d9, 0xff000000,
};

constexpr juce::uint32 darkAccent = 0xfffbbb3c, errorRed = 0xfff64747, successGreen = 0xff62d02e;
} // namespace

int getThemeIndex() noexcept { return themeIndex.load (std::memory_order_relaxed); }
void setThemeIndex (int newIndex) noexcept { themeIndex.store (newIndex, std::memory_order_relaxed); }
bool isLightTheme() noexcept { return getThemeIndex() == 1; }
bool isDarkTheme() noexcept { return getThemeIndex() == 0; }

juce::Colour getColourForId (int colourId)
{
    // The range follows the table's size: 22 greys from 20 cover ids 20 to 41, and id 37 reads
    // entry 17. A grey added to the table would take over id 42 from the accent.
    if (colourId >= firstGreyId && colourId < firstGreyId + (int) greys.size())
        return juce::Colour (greys[(size_t) (colourId - firstGreyId)]);

    if (colourId >= 0 && colourId < numPaletteHues)
        return toColour (getPaletteSwatchColour (colourId));

    switch (colourId)
    {
        case ColourIds::accent:
            return isLightTheme() ? toColour (getPaletteColour (Orange, 400)) : juce::Colour (darkAccent);
        case ColourIds::error: return juce::Colour (errorRed);
        case ColourIds::success: return juce::Colour (successGreen);
        case ColourIds::blue:
        case ColourIds::events: return toColour (getPaletteColour (Blue, 400));
        case ColourIds::pink: return toColour (getPaletteColour (Pink, 400));
        case ColourIds::teal: return toColour (getPaletteColour (Teal, 400));
        default: return juce::Colours::white;
    }
}

// With ids 29 and 36 the light theme gives entry 9 of the greys, and any other index gives entry
// 16.
juce::Colour getThemedColour (int lightId, int darkId) { return getColourForId (isLightTheme() ? lightId : darkId); }

juce::Colour chooseByTheme (juce::Colour light, juce::Colour dark) { return isLightTheme() ? light : dark; }
