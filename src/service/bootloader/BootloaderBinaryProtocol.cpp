/*
 * Speaks the host's side of a serial boot loader's binary protocol. The reset, auto baud and hello
 * steps exchange bare bytes, and the hello fills run.properties from the reply. The password, the
 * IV counter and the pages to erase, write or read travel as packets through exchangePacket(),
 * which frames and sends them, takes a data reply where one is due and leaves the verdict to
 * readStatus(). The run carries options, clock, image and properties from step to step, and a step
 * returns 0 for success or -1.
 */
#include "service/bootloader/BootloaderBinaryProtocol.h"

#include "service/bootloader/BootloaderComm.h"
#include "service/bootloader/HexFile.h"

namespace bootloader
{
namespace
{
// Closes a successful exchange: it ends a packet's reply, the auto baud exchange and the hello
// reply.
constexpr std::uint8_t acknowledge = 'K';

// What one sending of a packet came to; resend makes exchangePacket() send the same bytes again.
enum class Status
{
    done,
    resend,
    failed
};

// Logs a failure and gives the -1 that callers pass on at once. With a negative event only the log
// line is written, as in the reset, auto baud and hello steps.
int fail (BootloaderRun& run, int event, const char* text)
{
    logText (run.options, "%s", text);

    if (event >= 0)
        emitEvent (run.options, event, 0);

    return -1;
}

Status failStatus (BootloaderRun& run, int event, const char* text)
{
    fail (run, event, text);
    return Status::failed;
}

Status resendAfter (BootloaderHostOptions& options, const char* text)
{
    logText (options, "%s", text);
    return Status::resend;
}

/** Reports a page that could not be written or read. */
int failPage (BootloaderHostOptions& options, int event)
{
    emitEvent (options, event, 0);
    return -1;
}

/** Reads one byte; false when none came within the time-out. */
bool readByte (BootloaderRun& run, std::uint8_t& byte, std::uint32_t timeoutMs)
{
    return comm_read (run, run.options.portHandle, &byte, 1, timeoutMs) == 1;
}

/** Reads status bytes (and any debug reports before them) after one sending of a packet. */
Status readStatus (BootloaderRun& run, int attempt)
{
    auto& options = run.options;
    const auto timeout = options.responseTimeoutMs;

    // Only a debug report leads to another pass; other status bytes end the reading. Each read has
    // the full time-out anew.
    for (;;)
    {
        std::uint8_t status = 0;

        if (! readByte (run, status, timeout))
            return failStatus (run, BootloaderEvent::replyTimedOut, "Response timed out\r\n");

        switch (status)
        {
            case acknowledge:
                if (attempt > 0)
                    logText (options, "Retry was successful\r\n");

                return Status::done;

            case 'D':
            {
                std::uint8_t length = 0;

                if (! readByte (run, length, timeout))
                    return failStatus (run, BootloaderEvent::replyTimedOut, "Debug header timed out, aborting\r\n");

                // The length is a single byte, so the longest report, 255 bytes, just fits.
                std::uint8_t debug[255];
                const auto got = comm_read (run, options.portHandle, debug, length, timeout);

                if (got < length)
                {
                    logText (options, "Debug data timed out, got %d bytes, expected %d, aborting", got, (int) length);
                    emitEvent (options, BootloaderEvent::replyTimedOut, 0);
                    return Status::failed;
                }

                logText (options, "Debug data (hex): ");

                for (int i = 0; i < got; ++i)
                    logText (options, "%02x ", debug[i]);

                emitEvent (options, BootloaderEvent::debugData, 1);
                logText (options, "\r\n");
                // Back to the loop for the real status: a debug report neither ends the exchange
                // nor uses up an attempt.
                continue;
            }

            case 'N':
                // Attempts 0 and 1 ask for a resend and attempt 2 gives up, so a packet goes out
                // three times at most.
                if (attempt < 2)
                    return resendAfter (options, "Checksum error, trying again\r\n");

                return failStatus (run, BootloaderEvent::checksumError, "Checksum error, aborting\r\n");

            case 'V':
                if (attempt < 2)
                    return resendAfter (options, "Verification failed, trying again\r\n");

                return failStatus (run, BootloaderEvent::verificationFailed, "Verification failed, aborting\r\n");

            case 'I':
                return failStatus (run, BootloaderEvent::passwordRefused,
                                   "Correct password has not been received, aborting\r\n");

            case 'M': return failStatus (run, BootloaderEvent::badMacValue, "Bad MAC value received, aborting\r\n");

            case 'P':
                return failStatus (run, BootloaderEvent::protectionTripped,
                                   "Boot loader protection tripped, aborting\r\n");

            case 'S': return failStatus (run, BootloaderEvent::badDataLength, "Bad data length received, aborting\r\n");

            case 'U': return failStatus (run, BootloaderEvent::unsupported, "Unknown command, aborting\r\n");

            default:
                logText (options, "Unknown response: 0x%02x\r\n", status);
                emitEvent (options, BootloaderEvent::unknownResponse, 0);
                return Status::failed;
        }
    }
}
} // namespace

// Accepts hex bytes and quoted text, separated by semicolons where wanted: "ab";12;5 gives 61 62
// 12 05 in hex. Returns false at the first thing it cannot read, with the bytes before it left in
// the vector; an empty text gives true and no bytes.
bool parseResetCommand (const std::string& text, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::size_t i = 0;

    while (i < text.size())
    {
        const auto c = text[i];

        if (c == ';')
        {
            ++i;
        }
        else if (c == '"' || c == '\'')
        {
            const auto close = text.find_first_of ("\"'", i + 1);

            if (close == std::string::npos)
                return false;

            bytes.insert (bytes.end(), text.begin() + (std::ptrdiff_t) i + 1, text.begin() + (std::ptrdiff_t) close);
            i = close + 1;
        }
        else if (hexDigitValue (c) >= 0)
        {
            if (i + 1 < text.size() && hexDigitValue (text[i + 1]) >= 0)
            {
                bytes.push_back ((std::uint8_t) (hexDigitValue (c) * 16 + hexDigitValue (text[i + 1])));
                i += 2;
            }
            else if (i + 1 == text.size() || text[i + 1] == ';')
            {
                // A lone digit makes a byte only at the end of the text or before a semicolon;
                // right before a quote it is refused.
                bytes.push_back ((std::uint8_t) hexDigitValue (c));
                ++i;
            }
            else
            {
                return false;
            }
        }
        else
        {
            return false;
        }
    }

    return true;
}

// Sends one packet and waits for its outcome: 0 when acknowledged, otherwise -1. The layout is
// address, command, count, data and checksum. size is the data's length in bytes, while units is
// what the count byte is made from, so the two may differ. With a replySize above 0 the data reply
// is read before the status, and reply must have room for that many bytes.
int exchangePacket (BootloaderRun& run, std::uint32_t address, std::uint8_t command, const std::uint8_t* data,
                    std::size_t size, std::size_t units, std::uint8_t* reply, std::size_t replySize)
{
    auto& options = run.options;

    // Six bytes surround the data: three of address, then command, count and checksum. The count
    // byte holds units + 1, so it can carry 254 units at most.
    if (size + 6 > maxPacketBytes || units + 1 > 255)
        return fail (run, BootloaderEvent::sendFailed, "failed to send packet\r\n");

    std::uint8_t packet[maxPacketBytes];
    // High byte first: 0x012345 goes out as 01 23 45, and any higher bits are dropped.
    packet[0] = (std::uint8_t) (address >> 16);
    packet[1] = (std::uint8_t) (address >> 8);
    packet[2] = (std::uint8_t) address;
    packet[3] = command;
    packet[4] = (std::uint8_t) (1 + units);

    if (size > 0)
        std::copy (data, data + size, packet + 5);

    std::uint8_t sum = 0;

    for (std::size_t i = 0; i < 5 + size; ++i)
        sum = (std::uint8_t) (sum + packet[i]);

    // Makes the bytes of the packet add up to 0 modulo 256: a sum of 0xF0 gives 0x10, and a sum of
    // 0 gives 0x100, cut to 0.
    packet[5 + size] = (std::uint8_t) (0x100u - sum);
    const auto packetSize = size + 6;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (comm_send (run, options.portHandle, packet, packetSize) < (int) packetSize)
            return fail (run, BootloaderEvent::sendFailed, "failed to send packet\r\n");

        if (replySize > 0)
        {
            const auto got = comm_read (run, options.portHandle, reply, replySize, options.responseTimeoutMs);

            // A lone U in place of the data is a refusal of the command. The test needs a
            // replySize above 1, as a one-byte reply could itself be a U.
            if (replySize > 1 && got == 1 && reply[0] == 'U')
                return fail (run, BootloaderEvent::unsupported, "operation is not supported\r\n");

            if (got < (int) replySize)
            {
                logText (options, "timed out, got %d bytes, expected %ul\r\n", got, (unsigned) replySize);
                emitEvent (options, BootloaderEvent::replyTimedOut, 0);
                return -1;
            }
        }

        const auto status = readStatus (run, attempt);

        if (status != Status::resend)
            return status == Status::done ? 0 : -1;
    }

