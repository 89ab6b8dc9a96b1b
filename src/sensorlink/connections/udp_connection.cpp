#include "sensorlink/connections/udp_connection.h"

#include "sensorlink/connections/socket.h"
#include "sensorlink/connections/transport_thread.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace sensorlib
{
std::optional<IoFailure> UdpConnection::open()
{
    if (! config.address)
        return IoFailure { IoFailureKind::InvalidInput, std::nullopt };

    closePrevious();
    auto socket = std::make_shared<Socket> (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));

    if (socket->fd < 0)
        return failureFromErrno (errno);

    const auto local = socketAddress ({ 0, 0, 0, 0 }, config.receivePort);

    if (::bind (socket->fd, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0)
        return failureFromErrno (errno);

    makeChannels (true);
    const auto destination = socketAddress (*config.address, config.sendPort);

    std::thread (
        [socket, destination, control = control, receiver = receiver, writes = writeChannel]
        {
            runTransportLoop (
                control, receiver, writes,
                [&] (std::uint8_t* buffer, std::size_t size, std::size_t& count)
                {
                    pollfd p { socket->fd, POLLIN, 0 };

                    if (::poll (&p, 1, 1) <= 0)
                        return ReadOutcome::Nothing;

                    sockaddr_in from {};
                    socklen_t length = sizeof (from);
                    const auto n =
                        ::recvfrom (socket->fd, buffer, size, 0, reinterpret_cast<sockaddr*> (&from), &length);

                    // Only the module's own address is heard: another host could otherwise inject messages.
                    if (n < 0 || from.sin_addr.s_addr != destination.sin_addr.s_addr)
                        return ReadOutcome::Nothing;

                    count = static_cast<std::size_t> (n);
                    return ReadOutcome::Data;
                },
                [&] (const std::vector<std::uint8_t>& bytes)
                {
                    (void) ::sendto (socket->fd, bytes.data(), bytes.size(), 0,
                                     reinterpret_cast<const sockaddr*> (&destination), sizeof (destination));
                });
        })
        .detach();

    return std::nullopt;
}
} // namespace sensorlib
