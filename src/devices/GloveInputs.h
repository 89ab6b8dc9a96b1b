#pragma once

#include "devices/DirectionInputs.h"

#include <juce_core/juce_core.h>

class Device;

/**
    The inputs that every glove generation offers, each group added to a
    device in the same order, with the same kinds and display names, so that
    mappings read alike whichever glove feeds them.
*/
namespace GloveInputs
{
constexpr int numPostures = 9;
constexpr int numDirections = DirectionInputs::numFacingDirections;
constexpr int numFlexSensors = 8;
constexpr int numPalmDirections = 4;

/** The identifier of posture input 0 … 8 and the name it shows until the user renames it. */
const juce::Identifier& getPostureIdentifier (int posture);
const char* getDefaultPostureName (int posture);

/** The identifier of flex sensor 0 … 7, from the little finger to the thumb, and its display name. */
const juce::Identifier& getFlexIdentifier (int sensor);
const char* getFlexDisplayName (int sensor);

/** "Orientation": Pitch, Roll, Yaw. */
void addOrientation (Device& device);

/** "Posture": Posture1 … Posture9. */
void addPostures (Device& device);

/** "Direction": Forwards, Backwards, Left, Right, Up, Down. */
void addDirections (Device& device);

/** "Drum Hits": DrumHit, WristFlick, Slap. */
void addDrumHits (Device& device);

/** "Button": ButtonUp, ButtonDown. */
void addButton (Device& device);

/** "Flex": the eight flex sensors from the little finger to the thumb, then FlexAverage. */
void addFlex (Device& device);

/** "Palm Tilt": PalmLeft, PalmRight, PalmDown, PalmUp. */
void addPalmTilt (Device& device);

/** Sets count inputs from firstInput on: 1 for the active one, 0 for the others (all 0 for an index outside them). */
void setOneHot (Device& device, int firstInput, int count, int activeIndex) noexcept;
} // namespace GloveInputs
