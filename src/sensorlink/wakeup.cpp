#include "sensorlink/wakeup.h"

#include <cstdint>
#include <poll.h>
#include <unistd.h>

#if defined(__linux__)
    #include <sys/eventfd.h>
#endif

namespace sensorlib
{
Wakeup::Wakeup()
{
#if defined(__linux__)
    handle = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
#endif
}

Wakeup::~Wakeup()
{
    if (handle >= 0)
        ::close (handle);
}

void Wakeup::notify() noexcept
{
    if (handle < 0)
        return;

    // Adds to the counter; it cannot fill up, as every wait that sees it empties it.
    const std::uint64_t one = 1;
    (void) ! ::write (handle, &one, sizeof (one));
}

bool Wakeup::wait (int fd, int timeoutMs) noexcept
{
    pollfd p[2] { { fd, POLLIN, 0 }, { handle, POLLIN, 0 } };

    // Without a handle nobody can wake the thread: it looks again within a millisecond.
    if (handle < 0 && (timeoutMs < 0 || timeoutMs > 1))
        timeoutMs = 1;

    // poll() skips entries with a negative descriptor.
    if (::poll (p, 2, timeoutMs) <= 0)
        return false;

    if (p[1].revents != 0)
    {
        std::uint64_t count = 0;
        (void) ! ::read (handle, &count, sizeof (count));
    }

    return fd >= 0 && p[0].revents != 0;
}
} // namespace sensorlib