    // readStatus() asks for no resend on the last attempt, so the loop returns before it runs out.
    return -1;
}

int sendResetCommand (BootloaderRun& run)
{
    auto& options = run.options;
    std::vector<std::uint8_t> bytes;

    if (! parseResetCommand (options.resetCommand, bytes))
        return fail (run, -1, "Failed to parse the reset command\r\n");

    logText (options, "Sending reset command...");

    if (comm_send (run, options.portHandle, bytes.data(), bytes.size()) < (int) bytes.size())
        return fail (run, -1, "failed\r\n");

    if (options.resetDelayMs != 0)
        run.clock.sleepMs (options.resetDelayMs);

    // Comes after the delay, so that it also covers what arrives during the wait.
    comm_clear (run, options.portHandle);
    logText (options, "ok\r\n");
    return 0;
}

// Sets DTR or RTS for resetDelayMs, then releases it. With a delay of 0 the pulse lasts only as
// long as the two calls take.
int performResetPulse (BootloaderRun& run)
{
    auto& options = run.options;
    const auto line = options.resetByDtr ? BootloaderSerialDriver::dtr : BootloaderSerialDriver::rts;

    logText (options, "Performing reset...");

    if (comm_set_line (run, options.portHandle, line, true) != 0)
        return fail (run, -1, "failed\r\n");

    if (options.resetDelayMs != 0)
        run.clock.sleepMs (options.resetDelayMs);

    if (comm_set_line (run, options.portHandle, line, false) != 0)
        return fail (run, -1, "failed\r\n");

    comm_clear (run, options.portHandle);
    logText (options, "ok\r\n");
    return 0;
}

