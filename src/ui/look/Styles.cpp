/*
 * Translates style names into colours. Button styles come from a table built once that holds both
 * themes' colours, and the two pickers choose among them when called. Text-box styles are instead
 * worked out for the current theme on each call, so their users must ask again after a theme
 * switch. The name itself travels with the component as a property.
 */
#include "ui/look/Styles.h"

#include "ui/look/ThemeColours.h"

#include <array>
#include <utility>

namespace
{
// Setter and getter share this key, so both refer to the same property.
const juce::Identifier styleProperty { "style" };

const std::array<std::pair<juce::String, ButtonStyle>, 7>& getButtonStyles()
{
    // Built on the first call and then kept, so a colour that depends on the theme must not be
    // fetched here by its id: it would freeze at the theme of that moment. The accent therefore
    // appears as two fixed colours, one for each half of the record.
    static const auto styles = []
    {
        const auto id = [] (int colourId) { return getColourForId (colourId); };
        const juce::Colour darkAccent (0xfffbbb3c), halfBlack (0x80000000), none (0x00000000);
        const auto lightAccent = toColour (getPaletteColour (Orange, 400));
        const auto red = id (ColourIds::error), white = id (ColourIds::white), black = id (ColourIds::black);

        // dark: background, on, icon, icon on; light: the same four
        return std::array<std::pair<juce::String, ButtonStyle>, 7> { {
            { StyleNames::buttonPrimary, { id (37), darkAccent, white, white, id (29), lightAccent, black, black } },
            { StyleNames::buttonSecondary, { id (37), darkAccent, white, white, id (26), lightAccent, black, black } },
            { StyleNames::buttonPrimaryMute, { id (37), red, white, black, id (29), red, black, black } },
            { StyleNames::buttonSecondaryMute, { id (37), red, white, black, id (26), red, black, black } },
            { StyleNames::buttonTranslucentSolo,
              { halfBlack, darkAccent, white, black, halfBlack, lightAccent, white, black } },
            { StyleNames::buttonTranslucentMute, { halfBlack, red, white, black, halfBlack, red, white, black } },
            { StyleNames::buttonBlackIcon, { none, none, black, black, none, none, black, black } },
        } };
    }();

    return styles;
}

// The style pickers count every theme index but 0 as light.
bool stylesUseLightTheme() noexcept { return getThemeIndex() != 0; }
} // namespace

void setComponentStyle (juce::Component& component, const juce::String& styleName)
{
    // This only records the name; it does not ask for a repaint.
    component.getProperties().set (styleProperty, styleName);
}

juce::String getComponentStyle (const juce::Component& component)
{
    return component.getProperties()[styleProperty].toString();
}

const ButtonStyle& getButtonStyle (const juce::String& styleName)
{
    const auto& styles = getButtonStyles();

    for (auto& [name, style] : styles)
        if (name == styleName)
            return style;

    // The fallback is the first entry, so the primary style has to stay at the head of the table.
    // The returned reference points into the static table and stays valid after the call.
    return styles.front().second;
}

juce::Colour getStyleBackgroundColour (const ButtonStyle& style, bool on)
{
    if (stylesUseLightTheme())
        return on ? style.lightBackgroundOn : style.lightBackground;

    return on ? style.darkBackgroundOn : style.darkBackground;
}

juce::Colour getStyleIconColour (const ButtonStyle& style, bool on)
{
    if (stylesUseLightTheme())
        return on ? style.lightIconOn : style.lightIcon;

    return on ? style.darkIconOn : style.darkIcon;
}

juce::Colour brightenButtonColour (juce::Colour colour)
{
    // A channel of 116 becomes 255 - 139 / 1.4 = 155.7, stored as 155. 255 stays 255 and 0 becomes
    // 72, so the result always fits a byte.
    const auto step = [] (juce::uint8 c) { return (juce::uint8) (255.0 - (255.0 - c) / 1.4); };
    return juce::Colour (step (colour.getRed()), step (colour.getGreen()), step (colour.getBlue()), colour.getAlpha());
}

std::optional<TextBoxStyle> findTextBoxStyle (const juce::String& styleName)
{
    const auto surface = getThemedColour (29, 37);
    const auto accent = getColourForId (ColourIds::accent);
    const auto text = getThemedColour (ColourIds::black, ColourIds::white);

    if (styleName == StyleNames::textBoxPrimary)
        return TextBoxStyle { surface, surface, getThemedColour (35, 28), accent, text, text };

    // The outlined box has no background until it is edited, when it takes the same surface colour
    // as the primary one.
    if (styleName == StyleNames::textBoxOutlined)
        return TextBoxStyle { juce::Colours::transparentBlack, surface, text, accent, text, text };

    return std::nullopt;
}
