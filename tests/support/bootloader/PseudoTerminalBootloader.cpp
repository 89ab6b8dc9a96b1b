/*
 * Runs a simulated boot loader behind a pseudo-terminal, with one thread that reads what the host
 * sends and writes back the answers. The lock guards the boot loader, the activity callback and a
 * waiting request to switch off and on; the thread carries out that request between batches, once
 * the host has closed the terminal. Functions handed in run with the lock held, so they must not
 * call back into the methods that take it.
 */
#include "PseudoTerminalBootloader.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminalBootloader::PseudoTerminalBootloader (SimulatedBootloaderSettings settings)
    : bootloader (onRealTimeLine (std::move (settings)))
{
    master = posix_openpt (O_RDWR | O_NOCTTY | O_CLOEXEC);

    // The terminal has to be granted and unlocked before its other side can be opened. On failure
    // no thread starts and the port name stays empty.
    if (master < 0 || grantpt (master) != 0 || unlockpt (master) != 0 || ptsname (master) == nullptr)
        return;

    portName = ptsname (master);

    // Holding the terminal open keeps it alive, and its settings, while the host closes and reopens it; raw, so
    // that the terminal neither echoes nor changes what passes.
    heldSlave = ::open (portName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t {};

    if (heldSlave >= 0 && tcgetattr (heldSlave, &t) == 0)
    {
        cfmakeraw (&t);
        tcsetattr (heldSlave, TCSANOW, &t);
    }

    // Started last, since the thread uses the descriptors and the name set above.
    thread = std::thread ([this] { run(); });
}

PseudoTerminalBootloader::~PseudoTerminalBootloader()
{
    stopping = true;

    // The thread sees the flag after at most one poll timeout and the batch in hand. It is joined
    // before the descriptors close, so that it can't read from a closed one.
    if (thread.joinable())
        thread.join();

    if (heldSlave >= 0)
        ::close (heldSlave);

    if (master >= 0)
        ::close (master);
}

void PseudoTerminalBootloader::setActivityCallback (std::function<void (const SimulatedBootloader&)> callback)
{
    const std::lock_guard<std::mutex> l (lock);
    activity = std::move (callback);
}

void PseudoTerminalBootloader::switchOffAndOn (std::function<void (SimulatedBootloader&)> use)
{
    const std::lock_guard<std::mutex> l (lock);
    switchedOn = false;
    // Just leaves the request for the thread; a second one made before the first has run takes its
    // place.
    switching = std::move (use);
}

bool PseudoTerminalBootloader::heldByAnother() const
{
    // The host runs in this process: its openings of the terminal are this process's descriptors.
    int openings = 0;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd", error))
    {
        std::error_code unreadable;

        if (std::filesystem::read_symlink (entry.path(), unreadable) == portName)
            ++openings;
    }

    // One opening is heldSlave, this object's own; a second one means that the host still has the
    // port open.
    return openings > 1;
}

void PseudoTerminalBootloader::switchWhenLetGo()
{
    {
        const std::lock_guard<std::mutex> l (lock);

        if (! switching || heldByAnother())
            return;
    }

    // Nothing more can come of the conversation before: what it sent is dropped unheard.
    std::uint8_t buffer[4096];
    pollfd p { master, POLLIN, 0 };

    // A timeout of 0 makes poll return at once, so the loop ends when nothing is left to read.
    while (::poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0 && ::read (master, buffer, sizeof (buffer)) > 0) {}

    const std::lock_guard<std::mutex> l (lock);
    // Empties the request before running it, so it runs once. The flag follows, so whoever sees it
    // set finds the work done.
    std::exchange (switching, {}) (bootloader);
    switchedOn = true;
}

void PseudoTerminalBootloader::run()
{
    std::uint8_t buffer[4096];

    while (! stopping)
    {
        switchWhenLetGo();

        pollfd p { master, POLLIN, 0 };

        // The 20 ms limit lets the loop notice a stop or a switch request while the line is quiet.
        if (::poll (&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0)
            continue;

        const auto n = ::read (master, buffer, sizeof (buffer));

        if (n <= 0)
            continue;

        std::vector<std::uint8_t> answer;

        {
            // The lock is let go before the answer is written, so a slow reader on the terminal
            // doesn't hold up withBootloader.
            const std::lock_guard<std::mutex> l (lock);
            answer = bootloader.receive (buffer, (std::size_t) n);

            if (activity)
                activity (bootloader);
        }

        // A write may take part of the answer, so it goes on from where it stopped. An interrupted
        // write is tried again; another failure drops the rest.
        for (std::size_t done = 0; done < answer.size();)
        {
            const auto w = ::write (master, answer.data() + done, answer.size() - done);

            if (w < 0 && errno == EINTR)
                continue;

            if (w <= 0)
                break;

            done += (std::size_t) w;
        }
    }
}
