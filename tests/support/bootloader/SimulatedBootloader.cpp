/*
 * Plays the boot loader's side of the line one byte at a time, so it makes no difference how the
 * host's bytes are split between calls. In the binary protocol a hello opens the conversation;
 * after it, bytes gather in pending until a packet is whole, handlePacket checks and records it,
 * and perform works on the two flash buffers. The text protocol gathers lines instead and answers
 * each one after its hello. Injected faults wait in members of their own and are applied where the
 * answer is put together.
 */
#include "SimulatedBootloader.h"

#include <algorithm>

// Both flash regions start erased. The sizes are read from the member because s has been moved
// from by then.
SimulatedBootloader::SimulatedBootloader (SimulatedBootloaderSettings s)
    : settings (std::move (s)),
      mainFlash (settings.mainSize, 0xFF),
      bootFlash (settings.bootSize, 0xFF)
{
    // Without a password the loader is open from the start.
    passwordAccepted = settings.password.empty();
}

void SimulatedBootloader::injectStatuses (const std::string& statuses)
{
    injectedStatuses.insert (injectedStatuses.end(), statuses.begin(), statuses.end());
}

// Replaces a report still waiting, whereas injected statuses and text answers queue up.
void SimulatedBootloader::injectDebugReport (const std::vector<std::uint8_t>& bytes) { debugReport = bytes; }

void SimulatedBootloader::injectTextAnswers (const std::vector<std::string>& answers)
{
    injectedAnswers.insert (injectedAnswers.end(), answers.begin(), answers.end());
}

// Spreads the device id over the reply: bits 0 to 7 in the first byte, bits 8 and 9 as the top
// bits of the next two, bit 10 in the extended byte. The default settings, with id 843 (0x34B) and
// version 1.2.3, give 4B C1 A3 04 02 00 02 00 and the closing 'K'.
std::vector<std::uint8_t> SimulatedBootloader::makeHelloReply() const
{
    const auto id = settings.deviceId;
    std::vector<std::uint8_t> reply;
    reply.push_back ((std::uint8_t) (id & 0xFF));
    reply.push_back ((std::uint8_t) ((settings.versionMajor & 0x0F) | (settings.expectsEncryptedData ? 0x10 : 0) |
                                     (settings.expectsMacValues ? 0x20 : 0) | (settings.extendedByte ? 0x40 : 0) |
                                     ((id >> 8) & 1) << 7));
    reply.push_back (
        (std::uint8_t) ((settings.versionPatch & 0x0F) | (settings.versionMinor & 0x07) << 4 | ((id >> 9) & 1) << 7));

    if (settings.extendedByte)
    {
        reply.push_back ((std::uint8_t) ((settings.region & 1) | (settings.firmwareError ? 0x02 : 0) |
                                         (settings.reportsPlacement ? 0x04 : 0) | ((id >> 10) & 1) << 3));

        // A firmware error ends the reply here, with neither placement nor 'K'.
        if (settings.firmwareError)
            return reply;

        if (settings.reportsPlacement)
        {
            reply.push_back ((std::uint8_t) (settings.placement & 0xFF));
            reply.push_back ((std::uint8_t) (settings.placement >> 8));
            reply.push_back ((std::uint8_t) (settings.size & 0xFF));
            reply.push_back ((std::uint8_t) (settings.size >> 8));
        }
    }

    reply.push_back ('K');
    return reply;
}

std::vector<std::uint8_t> SimulatedBootloader::receive (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out;

    for (std::size_t i = 0; i < size; ++i)
    {
        // The echo goes out before the byte's own answer, and also while the loader is silent.
        if (settings.echo)
            out.push_back (data[i]);

        if (settings.protocol == SimulatedBootloaderSettings::Protocol::binary)
            receiveBinary (data[i], out);
        else
            receiveText (data[i], out);
    }

    return out;
}

// Flash contents, recorded packets and counters stay. The row limit has to be lifted because
// writtenRows isn't reset: with the old limit the loader would stay deaf.
void SimulatedBootloader::restart()
{
    helloDone = textHelloDone = false;
    pending.clear();
    textLine.clear();
    silent = false;
    stopAfterWrittenRows = -1;
}

