#include "ui/devices/WindowDeviceUserInterface.h"

#include "ui/DialogWindowManager.h"
#include "ui/WindowAlerts.h"
#include "ui/devices/DeviceDiscoveryComponent.h"

void WindowDeviceUserInterface::showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed)
{
    WindowAlerts().show (window,
                         [onClosed = std::move (onClosed)] (int)
                         {
                             if (onClosed)
                                 onClosed();
                         });
}

juce::Component*
WindowDeviceUserInterface::showDeviceDiscoveryWindow (const juce::String& title, DeviceConnectionClient& client,
                                                      DiscoveredDeviceManager& list, const juce::String& nameFilter,
                                                      const juce::String& pictureName, float pictureScale)
{
    return DialogWindowManager::getInstance()->openDialogWindow (
        title, new DeviceDiscoveryComponent (client, list, nameFilter, pictureName, pictureScale));
}
