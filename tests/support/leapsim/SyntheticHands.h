#pragma once

#include "platform/LeapRecords.h"

#include <cmath>

/** Hands made up for the simulated hand-tracking runtime: a palm, its motion and fingers bent evenly. */
namespace synthetic_hands
{
/**
    A hand whose five digits point forwards (−z) from the palm and bend by
    the angle given (radians) at every joint: each joint then measures
    π − bend between its neighbouring points.
*/
inline leap::Hand makeHand (std::uint32_t kind, leap::Vector palm, float bend = 0.0f, leap::Vector velocity = {},
                            float pinch = 0.0f, float grab = 0.0f, leap::Quaternion orientation = {})
{
    leap::Hand hand;
    hand.type = kind;
    hand.palmPosition = palm;
    hand.palmVelocity = velocity;
    hand.pinchStrength = pinch;
    hand.grabStrength = grab;
    hand.palmOrientation = orientation;

    for (int d = 0; d < 5; ++d)
    {
        leap::Vector point { palm.x - 40.0f + 20.0f * (float) d, palm.y, palm.z + 40.0f };
        float angle = 0.0f; // from −z, turning down towards −y

        for (int b = 0; b < 4; ++b)
        {
            const float length = b == 0 ? 40.0f : 25.0f;
            leap::Vector next { point.x, point.y - length * std::sin (angle), point.z - length * std::cos (angle) };
            hand.digits[d].bones[b] = { point, next };
            point = next;
            angle += bend;
        }
    }

    return hand;
}
} // namespace synthetic_hands
