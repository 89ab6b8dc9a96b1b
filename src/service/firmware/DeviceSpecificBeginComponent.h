#pragma once

#include "devices/sensormodule/SensorModuleConnectionConfig.h"
#include "devices/sensormodule/SensorModuleScanning.h"
#include "service/firmware/BootloaderFinder.h"
#include "ui/look/IconComponent.h"
#include "ui/look/Labels.h"

#include <memory>
#include <string>
#include <vector>

class OndoGloveFirmwareUpdater;

namespace FirmwareScreens
{
/**
    The firmware wizard's first page when it is opened for one glove: it
    watches the serial ports for that glove (by its serial number) on USB and
    says whether it is connected; "Update Firmware" goes on with it. When the
    glove is not there but a glove waits in its boot loader (which cannot say
    its serial number), that one is offered instead, so that an update cut
    off half way can be finished.
*/
class DeviceSpecificBeginComponent final : public juce::Component
{
public:
    DeviceSpecificBeginComponent (OndoGloveFirmwareUpdater& wizard, const juce::String& serialNumber,
                                  const juce::String& currentFirmwareVersion);
    ~DeviceSpecificBeginComponent() override;

    /** Message thread: takes the port scanner's list of devices and picks the glove out of it. */
    void showDevices (const std::vector<SENSORLINK_Device>& devices);

    /** Message thread: takes the ports where a glove waits in its boot loader. */
    void showBootloaders (const std::vector<std::string>& ports);

    /** Whether the port scanner still runs: it stops once the user has gone on. */
    bool isScanning() const noexcept { return scanner != nullptr; }

    void resized() override;

    /** Shown again after a failed update: looks for the glove afresh. */
    void handleCommandMessage (int commandId) override;

private:
    void lookAgain();
    void showWhatWasFound();
    void updateFirmware();

    OndoGloveFirmwareUpdater& wizard;
    juce::String serialNumber;
    juce::TextButton updateButton { "Update Firmware" };
    PanelLabel serialNumberCaption, serialNumberLabel, versionLabel, statusLabel;
    IconComponent tick, cross;
    std::shared_ptr<sensorlink::ConnectionConfig> foundGlove;
    std::vector<std::string> bootloaderPorts;
    std::unique_ptr<sensorlink::PortScanner> scanner;
    std::unique_ptr<BootloaderFinder> finder;
    bool leftBefore = false; // shown again, it is a try after a failure

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSpecificBeginComponent)
};
} // namespace FirmwareScreens
