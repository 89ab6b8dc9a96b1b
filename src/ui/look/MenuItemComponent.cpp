/*
 * Lays out and paints one popup menu row. It asks for a fixed size, but paint works from the size
 * the row really has, through two static functions that derive the icon's edge alike and so must
 * change together.
 */
#include "ui/look/MenuItemComponent.h"

#include "ui/look/ThemeColours.h"

MenuItemComponent::MenuItemComponent (const juce::Path* iconPath, const juce::String& itemText)
    : juce::PopupMenu::CustomComponent (true),
      icon (iconPath),
      text (itemText)
{
}

void MenuItemComponent::getIdealSize (int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}

juce::Rectangle<int> MenuItemComponent::getIconArea (int width, int height)
{
    return { 5, 0, juce::jmin (height, width - 10), height };
}

juce::Rectangle<int> MenuItemComponent::getTextArea (int width, int height)
{
    // In a row of 200 by 20, edge is 20: the text starts at 30 and is 150 wide, ending at 180.
    const auto edge = juce::jmin (height, width - 10);
    // The text keeps 20 pixels clear at the right, as wide as the gap before it.
    return { edge + 10, (height - 12) / 2, juce::jmax (0, width - 30 - edge), 12 };
}

void MenuItemComponent::paint (juce::Graphics& g)
{
    if (isItemHighlighted())
        g.fillAll (getThemedColour (28, 35));

    g.setColour (getThemedColour (ColourIds::black, ColourIds::white));

    // Without an icon its space stays empty, so the text still lines up with other rows.
    if (icon != nullptr && ! icon->isEmpty())
        g.fillPath (*icon, icon->getTransformToScaleToFit (getIconArea (getWidth(), getHeight()).toFloat(), true));

    g.drawText (text, getTextArea (getWidth(), getHeight()), juce::Justification::centredLeft, true);
}
