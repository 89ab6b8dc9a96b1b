#pragma once

#include "service/bootloader/BootloaderSerialDriver.h"

/**
    The boot-loader host's serial ports on Linux: terminal devices, opened
    and set up by the program's one serial line (platform/serial). A port
    name is a device path, or a name under /dev (so "ttyUSB0" opens
    /dev/ttyUSB0); only terminals are opened, each by one program at a time,
    and with no line discipline, so bytes pass unchanged both ways.
*/
class TermiosSerialDriver final : public BootloaderSerialDriver
{
public:
    /** The path a port name opens; empty when the name leaves /dev by "..". */
    static std::string devicePathFor (const std::string& portName);

    int open (const std::string& portName) override;
    bool configure (int handle, std::uint32_t baudRate) override;
    void purge (int handle) override;
    void close (int handle) override;
    int bytesWaiting (int handle) override;
    int read (int handle, std::uint8_t* buffer, std::size_t size) override;
    int write (int handle, const std::uint8_t* data, std::size_t size) override;
    bool setLine (int handle, Line line, bool raised) override;
};

/** The system's steady clock. */
class SteadyBootloaderClock final : public BootloaderClock
{
public:
    std::uint64_t nowMs() override;
    void sleepMs (std::uint32_t milliseconds) override;
};