void SimulatedBootloader::receiveBinary (std::uint8_t byte, std::vector<std::uint8_t>& out)
{
    // The limit is compared with all rows written since construction, not since it was set. The
    // row that reaches it still gets its status, as the check comes with the next byte.
    if (stopAfterWrittenRows >= 0 && writtenRows >= stopAfterWrittenRows)
        return;

    if (! helloDone)
    {
        // A hello that comes during silence is lost, so the host has to send it again afterwards.
        if (silent)
            return;

        if (byte == 0x55)
        {
            out.push_back ('K');
        }
        else if (byte == settings.helloCommand)
        {
            // The zero bytes and the replaced reply are not used up: they apply to later hellos as
            // well.
            out.insert (out.end(), (std::size_t) zeroBytesBeforeHello, 0);
            const auto reply = helloReplyOverride.empty() ? makeHelloReply() : helloReplyOverride;
            out.insert (out.end(), reply.begin(), reply.end());
            helloDone = true;
            packetSinceHello = false;
            ++hellosAnswered;
        }

        return;
    }

    // Looks at the first byte of a packet alone, since the same value further in is ordinary
    // content.
    if (settings.dropsHellosBeforeFirstPacket && ! packetSinceHello && pending.empty() && byte == settings.helloCommand)
        return;

    pending.push_back (byte);

    // A packet is three address bytes, command, count, data and checksum. The length can be worked
    // out once the first five are in: a default row write has 2048 data bytes, so it is whole at
    // 2054.
    if (pending.size() >= 5 && pending.size() == 5 + packetDataBytes() + 1)
    {
        packetSinceHello = true;
        handlePacket (out);
        pending.clear();
    }
}

std::size_t SimulatedBootloader::packetDataBytes() const
{
    const auto command = pending[3];
    // The count byte is one above the number of data units. A default row of 2048 bytes is 128
    // units of 16, sent as 129; a count of 0 is taken as no data.
    const std::size_t units = pending[4] > 0 ? pending[4] - 1u : 0u;

    switch (command)
    {
        case 1:
        case 65: return 0;
        case 2:
            // MAC bytes that are no whole number of units follow the counted data.
            return units * settings.rowUnit + (settings.expectsMacValues && 8 % settings.rowUnit != 0 ? 8 : 0);
        default: return units;
    }
}

// Answers one whole packet in the order reply data, debug report, status. The packet is carried
// out and recorded even when silence holds back the answer.
void SimulatedBootloader::handlePacket (std::vector<std::uint8_t>& out)
{
    std::uint8_t sum = 0;

    for (auto b : pending)
        sum = (std::uint8_t) (sum + b);

    const auto address = (std::uint32_t) pending[0] << 16 | (std::uint32_t) pending[1] << 8 | pending[2];
    const auto command = pending[3];
    const auto dataBytes = pending.size() - 6;
    std::vector<std::uint8_t> reply;
    char status = 'K';

    // The checksum byte makes a good packet sum to 0 modulo 256: 00 00 00 01 01 needs FE. A
    // damaged packet gets 'N' and doesn't use up an injected status; an injected one stands in for
    // perform, so flash stays untouched.
    if (sum != 0)
        status = 'N';
    else if (! injectedStatuses.empty())
        status = injectedStatuses.front(), injectedStatuses.pop_front();
    else
        status = perform (command, address, pending.data() + 5, dataBytes, reply);

    packets.push_back ({ address, command, pending[4], dataBytes, status });

    if (silent)
        return;

    // Serves one read and is then switched off by -1. A waiting debug report is kept for a later
    // packet.
    if (cutReadReply >= 0 && command == 65)
    {
        reply.resize (std::min<std::size_t> (reply.size(), (std::size_t) cutReadReply));
        out.insert (out.end(), reply.begin(), reply.end());
        cutReadReply = -1;
        return;
    }

    out.insert (out.end(), reply.begin(), reply.end());

    if (! debugReport.empty())
    {
        out.push_back ('D');
        // The length goes out as one byte, so a report can hold at most 255 bytes.
        out.push_back ((std::uint8_t) debugReport.size());
        out.insert (out.end(), debugReport.begin(), debugReport.end());
        debugReport.clear();
    }

    out.push_back ((std::uint8_t) status);
}

std::vector<std::uint8_t>* SimulatedBootloader::locate (std::uint32_t address, std::uint32_t& offset, int& regionIndex)
{
    // Packets carry 24 address bits, so the top byte of the region starts is cut off: 0x1D000000
    // becomes 0 and 0x1FC00000 becomes 0xC00000.
    const auto mainBase = settings.mainStart & 0xFFFFFFu, bootBase = settings.bootStart & 0xFFFFFFu;

    // Testing the lower bound first keeps the unsigned subtraction from wrapping.
    if (address >= mainBase && address - mainBase < settings.mainSize)
    {
        offset = address - mainBase;
        regionIndex = 0;
        return &mainFlash;
    }

    if (address >= bootBase && address - bootBase < settings.bootSize)
    {
        offset = address - bootBase;
        regionIndex = 1;
        return &bootFlash;
    }

    return nullptr;
}

