#pragma once

#include "devices/sensormodule/SensorModuleConnectionConfig.h"
#include "devices/sensormodule/SensorModuleScanning.h"
#include "service/firmware/BootloaderFinder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace FirmwareScreens
{
/**
    The configuration that reaches a device of the port scanner's list when it
    is a glove whose firmware can be updated: its name begins with
    "Ondo Glove" and it is connected by USB or a serial port (the boot loader
    is reached over the wire only). Empty for any other device.
*/
std::shared_ptr<sensorlink::ConnectionConfig> makeConfigForUpdatableGlove (const SENSORLINK_Device& device);

/** The ports of the port scanner's devices: sensor modules answer there, no boot loader. */
std::vector<std::string> sensorPortsOf (const std::vector<SENSORLINK_Device>& devices);

/** How a begin page names a glove waiting in its boot loader on a port. */
juce::String describeWaitingGlove (const std::string& portName);

/**
    Starts a begin page's port scanner and boot-loader finder. They call back
    on their own threads; their lists reach the page's showDevices and
    showBootloaders on the message thread, while the page exists.
*/
template <typename Page>
void startLooking (Page& page, std::unique_ptr<sensorlink::PortScanner>& scanner,
                   std::unique_ptr<BootloaderFinder>& finder)
{
    const juce::Component::SafePointer<Page> safePage (&page);
    const auto onMessageThread = [safePage] (auto show)
    {
        juce::MessageManager::callAsync (
            [safePage, show]
            {
                if (safePage != nullptr)
                    show (*safePage);
            });
    };

    scanner = std::make_unique<sensorlink::PortScanner> (
        [onMessageThread] (const std::vector<SENSORLINK_Device>& devices)
        { onMessageThread ([devices] (Page& p) { p.showDevices (devices); }); });

    finder = std::make_unique<BootloaderFinder> (
        [onMessageThread] (std::vector<std::string> ports)
        { onMessageThread ([ports] (Page& p) { p.showBootloaders (ports); }); });
}
} // namespace FirmwareScreens