// Sends one 0x55, whose alternating bits let the other side measure the bit time, then polls for
// the acknowledgement until responseTimeoutMs is over. byteTimeoutMs bounds only the read of a
// byte already reported as available.
int synchroniseAutoBaud (BootloaderRun& run, std::uint32_t byteTimeoutMs)
{
    auto& options = run.options;
    const std::uint8_t sync = 0x55;

    logText (options, "Sending auto baud rate synchronization character...");

    if (comm_send (run, options.portHandle, &sync, 1) != 1)
        return fail (run, -1, "Failed to send auto baud rate synchronization character\r\n");

    const auto start = run.clock.nowMs();

    while (run.clock.nowMs() - start < options.responseTimeoutMs)
    {
        std::uint8_t byte = 0;

        if (comm_data_is_available (run, options.portHandle) && readByte (run, byte, byteTimeoutMs))
        {
            // A null byte is skipped without a pause, but the time limit of the loop still runs,
            // so a stream of them cannot hold it for good.
            if (byte == 0)
            {
                logText (options, "(discarded null byte)");
                continue;
            }

            if (byte == acknowledge)
            {
                logText (options, "ok\r\n");
                return 0;
            }

            logText (options, "invalid response: 0x%x\r\n", byte);
            return -1;
        }

        run.clock.sleepMs (1);
    }

    return fail (run, -1, "timed out\r\n");
}

