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
        [] (SerialPort& port, std::uint8_t* buffer, std::size_t size, std::size_t& count, Wakeup& wakeup)
        {
            // Asleep until bytes come, the port fails, or the thread is woken; a port that cannot be waited on
            // is read with a short time-out instead, which the thread's loop repeats.
            if (const int handle = port.waitHandle(); handle >= 0 && ! wakeup.wait (handle))
                return ReadOutcome::Nothing;

            const auto n = port.read (buffer, size, 1);

            if (n < 0)
                return ReadOutcome::Failed;

            count = static_cast<std::size_t> (n);
            return n > 0 ? ReadOutcome::Data : ReadOutcome::Nothing;
        },
        [] (SerialPort& port, const std::vector<std::uint8_t>& bytes, const WhileWriting&)
        { port.write (bytes.data(), bytes.size()); });
}
} // namespace sensorlib
