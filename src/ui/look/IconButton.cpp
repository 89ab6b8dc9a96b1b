/*
 * Paints a button from a background and an icon, both chosen by theme and toggle state. The
 * constructor fetches four icon variants in the colours of the style it is given, while
 * paintButton looks the style up again each time for the background. A later change of style
 * therefore recolours the background but not the icons.
 */
#include "ui/look/IconButton.h"

#include "ui/look/Icons.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

IconButton::IconButton (const juce::String& iconName, float scale, const juce::String& styleName)
    : juce::Button ({}),
      iconScale (scale)
{
    setComponentStyle (*this, styleName);

    const auto& style = getButtonStyle (styleName);
    lightOff = ondo::Icons::find (iconName, style.lightIcon);
    lightOn = ondo::Icons::find (iconName, style.lightIconOn);
    darkOff = ondo::Icons::find (iconName, style.darkIcon);
    darkOn = ondo::Icons::find (iconName, style.darkIconOn);
}

void IconButton::setIconScale (float newScale)
{
    iconScale = newScale;
    repaint();
}

void IconButton::setIconOffset (float x, float y)
{
    iconOffsetX = x;
    iconOffsetY = y;
    repaint();
}

// Sets a flag for the next paint to read and asks for no repaint itself; the same goes for
// setCircular.
void IconButton::hideBackground() { backgroundHidden = true; }

void IconButton::setCircular() { circular = true; }

void IconButton::setBackgroundColour (juce::Colour colour)
{
    backgroundOverride = colour;
    repaint();
}

void IconButton::clearBackgroundColour()
{
    backgroundOverride.reset();
    repaint();
}

void IconButton::clicked (const juce::ModifierKeys& modifiers)
{
    juce::Button::clicked (modifiers);

    if (onClickWithModifiers != nullptr)
        onClickWithModifiers (modifiers);
}

void IconButton::paintButton (juce::Graphics& g, bool hovered, bool)
{
    const auto& style = getButtonStyle (getComponentStyle (*this));
    const auto on = getToggleState();
    const auto width = (float) getWidth(), height = (float) getHeight();

    // An override replaces the style's colour in both toggle states, and hovering brightens
    // whichever was chosen.
    auto background = backgroundOverride.value_or (getStyleBackgroundColour (style, on));

    if (hovered)
        background = brightenButtonColour (background);

    if (! backgroundHidden)
    {
        g.setColour (background);

        if (circular)
            g.fillEllipse (0.0f, 0.0f, width, height);
        else
            g.fillRoundedRectangle (0.0f, 0.0f, width, height, 2.0f);
    }

    const auto& icon = isLightTheme() ? (on ? lightOn : lightOff) : (on ? darkOn : darkOff);
    const auto hasText = getButtonText().isNotEmpty();
    // With text, the icon is centred in a square at the right end: 100 by 20 at scale 0.8 gives
    // side 20, edge 16 and x = 80 + 2 = 82. Without text, x is (100 - 16) / 2 = 42.
    const auto side = juce::jmin (width, height);
    const auto edge = height * iconScale;
    const auto x = hasText ? (width - side) + (side - edge) / 2.0f : (width - edge) / 2.0f;
    const auto y = (height - edge) / 2.0f;

    if (icon != nullptr)
        icon->drawWithin (g, { x + iconOffsetX, y + iconOffsetY, edge, edge }, juce::RectanglePlacement::centred,
                          hovered ? 0.5f : 1.0f);

    if (hasText)
    {
        // The inset is a quarter of the height, limited to the room left of the icon's square: 100
        // by 20 gives 5 and a text width of 75. A button no wider than it is tall gets 0 for both.
        const auto textX = juce::jmin (height / 4.0f, width - side);
        g.setColour (getThemedColour (ColourIds::black, ColourIds::white));
        g.setFont (juce::Font (12.0f));
        g.drawText (getButtonText(), juce::Rectangle<float> (textX, 0.0f, (width - side) - textX, height),
                    juce::Justification::centredLeft, true);
    }
}
