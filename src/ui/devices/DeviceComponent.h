#pragma once

#include "devices/Device.h"
#include "ui/Inspectable.h"
#include "ui/look/BatteryMeterComponent.h"
#include "ui/look/ConnectionStateButton.h"
#include "ui/look/IconButton.h"
#include "ui/look/SignalStrengthComponent.h"
#include "ui/look/TextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/**
    Base of every device tile in the sidebar's device list: the device's icon,
    its editable name, a mute switch, a delete button and, where the kind has
    them, a connect button and a battery meter, with a connection-strength
    meter in the corner. A click makes the device current; a right-click
    offers to convert it to another kind. Each device kind derives its tile
    and places its own controls through the layout hooks.
*/
class DeviceComponent : public juce::Component,
                        public Inspectable,
                        public juce::ValueTree::Listener,
                        public juce::SettableTooltipClient
{
public:
    /** The flags decide only whether the connect button and the battery meter get bounds. */
    DeviceComponent (Device& device, bool showConnectButton, bool showBatteryMeter);
    ~DeviceComponent() override;

    /** Called for every property change under the device manager's tree. */
    virtual void devicePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property);

    /** The device's icon in the theme's icon colour, or nullptr when the icon cache has none. */
    virtual std::shared_ptr<juce::Drawable> getDeviceIcon();

    /** The share of the icon area that the icon fills. */
    virtual float getIconScale();

    virtual void drawDeviceIcon (juce::Graphics& g, juce::Rectangle<int> area);

    /** Places a kind's own controls in the bottom strip. */
    virtual void layoutExtraControls (juce::Rectangle<int>& bottomStrip);

    /** Places a kind's own controls in what the right-hand column leaves below the base's buttons. */
    virtual void layoutSideControls (juce::Rectangle<int>& rightColumn);

    /** Places the base controls, calls the two layout hooks and returns the content area. */
    juce::Rectangle<int> layoutDeviceControls();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Command 0 shows this tile's inspector. */
    void handleCommandMessage (int commandId) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    Device& getDevice() const noexcept { return device; }
    const juce::ValueTree& getDeviceTree() const noexcept { return deviceTree; }

    TextBox& getNameBox() noexcept { return nameBox; }
    IconButton& getDeleteButton() noexcept { return deleteButton; }
    IconButton& getMuteButton() noexcept { return muteButton; }
    ConnectionStateButton& getConnectButton() noexcept { return connectButton; }
    BatteryMeterComponent& getBatteryMeter() noexcept { return batteryMeter; }
    SignalStrengthComponent& getConnectionStrength() noexcept { return connectionStrength; }

    /** The "Convert To..." menu's items (ids 1, 2, 3) and the device types they convert to. */
    struct Conversion
    {
        int itemId;
        const char* text;
        const char* deviceType;
    };

    static const std::array<Conversion, 3>& getConversions();

    /**
        Acts on an item chosen in the "Convert To..." menu: nothing for 0 or
        the device's own type; otherwise asks whether to convert, since
        converting clears the device's name, training and calibration and
        reloads the project, and converts when the user agrees.
    */
    void convertTo (int menuItemId);

    static constexpr int headerHeight = 21, cornerSize = 6;

    /** How long after a click on the connect button a reason the device learns only then is still shown at once. */
    static constexpr int explainAfterClickMs = 5000;

    /**
        Shows, pointing at the connect button (or at the tile, where it has
        none), why the device cannot be reached; false when the device knows
        of nothing that keeps it.
    */
    bool showConnectionProblem();

    /** The callout of showConnectionProblem while it is on the screen, else nullptr. */
    juce::CallOutBox* getConnectionProblemCallout() const noexcept { return problemCallout.getComponent(); }

private:
    void showInspector();
    void showConvertMenu();
    void connectionProblemChanged (const juce::String& problem);

    /** Takes the callout of showConnectionProblem off the screen: its problem is over, or the device connected. */
    void closeConnectionProblem();

    /**
        Hears the device's ConnectionProblem for every tile, apart from any
        status listening of a kind's tile, and the connect button's state: an
        attempt that connected has nothing left to explain.
    */
    struct ProblemListener final : Device::StatusListener,
                                   juce::Value::Listener
    {
        explicit ProblemListener (DeviceComponent& t) : tile (t) {}
        void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) override;
        void valueChanged (juce::Value& state) override;
        DeviceComponent& tile;
    };

    // Shares in owning the device, where it is shared, so that it outlives the tile.
    std::shared_ptr<Device> deviceOwner;

protected:
    /**
        A kind's tile calls this when its connect button asked the device to
        connect: a reason the device knows is shown now, and one it learns
        from this attempt as soon as it does.
    */
    void explainConnectionProblemAfterClick();

    /** Where the device's picture goes: between the header and the bottom strip. */
    juce::Rectangle<int> getIconArea() const;

    /** The amber outline of the current device, drawn last. */
    void paintCurrentOutline (juce::Graphics& g);

    TextBox nameBox { StyleNames::textBoxOutlined };
    IconButton deleteButton { "close_24px", 0.5f, StyleNames::buttonPrimary };
    IconButton muteButton { "power_rounded_24px", 0.65f, StyleNames::buttonPrimaryMute };
    ConnectionStateButton connectButton;
    BatteryMeterComponent batteryMeter;
    SignalStrengthComponent connectionStrength;
    Device& device;
    juce::ValueTree deviceTree;

private:
    const bool showConnectButton, showBatteryMeter;
    juce::ValueTree deviceManagerTree;

    ProblemListener problemListener { *this };
    juce::String tooltipBeforeProblem; // the tooltip a problem took the place of
    bool showingProblem = false;
    juce::int64 explainProblemUntil = 0;
    juce::Component::SafePointer<juce::CallOutBox> problemCallout; // owned by the framework, which deletes it
    juce::String shownProblem;                                     // what the callout says

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceComponent)
};
