/*
 * Carries OSC packets over a serial port: outgoing packets are encoded, SLIP-framed and written,
 * and incoming bytes go through the decoder, which calls frameReceived() with each frame. Valid
 * messages then go to the connection's listeners, those in bundles one by one. Port state changes
 * are passed on as connection states.
 */
#include "outputs/OscSerial.h"

#include "outputs/SlipEncoder.h"

#include <juce_events/juce_events.h>

OscSerial::OscSerial (SerialDeviceList& devices, int openTimeoutMs)
    : decoder ([this] (const std::uint8_t* frame, std::size_t size) { frameReceived (frame, size); }),
      port (devices, openTimeoutMs)
{
    port.addListener (this);
}

OscSerial::~OscSerial()
{
    // Stops listening first, so that closing the port cannot report back to an object being
    // destroyed.
    port.removeListener (this);
    close();
}

bool OscSerial::open (const OscConnectionSettings& settings)
{
    portName = settings.serialPortName;

    SerialPortConfig config;
    config.portName = portName;
    config.desiredAccess = SerialPortConfig::readAccess | SerialPortConfig::writeAccess;
    config.baudRate = 115200;
    config.byteSize = 8;
    // These zeros are codes, not counts: one stop bit and no parity.
    config.stopBits = 0;
    config.parity = 0;
    return port.open (config);
}

void OscSerial::close() { port.close(); }

void OscSerial::send (const OscBundle& bundle) { sendPacket (bundle); }

void OscSerial::send (const OscMessage& message) { sendPacket (message); }

void OscSerial::sendPacket (const OscContent& packet)
{
    if (!port.isRunning())
        return;

    std::vector<std::uint8_t> bytes (packet.getEncodedSize());
    // Shrinks to what was really written, so a short encode does not put unused bytes in the
    // frame.
    bytes.resize (packet.encode (bytes.data(), bytes.size()));
    const auto frame = SlipEncoder::encode (bytes.data(), bytes.size());
    port.write (portName, frame.data(), frame.size());
}

void OscSerial::serialDataRecieved (const std::string&, const char* data, std::size_t size)
{
    if (size > 65535)
    {
        // The close is left to the message thread, and the weak reference makes it do nothing if
        // this object is gone by then. The oversized block is still decoded below.
        juce::MessageManager::callAsync (
            [weakThis = juce::WeakReference<OscSerial> (this)]
            {
                if (weakThis != nullptr)
                    weakThis->close();
            });
    }

    decoder.process (data, size);
}

void OscSerial::frameReceived (const std::uint8_t* frame, std::size_t size)
{
    if (frame[0] == '#')
    {
        const OscBundle bundle (frame, size);

        // The bundle and each of its messages are checked separately, so one bad message is
        // skipped and the others still arrive.
        if (bundle.isValid())
            bundle.forEachMessage (
                [this] (const OscMessage& m)
                {
                    if (m.isValid())
                        notifyMessageReceived (m);
                });
    }
    else if (frame[0] == '/')
    {
        const OscMessage message (frame, size);

        if (message.isValid())
            notifyMessageReceived (message);
    }
}

void OscSerial::serialPortStateChanged (const SerialPortConfig&, bool open, const std::string& message)
{
    notifyStateChanged (open ? connectedOverSerial : notConnected, juce::String (message));
}
