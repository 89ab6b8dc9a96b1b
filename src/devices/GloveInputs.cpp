/*
 * Gives a device its glove input groups, mostly from tables that pair an identifier with a display
 * name. Each add function opens a group and then adds its inputs in a fixed order. That order
 * matters, because setOneHot and the flex code address an input as a first index plus an offset,
 * so an offset must mean the same here as in the code that computes it.
 */
#include "devices/GloveInputs.h"

#include "devices/Device.h"
#include "devices/DirectionInputs.h"

namespace
{
struct InputName
{
    // Held by reference, so the identifier must outlive the table.
    const juce::Identifier& identifier;
    const char* displayName;
};

// A posture number indexes this table directly, so it needs numPostures rows, and moving a row
// changes which input a classifier answer switches on.
const InputName postureInputs[] = {
    { IDs::Posture1, "Fist" },        { IDs::Posture2, "Open Hand" },
    { IDs::Posture3, "Puppet Hand" }, { IDs::Posture4, "One Finger Point" },
    { IDs::Posture5, "Posture 5" },   { IDs::Posture6, "Posture 6" },
    { IDs::Posture7, "Posture 7" },   { IDs::Posture8, "Posture 8" },
    { IDs::Posture9, "Posture 9" },
};

// Row i names the value at position i of a flex frame, which goes to the first flex input plus i.
const InputName flexInputs[] = {
    { IDs::Little, "Little" },
    { IDs::RingDistal, "Ring (Distal)" },
    { IDs::RingProximal, "Ring (Proximal)" },
    { IDs::MiddleDistal, "Middle (Distal)" },
    { IDs::MiddleProximal, "Middle (Proximal)" },
    { IDs::IndexDistal, "Index (Distal)" },
    { IDs::IndexProximal, "Index (Proximal)" },
    { IDs::Thumb, "Thumb" },
};

// The rows follow the numbers from palmDirectionForRoll: 0 left, 1 right, 2 down, 3 up.
const InputName palmInputs[] = {
    { IDs::PalmLeft, "Palm Left" },
    { IDs::PalmRight, "Palm Right" },
    { IDs::PalmDown, "Palm Down" },
    { IDs::PalmUp, "Palm Up" },
};

constexpr int event = (int) DeviceInputType::Event;
constexpr int qualifier = (int) DeviceInputType::Qualifier;
constexpr int movement = (int) DeviceInputType::Movement;
} // namespace

namespace GloveInputs
{
// The index is not range-checked: posture must be 0 to 8.
const juce::Identifier& getPostureIdentifier (int posture) { return postureInputs[posture].identifier; }

const char* getDefaultPostureName (int posture) { return postureInputs[posture].displayName; }

const juce::Identifier& getFlexIdentifier (int sensor) { return flexInputs[sensor].identifier; }

const char* getFlexDisplayName (int sensor) { return flexInputs[sensor].displayName; }

void addOrientation (Device& device)
{
    const auto group = device.addInputGroup ("Orientation");

    for (auto* id : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw })
        device.addInputToGroup (group, *id, {}, movement);
}

void addPostures (Device& device)
{
    const auto group = device.addInputGroup ("Posture");

    for (auto& p : postureInputs)
        device.addInputToGroup (group, p.identifier, p.displayName, qualifier);
}

void addDirections (Device& device)
{
    const auto group = device.addInputGroup ("Direction");

    for (auto* id : DirectionInputs::facing)
        device.addInputToGroup (group, *id, id->toString(), qualifier);
}

void addDrumHits (Device& device)
{
    const auto group = device.addInputGroup ("Drum Hits");
    device.addInputToGroup (group, IDs::DrumHit, "Drum Hit", event);
    device.addInputToGroup (group, IDs::WristFlick, "Wrist Flick", event);
    device.addInputToGroup (group, IDs::Slap, "Bounce", event);
}

void addButton (Device& device)
{
    const auto group = device.addInputGroup ("Button");
    device.addInputToGroup (group, IDs::ButtonUp, "Button Up", qualifier);
    device.addInputToGroup (group, IDs::ButtonDown, "Button Down", qualifier);
}

void addFlex (Device& device)
{
    const auto group = device.addInputGroup ("Flex");

    for (auto& f : flexInputs)
        device.addInputToGroup (group, f.identifier, f.displayName, movement);

    // Added after the loop so that the eight sensors stay consecutive.
    device.addInputToGroup (group, IDs::FlexAverage, "Average Flex", movement);
}

void addPalmTilt (Device& device)
{
    const auto group = device.addInputGroup ("Palm Tilt");

    for (auto& p : palmInputs)
        device.addInputToGroup (group, p.identifier, p.displayName, qualifier);
}

// With firstInput 20, count 4 and activeIndex 2, input 22 gets 1 and inputs 20, 21 and 23 get 0;
// an activeIndex of -1 clears all four.
void setOneHot (Device& device, int firstInput, int count, int activeIndex) noexcept
{
    for (int i = 0; i < count; ++i)
        device.setInputValueFloat (firstInput + i, i == activeIndex ? 1.0f : 0.0f);
}
} // namespace GloveInputs