bool SimulatedBootloader::isBootLoaderPage (int regionIndex, std::uint32_t offset) const
{
    if (regionIndex != settings.region)
        return false;

    const auto regionSize = regionIndex == 0 ? settings.mainSize : settings.bootSize;
    const auto pages = regionSize / settings.pageBytes;
    const auto page = offset / settings.pageBytes;
    // Placement counts pages back from the region's end. By default main flash has 32 pages, so
    // placement 2 and size 2 protect pages 30 and 31, from offset 0x78000 on.
    return page >= pages - settings.placement && page < pages - settings.placement + settings.size;
}

// Carries out one command and returns its status: 'K' done, 'I' password missing or wrong, 'U'
// unknown command, 'S' address or size that doesn't fit, 'P' page of the boot loader itself. Flash
// changes after all checks have passed, so a refused command leaves it as it was.
char SimulatedBootloader::perform (std::uint8_t command, std::uint32_t address, const std::uint8_t* data,
                                   std::size_t size, std::vector<std::uint8_t>& reply)
{
    if (command == 16)
    {
        // The password ends at the first zero byte or at the end of the data, so zero padding
        // doesn't count.
        const std::string given (reinterpret_cast<const char*> (data), std::find (data, data + size, 0) - data);
        passwordAccepted = given == settings.password;
        return passwordAccepted ? 'K' : 'I';
    }

    // Comes before the command is looked at, so without the password even an unknown command gets
    // 'I'.
    if (! passwordAccepted)
        return 'I';

    if (command == 32)
    {
        ivCounter = size > 0 ? data[0] : 0;
        return 'K';
    }

    // Rows of the boot flash are written at their address plus 1.
    const auto secondRegion = command == 2 && (address & 1u) != 0;
    std::uint32_t offset = 0;
    int regionIndex = 0;
    // Clears the marker bit before the lookup: a boot flash row at 0xC00800 is sent as 0xC00801
    // and found at offset 0x800 of region 1.
    auto* flash = locate (address & ~1u, offset, regionIndex);

    if (command != 1 && command != 2 && command != 65)
        return 'U';

    // The marker must agree with the region found when writing; erase and read take even
    // addresses.
    if (flash == nullptr || (command == 2 && secondRegion != (regionIndex == 1)) || (command != 2 && (address & 1u)))
        return 'S';

    if (command == 1)
    {
        if (offset % settings.pageBytes != 0)
            return 'S';

        if (isBootLoaderPage (regionIndex, offset))
            return 'P';

        std::fill_n (flash->begin() + offset, settings.pageBytes, 0xFF);
        ++erasedPages;
        return 'K';
    }

    if (offset % settings.rowBytes != 0)
        return 'S';

    if (command == 65)
    {
        reply.assign (flash->begin() + offset, flash->begin() + offset + settings.rowBytes);
        return 'K';
    }

    // MAC bytes are counted in the size but neither checked nor stored.
    const auto expected = settings.rowBytes + (settings.expectsMacValues ? 8u : 0u);

    if (size != expected)
        return 'S';

    if (isBootLoaderPage (regionIndex, offset))
        return 'P';

    // Programming clears bits only: a row written without its page erased keeps old zeros.
    for (std::uint32_t i = 0; i < settings.rowBytes; ++i)
        (*flash)[offset + i] &= data[i];

    ++writtenRows;
    return 'K';
}

void SimulatedBootloader::sendLine (const std::string& line, std::vector<std::uint8_t>& out)
{
    out.insert (out.end(), line.begin(), line.end());
    out.push_back ('\r');
    out.push_back ('\n');
}

void SimulatedBootloader::receiveText (std::uint8_t byte, std::vector<std::uint8_t>& out)
{
    if (byte != '\n')
    {
        textLine.push_back ((char) byte);
        return;
    }

    // Takes the line out before it is handled, so the next byte starts a new one. An optional CR
    // before the line feed is dropped.
    auto line = textLine;
    textLine.clear();

    if (! line.empty() && line.back() == '\r')
        line.pop_back();

    std::string answer = "ok";

    if (! textHelloDone)
    {
        // Anything before "hi" gets no answer and uses up no injected one.
        if (line != "hi")
            return;

        textHelloDone = true;
        ++hellosAnswered;
        answer = "hi v=" + settings.textVersion;
    }
    else if (! passwordAccepted)
    {
        passwordAccepted = line == settings.password;
        answer = passwordAccepted ? "ok" : "bad password";
    }
    else
    {
        // Hello and password lines are not recorded, so the list holds the commands alone.
        textLines.push_back (line);
    }

    // The line has had its effect by now; silence holds back just the answer, and injected answers
    // stay queued.
    if (silent)
        return;

    // Changes the wording alone: unlike an injected packet status, it doesn't stop the line from
    // taking effect.
    if (! injectedAnswers.empty())
    {
        answer = injectedAnswers.front();
        injectedAnswers.pop_front();
    }

    for (auto& debug : debugLines)
        sendLine (debug, out);

    sendLine (answer, out);
}
