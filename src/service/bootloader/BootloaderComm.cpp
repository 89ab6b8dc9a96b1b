/*
 * Carries the bytes of a boot-loader session over the serial driver, with time-outs and an
 * optional check of echoed bytes. With echoCheck, sending queues the bytes in run.echo, and
 * reading or polling must empty that queue before a reply byte counts. openRunPort() and
 * closeRunPort() sit above the single operations and share options.portHandle with
 * run.portOpenedByName, which records that the run owns the port. Opening, purging and closing
 * empty the queue, so a fresh line does not wait for the echo of an earlier exchange.
 */
#include "service/bootloader/BootloaderComm.h"

namespace bootloader
{
namespace
{
/** True for UART; otherwise false, with the log text for a type that is no transport at all. */
bool isUart (BootloaderRun& run, const char* operation)
{
    const auto type = run.options.commType;

    if (type == commTypeUart)
        return true;

    // Types 1 to 7 pass this test without a log text; 0 and, say, 9 are logged with the
    // operation's name.
    if (type == 0 || type > commTypeUart)
        logText (run.options, "%s() not implemented\r\n", operation);

    return false;
}

/** Takes the echo of sent bytes off the line as far as it has come; false on a wrong byte or a failed read. */
bool consumeEcho (BootloaderRun& run, int handle, std::size_t& consumed)
{
    consumed = 0;

    // Stopping when the queue is empty leaves the bytes behind the echo in the driver: with two
    // bytes queued and five waiting, two are taken and three stay for comm_read().
    while (! run.echo.empty() && run.driver.bytesWaiting (handle) > 0)
    {
        std::uint8_t received = 0;

        if (run.driver.read (handle, &received, 1) != 1)
        {
            logText (run.options, "ReadFile() failed");
            return false;
        }

        const auto expected = run.echo.pop();
        ++consumed;

        if (received != expected)
        {
            logText (run.options, "Echo verification failed, expected 0x%02x, got 0x%02x\r\n", expected, received);
            return false;
        }
    }

    return true;
}
} // namespace

int comm_open (BootloaderRun& run, const std::string& portName)
{
    if (! isUart (run, "comm_open"))
        return invalidBootloaderPort;

    const auto handle = run.driver.open (portName);

    if (handle >= 0)
        run.echo.clear();

    return handle >= 0 ? handle : invalidBootloaderPort;
}

int comm_configure (BootloaderRun& run, int handle, std::uint32_t baudRate)
{
    if (! isUart (run, "comm_configure"))
        return -1;

    return run.driver.configure (handle, baudRate) ? 0 : -1;
}

void comm_clear (BootloaderRun& run, int handle)
{
    if (! isUart (run, "comm_clear"))
        return;

    run.driver.purge (handle);
    run.echo.clear();
}

int comm_close (BootloaderRun& run, int handle)
{
    if (! isUart (run, "comm_close"))
        return -1;

    run.echo.clear();
    run.driver.close (handle);
    return 0;
}

bool comm_data_is_available (BootloaderRun& run, int handle)
{
    if (! isUart (run, "comm_data_is_available"))
        return false;

    if (run.options.echoCheck)
    {
        std::size_t consumed = 0;

        // An echo that is wrong or still incomplete counts as no data, so a caller does not
        // mistake an echoed byte for a reply.
        if (! consumeEcho (run, handle, consumed) || ! run.echo.empty())
            return false;
    }

    return run.driver.bytesWaiting (handle) > 0;
}

// The time-out runs from the last progress, not from the call: with 100 ms allowed, three bytes
// coming 80 ms apart are all read although they take 240 ms together. A short count is how callers
// learn of a time-out, a failed read or a wrong echo.
int comm_read (BootloaderRun& run, int handle, std::uint8_t* buffer, std::size_t size, std::uint32_t timeoutMs)
{
    if (! isUart (run, "comm_read"))
        return -1;

    std::size_t got = 0;
    auto lastProgress = run.clock.nowMs();

    while (got < size)
    {
        bool progress = false;

        if (run.options.echoCheck && ! run.echo.empty())
        {
            std::size_t consumed = 0;

            if (! consumeEcho (run, handle, consumed))
                return 0;

            // Echo bytes restart the time-out too, so the echo of a long packet does not use up
            // the time meant for the reply.
            progress = consumed > 0;
        }
        else
        {
            const auto n = run.driver.read (handle, buffer + got, size - got);

            if (n < 0)
            {
                // A port that fails its reads (unplugged, say) will not answer any more.
                logText (run.options, "ReadFile() failed");
                break;
            }

            got += (std::size_t) n;
            progress = n > 0;
        }

        if (progress)
            lastProgress = run.clock.nowMs();
        else if (run.clock.nowMs() - lastProgress > timeoutMs)
            break;

        if (got < size)
            run.clock.sleepMs (1);
    }

    return (int) got;
}

int comm_send (BootloaderRun& run, int handle, const std::uint8_t* data, std::size_t size)
{
    if (! isUart (run, "comm_send"))
        return 0;

    // Queued before the write, so the expected bytes are on record before their echo can arrive.
    if (run.options.echoCheck)
        for (std::size_t i = 0; i < size; ++i)
            if (! run.echo.push (data[i]))
                logText (run.options, "uart echo buffer full\r\n");

    const auto written = run.driver.write (handle, data, size);
    return written > 0 ? written : 0;
}

int comm_send_text (BootloaderRun& run, int handle, const std::string& text)
{
    const auto length = text.find ('\0');
    return comm_send (run, handle, reinterpret_cast<const std::uint8_t*> (text.data()),
                      length == std::string::npos ? text.size() : length);
}

int comm_set_line (BootloaderRun& run, int handle, int line, bool raised)
{
    if (run.options.commType != commTypeUart)
        return -1;

    if (line != BootloaderSerialDriver::dtr && line != BootloaderSerialDriver::rts)
    {
        logText (run.options, "Unhandled uart pin\r\n");
        return -1;
    }

    return run.driver.setLine (handle, (BootloaderSerialDriver::Line) line, raised) ? 0 : -1;
}

int openRunPort (BootloaderRun& run, std::uint32_t baudRate)
{
    auto& options = run.options;

    // An open port is kept as it is, whoever opened it, and baudRate is not applied to it; a
    // change of rate needs closeRunPort() first.
    if (options.portHandle != invalidBootloaderPort)
        return 0;

    if (options.verbose)
        logText (options, "Opening port %s...", options.portName.c_str());

    const auto handle = comm_open (run, options.portName);

    if (handle == invalidBootloaderPort)
    {
        if (options.verbose)
            logText (options, "failed\r\n");
        else
            logText (options, "Failed to open port %s\r\n", options.portName.c_str());

        return -1;
    }

    if (options.verbose)
    {
        logText (options, "ok\r\n");
        logText (options, "Configuring port...");
    }

    if (comm_configure (run, handle, baudRate) != 0)
    {
        if (options.verbose)
            logText (options, "failed\r\n");
        else
            logText (options, "Failed to configure port\r\n");

        // options.portHandle is still unset here, so closeRunPort() would not close this handle;
        // it has to be closed on the spot.
        comm_close (run, handle);
        return -1;
    }

    if (options.verbose)
        logText (options, "ok\r\n");

    options.portHandle = handle;
    run.portOpenedByName = true;

    if (options.portSettleDelayMs != 0)
        run.clock.sleepMs (options.portSettleDelayMs);

    const auto raise = [&] (bool wanted, const char* text, int line)
    {
        if (! wanted)
            return;

        logText (options, "%s", text);
        // A line that cannot be raised is only logged; the port still counts as open and the
        // result stays 0.
        logText (options, comm_set_line (run, handle, line, true) == 0 ? "ok\r\n" : "failed\r\n");
    };

    raise (options.raiseDtr, "Bringing dtr high...", BootloaderSerialDriver::dtr);
    raise (options.raiseRts, "Bringing rts high...", BootloaderSerialDriver::rts);
    return 0;
}

void closeRunPort (BootloaderRun& run)
{
    auto& options = run.options;

    // A handle supplied by the caller stays open, because portOpenedByName is false for it.
    if (! run.portOpenedByName || options.portHandle == invalidBootloaderPort)
        return;

    if (options.verbose)
        logText (options, "Closing port...");

    comm_close (run, options.portHandle);
    // Lets a later openRunPort() open the port again, at another bit rate if need be.
    options.portHandle = invalidBootloaderPort;
    run.portOpenedByName = false;

    if (options.verbose)
        logText (options, "ok\r\n");
}
} // namespace bootloader
