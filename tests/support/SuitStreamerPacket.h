#pragma once

#include <array>
#include <cstdint>
#include <vector>

/**
    The suit streaming software's data packet, written by the simulated
    streamer on its own from the packet's layout: 1376 bytes, an 8-byte
    header, then 23 segment records of 24 bytes (rotation x, y, z, w as
    half-precision floats, position x, y, z as single-precision floats, all
    little-endian), then bytes nobody reads. It shares no code with the
    program's decoder, so that a fault in either shows between them.
*/
namespace SuitStreamerPacket
{
constexpr std::size_t packetSize = 1376;
constexpr int numSegments = 23; // Hips, LeftUpperLeg, ... LeftEye, RightEye

struct Rotation
{
    float x = 0, y = 0, z = 0, w = 1;
};

struct Position
{
    float x = 0, y = 0, z = 0;
};

struct Segment
{
    Rotation rotation;
    Position position;
};

using Segments = std::array<Segment, numSegments>;

/** The segments in a packet, rotations rounded to the nearest half-precision value. */
std::vector<std::uint8_t> makePacket (const Segments& segments);

/** IEEE 754 half precision: the nearest value, ties to the even one; beyond the largest, infinity. */
std::uint16_t toHalf (float value);

/** What a half-precision value stands for. */
float fromHalf (std::uint16_t half);

/** The value a rotation component arrives as, once rounded to half precision. */
inline float asSent (float value) { return fromHalf (toHalf (value)); }
} // namespace SuitStreamerPacket
