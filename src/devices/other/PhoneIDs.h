#pragma once

#include "core/DeclareIdentifier.h"

/** The phone app device's own tree properties, inputs and outputs, beside the device framework's shared names. */
namespace IDs
{
// Properties of the phone device's DEVICE node
KORVEL_ID (ConnectedPhoneName)
KORVEL_ID (ConnectedPhoneDeviceId)

// Inputs
KORVEL_ID (DrumHitLeft)
KORVEL_ID (DrumHitRight)
KORVEL_ID (WristFlickLeft)
KORVEL_ID (WristFlickRight)
inline const juce::Identifier SwipeX { "Swipe X" };
inline const juce::Identifier SwipeY { "Swipe Y" };

// Outputs
KORVEL_ID (Vibrate)
KORVEL_ID (FeedbackColour)
} // namespace IDs
