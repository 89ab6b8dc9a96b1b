#pragma once

#include <cstdint>
#include <string>

/**
    The system's serial terminals, opened and set up one way for every serial
    user of the program (the glove's serial port and the boot-loader host):
    only a terminal, held by one program at a time, raw bytes both ways and
    the same table of bit rates. Plain C++, so that the boot-loader host,
    built without the framework, shares it.
*/
namespace SerialLine
{
/** How a line is framed; the codes are those of the port settings (stop bits 0 or 2, parity 0 to 4). */
struct Settings
{
    std::uint32_t baudRate = 115200;
    std::uint8_t byteSize = 8;
    /** 0: one stop bit, 2: two (one and a half is not offered by Linux). */
    std::uint8_t stopBits = 0;
    /** 0: none, 1: odd, 2: even, 3: mark, 4: space. */
    std::uint8_t parity = 0;
    /** Whether closing the port lowers the modem lines, as terminals do by default. */
    bool hangUpOnClose = true;
};

/** Whether the system offers this bit rate. */
bool isSupportedBaudRate (std::uint32_t baudRate) noexcept;

enum class Access
{
    read,
    write,
    readWrite
};

/**
    Opens a terminal device without waiting, locked against every other
    opener (flock and exclusive mode), with raw bytes both ways and reads
    returning at once; the bit rate stays as it was. Returns the file
    descriptor, or -1 (with errno set) when the path is no terminal, is held
    elsewhere or cannot be opened.
*/
int open (const std::string& path, Access access = Access::readWrite);

/** Sets the framing and bit rate: no flow control, raw bytes, reads returning at once. False when refused. */
bool configure (int fd, const Settings& settings);
} // namespace SerialLine
