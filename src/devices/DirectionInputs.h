#pragma once

#include "devices/DeviceIDs.h"

/**
    The inputs that an orientation processor's directions drive, shared by the
    devices that have one: the six facing directions and the twenty-six
    pointing segments, each at the processor's index.
*/
namespace DirectionInputs
{
constexpr int numFacingDirections = 6;
constexpr int numSegments = 26;

struct Segment
{
    const juce::Identifier& identifier;
    const char* displayName;
};

/** Forwards, Backwards, Left, Right, Up, Down; their display names are their identifiers' texts. */
extern const juce::Identifier* const facing[numFacingDirections];

extern const Segment segments[numSegments];

/** The name of a segment 0..25, "Null Segment" for 26 (none), "" beyond. */
juce::String getSegmentName (int segment);
} // namespace DirectionInputs
