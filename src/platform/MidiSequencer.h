#pragma once

#include <juce_core/juce_core.h>

/**
    The ALSA sequencer, through which the program makes its own MIDI port and
    lists and opens every other one: whether it can be used here and, when it
    cannot, why. The system's in the program, a double in tests.
*/
class MidiSequencer
{
public:
    enum class State
    {
        available,
        notLoaded,    // no device node: the kernel's sequencer module is not loaded
        notPermitted, // the node is there, but this user may not open it
        unusable      // any other failure, named by its error code
    };

    struct Status
    {
        State state = State::available;
        int error = 0; // the system's error code when not available
    };

    /** The device node the ALSA library opens the sequencer through. */
    static constexpr const char* deviceNode = "/dev/snd/seq";

    virtual ~MidiSequencer() = default;

    /** Asks the system afresh: cheap enough for every listing of the ports. */
    virtual Status getStatus() = 0;

    /**
        Whether ports can be listed. Without the sequencer every listing would
        make the ALSA library print an error, over and over; this says why on
        standard error, once, instead.
    */
    bool isPresent();

    /** One line for the diagnostics: what keeps the sequencer from being used. */
    static juce::String describe (const Status& status);

    /** The system's own, which an engine uses unless its seams were handed another. */
    static MidiSequencer& system() noexcept;
};
