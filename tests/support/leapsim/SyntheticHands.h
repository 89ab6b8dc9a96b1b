#pragma once

#include "SimulatedLeapControl.h"

#include <cmath>

/** Hands made up for the simulated hand-tracking runtime: a palm, its motion and fingers bent evenly. */
namespace synthetic_hands
{
/**
    A hand whose five digits point forwards (−z) from the palm and bend by
    the angle given (radians) at every joint: each joint then measures
    π − bend between its neighbouring points.
*/
inline leapsim::HandPose makeHand (std::uint32_t kind, leapsim::Point palm, float bend = 0.0f,
                                   leapsim::Point velocity = {}, float pinch = 0.0f, float grab = 0.0f,
                                   leapsim::Turn orientation = {})
{
    leapsim::HandPose hand;
    hand.kind = kind;
    hand.palm = palm;
    hand.velocity = velocity;
    hand.pinch = pinch;
    hand.grab = grab;
    hand.orientation = orientation;

    for (int d = 0; d < 5; ++d)
    {
        leapsim::Point point { palm.x - 40.0f + 20.0f * (float) d, palm.y, palm.z + 40.0f };
        float angle = 0.0f; // from −z, turning down towards −y
        hand.joints[d][0] = point;

        for (int b = 0; b < 4; ++b)
        {
            const float length = b == 0 ? 40.0f : 25.0f;
            point = { point.x, point.y - length * std::sin (angle), point.z - length * std::cos (angle) };
            hand.joints[d][b + 1] = point;
            angle += bend;
        }
    }

    return hand;
}
} // namespace synthetic_hands
