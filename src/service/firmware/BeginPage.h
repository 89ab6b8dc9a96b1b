#pragma once

#include "devices/sensormodule/SensorModuleScanning.h"
#include "service/firmware/BootloaderFinder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class OndoGloveFirmwareUpdater;

namespace FirmwareScreens
{
/**
    What the firmware wizard's two first pages share: they watch the serial
    ports for gloves and for gloves waiting in their boot loader, and look
    afresh when a failed update brings the wizard back to them.
*/
class BeginPage : public juce::Component
{
public:
    ~BeginPage() override;

    /** Message thread: takes the port scanner's list of devices. */
    virtual void showDevices (const std::vector<SENSORLINK_Device>& devices) = 0;

    /** Message thread: takes the ports where a glove waits in its boot loader. */
    virtual void showBootloaders (const std::vector<std::string>& ports) = 0;

    /** Whether the port scanner still runs: it stops once the user has gone on. */
    bool isScanning() const noexcept { return scanner != nullptr; }

    /** Shown again after a failed update: looks for the gloves afresh. */
    void handleCommandMessage (int commandId) final;

protected:
    explicit BeginPage (OndoGloveFirmwareUpdater& wizardToServe) : wizard (wizardToServe) {}

    /** Forgets, as a new page would, what the page showed of the gloves found before; the chosen image stays. */
    virtual void forgetWhatWasFound() = 0;

    OndoGloveFirmwareUpdater& wizard;
    juce::TextButton updateButton { "Update Firmware" };
    std::vector<std::string> bootloaderPorts;
    std::unique_ptr<sensorlink::PortScanner> scanner;
    std::unique_ptr<BootloaderFinder> finder;

private:
    void lookAgain();

    bool leftBefore = false; // shown again, it is a try after a failure
};
} // namespace FirmwareScreens
