#pragma once

#include "core/Clock.h"
#include "core/SettingsInterface.h"
#include "platform/MidiInputPorts.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ApplicationSettings;
class Engine;

/**
    Remote control by MIDI: opens every MIDI input of the system except the
    program's own virtual port, once a second picking up inputs plugged in
    since, and hands every message received to the arrangement manager's MIDI
    assignment on the message thread. An input that goes away is closed, and
    opened again when it comes back.
*/
class KorvelMidiControl final : private MidiInputPort::Callback,
                                private ondo::SettingsInterface::Listener,
                                private ClockTimer
{
public:
    /** Takes each received message with its input's name, on the message thread. */
    using MessageHandler = std::function<void (const juce::String& inputName, const juce::MidiMessage& message)>;

    static constexpr int scanIntervalMs = 1000;

    /**
        Opens the engine's MIDI inputs and hands the messages to its
        arrangement manager; opens nothing before the first tick of its timer.
    */
    explicit KorvelMidiControl (Engine& engine);

    /** Hands the messages to the handler instead. */
    KorvelMidiControl (Engine& engine, MessageHandler handler);
    ~KorvelMidiControl() override;

    juce::StringArray getOpenInputNames() const { return openInputNames; }

    int getSceneChannel() const noexcept { return sceneChannel.load(); }
    int getArrangementChannel() const noexcept { return arrangementChannel.load(); }

private:
    void handleIncomingMidiMessage (const juce::String& inputName, const juce::MidiMessage& message) override;
    void settingChanged (const juce::Identifier& key, const juce::var& value) override;
    void timerCallback() override;

    Engine& engine;
    MessageHandler handler;
    ApplicationSettings* settings;

    // Written by settingChanged on the message thread, read by the MIDI threads.
    std::atomic<int> sceneChannel { 1 }, arrangementChannel { 2 };

    std::vector<std::unique_ptr<MidiInputPort>> openInputs;
    juce::StringArray openInputNames;

    // Made once here, so that the MIDI threads only copy it.
    juce::WeakReference<KorvelMidiControl> weakThis;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KorvelMidiControl)
    JUCE_DECLARE_NON_COPYABLE (KorvelMidiControl)
};
