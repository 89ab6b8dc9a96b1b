/*
 * Paints the rounded panels behind groups of controls and centres rows or columns of flex items.
 * Both drawing functions take the area by reference and shrink it, so after the call the caller
 * lays out its content in what is left. drawPanelOnBackground paints the window colour, insets the
 * area and hands a copy to drawPanel, which cuts the header off that copy. Layout is independent
 * of the painting.
 */
#include "ui/look/PanelDrawing.h"

#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

namespace
{
constexpr float cornerSize = 4.0f;
constexpr int maxHeaderHeight = 23;
constexpr int headerTextHeight = 12;
} // namespace

void drawPanel (juce::Graphics& g, juce::Rectangle<int>& area, bool hasHeader, const juce::String& title,
                const juce::String& iconName)
{
    if (hasHeader)
    {
        // This shortens the caller's area as well: 100 pixels of height leave a 23 pixel header
        // and 77 for the body. An area lower than 23 goes entirely to the header.
        const auto header = area.removeFromTop (juce::jmin (maxHeaderHeight, area.getHeight()));
        // Half the header's size caps the radius, so a header 6 pixels high gets corners of 3
        // instead of 4.
        const auto corner = juce::jmin (cornerSize, header.getWidth() / 2.0f, header.getHeight() / 2.0f);

        juce::Path strip;
        strip.addRoundedRectangle ((float) header.getX(), (float) header.getY(), (float) header.getWidth(),
                                   (float) header.getHeight(), corner, corner, true, true, false, false);
        g.setColour (getThemedColour (29, 36));
        g.fillPath (strip);

        juce::Rectangle<int> text (header.getX() + 8, header.getY() + (header.getHeight() - headerTextHeight) / 2,
                                   juce::jmax (0, header.getWidth() - 16), headerTextHeight);
        const auto colour = getThemedColour (22, 20);

        if (iconName.isNotEmpty())
        {
            if (auto icon = ondo::Icons::find (iconName, colour))
                icon->drawWithin (g, text.removeFromLeft (juce::jmin (headerTextHeight, text.getWidth())).toFloat(),
                                  juce::RectanglePlacement::centred, 1.0f);

            // The gap stays even without the icon, so titles line up.
            text.removeFromLeft (juce::jmin (4, text.getWidth()));
        }

        if (title.isNotEmpty())
        {
            g.setColour (colour);
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            g.drawText (title, text, juce::Justification::centredLeft, true);
        }
    }

    juce::Path body;
    // Under a header the top corners stay square, so the body meets the strip without notches.
    body.addRoundedRectangle ((float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                              (float) area.getHeight(), cornerSize, cornerSize, ! hasHeader, ! hasHeader, true, true);
    g.setColour (getThemedColour (27, 33));
    g.fillPath (body);
}

void drawPanelOnBackground (juce::Graphics& g, juce::Rectangle<int>& area, bool hasHeader, const juce::String& title,
                            const juce::String& iconName)
{
    g.fillAll (getThemedColour (25, 32));

    area = { area.getX() + 8, area.getY() + 8, juce::jmax (0, area.getWidth() - 16),
             juce::jmax (0, area.getHeight() - 16) };
    // drawPanel takes the header off this copy, so the caller's area loses only the margin: 200 x
    // 100 at 0, 0 becomes 184 x 84 at 8, 8.
    auto panel = area;
    drawPanel (g, panel, hasHeader, title, iconName);
}

void layOutFlexItems (juce::Rectangle<int> area, juce::Array<juce::FlexItem>& items, juce::FlexBox::Direction direction)
{
    juce::FlexBox box (direction, juce::FlexBox::Wrap::noWrap, juce::FlexBox::AlignContent::stretch,
                       juce::FlexBox::AlignItems::center, juce::FlexBox::JustifyContent::center);
    // The swap hands the caller's items to the box and leaves the caller with the box's empty
    // list, so the items must be added again before another layout.
    box.items.swapWith (items);
    box.performLayout (area);
}
