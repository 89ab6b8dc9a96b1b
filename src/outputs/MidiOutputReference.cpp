#include "outputs/MidiOutputReference.h"

#include "core/Clock.h"
#include "platform/MidiOutputPorts.h"

#include <iostream>

MidiOutputReference::MidiOutputReference (const Clock& clockToUse, MidiOutputPorts& portsToOpen,
                                          juce::ChangeBroadcaster& changes, const juce::String& portName, int portIndex,
                                          bool startsThread)
    : clock (clockToUse),
      ports (portsToOpen),
      stateChanges (changes),
      name (portName),
      index (portIndex),
      startsSenderThread (startsThread)
{
}

MidiOutputReference::~MidiOutputReference()
{
    cancelPendingUpdate();
    replaceOutput (nullptr);
}

void MidiOutputReference::setActiveState (bool isNowActive)
{
    active.store (isNowActive);

    // The broadcaster's message reaches the port choosers on the message thread.
    stateChanges.sendChangeMessage();
}

bool MidiOutputReference::hasOutput() const
{
    return output.use ([] (HardwareMidiPort&) {});
}

juce::String MidiOutputReference::getOutputName() const
{
    juce::String result;
    output.use ([&result] (HardwareMidiPort& port) { result = port.getName(); });
    return result;
}

void MidiOutputReference::sendBlock (const juce::MidiBuffer& block)
{
    if (! active.load())
        return;

    output.use ([&] (HardwareMidiPort& port)
                { port.sendBlockOfMessages (block, (double) clock.getMillisecondCounter(), 1000.0); });
}

int MidiOutputReference::processDueMessages()
{
    int taken = 0;
    output.use ([&taken] (HardwareMidiPort& port) { taken = port.processDueMessages(); });
    return taken;
}

void MidiOutputReference::replaceOutput (std::unique_ptr<HardwareMidiPort> newOutput)
{
    // The old port stops its thread and closes here, where no send can reach it any more.
    output.replace (std::move (newOutput)).reset();
}

void MidiOutputReference::handleAsyncUpdate()
{
    for (const auto& info : ports.getAvailableDevices())
    {
        if (info.name != name)
            continue;

        auto opened = ports.openDevice (info.identifier);

        if (opened == nullptr)
        {
            // Tried again at every refresh while listed: say so once, not twice a second.
            if (! openFailureReported.exchange (true))
                std::cerr << "Korvel: the MIDI output \"" << name << "\" is there but could not be opened."
                          << std::endl;

            replaceOutput (nullptr);
            return;
        }

        openFailureReported = false;

        auto port = std::make_unique<HardwareMidiPort> (clock, std::move (opened));
        auto* started = port.get();
        replaceOutput (std::move (port));
        setActiveState (true);

        // Only this thread replaces the port, so it is still the one just made.
        if (startsSenderThread)
            started->startSending (juce::Thread::Priority::high);

        return;
    }

    setActiveState (false);
    replaceOutput (nullptr);
}
