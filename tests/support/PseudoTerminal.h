#pragma once

#include "platform/SerialDeviceList.h"
#include "platform/SerialPort.h"

#include <string>
#include <vector>

/**
    A pseudo-terminal pair standing in for a serial device: the program opens
    the slave by its name, the test plays the device on the master side.
*/
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();

    const std::string& getName() const noexcept { return name; }

    void write (const std::vector<std::uint8_t>& bytes);

    /** Reads until `count` bytes came or the time-out passed; returns what came. */
    std::vector<std::uint8_t> read (std::size_t count, int timeoutMs = 5000);

    /** True when the slave side is closed (nobody holds the port open); waits up to the time-out for that. */
    bool waitUntilSlaveClosed (int timeoutMs = 5000);

    /** The device vanishes, as when a USB serial adapter is unplugged. */
    void closeMaster();

private:
    int master = -1;
    std::string name;

    PseudoTerminal (const PseudoTerminal&) = delete;
    PseudoTerminal& operator= (const PseudoTerminal&) = delete;
};

/** Makes the engine it is handed to see exactly these serial devices. */
class ScopedSerialDevices final : public SerialDeviceList
{
public:
    explicit ScopedSerialDevices (std::vector<std::string> deviceNames);
    ~ScopedSerialDevices() override;

    std::vector<SerialDeviceInfo> getDevices() override;

private:
    std::vector<std::string> names;
};
