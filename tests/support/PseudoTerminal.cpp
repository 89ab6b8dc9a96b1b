/*
 * Opens the master side of a pseudo-terminal, keeps the slave's name for others to open, and moves
 * bytes through the master. The methods share one descriptor: once it is -1, writing does nothing,
 * reading returns no bytes and waiting returns false. Apart from that, a device list turns fixed
 * names into device entries.
 */
#include "support/PseudoTerminal.h"

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    master = posix_openpt (O_RDWR | O_NOCTTY | O_CLOEXEC);

    // The slave can be opened only after both grantpt and unlockpt. If a step fails the name stays
    // empty, and a master already open is still closed by the destructor.
    if (master >= 0 && grantpt (master) == 0 && unlockpt (master) == 0)
        if (auto* slaveName = ptsname (master))
            name = slaveName;
}

PseudoTerminal::~PseudoTerminal() { closeMaster(); }

void PseudoTerminal::closeMaster()
{
    if (master >= 0)
        ::close (master);

    // With -1 here a second call, such as the destructor's, does not close a descriptor number the
    // system may have given out again.
    master = -1;
}

void PseudoTerminal::write (const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;

    while (master >= 0 && done < bytes.size())
    {
        const auto n = ::write (master, bytes.data() + done, bytes.size() - done);

        if (n <= 0)
            return;

        // A write may take only part: if 4 of 10 bytes went, the next starts at offset 4 with 6
        // left.
        done += (std::size_t) n;
    }
}

std::vector<std::uint8_t> PseudoTerminal::read (std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> result;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (master >= 0 && result.size() < count)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());
        pollfd p { master, POLLIN, 0 };

        if (left.count() <= 0 || ::poll (&p, 1, (int) left.count()) <= 0 || (p.revents & POLLIN) == 0)
            break;

        std::uint8_t buffer[4096];
        // Asks for no more than is missing: for a count of 5000 with 4096 read, at most 904, so
        // later bytes stay for the next call.
        const auto n = ::read (master, buffer, std::min (sizeof (buffer), count - result.size()));

        if (n <= 0)
            break;

        result.insert (result.end(), buffer, buffer + n);
    }

    return result;
}

bool PseudoTerminal::waitUntilSlaveClosed (int timeoutMs)
{
    // With no slave open, the master reports a hang-up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (master >= 0)
    {
        pollfd p { master, 0, 0 };
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());

        // POLLHUP is reported even though no events are asked for. The time left is held at 0 or
        // above because a negative time-out makes poll wait without end, and polling before the
        // time check gives even a time-out of 0 one look.
        if (::poll (&p, 1, (int) std::max<long long> (0, left.count())) > 0 && (p.revents & POLLHUP) != 0)
            return true;

        if (left.count() <= 0)
            return false;
    }

    return false;
}

ScopedSerialDevices::ScopedSerialDevices (std::vector<std::string> deviceNames) : names (std::move (deviceNames)) {}

ScopedSerialDevices::~ScopedSerialDevices() = default;

std::vector<SerialDeviceInfo> ScopedSerialDevices::getDevices()
{
    std::vector<SerialDeviceInfo> devices;

    for (auto& n : names)
        devices.push_back ({ n, "Pseudo-terminal" });

    return devices;
}
