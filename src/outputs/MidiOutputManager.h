#pragma once

#include "core/Clock.h"
#include "core/Engine.h"
#include "core/LiveObjectSlot.h"
#include "outputs/MidiOutputReference.h"
#include "outputs/WindowsMidiPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

/**
    Where all MIDI the program produces leaves: hardware MIDI outputs, opened by
    name on first use and kept for the run, and the program's own virtual MIDI
    port. Senders address a port by the index that getPortIndex hands out for
    its name and send blocks of messages with millisecond offsets.

    Every 500 ms, once a hardware port has been asked for, the manager compares
    its ports with the system's list, marks vanished ones inactive and reopens
    those that came back, and tells the port choosers through its change
    messages.
*/
class MidiOutputManager : private ClockTimer,
                          public juce::ChangeBroadcaster
{
public:
    static constexpr int virtualPortIndex = -100;
    static constexpr int refreshIntervalMs = 500;

    /** The program's name, which is also the name of the virtual port. */
    static inline const juce::String virtualPortName { "Korvel" };

    ~MidiOutputManager() override;

    KORVEL_DECLARE_SERVICE (MidiOutputManager)

    /** The index of a port name: -100 for the virtual port, else 0, 1, 2 … in order of first request. Message thread.
     */
    int getPortIndex (const juce::String& portName);

    /** Device thread: one message, at once. */
    void sendMessage (int portIndex, const juce::MidiMessage& message);

    /** Device thread: a note-on now and its note-off lengthMs later, in one block. */
    void sendNoteWithLength (int portIndex, int channel, int note, int velocity, int lengthMs);

    /** Device thread: every event of the block, its position read as a delay in milliseconds from now. */
    void sendBlock (int portIndex, const juce::MidiBuffer& block);

    /** Device thread: marks ports inactive that vanished from the list and reopens those that came back. */
    void refreshPortStates (const juce::Array<juce::MidiDeviceInfo>& availableOutputs);

    /** Creates the virtual port (message thread, once at start-up); a second call replaces the first port. */
    void openVirtualPort();

    /**
        Whether openVirtualPort ran and could not make the port: messages for
        it are then dropped, and the port choosers show it as unavailable.
    */
    bool isVirtualPortUnavailable() const noexcept { return virtualPortUnavailable.load(); }

    /** The driver's error code when the virtual port could not be made, else 0. */
    int getVirtualPortError() const noexcept { return virtualPortError.load(); }

    /** Device thread: takes a reference made by getPortIndex into the table at its index. */
    void addReference (std::unique_ptr<MidiOutputReference> reference);

    /** Whether the hardware port at the index is open and present; false for an index not in the table yet. */
    bool isPortActive (int portIndex) const;

    int getNumReferences() const noexcept { return numReferences.load(); }

    /** Whether it compares its ports with the system's list: only once it has a hardware port. */
    bool isWatchingPorts() const noexcept { return isTimerRunning(); }

    /** The hardware port at the index, or nullptr while it is not in the table. */
    MidiOutputReference* getReference (int portIndex) const;

    /** The channel most recently set on any MIDI output of this engine; new outputs take it. */
    int getLastChannel() const noexcept { return lastChannel.load (std::memory_order_relaxed); }
    void setLastChannel (int channel) noexcept { lastChannel.store (channel, std::memory_order_relaxed); }

    /** The engine whose ports these are: the music tools reach its device thread through it. */
    Engine& getEngine() const noexcept { return engine; }

    /** Sends what is due on every port now. For tests that step the sending threads by hand. */
    int processDueMessages();

    /** Files of a synthesizer's MIDI configuration that the preset export writes for. */
    static const juce::File& getAnalogLabExecutable();
    static const juce::File& getAnalogLabMidiPreferencesFile();

private:
    explicit MidiOutputManager (Engine& engineToServe);

    /** Whether the ports start their sending threads, as the engine's options say. */
    bool startsSenderThreads() const noexcept;

    Engine& engine; // the one it serves
    Clock& clock;

    /** Runs the task on the engine's device thread, or at once while it has none. */
    void postToDeviceThread (std::function<void()> task);

    void timerCallback() override;

    juce::OwnedArray<MidiOutputReference> references; // device thread; position = port index
    std::atomic<int> numReferences { 0 };
    mutable juce::CriticalSection referencesLock; // held only while the table grows or is read off the device thread

    std::unordered_map<std::string, int> portIndexByName; // message thread

    // Replaced on the message thread; the device thread sends through it without a lock.
    LiveObjectSlot<WindowsMidiPort> virtualPort;
    std::atomic<bool> virtualPortUnavailable { false };
    std::atomic<int> virtualPortError { 0 };
    std::atomic<int> lastChannel { 1 };

    JUCE_DECLARE_NON_COPYABLE (MidiOutputManager)
};
