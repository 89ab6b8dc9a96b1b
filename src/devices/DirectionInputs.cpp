/*
 * Tables of the facing directions and pointing segments, whose order is the contract: an index
 * selects the row, so reordering rows renames inputs.
 */
#include "devices/DirectionInputs.h"

namespace DirectionInputs
{
// Holds addresses, so filling the table does not read the identifiers themselves.
const juce::Identifier* const facing[numFacingDirections] = { &IDs::Forwards, &IDs::Backwards, &IDs::Left,
                                                              &IDs::Right,    &IDs::Up,        &IDs::Down };

// Three rings of eight, raised, middle and lowered, each running from forwards through left,
// backwards and right, then top (24) and bottom (25). Lowered Left is 2 * 8 + 2 = 18. The "[seg]"
// suffix keeps a name distinct from the facing direction of the same word.
const Segment segments[numSegments] = {
    { IDs::RaisedForwards, "Raised Forwards" },
    { IDs::RaisedLeftForwards, "Raised Left Forwards" },
    { IDs::RaisedLeft, "Raised Left" },
    { IDs::RaisedLeftBackwards, "Raised Left Backwards" },
    { IDs::RaisedBackwards, "Raised Backwards" },
    { IDs::RaisedRightBackwards, "Raised Right Backwards" },
    { IDs::RaisedRight, "Raised Right" },
    { IDs::RaisedRightForwards, "Raised Right Forwards" },
    { IDs::MiddleForwards, "Forwards [seg]" },
    { IDs::MiddleLeftForwards, "Left Forwards" },
    { IDs::MiddleLeft, "Left [seg]" },
    { IDs::MiddleLeftBackwards, "Left Backwards" },
    { IDs::MiddleBackwards, "Backwards [seg]" },
    { IDs::MiddleRightBackwards, "Right Backwards" },
    { IDs::MiddleRight, "Right [seg]" },
    { IDs::MiddleRightForwards, "Right Forwards" },
    { IDs::LoweredForwards, "Lowered Forwards" },
    { IDs::LoweredLeftForwards, "Lowered Left Forwards" },
    { IDs::LoweredLeft, "Lowered Left" },
    { IDs::LoweredLeftBackwards, "Lowered Left Backwards" },
    { IDs::LoweredBackwards, "Lowered Backwards" },
    { IDs::LoweredRightBackwards, "Lowered Right Backwards" },
    { IDs::LoweredRight, "Lowered Right" },
    { IDs::LoweredRightForwards, "Lowered Right Forwards" },
    { IDs::Top, "Up [seg]" },
    { IDs::Bottom, "Down [seg]" },
};

juce::String getSegmentName (int segment)
{
    if (juce::isPositiveAndBelow (segment, numSegments))
        return segments[segment].displayName;

    // Index 26, one past the table, means no segment; -1 or 27 gives an empty name.
    return segment == numSegments ? "Null Segment" : "";
}
} // namespace DirectionInputs
