/*
 * Puts JUCE's MIDI outputs behind the MidiOutputPorts interface. Listing gives an empty array
 * while the sequencer cannot be used; opening asks JUCE directly and wraps what it returns. The
 * port owns its output, so destroying the port closes the device.
 */
#include "platform/MidiOutputPorts.h"

#include "platform/MidiSequencer.h"

namespace
{
class FrameworkMidiOutputPort final : public MidiOutputPort
{
public:
    // The output must not be null, since the methods below use it unchecked; openDevice wraps only
    // one that did open.
    explicit FrameworkMidiOutputPort (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}

    juce::String getName() const override { return output->getName(); }

    void sendMessageNow (const juce::uint8* data, int size) override
    {
        // The bytes must form one whole MIDI message. MidiMessage copies them, so the caller's
        // buffer need only last for this call.
        output->sendMessageNow (juce::MidiMessage (data, size));
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

/** Lists the ports only while the sequencer it is handed can be used. */
class FrameworkMidiOutputPorts final : public MidiOutputPorts
{
public:
    explicit FrameworkMidiOutputPorts (MidiSequencer& sequencerToAsk) noexcept : sequencer (sequencerToAsk) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        if (! sequencer.isPresent())
            return {};

        return juce::MidiOutput::getAvailableDevices();
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        if (auto output = juce::MidiOutput::openDevice (identifier))
            return std::make_unique<FrameworkMidiOutputPort> (std::move (output));

        return nullptr;
    }

private:
    MidiSequencer& sequencer;
};
} // namespace

MidiOutputPorts& MidiOutputPorts::system() noexcept
{
    static FrameworkMidiOutputPorts systemOwn { MidiSequencer::system() };
    return systemOwn;
}
