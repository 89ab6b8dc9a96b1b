/*
 * Checks which colours the named button and text box styles give in each theme, and what happens
 * to names that are not known. Button lookups fall back to the primary style, while text box
 * lookups give an empty optional. A ThemeScope sets the theme for the block it lives in; checks
 * outside one expect the colours of theme 0, so they need that theme to be in force when the test
 * starts.
 */
#include "support/ThemeScope.h"

#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

using testing_support::argb;
using testing_support::ThemeScope;

TEST (Styles, AComponentCarriesItsStyleNameAndUnknownNamesArePrimary)
{
    juce::TextButton button;
    EXPECT_EQ (getComponentStyle (button), juce::String());
    // Styles are compared by address: the same address means the same style, not just equal
    // colours. A component without a style has an empty name, which leads to the primary one.
    EXPECT_EQ (&getButtonStyle (getComponentStyle (button)), &getButtonStyle (StyleNames::buttonPrimary));

    setComponentStyle (button, StyleNames::buttonSecondary);
    EXPECT_EQ (getComponentStyle (button), "ButtonStyleSecondary");
    EXPECT_NE (&getButtonStyle (getComponentStyle (button)), &getButtonStyle (StyleNames::buttonPrimary));

    // The upper-case name shows that case matters, since a match that ignored it would give the
    // secondary style. A text box style's name is no button style either.
    for (auto name : { "buttonstyleprimary", "BUTTONSTYLESECONDARY", "ButtonStyleNone", "TextBoxStylePrimary" })
        EXPECT_EQ (&getButtonStyle (name), &getButtonStyle (StyleNames::buttonPrimary)) << name;
}

TEST (Styles, ButtonColoursForEachThemeAndState)
{
    // Colours are written as alpha, red, green, blue: 0x80000000 is half-transparent black and
    // 0x00000000 is fully transparent. The primary style's "on" background differs between the
    // themes, while the mute red is the same in both.
    const struct
    {
        juce::String style;
        int theme;
        bool on;
        juce::uint32 background, icon;
    } cases[] = {
        { StyleNames::buttonPrimary, 0, false, 0xff747474, 0xffffffff },
        { StyleNames::buttonPrimary, 0, true, 0xfffbbb3c, 0xffffffff },
        { StyleNames::buttonPrimary, 1, false, 0xffc3c3c3, 0xff000000 },
        { StyleNames::buttonPrimary, 1, true, 0xfffb923c, 0xff000000 },
        { StyleNames::buttonSecondary, 1, false, 0xff969696, 0xff000000 },
        { StyleNames::buttonPrimaryMute, 0, true, 0xfff64747, 0xff000000 },
        { StyleNames::buttonSecondaryMute, 1, true, 0xfff64747, 0xff000000 },
        { StyleNames::buttonTranslucentSolo, 1, true, 0xfffb923c, 0xff000000 },
        { StyleNames::buttonTranslucentMute, 0, true, 0xfff64747, 0xff000000 },
        { StyleNames::buttonTranslucentMute, 1, true, 0xfff64747, 0xff000000 },
        { StyleNames::buttonTranslucentMute, 0, false, 0x80000000, 0xffffffff },
        { StyleNames::buttonTranslucentMute, 1, false, 0x80000000, 0xffffffff },
        { StyleNames::buttonBlackIcon, 0, false, 0x00000000, 0xff000000 },
        { StyleNames::buttonBlackIcon, 7, true, 0x00000000, 0xff000000 },
    };

    for (auto& c : cases)
    {
        // Lives for one pass only, so a row's theme does not carry over to the next row.
        ThemeScope theme (c.theme);
        const auto& style = getButtonStyle (c.style);
        EXPECT_EQ (argb (getStyleBackgroundColour (style, c.on)), c.background) << c.style << " " << c.theme << c.on;
        EXPECT_EQ (argb (getStyleIconColour (style, c.on)), c.icon) << c.style << " " << c.theme << c.on;
    }
}

TEST (Styles, BrighteningTruncatesEachStepAndKeepsAlpha)
{
    // The values fit dividing each channel's distance from 255 by 1.4 and dropping the fraction:
    // 0x74 is 116, 139 / 1.4 = 99.29, and 255 - 99.29 = 155.71 becomes 155, or 0x9b. The second
    // step starts from that 155 and gives 183, or 0xb7; carrying the fraction along would have
    // given 184.
    const auto once = brightenButtonColour (juce::Colour (0xff747474));
    EXPECT_EQ (argb (once), 0xff9b9b9bu);
    EXPECT_EQ (argb (brightenButtonColour (once)), 0xffb7b7b7u);
    // Alpha stays at 0x80 while each black channel rises to 72, or 0x48. White has no distance
    // left to cover and stays as it is.
    EXPECT_EQ (argb (brightenButtonColour (juce::Colour (0x80000000))), 0x80484848u);
    EXPECT_EQ (argb (brightenButtonColour (juce::Colours::white)), 0xffffffffu);
}

TEST (Styles, TextBoxStylesInEachTheme)
{
    EXPECT_FALSE (findTextBoxStyle ("TextBoxStyleOther").has_value()) << "other names keep their colours";
    EXPECT_FALSE (findTextBoxStyle (StyleNames::buttonPrimary).has_value());

    {
        const auto primary = findTextBoxStyle (StyleNames::textBoxPrimary);
        // An ASSERT, because the lines below dereference the optional, which must not be done when
        // it is empty.
        ASSERT_TRUE (primary.has_value());
        EXPECT_EQ (argb (primary->background), 0xff747474u);
        EXPECT_EQ (argb (primary->outline), 0xffb6b6b6u);
        EXPECT_EQ (argb (primary->outlineWhileEditing), 0xfffbbb3cu);
        EXPECT_EQ (argb (primary->text), 0xffffffffu);

        const auto outlined = findTextBoxStyle (StyleNames::textBoxOutlined);
        ASSERT_TRUE (outlined.has_value());
        EXPECT_TRUE (outlined->background.isTransparent());
        EXPECT_EQ (argb (outlined->backgroundWhileEditing), 0xff747474u);
        EXPECT_EQ (argb (outlined->outline), 0xffffffffu);
    }

    ThemeScope light (1);
    // Looked up again after the switch, since a style returned earlier holds the colours of the
    // theme it was made in.
    const auto primary = findTextBoxStyle (StyleNames::textBoxPrimary);
    EXPECT_EQ (argb (primary->background), 0xffc3c3c3u);
    EXPECT_EQ (argb (primary->outline), 0xff42454bu);
    EXPECT_EQ (argb (primary->outlineWhileEditing), 0xfffb923cu);
    EXPECT_EQ (argb (primary->textWhileEditing), 0xff000000u);
    EXPECT_EQ (argb (findTextBoxStyle (StyleNames::textBoxOutlined)->outline), 0xff000000u);
}
