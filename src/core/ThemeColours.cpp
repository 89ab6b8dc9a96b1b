/*
 * Turns numeric ids into colours: 0 to 19 index the swatches, 20 to 41 the greys, 42 to 48 are
 * chosen one by one, and the rest give white. The theme index, one atomic, picks between the two
 * ids given to getThemedColour and also changes id 42 itself. Label colours step through the
 * swatches from a random start.
 */
#include "core/ThemeColours.h"

#include <array>
#include <atomic>
#include <limits>

namespace
{
std::atomic<int> themeIndex { 0 };

constexpr int firstGreyId = 20;

constexpr std::array<juce::uint32, 22> greys {
    0xffffffff, 0xff1a1a1a, 0xff42454b, 0xff606060, 0xff888888, 0xff919191, 0xff969696, 0xffadadad,
    0xffb6b6b6, 0xffc3c3c3, 0xffd9d9d9, 0xff141414, 0xff272727, 0xff303030, 0xff3d3d3d, 0xff42454b,
    0xff5f5f5f, 0xff747474, 0xff878787, 0xffb4b4b4, 0xffd9d9d9, 0xff000000,
};

constexpr std::array<juce::uint32, 20> swatches {
    0xffd0d0d4, 0xffc8d6e5, 0xffc6cbd2, 0xffd6d3d1, 0xffed9dfb, 0xffd3a9fe, 0xffb7a6fd,
    0xffaab8ff, 0xff91c3fd, 0xff6ecffc, 0xff3ed1e5, 0xff5dead5, 0xff6ee7b7, 0xff61ea94,
    0xffbaf15b, 0xffffe561, 0xfffdba72, 0xffffa0a0, 0xfffd9ba6, 0xfff9a9d5,
};

constexpr juce::uint32 orange400 = 0xfffb923c, blue400 = 0xff61a6fa, pink400 = 0xfff471b5, teal400 = 0xff2bd4bd;
} // namespace

int getThemeIndex() noexcept { return themeIndex.load (std::memory_order_relaxed); }
void setThemeIndex (int newIndex) noexcept { themeIndex.store (newIndex, std::memory_order_relaxed); }
// Index 1 alone is light; every other value, the initial 0 included, counts as dark.
bool isLightTheme() noexcept { return getThemeIndex() == 1; }

juce::Colour getColourForId (int colourId)
{
    // The 22 greys end at id 41; one more would take 42 away from the switch below.
    if (colourId >= firstGreyId && colourId < firstGreyId + (int) greys.size())
        return juce::Colour (greys[(size_t) (colourId - firstGreyId)]);

    if (colourId >= 0 && colourId < (int) swatches.size())
        return juce::Colour (swatches[(size_t) colourId]);

    switch (colourId)
    {
        case 42: return juce::Colour (isLightTheme() ? orange400 : 0xfffbbb3c);
        case 43: return juce::Colour (0xfff64747);
        case 44: return juce::Colour (0xff62d02e);
        case 45:
        case 48: return juce::Colour (blue400);
        case 46: return juce::Colour (pink400);
        case 47: return juce::Colour (teal400);
        default: return juce::Colours::white;
    }
}

juce::Colour getThemedColour (int lightId, int darkId) { return getColourForId (isLightTheme() ? lightId : darkId); }

juce::Colour getPaletteSwatchColour (int hueIndex)
{
    if (hueIndex >= 0 && hueIndex < (int) swatches.size())
        return juce::Colour (swatches[(size_t) hueIndex]);

    return juce::Colour (0xffff0000);
}

juce::Colour getNextLabelColour()
{
    static std::atomic<int> nextLabelColourIndex { -1 };

    auto index = nextLabelColourIndex.load();

    // Negative means not started: a remainder of 0 to 15 plus 4 gives 4 to 19, so the first four
    // swatches are never label colours.
    if (index < 0)
        index = juce::Random::getSystemRandom().nextInt (std::numeric_limits<int>::max()) % 16 + 4;

    nextLabelColourIndex.store (index >= 19 ? 4 : index + 1);
    return getPaletteSwatchColour (index);
}