// Repeats the hello byte until an answer comes, then decodes it into run.properties. The reply is
// three bytes, an extended byte if announced, four bytes of placement and size if that byte
// announces them, and a closing acknowledgement. The order of reading is fixed, since the earlier
// parts tell which later ones follow. run.properties is overwritten before the later checks, so
// after a -1 it may hold a partial result.
int send_hello_get_bl_properties (BootloaderRun& run)
{
    auto& options = run.options;
    const auto handle = options.portHandle;
    const auto helloTimeout = options.helloTimeoutMs;
    const std::uint8_t hello = options.helloCommand != 0 ? options.helloCommand : defaultHelloCommand;
    // Progress runs at five units per millisecond: a time-out of 1000 gives a range of 5000, and
    // 200 ms elapsed stand at 1000.
    const auto range = 5 * helloTimeout;

    comm_clear (run, handle);
    logText (options, "Contacting boot loader");
    emitCount (options, BootloaderEvent::progressRange, 1, range);

    std::uint8_t reply[3] = {};
    const auto start = run.clock.nowMs();
    std::uint64_t lastHello = 0;
    std::uint32_t progress = 0;
    bool first = true, found = false;

    while (! found)
    {
        const auto now = run.clock.nowMs();

        // A reply that came while this thread was held up answers the hello already sent: another one would reach the
        // boot loader after its answer, as the first byte of a packet.
        if (first || (now - lastHello > options.helloIntervalMs && ! comm_data_is_available (run, handle)))
        {
            first = false;
            lastHello = now;
            logText (options, comm_send (run, handle, &hello, 1) == 1 ? "." : "failed to send hello command ");
        }

        // Reading only when something has arrived leaves the loop free to repeat the hello and
        // move the progress on.
        if (comm_data_is_available (run, handle) && readByte (run, reply[0], helloTimeout))
        {
            if (reply[0] == 0)
                logText (options, "(discarded null byte)");
            else
                found = true;
        }

        const auto elapsed = run.clock.nowMs() - start;
        const auto value = (std::uint32_t) std::min<std::uint64_t> (5 * elapsed, range);

        if (value > progress)
        {
            progress = value;
            emitCount (options, BootloaderEvent::progress, 1, progress);
        }

        if (! found && elapsed >= helloTimeout)
        {
            emitCount (options, BootloaderEvent::progress, 1, range);
            return fail (run, -1, "timed out\r\n");
        }

        if (! found)
            run.clock.sleepMs (1);
    }

    const auto got = comm_read (run, handle, reply + 1, 2, helloTimeout);

    if (got <= 0)
    {
        logText (options, "timed out\r\n");
        return fail (run, -1, "No reply from the boot loader\r\n");
    }

    if (got == 1)
    {
        logText (options, "failed\r\n");
        // The 2 is the first byte plus the single one read here.
        logText (options, "Invalid reply from the boot loader, expected at least 3 bytes got %d\r\n", 2);
        return -1;
    }

    logText (options, "ok\r\n");

    auto& p = run.properties;
    p = BootLoaderProperties {};
    // Bits 8 and 9 of the device ID are the top bits of the second and third byte: the reply 34 81
    // 93 gives 0x334 and version 1.1.3.
    p.deviceId = reply[0] | (std::uint32_t) (reply[1] >> 7) << 8 | (std::uint32_t) (reply[2] >> 7) << 9;
    p.versionMajor = reply[1] & 0x0F;
    p.versionMinor = (reply[2] >> 4) & 0x07;
    p.versionPatch = reply[2] & 0x0F;
    p.expectsEncryptedData = (reply[1] & 0x10) != 0;
    p.expectsMacValues = (reply[1] & 0x20) != 0;

    bool reported = false;

    if ((reply[1] & 0x40) != 0)
    {
        std::uint8_t extended = 0;

        if (! readByte (run, extended, helloTimeout))
            return fail (run, -1, "Extended header timed out\r\n");

        // Here the third and first byte form an error code instead of a version and an ID, so the
        // properties decoded above mean nothing.
        if ((extended & 0x02) != 0)
        {
            logText (options, "Firmware error: 0x%04x\r\n", reply[2] * 256 + reply[0]);
            return -1;
        }

        p.regionIndex = extended & 0x01;
        // Bit 3 of the extended byte becomes bit 10 of the device ID, which turns 0x334 into
        // 0x734.
        p.deviceId |= (std::uint32_t) ((extended >> 3) & 1) << 10;
        reported = (extended & 0x04) != 0;
    }

    logText (options, "Found boot loader version %d.%d.%d\r\n", p.versionMajor, p.versionMinor, p.versionPatch);

    if (reported)
    {
        std::uint8_t bytes[4];

        if (comm_read (run, handle, bytes, 4, helloTimeout) < 4)
            return fail (run, -1, "Boot loader placement and size timed out\r\n");

        // Both values come low byte first: 00 04 is 0x0400, or 1024.
        p.placement = bytes[0] | (std::uint32_t) bytes[1] << 8;
        p.size = bytes[2] | (std::uint32_t) bytes[3] << 8;

        // Both values are compared before giving up, so that the log names each mismatch. A 0 in
        // the options means not specified and passes.
        bool matches = true;

        if (options.bootLoaderPlacement != 0 && options.bootLoaderPlacement != p.placement)
        {
            logText (options, "Specified boot loader placement does not match what boot loader reported, aborting\r\n");
            matches = false;
        }

        if (options.bootLoaderSize != 0 && options.bootLoaderSize != p.size)
        {
            logText (options, "Specified boot loader size does not match what boot loader reported, aborting\r\n");
            matches = false;
        }

        if (! matches)
            return -1;
    }
    else
    {
        if (options.bootLoaderPlacement == 0 || options.bootLoaderSize == 0)
            return fail (run, -1, "Boot loader placement and size must be specified\r\n");

        p.placement = options.bootLoaderPlacement;
        p.size = options.bootLoaderSize;
    }

    if (options.verbose)
        logText (options, "Boot loader placement/size: %u/%u\r\n", p.placement, p.size);

    const auto& image = run.image;

    // An encrypted image names a placement and size of its own, and both must match exactly, or
    // the step ends here.
    if (image.encrypted && (image.encryptedPlacement != p.placement || image.encryptedSize != p.size))
    {
        logText (options,
                 "Hex file encryption settings, placement=%u, size=%u does not match boot loader properties (%u / "
                 "%u), .\r\n",
                 (unsigned) image.encryptedPlacement, (unsigned) image.encryptedSize, p.placement, p.size);
        return -1;
    }

    // Goes out before the closing acknowledgement is read, so the step can still fail after this
    // event.
    emitEvent (options, BootloaderEvent::propertiesAccepted, 1, &p);
    std::uint8_t last = 0;

    if (! readByte (run, last, helloTimeout))
        return fail (run, -1, "Boot loader reply timed out\r\n");

    if (last != acknowledge)
    {
        logText (options, "Invalid reply from the boot loader, expected 0x%02x, got 0x%02x\r\n", acknowledge, last);
        return -1;
    }

    return 0;
}

