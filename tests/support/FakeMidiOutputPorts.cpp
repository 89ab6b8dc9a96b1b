/*
 * Records what is sent through open output ports. openDevice resolves the identifier through the
 * device list and returns a port that counts itself in the owner from construction to destruction.
 * Each send appends a stamped copy to one list shared by the ports, so messages stay readable
 * after their port is gone. The owner must outlive its ports.
 */
#include "support/FakeMidiOutputPorts.h"

#include "core/Clock.h"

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
        // The clock is read under the lock too, so stamps are taken in the order the messages are
        // stored.
        const std::lock_guard<std::mutex> sl (owner.lock);
        owner.sent.push_back (
            { name, owner.clock.getMillisecondCounter(), std::vector<juce::uint8> (data, data + size) });
    }

    FakeMidiOutputPorts& owner;
    const juce::String name;
};

FakeMidiOutputPorts::FakeMidiOutputPorts (Clock& clockToStampWith) : FakeMidiDevices ("fake:"), clock (clockToStampWith)
{
}

FakeMidiOutputPorts::~FakeMidiOutputPorts() = default;

std::unique_ptr<MidiOutputPort> FakeMidiOutputPorts::openDevice (const juce::String& identifier)
{
    const auto name = openByIdentifier (identifier);

    if (name.isEmpty())
        return nullptr;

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

    // Filters a copy and takes no lock here: getSent locks the same non-recursive mutex, so
    // holding it around this call would deadlock.
    for (auto& m : getSent())
        if (m.port == port)
            bytes.push_back (m.bytes);

    return bytes;
}

int FakeMidiOutputPorts::getNumLivePorts() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return livePorts;
}
