#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InputCombinationComponent;

/**
    One device input of an input combination: its name on a box edged in its
    kind's colour, "Not " before an inverted qualifier, "Error: " and the
    identifier when its device or input is gone. A click selects it; a right
    click inverts a qualifier or repairs a broken input.
*/
class DeviceInputComponent : public juce::Component
{
public:
    DeviceInputComponent (InputCombinationComponent& owner, juce::ValueTree inputIdentifier);

    const juce::ValueTree& getInputTree() const noexcept { return inputTree; }

    /** The input's display name, or "Error: " and its identifier when the device or its input is missing. */
    juce::String getDisplayText() const;

    /** What the slot shows: the display text, with "Not " before an inverted input that is no error. */
    juce::String getShownText() const;

    /** Highlights the slot when its kind is that kind; returns the highlight. */
    bool highlightIfType (int kind);

    /** Highlights the slot when its device's own input of that identifier has that kind and group; returns the
     * highlight. */
    bool highlightIfSameGroup (int deviceUniqueId, int group, int kind);

    bool isHighlighted() const noexcept { return highlighted; }
    void clearHighlight();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    void showInvertMenu();

    /**
        Offers the devices that have this input; the rest of the repair never
        touches this slot, since the rebuild that follows deletes it.
    */
    void showRepairMenu();

    InputCombinationComponent& owner;
    juce::ValueTree inputTree;
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceInputComponent)
};
