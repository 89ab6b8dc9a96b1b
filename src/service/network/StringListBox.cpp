/*
 * Shows a list of strings as text rows: setItems stores them, and the list box then asks this same
 * object for the count and the painting.
 */
#include "service/network/StringListBox.h"

#include "ui/look/ThemeColours.h"

namespace ConfigScreens
{
StringListBox::StringListBox() { setModel (this); }

void StringListBox::setItems (const juce::StringArray& newItems)
{
    items = newItems;
    // The new items must be in place first, since this asks getNumRows for the count.
    updateContent();
    repaint();
}

int StringListBox::getNumRows() { return items.size(); }

void StringListBox::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (rowNumber, items.size()))
        return;

    if (rowIsSelected)
        g.fillAll (getThemedColour (28, 35));

    g.setColour (getThemedColour (21, 20));
    g.setFont (juce::Font (12.0f));
    g.drawText (items[rowNumber], 5, 0, juce::jmax (0, width - 10), height, juce::Justification::centredLeft, true);
}
} // namespace ConfigScreens
