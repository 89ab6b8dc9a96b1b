#pragma once

#include "outputs/OscMessage.h"

#include <cstdint>
#include <functional>
#include <vector>

/**
    The simulated peers' own OSC 1.0 and SLIP (RFC 1055) wire codec, written
    from the two standards apart from the program's, so that a fault the
    program's encoder and decoder share shows up between the program and its
    peer instead of cancelling out. OscMessage serves only as the container
    the tests read and fill. It knows the argument types the peers speak: i,
    f, s, b, h, t, d, T, F, N and I.
*/
namespace PeerOscCodec
{
/** The message's bytes; empty when it holds an argument type the peers do not speak. */
std::vector<std::uint8_t> encode (const OscMessage& message);

/** The message in the bytes; an empty (invalid) message when they hold anything but one well-formed message. */
OscMessage decode (const std::uint8_t* data, std::size_t size);

/** Each message of a packet: the message itself, or those of a bundle (and of the bundles inside it), in order. */
void forEachMessage (const std::uint8_t* data, std::size_t size, const std::function<void (const OscMessage&)>& handle);

/** One SLIP frame: the bytes with END and ESC escaped, ended by END. */
std::vector<std::uint8_t> slipFrame (const std::vector<std::uint8_t>& bytes);

/** Splits a SLIP byte stream into frames, however it arrives in pieces; empty frames are skipped. */
class SlipReader
{
public:
    explicit SlipReader (std::function<void (const std::vector<std::uint8_t>&)> onFrame) : handler (std::move (onFrame))
    {
    }

    void feed (const std::uint8_t* bytes, std::size_t size);

private:
    std::function<void (const std::vector<std::uint8_t>&)> handler;
    std::vector<std::uint8_t> frame;
    bool escaped = false;
    bool broken = false; // a bad escape spoils the frame up to its END
};
} // namespace PeerOscCodec
