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
    // 0.0.0.0 (also what text that is no address becomes) names no module; here it would reach this machine.
    if (config.address == noAddress)
        return IoFailure { IoFailureKind::InvalidInput, std::nullopt };

    // The new stream first: when it cannot be had, a link already running goes on undisturbed.
    auto socket = std::make_unique<Socket> (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));

    if (socket->fd < 0)
        return failureFromErrno (errno);

    const auto address = socketAddress (config.address, config.port);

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
        [] (Socket& s, const std::vector<std::uint8_t>& bytes, const WhileWriting& whileWriting)
        {
            // The whole buffer, or the next one would go on from the middle of this one's line. While the peer is
            // slow to take it, what it sends is read meanwhile, so that neither side waits for the other.
            std::size_t sent = 0;
            bool peerEnded = false;

            while (sent < bytes.size() && ! whileWriting.closeRequested())
            {
                const auto n = ::send (s.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

                if (n > 0)
                {
                    sent += static_cast<std::size_t> (n);
                    continue;
                }

                if (n < 0 && errno == EINTR)
                    continue;

                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    return; // the stream broke: nothing written after this reaches the module either

                // Briefly, so that a request to close is seen in time.
                pollfd p { s.fd, static_cast<short> (POLLOUT | (peerEnded ? 0 : POLLIN)), 0 };

                if (::poll (&p, 1, 10) <= 0)
                    continue;

                if ((p.revents & POLLIN) != 0)
                {
                    const auto received = ::recv (s.fd, whileWriting.buffer, whileWriting.size, 0);

                    if (received > 0)
                        whileWriting.feed (static_cast<std::size_t> (received));
                    else if (received == 0)
                        peerEnded = true; // it may still take what is sent; the loop's next read ends the link
                }
                else if ((p.revents & POLLOUT) == 0)
                {
                    return; // failed or hung up
                }
            }
        });
}
} // namespace sensorlib
