#pragma once

/** Rotations about x, y and z; whether degrees or radians depends on the operation that made them. */
struct EulerAngles
{
    float roll = 0.0f, pitch = 0.0f, yaw = 0.0f;
};
