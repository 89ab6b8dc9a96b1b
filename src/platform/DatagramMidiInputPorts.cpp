/*
 * Turns datagrams on a loopback UDP port into MIDI messages for the started ports. The first
 * successful openDevice binds the socket and starts the reader thread; a port gets messages only
 * once start() has put it in the shared list, and its destructor takes it out. One lock guards
 * binding, that list and the reader's hand-over. Ports keep a reference to their owner, so they
 * must be destroyed before it.
 */
#include "platform/DatagramMidiInputPorts.h"

#include <algorithm>
#include <cstdlib>

namespace
{
juce::String identifierOf (std::uint16_t port) { return "datagram:" + juce::String (port); }
} // namespace

class DatagramMidiInputPorts::Port final : public MidiInputPort
{
public:
    Port (DatagramMidiInputPorts& o, MidiInputPort::Callback& c) : owner (o), callback (c) {}
    ~Port() override { owner.stopReceiving (*this); }

    juce::String getName() const override { return inputName; }
    void start() override { owner.startReceiving (*this); }

    DatagramMidiInputPorts& owner;
    MidiInputPort::Callback& callback;
};

DatagramMidiInputPorts::DatagramMidiInputPorts (std::uint16_t port) : udpPort (port) {}

DatagramMidiInputPorts::~DatagramMidiInputPorts()
{
    stopping.store (true);

    // There is no reader until a device has been opened; destroying a thread still joinable would
    // terminate the program.
    if (reader.joinable())
        reader.join();
}

std::optional<std::uint16_t> DatagramMidiInputPorts::portFromEnvironment()
{
    const auto* text = std::getenv ("KORVEL_MIDI_INPUT_DOUBLE");

    if (text == nullptr || *text == 0)
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtol (text, &end, 10);

    // Refuses trailing text ("5004x") and values out of range (70000).
    if (*end != 0 || value <= 0 || value > 65535)
        return std::nullopt;

    return (std::uint16_t) value;
}

juce::Array<juce::MidiDeviceInfo> DatagramMidiInputPorts::getAvailableDevices()
{
    return { juce::MidiDeviceInfo (inputName, identifierOf (udpPort)) };
}

std::unique_ptr<MidiInputPort> DatagramMidiInputPorts::openDevice (const juce::String& identifier,
                                                                   MidiInputPort::Callback& callback)
{
    if (identifier != identifierOf (udpPort))
        return nullptr;

    {
        const std::lock_guard<std::mutex> l (lock);

        // One socket for every opener, bound on first use: loopback only, so nothing from another computer plays in.
        if (! bound)
        {
            // A failed bind leaves bound false, so the next opener tries again.
            bound = socket.bindToPort (udpPort, "127.0.0.1");

            if (! bound)
                return nullptr;

            reader = std::thread ([this] { run(); });
        }
    }

    return std::make_unique<Port> (*this, callback);
}

void DatagramMidiInputPorts::startReceiving (Port& port)
{
    const std::lock_guard<std::mutex> l (lock);

    // A second start() must not add the port twice, or it would get each message twice.
    if (std::find (started.begin(), started.end(), &port) == started.end())
        started.push_back (&port);
}

void DatagramMidiInputPorts::stopReceiving (Port& port)
{
    // Once this returns, the reader hands the port nothing more.
    const std::lock_guard<std::mutex> l (lock);
    started.erase (std::remove (started.begin(), started.end(), &port), started.end());
}

void DatagramMidiInputPorts::run()
{
    // Larger than any message taken, so that a longer datagram shows its excess size instead of
    // being cut to three bytes and accepted.
    juce::uint8 bytes[64];

    while (! stopping.load())
    {
        // A short wait, so that the end of the program never waits long for this thread.
        if (socket.waitUntilReady (true, 50) != 1)
            continue;

        const auto size = socket.read (bytes, (int) sizeof (bytes), false);

        // Channel messages only, at their exact length: 0x90 needs 3 bytes, 0xc0 needs 2.
        if (size < 1 || size > 3 || bytes[0] < 0x80 || bytes[0] >= 0xf0 ||
            size != juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]))
            continue;

        const juce::MidiMessage message (bytes, size, juce::Time::getMillisecondCounterHiRes() * 0.001);
        // Held during the callbacks: one that starts or destroys a port here would deadlock on
        // this non-recursive mutex.
        const std::lock_guard<std::mutex> l (lock);

        for (auto* port : started)
            port->callback.handleIncomingMidiMessage (inputName, message);
    }
}
