#pragma once

#include "core/DeclareIdentifier.h"

/** The hand tracker's inputs, beside the device framework's shared names (orientation, palm, postures). */
namespace IDs
{
// Finger flex, in the order of the flex table
KORVEL_ID (Thumb1)
KORVEL_ID (Thumb2)
KORVEL_ID (Index1)
KORVEL_ID (Index2)
KORVEL_ID (Index3)
KORVEL_ID (Middle1)
KORVEL_ID (Middle2)
KORVEL_ID (Middle3)
KORVEL_ID (Ring1)
KORVEL_ID (Ring2)
KORVEL_ID (Ring3)
KORVEL_ID (Little1)
KORVEL_ID (Little2)
KORVEL_ID (Little3)

KORVEL_ID (HeightPosition)
KORVEL_ID (FrontToBackPosition)
KORVEL_ID (LeftToRightPosition)
KORVEL_ID (DrumHitUp)
KORVEL_ID (DrumHitDown)
KORVEL_ID (SwipeLeftGesture)
KORVEL_ID (SwipeRightGesture)
KORVEL_ID (SwipeForwardsGesture)
KORVEL_ID (SwipeBackwardsGesture)
KORVEL_ID (Pinch)
KORVEL_ID (Grab)
KORVEL_ID (PostureState)
KORVEL_ID (RegionFront)
KORVEL_ID (RegionMiddle)
KORVEL_ID (RegionBack)
KORVEL_ID (RegionLeft)
KORVEL_ID (RegionCentre)
KORVEL_ID (RegionRight)
KORVEL_ID (IsTrackingHand)
} // namespace IDs
