/*
 * Builds the tiles, editors, summaries and windows that devices ask for through an abstract
 * interface. The constructor hands the tile makers to the base class, and the create methods each
 * return a new component. Discovery windows are the one thing tracked after creation: a map from
 * client to window lets a second request raise the open window and lets closeDiscoveryWindow()
 * find it. The two wizards are reached only through the functions passed to the constructor.
 */
#include "ui/devices/WindowDeviceUserInterface.h"

#include "ui/UserInterfaceServices.h"

#include "ui/DialogWindowManager.h"
#include "ui/WindowAlerts.h"
#include "ui/devices/DeviceDiscoveryComponent.h"
#include "ui/devices/DeviceKindViews.h"
#include "ui/devices/ring/HaloRingLEDGridComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/ThemeColours.h"
#include "ui/mapping/DeviceOutputEditors.h"
#include "ui/mapping/LEDColourFeedbackSummaryComponent.h"
#include "ui/mapping/LEDGradientFeedbackSummaryComponent.h"

WindowDeviceUserInterface::WindowDeviceUserInterface (FirmwareUpdaterOpener openFirmwareUpdaterWindow,
                                                      HealthCheckOpener openHealthCheckWindow)
    : firmwareUpdaterOpener (std::move (openFirmwareUpdaterWindow)),
      healthCheckOpener (std::move (openHealthCheckWindow))
{
    // Kinds without a tile of their own are skipped, so no maker is set for them here.
    for (const auto& kind : DeviceKindViews::all())
        if (kind.tile != nullptr)
            setTileMaker (kind.type, kind.tile);
}

std::shared_ptr<DeviceOutputComponent> WindowDeviceUserInterface::createFeedbackEditor (const FeedbackEditor& editor)
{
    using Kind = FeedbackEditor::Kind;

    // Leaving out a default case lets compilers warn when a new kind is not handled. The generic
    // kind breaks out to the editor made after the switch.
    switch (editor.kind)
    {
        case Kind::colour: return std::make_shared<ColourSelectorDeviceOutputComponent>();
        case Kind::colourWithParameter:
            return std::make_shared<ColourSelectorWithParameterDeviceOutputComponent> (editor.parameterName,
                                                                                       editor.minimum, editor.maximum);
        case Kind::colourGradient: return std::make_shared<ColourGradientDeviceOutputComponent>();
        case Kind::multipleChoice:
            return std::make_shared<MultipleChoiceMenuDeviceOutputComponent> (editor.choices, editor.name);
        case Kind::empty: return std::make_shared<EmptyDeviceOutputComponent>();
        case Kind::ledGrid: return std::make_shared<HaloRingLEDGridComponent>();
        case Kind::generic: break;
    }

    return std::make_shared<GenericDeviceOutputComponent>();
}

juce::Component* WindowDeviceUserInterface::createColourSummary (DeviceManager& devices, juce::ValueTree& outputTree,
                                                                 ColourConverter converter)
{
    // The summary comes back as a raw pointer, so deleting it is left to the caller. The converter
    // is moved into the lambda and lives as long as that does; an empty one gives black.
    return new LEDColourFeedbackSummaryComponent (devices, outputTree,
                                                  [converter = std::move (converter)] (juce::var value) {
                                                      return converter != nullptr ? toColour (converter (value))
                                                                                  : juce::Colours::black;
                                                  });
}

juce::Component* WindowDeviceUserInterface::createGradientSummary (DeviceManager& devices, juce::ValueTree& outputTree)
{
    return new LEDGradientFeedbackSummaryComponent (devices, outputTree);
}

juce::Component* WindowDeviceUserInterface::createTextSummary (const juce::String& text)
{
    // Handed over as a raw pointer like the other summaries, so nothing here deletes it.
    auto* label = new RegularLabel();
    label->setText (text, juce::dontSendNotification);
    return label;
}

void WindowDeviceUserInterface::showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed)
{
    // The callback moves into the lambda because the window may close after this method has
    // returned. The button's result is ignored, and an empty callback is allowed.
    WindowAlerts().show (window,
                         [onClosed = std::move (onClosed)] (int)
                         {
                             if (onClosed)
                                 onClosed();
                         });
}

void WindowDeviceUserInterface::showDiscoveryWindow (DeviceManager& devices, DeviceConnectionClient& client,
                                                     DiscoveredDeviceManager& discoverer, const DiscoveryWindow& window)
{
    auto& engine = devices.getEngine();

    // One window per client, keyed by its address. The safe pointer turns null when the window is
    // deleted, so an entry left by a closed window counts as not open and is overwritten further
    // down.
    if (auto open = discoveryWindows.find (&client); open != discoveryWindows.end() && open->second != nullptr)
    {
        open->second->toFront (true);
        return;
    }

    // Made before the window service is looked up, so each branch below has to settle its
    // ownership: it goes into the new window or is deleted.
    auto* content =
        new DeviceDiscoveryComponent (engine, client, discoverer, window.nameFilter, window.iconName, window.iconScale);
    content->setSerialNumberLength (window.serialNumberLength);

    // The engine is offered this until the program's holders go, a moment after the windows' services: a device that
    // asks then, as the program closes, gets no window.
    if (auto* windows = UserInterfaceServices::serviceOf<DialogWindowManager> (engine))
        discoveryWindows[&client] = windows->openDialogWindow (window.title, content);
    else
        delete content;
}

void WindowDeviceUserInterface::closeDiscoveryWindow (DeviceConnectionClient& client)
{
    if (auto open = discoveryWindows.find (&client); open != discoveryWindows.end())
    {
        // Null when the window has already gone, in which case only the entry is left to remove.
        // Erasing it keeps a later client at the same address from meeting an old entry.
        if (auto* dialog = open->second.getComponent())
            delete dialog;

        discoveryWindows.erase (open);
    }
}

void WindowDeviceUserInterface::openFirmwareUpdater (const juce::String& serialNumber,
                                                     const juce::String& currentVersion)
{
    // Both openers default to empty, and calling an empty std::function would throw, so without
    // one the request is dropped.
    if (firmwareUpdaterOpener)
        firmwareUpdaterOpener (serialNumber, currentVersion);
}

void WindowDeviceUserInterface::openHealthCheck (Glove& glove)
{
    if (healthCheckOpener)
        healthCheckOpener (glove);
}
