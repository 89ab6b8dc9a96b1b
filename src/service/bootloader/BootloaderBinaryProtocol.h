#pragma once

#include "service/bootloader/BootloaderRun.h"

#include <cstdint>
#include <string>
#include <vector>

/*
    The binary boot-loader protocol (type 1): reset, auto-baud, hello, and
    packets of address, command, count, data and checksum, each answered by a
    status byte. Every operation returns 0, or -1 after logging its failure and
    emitting its event.
*/
namespace bootloader
{
namespace Command
{
enum : std::uint8_t
{
    erasePage = 1,
    writeRow = 2,
    password = 16,
    ivCounter = 32,
    readRow = 65
};
}

/** The largest packet: 6 bytes of frame and a 2048-byte row with 8 MAC bytes. */
constexpr std::size_t maxPacketBytes = 2062;

/**
    The bytes of a reset command text: one- or two-digit hexadecimal bytes,
    ';' separators and quoted text sent as it stands ("55;0D0A", "'AT'").
    False when the text does not follow that syntax.
*/
bool parseResetCommand (const std::string& text, std::vector<std::uint8_t>& bytes);

/** Sends one packet and reads its reply data (`replySize` bytes into `reply`) and status, resending on 'N' and 'V'. */
int exchangePacket (BootloaderRun& run, std::uint32_t address, std::uint8_t command, const std::uint8_t* data,
                    std::size_t size, std::size_t units, std::uint8_t* reply = nullptr, std::size_t replySize = 0);

int sendResetCommand (BootloaderRun& run);
int performResetPulse (BootloaderRun& run);

/** Sends 0x55 and waits for 'K', reading each byte with this time-out. */
int synchroniseAutoBaud (BootloaderRun& run, std::uint32_t byteTimeoutMs);

/** Contacts the boot loader and learns its properties into run.properties. */
int send_hello_get_bl_properties (BootloaderRun& run);

int sendPassword (BootloaderRun& run);
int sendIvCounter (BootloaderRun& run);

/** Erases and writes the used pages of one region of the run's image. */
int writeRegion (BootloaderRun& run, int regionIndex);

/** Reads every row of one region into the run's image. */
int readRegion (BootloaderRun& run, int regionIndex);
} // namespace bootloader
