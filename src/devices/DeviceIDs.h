#pragma once

#include "core/DeclareIdentifier.h"

/** Node types and property names of the device framework's part of the project tree. */
namespace IDs
{
// Nodes
KORVEL_ID (DEVICEMANGER)
KORVEL_ID (DEVICE)

// DEVICEMANGER
KORVEL_ID (CurrentDevice)

// DEVICE
KORVEL_ID (DeviceType)
KORVEL_ID (DeviceUniqueId)
KORVEL_ID (UserDeviceName)
KORVEL_ID (Mute)
// The name of the MIDI input port a MIDI interface listens to
KORVEL_ID (MidiDeviceName)
KORVEL_ID (Hand)
KORVEL_ID (PostureTrainingSet)
KORVEL_ID (PostureName1)
KORVEL_ID (PostureName2)
KORVEL_ID (PostureName3)
KORVEL_ID (PostureName4)
KORVEL_ID (PostureName5)
KORVEL_ID (PostureName6)
KORVEL_ID (PostureName7)
KORVEL_ID (PostureName8)
KORVEL_ID (PostureName9)
KORVEL_ID (CalibrationParameters)
// The UDP port of a device that receives OSC
KORVEL_ID (ReceivePort)

// Device types: the values of DeviceType
KORVEL_ID (OndoGloveV2Device)
KORVEL_ID (OscInterfaceDevice)
KORVEL_ID (MidiInterfaceDevice)
KORVEL_ID (SondiDevice)
KORVEL_ID (DuverGloveDevice)
KORVEL_ID (MicrobitDevice)
KORVEL_ID (XsensSuitDevice)
KORVEL_ID (LeapMotionDevice)
KORVEL_ID (HaloRingDevice)
KORVEL_ID (SensorModuleDevice)
KORVEL_ID (IMUMocapDevice)
KORVEL_ID (OndoGloveDevice)
KORVEL_ID (GenericOndoGlove)
KORVEL_ID (DuvororevoDevice)
KORVEL_ID (RoridoDevice)

// DEVICE of a glove
KORVEL_ID (PredefinedButtonBehaviour)
KORVEL_ID (ConnectionType)
KORVEL_ID (SerialNumber)
KORVEL_ID (SensorModuleConnectionType)

// DEVICE of a device worn on or following one hand (ring, hand tracker)
KORVEL_ID (HandToUse)

// DEVICE of a sensor module
KORVEL_ID (DeviceSerialNumber)

// Glove inputs, in the order of the glove's input table
KORVEL_ID (Pitch)
KORVEL_ID (Roll)
KORVEL_ID (Yaw)
KORVEL_ID (Posture1)
KORVEL_ID (Posture2)
KORVEL_ID (Posture3)
KORVEL_ID (Posture4)
KORVEL_ID (Posture5)
KORVEL_ID (Posture6)
KORVEL_ID (Posture7)
KORVEL_ID (Posture8)
KORVEL_ID (Posture9)
KORVEL_ID (Forwards)
KORVEL_ID (Backwards)
KORVEL_ID (Left)
KORVEL_ID (Right)
KORVEL_ID (Up)
KORVEL_ID (Down)
KORVEL_ID (CurrentDirection)
KORVEL_ID (RaisedForwards)
KORVEL_ID (RaisedLeftForwards)
KORVEL_ID (RaisedLeft)
KORVEL_ID (RaisedLeftBackwards)
KORVEL_ID (RaisedBackwards)
KORVEL_ID (RaisedRightBackwards)
KORVEL_ID (RaisedRight)
KORVEL_ID (RaisedRightForwards)
KORVEL_ID (MiddleForwards)
KORVEL_ID (MiddleLeftForwards)
KORVEL_ID (MiddleLeft)
KORVEL_ID (MiddleLeftBackwards)
KORVEL_ID (MiddleBackwards)
KORVEL_ID (MiddleRightBackwards)
KORVEL_ID (MiddleRight)
KORVEL_ID (MiddleRightForwards)
KORVEL_ID (LoweredForwards)
KORVEL_ID (LoweredLeftForwards)
KORVEL_ID (LoweredLeft)
KORVEL_ID (LoweredLeftBackwards)
KORVEL_ID (LoweredBackwards)
KORVEL_ID (LoweredRightBackwards)
KORVEL_ID (LoweredRight)
KORVEL_ID (LoweredRightForwards)
KORVEL_ID (Top)
KORVEL_ID (Bottom)
KORVEL_ID (DrumHit)
KORVEL_ID (WristFlick)
KORVEL_ID (Slap)
KORVEL_ID (ButtonUp)
KORVEL_ID (ButtonDown)
KORVEL_ID (Little)
KORVEL_ID (RingDistal)
KORVEL_ID (RingProximal)
KORVEL_ID (MiddleDistal)
KORVEL_ID (MiddleProximal)
KORVEL_ID (IndexDistal)
KORVEL_ID (IndexProximal)
KORVEL_ID (Thumb)
KORVEL_ID (FlexAverage)
KORVEL_ID (PalmLeft)
KORVEL_ID (PalmRight)
KORVEL_ID (PalmDown)
KORVEL_ID (PalmUp)

// Sensor-module inputs besides the glove's orientation, direction and segment inputs
KORVEL_ID (ButtonAUp)
KORVEL_ID (ButtonADown)
KORVEL_ID (ButtonBUp)
KORVEL_ID (ButtonBDown)
KORVEL_ID (ButtonPress)

// Glove feedback outputs (LEDColour is also a status property, below)
KORVEL_ID (LEDColourWithRamp)
KORVEL_ID (LEDColourFlash)
KORVEL_ID (LEDColourBlink)
KORVEL_ID (LEDColourGradient)
KORVEL_ID (VibrationMotor)
KORVEL_ID (SetForwards)

// Announcements on a DEVICE node
KORVEL_ID (DeviceAdded)
KORVEL_ID (DeviceRemoved)
// A device with inputs of the user's own has rebuilt them
KORVEL_ID (DeviceInputsUpdated)

// Status properties sent to Device::StatusListener
KORVEL_ID (BatteryPercentage)
KORVEL_ID (BatteryIsCharging)
KORVEL_ID (BatteryChargingStatus)
KORVEL_ID (BatteryMinutesRemaining)
KORVEL_ID (LEDColour)
KORVEL_ID (FirmwareVersion)
KORVEL_ID (ConnectionAttemptFailed)
KORVEL_ID (ConnectionProblem)
KORVEL_ID (ConnectionRequested) // the name of what the performer chose in the connection window

} // namespace IDs
