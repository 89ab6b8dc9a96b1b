#pragma once

#include "devices/other/SuitQuaternion.h"

#include <array>
#include <cstddef>
#include <cstdint>

/** One segment of a suit data packet: its rotation in halves and its position. */
struct XsensSegmentRecord
{
    static constexpr std::size_t size = 24;

    HalfQuaternion rotation { {}, {}, {}, { 0x3C00 } };
    SuitVector position;
    std::int16_t unread = -1;

    SuitQuaternion getRotation() const noexcept { return SuitQuaternion::fromHalves (rotation); }
};

/**
    The suit streaming software's UDP protocol: the handshake the program
    broadcasts, and what it makes of a datagram that arrives (data packet,
    reply or nothing), all little-endian.
*/
namespace XsensPacket
{
constexpr int basePort = 9999;
constexpr std::size_t dataPacketSize = 1376;
constexpr std::size_t headerSize = 8;
constexpr int numRecords = 23;
constexpr std::size_t handshakeSize = 21;
constexpr std::size_t minimumReplySize = 8;

using Records = std::array<XsensSegmentRecord, numRecords>;

enum class Kind
{
    ignored,
    data,
    reply
};

struct Datagram
{
    Kind kind = Kind::ignored;
    int portOffset = 0; // k of a reply: listen on the base port + k
};

/** What a datagram of this many bytes is; never reads past size. */
Datagram classify (const std::uint8_t* bytes, std::size_t size) noexcept;

/** Reads the 23 records that follow the header of a data packet (which must be dataPacketSize bytes). */
void readRecords (const std::uint8_t* packet, Records& records) noexcept;

/** Whether every rotation half and position of the records is a finite number. */
bool allFinite (const Records& records) noexcept;

/** Writes a record in the wire format, for the simulated streamer. */
void writeRecord (const XsensSegmentRecord& record, std::uint8_t* destination) noexcept;

/** "SimpleConnecting", 1, the listening port (little-endian), 0, 0. */
std::array<std::uint8_t, handshakeSize> makeHandshake (int listeningPort) noexcept;
} // namespace XsensPacket
