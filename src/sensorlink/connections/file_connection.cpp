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
    closePrevious();
    auto file = std::make_shared<Socket> (::open (config.path.c_str(), O_RDONLY | O_CLOEXEC));

    if (file->fd < 0)
        return failureFromErrno (errno);

    struct stat info
    {
    };

    if (::fstat (file->fd, &info) == 0 && S_ISDIR (info.st_mode))
        return IoFailure { IoFailureKind::IsADirectory, EISDIR };

    makeChannels (false);

    std::thread (
        [file, control = control, receiver = receiver]
        {
            runTransportLoop (
                control, receiver, nullptr,
                [&] (std::uint8_t* buffer, std::size_t size, std::size_t& count)
                {
                    const auto n = ::read (file->fd, buffer, size);

                    if (n > 0)
                    {
                        count = static_cast<std::size_t> (n);
                        return ReadOutcome::Data;
                    }

                    if (n < 0)
                        return errno == EINTR ? ReadOutcome::Nothing : ReadOutcome::Failed;

                    std::lock_guard lock (receiver->lock);
                    receiver->receiver.getDispatcher().send (EndOfFile {});
                    return ReadOutcome::Lost;
                },
                [] (const std::vector<std::uint8_t>&) {});
        })
        .detach();

    return std::nullopt;
}
} // namespace sensorlib
