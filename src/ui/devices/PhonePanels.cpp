/*
 * Draws the state of the phone's pads, sliders and buttons from small arrays, one array per panel.
 * A setter drops an index outside its array, stores the value and requests a repaint; painting
 * then draws the whole panel from the array. Positions are worked out from the content area at
 * each paint, so no layout is kept that could go stale after a resize.
 */
#include "ui/devices/PhonePanels.h"

#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

namespace
{
/** The panels' common margin; an area of 10 or less across has nothing left. */
juce::Rectangle<int> insetArea (juce::Rectangle<int> contentArea) { return contentArea.reduced (5); }

// Functions and not constants, so each paint asks for the colour anew.
juce::Colour offColour() { return getThemedColour (41, 37); }
juce::Colour numberColour() { return getThemedColour (20, 41); }

void drawCell (juce::Graphics& g, juce::Rectangle<int> cell, bool on, int number)
{
    g.setColour (on ? getColourForId (ColourIds::accent) : offColour());
    g.fillRect (cell);
    g.setColour (numberColour());
    g.drawText (juce::String (number), cell, juce::Justification::centred, true);
}
} // namespace

//==============================================================================
PhonePadsPanelComponent::PhonePadsPanelComponent() : InspectorPanelComponent ("Pads")
{
    setTooltip (Tooltips::getTooltip (41));
}

void PhonePadsPanelComponent::setPadState (int index, bool on)
{
    // Rejects negative indices as well as those past the end.
    if (! juce::isPositiveAndBelow (index, (int) pads.size()))
        return;

    pads[(size_t) index] = on;
    repaint();
}

// Cuts rows and then columns off the area until it reaches the wanted cell. In a 186 × 186 area at
// the origin, pad 4 is at x 65, y 65: a margin of 5, then one cell of 55 and one gap of 5 in each
// direction. Where space runs out the cells shrink, down to empty.
juce::Rectangle<int> PhonePadsPanelComponent::getPadArea (juce::Rectangle<int> contentArea, int index)
{
    auto area = insetArea (contentArea);
    juce::Rectangle<int> cell;

    // Row index / 3 is the last one needed: index 7 is found in row 2 at column 1, since 2 * 3 + 1
    // = 7.
    for (int row = 0; row <= index / 3; ++row)
    {
        auto rowArea = area.removeFromTop (juce::jmin (area.getHeight(), 55));
        area.removeFromTop (juce::jmin (area.getHeight(), 5));

        for (int column = 0; column < 3; ++column)
        {
            cell = rowArea.removeFromLeft (juce::jmin (rowArea.getWidth(), 55));
            rowArea.removeFromLeft (juce::jmin (rowArea.getWidth(), 5));

            if (row * 3 + column == index)
                return cell;
        }
    }

    return cell;
}

void PhonePadsPanelComponent::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    for (int i = 0; i < (int) pads.size(); ++i)
        drawCell (g, getPadArea (contentArea, i), pads[(size_t) i], i + 1);
}

//==============================================================================
PhoneSlidersPanelComponent::PhoneSlidersPanelComponent() : InspectorPanelComponent ("Sliders")
{
    setTooltip (Tooltips::getTooltip (42));
}

void PhoneSlidersPanelComponent::setSliderValue (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, (int) sliders.size()))
        return;

    sliders[(size_t) index] = value;
    repaint();
}

void PhoneSlidersPanelComponent::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    auto area = insetArea (contentArea);
    // Measured before the loop cuts the area down, so that all bars get the same height. Six bars
    // of 15% and five gaps of 2% add up to the full height; at 210 pixels that is 31 a bar and 4 a
    // gap after rounding down.
    const auto height = (float) area.getHeight(), width = (float) area.getWidth();

    for (int i = 0; i < (int) sliders.size(); ++i)
    {
        auto bar = area.removeFromTop (juce::jmin (area.getHeight(), (int) (0.15f * height)));

        if (i < (int) sliders.size() - 1)
            area.removeFromTop (juce::jmin (area.getHeight(), (int) (0.02f * height)));

        g.setColour (offColour());
        g.fillRect (bar);
        g.setColour (getColourForId (ColourIds::accent));
        // The value is a share of the full width: 0.25 on a 176-pixel bar fills 44 pixels. A
        // negative value fills nothing.
        g.fillRect (bar.withWidth ((int) juce::jmax (sliders[(size_t) i] * width, 0.0f)));
        g.setColour (numberColour());
        g.drawText (juce::String (i + 1), bar, juce::Justification::centred, true);
    }
}

//==============================================================================
PhoneButtonsPanelComponent::PhoneButtonsPanelComponent() : InspectorPanelComponent ("Buttons")
{
    setTooltip (Tooltips::getTooltip (44));
}

void PhoneButtonsPanelComponent::setButtonState (int index, bool on)
{
    if (! juce::isPositiveAndBelow (index, (int) buttons.size()))
        return;

    buttons[(size_t) index] = on;
    repaint();
}

void PhoneButtonsPanelComponent::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    auto area = insetArea (contentArea);

    for (int i = 0; i < (int) buttons.size(); ++i)
    {
        auto bar = area.removeFromTop (juce::jmin (area.getHeight(), 40));
        area.removeFromTop (juce::jmin (area.getHeight(), 5));
        // At the preferred panel width of 186 the margins leave exactly 176, so the limit only
        // matters in a wider panel, where the bars stop growing.
        drawCell (g, bar.withWidth (juce::jmin (bar.getWidth(), 176)), buttons[(size_t) i], i + 1);
    }
}
