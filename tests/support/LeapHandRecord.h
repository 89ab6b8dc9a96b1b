#pragma once

#include "platform/LeapRecords.h"
#include "support/leapsim/SimulatedLeapControl.h"

/**
    A hand made up for a test in the program's own record, for tests and
    measurements that hand frames to a device directly rather than through
    the simulated runtime (whose records are its own).
*/
inline leap::Hand toHandRecord (const leapsim::HandPose& pose)
{
    const auto vector = [] (leapsim::Point p) { return leap::Vector { p.x, p.y, p.z }; };

    leap::Hand hand;
    hand.type = pose.kind;
    hand.pinchStrength = pose.pinch;
    hand.grabStrength = pose.grab;
    hand.palm.position = vector (pose.palm);
    hand.palm.velocity = vector (pose.velocity);
    hand.palm.orientation = { pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w };

    for (int d = 0; d < 5; ++d)
        for (int b = 0; b < 4; ++b)
        {
            hand.digits[d].bones[b].prevJoint = vector (pose.joints[d][b]);
            hand.digits[d].bones[b].nextJoint = vector (pose.joints[d][b + 1]);
        }

    return hand;
}
