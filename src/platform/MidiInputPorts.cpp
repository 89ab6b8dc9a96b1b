/*
 * Puts JUCE's MIDI inputs behind the MidiInputPorts interface. Listing asks the sequencer first,
 * while opening goes straight to JUCE and hands out a port only when a device was obtained. The
 * port is itself the JUCE callback and passes messages on under the name it stored at opening.
 * Callback and sequencer are held by reference, so they must outlive the objects that use them.
 */
#include "platform/MidiInputPorts.h"

#include "platform/MidiSequencer.h"

namespace
{
class FrameworkMidiInputPort final : public MidiInputPort,
                                     private juce::MidiInputCallback
{
public:
    FrameworkMidiInputPort (const juce::String& identifier, MidiInputPort::Callback& c) : callback (c)
    {
        // JUCE delivers nothing before start() is called, so no message can arrive while the name
        // is still being filled in.
        input = juce::MidiInput::openDevice (identifier, this);

        if (input != nullptr)
            name = input->getName();
    }

    // The input goes first, so that no message arrives while the rest is torn down.
    ~FrameworkMidiInputPort() override { input.reset(); }

    bool isOpen() const noexcept { return input != nullptr; }

    juce::String getName() const override { return name; }
    // Needs an open input; openDevice discards a port whose input is null, so callers never hold
    // one.
    void start() override { input->start(); }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        callback.handleIncomingMidiMessage (name, message);
    }

    MidiInputPort::Callback& callback;
    juce::String name;
    std::unique_ptr<juce::MidiInput> input;
};

/** Lists the ports only while the sequencer it is handed can be used. */
class FrameworkMidiInputPorts final : public MidiInputPorts
{
public:
    explicit FrameworkMidiInputPorts (MidiSequencer& sequencerToAsk) noexcept : sequencer (sequencerToAsk) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        if (! sequencer.isPresent())
            return {};

        return juce::MidiInput::getAvailableDevices();
    }

    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                               MidiInputPort::Callback& callback) override
    {
        auto port = std::make_unique<FrameworkMidiInputPort> (identifier, callback);

        if (! port->isOpen())
            return nullptr;

        return port;
    }

private:
    MidiSequencer& sequencer;
};
} // namespace

MidiInputPorts& MidiInputPorts::system() noexcept
{
    // Made at the first call; the language runs this initialisation once even when several threads
    // arrive together.
    static FrameworkMidiInputPorts systemOwn { MidiSequencer::system() };
    return systemOwn;
}
