#pragma once

#include "model/DeclareIdentifier.h"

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

// Announcements on a DEVICE node
KORVEL_ID (DeviceAdded)
KORVEL_ID (DeviceRemoved)

// Status properties sent to Device::StatusListener
KORVEL_ID (BatteryPercentage)
KORVEL_ID (BatteryIsCharging)
KORVEL_ID (BatteryChargingStatus)
KORVEL_ID (BatteryMinutesRemaining)
KORVEL_ID (LEDColour)
KORVEL_ID (FirmwareVersion)
KORVEL_ID (ConnectionAttemptFailed)

} // namespace IDs
