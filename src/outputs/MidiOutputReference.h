#pragma once

#include "core/LiveObjectSlot.h"
#include "outputs/HardwareMidiPort.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class MidiOutputPorts;

/**
    One hardware MIDI output that some sender asked for by name: opened on the
    message thread, sent through on the device thread, marked inactive while
    the port is missing from the system and reopened when it is back.
*/
class MidiOutputReference final : public juce::AsyncUpdater
{
public:
    /**
        Opens the port among the ports given and tells the port choosers of
        its changes through stateChanges. Without a sending thread (a test's,
        which delivers what is due by hand) unless startsThread.
    */
    MidiOutputReference (const Clock& clock, MidiOutputPorts& ports, juce::ChangeBroadcaster& stateChanges,
                         const juce::String& portName, int portIndex, bool startsThread = true);
    ~MidiOutputReference() override;

    const juce::String& getName() const noexcept { return name; }
    int getIndex() const noexcept { return index; }

    bool isActive() const noexcept { return active.load(); }

    /** Stores the flag and tells the port choosers, on the message thread, that a port's state changed. */
    void setActiveState (bool isNowActive);

    /** Whether a port object is open (present or not). */
    bool hasOutput() const;

    /** The open port's name, or an empty text when none is open. */
    juce::String getOutputName() const;

    /**
        Hands the block to the open port, each event at its offset in
        milliseconds from now; dropped while inactive or closed. Device thread.
    */
    void sendBlock (const juce::MidiBuffer& block);

    /** Sends what is due on the open port. For tests that step the sending threads by hand. */
    int processDueMessages();

    /** Opens the port by name (message thread). */
    void handleAsyncUpdate() override;

private:
    void replaceOutput (std::unique_ptr<HardwareMidiPort> newOutput);

    const Clock& clock;
    MidiOutputPorts& ports;
    juce::ChangeBroadcaster& stateChanges;

    // Replaced on the message thread; the device thread sends through it without a lock.
    LiveObjectSlot<HardwareMidiPort> output;

    const juce::String name;
    const int index;
    std::atomic<bool> active { false };
    std::atomic<bool> openFailureReported { false };
    const bool startsSenderThread;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputReference)
};