// The terminating zero is sent and counted, so the units are the password's length plus one: three
// characters make 4 units and a count byte of 5.
int sendPassword (BootloaderRun& run)
{
    const auto& password = run.options.password;
    std::vector<std::uint8_t> data (password.begin(), password.end());
    data.push_back (0);

    logText (run.options, "Sending password...");

    if (exchangePacket (run, 0, Command::password, data.data(), data.size(), data.size()) != 0)
        return -1;

    logText (run.options, "ok\r\n");
    return 0;
}

int sendIvCounter (BootloaderRun& run)
{
    const std::uint8_t counter = run.image.ivCounter;

    logText (run.options, "Sending IV counter...");

    if (exchangePacket (run, 0, Command::ivCounter, &counter, 1, 1) != 0)
        return -1;

    logText (run.options, "ok\r\n");
    return 0;
}

// Erases and rewrites the used pages one by one; unused pages are neither erased nor written. The
// first failed packet ends it, which may leave the current page erased and only partly written.
// run.device must be set and regionIndex must name an existing region, as neither is checked.
int writeRegion (BootloaderRun& run, int regionIndex)
{
    auto& options = run.options;
    auto& region = run.image.regions[(std::size_t) regionIndex];
    const auto& g = region.geometry;
    const auto unit = get_row_size_divisor (run.device->family);
    const auto macBytes = run.sendMacValues ? 8u : 0u;
    // Counts in units of the family's divisor. The 8 MAC bytes add to the count only when they
    // divide evenly: a 64-byte row gives 32 + 4 = 36 with a unit of 2, but just 4 with a unit of
    // 16.
    const auto units = g.rowBytes / unit + (macBytes != 0 && macBytes % unit == 0 ? macBytes / unit : 0);
    std::vector<std::uint8_t> row (g.rowBytes + macBytes);

    emitCount (options, BootloaderEvent::progressRange, 1, region.usedPages);
    logText (options, options.verbose ? "Writing %s...\r\n" : "Writing %s", g.name.c_str());

    std::uint32_t written = 0;

    for (std::uint32_t page = 0; page < g.numPages; ++page)
    {
        if (! region.isPageUsed (page))
            continue;

        const auto pageAddress = g.start + page * g.pageSpan;

        if (options.verbose)
            logText (options, "Erasing page %u @ 0x%04x...", page, pageAddress);

        if (exchangePacket (run, pageAddress, Command::erasePage, nullptr, 0, 0) != 0)
            return failPage (options, BootloaderEvent::pageWritten);

        logText (options, options.verbose ? "ok\r\n" : ",");

        for (std::uint32_t r = 0; r < g.rowsPerPage; ++r)
        {
            // Numbers the rows across the whole region. The buffer is stepped by rowBytes and the
            // device address by rowSpan, which need not be equal. With 8 rows per page, row 3 of
            // page 2 is 19; a start of 0x400 and a span of 128 then give 0xD80, or 0xD81 in the
            // second region.
            const auto index = page * g.rowsPerPage + r;
            // The second region's rows are told apart by the address's lowest bit.
            const auto address = g.start + index * g.rowSpan + (regionIndex == 1 ? 1u : 0u);
            const auto* bytes = region.buffer.data() + (std::size_t) index * g.rowBytes;
            std::copy (bytes, bytes + g.rowBytes, row.begin());

            if (macBytes != 0)
            {
                const auto macIndex = (std::size_t) index * 8;
                const auto& macs = run.image.macValues;

                // A row without its full 8 bytes in the list sends zeros, which keeps the packet
                // size the same.
                for (std::size_t i = 0; i < 8; ++i)
                    row[g.rowBytes + i] = macIndex + 8 <= macs.size() ? macs[macIndex + i] : 0;
            }

            if (options.verbose)
                logText (options, "Writing row %u @ 0x%04x...", index, address);

            if (exchangePacket (run, address, Command::writeRow, row.data(), row.size(), units) != 0)
                return failPage (options, BootloaderEvent::pageWritten);

            logText (options, options.verbose ? "ok\r\n" : ".");
        }

        ++written;
        emitEvent (options, BootloaderEvent::pageWritten, 1);
        emitCount (options, BootloaderEvent::progress, 1, written);
    }

    logText (options, options.verbose ? "Flash was successfully written\r\n" : "ok\r\n");
    return 0;
}

