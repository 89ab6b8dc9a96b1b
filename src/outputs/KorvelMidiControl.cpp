/*
 * Polls the system's MIDI inputs on a clock timer, keeps the wanted ones open, and passes their
 * messages to a handler on the message thread. Each tick first drops inputs no longer listed and
 * then opens newly listed ones, with openInputs and openInputNames kept in step index for index. A
 * message crosses threads through a weak reference, so one still queued when the control is
 * destroyed is dropped. The two switch channels are read from the settings at construction and
 * then follow them through a listener.
 */
#include "outputs/KorvelMidiControl.h"

#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "outputs/ArrangementControl.h"
#include "outputs/MidiOutputManager.h"

#include <algorithm>

KorvelMidiControl::KorvelMidiControl (Engine& engineToUse)
    : KorvelMidiControl (engineToUse,
                         [&engineToUse] (const juce::String& inputName, const juce::MidiMessage& message)
                         {
                             // Looked up for each message, so messages are dropped while no
                             // arrangement control is provided.
                             if (auto* control = engineToUse.findProvided<ArrangementControl>())
                                 control->assignMidiMessage (inputName, message);
                         })
{
}

KorvelMidiControl::KorvelMidiControl (Engine& engineToUse, MessageHandler h)
    : ClockTimer (engineToUse.getClock()),
      engine (engineToUse),
      handler (std::move (h)),
      settings (engine.findProvided<ApplicationSettings>())
{
    weakThis = this; // not in the initialiser list: the master reference is constructed after it

    if (settings != nullptr)
    {
        const auto& file = settings->getPropertiesFile();
        // The member's present value is the fallback, so a missing key leaves the default channel
        // in place.
        sceneChannel = file.getIntValue (IDs::SceneSwitchMidiChannel.toString(), sceneChannel.load());
        arrangementChannel = file.getIntValue (IDs::ArrangementSwitchMidiChannel.toString(), arrangementChannel.load());
        settings->addListener (this);
    }

    startTimer (scanIntervalMs);
}

KorvelMidiControl::~KorvelMidiControl()
{
    if (settings != nullptr)
        settings->removeListener (this);

    stopTimer();
    openInputs.clear();
}

void KorvelMidiControl::timerCallback()
{
    auto& ports = engine.getPlatform<MidiInputPorts>();
    const auto devices = ports.getAvailableDevices();

    // An input that went away is closed and forgotten, so that it opens again
    // when it is plugged back in.
    for (int i = openInputNames.size(); --i >= 0;)
    {
        const auto listed = std::any_of (devices.begin(), devices.end(),
                                         [&] (const auto& device) { return device.name == openInputNames[i]; });

        if (! listed)
        {
            // Both lists lose the same index. The loop runs backwards, so a removal does not shift
            // entries still to be visited.
            openInputs.erase (openInputs.begin() + i);
            openInputNames.remove (i);
        }
    }

    for (const auto& device : devices)
    {
        // Our own virtual port would hand back everything the program sends.
        if (device.name == MidiOutputManager::virtualPortName || openInputNames.contains (device.name))
            continue;

        // One that fails to open is tried again at the next tick.
        if (auto input = ports.openDevice (device.identifier, *this))
        {
            input->start();
            openInputs.push_back (std::move (input));
            // Inputs are told apart by name alone, so a second device with the same name is not
            // opened.
            openInputNames.add (device.name);
        }
    }
}

void KorvelMidiControl::handleIncomingMidiMessage (const juce::String& inputName, const juce::MidiMessage& message)
{
    juce::MessageManager::callAsync (
        [weak = weakThis, inputName, message]
        {
            if (auto* control = weak.get(); control != nullptr && control->handler)
                control->handler (inputName, message);
        });
}

void KorvelMidiControl::settingChanged (const juce::Identifier& key, const juce::var& value)
{
    if (key == IDs::SceneSwitchMidiChannel)
        sceneChannel = (int) value;
    else if (key == IDs::ArrangementSwitchMidiChannel)
        arrangementChannel = (int) value;
}
