#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Engine;

/**
    A device tile's connection light: a round button whose colour and icon
    follow the device's connection state (0 disconnected, 1 connected without
    wires, 2 connected over USB, 3 connecting, 4 seen but not connected).
    While connecting, a radar icon turns 10 degrees every 50 ms. Owners make
    state refer to the device's state property. It draws with the icons of
    its engine's user interface.
*/
class ConnectionStateButton : public juce::Button,
                              public juce::Timer,
                              public juce::Value::Listener
{
public:
    explicit ConnectionStateButton (const Engine& engine);
    ~ConnectionStateButton() override;

    enum State
    {
        disconnected = 0,
        connectedWireless = 1,
        connectedUsb = 2,
        connecting = 3,
        seen = 4
    };

    static constexpr int rotationIntervalMs = 50;
    static constexpr float rotationStepDegrees = 10.0f;

    /** Called after the usual click handling, with the modifier keys of the click. */
    std::function<void (const juce::ModifierKeys&)> onClickWithModifiers;

    /** The connection state, an integer. */
    juce::Value state;

    /** The connecting icon's turn, in degrees, 0 up to 360. */
    float getRotationAngle() const noexcept { return angle; }

    /** Turns the connecting icon one step. */
    void timerCallback() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void valueChanged (juce::Value&) override;

protected:
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    const Engine& engine;
    float angle = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionStateButton)
};
