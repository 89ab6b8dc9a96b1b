#include "support/FakeMidiOutputPorts.h"

#include "model/Clock.h"

class FakeMidiOutputPorts::FakePort final : public MidiOutputPort
{
public:
    FakePort (FakeMidiOutputPorts& o, const juce::String& n) : owner (o), name (n)
    {
        const std::lock_guard<std::mutex> sl (owner.lock);
        ++owner.livePorts;
    }

    ~FakePort() override
    {
        const std::lock_guard<std::mutex> sl (owner.lock);
        --owner.livePorts;
    }

    juce::String getName() const override { return name; }

    void sendMessageNow (const juce::uint8* data, int size) override
    {
        const std::lock_guard<std::mutex> sl (owner.lock);
        owner.sent.push_back (
            { name, Clock::get().getMillisecondCounter(), std::vector<juce::uint8> (data, data + size) });
    }

    FakeMidiOutputPorts& owner;
    const juce::String name;
};

FakeMidiOutputPorts::FakeMidiOutputPorts()
{
    MidiOutputPorts::install (this);
}

FakeMidiOutputPorts::~FakeMidiOutputPorts()
{
    MidiOutputPorts::install (nullptr);
}

void FakeMidiOutputPorts::plug (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    present.addIfNotAlreadyThere (name);
}

void FakeMidiOutputPorts::unplug (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    present.removeString (name);
}

void FakeMidiOutputPorts::makeUnopenable (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    unopenable.insert (name);
}

juce::Array<juce::MidiDeviceInfo> FakeMidiOutputPorts::getAvailableDevices()
{
    const std::lock_guard<std::mutex> sl (lock);
    juce::Array<juce::MidiDeviceInfo> devices;

    for (auto& name : present)
        devices.add ({ name, "fake:" + name });

    return devices;
}

std::unique_ptr<MidiOutputPort> FakeMidiOutputPorts::openDevice (const juce::String& identifier)
{
    const auto name = identifier.fromFirstOccurrenceOf ("fake:", false, false);

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (!present.contains (name) || unopenable.count (name) > 0)
            return nullptr;

        ++opens[name];
    }

    return std::make_unique<FakePort> (*this, name);
}

std::vector<FakeMidiOutputPorts::Message> FakeMidiOutputPorts::getSent() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return sent;
}

std::vector<std::vector<juce::uint8>> FakeMidiOutputPorts::getSentBytes (const juce::String& port) const
{
    std::vector<std::vector<juce::uint8>> bytes;

    for (auto& m : getSent())
        if (m.port == port)
            bytes.push_back (m.bytes);

    return bytes;
}

int FakeMidiOutputPorts::getNumOpens (const juce::String& name) const
{
    const std::lock_guard<std::mutex> sl (lock);
    auto found = opens.find (name);
    return found != opens.end() ? found->second : 0;
}

int FakeMidiOutputPorts::getNumLivePorts() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return livePorts;
}
