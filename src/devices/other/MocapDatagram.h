#pragma once

#include <array>
#include <cstddef>

/**
    One datagram of the upper-body inertial mocap, read from its JSON text:
    the parts it names, in the order they stand, each with its numbers.
    A part of the wrong shape holds what the device counts it as: zeros, or
    the identity for a glove.
*/
struct MocapDatagram
{
    enum class Key
    {
        neck,
        torso,
        leftShoulder,
        rightShoulder,
        leftElbow,
        rightElbow,
        leftHandXyz,
        rightHandXyz,
        leftHandDistance,
        rightHandDistance,
        handsDistance,
        leftGlove,
        rightGlove
    };

    static constexpr int numKeys = 13;

    struct Part
    {
        Key key = Key::neck;
        // alpha, beta, gamma; x, y, z; w, x, y, z; or the one number first.
        std::array<float, 4> values {};
    };

    std::array<Part, numKeys> parts {};
    int numParts = 0;

    /** Reads UTF-8 text; false (and no parts) when it is not a JSON object. */
    bool parse (const char* text, std::size_t size);
};
