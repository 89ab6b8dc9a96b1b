/*
 * Opens serial terminals for one holder at a time and sets their framing and bit rate through
 * termios. open() comes first and leaves the bit rate as it found it; configure() then works on
 * the descriptor it returned. Both pass through makeRaw, so bytes are unaltered and reads return
 * at once in either state.
 */
#include "platform/serial/SerialLine.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace SerialLine
{
namespace
{
// B0 stands for a rate that is not offered. To termios it means hanging up the line, so
// configure() refuses it before it can be set.
speed_t speedFor (std::uint32_t baudRate) noexcept
{
    switch (baudRate)
    {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 500000: return B500000;
        case 921600: return B921600;
        case 1000000: return B1000000;
        case 2000000: return B2000000;
        case 3000000: return B3000000;
        default: return B0;
    }
}

void makeRaw (termios& t)
{
    cfmakeraw (&t);
    // CLOCAL ignores the modem lines, so a device that raises no carrier still works; CREAD turns
    // the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_iflag &= ~(tcflag_t) (IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}
} // namespace

bool isSupportedBaudRate (std::uint32_t baudRate) noexcept { return speedFor (baudRate) != B0; }

int open (const std::string& path, Access access)
{
    const auto mode = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    // O_NONBLOCK keeps the opening from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the program's controlling terminal.
    const auto fd = ::open (path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return -1;

    termios t {};
    auto ok = ::isatty (fd) != 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::ioctl (fd, TIOCEXCL) == 0 &&
              tcgetattr (fd, &t) == 0;

    if (ok)
    {
        const auto in = cfgetispeed (&t), out = cfgetospeed (&t);
        makeRaw (t);
        cfsetispeed (&t, in);
        cfsetospeed (&t, out);
        ok = tcsetattr (fd, TCSANOW, &t) == 0;
    }

    if (! ok)
    {
        // Closing may overwrite errno, which the caller reads for the reason of the failure.
        const auto error = errno;
        ::close (fd);
        errno = error;
        return -1;
    }

    return fd;
}

bool configure (int fd, const Settings& settings)
{
    const auto speed = speedFor (settings.baudRate);
    termios t {};

    if (speed == B0 || settings.byteSize < 5 || settings.byteSize > 8 ||
        (settings.stopBits != 0 && settings.stopBits != 2) || settings.parity > 4 || tcgetattr (fd, &t) != 0)
        return false;

    makeRaw (t);
    // The settings start from the terminal's present ones, so the old framing is cleared first;
    // otherwise 7 bits asked for after 8 would stay 8.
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

    cfsetispeed (&t, speed);
    cfsetospeed (&t, speed);
    return tcsetattr (fd, TCSANOW, &t) == 0;
}
} // namespace SerialLine
