#pragma once

#include "core/MessageThreadMailbox.h"
#include "core/PublishedText.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/Device.h"
#include "devices/DeviceConnectionClient.h"
#include "devices/DeviceKindOf.h"
#include "devices/RateIndicator.h"
#include "devices/orientation/HitDetector.h"
#include "devices/other/PhoneDiscoverer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class DeviceManager;

/**
    A phone running the Sondi app as an input device: its orientation, its
    gyroscope gestures (drum hits, flicks, a flat slap), the app's pads,
    sliders, buttons, postures and swipes become inputs; vibration, a colour
    and "set forwards" go back to it. The phone discovery finds the phones and
    relays every phone's data to every phone device, on its receive thread;
    each device takes only the messages of the phone it is bound to, without
    locking or allocating. What the mappings send to the phone arrives on the
    device thread and waits, each command in its turn, in a fixed ring that
    the message thread empties when woken to it; a command that finds the ring
    full is dropped and counted. Everything else runs on the message thread.
*/
class PhoneController final : public Device,
                              public DeviceKindOf<PhoneController>,
                              public PhoneDiscoverer::Listener,
                              public juce::ChangeBroadcaster,
                              public juce::ChangeListener,
                              public DeviceConnectionClient
{
public:
    static constexpr int numPads = 9, numPostures = 20, numSliders = 6, numButtons = 4;
    static constexpr float hitThreshold = 50.0f, hitHoldOff = 200.0f, gyroScale = 15.0f;
    static constexpr const char* userDisconnectedMarker = "UserDisconnected";
    static constexpr const char* defaultColour = "ffffc0cb";

    /** How often the link is checked, and for how long after its last message a phone's data counts as coming. */
    static constexpr int linkCheckIntervalMs = 1000;
    static constexpr int silenceLimitMs = 5000;

    /** The input tables, by index: pad 0 is Pad1. */
    static const juce::Identifier& getPadInput (int index);
    static const juce::Identifier& getPostureInput (int index);
    static const juce::Identifier& getSliderInput (int index);
    static const juce::Identifier& getButtonInput (int index);

    PhoneController (DeviceManager& manager, const juce::ValueTree& deviceTree);
    ~PhoneController() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    /** The summary text of a Vibrate output's value: "Vibration: A", "B" or "C", else "Sondi Vibration". */
    static juce::String vibrationSummary (const juce::var& outputValue);

    //==============================================================================
    /** With the window: lets the user choose a phone; without: binds the stored phone and asks it for data. */
    void connect (bool openWindow);
    void userDisconnect();
    void updateConnectionState();
    void setForwards();

    juce::Value& getConnectionStateValue() noexcept { return connectionState; }
    int getConnectionState() const { return (int) connectionState.getValue(); }
    const std::string& getConnectedPhoneId() const noexcept { return connectedPhoneId.get(); }
    RateIndicator& getRateIndicator() noexcept { return rateIndicator; }
    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }
    float getForwardYaw() const noexcept { return forwardYaw.load(); }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void refreshFromTree() override { connect (false); }
    juce::String getIconName() const override { return "sondi"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                           juce::ValueTree& outputTree) override;
    /** The device thread (one thread at a time); allocates nothing and posts no message. */
    void outputValueReceived (juce::Identifier& output, juce::var value, float x) override;
    void requestConnection() override {}
    void clearConnectionProperties (juce::ValueTree& deviceTree) override;

    void connectToDevice (std::shared_ptr<DiscoveredDevice> device) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** On the discoverer's receive thread. */
    void phoneMessageReceived (const OscMessage& message) override;

    /** Sends every command waiting now, in the order they came, as the wake-up does. Message thread. */
    void deliverToPhone() { commands.deliverNow(); }

    /** Commands that can wait for the message thread at once; more are dropped. */
    static constexpr int maxWaitingCommands = 64;

    /** Commands dropped because maxWaitingCommands were already waiting. Any thread. */
    int getNumDroppedCommands() const noexcept { return commands.getNumDropped(); }

    /**
        Makes the connection state follow what is heard of the bound phone, as
        the timer does every second: back to 1 as soon as its data comes
        again, as it does after the app restarts; lost (0) once the discovery
        has dropped the phone (no answer for more than 10 s, 10 to 13 s after
        its last one) and it has sent no data for more than 5 s. Message
        thread.
    */
    void checkLink();

private:
    class LinkTimer;

    /** Whether the phone can be heard: the discovery listens (another program may hold its port), and the phone
        answers its call-outs or streams. */
    bool canHear (const std::string& id) const;

    void addInputsAndOutputs();

    PublishedText connectedPhoneId;
    HitDetector drumLeft { hitThreshold, hitHoldOff }, drumRight { hitThreshold, hitHoldOff },
        flickLeft { hitThreshold, hitHoldOff }, flickRight { hitThreshold, hitHoldOff },
        slap { hitThreshold, hitHoldOff };
    RateIndicator rateIndicator { getClock(), 2, { "Orientation", "Sliders" } };
    std::atomic<float> forwardYaw { 0.0f }, currentYaw { 0.0f };
    juce::Value connectionState { juce::var (0) };
    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> orientationStream, gyroscopeStream;

    /** One command for the phone, as the device thread hands it on. */
    struct Command
    {
        enum class Kind : std::uint8_t
        {
            vibrate,
            colour,
            setForwards
        };

        Kind kind = Kind::vibrate;
        std::uint32_t value = 0; // the pattern, or the colour as ARGB
    };

    void send (const Command& command);

    MessageThreadMailbox<Command, maxWaitingCommands> commands { [this] (Command& command) { send (command); } };

    // When the bound phone's data last arrived (written on the receive thread).
    std::atomic<juce::int64> lastDataTime { 0 };
    std::unique_ptr<LinkTimer> linkTimer;

    // The engine's discovery, which the device listens to and sends through; it outlives the device: the engine's
    // devices go before its finders.
    PhoneDiscoverer& discoverer;

    JUCE_DECLARE_NON_COPYABLE (PhoneController)
};
