#include "platform/MidiInputPorts.h"

#include "platform/MidiSequencer.h"
#include "platform/PlatformSeams.h"

namespace
{
class FrameworkMidiInputPort final : public MidiInputPort,
                                     private juce::MidiInputCallback
{
public:
    FrameworkMidiInputPort (const juce::String& identifier, MidiInputPort::Callback& c) : callback (c)
    {
        input = juce::MidiInput::openDevice (identifier, this);

        if (input != nullptr)
            name = input->getName();
    }

    // The input goes first, so that no message arrives while the rest is torn down.
    ~FrameworkMidiInputPort() override { input.reset(); }

    bool isOpen() const noexcept { return input != nullptr; }

    juce::String getName() const override { return name; }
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

class FrameworkMidiInputPorts final : public MidiInputPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        if (! MidiSequencer::isPresent())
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
};
} // namespace

MidiInputPorts& MidiInputPorts::get() noexcept { return PlatformSeams::inUseOrOwnSystem<MidiInputPorts>(); }

MidiInputPorts& MidiInputPorts::system() noexcept
{
    static FrameworkMidiInputPorts systemOwn;
    return systemOwn;
}
