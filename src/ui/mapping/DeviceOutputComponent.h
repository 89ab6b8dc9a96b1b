#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor of the value one device feedback output is sent. A device
    makes one per output and shares it: the device feedback editor points it
    at the DEVICEFEEDBACKOUTPUT node it shows and hands it the stored value;
    the editor writes the user's changes into that node's OutputValue.
*/
class DeviceOutputComponent : public juce::Component
{
public:
    DeviceOutputComponent() = default;

    /** The node edited from now on; an empty tree makes setOutputValue do nothing. */
    void setNode (juce::ValueTree newNode) { node = std::move (newNode); }
    const juce::ValueTree& getNode() const noexcept { return node; }

    /** Shows a stored value in the controls, writing nothing back. */
    virtual void displayOutputValue (juce::var value) = 0;

    /**
        Stores the value in the node's OutputValue, without undo; nothing is
        announced when it is already there. Virtual so that what an editor
        writes, changed or not, can be watched.
    */
    virtual void setOutputValue (juce::var value);

protected:
    juce::ValueTree node;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceOutputComponent)
};
