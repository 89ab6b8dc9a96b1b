#include "support/FakeMidiInputPorts.h"

#include <algorithm>
#include <thread>

class FakeMidiInputPorts::FakePort final : public MidiInputPort
{
public:
    FakePort (FakeMidiInputPorts& o, const juce::String& n, MidiInputPort::Callback& c)
        : owner (o),
          name (n),
          callback (c)
    {
        const std::lock_guard<std::mutex> sl (owner.lock);
        owner.ports.push_back (this);
    }

    ~FakePort() override
    {
        const std::lock_guard<std::mutex> sl (owner.lock);
        owner.ports.erase (std::find (owner.ports.begin(), owner.ports.end(), this));
    }

    juce::String getName() const override { return name; }

    void start() override
    {
        const std::lock_guard<std::mutex> sl (owner.lock);
        started = true;
    }

    FakeMidiInputPorts& owner;
    const juce::String name;
    MidiInputPort::Callback& callback;
    bool started = false;
};

FakeMidiInputPorts::FakeMidiInputPorts() { MidiInputPorts::install (this); }

FakeMidiInputPorts::~FakeMidiInputPorts() { MidiInputPorts::install (nullptr); }

void FakeMidiInputPorts::plug (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    present.addIfNotAlreadyThere (name);
}

void FakeMidiInputPorts::unplug (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    present.removeString (name);
}

void FakeMidiInputPorts::makeUnopenable (const juce::String& name, bool refuse)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (refuse)
        unopenable.insert (name);
    else
        unopenable.erase (name);
}

void FakeMidiInputPorts::play (const juce::String& name, const juce::MidiMessage& message)
{
    // The lock is held while the driver thread delivers, as a real driver
    // keeps a port alive while it calls back.
    std::thread driver (
        [this, name, message]
        {
            const std::lock_guard<std::mutex> sl (lock);

            for (auto* port : ports)
                if (port->name == name && port->started)
                    port->callback.handleIncomingMidiMessage (name, message);
        });
    driver.join();
}

juce::Array<juce::MidiDeviceInfo> FakeMidiInputPorts::getAvailableDevices()
{
    const std::lock_guard<std::mutex> sl (lock);
    juce::Array<juce::MidiDeviceInfo> devices;

    for (auto& name : present)
        devices.add ({ name, "fake-in:" + name });

    return devices;
}

std::unique_ptr<MidiInputPort> FakeMidiInputPorts::openDevice (const juce::String& identifier,
                                                               MidiInputPort::Callback& callback)
{
    const auto name = identifier.fromFirstOccurrenceOf ("fake-in:", false, false);

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (! present.contains (name) || unopenable.count (name) > 0)
            return nullptr;

        ++opens[name];
    }

    return std::make_unique<FakePort> (*this, name, callback);
}

int FakeMidiInputPorts::getNumOpens (const juce::String& name) const
{
    const std::lock_guard<std::mutex> sl (lock);
    const auto it = opens.find (name);
    return it == opens.end() ? 0 : it->second;
}

int FakeMidiInputPorts::getNumOpenPorts() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return (int) ports.size();
}
