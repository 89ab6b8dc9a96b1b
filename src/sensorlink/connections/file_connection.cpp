/*
 * Opens a path read-only and hands the descriptor to startThread() with a reading callback and a
 * writing one that discards its bytes. When read() returns 0, the reader sends EndOfFile to the
 * dispatcher and reports Lost.
 */
#include "sensorlink/connections/file_connection.h"

#include "sensorlink/connections/socket.h"
#include "sensorlink/connections/transport_thread.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace sensorlib
{
std::optional<IoFailure> FileConnection::open()
{
    auto file = std::make_unique<Socket> (::open (config.path.c_str(), O_RDONLY | O_CLOEXEC));

    if (file->fd < 0)
        return failureFromErrno (errno);

    struct stat info
    {
    };

    // A directory opens read-only without error and would fail only at the first read. If fstat()
    // itself fails, opening goes on.
    if (::fstat (file->fd, &info) == 0 && S_ISDIR (info.st_mode))
        return IoFailure { IoFailureKind::IsADirectory, EISDIR };

    return startThread (
        std::move (file), false,
        [receiver = receiver] (Socket& f, std::uint8_t* buffer, std::size_t size, std::size_t& count, Wakeup&)
        {
            const auto n = ::read (f.fd, buffer, size);

            if (n > 0)
            {
                count = static_cast<std::size_t> (n);
                return ReadOutcome::Data;
            }

            // An interrupted read is no failure, so it counts as Nothing.
            if (n < 0)
                return errno == EINTR ? ReadOutcome::Nothing : ReadOutcome::Failed;

            std::lock_guard lock (receiver->lock);
            receiver->receiver.getDispatcher().send (EndOfFile {});
            return ReadOutcome::Lost;
        },
        [] (Socket&, const std::vector<std::uint8_t>&, const WhileWriting&) {});
}
} // namespace sensorlib
