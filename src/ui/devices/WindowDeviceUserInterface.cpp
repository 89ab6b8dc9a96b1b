#include "ui/devices/WindowDeviceUserInterface.h"

#include "devices/gloves/OscBoardGlove.h"
#include "devices/other/IMUMocap.h"
#include "devices/other/LeapMotion.h"
#include "devices/other/Microbit.h"
#include "devices/other/MidiInterface.h"
#include "devices/other/OSCInterface.h"
#include "devices/other/PhoneController.h"
#include "devices/other/XsensController.h"
#include "ui/UserInterfaceServices.h"

#include "ui/DialogWindowManager.h"
#include "ui/WindowAlerts.h"
#include "ui/devices/DeviceDiscoveryComponent.h"
#include "ui/devices/GloveComponent.h"
#include "ui/devices/IMUMocapComponent.h"
#include "ui/devices/MicrobitComponent.h"
#include "ui/devices/MidiInterfaceComponent.h"
#include "ui/devices/OSCInterfaceComponent.h"
#include "ui/devices/OscBoardGloveComponent.h"
#include "ui/devices/PhoneComponent.h"
#include "ui/devices/SensorModuleDeviceComponent.h"
#include "ui/devices/XsensComponent.h"
#include "ui/devices/leapmotion/LeapMotionComponent.h"
#include "ui/devices/ring/HaloRingComponent.h"
#include "ui/devices/ring/HaloRingLEDGridComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/ThemeColours.h"
#include "ui/mapping/DeviceOutputEditors.h"
#include "ui/mapping/LEDColourFeedbackSummaryComponent.h"
#include "ui/mapping/LEDGradientFeedbackSummaryComponent.h"

namespace
{
/** A tile maker for devices of one class: their own tile, or the plain one for a device of another class. */
template <typename DeviceKind, typename Tile>
DeviceUserInterface::TileMaker tileOf()
{
    return [] (Device& device) -> juce::Component*
    {
        auto* kind = dynamic_cast<DeviceKind*> (&device);
        return kind != nullptr ? new Tile (*kind) : nullptr;
    };
}
} // namespace

WindowDeviceUserInterface::WindowDeviceUserInterface (FirmwareUpdaterOpener openFirmwareUpdaterWindow,
                                                      HealthCheckOpener openHealthCheckWindow)
    : firmwareUpdaterOpener (std::move (openFirmwareUpdaterWindow)),
      healthCheckOpener (std::move (openHealthCheckWindow))
{
    for (const auto& type : { IDs::DuverGloveDevice, IDs::OndoGloveV2Device })
        setTileMaker (type, tileOf<Glove, GloveComponent>());

    setTileMaker (IDs::OscInterfaceDevice, tileOf<OSCInterface, OSCInterfaceComponent>());
    // The factory makes no first-generation glove; one made otherwise still gets its tile.
    setTileMaker (IDs::OndoGloveDevice, tileOf<OscBoardGlove, OscBoardGloveComponent>());
    setTileMaker (IDs::MidiInterfaceDevice, tileOf<MidiInterface, MidiInterfaceComponent>());
    setTileMaker (IDs::MicrobitDevice, tileOf<Microbit, MicrobitComponent>());
    setTileMaker (IDs::SondiDevice, tileOf<PhoneController, PhoneComponent>());
    setTileMaker (IDs::SensorModuleDevice, tileOf<SensorModuleDevice, SensorModuleDeviceComponent>());
    setTileMaker (IDs::LeapMotionDevice, tileOf<LeapMotion, LeapMotionComponent>());
    setTileMaker (IDs::HaloRingDevice, tileOf<HaloRing, HaloRingComponent>());
    setTileMaker (IDs::XsensSuitDevice, tileOf<XsensController, XsensComponent>());
    setTileMaker (IDs::IMUMocapDevice, tileOf<IMUMocap, IMUMocapComponent>());
}

std::shared_ptr<DeviceOutputComponent> WindowDeviceUserInterface::createFeedbackEditor (const FeedbackEditor& editor)
{
    using Kind = FeedbackEditor::Kind;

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
    auto* label = new RegularLabel();
    label->setText (text, juce::dontSendNotification);
    return label;
}

void WindowDeviceUserInterface::showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed)
{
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

    if (auto open = discoveryWindows.find (&client); open != discoveryWindows.end() && open->second != nullptr)
    {
        open->second->toFront (true);
        return;
    }

    auto* content =
        new DeviceDiscoveryComponent (engine, client, discoverer, window.nameFilter, window.iconName, window.iconScale);
    content->setSerialNumberLength (window.serialNumberLength);

    if (auto* windows = UserInterfaceServices::serviceOf<DialogWindowManager> (engine))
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

void WindowDeviceUserInterface::openHealthCheck (Glove& glove)
{
    if (healthCheckOpener)
        healthCheckOpener (glove);
}
