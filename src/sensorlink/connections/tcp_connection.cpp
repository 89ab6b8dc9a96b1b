#include "sensorlink/connections/tcp_connection.h"

#include "sensorlink/connections/socket.h"
#include "sensorlink/connections/transport_thread.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace sensorlib
{
std::optional<IoFailure> TcpConnection::open()
{
    if (! config.address)
        return IoFailure { IoFailureKind::InvalidInput, std::nullopt };

    // The new stream first: when it cannot be had, a link already running goes on undisturbed.
    auto socket = std::make_unique<Socket> (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));

    if (socket->fd < 0)
        return failureFromErrno (errno);

    const auto address = socketAddress (*config.address, config.port);

    if (::connect (socket->fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        if (errno != EINPROGRESS)
            return failureFromErrno (errno);

        pollfd p { socket->fd, POLLOUT, 0 };
        const auto timeout = static_cast<int> (getTiming().tcpConnectTimeout.count());
        int ready;

        do
            ready = ::poll (&p, 1, timeout);
        while (ready < 0 && errno == EINTR);

        if (ready == 0)
            return IoFailure { IoFailureKind::TimedOut, ETIMEDOUT };

        int error = 0;
        socklen_t length = sizeof (error);

        if (ready < 0)
            error = errno;
        else if (::getsockopt (socket->fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;

        if (error != 0)
            return failureFromErrno (error);
    }

    return startThread (
        std::move (socket), true,
        [] (Socket& s, std::uint8_t* buffer, std::size_t size, std::size_t& count, Wakeup& wakeup)
        {
            if (! wakeup.wait (s.fd))
                return ReadOutcome::Nothing;

            const auto n = ::recv (s.fd, buffer, size, 0);

            if (n > 0)
            {
                count = static_cast<std::size_t> (n);
                return ReadOutcome::Data;
            }

            // The peer closed the stream, or it broke: the link is gone.
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return ReadOutcome::Lost;

            return ReadOutcome::Nothing;
        },
        [] (Socket& s, const std::vector<std::uint8_t>& bytes)
        { (void) ::send (s.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
}
} // namespace sensorlib
