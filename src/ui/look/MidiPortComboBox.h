#pragma once

#include "core/Clock.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    The chooser of a MIDI port by name, for inputs (juce::MidiInput) or
    outputs (juce::MidiOutput). The choice is the port's name in value, which
    the owner makes refer to a tree property. The list is read afresh each
    time it opens, and the stored name is checked every two seconds: a port
    that is not present keeps its name, shown in red, until it comes back.
    The program's own virtual port is reported missing only when it could not
    be made. The ports are those of the engine it is handed, which outlives it.
*/
template <typename MidiDeviceClass>
class MidiPortComboBox : public juce::ComboBox,
                         private ClockTimer,
                         private juce::ComboBox::Listener
{
public:
    explicit MidiPortComboBox (Engine& engine);
    ~MidiPortComboBox() override;

    static constexpr int refreshIntervalMs = 2000;

    /** The chosen port's name. */
    juce::Value value;

    /** Whether the stored name is no port of this direction at the last check. */
    bool isPortMissing() const noexcept { return portMissing; }

    /** Reads the list again and shows the stored name in the colour it deserves. */
    void refresh();

    /** The text and outline colour for the light and the dark theme (black and white unless set); applied at once. */
    void setThemeColours (juce::Colour light, juce::Colour dark);

    /** Lists the present ports, then opens the framework's list. */
    void showPopup() override;

    void resized() override;
    void lookAndFeelChanged() override;

private:
    void timerCallback() override { refresh(); }
    void comboBoxChanged (juce::ComboBox*) override;
    void applyColours();

    // The framework's box listens to values of its own through the same interface: the stored name has its own.
    struct NameListener final : public juce::Value::Listener
    {
        explicit NameListener (MidiPortComboBox& o) : owner (o) {}
        void valueChanged (juce::Value&) override { owner.refresh(); }
        MidiPortComboBox& owner;
    };

    Engine& engine;
    NameListener nameListener { *this };

    bool portMissing = false;
    juce::Colour lightColour { juce::Colours::black }, darkColour { juce::Colours::white };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPortComboBox)
};

using MidiInputComboBox = MidiPortComboBox<juce::MidiInput>;
using MidiOutputComboBox = MidiPortComboBox<juce::MidiOutput>;
