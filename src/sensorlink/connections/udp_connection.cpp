#include "sensorlink/connections/udp_connection.h"

#include "sensorlink/connections/socket.h"
#include "sensorlink/connections/transport_thread.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace sensorlib
{
std::optional<IoFailure> UdpConnection::open()
{
    // 0.0.0.0 (also what text that is no address becomes) names no module; here it would reach this machine.
    if (config.address == noAddress)
        return IoFailure { IoFailureKind::InvalidInput, std::nullopt };

    // The new socket first: when it cannot be had, a link already running goes on undisturbed.
    auto socket = std::make_unique<Socket> (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));

    if (socket->fd < 0)
        return failureFromErrno (errno);

    const auto local = socketAddress ({ 0, 0, 0, 0 }, config.receivePort);

    if (::bind (socket->fd, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0)
        return failureFromErrno (errno);

    const auto destination = socketAddress (config.address, config.sendPort);

    return startThread (
        std::move (socket), true,
        [destination] (Socket& s, std::uint8_t* buffer, std::size_t size, std::size_t& count, Wakeup& wakeup)
        {
            if (! wakeup.wait (s.fd))
                return ReadOutcome::Nothing;

            sockaddr_in from {};
            socklen_t length = sizeof (from);

            // The datagram's whole length, even where the buffer took only its start.
            const auto n = ::recvfrom (s.fd, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*> (&from), &length);

            // Only the module's own address is heard: another host could otherwise inject messages.
            if (n < 0 || from.sin_addr.s_addr != destination.sin_addr.s_addr)
                return ReadOutcome::Nothing;

            count = std::min (static_cast<std::size_t> (n), size);
            return count < static_cast<std::size_t> (n) ? ReadOutcome::CutDatagram : ReadOutcome::Datagram;
        },
        [destination] (Socket& s, const std::vector<std::uint8_t>& bytes, const WhileWriting&)
        {
            (void) ::sendto (s.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*> (&destination),
                             sizeof (destination));
        });
}
} // namespace sensorlib
