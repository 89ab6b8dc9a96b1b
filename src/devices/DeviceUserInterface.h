#pragma once

#include "core/Alerts.h"
#include "core/ArgbColour.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>

namespace juce
{
class Component;
}

class Device;
class DeviceConnectionClient;
class DeviceManager;
class DeviceOutputComponent;
class DiscoveredDeviceManager;
class Glove;

/**
    What devices need of the user interface: their tiles, the editors and
    summaries of their feedback values, and the windows they open. The
    program hands its engine one at start-up, so that the engine links no
    window module: components reach the engine only as pointers it hands on.
    Tests hand theirs a double that records and answers. With none handed
    devices make no components and open no windows.
*/
class DeviceUserInterface
{
public:
    /** Which editor a feedback output's value gets. */
    struct FeedbackEditor
    {
        enum class Kind
        {
            colour,
            colourWithParameter,
            colourGradient,
            multipleChoice,
            empty,
            ledGrid, // the ring's 45 LEDs, in the framework's memory-block text
            generic  // a slider, for an output whose device chose no editor
        };

        static FeedbackEditor colour() { return { Kind::colour }; }
        static FeedbackEditor colourWithParameter (juce::String parameterName, double minimum, double maximum)
        {
            FeedbackEditor e { Kind::colourWithParameter };
            e.parameterName = std::move (parameterName);
            e.minimum = minimum;
            e.maximum = maximum;
            return e;
        }
        static FeedbackEditor colourGradient() { return { Kind::colourGradient }; }
        static FeedbackEditor multipleChoice (juce::StringArray choices, juce::String name)
        {
            FeedbackEditor e { Kind::multipleChoice };
            e.choices = std::move (choices);
            e.name = std::move (name);
            return e;
        }
        static FeedbackEditor empty() { return { Kind::empty }; }
        static FeedbackEditor ledGrid() { return { Kind::ledGrid }; }
        static FeedbackEditor generic() { return { Kind::generic }; }

        FeedbackEditor (Kind k = Kind::empty) : kind (k) {}

        Kind kind;
        juce::String parameterName; // colourWithParameter: the caption of the number
        double minimum = 0.0, maximum = 0.0;
        juce::StringArray choices; // multipleChoice
        juce::String name;
    };

    using ColourConverter = std::function<ArgbColour (const juce::var& outputValue)>;

    /** Makes the tile of a device; the caller owns it. */
    using TileMaker = std::function<juce::Component*(Device&)>;

    virtual ~DeviceUserInterface() = default;

    /** Makes devices of the type get their tiles from the maker; a later maker for a type replaces the earlier. */
    void setTileMaker (const juce::Identifier& deviceType, TileMaker maker);

    /** The device's tile from the maker of its type, or nullptr when its type has none; the caller owns it. */
    juce::Component* createTile (Device& device) const;

    virtual std::shared_ptr<DeviceOutputComponent> createFeedbackEditor (const FeedbackEditor& editor) = 0;

    /**
        Summaries of one feedback output's setting, kept in its DEVICEFEEDBACKOUTPUT
        node, with the name of the manager's device that has the node's
        DeviceUniqueId; the caller owns them.
    */
    virtual juce::Component* createColourSummary (DeviceManager& devices, juce::ValueTree& outputTree,
                                                  ColourConverter converter) = 0;
    virtual juce::Component* createGradientSummary (DeviceManager& devices, juce::ValueTree& outputTree) = 0;
    virtual juce::Component* createTextSummary (const juce::String& text) = 0;

    /** Shows the flex-calibration window; onClosed runs on the message thread when the user closes it. */
    virtual void showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed) = 0;

    /** How a device's window for choosing found hardware looks. */
    struct DiscoveryWindow
    {
        juce::String title;
        juce::String nameFilter; // only devices whose name contains it are listed
        juce::String iconName;
        float iconScale = 1.0f;
        int serialNumberLength = -1; // from 2 on, only that many leading characters of each serial number show
    };

    /**
        Opens the window listing what the discoverer found, from which the user
        picks the hardware the client connects to, among the windows of the
        device manager's engine; when the client's window is open already,
        brings it to the front.
    */
    virtual void showDiscoveryWindow (DeviceManager&, DeviceConnectionClient&, DiscoveredDeviceManager&,
                                      const DiscoveryWindow&)
    {
    }

    /** Closes the client's discovery window, if it has one open: the client is going. */
    virtual void closeDiscoveryWindow (DeviceConnectionClient&) {}

    /**
        Opens the 2025 glove's firmware-update wizard for the glove with this
        serial number and reported firmware version (both empty: any glove).
    */
    virtual void openFirmwareUpdater (const juce::String& /*serialNumber*/, const juce::String& /*currentVersion*/) {}

    /** Opens the health-check wizard for the glove; the glove's inspector has checked that it may run. */
    virtual void openHealthCheck (Glove&) {}

private:
    std::map<juce::String, TileMaker> tileMakers; // by device type
};
