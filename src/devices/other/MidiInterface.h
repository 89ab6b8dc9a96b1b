#pragma once

#include "core/Clock.h"
#include "devices/Device.h"
#include "devices/DeviceKindOf.h"
#include "platform/MidiInputPorts.h"

#include <atomic>
#include <memory>

class DeviceManager;

/**
    One MIDI input port of the computer as an input device: every note,
    controller, program change and pitch bend of the 16 channels is a named
    input that mappings listen to as they do to a glove's.

    The port is chosen by name (MidiDeviceName) and looked up among the
    system's inputs every 500 ms, so a port that is unplugged closes and opens
    again when it comes back. The driver's thread sets the inputs; everything
    else runs on the message thread.
*/
class MidiInterface final : public Device,
                            public DeviceKindOf<MidiInterface>,
                            private ClockTimer
{
public:
    static constexpr int numChannels = 16;
    static constexpr int numNumbers = 128;
    static constexpr int resolveIntervalMs = 500;
    static constexpr int activityWindowMs = 1000;

    MidiInterface (DeviceManager& manager, const juce::ValueTree& deviceTree);
    ~MidiInterface() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    /** The input identifiers, shared by every MIDI interface; channel 1 ... 16, number 0 ... 127. */
    static const juce::Identifier& noteInput (int channel, int note);
    static const juce::Identifier& controllerInput (int channel, int controller);
    static const juce::Identifier& programInput (int channel, int program);
    static const juce::Identifier& pitchBendInput (int channel);

    /** Closes the open port and opens the one with this identifier, started; none stays open if that fails. */
    void openInput (const juce::String& portIdentifier);

    /** True when a message of the open port arrived less than a second ago. Any thread. */
    bool isReceivingMidi() const;

    /** The name of the port that is open, or empty. Message thread. */
    juce::String getOpenPortName() const { return openPortName; }
    bool hasOpenInput() const noexcept { return openPort.load() != nullptr; }

    /** On the driver's thread: a message of a port; only the open port's set inputs. */
    void handleIncomingMidiMessage (const MidiInputPort* source, const juce::MidiMessage& message) noexcept;

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void refreshFromTree() override;
    juce::String getIconName() const override { return "midi"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier&, juce::ValueTree&) override
    {
        return nullptr;
    }
    void outputValueReceived (juce::Identifier&, juce::var, float) override {}
    void requestConnection() override {}

private:
    /** An open port with the callback that names it as the source of its messages. */
    class OpenPort;

    void timerCallback() override;

    /** Looks the stored name up among the system's inputs and opens, switches or closes to match. */
    void resolvePort();
    void closeInput();
    void buildInputs();

    std::unique_ptr<OpenPort> open;
    std::atomic<const MidiInputPort*> openPort { nullptr };
    juce::String openPortName;
    std::atomic<juce::int64> lastMessageTime { 0 };

    JUCE_DECLARE_NON_COPYABLE (MidiInterface)
};
