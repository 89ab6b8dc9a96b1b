#include "platform/MidiOutputPorts.h"

#include "platform/MidiSequencer.h"
#include "platform/PlatformSeams.h"

namespace
{
class FrameworkMidiOutputPort final : public MidiOutputPort
{
public:
    explicit FrameworkMidiOutputPort (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}

    juce::String getName() const override { return output->getName(); }

    void sendMessageNow (const juce::uint8* data, int size) override
    {
        output->sendMessageNow (juce::MidiMessage (data, size));
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

class FrameworkMidiOutputPorts final : public MidiOutputPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        if (! MidiSequencer::isPresent())
            return {};

        return juce::MidiOutput::getAvailableDevices();
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        if (auto output = juce::MidiOutput::openDevice (identifier))
            return std::make_unique<FrameworkMidiOutputPort> (std::move (output));

        return nullptr;
    }
};
} // namespace

MidiOutputPorts& MidiOutputPorts::get() noexcept { return PlatformSeams::inUseOrOwnSystem<MidiOutputPorts>(); }

MidiOutputPorts& MidiOutputPorts::system() noexcept
{
    static FrameworkMidiOutputPorts systemOwn;
    return systemOwn;
}
