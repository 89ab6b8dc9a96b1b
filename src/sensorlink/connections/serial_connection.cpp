#include "sensorlink/connections/serial_connection.h"

#include "sensorlink/connections/serial_port.h"
#include "sensorlink/connections/transport_thread.h"

namespace sensorlib
{
std::optional<IoFailure> SerialConnection::open()
{
    // The port is opened exclusively: while this transport's own thread holds it, a second open fails and
    // that thread goes on undisturbed.
    auto opened = openSerialPort (config);

    if (auto* failure = std::get_if<IoFailure> (&opened))
        return *failure;

    return startThread (
        std::move (std::get<std::unique_ptr<SerialPort>> (opened)), true,
        [] (SerialPort& port, std::uint8_t* buffer, std::size_t size, std::size_t& count, Wakeup&)
        {
            const auto n = port.read (buffer, size, 1);

            if (n < 0)
                return ReadOutcome::Failed;

            count = static_cast<std::size_t> (n);
            return n > 0 ? ReadOutcome::Data : ReadOutcome::Nothing;
        },
        [] (SerialPort& port, const std::vector<std::uint8_t>& bytes) { port.write (bytes.data(), bytes.size()); });
}
} // namespace sensorlib
