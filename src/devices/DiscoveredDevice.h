#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    A piece of hardware that a discoverer found: what it is called, the serial
    number (for Bluetooth the address) by which it is recognised again, how it
    is reached and when it was last seen. Always shared: the list, the
    discovery window and a device that connected to it may each hold it.
*/
class DiscoveredDevice : public std::enable_shared_from_this<DiscoveredDevice>
{
public:
    enum ConnectionKind
    {
        unknown = 0,
        any = 1, // a wildcard in queries, never the kind of a record
        usb = 2,
        serial = 3,
        udp = 4,
        tcp = 5,
        bluetooth = 6
    };

    DiscoveredDevice (juce::String deviceName, juce::String serialNo, int kind)
        : name (std::move (deviceName)),
          serialNumber (std::move (serialNo)),
          connectionKind (kind)
    {
    }

    virtual ~DiscoveredDevice() = default;

    juce::String name;
    juce::String serialNumber;
    int connectionKind = unknown;
    juce::int64 timeStamp = 0;      // milliseconds since 1970 when last seen
    float batteryPercentage = 0.0f; // 0 to 100, as the device last announced it
    int signalStrength = 0;         // as the device last announced it
};

class USBDiscoveredDevice final : public DiscoveredDevice
{
public:
    USBDiscoveredDevice (juce::String deviceName, juce::String serialNo, juce::String port)
        : DiscoveredDevice (std::move (deviceName), std::move (serialNo), usb),
          portName (std::move (port))
    {
    }

    juce::String portName;
};

class SerialDiscoveredDevice final : public DiscoveredDevice
{
public:
    SerialDiscoveredDevice (juce::String deviceName, juce::String serialNo, juce::String port, int baud, bool rtsCts)
        : DiscoveredDevice (std::move (deviceName), std::move (serialNo), serial),
          portName (std::move (port)),
          baudRate (baud),
          rtsCtsEnabled (rtsCts)
    {
    }

    juce::String portName;
    int baudRate = 0;
    bool rtsCtsEnabled = false; // hardware flow control
};

class UDPDiscoveredDevice final : public DiscoveredDevice
{
public:
    UDPDiscoveredDevice (juce::String deviceName, juce::String serialNo, juce::IPAddress address, juce::uint16 sendTo,
                         juce::uint16 listenOn)
        : DiscoveredDevice (std::move (deviceName), std::move (serialNo), udp),
          sendPort (sendTo),
          receivePort (listenOn)
    {
        ipAddresses.add (address);
    }

    juce::Array<juce::IPAddress> ipAddresses;
    juce::uint16 sendPort = 0;    // the port the program sends to (the device listens on it)
    juce::uint16 receivePort = 0; // the port the program listens on (the device sends to it)
};

class TCPDiscoveredDevice final : public DiscoveredDevice
{
public:
    TCPDiscoveredDevice (juce::String deviceName, juce::String serialNo, juce::IPAddress address, juce::uint16 tcpPort)
        : DiscoveredDevice (std::move (deviceName), std::move (serialNo), tcp),
          ipAddress (address),
          port (tcpPort)
    {
    }

    juce::IPAddress ipAddress;
    juce::uint16 port = 0;
};

class BluetoothDiscoveredDevice final : public DiscoveredDevice
{
public:
    BluetoothDiscoveredDevice (juce::String deviceName, juce::String address, juce::String info)
        : DiscoveredDevice (std::move (deviceName), std::move (address), bluetooth),
          connectionInfo (std::move (info))
    {
    }

    juce::String connectionInfo;
};
