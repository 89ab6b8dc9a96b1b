/*
 * Lets a test open input ports by device name and push messages into them. openDevice resolves the
 * identifier through the device list, and the port it returns stays in the owner's list until
 * destroyed. play walks that list and reaches only ports on which start was called. The owner must
 * outlive its ports, whose destructors use its lock and list.
 */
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
        // play reads the flag under this lock on another thread.
        const std::lock_guard<std::mutex> sl (owner.lock);
        started = true;
    }

    FakeMidiInputPorts& owner;
    const juce::String name;
    MidiInputPort::Callback& callback;
    bool started = false;
};

FakeMidiInputPorts::FakeMidiInputPorts() : FakeMidiDevices ("fake-in:") {}

FakeMidiInputPorts::~FakeMidiInputPorts() = default;

void FakeMidiInputPorts::play (const juce::String& name, const juce::MidiMessage& message)
{
    // The lock is held while the driver thread delivers, as a real driver
    // keeps a port alive while it calls back.
    std::thread driver (
        [this, name, message]
        {
            // This mutex is not recursive, so a callback must not open, start or destroy a port of
            // this owner, nor call getNumOpenPorts.
            const std::lock_guard<std::mutex> sl (lock);

            for (auto* port : ports)
                if (port->name == name && port->started)
                    port->callback.handleIncomingMidiMessage (name, message);
        });
    driver.join();
}

std::unique_ptr<MidiInputPort> FakeMidiInputPorts::openDevice (const juce::String& identifier,
                                                               MidiInputPort::Callback& callback)
{
    // The device list's own lock is released again before the port's constructor takes this
    // class's, so the two are not held together here.
    const auto name = openByIdentifier (identifier);

    if (name.isEmpty())
        return nullptr;

    return std::make_unique<FakePort> (*this, name, callback);
}

int FakeMidiInputPorts::getNumOpenPorts() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return (int) ports.size();
}
