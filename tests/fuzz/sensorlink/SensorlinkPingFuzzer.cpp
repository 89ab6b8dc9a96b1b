// Fuzz target for the answers to a ping of the sensor connection library: the
// input is one line from a module, read as the receiver reads a "{" line and
// then as the ping reads its answer. A valid answer's three texts go into the
// fixed fields of the C interface, cut and NUL-terminated.

#include "sensorlink/command_message.h"
#include "sensorlink/connection.h"
#include "sensorlink/ffi/helpers.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void check (const std::optional<sensorlib::PingResponse>& answer)
{
    if (! answer)
        return;

    SENSORLINK_PingResponse record {};
    sensorlib::ffi::toTextField (answer->interface, record.interface);
    sensorlib::ffi::toTextField (answer->name, record.device_name);
    sensorlib::ffi::toTextField (answer->serialNumber, record.serial_number);

    if (record.interface[255] != 0 || record.device_name[255] != 0 || record.serial_number[255] != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string line (reinterpret_cast<const char*> (data), size);
    auto parsed = sensorlib::parseCommandMessage (std::string_view (line));

    if (auto* response = std::get_if<sensorlib::CommandMessage> (&parsed))
        check (sensorlib::parsePingResponse (*response));

    // The ping reads the response's text itself, whatever the line parser made of it.
    sensorlib::CommandMessage raw;
    raw.json = line;
    raw.key = "ping";
    check (sensorlib::parsePingResponse (raw));
    return 0;
}
