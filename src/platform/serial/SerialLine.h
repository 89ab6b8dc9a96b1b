#pragma once

#include "sensorlink/connections/terminal_rates.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

/**
    The system's serial terminals, opened and set up one way for the
    program's serial users (the glove's serial port and the boot-loader host):
    only a terminal, held by one program at a time, raw bytes both ways. Plain
    C++ in this header alone, so that the boot-loader host, built without the
    framework, shares it without a library to link. Its table of bit rates is
    the sensor connection library's, which stands alone and opens its own bare
    terminals.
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
    /** Whether the hardware handshake (RTS/CTS) paces the bytes. */
    bool rtsCts = false;
};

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
inline int open (const std::string& path, Access access = Access::readWrite);

/** Sets the framing and bit rate: raw bytes, reads returning at once, no flow control but the handshake asked
    for. False when refused. */
inline bool configure (int fd, const Settings& settings);

/** Whether the system offers this bit rate. */
inline bool isSupportedBaudRate (std::uint32_t baudRate) noexcept;

//==============================================================================
namespace detail
{
inline void makeRaw (termios& t)
{
    cfmakeraw (&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_iflag &= ~(tcflag_t) (IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}
} // namespace detail

inline bool isSupportedBaudRate (std::uint32_t baudRate) noexcept { return sensorlib::terminalSpeed (baudRate) != B0; }

inline int open (const std::string& path, Access access)
{
    const auto mode = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    const auto fd = ::open (path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return -1;

    termios t {};
    auto ok = ::isatty (fd) != 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::ioctl (fd, TIOCEXCL) == 0 &&
              tcgetattr (fd, &t) == 0;

    if (ok)
    {
        const auto in = cfgetispeed (&t), out = cfgetospeed (&t);
        detail::makeRaw (t);
        cfsetispeed (&t, in);
        cfsetospeed (&t, out);
        ok = tcsetattr (fd, TCSANOW, &t) == 0;
    }

    if (! ok)
    {
        const auto error = errno;
        ::close (fd);
        errno = error;
        return -1;
    }

    return fd;
}

inline bool configure (int fd, const Settings& settings)
{
    const auto speed = sensorlib::terminalSpeed (settings.baudRate);
    termios t {};

    if (speed == B0 || settings.byteSize < 5 || settings.byteSize > 8 ||
        (settings.stopBits != 0 && settings.stopBits != 2) || settings.parity > 4 || tcgetattr (fd, &t) != 0)
        return false;

    detail::makeRaw (t);
    t.c_cflag &= ~(tcflag_t) (CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | HUPCL);

    switch (settings.byteSize)
    {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        default: t.c_cflag |= CS8; break;
    }

    if (settings.stopBits == 2)
        t.c_cflag |= CSTOPB;

    switch (settings.parity)
    {
        case 1: t.c_cflag |= PARENB | PARODD; break;
        case 2: t.c_cflag |= PARENB; break;
        case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case 4: t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
    }

    if (settings.hangUpOnClose)
        t.c_cflag |= HUPCL;

    if (settings.rtsCts)
        t.c_cflag |= CRTSCTS;

    cfsetispeed (&t, speed);
    cfsetospeed (&t, speed);
    return tcsetattr (fd, TCSANOW, &t) == 0;
}
} // namespace SerialLine
