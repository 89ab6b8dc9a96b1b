#pragma once

#include "outputs/OscConnection.h"
#include "outputs/SlipDecoder.h"
#include "platform/SerialPort.h"

/**
    OSC over a serial line, each packet framed with SLIP: the USB link of the
    2019 glove. Malformed frames are dropped without a word.
*/
class OscSerial final : public OscConnection, private SerialPort::Listener
{
public:
    /** Opens only the ports the device list names; opening waits this long for the serial port's thread. */
    explicit OscSerial (SerialDeviceList& devices, int openTimeoutMs = SerialPort::defaultOpenTimeoutMs);
    ~OscSerial() override;

    /** Opens the settings' serial port at 115200 baud, 8 data bits, one stop bit, no parity. */
    bool open (const OscConnectionSettings& settings) override;
    void close() override;
    void send (const OscBundle& bundle) override;
    void send (const OscMessage& message) override;

private:
    void serialDataRecieved (const std::string& portName, const char* data, std::size_t size) override;
    void serialPortStateChanged (const SerialPortConfig& config, bool open, const std::string& message) override;
    void sendPacket (const OscContent& packet);
    void frameReceived (const std::uint8_t* frame, std::size_t size);

    std::string portName;
    SlipDecoder decoder;
    SerialPort port; // last, so that its I/O thread ends first

    JUCE_DECLARE_WEAK_REFERENCEABLE (OscSerial)
};
