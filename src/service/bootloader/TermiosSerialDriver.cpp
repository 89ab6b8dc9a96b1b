#include "service/bootloader/TermiosSerialDriver.h"

#include "platform/serial/SerialLine.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

std::string TermiosSerialDriver::devicePathFor (const std::string& portName)
{
    if (portName.empty())
        return {};

    // A bare name lives in /dev, as COM names live in the system's device space.
    const auto path = portName[0] == '/' ? portName : "/dev/" + portName;

    if (portName[0] != '/')
    {
        for (std::size_t start = 0; start <= portName.size();)
        {
            const auto end = std::min (portName.find ('/', start), portName.size());

            if (portName.compare (start, end - start, "..") == 0)
                return {};

            start = end + 1;
        }
    }

    return path;
}

int TermiosSerialDriver::open (const std::string& portName)
{
    const auto path = devicePathFor (portName);

    if (path.empty())
        return -1;

    // Only a terminal is a serial port, and none is shared with another program.
    return SerialLine::open (path);
}

bool TermiosSerialDriver::configure (int handle, std::uint32_t baudRate)
{
    // The modem lines stay as the host sets them when the port closes: some boot loaders start on them.
    SerialLine::Settings settings;
    settings.baudRate = baudRate;
    settings.hangUpOnClose = false;

    if (! SerialLine::configure (handle, settings))
        return false;

    // DTR and RTS are left low; a device without modem lines (a pseudo-terminal) has nothing to lower.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl (handle, TIOCMBIC, &lines);
    return true;
}

void TermiosSerialDriver::purge (int handle) { tcflush (handle, TCIOFLUSH); }

void TermiosSerialDriver::close (int handle)
{
    if (handle >= 0)
        ::close (handle);
}

int TermiosSerialDriver::bytesWaiting (int handle)
{
    int count = 0;
    return ::ioctl (handle, FIONREAD, &count) == 0 ? count : -1;
}

int TermiosSerialDriver::read (int handle, std::uint8_t* buffer, std::size_t size)
{
    for (;;)
    {
        const auto n = ::read (handle, buffer, size);

        if (n >= 0)
            return (int) n;

        if (errno == EINTR)
            continue;

        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

int TermiosSerialDriver::write (int handle, const std::uint8_t* data, std::size_t size)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds (10 * (std::int64_t) size + 50);
    std::size_t done = 0;

    while (done < size)
    {
        const auto n = ::write (handle, data + done, size - done);

        if (n > 0)
        {
            done += (std::size_t) n;
            continue;
        }

        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break;

        const auto left = duration_cast<milliseconds> (deadline - steady_clock::now()).count();

        if (left <= 0)
            break;

        pollfd p { handle, POLLOUT, 0 };
        ::poll (&p, 1, (int) left);
    }

    return (int) done;
}

bool TermiosSerialDriver::setLine (int handle, Line line, bool raised)
{
    int bits = line == dtr ? TIOCM_DTR : TIOCM_RTS;
    return ::ioctl (handle, raised ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

std::uint64_t SteadyBootloaderClock::nowMs()
{
    using namespace std::chrono;
    return (std::uint64_t) duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

void SteadyBootloaderClock::sleepMs (std::uint32_t milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
