#include "sensorlink/connections/serial_connection.h"

#include "sensorlink/connections/serial_port.h"
#include "sensorlink/connections/transport_thread.h"

namespace sensorlib
{
std::optional<IoFailure> SerialConnection::open()
{
    closePrevious();
    auto opened = openSerialPort (config);

    if (auto* failure = std::get_if<IoFailure> (&opened))
        return *failure;

    makeChannels (true);
    std::shared_ptr<SerialPort> port = std::move (std::get<std::unique_ptr<SerialPort>> (opened));

    std::thread (
        [port, control = control, receiver = receiver, writes = writeChannel]
        {
            runTransportLoop (
                control, receiver, writes,
                [&] (std::uint8_t* buffer, std::size_t size, std::size_t& count)
                {
                    const auto n = port->read (buffer, size, 1);

                    if (n < 0)
                        return ReadOutcome::Failed;

                    count = static_cast<std::size_t> (n);
                    return n > 0 ? ReadOutcome::Data : ReadOutcome::Nothing;
                },
                [&] (const std::vector<std::uint8_t>& bytes) { port->write (bytes.data(), bytes.size()); });
        })
        .detach();

    return std::nullopt;
}
} // namespace sensorlib