// Reads the region's pages, used or not, straight into its buffer, which must already have room
// for numPages * rowsPerPage * rowBytes bytes. A failure stops midway, with the rows before it
// already replaced.
int readRegion (BootloaderRun& run, int regionIndex)
{
    auto& options = run.options;
    auto& region = run.image.regions[(std::size_t) regionIndex];
    const auto& g = region.geometry;

    logText (options, options.verbose ? "Reading %s...\r\n" : "Reading %s...", g.name.c_str());

    for (std::uint32_t page = 0; page < g.numPages; ++page)
    {
        for (std::uint32_t r = 0; r < g.rowsPerPage; ++r)
        {
            const auto index = page * g.rowsPerPage + r;
            const auto address = g.start + index * g.rowSpan;

            if (options.verbose)
                logText (options, "Reading row %u @ 0x%04x...", index, address);

            if (exchangePacket (run, address, Command::readRow, nullptr, 0, 0,
                                region.buffer.data() + (std::size_t) index * g.rowBytes, g.rowBytes) != 0)
                return failPage (options, BootloaderEvent::pageRead);

            logText (options, options.verbose ? "ok\r\n" : ".");
        }

        emitEvent (options, BootloaderEvent::pageRead, 1);
    }

    logText (options, options.verbose ? "Flash was successfully read\r\n" : "ok\r\n");
    return 0;
}
} // namespace bootloader
