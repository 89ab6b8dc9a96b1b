#pragma once

#include "sensorlink/connection_config.h"
#include "sensorlink/io_failure.h"

#include <cstdint>
#include <memory>
#include <variant>

namespace sensorlib
{
/** An open serial port: 8 data bits, no parity, 1 stop bit, at the configured rate and flow control, DTR asserted. */
class SerialPort
{
public:
    virtual ~SerialPort() = default;

    /** Waits up to the time-out for bytes: the count read, 0 when none came, or -1 when the port failed. */
    virtual int read (std::uint8_t* buffer, std::size_t size, int timeoutMs) = 0;

    /** Writes the buffer with a short time-out; what is not written is lost. */
    virtual void write (const std::uint8_t* bytes, std::size_t size) = 0;

    /** A descriptor that polls readable once bytes have come (or the port has failed); -1 where there is none. */
    virtual int waitHandle() const noexcept = 0;
};

/**
    Opens a port by name through libserialport. Terminals that libserialport
    cannot describe (pseudo-terminals, such as those of the simulated sensor
    module) are opened directly with the same settings.
*/
std::variant<std::unique_ptr<SerialPort>, IoFailure> openSerialPort (const SerialConfig& config);
} // namespace sensorlib
