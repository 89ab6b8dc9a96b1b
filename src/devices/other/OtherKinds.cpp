/*
 * Gives the device manager its list of further input devices: classes that register themselves
 * with a way to create them, and two kinds given by type name and title alone.
 */
#include "devices/other/OtherKinds.h"

#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/other/IMUMocap.h"
#include "devices/other/LeapMotion.h"
#include "devices/other/Microbit.h"
#include "devices/other/MidiInterface.h"
#include "devices/other/OSCInterface.h"
#include "devices/other/PhoneController.h"
#include "devices/other/XsensController.h"

void registerOtherKinds (DeviceManager& devices)
{
    OSCInterface::registerKind (devices);
    MidiInterface::registerKind (devices);
    Microbit::registerKind (devices);
    PhoneController::registerKind (devices);
    LeapMotion::registerKind (devices);
    XsensController::registerKind (devices);
    IMUMocap::registerKind (devices);

    // Offered by the add-device menu when switched on, but not built into this program.
    devices.registerDeviceKind ({ IDs::DuvororevoDevice, "Duvororevo", {} });
    // The empty third field is where the other kinds supply their creator, so nothing can be made
    // from this entry.
    devices.registerDeviceKind ({ IDs::RoridoDevice, "Rorido", {} });
}
