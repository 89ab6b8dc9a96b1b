#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    The chooser of a named OSC destination: each time it opens, it lists the
    application's destinations as they are then, in list order, so that item
    id - 1 is the chosen destination's place in the list. Destinations
    without a name get no item.
*/
class OscDestinationComboBox : public juce::ComboBox
{
public:
    /** Offers the engine's named OSC destinations. */
    explicit OscDestinationComboBox (Engine& engineToUse) : engine (engineToUse) {}

    /** The application's destination list: the OSCDESTINATIONLIST tree, or an invalid tree when there is none. */
    juce::ValueTree getDestinationList();

    /** Lists the destinations, keeping the shown text, then opens the framework's list. */
    void showPopup() override;

private:
    Engine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDestinationComboBox)
};
