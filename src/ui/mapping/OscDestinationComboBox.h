#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The chooser of a named OSC destination: each time it opens, it lists the
    application's destinations as they are then, in list order, so that item
    id - 1 is the chosen destination's place in the list. Destinations
    without a name get no item.
*/
class OscDestinationComboBox : public juce::ComboBox
{
public:
    OscDestinationComboBox() = default;

    /** The application's destination list: the OSCDESTINATIONLIST tree, or an invalid tree when there is none. */
    static juce::ValueTree getDestinationList();

    /** Lists the destinations, keeping the shown text, then opens the framework's list. */
    void showPopup() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDestinationComboBox)
};
