/*
 * Shows whether one particular glove, or failing that a glove in its boot loader, can be updated,
 * and starts the update. showDevices and showBootloaders each store their half of the findings and
 * call showWhatWasFound, which derives the wizard's connection, the button and the status from
 * both. Pressing the button settles on the direct connection or a held conversation, ends both
 * searches and moves on to the updating page. Lists that arrive after that find scanner or finder
 * null and are dropped.
 */
#include "service/firmware/DeviceSpecificBeginComponent.h"

#include "devices/gloves/OndoGlove.h"
#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "service/firmware/UpdatableGlove.h"
#include "ui/look/ThemeColours.h"

namespace FirmwareScreens
{
namespace
{
const juce::String notConnectedText = "Please connect the glove by USB";
} // namespace

DeviceSpecificBeginComponent::DeviceSpecificBeginComponent (OndoGloveFirmwareUpdater& w, const juce::String& serial,
                                                            const juce::String& currentFirmwareVersion)
    : BeginPage (w),
      serialNumber (serial),
      tick ("task_alt_24px", getColourForId (41), getColourForId (ColourIds::success)),
      cross ("cancel_24px", getColourForId (ColourIds::error), getColourForId (ColourIds::error))
{
    serialNumberCaption.setText ("Serial Number:", juce::dontSendNotification);
    serialNumberCaption.setJustificationType (juce::Justification::centredRight);
    serialNumberLabel.setText (serialNumber, juce::dontSendNotification);
    versionLabel.setText ("Your glove firmware will be updated from " + currentFirmwareVersion + " to " +
                              OndoGlove::carriedFirmwareVersion,
                          juce::dontSendNotification);
    statusLabel.setText (notConnectedText, juce::dontSendNotification);

    for (auto* label : { &serialNumberCaption, &serialNumberLabel, &versionLabel, &statusLabel })
        addAndMakeVisible (*label);

    addChildComponent (tick);
    addAndMakeVisible (cross);

    updateButton.onClick = [this] { updateFirmware(); };
    addAndMakeVisible (updateButton);

    // Comes last, so that the labels, icons and button are set up before anything found is shown
    // on them.
    startLooking (*this, scanner, finder);
}

DeviceSpecificBeginComponent::~DeviceSpecificBeginComponent() = default;

void DeviceSpecificBeginComponent::showDevices (const std::vector<SENSORLINK_Device>& devices)
{
    // A list still on its way when the user went on changes nothing any more.
    if (scanner == nullptr)
        return;

    // Cleared first, so a glove missing from the new list does not stay connected from an earlier
    // one.
    foundGlove = nullptr;

    for (const auto& device : devices)
    {
        auto config = makeConfigForUpdatableGlove (device);

        if (config != nullptr && sensorlink::textOf (device.serial_number) == serialNumber.toStdString())
        {
            foundGlove = std::move (config);
            break;
        }
    }

    // The check of scanner above stands for finder too, as updateFirmware resets both together.
    // The finder lets go of a boot loader held on one of these ports.
    finder->setSensorPorts (sensorPortsOf (devices));
    showWhatWasFound();
}

void DeviceSpecificBeginComponent::showBootloaders (const std::vector<std::string>& ports)
{
    if (finder == nullptr)
        return;

    bootloaderPorts = ports;
    showWhatWasFound();
}

void DeviceSpecificBeginComponent::showWhatWasFound()
{
    // The glove itself comes first; a glove waiting in its boot loader otherwise.
    const bool connected = foundGlove != nullptr;
    // With no glove found and one boot loader port reported, connected is false and waiting true:
    // the button is enabled and the tick shown, but the wizard's connection is set to null. That
    // null is what makes updateFirmware turn to the finder.
    const bool waiting = ! connected && ! bootloaderPorts.empty();
    wizard.setConnectionConfig (foundGlove);
    updateButton.setEnabled (connected || waiting);
    tick.setVisible (connected || waiting);
    cross.setVisible (! connected && ! waiting);
    statusLabel.setText (connected ? juce::String ("Glove connected by USB")
                         : waiting ? describeWaitingGlove (bootloaderPorts.front())
                                   : notConnectedText,
                         juce::dontSendNotification);
    resized();
}

void DeviceSpecificBeginComponent::forgetWhatWasFound()
{
    // Returns the status to what the constructor showed; the serial number and version lines stay.
    foundGlove = nullptr;
    tick.setVisible (false);
    cross.setVisible (true);
    statusLabel.setText (notConnectedText, juce::dontSendNotification);
}

void DeviceSpecificBeginComponent::updateFirmware()
{
    std::shared_ptr<BootloaderConversation> waiting;

    // Taking removes the conversation from the finder, so it is done only without a direct
    // connection. The finder may have let the port go since its last report; take then gives null
    // and the message below is shown.
    if (wizard.getConnectionConfig() == nullptr && ! bootloaderPorts.empty() && finder != nullptr)
        waiting = finder->take (bootloaderPorts.front());

    if (wizard.getConnectionConfig() == nullptr && waiting == nullptr)
    {
        wizard.showResult ("Could not read connection info");
        return;
    }

    // The update needs the glove's port to itself.
    scanner.reset();
    // The conversation taken lives on in waiting, while others still held lose the finder's share.
    // The destructor joins the finder's thread, so this can last as long as a greeting under way.
    finder.reset();
    wizard.setBootloaderConversation (std::move (waiting));
    wizard.showPage (OndoGloveFirmwareUpdater::updatingPage);
}

void DeviceSpecificBeginComponent::resized()
{
    const auto page = getLocalBounds();
    // Clips the wanted rectangle to the page. On a page 15 high the button's top works out as 15 -
    // 20 = -5, is raised to 0, and its height is cut from 20 to 15.
    const auto place = [&page] (juce::Component& c, juce::Rectangle<int> wanted)
    { c.setBounds (page.getIntersection (wanted)); };
    const auto toRightEdge = [&page] (int x, int y) { return juce::Rectangle<int> (x, y, page.getWidth() - x, 20); };

    place (serialNumberCaption, { 0, 0, 140, 20 });
    place (serialNumberLabel, toRightEdge (150, 0));
    place (tick, { 120, 30, 20, 20 });
    // Shares the tick's place, since showWhatWasFound makes just one of the two visible.
    place (cross, { 120, 30, 20, 20 });
    place (statusLabel, toRightEdge (150, 30));
    place (versionLabel, toRightEdge (150, 60));

    // Row 4 belongs 100 pixels down; on a page too short for that (the wizard's own is 99 high) the button rises
    // until it is whole, so that it can always be seen and pressed.
    place (updateButton, { 150, juce::jmax (0, juce::jmin (100, page.getHeight() - 20)), 120, 20 });
}
} // namespace FirmwareScreens
