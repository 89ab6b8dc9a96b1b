/*
 * Paints a two-part switch whose highlighted half follows the global theme, and flips that theme
 * when clicked. The four icons are fetched once in the constructor, two colourings of each, and
 * paintButton chooses among them by the current theme. No theme state is stored here, so a change
 * made elsewhere shows at the next repaint.
 */
#include "ui/look/ThemeToggleButton.h"

#include "ui/look/Icons.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

ThemeToggleButton::ThemeToggleButton (const Engine& engineToUse)
    : juce::Button ("ThemeToggleButton"),
      engine (engineToUse)
{
    // These ids name fixed greys, so the icons need no reloading when the theme changes.
    sunColoured = ondo::Icons::find (engine, "sunny_24px", getColourForId (37));
    sunBlack = ondo::Icons::find (engine, "sunny_24px", juce::Colours::black);
    moonColoured = ondo::Icons::find (engine, "brightness_2_24px", getColourForId (25));
    moonWhite = ondo::Icons::find (engine, "brightness_2_24px", juce::Colours::white);
}

void ThemeToggleButton::clicked()
{
    toggleTheme (engine);
    repaint();
}

void ThemeToggleButton::paintButton (juce::Graphics& g, bool hovered, bool)
{
    const auto& style = getButtonStyle (getComponentStyle (*this));
    auto active = getStyleBackgroundColour (style, getToggleState());

    // Hovering brightens only the current theme's segment, but it fades both icons to half
    // opacity.
    if (hovered)
        active = brightenButtonColour (active);

    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto side = juce::jmin (width, height);
    const auto corner = juce::jmin (height / 2.0f, 2.0f);
    // The left segment is square when the button is wider than high, and the right one takes the
    // rest: 60 x 24 gives widths of 24 and 36, with 12 pixel icons centred at x = 12 and x = 42.
    const juce::Rectangle<float> left (0.0f, 0.0f, side, height), right (side, 0.0f, width - side, height);
    const auto light = isLightTheme();

    juce::Path leftSegment, rightSegment;
    leftSegment.addRoundedRectangle (left.getX(), left.getY(), left.getWidth(), left.getHeight(), corner, corner, true,
                                     false, true, false);
    rightSegment.addRoundedRectangle (right.getX(), right.getY(), right.getWidth(), right.getHeight(), corner, corner,
                                      false, true, false, true);

    g.setColour (light ? active : getColourForId (33));
    g.fillPath (leftSegment);
    g.setColour (light ? getColourForId (23) : active);
    g.fillPath (rightSegment);

    const auto edge = height / 2.0f;
    const auto opacity = hovered ? 0.5f : 1.0f;
    const auto drawCentred = [&] (const std::shared_ptr<juce::Drawable>& icon, juce::Rectangle<float> segment)
    {
        // An icon that was not found is skipped, and its segment is still painted.
        if (icon != nullptr)
            icon->drawWithin (g, juce::Rectangle<float> (edge, edge).withCentre (segment.getCentre()),
                              juce::RectanglePlacement::centred, opacity);
    };

    drawCentred (light ? sunBlack : sunColoured, left);
    drawCentred (light ? moonColoured : moonWhite, right);
}
