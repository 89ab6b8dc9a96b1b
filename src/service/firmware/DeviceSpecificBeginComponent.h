#pragma once

#include "devices/sensormodule/SensorModuleConnectionConfig.h"
#include "service/firmware/BeginPage.h"
#include "ui/look/IconComponent.h"
#include "ui/look/Labels.h"

#include <memory>
#include <string>
#include <vector>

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
class DeviceSpecificBeginComponent final : public BeginPage
{
public:
    DeviceSpecificBeginComponent (OndoGloveFirmwareUpdater& wizard, const juce::String& serialNumber,
                                  const juce::String& currentFirmwareVersion);
    ~DeviceSpecificBeginComponent() override;

    /** Message thread: takes the port scanner's list of devices and picks the glove out of it. */
    void showDevices (const std::vector<SENSORLINK_Device>& devices) override;

    /** Message thread: takes the ports where a glove waits in its boot loader. */
    void showBootloaders (const std::vector<std::string>& ports) override;

    void resized() override;

private:
    void forgetWhatWasFound() override;
    void showWhatWasFound();
    void updateFirmware();

    juce::String serialNumber;
    PanelLabel serialNumberCaption, serialNumberLabel, versionLabel, statusLabel;
    IconComponent tick, cross;
    std::shared_ptr<sensorlink::ConnectionConfig> foundGlove;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSpecificBeginComponent)
};
} // namespace FirmwareScreens
