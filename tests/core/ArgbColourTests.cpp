#include "core/ArgbColour.h"

#include <gtest/gtest.h>

// Blends step each component by floor(difference × round(proportion × 255) / 256), on components premultiplied by
// alpha, as the framework's Colour::interpolatedWith does; project files and glove LEDs depend on the same values.
TEST (ArgbColour, BlendsLikeTheFrameworksColour)
{
    const struct
    {
        juce::uint32 from, to;
        float proportion;
        juce::uint32 expected;
    } cases[] = {
        { 0xffff0000, 0xff0000ff, 0.5f, 0xff7f007f },  // a falling component rounds down too
        { 0xff102030, 0xffea299a, 0.25f, 0xff46224a }, //
        { 0x80ff0000, 0x800000ff, 0.5f, 0x807d007d },  // translucent: premultiplied, then back
        { 0xff102030, 0xffea299a, 0.0f, 0xff102030 },  // the ends are exact
        { 0xff102030, 0xffea299a, -2.0f, 0xff102030 }, //
        { 0xff102030, 0xffea299a, 1.0f, 0xffea299a },  //
        { 0xff102030, 0xffea299a, 7.0f, 0xffea299a },  //
    };

    for (auto& c : cases)
        EXPECT_EQ (ArgbColour (c.from).interpolatedWith (ArgbColour (c.to), c.proportion), ArgbColour (c.expected))
            << juce::String::toHexString (c.from) << " " << c.proportion;
}

TEST (ArgbColour, HueAndComponents)
{
    const struct
    {
        juce::uint32 colour;
        float hue;
    } cases[] = {
        { 0xffff0000, 0.0f }, { 0xff00ff00, 1.0f / 3.0f }, { 0xff0000ff, 2.0f / 3.0f }, { 0xffff000f, 0.990196f },
        { 0xff808080, 0.0f }, { 0xff000000, 0.0f },        { 0x00ff8000, 0.0836601f }, // alpha plays no part
    };

    for (auto& c : cases)
        EXPECT_NEAR (ArgbColour (c.colour).getHue(), c.hue, 1.0e-5f) << juce::String::toHexString (c.colour);

    constexpr ArgbColour opaque (0x12, 0x34, 0x56);
    static_assert (opaque.getARGB() == 0xff123456u);
    static_assert (opaque.getAlpha() == 0xff && opaque.getRed() == 0x12 && opaque.getGreen() == 0x34 &&
                   opaque.getBlue() == 0x56);
    static_assert (ArgbColour().getARGB() == 0u, "transparent black");
}

TEST (ArgbColour, TextsAsStoredAndAsShown)
{
    EXPECT_EQ (ArgbColour (0xff25cdbd).toString(), "ff25cdbd");
    EXPECT_EQ (ArgbColour (0x0000ff10).toString(), "ff10") << "stored without leading zeros";
    EXPECT_EQ (ArgbColour (0x8000ff00).toDisplayString (false), "00FF00");
    EXPECT_EQ (ArgbColour (0x0800ff00).toDisplayString (true), "0800FF00");
}
