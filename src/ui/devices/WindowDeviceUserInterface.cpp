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

void WindowDeviceUserInterface::showDiscoveryWindow (DeviceConnectionClient& client,
                                                     DiscoveredDeviceManager& discoverer, const DiscoveryWindow& window)
{
    if (auto open = discoveryWindows.find (&client); open != discoveryWindows.end() && open->second != nullptr)
    {
        open->second->toFront (true);
        return;
    }

    auto* content =
        new DeviceDiscoveryComponent (client, discoverer, window.nameFilter, window.iconName, window.iconScale);
    content->setSerialNumberLength (window.serialNumberLength);

    if (auto* windows = DialogWindowManager::getInstance())
        discoveryWindows[&client] = windows->openDialogWindow (window.title, content);
    else
        delete content;
}

void WindowDeviceUserInterface::closeDiscoveryWindow (DeviceConnectionClient& client)
{
    if (auto open = discoveryWindows.find (&client); open != discoveryWindows.end())
    {
        if (auto* dialog = open->second.getComponent())
            delete dialog;

        discoveryWindows.erase (open);
    }
}

void WindowDeviceUserInterface::openFirmwareUpdater (const juce::String& serialNumber,
                                                     const juce::String& currentVersion)
{
    if (firmwareUpdaterOpener)
        firmwareUpdaterOpener (serialNumber, currentVersion);
}
