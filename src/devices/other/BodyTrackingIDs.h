#pragma once

#include "core/DeclareIdentifier.h"
#include "devices/DeviceIDs.h"

/** Tree and input names of the motion-capture suit and the upper-body inertial mocap. */
namespace IDs
{
// DEVICE properties
KORVEL_ID (LowerBodyPostureTrainingSet)
KORVEL_ID (UpperBodyPostureTrainingSet)

// Inputs shared by both
KORVEL_ID (HandsDistance)

// Suit body features
KORVEL_ID (HeadAngle)
KORVEL_ID (LeftHandAngle)
KORVEL_ID (RightHandAngle)
} // namespace IDs

/** The tables of numbered names, indexed by number - 1. */
namespace BodyTrackingIDs
{
const juce::Identifier& lowerBodyPostureName (int index);
const juce::Identifier& upperBodyPostureName (int index);
const juce::Identifier& lowerBodyPosture (int index);
const juce::Identifier& upperBodyPosture (int index);

/** The number (1 ... 9) of a posture name property of the family, or 0. */
int numberOfLowerBodyPostureName (const juce::Identifier& property);
int numberOfUpperBodyPostureName (const juce::Identifier& property);
} // namespace BodyTrackingIDs

/** The inertial mocap's inputs. */
namespace IDs
{
KORVEL_ID (LeftForearmPitch)
KORVEL_ID (LeftForearmRoll)
KORVEL_ID (LeftForearmYaw)
KORVEL_ID (RightForearmPitch)
KORVEL_ID (RightForearmRoll)
KORVEL_ID (RightForearmYaw)
KORVEL_ID (LeftHandReach)
KORVEL_ID (leftHandDistanceNear)
KORVEL_ID (leftHandDistanceFar)
KORVEL_ID (RightHandReach)
KORVEL_ID (rightHandDistanceNear)
KORVEL_ID (rightHandDistanceFar)
KORVEL_ID (LeftHandHeight)
KORVEL_ID (LeftHandHeightLow)
KORVEL_ID (LeftHandHeightHigh)
KORVEL_ID (RightHandHeight)
KORVEL_ID (RightHandHeightLow)
KORVEL_ID (RightHandHeightHigh)
KORVEL_ID (HeadTiltUpDown)
KORVEL_ID (HeadTiltRightLeft)
KORVEL_ID (HeadTurn)
KORVEL_ID (HeadTurnRegion1)
KORVEL_ID (HeadTurnRegion2)
KORVEL_ID (HeadTurnRegion3)
KORVEL_ID (TorsoAlpha)
KORVEL_ID (TorsoBeta)
KORVEL_ID (TorsoGamma)
KORVEL_ID (LeftShoulderAlpha)
KORVEL_ID (LeftShoulderBeta)
KORVEL_ID (LeftShoulderGamma)
KORVEL_ID (LeftShoulderRaiseRegion1)
KORVEL_ID (LeftShoulderRaiseRegion2)
KORVEL_ID (LeftShoulderRaiseRegion3)
KORVEL_ID (RightShoulderAlpha)
KORVEL_ID (RightShoulderBeta)
KORVEL_ID (RightShoulderGamma)
KORVEL_ID (RightShoulderRaiseRegion1)
KORVEL_ID (RightShoulderRaiseRegion2)
KORVEL_ID (RightShoulderRaiseRegion3)
KORVEL_ID (LeftElbowAlpha)
KORVEL_ID (LeftElbowGamma)
KORVEL_ID (LeftElbowRegion1)
KORVEL_ID (LeftElbowRegion2)
KORVEL_ID (RightElbowAlpha)
KORVEL_ID (RightElbowGamma)
KORVEL_ID (RightElbowRegion1)
KORVEL_ID (RightElbowRegion2)
KORVEL_ID (LeftHandX)
KORVEL_ID (LeftHandY)
KORVEL_ID (LeftHandZ)
KORVEL_ID (RightHandX)
KORVEL_ID (RightHandY)
KORVEL_ID (RightHandZ)
} // namespace IDs
