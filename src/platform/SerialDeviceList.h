#pragma once

#include <string>
#include <vector>

/** One serial device as the system lists it. */
struct SerialDeviceInfo
{
    std::string name; // what the port is opened by, such as /dev/ttyUSB0
    std::string description;
};

/**
    The system's serial devices: libserialport's enumeration on Linux. Tests
    install their own list (of pseudo-terminals, say).
*/
class SerialDeviceList
{
public:
    virtual ~SerialDeviceList() = default;

    /** The devices present, in the system's order. */
    virtual std::vector<SerialDeviceInfo> getDevices() = 0;

    /** The system's own, which an engine uses unless its seams were handed another. */
    static SerialDeviceList& system() noexcept;
};

/** The serial devices the operating system knows, with their descriptions. */
class SystemSerialDeviceList final : public SerialDeviceList
{
public:
    std::vector<SerialDeviceInfo> getDevices() override;
};
